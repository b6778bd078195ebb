// The rule kinds of the proof search: for each kind its chooser (which
// applications fit a goal), its applier (the derivation an application
// gives), its uselessness test (whether it can help where the goal stands)
// and its row of the priority matrix. One file per rule family:
//
//   kind                          chooser / applier / uselessness   priority row
//   FalseLeft, PureEntail         rules/axiom.cpp                    -
//   InferRel                      rules/infer_relation.cpp           -
//   UnfoldRelation, EmpLeft,
//   EmpRight, ExistsLeft,
//   ExistsRight, EqualLeft,
//   DropLeft, DropRight           rules/normalize.cpp                -
//   StarData, StarView            rules/star.cpp                     rules/priority/star_*.cpp
//   ViewLeft, ViewRight           rules/view.cpp                     rules/priority/view_*.cpp
//   Induction                     rules/induction.cpp                rules/priority/induction.cpp
//   Hypo                          rules/hypothesis.cpp               rules/priority/hypothesis.cpp
//   Theorem                       rules/theorem.cpp                  rules/priority/theorem.cpp
//   ExclMid                       rules/excl_mid.cpp                 rules/priority/excl_mid.cpp
//   GenLeft                       rules/gen_left.cpp                 rules/priority/gen_left.cpp
//   InferEnt                      relation/infer_entail.cpp          -
//
// The dispatch over all kinds (uselessness, equivalence) is rules/useless.cpp;
// the priority matrix's dispatch and mirror cells are rules/priority/matrix.cpp.
// Every subgoal is made by the new-goal steps of rules/new_goal.cpp.
//
// Choosers answer an empty list when the kind does not apply; they never
// throw for an ordinary outcome.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "core/cast/types.h"
#include "core/globals_settings.h"
#include "proof/types.h"
#include "proof/unification.h"

