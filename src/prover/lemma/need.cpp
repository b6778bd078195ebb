#include "proof/proof.h"
#include "prover/search/search.h"

// PLACEHOLDER: lemma synthesis by need is not built yet; no lemma is ever
// needed.
namespace prover {

bool need_infer_lemma_early(prover_state&, const goal&) { return false; }
bool noneed_infer_lemma(const cast::program&, const goal&) { return true; }
std::vector<cast::lemma> infer_lemma_by_need(prover_state&, const goal&, const rules_t&) {
  return {};
}

}  // namespace prover
