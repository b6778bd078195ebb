// Invariants of inductive predicates.
//
// ---------------------------------------------------------------------------
// PLACEHOLDER: the invariant inference is not built yet. Until it is,
// `update_view_invariant` infers nothing: every definition comes back as it
// was, its arithmetic, pointer and combined invariants still absent (the
// invariant written in the source, `inv_user`, is kept). The work that builds
// the inference replaces the body in invariant.cpp, keeping this signature.
// ---------------------------------------------------------------------------
#pragma once

#include <vector>

#include "core/cast/types.h"

namespace transform {

// The same definitions in the same order, each with `vd_invariant`
// recomputed; every other field unchanged.
std::vector<cast::view_defn> update_view_invariant(const std::vector<cast::view_defn>& vds);

}  // namespace transform
