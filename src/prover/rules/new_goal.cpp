#include <memory>

#include "core/cast/cast.h"
#include "proof/proof.h"
#include "prover/rules/rules.h"
#include "prover/unify/planner.h"
#include "pure/normalize.h"

namespace rule {

namespace {

// With the left side's encoding the parent made, when the side is the same.
std::vector<cast::pure_form> unproved_conjuncts(const cast::program& prog, proof::goal_node& ng) {
  normalize::lhs_encoding enc = ng.plain_lhs.get();
  auto r = failure::find_unproved_conjuncts(prog, ng.lhs, ng.rhs, enc);
  ng.plain_lhs = normalize::lhs_encoding::recent(enc);
  return r;
}

}  // namespace

proof::goal_node prepare_new_goal(const goal& g) {
  proof::goal_node ng = *g;
  ng.id = globals::new_entail_id();
  ng.rules.clear();
  return ng;
}

goal finalize_new_goal_update_lhs(const cast::program& prog, const globals::strategy& strategy,
                                  const goal& parent, proof::goal_node ng, const proof::rule& r) {
  // Instances new to the proof (a lemma's conclusion, a generalisation) get
  // an identity of their own: they are smaller than nothing seen before.
  ng.lhs = cast::identify_instances(ng.lhs);
  ng.lhs_stats = proof::mk_formula_stats(prog, ng.lhs);
  ng.goal_stats = proof::mk_goal_stats(prog, ng.lhs_stats, ng.rhs_stats);
  ng.encoded_lhs = normalize::lhs_encoding::with_consumed(prog, ng.lhs, ng.consumed_hatoms);
  return finalize_new_goal_common(prog, strategy, parent, std::move(ng), r);
}

goal finalize_new_goal_update_rhs(const cast::program& prog, const globals::strategy& strategy,
                                  const goal& parent, proof::goal_node ng, const proof::rule& r) {
  ng.rhs_stats = proof::mk_formula_stats(prog, ng.rhs);
  ng.goal_stats = proof::mk_goal_stats(prog, ng.lhs_stats, ng.rhs_stats);
  // The subgoal keeps its parent's mode.
  if (proof::is_pmode_infer(parent))
    ng.unproved_rhs.clear();
  else
    ng.unproved_rhs = unproved_conjuncts(prog, ng);
  return finalize_new_goal_common(prog, strategy, parent, std::move(ng), r);
}

goal finalize_new_goal_update_all(const cast::program& prog, const globals::strategy& strategy,
                                  const goal& parent, proof::goal_node ng, const proof::rule& r) {
  ng.lhs = cast::identify_instances(ng.lhs);
  ng.lhs_stats = proof::mk_formula_stats(prog, ng.lhs);
  ng.rhs_stats = proof::mk_formula_stats(prog, ng.rhs);
  ng.unproved_rhs = unproved_conjuncts(prog, ng);
  return finalize_new_goal_common(prog, strategy, parent, std::move(ng), r);
}

goal finalize_new_goal_common(const cast::program& prog, const globals::strategy& strategy,
                              const goal& parent, proof::goal_node ng, const proof::rule& r) {
  // The item records the parent's sides: the step that led here.
  proof::trace_item item = proof::mk_trace_item(parent, r);
  ng.trace_stats = proof::add_trace_step(prog, ng.trace_stats, item);
  ng.trace.push_front(std::move(item));
  ng.has_unplanned_excl_mid = ng.trace.has_unplanned_excl_mid();
  ng.rule_cache.reset();
  // The planners read the goal's sides and statistics as just set.
  ng.unifying_plan.clear();
  ng.matching_plan.clear();
  // Both plans are made from the goal without plans; the goal itself is not
  // copied for them, since it holds lists as long as the proof is deep.
  auto made = std::make_shared<proof::goal_node>(std::move(ng));
  const goal draft = made;
  proof::plan unifying =
      planner::find_precise_unifying_plan(prog, draft, strategy.unify_without_inductive_vars);
  proof::plan matching =
      planner::find_matching_plan(prog, draft, strategy.unify_without_inductive_vars);
  made->unifying_plan = std::move(unifying);
  made->matching_plan = std::move(matching);
  return made;
}

}  // namespace rule
