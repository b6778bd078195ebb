// Priority row of Hypo: applying an induction hypothesis. A hypothesis use
// closes a cycle of the proof, so it goes before excluded middles and
// generalisations, and before theorems unless the theorem was just
// synthesised.
#include "prover/rules/priority/cells.h"
#include "prover/rules/rules.h"

namespace rule {

using namespace prio;

// The hypothesis whose right side grows more over its left (in heap atoms,
// then in predicate instances) goes first.
priority compare_hypothesis(const proof::hypothesis& h1, const proof::hypothesis& h2) {
  const int64_t x1 = h1.rhs_stats->num_hatoms - h1.lhs_stats->num_hatoms;
  const int64_t x2 = h2.rhs_stats->num_hatoms - h2.lhs_stats->num_hatoms;
  if (x1 > x2) return High;
  if (x1 < x2) return Low;
  const int64_t y1 = h1.rhs_stats->num_views - h1.lhs_stats->num_views;
  const int64_t y2 = h2.rhs_stats->num_views - h2.lhs_stats->num_views;
  if (y1 > y2) return High;
  if (y1 < y2) return Low;
  return Equal;
}

priority compare_hypothesis_vs_hypothesis(prover_state&, const goal&, const rule_hypothesis& r1,
                                          const rule_hypothesis& r2) {
  return compare_hypothesis(r1.hypothesis, r2.hypothesis);
}

priority compare_hypothesis_vs_theorem(prover_state&, const goal&, const rule_hypothesis&,
                                       const rule_theorem& r2) {
  return is_fresh(r2.theorem) ? Low : High;
}

priority compare_hypothesis_vs_excl_mid(prover_state&, const goal&, const rule_hypothesis&,
                                        const rule_excl_mid&) {
  return High;
}

priority compare_hypothesis_vs_gen_left(prover_state&, const goal&, const rule_hypothesis&,
                                        const rule_gen_left&) {
  return High;
}

}  // namespace rule
