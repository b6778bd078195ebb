// Entailment inference: a proof search in an inference mode collects the
// pure side conditions it could not discharge, the relation solver turns
// them into candidate bodies for the unknown relations, and each candidate
// is verified by proving the entailment with the bodies in place.
//
// `prover::infer_entailment` (declared in prover/prover.h) answers the
// driver's inferentail command; lemma synthesis calls `infer_one_goal` on
// goals that it builds itself, with an infer state of its own.
#pragma once

#include <vector>

#include "core/cast/types.h"
#include "core/globals.h"
#include "proof/types.h"

namespace prover {

// The command's entry with an explicit program (prover.h's entry uses the
// infer state's program).
std::vector<proof::infer_entail> infer_entailment(proof::infer_state& st, const cast::program& prog,
                                                  const cast::entailment& ent);

// Search, solve the collected constraints (all of them first, then one
// entailment at a time), verify, and deepen when verification asks for it.
// Appends to st.ifents and prepends to st.failed; clears st.interactive.
std::vector<proof::infer_entail> infer_one_goal(proof::infer_state& st, const cast::program& prog,
                                                const proof::goal& g);

// One level of deepening of the answer `ans`: fresh unknown relations over
// the relation variables are added to the goal and inferred, and the results
// are rewritten in terms of the goal's own relation when that is possible.
// `prev` is what the verification of `ans` already yielded.
std::vector<proof::infer_entail> infer_one_goal_incr(proof::infer_state& st,
                                                     const cast::program& prog,
                                                     const proof::goal& g,
                                                     const proof::infer_rdefn& ans,
                                                     const std::vector<proof::infer_entail>& prev);

// ---- verification (verify.cpp) ------------------------------------------------

// Whether L |- R may hold as far as the base cases of both sides show.
bool check_potential_infer_lemma(const cast::program& prog, const cast::formula& lhs,
                                 const cast::formula& rhs);

// Proves g in the normal checking mode on a fresh state over ps's program;
// afterwards the global settings are those of lemma synthesis.
proof::proof_tree verify_valid_lemma(const proof::prover_state& ps, const proof::goal& g);

// The worth of candidate bodies `rds` for g's unknown relations: the
// inferred entailments gained, whether to infer further, and why. A
// stopping verdict records the inferred entailment in st.failed.
proof::verify_ifent verify_relations(proof::infer_state& st, const cast::program& prog,
                                     const proof::goal& g,
                                     const std::vector<cast::rel_defn>& rds);

}  // namespace prover
