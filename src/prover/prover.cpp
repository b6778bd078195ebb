#include "prover/prover.h"

#include "core/lib.h"

namespace prover {

// PLACEHOLDER answers: see prover.h. Replaced by the proof search.

}  // namespace prover
