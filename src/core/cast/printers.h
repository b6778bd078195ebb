// Printed forms of the core language.
//
// The texts are behaviour, not decoration: the pure prover keys its caches on
// them, expressions are ordered by them and the driver's expectation check
// compares them, so every character counts.
//
// Two optional flags steer the printers that take them, both off by default:
// `print_typ` shows every variable as "(name:type)"; `print_paren` puts
// parentheses around operations, connectives and comparisons. With both flags
// off a node's text is memoised in the node (see `text` in types.h) and reused
// by every later print of that node or of a tree that contains it.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/cast/types.h"
#include "core/lib_print.h"

namespace cast {

// ---- expressions and formulas ----------------------------------------------

std::string pr_bin_op(bin_op op);  // "Add", "Sub", "Mul", "Div"
std::string pr_func(func f);       // "max", "min", "abs"
std::string pr_var(const var& v, bool print_typ = false);
std::string pr_qvar(const qvar& q);
std::string pr_qvars(const std::vector<qvar>& qs);
std::string pr_lterm(const lterm& lt, bool print_typ = false);
// An atom group in the exports and proof outputs: the data atoms, then the
// predicate instances, all joined by " * "; "emp" for a group without atoms.
template <class PD, class PV>
std::string pr_hatom_infix(const HAtom& a, PD&& pr_df, PV&& pr_vf) {
  if (a.dfs.empty() && a.vfs.empty()) return "emp";
  std::string out;
  bool first = true;
  auto add = [&](const std::string& s) {
    if (!first) out += " * ";
    out += s;
    first = false;
  };
  for (const auto& d : a.dfs) add(pr_df(d));
  for (const auto& v : a.vfs) add(pr_vf(v));
  return out;
}

// A linear term in the infix form of the exports and proof outputs:
// "x + 2 \* y - 3", "-x", "5" (a lone constant). `pr_var` writes a variable.
template <class PV>
std::string pr_lterm_infix(const lterm& lt, PV&& pr_var) {
  if (lt.terms.empty()) return std::to_string(lt.constant);
  std::string out;
  bool first = true;
  for (const auto& t : lt.terms) {
    const bool neg = t.coef < 0;
    if (first)
      out += neg ? "-" : "";
    else
      out += neg ? " - " : " + ";
    const bool unit = t.coef == 1 || t.coef == -1;
    out += unit ? pr_var(t.v) : lib::pr_magnitude(t.coef) + " \\* " + pr_var(t.v);
    first = false;
  }
  if (lt.constant > 0) out += " + " + std::to_string(lt.constant);
  if (lt.constant < 0) out += " - " + lib::pr_magnitude(lt.constant);
  return out;
}
std::string pr_exp(const exp& e, bool print_typ = false, bool print_paren = false);
std::string pr_exps(const std::vector<exp>& es, std::string_view sep = ", ", bool print_typ = false,
                    bool print_paren = false);
std::string pr_rform(const rform& rf, bool print_typ = false);
std::string pr_pure_form(const pure_form& pf, bool print_typ = false, bool print_paren = false);
std::string pr_heap_org(heap_org org);
std::string pr_data_form(const data_form& df, bool print_typ = false);
std::string pr_view_form(const view_form& vf, bool print_typ = false);
std::string pr_heap_atom(const heap_atom& ha, bool print_typ = false);
std::string pr_heap_form(const heap_form& hf, bool print_typ = false, bool print_paren = false);
std::string pr_formula(const formula& f, bool print_typ = false, bool print_paren = false);

// ---- entailments, lemmas, definitions, commands, programs --------------------

std::string pr_entailment_lrhs(const formula& lhs, const formula& rhs, bool print_typ = false,
                               bool print_paren = false);
std::string pr_entailment_pair_lrhs(const std::pair<formula, formula>& lr, bool print_typ = false,
                                    bool print_paren = false);
std::string pr_entailment(const entailment& ent, bool print_typ = false, bool print_paren = false);
std::string pr_pure_entail(const pure_entail& pent, bool print_typ = false,
                           bool print_paren = false);
std::string pr_lemma(const lemma& lm, bool print_typ = false);
std::string pr_counter_lemma(const counter_lemma& clm);
std::string pr_lemma_template(const lemma_template& lmt, bool print_typ = false);
// `print_paren` is accepted and passed to no part (see the program printer).
std::string pr_rel_defn(const rel_defn& rd, bool print_typ = false, bool print_paren = false);
std::string pr_data_defn(const data_defn& dd);
std::string pr_alloc_exp(const alloc_exp& ae, bool print_typ = false, bool print_paren = false);
std::string pr_alloc_exps(const std::vector<alloc_exp>& aes, bool print_typ = false,
                          bool print_paren = false);
std::string pr_view_recur_d(view_recur_direction d);
std::string pr_view_recur(const view_recur_type& t);
std::string pr_view_defn_case(const view_defn_case& vdc, bool print_typ = false);
std::string pr_view_inv(const view_inv& inv);
// Reads the `debug` switch: when on, the analysis facts follow the cases.
std::string pr_view_defn(const view_defn& vd, bool print_typ = false, bool print_paren = false);
std::string pr_pred_defn(const pred_defn& pd);
std::string pr_result(const result& r);
std::string pr_cmd(const command& cmd, bool print_typ = false, bool print_paren = false);
// Reads the `debug_deep` switch: when on, built-in data definitions ("node...")
// are left out.
std::string pr_program(const program& prog, bool print_typ = false, bool print_paren = false);
std::string pr_typed_program(const program& prog);
std::string pr_detail_program(const program& prog);

// ---- substitutions, renamings, variable pairs, solvers -----------------------

std::string pr_subst(const std::pair<var, exp>& binding);
std::string pr_substs(const subst& sst);
std::string pr_psubsts(const std::vector<std::pair<var, std::vector<exp>>>& psst);
std::string pr_substss(const std::vector<subst>& ssts);
std::string pr_renaming(const std::pair<var, var>& binding);
std::string pr_renamings(const renaming& rn);
std::string pr_pv(const var& a, const var& b);
std::string pr_pvs(const std::vector<std::pair<var, var>>& pvs);
std::string pr_infer_solver(const infer_solver& s);

// ---- memoised texts ------------------------------------------------------------

// The default text (both flags off) of a node: a reference to the text
// memoised in the node (valid while the node lives), or, while memoisation is
// switched off, to `scratch` filled afresh. Lets comparisons avoid copies.
const std::string& default_text(const exp& e, std::string& scratch);
const std::string& default_text(const pure_form& pf, std::string& scratch);
const std::string& default_text(const data_form& df, std::string& scratch);
const std::string& default_text(const view_form& vf, std::string& scratch);
const std::string& default_text(const heap_form& hf, std::string& scratch);
const std::string& default_text(const formula& f, std::string& scratch);

// On by default. Off makes every default print walk the whole tree without
// reading or filling the memo: the same texts, for measuring what the memo
// saves.
void set_text_memo(bool on);
bool text_memo_enabled();

}  // namespace cast
