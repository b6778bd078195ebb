// Traces and statistics: the record of one rule application on the way to a
// goal, statistics of a trace, of one side of a goal and of a goal as a
// whole, and the position of a heap atom in the chains of its formula.
#pragma once

#include <vector>

#include "core/cast/types.h"
#include "proof/types.h"

namespace proof {

trace_item mk_trace_item(const goal& g, const rule& r);
trace_stats mk_trace_stats(const cast::program& prog, const trace_list& trace);
// The statistics of `item` put in front of a trace whose statistics are `s`.
trace_stats add_trace_step(const cast::program& prog, trace_stats s, const trace_item& item);

// Splits every predicate instance of the formula (fresh names are drawn):
// callers that describe both sides of an entailment do the right side first.
formula_stats mk_formula_stats(const cast::program& prog, const formula& f);
goal_stats mk_goal_stats(const cast::program& prog, const formula_stats& lhs,
                         const formula_stats& rhs);

// Atoms that no atom of the list links to (themselves included), in order.
std::vector<heap_atom> find_hatom_heads(const std::vector<cast::view_defn>& vds,
                                        const std::vector<heap_atom>& has);
// Atoms that link to no atom of the list, in order.
std::vector<heap_atom> find_hatom_tails(const std::vector<cast::view_defn>& vds,
                                        const std::vector<heap_atom>& has);
heap_pos get_heap_pos(const std::vector<cast::view_defn>& vds, const formula_stats& fs,
                      const heap_atom& ha);
// The heap parts of the two sides share a variable.
bool share_heap_vars(const formula_stats& lhs, const formula_stats& rhs);

}  // namespace proof
