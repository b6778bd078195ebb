// Variable bookkeeping of the core language: variable lists used as ordered
// sets (membership and repetition by name alone), the collectors of free
// variables, all variables and built-in functions, and the small readers of
// positions and types.
//
// Every collector returns a list without repeats: the first occurrence of a
// name stays (with that occurrence's type), in order of first occurrence.
// Fresh names are drawn in the order of these lists, so the order matters.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "core/cast/types.h"

namespace cast {

using vars = std::vector<var>;
using funcs = std::vector<func>;

// ---- variable lists as sets ------------------------------------------------

bool mem_vs(const var& v, const vars& vs);
bool subset_vs(const vars& a, const vars& b);
bool equiv_vs(const vars& a, const vars& b);
bool disjoint_vs(const vars& a, const vars& b);
// Elements of a not in b, in the order of a, repeats of a kept.
vars diff_vs(const vars& a, const vars& b);
// Elements of a in b, in the order of a, repeats of a kept.
vars intersect_vs(const vars& a, const vars& b);
bool intersected_vs(const vars& a, const vars& b);
// b unchanged, then each element of a not yet in the growing result.
vars union_vs(const vars& a, const vars& b);
vars dedup_vs(const vars& vs);
bool check_dup_vs(const vars& vs);
bool mem_funcs(func f, const funcs& fs);
funcs dedup_funcs(const funcs& fs);

// ---- the names a value holds, for a fresh-name reservation -------------------
// Adds to `r` every name the value holds: free and bound variables, the
// relations its pure parts name, and for a program also its predicates,
// relations and lemmas. A supply reserved with them mints none of them.
void add_names_f(globals::name_reservation& r, const formula& f);
void add_names_pf(globals::name_reservation& r, const pure_form& pf);
void add_names_ent(globals::name_reservation& r, const entailment& ent);
void add_names_prog(globals::name_reservation& r, const program& prog);
void add_names_cmd(globals::name_reservation& r, const command& cmd);

// ---- free variables ----------------------------------------------------------

vars fv_lterm(const lterm& lt);
vars fv_exp(const exp& e);
vars fv_exps(const std::vector<exp>& es);
vars fv_rf(const rform& rf);
vars fv_rfs(const std::vector<rform>& rfs);
vars fv_pf(const pure_form& pf);  // traced as "fv_pf"
vars fv_pf_x(const pure_form& pf);
vars fv_pfs(const std::vector<pure_form>& pfs);
vars fv_df(const data_form& df);
vars fv_dfs(const std::vector<data_form>& dfs);
vars fv_vf(const view_form& vf);
vars fv_ha(const heap_atom& ha);
vars fv_has(const std::vector<heap_atom>& has);
vars fv_hf(const heap_form& hf);
vars fv_hfs(const std::vector<heap_form>& hfs);
vars fv(const formula& f);  // traced as "fv"
vars fv_x(const formula& f);
vars fhv(const formula& f);
// fv and fhv of one formula in one walk: the free variables of the heap come
// first in both, in the same order. Untraced.
std::pair<vars, vars> fv_and_fhv(const formula& f);
vars fhv_fs(const std::vector<formula>& fs);
vars fhv_ent(const entailment& ent);

// ---- all variables, bound ones included ----------------------------------

vars av_exp(const exp& e);
vars av_exps(const std::vector<exp>& es);
vars av_pf(const pure_form& pf);
vars av_df(const data_form& df);
vars av_vf(const view_form& vf);
vars av_hf(const heap_form& hf);
vars av(const formula& f);  // traced as "av"
vars av_x(const formula& f);
vars ahv(const formula& f);
vars ahv_fs(const std::vector<formula>& fs);
vars ahv_ent(const entailment& ent);

// ---- built-in functions --------------------------------------------------------

funcs ff_exp(const exp& e);
funcs ff_exps(const std::vector<exp>& es);
funcs ff_pf(const pure_form& pf);  // traced as "ff_pf"
funcs ff_pf_x(const pure_form& pf);
funcs ff_df(const data_form& df);
funcs ff_vf(const view_form& vf);
funcs ff_hf(const heap_form& hf);
funcs ff(const formula& f);  // traced as "ff"
funcs ff_x(const formula& f);

// ---- positions and types -------------------------------------------------------

const pos& pos_of_exp(const exp& e);
const pos& pos_of_pf(const pure_form& pf);
const pos& pos_of_ha(const heap_atom& ha);
const pos& pos_of_hf(const heap_form& hf);
const pos& pos_of_f(const formula& f);
exp update_pos_exp(const exp& e, const pos& p);
const std::string& name_of_var(const var& v);
using globals::typ_of_var;
typ typ_of_exp(const exp& e);
std::vector<typ> typs_of_rdefn(const rel_defn& rd);
typ typ_of_data_form(const data_form& df);
typ typ_of_data_defn(const data_defn& dd);
using globals::is_ptr_typ;  // Null and TData
bool is_ptr_var(const var& v);
bool is_int_var(const var& v);
std::optional<int64_t> int_of_exp(const exp& e);

}  // namespace cast
