// Equalities and orderings of the core language.
//
// - A variable is identified by its name alone; its type is never compared.
// - Expressions are ordered by their default printed text, byte-wise, so "10"
//   sorts before "9" and "x" before "x_1".
// - Orders return -1, 0 or 1. Positions and atom origins never take part.
// - Each equality is its own named function; there is no operator== on core
//   values.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/cast/types.h"

namespace cast {

// ---- variables and built-in functions ------------------------------------------

bool eq_var(const var& a, const var& b);  // traced as "eq_var"
bool eq_var_x(const var& a, const var& b);
int compare_var(const var& a, const var& b);
bool eq_func(func a, func b);

// ---- expressions -----------------------------------------------------------------

// Structural; a linear term or a function application is never equal to
// anything, itself included.
bool eq_exp_basic(const exp& a, const exp& b);
bool mem_exps(const exp& e, const std::vector<exp>& es);
std::vector<exp> diff_exps(const std::vector<exp>& a, const std::vector<exp>& b);
int compare_exp(const exp& a, const exp& b);

// ---- pure formulas -----------------------------------------------------------------

// Atoms equal up to operand order: x=y is y=x, x<y is y>x.
bool eq_patom(const pure_form& a, const pure_form& b);
// Structural, no swapping, no reordering, no renaming of bound variables.
bool eq_pf(const pure_form& a, const pure_form& b);
int compare_bool(bool a, bool b);
// By rank: Lt, Le, Ne, Eq, Ge, Gt.
int compare_rel(bin_rel a, bin_rel b);
// BConst before BinRel before everything else; other kinds compare equal.
// Not a strict weak order: sort with a comparison-only merge sort.
int compare_pf(const pure_form& a, const pure_form& b);

// ---- heap atoms ----------------------------------------------------------------------

// Name, then root, then arguments. Throws globals::InvalidArgument when the
// argument lists differ in length and their common prefix compares equal.
int compare_df(const data_form& a, const data_form& b);
// Name, then arguments; same failure as compare_df.
int compare_vf(const view_form& a, const view_form& b);
// Predicate instances before data atoms.
int compare_ha(const heap_atom& a, const heap_atom& b);
bool eq_df(const data_form& a, const data_form& b);
bool eq_vf(const view_form& a, const view_form& b);
bool eq_hatom(const heap_atom& a, const heap_atom& b);
bool mem_dfs(const data_form& df, const std::vector<data_form>& dfs);
bool mem_vfs(const view_form& vf, const std::vector<view_form>& vfs);
std::string get_hatom_name(const heap_atom& ha);

// ---- substitution pairs and substitutions ---------------------------------------------

bool eq_sst(const std::pair<var, exp>& a, const std::pair<var, exp>& b);
int compare_sst(const std::pair<var, exp>& a, const std::pair<var, exp>& b);
bool mem_ssts(const std::pair<var, exp>& binding, const subst& sst);
// Equal as sets: order and repeats do not matter.
bool eq_ssts(const subst& a, const subst& b);
// Membership (despite the name): some element is eq_ssts to `sst`.
bool subset_sstss(const subst& sst, const std::vector<subst>& ssts);
// Keeps the first of each group of eq_ssts substitutions, in order.
std::vector<subst> dedup_sstss(const std::vector<subst>& ssts);

}  // namespace cast
