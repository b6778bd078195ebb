// Plans: whether the heap atoms of one side of a goal can be matched
// one-to-one onto the other side's without contradiction. A plan is a list of
// heap unifications; empty means no plan. No plan is computed for a goal
// whose left side has more heap atoms than the setting planner_size_limit.
#pragma once

#include <string>

#include "proof/types.h"

namespace planner {

// `without_inductive_vars` as in unify::unify_heap.
//
// The left side's atoms into a right side that may hold more.
proof::plan find_unifying_plan(const cast::program& prog, const proof::goal& g,
                               bool without_inductive_vars);
// The left side's atoms onto the right side's, same numbers of each kind.
proof::plan find_precise_unifying_plan(const cast::program& prog, const proof::goal& g,
                                       bool without_inductive_vars);
// The right side's atoms onto the left side's, same numbers of each kind.
proof::plan find_matching_plan(const cast::program& prog, const proof::goal& g,
                               bool without_inductive_vars);
// "[]" for no plan, else one "  # " item per unification.
std::string pr_out(const proof::plan& p);

}  // namespace planner
