#include "prover/prover.h"

#include "core/lib.h"

namespace prover {

// PLACEHOLDER answers: see prover.h. Replaced by the proof search.

globals::mvl check_entailment(const cast::program&, const cast::entailment&, bool) {
  return globals::mvl::MvlUnkn;
}

globals::mvl check_unsat_approx(const cast::formula&, const cast::program&) {
  return globals::mvl::MvlUnkn;
}

globals::mvl check_unsat_indt(bool, const cast::formula&, const cast::program&) {
  return globals::mvl::MvlUnkn;
}

std::vector<cast::lemma> synthesize_lemmas(const std::vector<globals::lemma_typ>&,
                                           const cast::program&, const cast::formula&,
                                           const cast::formula&) {
  return {};
}

std::vector<proof::infer_entail> infer_entailment(proof::infer_state&, const cast::entailment&) {
  return {};
}

std::vector<proof::infer_rdefn> infer_unknown_relations(globals::infer_rels_typ,
                                                        const cast::program&,
                                                        const std::vector<cast::pure_entail>&) {
  return {};
}

}  // namespace prover
