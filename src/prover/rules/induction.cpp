/*
 * Offers, applies and filters the induction rule on a left-side inductive predicate instance.
 * choose_rule_induction proposes one candidate for each view split recorded in the left side's
 * statistics. process_rule_induction turns a candidate into one subgoal per unfolding case, and
 * each subgoal carries the goal itself as a hypothesis. is_rule_induction_useless prunes
 * candidates by the proof mode, the goal's derived groups and its trace. The two helpers read only
 * the goal's trace statistics and its latest spatial rules.
 */
#include <variant>

#include "core/cast/cast.h"
#include "core/debug.h"
#include "core/globals.h"
#include "proof/proof.h"
#include "prover/induction/induction.h"
#include "prover/rules/rules.h"
#include "pure/normalize.h"

namespace rule {

namespace {

// Unplanned single-case splits on an unknown relation have piled up: the
// inference is going round in circles.
bool too_many_unplanned_splits(const goal& g) {
  // the unplanned excluded-middle count
  return g->trace_stats.num_excl_mid_unknown_unplanned > globals::rule_useless_limit;
}

// The last three spatial steps only unfolded inductive cases or applied a
// hypothesis: another induction would only go deeper the same way.
bool closing_pattern(const goal& g) {
  auto latest = proof::get_latest_spatial_rules(g, 3);
  // With fewer than three spatial steps in the trace, the pattern cannot hold, so a short proof
  // never counts as closing.
  if (latest.size() != 3) return false;
  for (const proof::rule& r : latest) {
    bool closing = (proof::is_rule_view_left(r) && proof::is_rule_view_left_inductive_case(r)) ||
                   (proof::is_rule_induction(r) && proof::is_rule_induction_inductive_case(r)) ||
                   proof::is_rule_hypothesis(r);
    if (!closing) return false;
  }
  return true;
}

}  // namespace

rules_t choose_rule_induction(prover_state& ps, const goal& g) {
  return debug::trace_1("choose_rule_induction", proof::pr_g, proof::pr_rules, g, [&] {
    rules_t rs;
    // Only a left side of base form is split, and only when the rule filter enables induction;
    // otherwise the result is empty.
    if (!cast::is<cast::FBase>(g->lhs) || !ps.rule_filter.enabled(proof::rule_kind::Induction)) return rs;
    if (!induction::check_potential_hypothesis(ps, g)) return rs;
    for (const proof::view_split& vs : g->lhs_stats->view_splits) {
      // The case's new existential variables are fresh: on the left they can
      // stay free.
      std::vector<proof::unfold_case> cases = vs.unfold_cases;
      // Only a top-level existential is stripped, and only in the copy, so the view split's own
      // cases stay as they were.
      for (proof::unfold_case& c : cases)
        if (const auto* ex = cast::as<cast::FExists>(c.unfolded)) c.unfolded = ex->body;
      rs.push_back(proof::mk_rule(proof::mk_rule_induction(ps.prog, g, vs, cases)));
    }
    return rs;
  });
}

derivation process_rule_induction(prover_state& ps, const goal& g,
                                  const proof::rule_induction& r) {
  return debug::trace_2(
      "process_rule_induction", proof::pr_g, proof::pr_rid, proof::prid_derivation, g, r, [&] {
        const cast::program& prog = ps.prog;
        // One hypothesis shared by every case: the goal itself, renamed apart.
        proof::hypothesis hp = proof::mk_hypothesis(prog, g);
        std::vector<goal> subgoals;
        for (const proof::unfold_case& c : r.cases) {
          // Each subgoal starts from a copy of the goal with a fresh identifier and no rules, then
          // takes the simplified case as its left side.
          proof::goal_node ng = prepare_new_goal(g);
          ng.lhs = normalize::simplify_all(c.unfolded);
          // Records the view together with the heap atoms of the case's form in the derived
          // groups, which is_rule_induction_useless later checks with
          // has_derived_group_contain_hatom.
          ng.lhs_derived_groups = proof::update_derived_groups(
              g->lhs_derived_groups, {cast::HView{r.view}}, cast::collect_hatom(c.case_form));
          ng.hypotheses = g->hypotheses;
          ng.hypotheses.push_back(hp);
          // The trace rule of each subgoal keeps only its own case, while the returned derivation
          // carries the full rule r.
          proof::rule_induction one = r;
          one.cases = {c};
          subgoals.push_back(finalize_new_goal_update_lhs(prog, ps.ctx->strategy, g, std::move(ng),
                                                          proof::mk_rule(one)));
        }
        return proof::mk_derivation_goals(proof::mk_rule(r), g, subgoals);
      });
}

// Returns true to discard the candidate. The checks run in order, so a non-recursive view is
// rejected before the mode is even looked at.
bool is_rule_induction_useless(prover_state& ps, const goal& g, const rules_t& candidates,
                               const proof::rule_induction& r) {
  using M = globals::proof_mode;
  const auto& vds = ps.prog.prog_view_defns;
  const cast::view_form& vf = r.view;  // the instance the induction is on
  if (!cast::is_recur_vf(vds, vf)) return true;
  // In ProveUnsat mode only the recursion test applies.
  if (g->mode == M::ProveUnsat) return false;
  bool rhs_recursive = false;
  for (const cast::view_form& w : g->rhs_stats->views)
    if (cast::is_recur_vf(vds, w)) rhs_recursive = true;
  if (!rhs_recursive) return true;
  // An instance whose arguments have no free variables, for example only constants, is rejected.
  if (cast::fv_exps(vf->args).empty()) return true;
  if (proof::has_derived_group_contain_hatom(ps, g->lhs_derived_groups, cast::HView{vf}))
    return true;
  if (proof::is_pmode_infer(g)) {
    if (too_many_unplanned_splits(g)) return true;
    for (const proof::rule& c : candidates) {
      const auto* vl = std::get_if<proof::rule_view_left>(&c->v);
      // An unfolding whose inductive cases start at a cell already known.
      if (vl && vl->inductive_cases_match_root) return true;
    }
    bool used_induction = false, used_view_right = false, used_star_data = false;
    for (const proof::rule& u : proof::collect_used_spatial_rules(g)) {
      used_induction = used_induction || proof::is_rule_induction(u);
      used_view_right = used_view_right || proof::is_rule_view_right(u);
      used_star_data = used_star_data || proof::is_rule_star_data(u);
    }
    // In inference mode, a path that already used induction and a right unfolding but no star-data
    // step rejects another induction.
    if (used_induction && used_view_right && !used_star_data) return true;
    if (proof::is_recent_rule_induction_without_hypothesis(g)) return true;
    return false;
  }
  // Lemma verification modes reject an induction only when the latest spatial step was itself an
  // induction.
  if (g->mode == M::PrfVerifyIndtLemma || g->mode == M::ProveVerifyLemma)
    return proof::is_latest_spatial_rule_induction(g);
  if (g->mode == M::ProveEntail) {
    // In entailment mode, points-to atoms on the left facing a right side with no heap atoms
    // reject the induction, as does the closing pattern.
    if (g->lhs_stats->has_datas && g->rhs_stats->num_hatoms == 0) return true;
    if (closing_pattern(g)) return true;
  }
  return false;
}

}  // namespace rule
