// Priority row of ExclMid: splitting the goal on a condition that an
// unfolding, hypothesis or theorem needs. Splits seeded by hypotheses go
// first, ordered as their hypotheses are.
#include "prover/rules/priority/cells.h"
#include "prover/rules/rules.h"

namespace rule {

using namespace prio;

priority compare_excl_mid_vs_excl_mid(prover_state&, const goal&, const rule_excl_mid& r1,
                                      const rule_excl_mid& r2) {
  const auto& s1 = r1.seed.hypo_seeds;  // seed_hypos
  const auto& s2 = r2.seed.hypo_seeds;
  if (!s1.empty() && !s2.empty()) return compare_hypothesis(s1.front().hypothesis, s2.front().hypothesis);
  if (!s1.empty()) return High;
  if (!s2.empty()) return Low;
  return Equal;
}

priority compare_excl_mid_vs_gen_left(prover_state&, const goal&, const rule_excl_mid&,
                                      const rule_gen_left& r2) {
  if (r2.backjump) return High;  // backjump_target
  if (r2.weaken_pure) return Low;
  return High;
}

}  // namespace rule
