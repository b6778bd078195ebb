/*
 * Looks up data, predicate and relation definitions by name and edits a program's list of relation
 * definitions. It also finds the relation definitions a pure formula or entailment refers to, and
 * unfolds instances: relation instances into their bodies, and predicate instances into their
 * cases or into every combination of cases up to a depth. Each traced entry point passes its
 * arguments and result to debug::trace_1 or trace_2 and leaves the work to its _x twin. The _x
 * functions call the traced entry points for sub-steps, so those steps are traced too. Every
 * unfolding takes fresh names for the bound variables of a definition body before substituting the
 * arguments for its parameters.
 */
#include "core/cast/unfold.h"

#include <string>
#include <type_traits>
#include <variant>

#include "core/cast/builders.h"
#include "core/cast/defaults.h"
#include "core/cast/printers.h"
#include "core/cast/subst.h"
#include "core/cast/traverse.h"
#include "core/debug.h"
#include "core/globals.h"
#include "core/lib_comb.h"
#include "core/lib_print.h"
#include "core/visit.h"

namespace cast {

// ---- lookup ------------------------------------------------------------------

const data_defn& find_data_defn(const std::vector<data_defn>& dds, const std::string& name) {
  // A linear scan returns the first definition with the name, so a later duplicate is never seen.
  // A missing name throws globals::Failure.
  for (const auto& dd : dds)
    if (dd.dd_name == name) return dd;
  throw globals::Failure("find_data_defn: not found: " + name);
}

const view_defn& find_view_defn(const std::vector<view_defn>& vds, const std::string& name) {
  for (const auto& vd : vds)
    if (vd.vd_name == name) return vd;
  throw globals::Failure("find_view_defn: not found: " + name);
}

const rel_defn& find_rel_defn(const std::vector<rel_defn>& rds, const std::string& name) {
  for (const auto& rd : rds)
    if (rd.rel_name == name) return rd;
  throw globals::Failure("find_rel_defn: not found: " + name);
}

// Pairs parameters with arguments by position: params [x, y] and args [a, b] give [(x, a), (y,
// b)]. A count mismatch throws InvalidArgument before any pair is built.
subst mk_param_subst(const std::vector<var>& params, const std::vector<exp>& args) {
  if (params.size() != args.size())
    throw globals::InvalidArgument(
        "parameters and arguments differ in number: " + std::to_string(params.size()) + " and " +
        std::to_string(args.size()));
  subst s;
  s.reserve(params.size());
  for (size_t i = 0; i < params.size(); ++i) s.emplace_back(params[i], args[i]);
  return s;
}

// ---- relation-definition lists ---------------------------------------------------

std::vector<rel_defn> remove_rel_defn(const std::vector<rel_defn>& rds, const std::string& name) {
  // Drops every entry with the name, not just the first, and keeps the rest in their order.
  std::vector<rel_defn> out;
  for (const auto& rd : rds)
    if (rd.rel_name != name) out.push_back(rd);
  return out;
}

// The new definition is always appended last, so updating the first of three definitions moves it
// to the end.
std::vector<rel_defn> update_rel_defn(const std::vector<rel_defn>& rds, const rel_defn& rd) {
  auto out = remove_rel_defn(rds, rd.rel_name);
  out.push_back(rd);
  return out;
}

namespace {
bool names_defn(const std::vector<rel_defn>& rds, const std::string& name) {
  for (const auto& rd : rds)
    if (rd.rel_name == name) return true;
  return false;
}
}  // namespace

// Only incoming names that already exist in the program are checked. All clashes are reported
// together in one globals::error message. Duplicates within rds itself are not checked.
program insert_prog_rdefns(const program& prog, const std::vector<rel_defn>& rds) {
  std::vector<std::string> clashes;
  for (const auto& rd : rds)
    if (names_defn(prog.prog_rel_defns, rd.rel_name)) clashes.push_back(rd.rel_name);
  if (!clashes.empty())
    globals::error("insert_prog_rdefns: duplicated name: " + lib::pr_ids(clashes));
  program out = prog;
  out.prog_rel_defns.insert(out.prog_rel_defns.end(), rds.begin(), rds.end());
  return out;
}

// An incoming definition replaces any existing one with the same name. Survivors keep their order
// and the incoming list follows them. With unknown_to_true, every RelUnknown body in the merged
// list, old or incoming, becomes true.
program replace_prog_rdefns(const program& prog, const std::vector<rel_defn>& rds,
                            bool unknown_to_true) {
  std::vector<rel_defn> defs;
  for (const auto& rd : prog.prog_rel_defns)
    if (!names_defn(rds, rd.rel_name)) defs.push_back(rd);
  defs.insert(defs.end(), rds.begin(), rds.end());
  if (unknown_to_true) {
    for (auto& rd : defs)
      if (is<RelUnknown>(rd.rel_body)) rd.rel_body = RelKnown{mk_true(globals::no_pos())};
  }
  program out = prog;
  out.prog_rel_defns = std::move(defs);
  return out;
}

// ---- definitions used by formulas --------------------------------------------------

namespace {
std::vector<rel_defn> find_defns_of(const std::vector<rel_defn>& rds,
                                    const std::vector<rform>& rfs) {
  std::vector<std::string> names;
  names.reserve(rfs.size());
  for (const auto& rf : rfs) names.push_back(rf.name);
  std::vector<rel_defn> out;
  // Names go through globals::dedup_ss before lookup. A relation instance with no definition in
  // rds makes find_rel_defn throw Failure.
  for (const auto& name : globals::dedup_ss(names)) out.push_back(find_rel_defn(rds, name));
  return out;
}
}  // namespace

std::vector<rel_defn> find_rel_defn_pf(const std::vector<rel_defn>& rds, const pure_form& pf) {
  return debug::trace_1(
      "find_rel_defn_pf", [](const pure_form& x) { return pr_pf(x); },
      [](const std::vector<rel_defn>& r) {
        return lib::pr_list([](const rel_defn& rd) { return pr_rel_defn(rd, false, false); }, r);
      },
      pf, [&] { return find_rel_defn_pf_x(rds, pf); });
}

std::vector<rel_defn> find_rel_defn_pf_x(const std::vector<rel_defn>& rds, const pure_form& pf) {
  return find_defns_of(rds, collect_rform_pf(pf));
}

std::vector<rel_defn> find_rel_defn_pfs(const std::vector<rel_defn>& rds,
                                        const std::vector<pure_form>& pfs) {
  std::vector<rform> rfs;
  for (const auto& pf : pfs) {
    auto more = collect_rform_pf(pf);
    rfs.insert(rfs.end(), more.begin(), more.end());
  }
  return find_defns_of(rds, rfs);
}

std::vector<rel_defn> find_rel_defn_pents(const std::vector<rel_defn>& rds,
                                          const std::vector<pure_entail>& pents) {
  std::vector<pure_form> pfs;
  pfs.reserve(2 * pents.size());
  // Both sides of every pure entailment contribute their relation instances.
  for (const auto& pe : pents) {
    pfs.push_back(pe.pent_lhs);
    pfs.push_back(pe.pent_rhs);
  }
  return find_rel_defn_pfs(rds, pfs);
}

std::vector<std::string> find_template_rel_names(const std::vector<rel_defn>& rds,
                                                 const std::vector<pure_entail>& pents) {
  std::vector<std::string> names;
  for (const auto& rd : find_rel_defn_pents(rds, pents))
    if (is<RelTemplate>(rd.rel_body)) names.push_back(rd.rel_name);
  return globals::dedup_ss(names);
}

// True when some referenced relation has no body yet. The known check below counts template bodies
// as known, so both checks can hold for the same formula.
bool has_unk_rform_pf(const std::vector<rel_defn>& rds, const pure_form& pf) {
  for (const auto& rd : find_rel_defn_pf(rds, pf))
    if (is<RelUnknown>(rd.rel_body)) return true;
  return false;
}

bool has_known_rform_pf(const std::vector<rel_defn>& rds, const pure_form& pf) {
  for (const auto& rd : find_rel_defn_pf(rds, pf))
    if (!is<RelUnknown>(rd.rel_body)) return true;
  return false;
}

bool has_unk_rform(const std::vector<rel_defn>& rds, const formula& f) {
  return has_unk_rform_pf(rds, extract_pf(f));
}

bool has_known_rform(const std::vector<rel_defn>& rds, const formula& f) {
  return has_known_rform_pf(rds, extract_pf(f));
}

// ---- unfolding relation instances ----------------------------------------------------

pure_form unfold_rform_rf(const std::vector<rel_defn>& rds, const rform& rf) {
  return debug::trace_1(
      "unfold_rform_rf", [](const rform& x) { return pr_rf(x); },
      [](const pure_form& r) { return pr_pf(r); }, rf, [&] { return unfold_rform_rf_x(rds, rf); });
}

// A RelUnknown body leaves the instance as a PRel node, and known and template bodies are unfolded
// alike. The bound variables of the body are renamed fresh before substitution, so an argument
// naming a variable bound in the body is not captured.
pure_form unfold_rform_rf_x(const std::vector<rel_defn>& rds, const rform& rf) {
  try {
    const rel_defn& rd = find_rel_defn(rds, rf.name);
    // The substitution is built before the body kind is checked, so an arity mismatch fails even
    // for an unknown relation.
    subst s = mk_param_subst(rd.rel_params, rf.args);
    const pure_form* body =
        std::visit(lib::overloaded{[](const RelUnknown&) -> const pure_form* { return nullptr; },
                                   [](const RelKnown& k) { return &k.pf; },
                                   [](const RelTemplate& t) { return &t.pf; }},
                   rd.rel_body);
    if (body == nullptr) return mk_prel(rf);
    auto fresh = rename_all_qvars_pf(*body, globals::names().vars);
    return subst_pf(s, fresh);
  } catch (const globals::SystemError&) {
    throw globals::Failure("unfold_rform_rf: fail to unfold " + pr_rform(rf));
  }
}

pure_form unfold_rform_rfs(const std::vector<rel_defn>& rds, const std::vector<rform>& rfs) {
  std::vector<pure_form> pfs;
  pfs.reserve(rfs.size());
  // Each instance is unfolded on its own, and the results are joined with mk_pconj.
  for (const auto& rf : rfs) pfs.push_back(unfold_rform_rf(rds, rf));
  return mk_pconj(pfs);
}

pure_form unfold_rform_pf(const std::vector<rel_defn>& rds, const pure_form& pf) {
  return debug::trace_1(
      "unfold_rform_pf", [](const pure_form& x) { return pr_pf(x); },
      [](const pure_form& r) { return pr_pf(r); }, pf, [&] { return unfold_rform_pf_x(rds, pf); });
}

// Rebuilds the tree around the unfolded PRel nodes and keeps every position and quantifier list.
// New nodes start with an empty text memo. Recursion calls the _x form directly, so only the top
// call and each PRel unfolding are traced.
pure_form unfold_rform_pf_x(const std::vector<rel_defn>& rds, const pure_form& pf) {
  return std::visit(
      [&](const auto& n) -> pure_form {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, BConst> || std::is_same_v<N, BinRel>) {
          return pf;
        } else if constexpr (std::is_same_v<N, PRel>) {
          return unfold_rform_rf(rds, n.rf);
        } else if constexpr (std::is_same_v<N, PNeg>) {
          return std::make_shared<const pure_form_node>(
              PNeg{unfold_rform_pf_x(rds, n.body), n.pos});
        } else if constexpr (std::is_same_v<N, PConj> || std::is_same_v<N, PDisj>) {
          std::vector<pure_form> ms;
          ms.reserve(n.members.size());
          for (const auto& m : n.members) ms.push_back(unfold_rform_pf_x(rds, m));
          return std::make_shared<const pure_form_node>(N{std::move(ms), n.pos});
        } else {
          static_assert(lib::is_one_of<N, PForall, PExists>);
          return std::make_shared<const pure_form_node>(
              N{n.vars, unfold_rform_pf_x(rds, n.body), n.pos});
        }
      },
      pf->v);
}

