// Goals: the builders of a new proof obligation and the bookkeeping of the
// heap atoms that unfolding and lemma application derive from one another.
#pragma once

#include <vector>

#include "core/cast/types.h"
#include "core/globals.h"
#include "proof/types.h"

namespace proof {

// A fresh identifier; statistics of the right side first, then of the left
// side (the order shows in the fresh names the view splits draw); the
// unproved right conjuncts, the encoded left side, an empty trace.
goal mk_goal(const cast::program& prog, const formula& lhs, const formula& rhs,
             proof_mode mode = proof_mode::ProveEntail);
// f |- false, in mode ProveUnsat.
goal mk_unsat_goal(const cast::program& prog, const formula& f);
// The entailment's identifier and mode are not used.
goal mk_goal_of_entail(const cast::program& prog, const cast::entailment& ent,
                       proof_mode mode = proof_mode::ProveEntail);

// The groups that contain no atom equal to `ha`, in order.
std::vector<derived_group> remove_derived_groups(const std::vector<derived_group>& groups,
                                                 const heap_atom& ha);
// The groups holding a used atom are extended one level by the derived
// atoms; with no such group a new group (derived, 1) comes first.
std::vector<derived_group> update_derived_groups(const std::vector<derived_group>& groups,
                                                 const std::vector<heap_atom>& used,
                                                 const std::vector<heap_atom>& derived);
// Some group deeper than the threshold's max_derived_depth contains `ha`.
bool has_derived_group_contain_hatom(const prover_state& ps,
                                     const std::vector<derived_group>& groups, const heap_atom& ha);

}  // namespace proof
