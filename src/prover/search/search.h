// The goal-directed proof search: the recursion over goals, the choice and
// filtering of candidate rules, the spatial-rule pipeline, disproof,
// unproductive goals, ranking and the interactive dialogue. Concrete models
// and counter-models are in countermodel/.
//
//   search/entry.cpp         entailment and satisfiability checks, proof outputs
//   search/recursion.cpp     prove_one_goal, the candidate loop, subgoal loops
//   search/choice.cpp        which choosers are asked, shortcuts, filters, clusters
//   search/pipeline.cpp      rule dispatch, the spatial pipeline, disproof
//   search/unproductive.cpp  goals not worth pursuing
//   search/ranking.cpp       goal and derivation ranking, keeping the best
//   search/interactive.cpp   the user's choice of candidate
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
proof_tree require_well_founded(const prover_state& ps, const proof_tree& t);
// In the given context (its deadlines in force), or a new one.
globals::mvl check_entail_direct(const cast::program& prog, const cast::formula& lhs,
                                 const cast::formula& rhs, bool interactive = false,
                                 std::shared_ptr<proof::search_context> ctx = nullptr);
// The staged check's limit by the number of predicate instances of a goal.
double staged_time_limit(int64_t num_views);
// Whether the formula is satisfiable as shown by a model built from its
// predicate instances' base cases (an exact check); false means not shown,
// also when a deadline of the budget (if any) has passed.
bool has_base_case_witness(const cast::program& prog, const cast::formula& f,
                           proof::search_budget* budget = nullptr);
void dump_proof_info(const prover_state& ps, const proof_tree& pt);
// Goals of the short proof attempt that comes before the quick look for a
// counter-model (countermodel/countermodel.h), made only when both sides
// together have at most so many atoms.
inline constexpr int64_t kQuickAttemptGoals = 40;
inline constexpr int64_t kQuickAttemptAtoms = 12;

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

}  // namespace prover
