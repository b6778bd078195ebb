// The goal-directed proof search: the recursion over goals, the choice and
// filtering of candidate rules, the spatial-rule pipeline, disproof,
// unproductive goals, ranking and the interactive dialogue.
//
//   search/entry.cpp         entailment and satisfiability checks, proof outputs
//   search/recursion.cpp     prove_one_goal, the candidate loop, subgoal loops
//   search/choice.cpp        which choosers are asked, shortcuts, filters, clusters
//   search/pipeline.cpp      rule dispatch, the spatial pipeline, disproof
//   search/unproductive.cpp  goals not worth pursuing
//   search/ranking.cpp       goal and derivation ranking, keeping the best
//   search/interactive.cpp   the user's choice of candidate
//   search/countermodel.cpp  concrete models and counter-models
//
// Outcomes travel as return values: a proof tree from every goal, optional
// rules from the choosers. Only the fatal errors and the system's failures
// are exceptions.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/cast/types.h"
#include "core/cast/vars.h"
#include "core/globals.h"
#include "proof/types.h"
#include "prover/prover.h"

namespace prover {

using proof::derivation;
using proof::goal;
using proof::proof_tree;
using proof::prover_state;
using rules_t = std::vector<proof::rule>;

// ---- entry points (entry.cpp) ------------------------------------------------------

// check_entailment, check_unsat_indt and check_unsat_approx: prover/prover.h.
// The tree itself when it is no proof or a proof whose induction is
// well-founded; otherwise the same tree unknown: a circular argument proves
// nothing. Every tree answered for a goal of the user's goes through here.
proof_tree require_well_founded(const proof_tree& t);
// In the given context (its deadlines in force), or a new one.
globals::mvl check_entail_direct(const cast::program& prog, const cast::formula& lhs,
                                 const cast::formula& rhs, bool interactive = false,
                                 std::shared_ptr<proof::search_context> ctx = nullptr);
void reset_index_vars();
// The staged check's limit by the number of predicate instances of a goal.
double staged_time_limit(int64_t num_views);
// Whether the formula is satisfiable as shown by a model built from its
// predicate instances' base cases (an exact check); false means not shown,
// also when a deadline of the budget (if any) has passed.
bool has_base_case_witness(const cast::program& prog, const cast::formula& f,
                           proof::search_budget* budget = nullptr);
void dump_proof_info(const prover_state& ps, const proof_tree& pt);

// ---- concrete models (countermodel.cpp) ----------------------------------------------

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
// Goals of the short proof attempt that comes before that look, made only
// when both sides together have at most so many atoms.
inline constexpr int64_t kQuickAttemptGoals = 40;
inline constexpr int64_t kQuickAttemptAtoms = 12;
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
bool is_subgoal_refuted(const prover_state& ps, const goal& sg);

// ---- the recursion (recursion.cpp) ---------------------------------------------------

struct CandDerivation {
  derivation drv;
};
struct CandRule {
  proof::rule rule;
};
using candidate_action = std::variant<CandDerivation, CandRule>;

struct SelQuit {};
struct SelAutomatic {
  std::vector<candidate_action> rest;
};
struct SelChosen {
  candidate_action chosen;
  std::vector<candidate_action> rest;
};
using selection = std::variant<SelQuit, SelAutomatic, SelChosen>;

proof_tree prove_one_goal(prover_state& ps, const goal& g);
proof_tree process_candidate_rules(prover_state& ps, const goal& g, const rules_t& rules);
proof_tree process_candidate_derivations(prover_state& ps, const goal& g,
                                         const std::vector<derivation>& drvs);
proof_tree process_one_derivation(prover_state& ps, const derivation& d);
proof_tree process_axiom_goal(prover_state& ps, const goal& g, const proof::rule& r,
                              globals::mvl status);
proof_tree process_conjunctive_subgoals(prover_state& ps, const goal& g, const proof::rule& r,
                                        const std::vector<goal>& subgoals);
// The unknown tree of a goal found past the state's time limit.
std::optional<proof_tree> check_goal_timeout(const prover_state& ps, const goal& g);
void update_mutual_hypotheses(prover_state& ps, const goal& g, const proof_tree& pt);
goal update_inferred_lemmas_mode_need(prover_state& ps, const std::vector<cast::lemma>& lemmas,
                                      const goal& g);

// ---- rule choice (choice.cpp) ----------------------------------------------------------

std::optional<proof::rule> choose_axiom_rules(prover_state& ps, const goal& g);
rules_t choose_normalize_rules(prover_state& ps, const goal& g);
rules_t choose_spatial_rules(prover_state& ps, const goal& g);
rules_t refine_spatial_rules(const goal& g, const rules_t& rules);
rules_t choose_rule_important(prover_state& ps, const goal& g, const rules_t& rules);
rules_t remove_useless_rules(prover_state& ps, const goal& g, const rules_t& rules);
// A hypothesis application that leaves nothing of the goal's left heap: the
// goal is an instance of the hypothesis, and the application closes the
// induction's cycle at once. Never dropped, and tried first.
bool is_closing_hypothesis(const proof::rule& r);
rules_t remove_redundant_rules(prover_state& ps, const goal& g, const rules_t& rules);
std::vector<rules_t> reorder_cluster_rules(prover_state& ps, const goal& g, const rules_t& rules);
std::optional<proof::rule> detect_trivial_rules(prover_state& ps, const goal& g,
                                                const rules_t& rules);
std::vector<derivation> remove_useless_derivations(prover_state& ps, const goal& g,
                                                   const std::vector<derivation>& drvs);

// ---- rule processing (pipeline.cpp) --------------------------------------------------------

derivation process_one_rule(prover_state& ps, const goal& g, const proof::rule& r);
proof_tree process_axiom_rule(prover_state& ps, const goal& g, const proof::rule& r);
proof_tree process_spatial_rules(prover_state& ps, const goal& g, const rules_t& rules);
proof_tree process_spatial_rules_learning(prover_state& ps, const goal& g, const rules_t& rules,
                                          const std::vector<proof::meta_rule>& classes);
proof_tree process_spatial_rules_heuristics(prover_state& ps, const goal& g, const rules_t& rules);
proof_tree disprove_one_goal(prover_state& ps, const goal& g,
                             const std::vector<proof_tree>& attempts);

// ---- unproductive goals (unproductive.cpp) ---------------------------------------------------

std::optional<proof_tree> detect_unproductive_goal_early(prover_state& ps, const goal& g);
bool is_unproductive_goal(prover_state& ps, const goal& g);
bool is_goal_useless(prover_state& ps, const goal& g);

// ---- ranking (ranking.cpp) ----------------------------------------------------------------------

proof::priority compare_goal(prover_state& ps, const goal& g1, const goal& g2);
proof::priority compare_conjunctive_goals(prover_state& ps, const std::vector<goal>& gs1,
                                          const std::vector<goal>& gs2);
std::vector<goal> reorder_goals(prover_state& ps, const std::vector<goal>& gs);
derivation preprocess_derivation(prover_state& ps, const derivation& d);
proof::priority compare_derivation(prover_state& ps, const derivation& d1, const derivation& d2);
std::vector<derivation> reorder_derivations(prover_state& ps, const goal& g,
                                            const std::vector<derivation>& drvs);
std::vector<derivation> remove_low_priority_derivations(prover_state& ps, const goal& g,
                                                        const std::vector<derivation>& drvs);
rules_t remove_low_priority_rules(prover_state& ps, const goal& g, const rules_t& rules);

// ---- interactive mode (interactive.cpp) --------------------------------------------------------

selection select_candidate_action(prover_state& ps, const goal& g,
                                  const std::vector<candidate_action>& actions);

// ---- lemma synthesis by need (lemma/need.cpp) ------------------------------------------------

bool need_infer_lemma_early(prover_state& ps, const goal& g);
bool noneed_infer_lemma(const cast::program& prog, const goal& g);
std::vector<cast::lemma> infer_lemma_by_need(prover_state& ps, const goal& g, const rules_t& rules);

}  // namespace prover
