// Priority row of ViewRight: unfolding a right predicate instance by one
// case. A case that brings in a points-to atom the left side can match right
// away is preferred; otherwise the row follows what the trace has done
// (inductions, hypotheses, excluded middles).
#include <variant>
#include <vector>

#include "core/cast/compare.h"
#include "core/cast/formula_tests.h"
#include "core/cast/traverse.h"
#include "core/globals.h"
#include "proof/query_rules.h"
#include "prover/rules/priority/cells.h"

namespace rule {

using namespace prio;

namespace {

// Any case not marked as a base case counts as inductive.
bool inductive_case(const rule_view_right& r) { return !r.case_.base_case; }

// lhs_data_match_root: case_root_match; num_case_datas: num_new_datas
bool root_match_no_growth(const rule_view_right& r) {
  // For example, 2 left points-to atoms against 1 brought in by the case gives true; 1 against 2
  // gives false.
  return r.lhs_data_match_root && r.num_lhs_datas >= r.num_case_datas;
}

bool balanced(const rule_view_right& r) {
  // Balanced means the case brings exactly as many points-to atoms and instances as the left side
  // holds.
  return r.num_lhs_datas == r.num_case_datas && r.num_lhs_views == r.num_case_views;
}

bool meets_lhs(const rule_view_right& r) { return r.lhs_data_match_root || r.lhs_data_share_args; }

// This is called only in the inference modes, for two unfoldings of the same right instance. r1's
// test comes first in each pair.
priority vr_vr_infer_same(const goal& g, const rule_view_right& r1, const rule_view_right& r2) {
  const auto& ts = g->trace_stats;
  // With no ViewRight step yet, at least one induction, and more points-to atoms on the left than
  // the right, the base case goes first.
  if (ts.num_view_right == 0 && ts.num_induction > 0 &&
      g->lhs_stats->num_datas > g->rhs_stats->num_datas) {
    if (inductive_case(r1) && !inductive_case(r2)) return Low;
    if (!inductive_case(r1) && inductive_case(r2)) return High;
  }
  const bool lhs_no_heap = g->lhs_stats->num_hatoms == 0;
  // When the left side has no heap atoms, a case whose unfolding is pure goes first.
  if (lhs_no_heap && cast::is_pure_f(r1.case_.unfolded)) return High;
  if (lhs_no_heap && cast::is_pure_f(r2.case_.unfolded)) return Low;
  if (balanced(r1) && !balanced(r2)) return High;
  if (balanced(r2) && !balanced(r1)) return Low;
  return Equal;
}

priority vr_vr_prove(const goal& g, const rule_view_right& r1, const rule_view_right& r2) {
  // A no-growth root match wins only against an unfolding that does not match the root at all.
  if (r1.lhs_data_match_root && !r2.lhs_data_match_root && r1.num_lhs_datas >= r1.num_case_datas)
    return High;
  if (r2.lhs_data_match_root && !r1.lhs_data_match_root && r2.num_lhs_datas >= r2.num_case_datas)
    return Low;
  const bool hidden1 = args_hidden_on_rhs(g, r1.view);
  const bool hidden2 = args_hidden_on_rhs(g, r2.view);
  // An instance whose arguments are all existential on the right waits behind one that is not.
  if (hidden1 && !hidden2) return Low;
  if (hidden2 && !hidden1) return High;
  // The trace search below compares only two base cases; any inductive case ends here as Equal.
  if (inductive_case(r1) || inductive_case(r2)) return Equal;
  // Base cases that earlier inductions on a related instance went through:
  // the same base case is likely to be the one needed on the right.
  bool has1 = false, has2 = false;
  for (const proof::trace_item& it : g->trace) {
    const auto* in = std::get_if<proof::rule_induction>(&it.rule->v);
    if (in == nullptr) continue;
    for (const proof::unfold_case& c : in->cases) {
      if (!c.base_case) continue;
      // The filter uses r1's instance for both counts, so r2's case counts only when it carries a
      // case id seen under r1's instance.
      if (c.view_atom->name != r1.view->name || !cast::is_common_args_vf(c.view_atom, r1.view))
        continue;
      if (c.case_id == r1.case_.case_id) has1 = true;
      if (c.case_id == r2.case_.case_id) has2 = true;
    }
  }
  // The base case that earlier inductions went through goes first; both or neither found gives
  // Equal.
  if (has1 && !has2) return High;
  if (!has1 && has2) return Low;
  return Equal;
}

}  // namespace

priority compare_view_right_vs_view_right(prover_state&, const goal& g, const rule_view_right& r1,
                                          const rule_view_right& r2) {
  // The proving modes use the trace-based comparison. The inference modes split on whether both
  // unfold the same instance.
  if (!infer_mode(g)) return vr_vr_prove(g, r1, r2);
  if (cast::compare_vf(r1.view, r2.view) == 0) return vr_vr_infer_same(g, r1, r2);
  // Between different instances, one whose case meets a left points-to atom, by root or by shared
  // arguments, goes first.
  if (meets_lhs(r1) && !meets_lhs(r2)) return High;
  if (meets_lhs(r2) && !meets_lhs(r1)) return Low;
  return Equal;
}

priority compare_view_right_vs_induction(prover_state&, const goal& g, const rule_view_right& r1,
                                         const rule_induction& r2) {
  const bool infer = infer_mode(g);
  // A trivial induction outranks the unfolding only in the proving modes.
  if (r2.unfold_trivial && !infer) return Low;  // trivial
  // A base case that matches the root without growth goes before induction in every mode.
  if (r1.lhs_data_match_root && !inductive_case(r1) && r1.num_lhs_datas >= r1.num_case_datas)
    return High;
  // With no induction yet in the trace, the induction goes first.
  if (g->trace_stats.num_induction == 0) return Low;
  // In the inference modes, only an inductive case with an unplanned excluded middle goes first;
  // otherwise they tie.
  if (infer) return inductive_case(r1) && g->has_unplanned_excl_mid ? High : Equal;
  // In the proving modes the induction goes first unless the left side holds more points-to atoms
  // than the right.
  if (g->lhs_stats->num_datas <= g->rhs_stats->num_datas) return Low;
  if (proof::is_recent_rule_induction_without_view_right(g)) return High;
  return Equal;
}

priority compare_view_right_vs_hypothesis(prover_state& ps, const goal& g,
                                          const rule_view_right& r1, const rule_hypothesis&) {
  if (root_match_no_growth(r1) && proof::is_latest_spatial_rule_hypothesis(g)) return High;
  // In the inference modes the unfolding goes first only right after an Induction step.
  if (infer_mode(g)) return proof::is_latest_spatial_rule_induction(g) ? High : Low;
  const auto latest = proof::get_latest_spatial_rules(g, 1);
  if (!latest.empty()) {
    if (const auto* in = std::get_if<proof::rule_induction>(&latest.front()->v)) {
      // When the latest spatial step was an induction whose instance recurses in another direction
      // than r1's, the hypothesis goes first.
      if (recur_direction(ps, in->view) != recur_direction(ps, r1.view)) return Low;
    }
  }
  // A right instance of at most 3 arguments is unfolded first right after Induction; with 4 or
  // more, the hypothesis goes first.
  if (r1.view->args.size() <= 3 && proof::is_latest_spatial_rule_induction(g)) return High;
  return Low;
}

priority compare_view_right_vs_theorem(prover_state&, const goal& g, const rule_view_right& r1,
                                       const rule_theorem& r2) {
  // A Synthesised theorem goes first, before the root-match test.
  if (is_fresh(r2.theorem)) return Low;
  if (root_match_no_growth(r1)) return High;
  // A theorem already applied earlier in the same direction yields to the unfolding.
  if (proof::is_theorem_applied_earlier(g, r2.theorem, r2.left)) return Low;
  return Equal;
}

priority compare_view_right_vs_excl_mid(prover_state&, const goal& g, const rule_view_right& r1,
                                        const rule_excl_mid& r2) {
  // Right after an ExclMid or Hypo step the unfolding goes first, in every mode.
  if (proof::is_latest_spatial_rule_excl_middle(g)) return High;
  if (proof::is_latest_spatial_rule_hypothesis(g)) return High;
  const bool infer = infer_mode(g);
  if (inductive_case(r1) && g->has_unplanned_excl_mid && infer) return High;
  using globals::proof_mode;
  // InferAll and InferBasic always unfold first; InferRhs and InferLhs tie only when the case
  // meets the left side.
  if (g->mode == proof_mode::InferAll || g->mode == proof_mode::InferBasic) return High;
  if (g->mode == proof_mode::InferRhs || g->mode == proof_mode::InferLhs)
    return meets_lhs(r1) ? Equal : Low;
  // Only the remaining modes reach this and the tests below.
  if (recent_induction_and_hypo_seed(g, r2)) return Low;
  // all_int also stays true when the condition collects no types, so such a condition also puts
  // ExclMid first.
  bool all_int = true;
  for (const auto& t : cast::collect_typ_pf(r2.cond))
    if (!globals::is_int_typ(t)) all_int = false;
  if (all_int) return Low;
  // The unfolding goes first when the split was seeded by an unfolding of the same instance.
  for (const proof::rule_view_right& s : r2.seed.view_right_seeds)  // seed_view_rights
    if (cast::compare_vf(s.view, r1.view) == 0) return High;
  return Equal;
}

priority compare_view_right_vs_gen_left(prover_state&, const goal&, const rule_view_right& r1,
                                        const rule_gen_left& r2) {
  if (r1.trivial) return High;
  // A GenLeft without backjump always yields; the tests below apply only to backjumping ones.
  if (!r2.backjump) return High;  // backjump_target
  if (r2.weaken_pure) return Low;
  // A root match wins outright; a case meeting the left only through shared arguments also wins; a
  // case meeting it not at all yields.
  if (r1.lhs_data_match_root) return High;
  if (!meets_lhs(r1)) return Low;
  return High;
}

}  // namespace rule
