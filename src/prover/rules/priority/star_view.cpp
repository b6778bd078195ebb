// Priority row of StarView: matching two predicate instances against every
// later kind. An exact match is preferred to unfolding; in the proving modes
// an inexact one waits behind unfolding and induction.
#include "proof/query_rules.h"
#include "prover/rules/priority/cells.h"

namespace rule {

using namespace prio;

priority compare_star_view_vs_star_view(prover_state&, const goal& g, const rule_star_view& r1,
                                        const rule_star_view& r2) {
  // High ranks r1 above r2, and the first check that fires decides. Triviality is tested on r1
  // first, so two trivial matches give High.
  if (r1.trivial) return High;
  if (r2.trivial) return Low;
  // all_args_match: match_args; has_same_args: has_equal_args
  if (r1.all_args_match && !r2.all_args_match) return High;
  if (r2.all_args_match && !r1.all_args_match) return Low;
  if (r1.has_same_args && !r2.has_same_args) return High;
  if (r2.has_same_args && !r1.has_same_args) return Low;
  // Reached only when both or neither match fully and both or neither have equal arguments. A
  // non-empty plan then favours a full match, r1's first.
  if (r1.all_args_match && plan_nonempty(g)) return High;
  if (r2.all_args_match && plan_nonempty(g)) return Low;
  return Equal;
}

priority compare_star_view_vs_view_left(prover_state&, const goal& g, const rule_star_view& r1,
                                        const rule_view_left& r2) {
  // This is tested before r1's triviality, so an unfolding whose inductive cases match the root
  // beats any view match.
  if (r2.inductive_cases_match_root) return Low;  // base_roots_match
  if (r1.trivial) return High;
  if (r1.all_args_match) return High;
  if (plan_nonempty(g)) return High;
  // Without a full match or a plan, the unfolding goes first in the proving modes and the view
  // match in the inference modes.
  if (!infer_mode(g)) return Low;
  return High;
}

priority compare_star_view_vs_view_right(prover_state&, const goal& g, const rule_star_view& r1,
                                         const rule_view_right& r2) {
  if (r1.trivial) return High;
  if (plan_nonempty(g)) return High;
  const bool infer = infer_mode(g);
  // In the proving modes a full match goes first unless the latest spatial step was Induction; a
  // match that is not full yields either way.
  if (!infer && !proof::is_latest_spatial_rule_induction(g) && r1.all_args_match) return High;
  if (!infer && !r1.all_args_match) return Low;
  // lhs_data_match_root: case_root_match; num_case_datas: num_new_datas
  if (r2.lhs_data_match_root && r2.num_lhs_datas >= r2.num_case_datas) return Low;
  // When neither side has a points-to atom, an equal-argument view match beats unfolding the right
  // instance.
  if (g->lhs_stats->num_datas == 0 && g->rhs_stats->num_datas == 0 && r1.has_same_args)
    return High;
  const bool inducted = g->trace_stats.num_induction > 0;
  // After an induction in the inference modes, a match with free right variables and unequal
  // arguments waits for the unfolding.
  if (infer && inducted && r1.rhs_has_free_vars && !r1.has_same_args) return Low;
  if (g->mode == globals::proof_mode::InferBasic && inducted && !r1.rhs_has_free_vars) return High;
  return Equal;
}

priority compare_star_view_vs_induction(prover_state&, const goal& g, const rule_star_view& r1,
                                        const rule_induction&) {
  if (r1.trivial) return High;
  if (plan_nonempty(g)) return High;
  if (proof::is_latest_spatial_rule_theorem(g) && r1.has_same_args) return High;
  const bool infer = infer_mode(g);
  if (infer) {
    // In the inference modes the induction count decides first. With no induction yet the
    // induction goes first, even over a full match.
    if (g->trace_stats.num_induction > 0 && r1.has_same_args) return High;
    if (g->trace_stats.num_induction == 0) return Low;
  }
  if (r1.all_args_match) return High;
  if (!infer) return Low;
  return Equal;
}

priority compare_star_view_vs_hypothesis(prover_state&, const goal& g, const rule_star_view& r1,
                                         const rule_hypothesis&) {
  if (r1.trivial) return High;
  if (r1.all_args_match) return High;
  if (!infer_mode(g)) return Low;
  // This rests on the trace counts: 2 inductions and 1 hypothesis give Low, 1 and 1 give High.
  return g->trace_stats.num_induction > g->trace_stats.num_hypothesis ? Low : High;
}

priority compare_star_view_vs_theorem(prover_state&, const goal& g, const rule_star_view& r1,
                                      const rule_theorem& r2) {
  if (r1.trivial) return High;
  if (plan_nonempty(g)) return High;
  if (!infer_mode(g) && !r1.all_args_match) return Low;
  // A theorem of origin Synthesised goes before the view match; other theorems tie once the mode
  // test passes.
  if (is_fresh(r2.theorem)) return Low;
  return Equal;
}

priority compare_star_view_vs_excl_mid(prover_state&, const goal& g, const rule_star_view& r1,
                                       const rule_excl_mid& r2) {
  if (r1.trivial) return High;
  if (plan_nonempty(g)) return High;
  if (r1.all_args_match) return High;
  if (!infer_mode(g)) return Low;
  // With no full match in the inference modes, ExclMid goes first after a recent induction without
  // hypothesis that left hypothesis seeds.
  if (recent_induction_and_hypo_seed(g, r2)) return Low;
  if (r1.has_same_args) return High;
  return Equal;
}

priority compare_star_view_vs_gen_left(prover_state&, const goal& g, const rule_star_view& r1,
                                       const rule_gen_left& r2) {
  if (r1.trivial) return High;
  if (plan_nonempty(g)) return High;
  if (r1.has_same_args) return High;
  // The view match yields only when it lacks equal arguments, there is no plan, and GenLeft
  // weakens the pure part.
  if (r2.weaken_pure) return Low;
  return High;
}

}  // namespace rule
