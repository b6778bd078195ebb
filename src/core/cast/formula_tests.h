// Questions asked of core values without taking them apart: constants and
// zero tests of expressions, trivial truth of pure formulas, emptiness and
// overlaid roots of heaps, kinds and common arguments of atoms, the body of a
// relation definition, and the exported structural equality `eq_exp`.
#pragma once

#include <optional>
#include <string>

#include <cstdint>

#include "core/cast/types.h"

namespace cast {

// ---- expressions -------------------------------------------------------------

bool is_zero_lterm(const lterm& lt);
// An IConst, or an LTerm without terms.
bool is_iconst_exp(const exp& e);
bool is_const_exp(const exp& e);
bool is_var_exp(const exp& e);
bool is_null_exp(const exp& e);
bool is_int_exp(const exp& e);
bool is_zero_exp(const exp& e);
bool is_positive_exp(const exp& e);
bool is_negative_exp(const exp& e);
bool is_non_zero_exp(const exp& e);
bool is_non_positive_exp(const exp& e);
bool is_non_negative_exp(const exp& e);
bool has_int_operator_exp(const exp& e);

// ---- pure formulas and relations ---------------------------------------------

bool is_true_pf(const pure_form& pf);
bool is_false_pf(const pure_form& pf);
bool is_rform_pf(const pure_form& pf);
bool is_rf_instance(const rform& a, const rform& b);
bool is_unk_rdefn(const rel_defn& rd);
bool is_known_rdefn(const rel_defn& rd);
bool is_template_rdefn(const rel_defn& rd);
// The formula of a known body or of a template; an unknown body is fatal.
const pure_form& get_rel_body(const rel_defn& rd);

// ---- heap atoms ----------------------------------------------------------------

bool is_hatom_df(const heap_atom& ha);
bool is_hatom_vf(const heap_atom& ha);
bool is_hatom_same_type(const heap_atom& a, const heap_atom& b);
bool is_same_type_df(const data_form& a, const data_form& b);
bool is_same_root_df(const data_form& a, const data_form& b);
bool is_common_args_df(const data_form& a, const data_form& b);
bool is_same_type_vf(const view_form& a, const view_form& b);
bool is_vf_instance(const view_form& a, const view_form& b);
bool is_common_args_vf(const view_form& a, const view_form& b);
bool has_int_arg_vf(const view_form& vf);
bool has_const_arg_vf(const view_form& vf);
bool has_int_const_arg_vf(const view_form& vf);
bool has_const_arg_df(const data_form& df);

// ---- heap formulas and formulas ----------------------------------------------

bool is_emp_hf(const heap_form& hf);
bool has_emp_hf(const heap_form& hf);
bool has_data_hf(const heap_form& hf);
bool has_view_hf(const heap_form& hf);
// Two points-to atoms of one HAtom share a root.
bool is_false_hf(const heap_form& hf);
bool is_pure_f(const formula& f);
bool has_emp_f(const formula& f);
bool has_data_f(const formula& f);
bool has_view_f(const formula& f);
bool is_false_f(const formula& f);

// ---- structural equality ---------------------------------------------------------

bool eq_bin_op(bin_op a, bin_op b);
bool eq_lterm(const lterm& a, const lterm& b);
// Compares linear terms and lets Add and Mul match crosswise at the top;
// below the top the basic equality decides.
bool eq_exp(const exp& a, const exp& b);
// A key that a variable, null or an integer constant shares with exactly the
// expressions eq_exp (and eq_exp_basic) relate it to; none for the others,
// which are compared one by one.
std::optional<std::string> simple_exp_key(const exp& e);

}  // namespace cast
