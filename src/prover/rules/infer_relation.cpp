// The inference axiom: in an inference mode, a goal that only an assumption
// about its unknown relations can close is closed by assuming it; the
// assumptions collected this way become the constraints the relation
// solver works on.
#include <optional>
#include <vector>

#include "core/debug.h"
#include "core/globals_settings.h"
#include "proof/proof.h"
#include "prover/rules/rules.h"

namespace rule {

namespace {

std::optional<proof::infer_assumption> choose_assumption(const goal& g) {
  if (!proof::is_pmode_infer(g)) return std::nullopt;
  const proof::formula_stats& ls = g->lhs_stats;
  const proof::formula_stats& rs = g->rhs_stats;
  if (ls->num_rforms == 0 && rs->num_rforms == 0) return std::nullopt;
  if (ls->is_emp && rs->is_emp && ls->has_unk_rforms && rs->has_unk_rforms)
    return proof::mk_infer_assumption(g->lhs, g->rhs, g->consumed_hatoms, g->trace);
  // A heap-free side facing points-to atoms can only match when the unknown
  // relation of the left side rules the goal out altogether.
  if (ls->is_emp && rs->has_datas && ls->has_unk_rforms)
    return proof::mk_infer_assumption_false(g->lhs, g->consumed_hatoms, g->trace);
  if (ls->has_datas && rs->is_emp && ls->has_unk_rforms)
    return proof::mk_infer_assumption_false(g->lhs, g->consumed_hatoms, g->trace);
  // Too many unplanned case splits on an unknown relation on this path: give
  // up on the path by assuming it unreachable.
  if (g->trace_stats.num_excl_mid_unknown_unplanned > globals::rule_useless_limit)
    return proof::mk_infer_assumption_false(g->lhs, g->consumed_hatoms, g->trace);
  return std::nullopt;
}

}  // namespace

rules_t choose_rule_infer_relation(prover_state&, const goal& g) {
  return debug::trace_1("choose_rule_infer_relation", proof::pr_gent, proof::pr_rules, g,
                        [&]() -> rules_t {
                          auto a = choose_assumption(g);
                          if (!a) return {};
                          return {proof::mk_rule(proof::mk_rule_infer_relation(
                              g->lhs, g->rhs, g->consumed_hatoms, *a))};
                        });
}

derivation process_rule_infer_relation(prover_state& ps, const goal& g,
                                       const proof::rule_infer_relation& r) {
  return debug::trace_2(
      "process_rule_infer_relation", proof::pr_g, proof::pr_rir, proof::prid_derivation, g, r,
      [&] {
        ps.infer_assums.push_back(r.assumption);
        // The goal is closed, not replaced: the copy keeps its identifier and
        // only records the assumption on its path.
        proof::goal_node copy = *g;
        copy.infer_assumptions.push_back(r.assumption);
        proof::rule rl = proof::mk_rule(r);
        goal closed =
            finalize_new_goal_update_lhs(ps.prog, ps.ctx->strategy, g, std::move(copy), rl);
        return proof::mk_derivation_infer(rl, closed);
      });
}

}  // namespace rule
