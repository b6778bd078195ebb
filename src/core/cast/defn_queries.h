// Questions about predicate definitions, asked through a predicate instance
// or of a definition: recursion kind and direction, roots, inductive
// variables, excluded-middle cases, the definitions a formula reaches, links
// between heap atoms and minimum heap sizes; and the origin tests of heap
// atoms.
//
// The instance queries look the definition up by the instance's name and
// instantiate its facts with the instance's arguments. They never fail: an
// unknown predicate or a wrong number of arguments gives the query's fallback.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/cast/types.h"
#include "core/cast/vars.h"

namespace cast {

// ---- queries through an instance -------------------------------------------------

view_recur_type get_view_recur_type(const std::vector<view_defn>& vds, const view_form& vf);
view_recur_direction get_view_recur_direction(const std::vector<view_defn>& vds,
                                              const view_form& vf);
std::vector<exp> get_view_root(const std::vector<view_defn>& vds, const view_form& vf);
vars get_view_inductive_vars(const std::vector<view_defn>& vds, const view_form& vf);
std::vector<pure_form> get_excl_mid_cases(const std::vector<view_defn>& vds, const view_form& vf);
bool is_null_terminate_vf(const std::vector<view_defn>& vds, const view_form& vf);
bool is_recur_vf(const std::vector<view_defn>& vds, const view_form& vf);
bool is_recur_direct_vf(const std::vector<view_defn>& vds, const view_form& vf);
bool is_recur_indirect_vf(const std::vector<view_defn>& vds, const view_form& vf);
bool is_recur_mutual_vf(const std::vector<view_defn>& vds, const view_form& vf);
// No fallback: an unknown predicate raises the lookup's failure.
int64_t compute_min_size_vf(const std::vector<view_defn>& vds, const view_form& vf);

// ---- tests on a recursion type or a definition --------------------------------------

bool is_recur_direct(const view_recur_type& vrt);
bool is_recur_vd(const view_defn& vd);
bool is_recur_direct_vd(const view_defn& vd);
bool is_null_terminate_vd(const view_defn& vd);
bool check_same_data_vdefn(const view_defn& vd1, const view_defn& vd2);
bool check_recur_vdefn(const view_defn& vd1, const view_defn& vd2);
bool has_int_operator_vd(const view_defn& vd);

// ---- origins -----------------------------------------------------------------------

bool is_derived_heap_origin(heap_org org);
bool is_derived_df(const data_form& df);
bool is_derived_vf(const view_form& vf);
bool is_origin_input_df(const data_form& df);

// ---- definitions reached by formulas --------------------------------------------------

std::vector<view_defn> collect_view_defn_vfs(const std::vector<view_defn>& vds,
                                             const std::vector<view_form>& vfs);
std::vector<view_defn> collect_view_defn(const std::vector<view_defn>& vds, const formula& f);
std::vector<view_defn> collect_view_defn_recur(const std::vector<view_defn>& vds, const formula& f);
std::vector<view_defn> collect_view_defn_recur_vfs(const std::vector<view_defn>& vds,
                                                   const std::vector<view_form>& vfs);
std::vector<view_defn> collect_view_defn_direct_recur(const std::vector<view_defn>& vds,
                                                      const formula& f);
std::vector<view_defn> collect_view_defn_direct_recur_vfs(const std::vector<view_defn>& vds,
                                                          const std::vector<view_form>& vfs);
std::vector<view_defn> dedup_vdefns(const std::vector<view_defn>& vds);
std::vector<data_defn> collect_data_defn(const std::vector<data_defn>& dds, const formula& f);

// ---- links and sizes -------------------------------------------------------------------

// Some outgoing expression of a (field values; non-root arguments) is an
// incoming expression of b (root; roots).
bool check_hatom_link(const std::vector<view_defn>& vds, const heap_atom& a, const heap_atom& b);
int64_t compute_min_size_f(const std::vector<view_defn>& vds, const formula& f);

}  // namespace cast
