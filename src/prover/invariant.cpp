#include "prover/invariant.h"

namespace transform {

// PLACEHOLDER (see invariant.h): no invariant is inferred yet.
std::vector<cast::view_defn> update_view_invariant(const std::vector<cast::view_defn>& vds) {
  return vds;
}

}  // namespace transform
