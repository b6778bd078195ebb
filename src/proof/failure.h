// Which pure conjuncts of a goal's right side its left side does not yet
// imply: goals that keep such conjuncts cannot succeed as they stand, and the
// search steers its rule choice by them.
#pragma once

#include <vector>

#include "core/cast/types.h"
#include "pure/normalize.h"

namespace failure {

// The unquantified conjuncts of the right side's simplified pure part that
// the encoded left side does not imply (an unknown answer counts as not
// implied), in the order of the conjuncts. Traced as
// "find_unproved_conjuncts".
std::vector<cast::pure_form> find_unproved_conjuncts(const cast::program& prog,
                                                     const cast::formula& lhs,
                                                     const cast::formula& rhs);
// The same, handing back the encoding of the left side it made, so that a
// new goal need not encode its left side a second time; an encoding handed
// in that is the one it would make is used as it is.
std::vector<cast::pure_form> find_unproved_conjuncts(const cast::program& prog,
                                                     const cast::formula& lhs,
                                                     const cast::formula& rhs,
                                                     normalize::lhs_encoding& encoded_lhs);

}  // namespace failure
