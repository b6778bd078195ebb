// The tests that keep mutual induction sound and cheap: whether a goal is
// worth an induction, whether a hypothesis application is justified by a
// decrease, which pure condition a near match misses, and whether a proved
// or failed goal may be recorded.
#pragma once

#include <optional>
#include <vector>

#include "core/cast/types.h"
#include "core/globals_settings.h"
#include "proof/types.h"

namespace induction {

// The pure conditions of `source` (under the unification's bindings) that
// `target` (the goal's left side) does not give; none when there is nothing
// to analyse or the condition is unsatisfiable. Only the source's own
// variables that the bindings leave open are quantified in the condition:
// the variables of the goal, those of `target` and of `conclusion` (its
// right side) alike, stay free.
std::optional<cast::pure_form> analyze_fail_unf(globals::proof_mode mode,
                                                const cast::program& prog,
                                                const cast::formula& source,
                                                const cast::formula& target,
                                                const cast::formula& conclusion,
                                                const unify::unification& u);
bool check_decreasing_condition(const globals::strategy& strategy, const proof::goal& g,
                                const unify::unification& u);
bool check_decrease_trace(const proof::trace_list& trace);
bool check_potential_hypothesis(const proof::prover_state& ps, const proof::goal& g);
bool check_potential_mutual_hypothesis(const proof::prover_state& ps, const proof::goal& g);
bool check_potential_mutual_lemma(const proof::prover_state& ps, const cast::lemma& lm,
                                  const proof::proof_tree& pt);
bool check_potential_counter_theorem(const proof::counter_theorem& ct);

// Whether the induction of a proof is well-founded: every infinite path
// through its hypothesis and lemma applications shrinks some predicate
// instance infinitely often. A proof that fails this proves nothing.
bool check_well_founded(const proof::proof_tree_core& root);
// The goals whose hypotheses a proof applies without proving them itself.
std::vector<int64_t> open_hypotheses(const proof::proof_tree_core& root);

}  // namespace induction
