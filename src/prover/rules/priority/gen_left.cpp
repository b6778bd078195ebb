// Priority row of GenLeft: generalising the left side. Weakening the pure
// part loses less than un-instantiating the heap, and among weakenings the
// one left with fewer heap atoms is the more general.
#include "prover/rules/priority/cells.h"

namespace rule {

using namespace prio;

priority compare_gen_left_vs_gen_left(prover_state&, const goal&, const rule_gen_left& r1,
                                      const rule_gen_left& r2) {
  if (r1.weaken_pure && !r2.weaken_pure) return High;
  if (r2.weaken_pure && !r1.weaken_pure) return Low;
  if (r1.weaken_pure && r2.weaken_pure) {
    const int64_t n1 = num_hatoms_of(r1.lhs);  // gen_lhs
    const int64_t n2 = num_hatoms_of(r2.lhs);
    if (n1 > n2) return Low;
    if (n1 < n2) return High;
  }
  return Equal;
}

}  // namespace rule
