// Definition lookup and unfolding.
//
// Lookups search a definition list from its head (the first definition of a
// name wins) and raise globals::Failure when nothing is found, which callers
// may catch. Unfolding a relation instance turns every failure of its step
// into its own catchable failure; an unfolding of a predicate instance that
// cannot be done is fatal.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/cast/types.h"

namespace cast {

// ---- lookup ------------------------------------------------------------------

const data_defn& find_data_defn(const std::vector<data_defn>& dds, const std::string& name);
const view_defn& find_view_defn(const std::vector<view_defn>& vds, const std::string& name);
const rel_defn& find_rel_defn(const std::vector<rel_defn>& rds, const std::string& name);

// ---- relation-definition lists ---------------------------------------------------

std::vector<rel_defn> remove_rel_defn(const std::vector<rel_defn>& rds, const std::string& name);
// The old definitions of rd's name removed, rd appended last.
std::vector<rel_defn> update_rel_defn(const std::vector<rel_defn>& rds, const rel_defn& rd);
program insert_prog_rdefns(const program& prog, const std::vector<rel_defn>& rds);
// With `unknown_to_true`, every unknown relation left in the result becomes
// the relation true.
program replace_prog_rdefns(const program& prog, const std::vector<rel_defn>& rds,
                            bool unknown_to_true = false);

// ---- definitions used by formulas --------------------------------------------------

std::vector<rel_defn> find_rel_defn_pf(const std::vector<rel_defn>& rds,
                                       const pure_form& pf);  // traced
std::vector<rel_defn> find_rel_defn_pf_x(const std::vector<rel_defn>& rds, const pure_form& pf);
std::vector<rel_defn> find_rel_defn_pfs(const std::vector<rel_defn>& rds,
                                        const std::vector<pure_form>& pfs);
std::vector<rel_defn> find_rel_defn_pents(const std::vector<rel_defn>& rds,
                                          const std::vector<pure_entail>& pents);
std::vector<std::string> find_template_rel_names(const std::vector<rel_defn>& rds,
                                                 const std::vector<pure_entail>& pents);
bool has_unk_rform_pf(const std::vector<rel_defn>& rds, const pure_form& pf);
bool has_known_rform_pf(const std::vector<rel_defn>& rds, const pure_form& pf);
bool has_unk_rform(const std::vector<rel_defn>& rds, const formula& f);
bool has_known_rform(const std::vector<rel_defn>& rds, const formula& f);

// ---- unfolding relation instances ----------------------------------------------------

pure_form unfold_rform_rf(const std::vector<rel_defn>& rds, const rform& rf);  // traced
pure_form unfold_rform_rf_x(const std::vector<rel_defn>& rds, const rform& rf);
pure_form unfold_rform_rfs(const std::vector<rel_defn>& rds, const std::vector<rform>& rfs);
pure_form unfold_rform_pf(const std::vector<rel_defn>& rds, const pure_form& pf);  // traced
pure_form unfold_rform_pf_x(const std::vector<rel_defn>& rds, const pure_form& pf);
formula unfold_rform(const std::vector<rel_defn>& rds, const formula& f);  // traced
formula unfold_rform_x(const std::vector<rel_defn>& rds, const formula& f);

// ---- unfolding predicate instances ---------------------------------------------------

std::vector<view_defn_case> unfold_vform(const std::vector<view_defn>& vds,
                                         const view_form& vf);  // traced
std::vector<view_defn_case> unfold_vform_x(const std::vector<view_defn>& vds, const view_form& vf);
// Every combination of cases after `depth` levels of unfolding.
std::vector<formula> unfold_all_vform(const std::vector<view_defn>& vds, int64_t depth,
                                      const formula& f);  // traced
std::vector<formula> unfold_all_vform_x(const std::vector<view_defn>& vds, int64_t depth,
                                        const formula& f);

// Pairs parameters with arguments position by position; lists of different
// lengths raise globals::InvalidArgument.
subst mk_param_subst(const std::vector<var>& params, const std::vector<exp>& args);

}  // namespace cast
