// Questions the rule choosers, comparators and pruners ask about a goal's
// history: kinds and families of single rules, what the goal's trace (newest
// first) says about recent spatial rules, inductions and excluded-middle
// steps, and tests of a goal's proof mode and shape.
#pragma once

#include <cstdint>
#include <vector>

#include "core/cast/types.h"
#include "proof/types.h"

namespace proof {

// ---- one rule ----------------------------------------------------------------

bool is_rule_star_data(const rule& r);
bool is_rule_star_view(const rule& r);
bool is_rule_view_left(const rule& r);
bool is_rule_view_right(const rule& r);
bool is_rule_induction(const rule& r);
bool is_rule_hypothesis(const rule& r);
bool is_rule_theorem(const rule& r);
// No unfolding case of the application is a base case (true for none).
bool is_rule_induction_inductive_case(const rule& r);
bool is_rule_view_left_inductive_case(const rule& r);
bool is_rule_view_right_inductive_case(const rule& r);

// StarData to ExclMid, and GenLeft.
bool is_rule_spatial(const rule& r);
// EqualLeft, ExistsLeft, ExistsRight, EmpLeft, EmpRight, DropRight; not
// DropLeft nor UnfoldRelation.
bool is_rule_normalization(const rule& r);
// PureEntail or FalseLeft.
bool is_rule_axiom(const rule& r);

// ---- the goal's trace ------------------------------------------------------------

// Spatial rules of the trace, newest first.
std::vector<rule> collect_used_spatial_rules(const goal& g);
// At most the n newest of them.
std::vector<rule> get_latest_spatial_rules(const goal& g, int64_t n);
bool is_latest_spatial_rule_star_data(const goal& g);
bool is_latest_spatial_rule_star_view(const goal& g);
bool is_latest_spatial_rule_view_right(const goal& g);
bool is_latest_spatial_rule_induction(const goal& g);
bool is_latest_spatial_rule_hypothesis(const goal& g);
bool is_latest_spatial_rule_theorem(const goal& g);
bool is_latest_spatial_rule_gen_left(const goal& g);
bool is_latest_spatial_rule_excl_middle(const goal& g);
bool is_latest_spatial_rule_trivial(const goal& g);
// From the newest item, the first Induction or Hypo met is an Induction.
bool is_recent_rule_induction_without_hypothesis(const goal& g);
// From the newest item, passing over EqualLeft and ExistsLeft only, the first
// other application is an Induction.
bool is_recent_rule_induction_without_view_right(const goal& g);
// Some spatial rule of the trace applies a theorem of th's name on the side
// given by `left`.
bool is_theorem_applied_earlier(const goal& g, const theorem& th, bool left = true);
bool has_unprocessed_unplanned_excl_mid(const goal& g);
// The rules applied since the newest ExclMid application with exactly one,
// unplanned, case (that step excluded), newest first, appended to `acc`.
std::vector<rule> extract_head(const trace_list& trace, std::vector<rule> acc = {});

// ---- the goal itself ----------------------------------------------------------------

// Relation instances of the left side, then of the right side.
std::vector<cast::rform> collect_rform_goal(const goal& g);
// Fewer heap atoms on the left than on the right.
bool is_split_lemma(const goal& g);

bool is_pmode_infer(const goal& g);
bool is_pmode_infer_basic(const goal& g);
bool is_pmode_infer_rhs(const goal& g);
bool is_pmode_infer_lhs(const goal& g);
bool is_pmode_prove(const goal& g);
bool is_pmode_verify(const goal& g);
bool is_pmode_entail(const goal& g);
bool is_pmode_unsat(const goal& g);

// t1's sides are named as t2's swapped.
bool is_reverse_theorem(const theorem& t1, const theorem& t2);

}  // namespace proof
