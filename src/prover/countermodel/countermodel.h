// Concrete models: witnesses of satisfiability and counter-models of
// entailments, found by unfolding predicate instances a few levels.
//
// The search proves; it refutes only goals whose heaps differ in emptiness.
// Most invalid entailments fail through aliasing (two names for one cell, a
// segment that must be empty) that no single goal shows. Here a formula is
// unfolded into a bounded family of concrete shapes, encoded exactly for the
// solver (one selector per case, cells distinct and not null when active),
// and a model of that encoding is read back as a heap and a valuation. Such a
// model is a real model of the formula; a counter-model is one where the
// right side, checked exhaustively on that one finite heap, does not hold.
// Every model is also checked against the left side by the same exhaustive
// checker before it is believed, so an encoding fault can only cost an
// answer, never turn one.
//
//   countermodel/evaluator.cpp     three-valued evaluation under a valuation
//   countermodel/checker.cpp       the exact check of a formula on one finite heap
//   countermodel/unfolding.cpp     the bounded unfolding encoded for the solver,
//                                  and the models read back from it
//   countermodel/witness.cpp       satisfiability witnesses
//   countermodel/countermodel.cpp  the look for a counter-model, its printing
//
// The budget, the evaluator, the checker and the unfolding these files share
// are declared in the headers beside this one; the search needs only this one.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/cast/types.h"
#include "core/cast/vars.h"
#include "core/globals.h"
#include "proof/types.h"

namespace prover {

// MvlTrue when a model of the formula is found among the shapes of its
// predicate instances unfolded a few levels (an exact check); MvlUnkn
// otherwise.
globals::mvl find_model_by_unfolding(const cast::program& prog, const cast::formula& f);
// A stack and heap on which an entailment's left side holds and its right
// side does not. Pointers are integers, null is 0.
struct model_cell {
  std::string name;
  std::vector<int64_t> fields;
};
struct counter_model {
  cast::vars vars;  // the entailment's free variables, in order
  std::map<std::string, int64_t> stack;
  std::map<int64_t, model_cell> heap;
};
// "stack: a=1, b=0; heap: 1 -> node{0}"
std::string pr_counter_model(const counter_model& m);

// The budgets of a look for a counter-model, in work rather than seconds so
// that an answer depends on the input alone: models tried, and steps (solver
// checks and steps of the exhaustive checker).
struct look_budget {
  int64_t max_steps;
  int64_t max_models;
};
// Before the search: cheap, for the small aliasing counter-models.
inline constexpr look_budget kQuickLook{800, 24};
// After a search that proved nothing.
inline constexpr look_budget kFullLook{6000, 160};
// At a subgoal of a matching choice whose search runs long.
inline constexpr look_budget kSubgoalLook{400, 3};
// Steps of the satisfiability witness search of `find_model_by_unfolding`,
// and of the exhaustive check that confirms one model (the models of the
// corpus are confirmed within about 130 steps; past the budget the model
// is confirmed against its exact encoding).
inline constexpr int64_t kModelSearchSteps = 4000;
inline constexpr int64_t kModelCheckSteps = 500;

// Whether a model of the left side was found on which the right side does
// not hold: a real counter-model, so the entailment is invalid; it is stored
// in `model` when one is given. The search stops when its budget is spent;
// with `one_query_models` each model is one solver query instead of one
// built from many satisfiability checks. The fresh-name counter is left as
// found. A passed deadline of `deadlines` (if given) ends the look with no
// model, as a spent budget does.
bool find_counter_model(const cast::program& prog, const cast::formula& lhs,
                        const cast::formula& rhs, look_budget limits = kFullLook,
                        bool one_query_models = false, counter_model* model = nullptr,
                        proof::search_budget* deadlines = nullptr);

// Whether a subgoal that a choice produced is refuted by a small
// counter-model of its heaps together with those it has consumed.
bool is_subgoal_refuted(const proof::prover_state& ps, const proof::goal& sg);

}  // namespace prover
