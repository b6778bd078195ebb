// Priority row of ViewLeft: unfolding a left predicate instance into its
// cases. An unfolding whose base cases meet the right side's roots is
// promising; one of a predicate that is not directly recursive goes before
// the rules that need recursion.
#include <variant>

#include "core/cast/compare.h"
#include "core/cast/defn_queries.h"
#include "core/cast/vars.h"
#include "proof/query_rules.h"
#include "prover/rules/priority/cells.h"

namespace rule {

using namespace prio;

priority compare_view_left_vs_view_left(prover_state&, const goal&, const rule_view_left& r1,
                                        const rule_view_left& r2) {
  // The flag alone decides; when both unfoldings have it, the answer is High.
  if (r1.inductive_cases_match_root) return High;  // base_roots_match
  if (r2.inductive_cases_match_root) return Low;
  return Equal;
}

priority compare_view_left_vs_view_right(prover_state& ps, const goal& g, const rule_view_left& r1,
                                         const rule_view_right& r2) {
  if (r1.inductive_cases_match_root) return High;
  const cast::view_recur_type t1 = recur_type(ps, r1.view);
  // A predicate whose recursion is none or unknown is split on the left before the right instance
  // is unfolded.
  if (std::holds_alternative<cast::VrtNone>(t1) || std::holds_alternative<cast::VrtUnkn>(t1))
    return High;
  // lhs_data_match_root: case_root_match; num_case_datas: num_new_datas
  if (r2.lhs_data_match_root && r2.num_lhs_datas >= r2.num_case_datas) return Low;
  // After two ViewLeft steps in a row, an indirectly recursive right instance is unfolded first.
  const auto latest = proof::get_latest_spatial_rules(g, 2);
  if (latest.size() == 2 && proof::is_rule_view_left(latest[0]) &&
      proof::is_rule_view_left(latest[1]) &&
      cast::is_recur_indirect_vf(ps.prog.prog_view_defns, r2.view))
    return Low;
  // Remaining cases: a left instance that is not directly recursive goes first, a directly
  // recursive one ties.
  if (!cast::is_recur_direct(t1)) return High;
  return Equal;
}

priority compare_view_left_vs_induction(prover_state& ps, const goal& g, const rule_view_left& r1,
                                        const rule_induction& r2) {
  if (r1.inductive_cases_match_root) return High;
  const cast::view_recur_type t1 = recur_type(ps, r1.view);
  // Unlike against ViewRight, an indirectly recursive left instance also goes straight before the
  // induction here.
  if (std::holds_alternative<cast::VrtNone>(t1) || std::holds_alternative<cast::VrtUnkn>(t1) ||
      std::holds_alternative<cast::VrtIndirect>(t1))
    return High;
  // view_vars: arg_vars
  const cast::vars common = cast::intersect_vs(cast::fv_vf(r1.view), r2.view_vars);
  // Shared arguments that are none of the induction view's inductive variables favour the plain
  // unfolding. For example, common {x} against inductive {y} gives High; an empty common set skips
  // the test.
  if (!common.empty() &&
      !cast::intersected_vs(common,
                            cast::get_view_inductive_vars(ps.prog.prog_view_defns, r2.view)))
    return High;
  if (!r2.inductive_cases_share_args) return High;  // base_args_match
  // Unfolding the very instance the induction would take yields, since the induction does the same
  // split with a hypothesis.
  if (cast::compare_vf(r1.view, r2.view) == 0) return Low;
  if (r2.unfold_trivial) return Low;  // trivial
  // After a Hypo step the plain unfolding goes before another induction.
  if (proof::is_latest_spatial_rule_hypothesis(g)) return High;
  return Equal;
}

priority compare_view_left_vs_hypothesis(prover_state&, const goal&, const rule_view_left& r1,
                                         const rule_hypothesis&) {
  // Unless its inductive cases match the root, the unfolding always yields to a hypothesis.
  if (r1.inductive_cases_match_root) return High;
  return Low;
}

priority compare_view_left_vs_theorem(prover_state&, const goal&, const rule_view_left& r1,
                                      const rule_theorem& r2) {
  const int64_t th_l = r2.theorem.lhs_stats->num_hatoms;
  const int64_t th_r = r2.theorem.rhs_stats->num_hatoms;
  // A root-matching unfolding beats a theorem that grows the rewritten side. For example, left =
  // true with 1 left atom and 2 right atoms gives High; 2 and 1 does not.
  if (r1.inductive_cases_match_root && r2.left && th_l < th_r) return High;
  if (r1.inductive_cases_match_root && !r2.left && th_l > th_r) return High;
  // A Synthesised theorem goes first; other theorems tie with the unfolding.
  if (is_fresh(r2.theorem)) return Low;
  return Equal;
}

priority compare_view_left_vs_excl_mid(prover_state&, const goal&, const rule_view_left& r1,
                                       const rule_excl_mid&) {
  // Only a root match puts the unfolding ahead; otherwise the two tie.
  if (r1.inductive_cases_match_root) return High;
  return Equal;
}

priority compare_view_left_vs_gen_left(prover_state&, const goal&, const rule_view_left& r1,
                                       const rule_gen_left& r2) {
  if (r1.trivial) return High;
  if (r2.weaken_pure) return Low;
  // The unfolding yields only when it is not trivial and GenLeft weakens the pure part.
  return High;
}

}  // namespace rule
