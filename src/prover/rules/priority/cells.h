// The cells of the rule priority matrix and what they share. Every cell takes
// the prover state, the goal and the two rule records and answers about the
// first record. The cells on and above the diagonal (row kind not after the
// column kind) hold criteria and live in the row's file; the cells below it
// are mirrors, made by the dispatch in matrix.cpp from the cells declared
// here.
//
// The kinds, in matrix order: star_data, star_view, view_left, view_right,
// induction, hypothesis, theorem, excl_mid, gen_left.
#pragma once

#include <string>
#include <vector>

#include "core/cast/types.h"
#include "core/cast/vars.h"
#include "proof/types.h"

namespace rule {

using proof::goal;
using proof::priority;
using proof::prover_state;
using proof::rule_excl_mid;
using proof::rule_gen_left;
using proof::rule_hypothesis;
using proof::rule_induction;
using proof::rule_star_data;
using proof::rule_star_view;
using proof::rule_theorem;
using proof::rule_view_left;
using proof::rule_view_right;

namespace prio {

inline constexpr priority High = priority::PrioHigh;
inline constexpr priority Low = priority::PrioLow;
inline constexpr priority Equal = priority::PrioEqual;

bool infer_mode(const goal& g);
bool plan_nonempty(const goal& g);
bool both_unfolded(const rule_star_data& r);
bool some_input(const rule_star_data& r);
bool none_input(const rule_star_data& r);
bool is_fresh(const proof::theorem& th);
// The recursion type / direction of an instance's predicate.
cast::view_recur_type recur_type(const prover_state& ps, const cast::view_form& vf);
cast::view_recur_direction recur_direction(const prover_state& ps, const cast::view_form& vf);
// The instance's argument variables all lie among the right side's bound variables.
bool args_hidden_on_rhs(const goal& g, const cast::view_form& vf);
// A recent Induction without Hypo, and the ExclMid rule was seeded by Hypo rules.
bool recent_induction_and_hypo_seed(const goal& g, const rule_excl_mid& em);
int64_t num_hatoms_of(const cast::formula& f);

}  // namespace prio

// Each cell is also an overload of criteria_cell, by which the dispatch
// finds it from the two record types.
#define TALVENOR_PRIO_CELL(A, TA, B, TB)                                                       \
  priority compare_##A##_vs_##B(prover_state& ps, const goal& g, const TA& r1, const TB& r2);  \
  inline priority criteria_cell(prover_state& ps, const goal& g, const TA& r1, const TB& r2) { \
    return compare_##A##_vs_##B(ps, g, r1, r2);                                                \
  }

// ---- star_data.cpp
TALVENOR_PRIO_CELL(star_data, rule_star_data, star_data, rule_star_data)
TALVENOR_PRIO_CELL(star_data, rule_star_data, star_view, rule_star_view)
TALVENOR_PRIO_CELL(star_data, rule_star_data, view_left, rule_view_left)
TALVENOR_PRIO_CELL(star_data, rule_star_data, view_right, rule_view_right)
TALVENOR_PRIO_CELL(star_data, rule_star_data, induction, rule_induction)
TALVENOR_PRIO_CELL(star_data, rule_star_data, hypothesis, rule_hypothesis)
TALVENOR_PRIO_CELL(star_data, rule_star_data, theorem, rule_theorem)
TALVENOR_PRIO_CELL(star_data, rule_star_data, excl_mid, rule_excl_mid)
TALVENOR_PRIO_CELL(star_data, rule_star_data, gen_left, rule_gen_left)
// ---- star_view.cpp
TALVENOR_PRIO_CELL(star_view, rule_star_view, star_view, rule_star_view)
TALVENOR_PRIO_CELL(star_view, rule_star_view, view_left, rule_view_left)
TALVENOR_PRIO_CELL(star_view, rule_star_view, view_right, rule_view_right)
TALVENOR_PRIO_CELL(star_view, rule_star_view, induction, rule_induction)
TALVENOR_PRIO_CELL(star_view, rule_star_view, hypothesis, rule_hypothesis)
TALVENOR_PRIO_CELL(star_view, rule_star_view, theorem, rule_theorem)
TALVENOR_PRIO_CELL(star_view, rule_star_view, excl_mid, rule_excl_mid)
TALVENOR_PRIO_CELL(star_view, rule_star_view, gen_left, rule_gen_left)
// ---- view_left.cpp
TALVENOR_PRIO_CELL(view_left, rule_view_left, view_left, rule_view_left)
TALVENOR_PRIO_CELL(view_left, rule_view_left, view_right, rule_view_right)
TALVENOR_PRIO_CELL(view_left, rule_view_left, induction, rule_induction)
TALVENOR_PRIO_CELL(view_left, rule_view_left, hypothesis, rule_hypothesis)
TALVENOR_PRIO_CELL(view_left, rule_view_left, theorem, rule_theorem)
TALVENOR_PRIO_CELL(view_left, rule_view_left, excl_mid, rule_excl_mid)
TALVENOR_PRIO_CELL(view_left, rule_view_left, gen_left, rule_gen_left)
// ---- view_right.cpp
TALVENOR_PRIO_CELL(view_right, rule_view_right, view_right, rule_view_right)
TALVENOR_PRIO_CELL(view_right, rule_view_right, induction, rule_induction)
TALVENOR_PRIO_CELL(view_right, rule_view_right, hypothesis, rule_hypothesis)
TALVENOR_PRIO_CELL(view_right, rule_view_right, theorem, rule_theorem)
TALVENOR_PRIO_CELL(view_right, rule_view_right, excl_mid, rule_excl_mid)
TALVENOR_PRIO_CELL(view_right, rule_view_right, gen_left, rule_gen_left)
// ---- induction.cpp
TALVENOR_PRIO_CELL(induction, rule_induction, induction, rule_induction)
TALVENOR_PRIO_CELL(induction, rule_induction, hypothesis, rule_hypothesis)
TALVENOR_PRIO_CELL(induction, rule_induction, theorem, rule_theorem)
TALVENOR_PRIO_CELL(induction, rule_induction, excl_mid, rule_excl_mid)
TALVENOR_PRIO_CELL(induction, rule_induction, gen_left, rule_gen_left)
// ---- hypothesis.cpp
TALVENOR_PRIO_CELL(hypothesis, rule_hypothesis, hypothesis, rule_hypothesis)
TALVENOR_PRIO_CELL(hypothesis, rule_hypothesis, theorem, rule_theorem)
TALVENOR_PRIO_CELL(hypothesis, rule_hypothesis, excl_mid, rule_excl_mid)
TALVENOR_PRIO_CELL(hypothesis, rule_hypothesis, gen_left, rule_gen_left)
// ---- theorem.cpp
TALVENOR_PRIO_CELL(theorem, rule_theorem, theorem, rule_theorem)
TALVENOR_PRIO_CELL(theorem, rule_theorem, excl_mid, rule_excl_mid)
TALVENOR_PRIO_CELL(theorem, rule_theorem, gen_left, rule_gen_left)
// ---- excl_mid.cpp
TALVENOR_PRIO_CELL(excl_mid, rule_excl_mid, excl_mid, rule_excl_mid)
TALVENOR_PRIO_CELL(excl_mid, rule_excl_mid, gen_left, rule_gen_left)
// ---- gen_left.cpp
TALVENOR_PRIO_CELL(gen_left, rule_gen_left, gen_left, rule_gen_left)

#undef TALVENOR_PRIO_CELL

}  // namespace rule