namespace rule {

using proof::derivation;
using proof::goal;
using proof::prover_state;
using rules_t = std::vector<proof::rule>;

// ---- the kinds ----------------------------------------------------------------------

struct rule_kind_entry {
  proof::rule_kind kind;
  std::string_view name;
};

// Each kind's name, as the statistics print it, and what an application does.
inline constexpr rule_kind_entry rule_kind_table[] = {
    {proof::rule_kind::StarData, "StarData"},  // match a points-to atom of each side
    {proof::rule_kind::StarView, "StarView"},  // match a predicate instance of each side
    {proof::rule_kind::ViewLeft, "ViewLeft"},  // split on the cases of a left instance
    {proof::rule_kind::ViewRight, "ViewRight"},  // replace a right instance by one case
    {proof::rule_kind::Induction, "Induction"},  // unfold a left instance, goal as hypothesis
    {proof::rule_kind::Hypo, "Hypo"},  // apply a hypothesis of a goal on the path
    {proof::rule_kind::Theorem, "Theorem"},  // apply a lemma or a goal proved earlier
    {proof::rule_kind::ExclMid, "ExclMid"},  // split on a condition and its negation
    {proof::rule_kind::PureEntail, "PureEntail"},  // close a heap-free goal by the solver
    {proof::rule_kind::EqualLeft, "EqualLeft"},  // substitute a left variable equality
    {proof::rule_kind::ExistsLeft, "ExistsLeft"},  // strip the left side's quantifiers
    {proof::rule_kind::ExistsRight, "ExistsRight"},  // drop right variables fixed by equalities
    {proof::rule_kind::EmpLeft, "EmpLeft"},  // drop emp atoms from the left side
    {proof::rule_kind::EmpRight, "EmpRight"},  // drop emp atoms from the right side
    {proof::rule_kind::DropLeft, "DropLeft"},  // drop left facts implied or unrelated
    {proof::rule_kind::DropRight, "DropRight"},  // drop right facts the left side implies
    {proof::rule_kind::GenLeft, "GenLeft"},  // weaken the left side to generalise the goal
    {proof::rule_kind::UnfoldRelation, "UnfoldRelation"},  // replace defined relations by bodies
    {proof::rule_kind::FalseLeft, "FalseLeft"},  // close a goal whose left side is unsatisfiable
    {proof::rule_kind::InferRel, "InferRel"},  // close a goal by assuming a relation
    {proof::rule_kind::InferEnt, "InferEnt"},  // close a goal by an inferred entailment
};

constexpr bool rule_kind_table_in_order() {
  for (size_t i = 0; i < std::size(rule_kind_table); ++i)
    if (rule_kind_table[i].kind != static_cast<proof::rule_kind>(i)) return false;
  return true;
}
static_assert(std::size(rule_kind_table) == proof::rule_kind_count &&
                  rule_kind_table_in_order(),
              "one entry per rule kind, in the order of proof::rule_kind");

constexpr std::string_view rule_kind_name(proof::rule_kind k) {
  return rule_kind_table[static_cast<size_t>(k)].name;
}

// ---- new goals -------------------------------------------------------------------

// A copy under a fresh identifier with no pre-computed rules.
proof::goal_node prepare_new_goal(const goal& g);
// The finalisers: recompute what depends on the replaced side(s), then the
// common step (trace item, trace statistics, plans, no rule cache). The plans
// follow the strategy of the check the goal belongs to.
goal finalize_new_goal_update_lhs(const cast::program& prog, const globals::strategy& strategy,
                                  const goal& parent, proof::goal_node ng, const proof::rule& r);
goal finalize_new_goal_update_rhs(const cast::program& prog, const globals::strategy& strategy,
                                  const goal& parent, proof::goal_node ng, const proof::rule& r);
goal finalize_new_goal_update_all(const cast::program& prog, const globals::strategy& strategy,
                                  const goal& parent, proof::goal_node ng, const proof::rule& r);
goal finalize_new_goal_common(const cast::program& prog, const globals::strategy& strategy,
                              const goal& parent, proof::goal_node ng, const proof::rule& r);

// ---- axiom rules (rules/axiom.cpp, rules/infer_relation.cpp) ---------------------------

rules_t choose_rule_false_left(prover_state& ps, const goal& g);
rules_t choose_rule_pure_entail(prover_state& ps, const goal& g);
rules_t choose_rule_infer_relation(prover_state& ps, const goal& g);
derivation process_rule_false_left(prover_state& ps, const goal& g,
                                   const proof::rule_false_left& r);
derivation process_rule_pure_entail(prover_state& ps, const goal& g,
                                    const proof::rule_pure_entail& r);
derivation process_rule_infer_relation(prover_state& ps, const goal& g,
                                       const proof::rule_infer_relation& r);
// The goal's encoded left side with the invariants of its consumed and
// theorem predicate instances.
cast::pure_form invariant_assumption(const cast::program& prog, const goal& g);

// ---- normalisation rules (rules/normalize.cpp) ---------------------------------------

rules_t choose_rule_unfold_relation(prover_state& ps, const goal& g);
rules_t choose_rule_emp_left(prover_state& ps, const goal& g);
rules_t choose_rule_emp_right(prover_state& ps, const goal& g);
rules_t choose_rule_exists_left(prover_state& ps, const goal& g);
rules_t choose_rule_exists_right(prover_state& ps, const goal& g);
rules_t choose_rule_equal_left(prover_state& ps, const goal& g);
rules_t choose_rule_drop_left(prover_state& ps, const goal& g);
rules_t choose_rule_drop_right(prover_state& ps, const goal& g);
bool can_remove_pf(const cast::pure_form& pf);
derivation process_rule_unfold_relation(prover_state& ps, const goal& g,
                                        const proof::rule_unfold_relation& r);
derivation process_rule_emp_left(prover_state& ps, const goal& g, const proof::rule_emp_left& r);
derivation process_rule_emp_right(prover_state& ps, const goal& g,
                                  const proof::rule_emp_right& r);
derivation process_rule_exists_left(prover_state& ps, const goal& g,
                                    const proof::rule_exists_left& r);
derivation process_rule_exists_right(prover_state& ps, const goal& g,
                                     const proof::rule_exists_right& r);
derivation process_rule_equal_left(prover_state& ps, const goal& g,
                                   const proof::rule_equal_left& r);
derivation process_rule_drop_left(prover_state& ps, const goal& g,
                                  const proof::rule_drop_left& r);
derivation process_rule_drop_right(prover_state& ps, const goal& g,
                                   const proof::rule_drop_right& r);

// ---- matching cells and predicate instances (rules/star.cpp) ----------------------------

rules_t choose_rule_star_data(prover_state& ps, const goal& g, bool all_candidates = false);
rules_t choose_rule_star_view(prover_state& ps, const goal& g, bool all_candidates = false);
std::vector<proof::rule_star_data> choose_all_rule_star_data(prover_state& ps, const goal& g);
std::vector<proof::rule_star_view> choose_all_rule_star_view(prover_state& ps, const goal& g);
derivation process_rule_star_data(prover_state& ps, const goal& g,
                                  const proof::rule_star_data& r);
derivation process_rule_star_view(prover_state& ps, const goal& g,
                                  const proof::rule_star_view& r);
bool is_rule_star_data_useless(const goal& g, const proof::rule_star_data& r);
bool is_rule_star_view_useless(const goal& g, const proof::rule_star_view& r);

// ---- unfolding (rules/view.cpp) ----------------------------------------------------------

rules_t choose_rule_view_left(prover_state& ps, const goal& g);
// ViewRight rules followed by ExclMid rules (inference modes only).
rules_t choose_rule_view_right(prover_state& ps, const goal& g);
derivation process_rule_view_left(prover_state& ps, const goal& g,
                                  const proof::rule_view_left& r);
derivation process_rule_view_right(prover_state& ps, const goal& g,
                                   const proof::rule_view_right& r);
bool is_rule_view_left_useless(prover_state& ps, const goal& g, const proof::rule_view_left& r);
bool is_rule_view_right_useless(prover_state& ps, const goal& g,
                                const proof::rule_view_right& r);

// ---- induction, hypotheses, theorems, excluded middle, generalisation ---------------------

rules_t choose_rule_induction(prover_state& ps, const goal& g);
derivation process_rule_induction(prover_state& ps, const goal& g,
                                  const proof::rule_induction& r);
bool is_rule_induction_useless(prover_state& ps, const goal& g, const rules_t& candidates,
                               const proof::rule_induction& r);

// The match `u` of a hypothesis's or lemma's left side `src_lhs` in the
// goal's left side, extended so that the context it was proved in lies beside
// the matched atoms: each context atom one of the goal's consumed atoms or of
// the atoms the match leaves, distinct ones for distinct atoms, and the
// context facts and `src_lhs`'s pure part implied under the extended
// bindings. None when there is no such extension: the proof it stands for
// then says nothing of these atoms.
std::optional<unify::unification> match_context(const cast::program& prog, const goal& g,
                                                const cast::formula& src_lhs,
                                                const std::vector<cast::heap_atom>& context,
                                                const cast::pure_form& facts,
                                                const unify::unification& u,
                                                bool without_inductive_vars);
// Whether the pure part of a hypothesis's or lemma's left side `src_lhs`,
// under the bindings `sigma` an application settled on, follows from the
// goal's left side (with `assumed`, what the application is allowed to
// take for granted, such as inferred relation assumptions). Only the
// source's own variables that `sigma` leaves open may take any value; the
// goal's variables, of either side, keep theirs. An application whose
// premise does not follow proves nothing, however it was chosen.
bool premise_holds(const goal& g, const cast::formula& src_lhs, const cast::subst& sigma,
                   const cast::pure_form& assumed);
// Whether a hypothesis made at a goal on the path to `g` is applied, in
// `u`, to an instance strictly smaller than one of that goal's: some matched
// instance of `g` was unfolded, directly or not, from the hypothesis's.
// Hypotheses of goals off the path are left to the check of the whole
// proof.
bool is_hypothesis_decreasing(const goal& g, const proof::hypothesis& h,
                              const unify::unification& u);

// Hypo rules, then ExclMid and GenLeft rules of near matches.
rules_t choose_rule_hypothesis(prover_state& ps, const goal& g);
derivation process_rule_hypothesis(prover_state& ps, const goal& g,
                                   const proof::rule_hypothesis& r);
bool is_rule_hypothesis_useless(const goal& g, const proof::rule_hypothesis& r);

rules_t choose_rule_theorem(prover_state& ps, const goal& g);
derivation process_rule_theorem(prover_state& ps, const goal& g, const proof::rule_theorem& r);
bool is_rule_theorem_useless(const goal& g, const proof::rule_theorem& r);

derivation process_rule_excluded_middle(prover_state& ps, const goal& g,
                                        const proof::rule_excl_mid& r);
bool is_rule_excl_mid_useless(prover_state& ps, const goal& g, const proof::rule_excl_mid& r);

rules_t choose_rule_gen_left(prover_state& ps, const goal& g);
derivation process_rule_gen_left(prover_state& ps, const goal& g, const proof::rule_gen_left& r);
bool is_rule_gen_left_useless(prover_state& ps, const goal& g, const proof::rule_gen_left& r);
// (weakened pure part, changed)
std::pair<cast::pure_form, bool> weaken_pf(const cast::pure_form& pf,
                                           const proof::formula_stats& lstats,
                                           const proof::formula_stats& rstats);
// (new heap, changed, number of replaced arguments)
std::tuple<cast::heap_form, bool, int64_t> uninst_hf(const cast::program& prog,
                                                     const cast::heap_form& hf);

// ---- pruning (rules/useless.cpp) ------------------------------------------------------------

bool is_rule_useless(prover_state& ps, const goal& g, const rules_t& candidates,
                     const proof::rule& r);
// Substituting an equality and stripping a quantifier never lose a proof and
// never loop: these steps are never useless.
bool is_rule_equal_left_useless(const proof::rule_equal_left& r);
bool is_rule_exists_left_useless(const proof::rule_exists_left& r);
bool is_rule_exists_right_useless(const proof::rule_exists_right& r);
bool check_equiv_rules(const proof::rule& r1, const proof::rule& r2);

// ---- priorities (rules/priority/) -------------------------------------------------------------

proof::priority compare_rule(prover_state& ps, const goal& g, const proof::rule& r1,
                             const proof::rule& r2);
proof::priority compare_hypothesis(const proof::hypothesis& h1, const proof::hypothesis& h2);

}  // namespace rule
