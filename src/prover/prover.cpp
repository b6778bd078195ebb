#include "prover/prover.h"

#include "core/lib.h"

namespace prover {

// PLACEHOLDER answers: see prover.h. Replaced by the proof search.

std::vector<cast::lemma> synthesize_lemmas(const std::vector<globals::lemma_typ>&,
                                           const cast::program&, const cast::formula&,
                                           const cast::formula&) {
  return {};
}

std::vector<proof::infer_entail> infer_entailment(proof::infer_state&, const cast::entailment&) {
  return {};
}

}  // namespace prover