formula unfold_rform(const std::vector<rel_defn>& rds, const formula& f) {
  return debug::trace_1(
      "unfold_rform", [](const formula& x) { return pr_f(x); },
      [](const formula& r) { return pr_f(r); }, f, [&] { return unfold_rform_x(rds, f); });
}

formula unfold_rform_x(const std::vector<rel_defn>& rds, const formula& f) {
  return std::visit(
      [&](const auto& n) -> formula {
        using N = std::decay_t<decltype(n)>;
        // Only the pure part is unfolded; the heap formula is shared unchanged.
        if constexpr (std::is_same_v<N, FBase>) {
          return std::make_shared<const formula_node>(
              FBase{n.hf, unfold_rform_pf(rds, n.pf), n.pos});
        } else {
          static_assert(lib::is_one_of<N, FExists, FForall>);
          return std::make_shared<const formula_node>(
              N{n.vars, unfold_rform_x(rds, n.body), n.pos});
        }
      },
      f->v);
}

// ---- unfolding predicate instances ---------------------------------------------------

std::vector<view_defn_case> unfold_vform(const std::vector<view_defn>& vds, const view_form& vf) {
  return debug::trace_1(
      "unfold_vform", [](const view_form& x) { return pr_vf(x); },
      [](const std::vector<view_defn_case>& r) { return pr_vdcs(r); }, vf,
      [&] { return unfold_vform_x(vds, vf); });
}

