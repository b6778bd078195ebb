// Normalisation of a freshly parsed program: points-to atoms written with
// field names become positional ones (unwritten fields get fresh anonymous
// variables), and the anonymous variables the system made are bound by an
// existential quantifier at the top of their formula.
//
// Fresh names come from the one counter of fresh variable names, so the
// order of work is fixed: predicate definitions, then commands, then lemmas,
// each in list order.
//
// Which variables are anonymous: only those the system itself created, that
// is a "_" written in the source (the lexer names it "anon_" n; its occurrence
// spans that one character) and the fillers of unwritten fields (named
// "anon_" n, at the empty position). A variable the user wrote keeps its
// meaning even when its name happens to start with "anon".
#pragma once

#include "frontend/syntax/iast.h"

namespace iast {

program normalize_prog(const program& p);
pred_defn normalize_pred(const program& p, const pred_defn& d);
command normalize_cmd(const program& p, const command& c);
lemma normalize_lemma(const program& p, const lemma& l);
entailment normalize_ent(const program& p, const entailment& e);
// Traced as "normalize_form".
formula normalize_form(const program& p, const formula& f);
// The fields in declaration order: the first written value of each, else a
// fresh anonymous variable of the field's type. Fields the definition does
// not declare are dropped. globals::Failure when the data structure is not
// defined. Traced as "normalize_dataf".
data_form normalize_dataf(const program& p, const dataf_form& dff);
// The free system-made anonymous variables of f, bound around f, the first
// one outermost; f itself when there is none.
formula normalize_anonymous_vars(const formula& f);

// Whether this occurrence of a variable is one the system made (see above).
bool is_system_anonymous(const var& v, const pos& occurrence);

}  // namespace iast
