// Small decisions made over and over by the proof search and the relation
// inference: quantifier, disjunction and disequality tests; size orderings;
// fresh copies of heap atoms; constraint kinds; removal of relation
// instances; syntactic equivalence up to the order of parts; formula names.
//
// Comparators answer -1 when the first argument comes first, 0 when the two
// are equal in the order, 1 when the second comes first.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/cast/types.h"
#include "core/globals.h"

namespace cast {

// ---- tests ---------------------------------------------------------------------

bool is_qform_pf(const pure_form& pf);
bool has_qvars_pf(const pure_form& pf);
bool is_qfree_pf(const pure_form& pf);
bool is_qform(const formula& f);
bool has_qhvars_f(const formula& f);
bool is_qfree(const formula& f);
bool has_pdisj_pf(const pure_form& pf);
bool has_neq_pf(const pure_form& pf);
bool is_pure_entail(const entailment& ent);  // traced
bool is_pure_entail_x(const entailment& ent);
bool is_ptr_pure_entail(const pure_entail& pent);
// A model: pairs of a variable and its integer constant.
bool is_empty_model(const std::vector<std::pair<var, exp>>& model);
bool is_equality_rdefn(const rel_defn& rd);

// ---- size orderings -----------------------------------------------------------------

int compare_pure_form_by_size(const pure_form& a, const pure_form& b);
int compare_pure_entail_by_size(const pure_entail& a, const pure_entail& b);
int compare_form_by_size(const formula& a, const formula& b);
int compare_pent_by_unk_rform(const pure_entail& a, const pure_entail& b);

// ---- fresh copies ---------------------------------------------------------------------

view_form fresh_vform(const view_defn& vd, int64_t& c = globals::names().vars);
view_form fresh_vform_vf(const view_form& vf, int64_t& c = globals::names().vars);
data_form fresh_dform(const data_defn& dd, int64_t& c = globals::names().vars);
data_form fresh_dform_df(const data_form& df, int64_t& c = globals::names().vars);
formula fresh_form(const std::vector<heap_atom>& has, int64_t& c = globals::names().vars);
// The same, numbered by the lemma-template counter.
view_form fresh_vform_template(const view_defn& vd);
data_form fresh_dform_template(const data_defn& dd);
formula fresh_form_template(const std::vector<heap_atom>& has);

// ---- constraint kinds -------------------------------------------------------------------

bool check_constr_pf(globals::constr_typ ct, const pure_form& pf);
bool check_constr_exp(globals::constr_typ ct, const exp& e);
globals::constr_typ choose_infer_constr(const formula& f);
globals::constr_typ choose_infer_constr_fs(const std::vector<formula>& fs);

// ---- relation instances ---------------------------------------------------------------------

pure_form remove_all_rform_pf(const pure_form& pf);
formula remove_all_rform(const formula& f);

// ---- syntactic equivalence ------------------------------------------------------------------
// Each part is printed item by item, the items sorted and joined; texts compare exactly,
// so formulas that differ by a renaming of bound variables are not equivalent.

bool check_syntax_equiv_pf(const pure_form& a, const pure_form& b);
bool check_syntax_equiv_hf(const heap_form& a, const heap_form& b);
bool check_syntax_equiv(const formula& a, const formula& b);
bool check_syntax_equiv_pent(const pure_entail& a, const pure_entail& b);
bool check_syntax_equiv_ent(const entailment& a, const entailment& b);
std::vector<pure_entail> dedup_pents(const std::vector<pure_entail>& pents);

// ---- names ------------------------------------------------------------------------------------

// The data and predicate names of the heap atoms, sorted, joined with "_".
std::string create_formula_name(const formula& f);

}  // namespace cast
