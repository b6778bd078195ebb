// Relation inference: candidate bodies for unknown relations from the pure
// entailments that mention them.
//
// `prover::infer_unknown_relations` (declared in prover/prover.h, the
// driver's entry points) runs the template engines of src/infer and, for a
// single entailment, the substitution solver below; the entailment inference
// calls `solve_relation_constraints`, which splits each answer into weaker
// alternatives and keeps those consistent with the goal.
#pragma once

#include <vector>

#include "core/cast/types.h"
#include "core/globals.h"
#include "proof/types.h"
#include "prover/prover.h"

namespace prover {

// Weaker alternatives of a known body: its isolated conjuncts, or (when the
// goal asks for it) its conjuncts with chains of variable equalities split
// into single equalities. Empty for a body that is not known.
std::vector<cast::rel_defn> decompose_rdefn(const proof::goal& g, const cast::rel_defn& rd);

// The answers of infer_unknown_relations for the entailments collected on
// the goal, split by decompose_rdefn and filtered for consistency with the
// goal. Reads st's mode, constraint kind, variables of interest.
std::vector<proof::infer_rdefn> solve_relation_constraints(const proof::infer_state& st,
                                                           const cast::program& prog,
                                                           const proof::goal& g,
                                                           const std::vector<cast::pure_entail>& pents);

// Whether another entailment should be inferred: fewer than max_inferred_entailments
// found so far.
bool need_infer_more_entail(const proof::infer_state& st);
// need_infer_more_entail, and the goal is at most 3 inference steps deep.
bool need_infer_one_goal_incr(const proof::infer_state& st, const proof::goal& g);

// False for bodies too strong to be useful: unsatisfiable (or undecided), or
// pinning an integer variable to one value; in mode InferRhs also when every
// definition is a conjunction of equalities.
bool is_feasible_relations(globals::proof_mode mode, const std::vector<cast::rel_defn>& rds);

}  // namespace prover

// The substitution solver: bodies for the relation instances of one pure
// entailment, read off the facts the entailment states about their
// arguments. Cheap; complements the template engines.
namespace iprover {

// One alternative per element: a definition for every relation instance of
// one side of the entailment. A relation without a definition in prog is a
// globals::Failure.
std::vector<std::vector<cast::rel_defn>> solve_one_pure_entail(const cast::program& prog,
                                                              const cast::pure_entail& pent);

// The conjuncts of f that g is refuted to imply (an undecided implication
// drops the conjunct), in order.
cast::pure_form div_pure_form(const cast::pure_form& f, const cast::pure_form& g);

// rd with body pf, the instance's argument variables renamed into rd's
// parameters; one alternative (a one-element list) per way of choosing a
// parameter for an argument variable that fills two. Empty when an argument
// is not a variable.
std::vector<std::vector<cast::rel_defn>> subst_rdefn(const cast::rel_defn& rd,
                                                    const std::vector<cast::exp>& args,
                                                    const cast::pure_form& pf);

}  // namespace iprover
