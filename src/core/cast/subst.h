// Substitution, renaming and fresh renaming of core values.
//
// A substitution or renaming is read from the left: the first pair naming a
// variable (by name alone) decides. A replacement never falls under a
// quantifier of the value: a bound variable it names is renamed fresh first
// (drawn from the current name supply), and only then; without such a clash
// the bound names stay as they are.
//
// The fresh renamings draw names from a counter cell, by default the global
// fresh-variable counter; each fresh variable advances it by one.
#pragma once

#include <cstdint>
#include <tuple>
#include <utility>
#include <vector>

#include "core/cast/types.h"
#include "core/cast/vars.h"
#include "core/globals.h"

namespace cast {

// ---- substitution ----------------------------------------------------------

// The replacement of v, its outer position set to p; v itself at p when s
// has no pair for it.
exp subst_var(const subst& s, const var& v, const pos& p = globals::no_pos());
exp subst_exp(const subst& s, const exp& e);
std::vector<exp> subst_exps(const subst& s, const std::vector<exp>& es);
pure_form subst_pf(const subst& s, const pure_form& pf);  // traced as "subst_pf"
pure_form subst_pf_x(const subst& s, const pure_form& pf);
data_form subst_df(const subst& s, const data_form& df);
view_form subst_vf(const subst& s, const view_form& vf);
heap_atom subst_ha(const subst& s, const heap_atom& ha);
heap_form subst_hf(const subst& s, const heap_form& hf);
// Substitution into a formula. (Named with a suffix because `subst` is the
// type of substitutions.)
formula subst_f(const subst& s, const formula& f);  // traced as "subst"
formula subst_x(const subst& s, const formula& f);
subst filter_substs(const subst& s, const vars& vs);
// With the consistency mode on, a variable named twice is a fatal error.
void proof_check_consistency_subst(const subst& s);

// ---- renaming ----------------------------------------------------------------

var rename_var(const renaming& r, const var& v);
exp rename_var_exp(const renaming& r, const exp& e);
std::vector<exp> rename_var_exps(const renaming& r, const std::vector<exp>& es);
pure_form rename_var_pf(const renaming& r, const pure_form& pf);
data_form rename_var_df(const renaming& r, const data_form& df);
view_form rename_var_vf(const renaming& r, const view_form& vf);
heap_atom rename_var_ha(const renaming& r, const heap_atom& ha);
heap_form rename_var_hf(const renaming& r, const heap_form& hf);
formula rename_var_f(const renaming& r, const formula& f);
renaming filter_renamings(const renaming& r, const vars& vs);
void proof_check_consistency_renaming(const renaming& r);

// ---- fresh renaming ------------------------------------------------------------
// Pure formulas number outer quantifiers first; formulas number inner
// quantifiers first.

pure_form rename_all_qvars_pf(const pure_form& pf, int64_t& c = globals::names().vars);
formula rename_all_qvars(const formula& f,
                         int64_t& c = globals::names().vars);  // traced
formula rename_all_qvars_x(const formula& f, int64_t& c);
// (renamed formula, renaming of its free variables)
std::pair<formula, renaming> rename_all_var(const formula& f,
                                            int64_t& c = globals::names().vars);
// (renamed left, renamed right, renaming of their free variables); the right
// side's bound variables are renamed first.
std::tuple<formula, formula, renaming> rename_all_var_entail(
    const formula& lhs, const formula& rhs, int64_t& c = globals::names().vars);
std::tuple<pure_form, pure_form, renaming> rename_all_var_entail_pure(
    const pure_form& lhs, const pure_form& rhs, int64_t& c = globals::names().vars);

}  // namespace cast
