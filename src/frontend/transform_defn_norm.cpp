// Normalisation of predicate definitions: strengthened, sorted and numbered
// cases, allocation conditions, excluded-middle conditions, inlining, and the
// pass order of the whole program.
#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "core/cast/builders.h"
#include "core/cast/compare.h"
#include "core/cast/defaults.h"
#include "core/cast/defn_queries.h"
#include "core/cast/formula_ops.h"
#include "core/cast/formula_tests.h"
#include "core/cast/traverse.h"
#include "core/cast/unfold.h"
#include "core/cast/vars.h"
#include "core/debug.h"
#include "core/errors.h"
#include "core/globals.h"
#include "core/lib_list.h"
#include "frontend/transform_defn.h"
#include "prover/invariant.h"
#include "pure/normalize.h"
#include "pure/puretp.h"

namespace transform {

using cast::formula;
using cast::pure_form;
using cast::view_defn;
using cast::view_defn_case;
using vdefns = std::vector<view_defn>;

namespace {

// Splits the case into quantifier prefix, heap part and pure part, conjoins to the pure part the
// invariants encode_view_inv_hf derives from the heap atoms using `vds`, and rebuilds the case
// under the same quantifiers and position before simplifying. `vds` must already carry the
// invariants, which is why normalize_prog passes the list from update_view_invariant.
formula strengthen_case(const vdefns& vds, const formula& f) {
  auto [qvs, hf, pf] = cast::extract_components_f(f);
  pure_form inv = normalize::encode_view_inv_hf(vds, hf);
  pure_form strong = cast::mk_pconj({pf, inv});
  formula g = cast::mk_qform(qvs, cast::mk_fbase(hf, strong, cast::pos_of_f(f)));
  return normalize::simplify_all(g);
}

// The conjuncts of the case's pure part that speak only of the parameters.
pure_form param_condition(const std::vector<globals::var>& params, const formula& f) {
  // A conjunct without free variables passes the subset test as well.
  std::vector<pure_form> kept;
  for (const auto& q : cast::collect_pure_conjuncts_pf(cast::extract_pf(f)))
    if (cast::subset_vs(cast::fv_pf(q), params)) kept.push_back(q);
  return cast::mk_pconj(kept);
}

// Whether some points-to atom of the case has `p` as its address, compared with eq_exp.
bool addresses(const formula& f, const cast::exp& p) {
  for (const auto& df : cast::collect_data_form(f))
    if (cast::eq_exp(df->root, p)) return true;
  return false;
}

// For each parameter p, in parameter order: false when no case addresses p, true when every case
// does, otherwise the conjunction of the addressing cases' parameter conditions with the negation
// of each other case's, simplified. If a list segment's cases had pure parts x = y (empty heap)
// and x != y (x addressed), p = x gives in_a = [x != y] and in_n = [x = y], so the condition is
// built from x != y and not (x = y).
std::vector<cast::alloc_exp> alloc_conditions(const view_defn& vd) {
  std::vector<pure_form> conds;
  for (const auto& c : vd.vd_cases) conds.push_back(param_condition(vd.vd_params, c.vdc_form));
  std::vector<cast::alloc_exp> out;
  for (const auto& p : vd.vd_params) {
    cast::exp pe = cast::mk_exp_var(p);
    std::vector<pure_form> in_a, in_n;
    for (size_t i = 0; i < vd.vd_cases.size(); ++i)
      (addresses(vd.vd_cases[i].vdc_form, pe) ? in_a : in_n).push_back(conds[i]);
    pure_form cond;
    if (in_a.empty()) {
      cond = cast::mk_false(globals::no_pos());
    } else if (in_n.empty()) {
      cond = cast::mk_true(globals::no_pos());
    } else {
      std::vector<pure_form> parts = normalize::simplify_all_pfs(in_a);
      for (const auto& n : in_n) parts.push_back(cast::mk_pneg(n));
      cond = normalize::simplify_redundant_pf(normalize::simplify_all_pf(cast::mk_pconj(parts)));
    }
    out.push_back(cast::alloc_exp{cond, pe});
  }
  return out;
}

}  // namespace

// Each case keeps its id and base flag while strengthened; after sorting, ids are rewritten to
// positions 0, 1, 2 so they follow the new order, and allocation conditions are computed last so
// they read the strengthened, sorted cases.
view_defn normalize_view_defn(const vdefns& vds, const view_defn& vd) {
  return debug::trace_1("normalize_view_defn", cast::pr_vdefn, cast::pr_vdefn, vd, [&] {
    std::vector<view_defn_case> cases;
    cases.reserve(vd.vd_cases.size());
    for (const auto& c : vd.vd_cases)
      cases.push_back(view_defn_case{c.vdc_id, strengthen_case(vds, c.vdc_form), c.vdc_base});
    cases = lib::sorti(
        [](const view_defn_case& a, const view_defn_case& b) {
          return cast::compare_form_by_size(a.vdc_form, b.vdc_form);
        },
        std::move(cases));
    for (size_t i = 0; i < cases.size(); ++i) cases[i].vdc_id = static_cast<int64_t>(i);
    view_defn out = vd;
    out.vd_cases = std::move(cases);
    out.vd_alloc = alloc_conditions(out);
    return out;
  });
}

// Reads vdc_base, so it runs after update_view_case_type. Each quantifier-free conjunct of each
// inductive case is checked against each base case's pure part separately; one implied by none is
// kept, once per case it occurs in. Without base cases every such conjunct is kept.
view_defn update_view_excl_mid_cases(const view_defn& vd) {
  return debug::trace_1("update_view_excl_mid_cases", cast::pr_vdefn, cast::pr_vdefn, vd, [&] {
    std::vector<pure_form> base_pfs;
    for (const auto& c : vd.vd_cases)
      if (c.vdc_base) base_pfs.push_back(cast::extract_pf(c.vdc_form));
    std::vector<pure_form> chosen;
    for (const auto& c : vd.vd_cases) {
      if (c.vdc_base) continue;
      for (const auto& q : cast::collect_pure_conjuncts_pf(cast::extract_pf(c.vdc_form))) {
        if (!cast::is_qfree_pf(q)) continue;
        // Any answer but "proved" counts as not implied.
        bool implied = std::any_of(base_pfs.begin(), base_pfs.end(), [&](const pure_form& b) {
          return puretp::check_imply(b, q) == globals::mvl::MvlTrue;
        });
        if (!implied) chosen.push_back(q);
      }
    }
    view_defn out = vd;
    out.vd_emid_cases = std::move(chosen);
    return out;
  });
}

// Reads vd_recur_type, so it runs after update_view_recur_type.
view_defn update_view_inlineability(const view_defn& vd) {
  return debug::trace_1("update_view_inlineability", cast::pr_vdefn, cast::pr_vdefn, vd, [&] {
    view_defn out = vd;
    out.vd_inlineable = cast::is<cast::VrtNone>(vd.vd_recur_type) && vd.vd_cases.size() == 1;
    return out;
  });
}

namespace {

// Takes the first definition with the instance's name; an instance of an unknown predicate is
// never inlined.
bool is_inlineable_vf(const vdefns& vds, const cast::view_form& vf) {
  for (const auto& vd : vds)
    if (vd.vd_name == vf->name) return vd.vd_inlineable;
  return false;
}

// The heap is rebuilt as the points-to atoms, then the kept instances, then one unfolded case per
// inlined instance, so atoms can change order; pure part and quantifier prefix are put back
// unchanged. Unfoldings come from `vds` as given, so an inlineable instance inside an unfolded
// case stays.
formula inline_case(const vdefns& vds, const formula& f) {
  auto [qvs, hf, pf] = cast::extract_components_f(f);
  std::vector<cast::view_form> vfs = cast::collect_view_form_hf(hf);
  std::vector<cast::data_form> dfs = cast::collect_data_form_hf(hf);
  std::vector<cast::view_form> inlined, others;
  for (const auto& vf : vfs) (is_inlineable_vf(vds, vf) ? inlined : others).push_back(vf);
  std::vector<formula> parts;
  parts.push_back(cast::mk_fheap(cast::mk_hstar_dfs(std::move(dfs))));
  parts.push_back(cast::mk_fheap(cast::mk_hstar_vfs(std::move(others))));
  // In instance order: each unfolding draws fresh names.
  for (const auto& vf : inlined) {
    std::vector<view_defn_case> unfolded = cast::unfold_vform(vds, vf);
    if (unfolded.size() != 1) globals::error("inline_view_defn: not an inlineable view");
    parts.push_back(unfolded[0].vdc_form);
  }
  formula body = cast::mk_hstar_f_pf(cast::mk_hstar_fs(parts), pf);
  return cast::mk_qform(qvs, body);
}

}  // namespace

view_defn inline_view_defn(const vdefns& vds, const view_defn& vd) {
  return debug::trace_1("inline_view_defn", cast::pr_vdefn, cast::pr_vdefn, vd, [&] {
    view_defn out = vd;
    for (auto& c : out.vd_cases) c.vdc_form = inline_case(vds, c.vdc_form);
    return out;
  });
}

// Every case is strengthened against l1, where all invariants exist; case kinds (l8) read the
// recursion types of l4; excluded-middle conditions read l8's base flags; inlining reads l10's
// flags and unfolds l10's definitions; inductive variables come after inlining, from the instances
// that remain.
cast::program normalize_prog(const cast::program& prog) {
  vdefns l1 = update_view_invariant(prog.prog_view_defns);
  vdefns l2;
  l2.reserve(l1.size());
  for (const auto& vd : l1) l2.push_back(normalize_view_defn(l1, vd));
  vdefns l3 = update_view_min_size(l2);
  vdefns l4 = update_view_recur_type(l3);
  vdefns l5 = update_view_data_names(l4);
  vdefns l6 = update_view_recur_direction(l5);
  vdefns l7 = update_view_root(l6);
  vdefns l8 = update_view_case_type(l7);
  vdefns l9;
  l9.reserve(l8.size());
  for (const auto& vd : l8) l9.push_back(update_view_excl_mid_cases(vd));
  vdefns l10;
  l10.reserve(l9.size());
  for (const auto& vd : l9) l10.push_back(update_view_inlineability(vd));
  vdefns l11;
  l11.reserve(l10.size());
  for (const auto& vd : l10) l11.push_back(inline_view_defn(l10, vd));
  vdefns l12;
  l12.reserve(l11.size());
  for (const auto& vd : l11) l12.push_back(update_view_inductive_vars(vd));
  cast::program out = prog;
  out.prog_view_defns = std::move(l12);
  return out;
}

}  // namespace transform
