// Type inference of input programs: every variable occurrence gets a type by
// unification against the data structures and predicates of its program.
//
// The environment is an ordered list: lookups take the first entry of their
// kind, updates of a variable or a data structure remove the old entry before
// appending the new one at the end. Type variables are numbered by one
// counter for the whole run, so a second file's first type variable is not
// TVar_1. Every type error is fatal (globals::error).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/errors.h"
#include "core/globals.h"
#include "frontend/syntax/iast.h"

namespace typeinfer {

using globals::typ;
using globals::var;

// ---- environment -------------------------------------------------------------

using type_info = std::vector<std::pair<std::string, typ>>;  // (field or parameter, type)

struct TeVar {
  std::string name;
  typ t;
};
struct TeData {
  std::string name;
  type_info fields;
};
struct TePred {
  std::string name;
  type_info params;
};
using type_exp = std::variant<TeVar, TeData, TePred>;
using type_env = std::vector<type_exp>;
using type_subst = std::vector<std::pair<typ, typ>>;

// Raised by the lookups when no entry of their kind has the name.
class Type_not_found : public globals::SystemError {
 public:
  Type_not_found() : SystemError("Typeinfer.Type_not_found") {}
};

inline int64_t tvar_counter = 0;

typ new_tvar();
inline type_env mk_type_env() {
  return {};
}

std::string pr_type_info(const type_info& ti);
std::string pr_type_exp(const type_exp& te);
std::string pr_type_env(const type_env& env);

typ subst_type(const type_subst& sst, const typ& t);
type_env subst_type_env(const type_subst& sst, const type_env& env);

typ find_type_var(const type_env& env, const std::string& name);
typ find_type_exp(const type_env& env, const iast::exp& e);
const type_info& find_type_data(const type_env& env, const std::string& name);
const type_info& find_type_pred(const type_env& env, const std::string& name);
type_env update_type_var(const std::string& name, const typ& t, const type_env& env);
type_env update_type_data(const type_env& env, const std::string& name, const type_info& fields);
// Unifies the old parameter types of the predicate with the new ones
// (binding type variables only); a predicate without an entry, or with a
// different number of parameters, gets the new entry appended instead.
type_env merge_type_pred(const type_env& env, const std::string& name, const type_info& params);

// ---- unification and annotation -----------------------------------------------

[[noreturn]] void error_type_var(const var& v, const typ& found, const typ& expected,
                                 const globals::pos& p);
[[noreturn]] void error_type_exp(const iast::exp& e, const typ& found, const typ& expected);

// Traced as "unify_type_var", "unify_type_exp" and "unify_type_f".
type_env unify_type_var(const var& v, const typ& expected, const globals::pos& p,
                        const type_env& env);
type_env unify_type_exp(const iast::exp& e, const typ& expected, const type_env& env);
type_env unify_type_f(const iast::formula& f, const type_env& env);

var annotate_type_var(const type_env& env, const var& v);
iast::exp annotate_type_exp(const type_env& env, const iast::exp& e);
iast::formula annotate_type_f(const type_env& env, const iast::formula& f);

// ---- programs --------------------------------------------------------------------

// Traced as "infer_type_program".
iast::program infer_type_program(const iast::program& p);
// The same, consuming the program: each untyped part is freed once its typed
// form is built (unless tracing, which shows the input at the end).
iast::program infer_type_program(iast::program&& p);
type_env infer_type_data_defn(const type_env& env, const iast::data_defn& d);
std::pair<std::vector<iast::pred_defn>, type_env> infer_type_pred_defns(
    const type_env& env, const std::vector<iast::pred_defn>& defs);
// Traced as "infer_type_one_pred_defn".
iast::pred_defn infer_type_one_pred_defn(const type_env& env, const iast::pred_defn& d);
iast::entailment infer_type_entail(const type_env& env, const iast::entailment& e);
iast::lemma infer_type_lemma(const type_env& env, const iast::lemma& l);
// Traced as "infer_type_f".
iast::formula infer_type_f(const type_env& env, const iast::formula& f);
iast::command infer_type_command(const type_env& env, const iast::command& c);

}  // namespace typeinfer
