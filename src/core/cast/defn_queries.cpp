/*
 * Answers questions about inductive predicate definitions, either through an instance or directly
 * on a definition. Instance queries look the definition up by name with find_view_defn, build a
 * substitution from parameters to the instance's arguments, and apply it to the definition's
 * roots, inductive variables or excluded-middle cases. Most of them turn a globals::SystemError
 * into a neutral fallback. The collection functions gather the definitions reached by a formula's
 * predicate instances, plus those named by mutual, indirect or mixed recursion, one level deep.
 * The link and size checks combine these lookups on heap atoms.
 */
#include "core/cast/defn_queries.h"

#include <string>
#include <type_traits>
#include <variant>

#include "core/cast/compare.h"
#include "core/cast/formula_tests.h"
#include "core/cast/subst.h"
#include "core/cast/traverse.h"
#include "core/cast/unfold.h"
#include "core/globals.h"
#include "core/lib_list.h"
#include "core/visit.h"

namespace cast {

namespace {

// The query's answer, or the fallback when the instance's definition cannot
// be found or instantiated. Fatal errors still end the run.
template <class T, class Q>
T or_fallback(const T& fallback, Q&& query) {
  try {
    // Only globals::SystemError is caught; any other exception thrown by the query propagates.
    return query();
  } catch (const globals::SystemError&) {
    return fallback;
  }
}

bool is_recur_type(const view_recur_type& t) {
  // VrtNone and VrtUnkn are the non-recursive types.
  return is<VrtSelf>(t) || is<VrtMutual>(t) || is<VrtIndirect>(t) || is<VrtMix>(t);
}

// The predicates a definition recurses through, by its recursion type.
std::vector<std::string> recur_names(const view_defn& vd) {
  return std::visit(
      [&](const auto& t) -> std::vector<std::string> {
        using T = std::decay_t<decltype(t)>;
        if constexpr (std::is_same_v<T, VrtSelf>) {
          // A self-recursive definition recurses only through its own name.
          return {vd.vd_name};
        } else if constexpr (std::is_same_v<T, VrtNone> || std::is_same_v<T, VrtUnkn>) {
          return {};
        } else {
          static_assert(lib::is_one_of<T, VrtMutual, VrtIndirect, VrtMix>);
          // The other recursive kinds carry their names explicitly.
          return t.names;
        }
      },
      vd.vd_recur_type);
}

bool mem_s(const std::string& s, const std::vector<std::string>& l) {
  for (const auto& x : l)
    if (x == s) return true;
  return false;
}

}  // namespace

// ---- queries through an instance -------------------------------------------------

view_recur_type get_view_recur_type(const std::vector<view_defn>& vds, const view_form& vf) {
  // The explicit template argument is needed: otherwise T would be deduced as VrtUnkn from the
  // fallback and would clash with the query's view_recur_type.
  return or_fallback<view_recur_type>(VrtUnkn{},
                                      [&] { return find_view_defn(vds, vf->name).vd_recur_type; });
}

view_recur_direction get_view_recur_direction(const std::vector<view_defn>& vds,
                                              const view_form& vf) {
  return or_fallback(view_recur_direction::VrdNone,
                     [&] { return find_view_defn(vds, vf->name).vd_recur_direction; });
}

std::vector<exp> get_view_root(const std::vector<view_defn>& vds, const view_form& vf) {
  return or_fallback<std::vector<exp>>({}, [&] {
    const auto& vd = find_view_defn(vds, vf->name);
    // Maps parameters to arguments. For a definition ls(x, y) with root x, the instance ls(a, b)
    // gives the roots [a].
    subst s = mk_param_subst(vd.vd_params, vf->args);
    std::vector<exp> roots;
    for (const auto& r : vd.vd_roots) roots.push_back(subst_var(s, r));
    return roots;
  });
}

vars get_view_inductive_vars(const std::vector<view_defn>& vds, const view_form& vf) {
  return or_fallback<vars>({}, [&] {
    const auto& vd = find_view_defn(vds, vf->name);
    subst s = mk_param_subst(vd.vd_params, vf->args);
    vars out;
    for (const auto& v : vd.vd_inductive_vars) {
      // A parameter may map to an expression with several free variables, so fv_exp collects all
      // of them and dedup_vs removes repeats.
      auto more = fv_exp(subst_var(s, v));
      out.insert(out.end(), more.begin(), more.end());
    }
    return dedup_vs(out);
  });
}

std::vector<pure_form> get_excl_mid_cases(const std::vector<view_defn>& vds, const view_form& vf) {
  return or_fallback<std::vector<pure_form>>({}, [&] {
    const auto& vd = find_view_defn(vds, vf->name);
    subst s = mk_param_subst(vd.vd_params, vf->args);
    std::vector<pure_form> out;
    for (const auto& pf : vd.vd_emid_cases) out.push_back(subst_pf(s, pf));
    return out;
  });
}

bool is_null_terminate_vf(const std::vector<view_defn>& vds, const view_form& vf) {
  // An unknown predicate is treated as not null-terminated.
  return or_fallback(false, [&] { return find_view_defn(vds, vf->name).vd_null_terminate; });
}

bool is_recur_vf(const std::vector<view_defn>& vds, const view_form& vf) {
  // An unfindable definition falls back to VrtUnkn, which makes this false.
  return is_recur_type(get_view_recur_type(vds, vf));
}

bool is_recur_direct_vf(const std::vector<view_defn>& vds, const view_form& vf) {
  // is_recur_direct leaves out VrtIndirect.
  return is_recur_direct(get_view_recur_type(vds, vf));
}

bool is_recur_indirect_vf(const std::vector<view_defn>& vds, const view_form& vf) {
  return is<VrtIndirect>(get_view_recur_type(vds, vf));
}

bool is_recur_mutual_vf(const std::vector<view_defn>& vds, const view_form& vf) {
  return is<VrtMutual>(get_view_recur_type(vds, vf));
}

int64_t compute_min_size_vf(const std::vector<view_defn>& vds, const view_form& vf) {
  // Unlike the queries above, this has no fallback, so a failed lookup propagates to the caller.
  return find_view_defn(vds, vf->name).vd_min_size;
}

// ---- tests on a recursion type or a definition --------------------------------------

bool is_recur_direct(const view_recur_type& vrt) {
  return is<VrtSelf>(vrt) || is<VrtMutual>(vrt) || is<VrtMix>(vrt);
}

bool is_recur_vd(const view_defn& vd) {
  return is_recur_type(vd.vd_recur_type);
}

bool is_recur_direct_vd(const view_defn& vd) {
  return is_recur_direct(vd.vd_recur_type);
}

bool is_null_terminate_vd(const view_defn& vd) {
  return vd.vd_null_terminate;
}

bool check_same_data_vdefn(const view_defn& vd1, const view_defn& vd2) {
  // True when the two definitions share at least one data name.
  return !globals::intersect_ss(vd1.vd_data_names, vd2.vd_data_names).empty();
}

bool check_recur_vdefn(const view_defn& vd1, const view_defn& vd2) {
  // Symmetric: true if either definition lists the other among the names it recurses through.
  return mem_s(vd1.vd_name, recur_names(vd2)) || mem_s(vd2.vd_name, recur_names(vd1));
}

bool has_int_operator_vd(const view_defn& vd) {
  // Looks only at the arguments of predicate instances in each case body.
  for (const auto& vdc : vd.vd_cases)
    for (const auto& vf : collect_view_form(vdc.vdc_form))
      for (const auto& a : vf->args)
        if (has_int_operator_exp(a)) return true;
  return false;
}

// ---- origins -----------------------------------------------------------------------

bool is_derived_heap_origin(heap_org org) {
  // Every origin other than HorgInput counts as derived.
  return org != heap_org::HorgInput;
}
bool is_derived_df(const data_form& df) {
  return is_derived_heap_origin(df->org);
}
bool is_derived_vf(const view_form& vf) {
  return is_derived_heap_origin(vf->org);
}
bool is_origin_input_df(const data_form& df) {
  return df->org == heap_org::HorgInput;
}

// ---- definitions reached by formulas --------------------------------------------------

std::vector<view_defn> collect_view_defn_vfs(const std::vector<view_defn>& vds,
                                             const std::vector<view_form>& vfs) {
  std::vector<std::string> names;
  names.reserve(vfs.size());
  // Names keep the order of the instances and keep their duplicates; dedup_vdefns removes repeats
  // later.
  for (const auto& vf : vfs) names.push_back(vf->name);
  std::vector<view_defn> found;
  // Each lookup may throw, since there is no fallback here.
  for (const auto& n : names) found.push_back(find_view_defn(vds, n));
  std::vector<std::string> more;
  for (const auto& vd : found) {
    // Self-recursive definitions are skipped because they only name themselves.
    if (is<VrtMutual>(vd.vd_recur_type) || is<VrtIndirect>(vd.vd_recur_type) ||
        is<VrtMix>(vd.vd_recur_type)) {
      auto ns = recur_names(vd);
      more.insert(more.end(), ns.begin(), ns.end());
    }
  }
  // The extra names are made unique and the instances' own names are removed, so none of them
  // repeats a definition already found.
  more = globals::diff_ss(globals::dedup_ss(more), names);
  // Definitions are deduplicated by name before the extras are appended.
  auto out = dedup_vdefns(found);
  // The appended definitions are not expanded again, so only one level of recursion names is
  // followed.
  for (const auto& n : more) out.push_back(find_view_defn(vds, n));
  return out;
}

std::vector<view_defn> collect_view_defn(const std::vector<view_defn>& vds, const formula& f) {
  return collect_view_defn_vfs(vds, collect_view_form(f));
}

std::vector<view_defn> collect_view_defn_recur_vfs(const std::vector<view_defn>& vds,
                                                   const std::vector<view_form>& vfs) {
  std::vector<view_defn> out;
  for (auto& vd : collect_view_defn_vfs(vds, vfs))
    if (is_recur_vd(vd)) out.push_back(std::move(vd));
  return out;
}

std::vector<view_defn> collect_view_defn_recur(const std::vector<view_defn>& vds,
                                               const formula& f) {
  return collect_view_defn_recur_vfs(vds, collect_view_form(f));
}

std::vector<view_defn> collect_view_defn_direct_recur_vfs(const std::vector<view_defn>& vds,
                                                          const std::vector<view_form>& vfs) {
  std::vector<view_defn> out;
  for (auto& vd : collect_view_defn_vfs(vds, vfs))
    if (is_recur_direct_vd(vd)) out.push_back(std::move(vd));
  return out;
}

std::vector<view_defn> collect_view_defn_direct_recur(const std::vector<view_defn>& vds,
                                                      const formula& f) {
  return collect_view_defn_direct_recur_vfs(vds, collect_view_form(f));
}

std::vector<view_defn> dedup_vdefns(const std::vector<view_defn>& vds) {
  // Definitions with the same vd_name count as duplicates, whatever else they contain.
  return lib::dedup([](const view_defn& a, const view_defn& b) { return a.vd_name == b.vd_name; },
                    vds);
}

std::vector<data_defn> collect_data_defn(const std::vector<data_defn>& dds, const formula& f) {
  std::vector<std::string> names;
  for (const auto& df : collect_data_form(f)) names.push_back(df->name);
  std::vector<data_defn> out;
  // Each data name is looked up once, even when several atoms use it.
  for (const auto& n : globals::dedup_ss(names)) out.push_back(find_data_defn(dds, n));
  return out;
}

// ---- links and sizes -------------------------------------------------------------------

bool check_hatom_link(const std::vector<view_defn>& vds, const heap_atom& a, const heap_atom& b) {
  auto eq = [](const exp& x, const exp& y) { return eq_exp(x, y); };
  std::vector<exp> outgoing;
  if (auto* d = as<HData>(a)) {
    // For a data atom, every argument is an outgoing pointer.
    outgoing = d->df->args;
  } else {
    const auto& vf = std::get<HView>(a).vf;
    // For a predicate instance, the outgoing pointers are its arguments minus its instantiated
    // roots.
    outgoing = lib::diff(eq, vf->args, get_view_root(vds, vf));
  }
  std::vector<exp> incoming;
  if (auto* d = as<HData>(b)) {
    // A data atom is entered through its root; a predicate instance through its instantiated
    // roots.
    incoming = {d->df->root};
  } else {
    incoming = get_view_root(vds, std::get<HView>(b).vf);
  }
  // For example, x->node(y) links to ls(y, z) whose root is y, because y is outgoing from the
  // first and incoming to the second.
  return lib::exists_pair(eq, outgoing, incoming);
}

int64_t compute_min_size_f(const std::vector<view_defn>& vds, const formula& f) {
  int64_t size = 0;
  // Each data atom adds 1 and each predicate instance adds its definition's minimum size; a failed
  // lookup propagates.
  for (const auto& ha : collect_hatom(f)) {
    if (is<HData>(ha)) {
      size += 1;
    } else {
      size += find_view_defn(vds, std::get<HView>(ha).vf->name).vd_min_size;
    }
  }
  return size;
}

}  // namespace cast
