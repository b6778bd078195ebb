// Witnesses of satisfiability: a model of a formula found among the shapes
// of its predicate instances unfolded deeper and deeper.
#include <cstddef>
#include <cstdint>

#include "core/cast/cast.h"
#include "core/lib_time.h"
#include "prover/countermodel/budget.h"
#include "prover/countermodel/checker.h"
#include "prover/countermodel/countermodel.h"
#include "prover/countermodel/evaluator.h"
#include "prover/countermodel/unfolding.h"

namespace prover {

using namespace countermodel;

globals::mvl find_model_by_unfolding(const cast::program& prog, const cast::formula& f) {
  // Predicates without heap (circuits, counters) may need many levels; the
  // instance bound stops the deepening where the shapes grow too many.
  constexpr int64_t max_depth = 16;
  constexpr size_t max_instances = 512;
  budget b = mk_budget(kModelSearchSteps);
  for (int64_t depth = 1; depth <= max_depth; ++depth) {
    unfolder u(prog, depth, max_instances);
    if (!u.encode(f)) return globals::mvl::MvlUnkn;
    cast::vars vs = all_vars(u, cast::fv(f));
    auto env = solve(u.constraint(), vs, u.selectors(), b);
    if (!env) {
      if (b.exhausted()) return globals::mvl::MvlUnkn;
      continue;
    }
    // The exhaustive check confirms the model where it can; predicates that
    // recurse without taking cells can outrun its budget, and then the
    // model is confirmed against the encoding itself, which is exact.
    budget cb = mk_budget(kModelCheckSteps);
    tv held = check_on_heap(prog, cb, f, u.heap_of(*env), restrict_env(*env, cast::fv(f)));
    if (held == tv::True) return globals::mvl::MvlTrue;
    if (held == tv::Undet && eval_pf(u.constraint(), *env) == tv::True)
      return globals::mvl::MvlTrue;
  }
  return globals::mvl::MvlUnkn;
}

}  // namespace prover
