// Priority row of Induction: unfolding a left predicate instance while
// recording the goal as a hypothesis. Among inductions, the one whose
// recursion runs the way its instance sits in the left side, or whose
// inductive variables the right side mentions, goes first.
#include <algorithm>

#include "core/cast/defn_queries.h"
#include "core/cast/vars.h"
#include "proof/query_rules.h"
#include "prover/rules/priority/cells.h"

namespace rule {

using namespace prio;

priority compare_induction_vs_induction(prover_state& ps, const goal& g, const rule_induction& r1,
                                        const rule_induction& r2) {
  using cast::view_recur_direction;
  // unfold_trivial: trivial
  if (r1.unfold_trivial && !r2.unfold_trivial) return High;
  if (r2.unfold_trivial && !r1.unfold_trivial) return Low;
  const view_recur_direction d1 = recur_direction(ps, r1.view);
  const view_recur_direction d2 = recur_direction(ps, r2.view);
  // inductive_cases_match_root: base_roots_match
  const bool a1 = r1.inductive_cases_match_root && d1 == view_recur_direction::VrdHead;
  const bool a2 = r2.inductive_cases_match_root && d2 == view_recur_direction::VrdHead;
  if (a1 && !a2) return High;
  if (a2 && !a1) return Low;
  // inductive_cases_share_args: base_args_match
  const bool b1 = r1.inductive_cases_share_args && d1 == view_recur_direction::VrdTail;
  const bool b2 = r2.inductive_cases_share_args && d2 == view_recur_direction::VrdTail;
  if (b1 && !b2) return High;
  if (b2 && !b1) return Low;
  // rhs_view_same_root_arg: rhs_shares_root
  if (r1.rhs_view_same_root_arg && d1 == view_recur_direction::VrdHead &&
      !r2.rhs_view_same_root_arg)
    return High;
  if (r2.rhs_view_same_root_arg && d2 == view_recur_direction::VrdHead &&
      !r1.rhs_view_same_root_arg)
    return Low;
  const cast::vars& rhs_fvs = g->rhs_stats->fvs();  // free_vars
  if (infer_mode(g)) {
    // view_vars: arg_vars
    const bool m1 = cast::intersected_vs(r1.view_vars, rhs_fvs);
    const bool m2 = cast::intersected_vs(r2.view_vars, rhs_fvs);
    if (m1 && !m2) return High;
    if (m2 && !m1) return Low;
    const auto& names = g->rhs_stats->view_names;
    const bool n1 = std::find(names.begin(), names.end(), r1.view->name) != names.end();
    const bool n2 = std::find(names.begin(), names.end(), r2.view->name) != names.end();
    if (!n1 && n2) return High;
    if (!n2 && n1) return Low;
    return Equal;
  }
  auto e = [](const rule_induction& r, view_recur_direction d) {
    return (r.pos == proof::heap_pos::HpHead && d == view_recur_direction::VrdHead) ||
           (r.pos == proof::heap_pos::HpTail && d == view_recur_direction::VrdTail);
  };
  const bool e1 = e(r1, d1), e2 = e(r2, d2);
  if (e1 && !e2) return High;
  if (e2 && !e1) return Low;
  const auto& vds = ps.prog.prog_view_defns;
  const cast::vars iv1 = cast::get_view_inductive_vars(vds, r1.view);
  const cast::vars iv2 = cast::get_view_inductive_vars(vds, r2.view);
  const cast::vars common = cast::intersect_vs(r1.view_vars, r2.view_vars);
  const bool g1 = cast::intersected_vs(iv1, common);
  const bool g2 = cast::intersected_vs(iv2, common);
  if (g1 && !g2) return High;
  if (g2 && !g1) return Low;
  const bool h1 = cast::intersected_vs(iv1, rhs_fvs);
  const bool h2 = cast::intersected_vs(iv2, rhs_fvs);
  if (h2 && !h1) return High;
  if (h1 && !h2) return Low;
  return Equal;
}

priority compare_induction_vs_hypothesis(prover_state&, const goal&, const rule_induction& r1,
                                         const rule_hypothesis&) {
  return r1.unfold_trivial ? High : Low;
}

priority compare_induction_vs_theorem(prover_state&, const goal& g, const rule_induction& r1,
                                      const rule_theorem& r2) {
  if (proof::is_theorem_applied_earlier(g, r2.theorem, r2.left)) return Low;
  // A theorem that shrinks the heap, applied to a goal whose left side is at
  // least as big as its right: the theorem is the shorter road. The sides
  // are ordered by their heap-atom counts, as elsewhere in this matrix.
  if (!is_fresh(r2.theorem) && g->lhs_stats->num_hatoms >= g->rhs_stats->num_hatoms &&
      r2.theorem.lhs_stats->num_hatoms > r2.theorem.rhs_stats->num_hatoms)
    return Low;
  if (is_fresh(r2.theorem)) return Low;
  if (!r1.inductive_cases_share_args) return Low;  // base_args_match
  return Equal;
}

priority compare_induction_vs_excl_mid(prover_state&, const goal& g, const rule_induction& r1,
                                       const rule_excl_mid& r2) {
  if (r1.inductive_cases_match_root) return High;  // base_roots_match
  if (recent_induction_and_hypo_seed(g, r2)) return Low;
  if (r1.unfold_trivial && !infer_mode(g)) return High;
  if (r2.seed.hypo_seeds.empty()) return High;  // seed_hypos
  return Equal;
}

priority compare_induction_vs_gen_left(prover_state&, const goal& g, const rule_induction& r1,
                                       const rule_gen_left& r2) {
  if (r1.unfold_trivial) return High;
  if (r1.view->org == cast::heap_org::HorgInput && r2.backjump) return High;  // backjump_target
  if (r2.weaken_pure && !r2.backjump) return Low;
  if (!r2.weaken_pure && proof::get_latest_spatial_rules(g, 1).empty()) return Low;
  return High;
}

}  // namespace rule
