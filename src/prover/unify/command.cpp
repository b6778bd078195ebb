// The heap-unification command: the conflict-free unifications of two
// formulas, printed for the driver.
#include "core/globals_settings.h"
#include "prover/prover.h"
#include "prover/unify/unify.h"

namespace prover {

std::string unify_heap_success_pr(const cast::program& prog, const cast::formula& f1,
                                  const cast::formula& f2) {
  // The command runs outside any check: the settings' choice holds.
  return unify::pr_unfs(unify::get_unf_success(
      unify::unify_heap(prog, f1, f2, globals::unify_without_inductive_vars)));
}

}  // namespace prover