// One result per definition case, keeping its id and base flag. Each case body gets fresh bound
// names, then the arguments replace the parameters. Its heap atoms are marked HorgUnfold, and
// mark_unfolded is given vf, the instance being unfolded.
std::vector<view_defn_case> unfold_vform_x(const std::vector<view_defn>& vds, const view_form& vf) {
  try {
    const view_defn& vd = find_view_defn(vds, vf->name);
    subst s = mk_param_subst(vd.vd_params, vf->args);
    std::vector<view_defn_case> out;
    out.reserve(vd.vd_cases.size());
    for (const auto& vdc : vd.vd_cases) {
      auto fresh = rename_all_qvars(vdc.vdc_form, globals::names().vars);
      auto inst = subst_f(s, fresh);
      formula unfolded = mark_unfolded(change_origin(heap_org::HorgUnfold, inst), vf);
      out.push_back(view_defn_case{vdc.vdc_id, std::move(unfolded), vdc.vdc_base});
    }
    return out;
  } catch (const globals::SystemError&) {
    globals::error("unfold_vform: fail to unfold " + pr_view_form(vf));
  }
}

std::vector<formula> unfold_all_vform(const std::vector<view_defn>& vds, int64_t depth,
                                      const formula& f) {
  return debug::trace_2(
      "unfold_all_vform", [](const formula& x) { return pr_f(x); },
      [](int64_t d) { return std::to_string(d); },
      [](const std::vector<formula>& r) { return pr_fs(r); }, f, depth,
      [&] { return unfold_all_vform_x(vds, depth, f); });
}

