// The result of matching the heap atoms of one formula onto those of another.
// Heap unification itself belongs to the proof search; the record lives here
// because goals store plans made of unifications and rule records are built
// from them, and the proof model sits below the search.
#pragma once

#include <utility>
#include <vector>

#include "core/cast/types.h"

namespace unify {

struct unification {
  cast::subst correct_ssts;              // accepted bindings of source variables
  cast::subst conflict_ssts;             // bindings that contradict an accepted one
  std::vector<cast::heap_atom> residue;  // target atoms left unmatched, in target order
  // (source, target), most recently paired first
  std::vector<std::pair<cast::heap_atom, cast::heap_atom>> source_target_pairs;
};

}  // namespace unify
