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

// A conclusion made of integer equalities pins the right side's numbers to
// the left side's and is of no use as a lemma's conclusion. Pointer
// equalities are another matter: they are the only bodies the solvers give
// for pointers (disequalities are dropped before verification), and they are
// what ties the atoms of a split lemma's conclusion together. So only
// definitions with an integer parameter are rejected for being equalities.
bool is_pointer_only(const cast::rel_defn& rd) {
  if (rd.rel_params.empty()) return false;
  for (const auto& v : rd.rel_params)
    if (!cast::is_ptr_var(v)) return false;
  return true;
}

}  // namespace

bool is_feasible_relations(globals::proof_mode mode, const std::vector<cast::rel_defn>& rds) {
  return debug::trace_1("is_feasible_relations", cast::pr_rdefns, lib::pr_bool, rds, [&] {
    debug::dhprint("check feasible relation: ", cast::pr_rdefns_inline, rds);
    bool infeasible = false;
    if (mode == globals::proof_mode::InferRhs) {
      infeasible = true;
      for (const auto& rd : rds)
        infeasible = infeasible && cast::is_equality_rdefn(rd) && !is_pointer_only(rd);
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
