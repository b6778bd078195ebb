// The text of formulas, goals and rule applications inside the XML files of
// proofs. It is not the core printers' text: comparison, points-to and
// multiplication signs carry a backslash ("\<=", "-\>", "\*"), arithmetic is
// never parenthesised, quantified formulas have brackets of their own, and a
// rule application shrinks to a one-line label.
//
// Names (variables, predicates, data structures, relations, theorems) are
// written with the XML special characters escaped, so a name can never open
// or close an element; the fixed operator texts are written as they are.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/cast/types.h"
#include "core/globals.h"
#include "proof/types.h"

namespace xml {

// The text with &, <, >, " and ' replaced by their XML entities.
std::string escape(std::string_view s);

// The printed elements joined by `sep`; the empty text for an empty list.
template <class T, class F>
std::string dump_list(const std::vector<T>& l, F&& pr, std::string_view sep = ", ") {
  std::string out;
  for (size_t i = 0; i < l.size(); ++i) {
    if (i > 0) out += sep;
    out += pr(l[i]);
  }
  return out;
}

std::string dump_var(const globals::var& v);  // the name only
std::string dump_vars(const std::vector<globals::var>& vs);

std::string dump_exp(const cast::exp& e);
// Joined with ", "; an empty list prints as one blank.
std::string dump_exps(const std::vector<cast::exp>& es);
std::string dump_lterm(const cast::lterm& lt);

std::string dump_rf(const cast::rform& rf);  // "()" without arguments
std::string dump_pf(const cast::pure_form& pf);

std::string dump_df(const cast::data_form& df);
std::string dump_vf(const cast::view_form& vf);
std::string dump_hf(const cast::heap_form& hf);
std::string dump_f(const cast::formula& f);

// lhs " |- " rhs
std::string dump_goal(const proof::goal& g);
// "<rule> " label " </rule>"
std::string dump_rule(const proof::rule& r);

}  // namespace xml
