// The axioms that close a goal at once: a left side that cannot hold
// (FalseLeft) and a goal without heap on either side, which the pure prover
// decides (PureEntail).
#include <variant>
#include <vector>

#include "core/cast/cast.h"
#include "core/debug.h"
#include "proof/proof.h"
#include "prover/rules/rules.h"
#include "pure/normalize.h"
#include "pure/puretp.h"

namespace rule {

namespace {

// The consumed and theorem-introduced instances are gone from the left
// side, but what their predicates guarantee still constrains it.
std::vector<cast::pure_form> gone_invariants(const cast::program& prog, const goal& g) {
  std::vector<cast::pure_form> invs;
  auto add_invariants = [&](const std::vector<cast::heap_atom>& has) {
    for (const cast::heap_atom& ha : has)
      if (const auto* hv = std::get_if<cast::HView>(&ha))
        invs.push_back(normalize::encode_view_inv_vf(prog.prog_view_defns, hv->vf));
  };
  add_invariants(g->consumed_hatoms);
  add_invariants(g->theorem_hatoms);
  return invs;
}

cast::pure_form with_invariants(const cast::pure_form& enc, std::vector<cast::pure_form> invs) {
  invs.insert(invs.begin(), enc);
  return cast::mk_pconj(invs);
}

}  // namespace

cast::pure_form invariant_assumption(const cast::program& prog, const goal& g) {
  return with_invariants(g->encoded_lhs.whole(), gone_invariants(prog, g));
}

rules_t choose_rule_false_left(prover_state& ps, const goal& g) {
  // Only satisfiability is asked: the encoding may leave out what cannot
  // change the answer.
  std::vector<cast::pure_form> invs = gone_invariants(ps.prog, g);
  cast::pure_form assumption = with_invariants(g->encoded_lhs.for_sat_with(invs), invs);
  if (puretp::check_sat(assumption) != globals::mvl::MvlFalse) return {};
  return {proof::mk_rule(proof::mk_rule_false_left(g->lhs))};
}

rules_t choose_rule_pure_entail(prover_state& ps, const goal& g) {
  if (!g->lhs_stats->is_emp || g->lhs_stats->has_known_rforms) return {};
  if (!g->rhs_stats->is_emp || g->rhs_stats->has_known_rforms) return {};
  // The implication is decided on the part of the assumption connected to
  // the right side, and its negation is a satisfiability question: the
  // encoding may leave out what cannot change the answer.
  cast::pure_form rhs_pf = cast::extract_pf(g->rhs);
  std::vector<cast::pure_form> invs = gone_invariants(ps.prog, g);
  std::vector<cast::pure_form> others = invs;
  others.push_back(rhs_pf);
  cast::pure_form assumption = with_invariants(g->encoded_lhs.for_sat_with(others), invs);
  globals::mvl status = puretp::check_imply_slice_lhs(assumption, rhs_pf);
  if (status != globals::mvl::MvlTrue && proof::is_pmode_infer(g) &&
      (g->lhs_stats->has_unk_rforms || g->rhs_stats->has_unk_rforms)) {
    // A failed pure entailment over unknown relations is a constraint on
    // them, not a refutation.
    proof::infer_assumption a =
        proof::mk_infer_assumption(g->lhs, g->rhs, g->consumed_hatoms, g->trace);
    return {proof::mk_rule(proof::mk_rule_infer_relation(g->lhs, g->rhs, g->consumed_hatoms, a))};
  }
  // The record keeps the two pure parts; the status, whatever it is, becomes
  // the derivation's outcome.
  return {proof::mk_rule(proof::mk_rule_pure_entail(cast::extract_pf(g->lhs), rhs_pf, status))};
}

derivation process_rule_false_left(prover_state&, const goal& g, const proof::rule_false_left& r) {
  return debug::trace_2("process_rule_false_left", proof::pr_g, proof::pr_rfl,
                        proof::prid_derivation, g, r,
                        [&] { return proof::mk_derivation_valid(proof::mk_rule(r), g); });
}

derivation process_rule_pure_entail(prover_state&, const goal& g,
                                    const proof::rule_pure_entail& r) {
  return debug::trace_2(
      "process_rule_pure_entail", proof::pr_g, proof::pr_rpe, proof::prid_derivation, g, r, [&] {
        proof::rule rl = proof::mk_rule(r);
        switch (r.status) {
          case globals::mvl::MvlTrue:
            return proof::mk_derivation_valid(rl, g);
          case globals::mvl::MvlFalse:
            return proof::mk_derivation_invalid(rl, g);
          default:
            return proof::mk_derivation_unknown(rl, g);
        }
      });
}

}  // namespace rule
