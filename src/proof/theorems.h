// Hypotheses, theorems, counter theorems, inferred assumptions and the
// records of the inference commands. Apart from the fresh identifiers and
// fresh variable names they draw, the builders are pure functions of their
// arguments; two records renamed from the same goal or lemma never share a
// variable.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/cast/types.h"
#include "proof/types.h"

namespace proof {

// The goal's sides renamed together; statistics of the right side first.
hypothesis mk_hypothesis(const cast::program& prog, const goal& g);
// Renamed unless synthesised, then both sides simplified together.
theorem mk_theorem(const cast::program& prog, const std::string& name, const formula& lhs,
                   const formula& rhs, cast::lemma_origin origin);
// The lemma's sides are simplified before and after the renaming.
theorem mk_theorem_from_lemma(const cast::program& prog, const cast::lemma& lm);
// The goal as a theorem of mutual induction, its variables fresh, with its context; none
// when simplifying its sides loses a variable the context needs.
std::optional<theorem> mk_theorem_of_goal(const cast::program& prog, const std::string& name,
                                          const goal& g);
// Unsafe: false, inferred: true, at the empty position.
cast::lemma mk_lemma_from_theorem(const theorem& th);
counter_theorem mk_counter_theorem(const cast::program& prog, const std::string& name,
                                   const formula& lhs, const formula& rhs, mvl status);

// The left side as given; the right side's existential variables fixed by an
// equality are eliminated.
infer_assumption mk_infer_assumption(const formula& lhs, const formula& rhs,
                                     const std::vector<heap_atom>& consumed,
                                     const trace_list& trace);
// The left side and the consumed atoms renamed by one renaming; the right
// side false.
infer_assumption mk_infer_assumption_false(const formula& lhs,
                                           const std::vector<heap_atom>& consumed,
                                           const trace_list& trace);
// The pure entailment given to the relation solver for an assumption.
cast::pure_entail mk_pure_infer_assum(const infer_state& st, const cast::program& prog,
                                      const infer_assumption& a);

infer_entail mk_infer_entail(const std::optional<proof_tree>& ptree,
                             const std::vector<cast::rel_defn>& relations, const goal& goal_origin,
                             const cast::entailment& entail_inferred);
infer_rdefn mk_infer_rdefn(const cast::infer_solver& solver,
                           const std::vector<cast::rel_defn>& rdefns);
verify_ifent mk_verify_ifent(const std::vector<infer_entail>& ifents, bool continue_flag,
                             const std::string& msg);

}  // namespace proof
