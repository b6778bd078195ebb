// Priority row of StarData: a points-to match against every other kind.
// Matches whose arguments already agree come early; in the inference modes
// matches of derived atoms go before those that would consume input atoms
// prematurely.
#include "core/cast/vars.h"
#include "proof/query_rules.h"
#include "prover/rules/priority/cells.h"

namespace rule {

using namespace prio;

priority compare_star_data_vs_star_data(prover_state&, const goal& g, const rule_star_data& r1,
                                        const rule_star_data& r2) {
  // Checks run in order and the first that fires decides; High ranks r1 above r2. r1's triviality
  // is tested before r2's, so when both matches are trivial the answer is High.
  if (r1.trivial) return High;
  if (r2.trivial) return Low;
  // all_args_match: match_args; has_same_args: has_equal_args
  if (r2.all_args_match && !r1.all_args_match) return Low;
  // A full argument match beats one without it. Only when both or neither match fully does the
  // weaker has_same_args test decide.
  if (r1.all_args_match && !r2.all_args_match) return High;
  if (r1.has_same_args && !r2.has_same_args) return High;
  if (r2.has_same_args && !r1.has_same_args) return Low;
  // Outside the inference modes the tests on atom origin below never run, so matches that tie on
  // argument agreement stay Equal.
  if (!infer_mode(g)) return Equal;
  // A match whose two atoms both come from unfolding goes before one that touches an atom of
  // another origin.
  if (both_unfolded(r1) && !both_unfolded(r2)) return High;
  if (both_unfolded(r2) && !both_unfolded(r1)) return Low;
  // u holds when the right atom is an input atom but the left one is not. For example, a left
  // HorgUnfold atom with a right HorgInput atom gives true; two HorgInput atoms give false.
  auto u = [](const rule_star_data& r) {
    return r.lhs_data->org != cast::heap_org::HorgInput &&
           r.rhs_data->org == cast::heap_org::HorgInput;
  };
  if (u(r1) && !u(r2)) return High;
  if (u(r2) && !u(r1)) return Low;
  // While the trace counts no StarData step yet, a match touching an input atom on either side
  // goes last. r1 is tested first, so if both touch input the answer is Low.
  const bool no_star_data = g->trace_stats.num_star_data == 0;
  if (no_star_data && some_input(r1)) return Low;
  if (no_star_data && some_input(r2)) return High;
  return Equal;
}

priority compare_star_data_vs_star_view(prover_state&, const goal& g, const rule_star_data& r1,
                                        const rule_star_view& r2) {
  if (r1.trivial) return High;
  if (r2.trivial) return Low;
  if (r2.all_args_match && !r1.all_args_match) return Low;
  if (r1.all_args_match && !r2.all_args_match) return High;
  // This line is reached with r2 fully matching only when r1 fully matches too. Then a non-empty
  // unifying plan puts the view match first, before argument equality is looked at.
  if (r2.all_args_match && plan_nonempty(g)) return Low;
  if (r1.has_same_args && !r2.has_same_args) return High;
  if (r2.has_same_args && !r1.has_same_args) return Low;
  // After the two tests above, r1 lacking equal arguments means r2 lacks them too, and the data
  // match still yields.
  if (!r1.has_same_args) return Low;
  if (infer_mode(g)) {
    // In the inference modes a data match with no input atom goes first. One touching input goes
    // last only while the trace holds no StarData step.
    if (none_input(r1)) return High;
    if (g->trace_stats.num_star_data == 0 && some_input(r1)) return Low;
  }
  return Equal;
}

priority compare_star_data_vs_view_left(prover_state&, const goal& g, const rule_star_data& r1,
                                        const rule_view_left& r2) {
  // This is tested before r1's triviality, so even a trivial data match yields to an unfolding
  // whose inductive cases match the root.
  if (r2.inductive_cases_match_root) return Low;  // base_roots_match
  if (r1.trivial) return High;
  if (plan_nonempty(g)) return High;
  // Outside the inference modes the result rests only on argument equality: Equal with it, Low
  // without.
  if (!infer_mode(g)) return r1.has_same_args ? Equal : Low;
  if (none_input(r1)) return High;
  if (g->trace_stats.num_star_data == 0 && some_input(r1)) return Low;
  return Equal;
}

priority compare_star_data_vs_view_right(prover_state&, const goal& g, const rule_star_data& r1,
                                         const rule_view_right& r2) {
  if (r1.trivial) return High;
  if (plan_nonempty(g)) return High;
  // args_hidden_on_rhs holds when every free variable of the right instance is existential on the
  // right side. A data match with equal arguments then goes first.
  if (r1.has_same_args && args_hidden_on_rhs(g, r2.view)) return High;
  // lhs_data_match_root: case_root_match; num_case_datas: num_new_datas
  if (!r1.has_same_args && r2.lhs_data_match_root && r2.num_lhs_datas >= r2.num_case_datas)
    return Low;
  // The no-growth root match was handled just above for unequal arguments. Here equal arguments
  // win whenever the unfolded case does not meet the root.
  if (r1.has_same_args && !r2.lhs_data_match_root) return High;
  if (infer_mode(g)) {
    if (!r1.has_same_args) return Low;
    if (none_input(r1)) return High;
    // In InferBasic, after at least one induction, a data match whose right atom has no free
    // variables goes first, even when it touches input.
    if (g->mode == globals::proof_mode::InferBasic && g->trace_stats.num_induction > 0 &&
        !r1.rhs_has_free_vars)
      return High;
    if (g->trace_stats.num_star_data == 0 && some_input(r1)) return Low;
  }
  return Equal;
}

priority compare_star_data_vs_induction(prover_state&, const goal& g, const rule_star_data& r1,
                                        const rule_induction& r2) {
  if (r1.trivial) return High;
  if (plan_nonempty(g)) return High;
  // A data match goes before an induction right after a Hypo step, whatever its arguments.
  if (proof::is_latest_spatial_rule_hypothesis(g)) return High;
  if (!r1.has_same_args) return Low;
  if (infer_mode(g)) {
    if (none_input(r1)) return High;
    if (g->trace_stats.num_star_data == 0 && some_input(r1)) return Low;
  }
  // This is reached only with equal arguments. The data match then wins unless the induction's
  // inductive cases share its arguments.
  if (!r2.inductive_cases_share_args) return High;  // base_args_match
  return Equal;
}

priority compare_star_data_vs_hypothesis(prover_state&, const goal& g, const rule_star_data& r1,
                                         const rule_hypothesis&) {
  if (r1.trivial) return High;
  if (plan_nonempty(g)) return High;
  // In the inference modes argument equality is never consulted here. Only whether the latest
  // spatial step was ViewRight decides.
  if (infer_mode(g)) return proof::is_latest_spatial_rule_view_right(g) ? High : Equal;
  if (!r1.has_same_args) return Low;
  return Equal;
}

priority compare_star_data_vs_theorem(prover_state&, const goal& g, const rule_star_data& r1,
                                      const rule_theorem&) {
  if (r1.trivial) return High;
  if (plan_nonempty(g)) return High;
  if (!r1.has_same_args) return Low;
  return Equal;
}

priority compare_star_data_vs_excl_mid(prover_state&, const goal& g, const rule_star_data& r1,
                                       const rule_excl_mid& r2) {
  if (r1.trivial) return High;
  if (plan_nonempty(g)) return High;
  // This runs before the argument tests, so a recent induction without hypothesis plus hypothesis
  // seeds puts ExclMid first even over an equal-argument match.
  if (recent_induction_and_hypo_seed(g, r2)) return Low;
  if (r1.has_same_args && infer_mode(g)) return High;
  if (!r1.has_same_args) return Low;
  return Equal;
}

priority compare_star_data_vs_gen_left(prover_state&, const goal&, const rule_star_data& r1,
                                       const rule_gen_left& r2) {
  if (r1.trivial) return High;
  if (r1.has_same_args) return High;
  // The data match yields only when it lacks equal arguments and GenLeft weakens the pure part; in
  // every other case it goes first.
  if (r2.weaken_pure) return Low;
  return High;
}

}  // namespace rule