namespace {

// Returns the alternative heaps, each as a formula, that come from replacing every predicate
// instance in hf by one of its cases.
std::vector<formula> unfold_heap(const std::vector<view_defn>& vds, const heap_form& hf) {
  return std::visit(
      [&](const auto& n) -> std::vector<formula> {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, HEmp>) {
          return {mk_fheap(hf)};
        } else if constexpr (std::is_same_v<N, HAtom>) {
          // Each predicate instance contributes its list of cases, and lib::gen_cartesian picks
          // one case per instance. Instances with 2 and 3 cases give 6 formulas, each the data
          // atoms starred with the chosen cases. When no combination comes back, only the data
          // atoms are returned.
          std::vector<std::vector<formula>> choices;
          choices.reserve(n.vfs.size());
          for (const auto& vf : n.vfs) {
            std::vector<formula> cases;
            for (const auto& vdc : unfold_vform(vds, vf)) cases.push_back(vdc.vdc_form);
            choices.push_back(std::move(cases));
          }
          auto combos = lib::gen_cartesian(choices);
          auto base = mk_fheap(mk_hstar_dfs(n.dfs));
          if (combos.empty()) return {base};
          std::vector<formula> out;
          out.reserve(combos.size());
          for (const auto& combo : combos) out.push_back(mk_hstar_f_f(base, mk_hstar_fs(combo)));
          return out;
        } else if constexpr (std::is_same_v<N, HStar>) {
          // Both sides are unfolded separately and every left result is paired with every right
          // one, giving lefts × rights formulas.
          auto lefts = unfold_heap(vds, n.lhs);
          auto rights = unfold_heap(vds, n.rhs);
          std::vector<formula> out;
          out.reserve(lefts.size() * rights.size());
          for (const auto& l : lefts)
            for (const auto& r : rights) out.push_back(mk_hstar_fs({l, r}));
          return out;
        } else {
          static_assert(lib::is_one_of<N, HWand>);
          globals::error("unfold_all_vform: handle HWand later");
        }
      },
      hf->v);
}

}  // namespace

// A depth of 0 or less returns f itself. Otherwise the quantifier groups and the pure part are
// split off, and the heap is unfolded one level. Each alternative is rebuilt with the same groups
// and pure part, then unfolded again with depth − 1. For example, depth 2 on one instance with two
// cases unfolds both cases' new instances once more. Results are concatenated in the order they
// are produced.
std::vector<formula> unfold_all_vform_x(const std::vector<view_defn>& vds, int64_t depth,
                                        const formula& f) {
  if (depth <= 0) return {f};
  auto [groups, hf, pf] = extract_components_f(f);
  std::vector<formula> out;
  for (const auto& g : unfold_heap(vds, hf)) {
    auto next = mk_qform(groups, mk_hstar_f_pf(g, pf));
    for (auto& r : unfold_all_vform(vds, depth - 1, next)) out.push_back(std::move(r));
  }
  return out;
}

}  // namespace cast
