// The entry points of the proof search that the driver calls.
//
// Each entry point builds its own prover or inference state and answers
// from the proof search (search/), lemma synthesis (lemma/), relation and
// entailment inference (relation/) or heap unification (unify/).
#pragma once

#include <string>
#include <vector>

#include "core/cast/types.h"
#include "core/globals.h"
#include "proof/types.h"

namespace prover {

// Validity: MvlTrue valid, MvlFalse invalid, MvlUnkn unknown, MvlInfer valid
// under inferred assumptions.
globals::mvl check_entailment(const cast::program& prog, const cast::entailment& ent,
                              bool interactive = false);
// Satisfiability of the formula's pure over-approximation (MvlTrue: sat).
globals::mvl check_unsat_approx(const cast::formula& f, const cast::program& prog);
// Satisfiability by searching a proof that the formula entails false.
globals::mvl check_unsat_indt(bool interactive, const cast::formula& f, const cast::program& prog);
std::vector<cast::lemma> synthesize_lemmas(const std::vector<globals::lemma_typ>& kinds,
                                           const cast::program& prog, const cast::formula& lhs,
                                           const cast::formula& rhs);

// The inference of an entailment's premises in the command's inference state
// (the driver prints the results with proof::pr_infer_entails).
std::vector<proof::infer_entail> infer_entailment(proof::infer_state& st,
                                                  const cast::entailment& ent);
// The inference of unknown relations (printed with proof::pr_infer_rdefns).
std::vector<proof::infer_rdefn> infer_unknown_relations(
    globals::infer_rels_typ kind, const cast::program& prog,
    const std::vector<cast::pure_entail>& pents);
// The conflict-free unifications of the two formulas' heap atoms, printed as
// a bullet list with bullet "  #".
std::string unify_heap_success_pr(const cast::program& prog, const cast::formula& f1,
                                  const cast::formula& f2);

}  // namespace prover
