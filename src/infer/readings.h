// How an undecided solver answer (MvlUnkn) is read.
//
// The solver gives up now and then (its own time limit, a non-linear query).
// Relation inference reads such an answer differently in different places:
// as "feasible" where a wrong "infeasible" would only throw a good candidate
// away, and as "infeasible" or "trivial" where a wrong "feasible" would let a
// useless candidate through. Each reading has its own name below so that a
// call site says which one it means.
#pragma once

#include "core/globals.h"

namespace readings {

// Satisfiable unless refuted: an undecided answer counts as satisfiable.
inline bool possibly_sat(globals::mvl r) {
  return r != globals::mvl::MvlFalse;
}

// Satisfiable only when the solver says so: an undecided answer counts as
// unsatisfiable.
inline bool surely_sat(globals::mvl r) {
  return r == globals::mvl::MvlTrue;
}

// An implication counts as failing only when refuted: an undecided answer
// counts as implied.
inline bool surely_not_implied(globals::mvl r) {
  return r == globals::mvl::MvlFalse;
}

// An entailment counts as valid only when proved: an undecided answer counts
// as not valid.
inline bool surely_valid(globals::mvl r) {
  return r == globals::mvl::MvlTrue;
}

}  // namespace readings
