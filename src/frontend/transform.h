// Translation of a typed input program into the core language.
//
// Every formula is brought into the symbolic-heap shape (a quantifier prefix
// over a heap part and a pure part); a predicate definition whose cases hold
// a heap atom becomes an inductive predicate (view definition), any other a
// relation definition; entailments get identifiers in command order. The
// only state touched is the entailment-identifier counter. A formula that is
// not a symbolic heap, or an entailment with a heap part in a relation-
// inference command, ends the run (globals::error).
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "core/cast/types.h"
#include "frontend/syntax/iast.h"

namespace transform {

// The translation of one input formula so far: exactly one part is set.
// `heap`: only spatial parts yet; `pure`: no spatial part; `form`: a whole
// core formula (quantified or base).
struct form_result {
  std::optional<cast::formula> form;
  std::optional<cast::heap_form> heap;
  std::optional<cast::pure_form> pure;
};
// "(Form: " f "; Heap: " h "; Pure: " p ")", each part "None" or "Some " text.
std::string pr_res(const form_result& r);

// A predicate instance: a heap formula (an inductive predicate) or a pure one
// (a relation).
using pred_result = std::variant<cast::heap_form, cast::pure_form>;
std::string pr_pred_form(const pred_result& r);

cast::bin_op trans_bin_op(iast::bin_op op);
cast::bin_rel trans_bin_rel(iast::bin_rel rel);
cast::func trans_func(iast::func f);
inline const globals::var& trans_var(const globals::var& v) {
  return v;
}

cast::exp trans_exp(const iast::exp& e);
// Traced as "trans_form_aux".
form_result trans_form_aux(const iast::program& prog, const iast::formula& f);
cast::heap_form trans_form_data(const iast::data_form& df);
pred_result trans_form_pred(const iast::program& prog, const iast::pred_form& pf);
// Traced as "trans_formula".
cast::formula trans_formula(const iast::program& prog, const iast::formula& f);
// Traced as "trans_form_pure".
cast::pure_form trans_form_pure(const iast::program& prog, const iast::formula& f);
cast::data_defn trans_data_defn(const iast::data_defn& d);
// Traced as "trans_pred_defn".
cast::pred_defn trans_pred_defn(const iast::program& prog, const iast::pred_defn& d);
cast::entailment trans_entail(const iast::program& prog, const iast::entailment& e);
cast::lemma trans_lemma(const iast::program& prog, const iast::lemma& l);
cast::result trans_result(const iast::result& r);
cast::command trans_command(const iast::program& prog, const iast::command& c);
cast::program trans_prog(const iast::program& prog);

}  // namespace transform
