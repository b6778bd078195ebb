// Printed forms of the input syntax tree: what "-pi" and "-pt" show and what
// error messages quote. Every printer that prints variables takes `types`:
// with it a variable prints as "(" name ":" type ")".
#pragma once

#include <string>
#include <vector>

#include "frontend/syntax/iast.h"

namespace iast {

std::string pr_var(const var& v, bool types = false);
std::string pr_exp(const exp& e, bool types = false);
std::string pr_data_form(const data_form& df, bool types = false);
std::string pr_dataf_form(const dataf_form& dff, bool types = false);
std::string pr_pred_form(const pred_form& pf, bool types = false);
std::string pr_formula(const formula& f, bool types = false);
std::string pr_entailment(const entailment& e, bool types = false);
std::string pr_lemma(const lemma& l, bool types = false);
std::string pr_data_defn(const data_defn& d);
std::string pr_pred_defn(const pred_defn& p, bool types = false);
std::string pr_result(const result& r);
// `detail` changes nothing.
std::string pr_cmd(const command& c, bool types = false, bool detail = false);
std::string pr_program(const program& p, bool types = false);
std::string pr_typed_program(const program& p);
std::string pr_renaming(const renaming& r);
std::string pr_renamings(const std::vector<renaming>& rs);

// Ready-made printers without types, for passing to other operations.
inline std::string pr_f(const formula& f) {
  return pr_formula(f);
}
inline std::string pr_pf(const pred_form& p) {
  return pr_pred_form(p);
}
inline std::string pr_df(const data_form& d) {
  return pr_data_form(d);
}
inline std::string pr_dff(const dataf_form& d) {
  return pr_dataf_form(d);
}
inline std::string pr_pd(const pred_defn& p) {
  return pr_pred_defn(p);
}
inline std::string pr_prog(const program& p) {
  return pr_program(p);
}
inline std::string pr_rns(const std::vector<renaming>& rs) {
  return pr_renamings(rs);
}

}  // namespace iast
