// Rejecting inferred bodies that are too strong to be of use.
#include <vector>

#include "core/cast/cast.h"
#include "core/debug.h"
#include "core/lib.h"
#include "infer/readings.h"
#include "prover/relation/relation.h"
#include "pure/puretp.h"

namespace prover {

namespace {

// Too strong: unsatisfiable, or the solver cannot tell (undecided counts as
// unsatisfiable here: a body nobody can show satisfiable is of no use), or
// some integer variable has a single value.
bool is_too_strong_body(const cast::pure_form& body) {
  if (!readings::surely_sat(puretp::check_sat(body))) return true;
  // Also true on an unsatisfiable or undecided body.
  return puretp::unsat_or_has_unique_model_one_var(body, nullptr, globals::constr_typ::CstArith);
}

}  // namespace

bool is_feasible_relations(globals::proof_mode mode, const std::vector<cast::rel_defn>& rds) {
  return debug::trace_1("is_feasible_relations", cast::pr_rdefns, lib::pr_bool, rds, [&] {
    debug::dhprint("check feasible relation: ", cast::pr_rdefns_inline, rds);
    bool infeasible = false;
    if (mode == globals::proof_mode::InferRhs) {
      infeasible = true;
      for (const auto& rd : rds) infeasible = infeasible && cast::is_equality_rdefn(rd);
    }
    for (const auto& rd : rds) {
      if (infeasible) break;
      if (const auto* k = std::get_if<cast::RelKnown>(&rd.rel_body))
        infeasible = is_too_strong_body(k->pf);
    }
    debug::dhprint("check feasible relation: result: ", lib::pr_bool, !infeasible);
    return !infeasible;
  });
}

}  // namespace prover
