// Derivations, proof trees and their cores, and the state of one search: its
// limits (threshold), clock and time limit, and what it accumulates; the
// state of one entailment-inference command.
#pragma once

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "core/cast/types.h"
#include "core/globals.h"
#include "proof/types.h"

namespace proof {

// ---- derivations -----------------------------------------------------------

derivation mk_derivation_goals(const rule& r, const goal& g, const std::vector<goal>& subgoals,
                               heuristic_source heur = heuristic_source::Human);
derivation mk_derivation_valid(const rule& r, const goal& g,
                               heuristic_source heur = heuristic_source::Human);
derivation mk_derivation_invalid(const rule& r, const goal& g,
                                 heuristic_source heur = heuristic_source::Human);
derivation mk_derivation_unknown(const rule& r, const goal& g,
                                 heuristic_source heur = heuristic_source::Human);
derivation mk_derivation_infer(const rule& r, const goal& g,
                               heuristic_source heur = heuristic_source::Human);
derivation mk_derivation_backjump(int64_t target, const rule& r, const goal& g,
                                  const std::vector<goal>& subgoals,
                                  heuristic_source heur = heuristic_source::Human);

// ---- proof trees and cores -----------------------------------------------------

proof_tree mk_proof_tree_search(const goal& g, const std::vector<proof_tree>& sub_trees,
                                const ptree_status& status,
                                heuristic_source heur = heuristic_source::Human);
proof_tree mk_ptree_search_unkn(const goal& g, const std::vector<proof_tree>& sub_trees = {},
                                heuristic_source heur = heuristic_source::Human);
proof_tree mk_proof_tree_derive(const goal& g, const rule& r,
                                const std::vector<proof_tree>& sub_trees,
                                const ptree_status& status,
                                heuristic_source heur = heuristic_source::Human);
// The tree's root alone (goal, rule, status, heuristic), without the trees
// below it: what a failed attempt leaves when no output will show it.
proof_tree mk_ptree_root_only(const proof_tree& t);
// Statistics summed over the sub-cores plus this core's own rule.
proof_tree_core mk_proof_tree_core(const goal& g, const rule& r,
                                   const std::vector<proof_tree_core>& sub_cores,
                                   const std::vector<infer_assumption>& assumptions = {},
                                   const std::vector<hypothesis>& hypotheses = {});

// Walks over cores. A core's visitor that answers stops the walk below that
// core; otherwise its rule, then its goal, then its sub-cores in order are
// visited.
struct ptcore_visitor {
  std::function<bool(const proof_tree_core&)> visit_core;  // true: stop here
  std::function<void(const goal&)> visit_goal;
  std::function<void(const rule&)> visit_rule;
};

template <class A>
struct ptcore_fold_visitor {
  // An answer is the result for that core; nothing below it is visited.
  std::function<std::optional<A>(const A&, const proof_tree_core&)> visit_core;
  // No answer keeps the accumulator.
  std::function<std::optional<A>(const A&, const goal&)> visit_goal;
  std::function<std::optional<A>(const A&, const rule&)> visit_rule;
};

inline void iter_goal(const std::function<void(const goal&)>& f, const goal& g) {
  if (f) f(g);
}
inline void iter_rule(const std::function<void(const rule&)>& f, const rule& r) {
  if (f) f(r);
}

template <class A>
A fold_goal(const std::function<std::optional<A>(const A&, const goal&)>& f, const A& acc,
            const goal& g) {
  if (!f) return acc;
  std::optional<A> r = f(acc, g);
  return r ? std::move(*r) : acc;
}

template <class A>
A fold_rule(const std::function<std::optional<A>(const A&, const rule&)>& f, const A& acc,
            const rule& r) {
  if (!f) return acc;
  std::optional<A> res = f(acc, r);
  return res ? std::move(*res) : acc;
}

void iter_ptcore(const ptcore_visitor& v, const proof_tree_core& c);

template <class A>
A fold_ptcore(const ptcore_fold_visitor<A>& v, const A& acc, const proof_tree_core& c) {
  if (v.visit_core) {
    if (std::optional<A> r = v.visit_core(acc, c)) return std::move(*r);
  }
  A a = fold_rule<A>(v.visit_rule, acc, c->rule);
  a = fold_goal<A>(v.visit_goal, a, c->goal);
  for (const proof_tree_core& sub : c->child_cores) a = fold_ptcore<A>(v, a, sub);
  return a;
}

// ---- search limits and states ----------------------------------------------------

// Also sets the setting goal_recursion_kind: 2 when some predicate instance
// of the goal is mutually recursive, 1 otherwise.
prover_threshold mk_prover_threshold(const cast::program& prog, const goal& g);
// The program's lemmas as theorems, the time limit of the goal's mode, the
// clock started now, the threshold of the goal, every rule kind switched on.
// A state in the given context (a new one when none is given), whose own
// deadline, by the goal's mode, is in force while the state lives.
prover_state mk_prover_state(const cast::program& prog, const goal& g, bool interactive = false,
                             std::shared_ptr<search_context> ctx = nullptr);
infer_state mk_infer_state(proof_mode mode, globals::constr_typ constr_kind,
                           const cast::program& prog, const std::vector<var>& lvars,
                           const std::vector<var>& rvars, bool partial = true,
                           bool interactive = false, std::shared_ptr<search_context> ctx = nullptr);

}  // namespace proof
