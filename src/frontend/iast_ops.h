// Variables, renaming, folds and lookups over the input syntax tree.
//
// Every operation compares variables by name alone (the type is ignored) and
// returns a new value; the argument is never changed. Variable lists come
// back without repeated names, in the order of first occurrence from left to
// right.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/visit.h"
#include "frontend/syntax/iast.h"

namespace iast {

// ---- variable sets -----------------------------------------------------------

bool mem_vs(const var& v, const std::vector<var>& vs);
// The elements of vs1 whose name is in no element of vs2, in vs1's order.
std::vector<var> diff_vs(const std::vector<var>& vs1, const std::vector<var>& vs2);
// Each name kept at its first occurrence.
std::vector<var> dedup_vs(const std::vector<var>& vs);

// ---- free variables (fv_) and all variables, bound ones included (av_) ------

std::vector<var> fv_exp(const exp& e);
std::vector<var> fv_exps(const std::vector<exp>& es);
std::vector<var> fv_df(const data_form& df);     // root, then arguments
std::vector<var> fv_dff(const dataf_form& dff);  // root, then field values
std::vector<var> fv_f(const formula& f);

std::vector<var> av_exp(const exp& e);
std::vector<var> av_exps(const std::vector<exp>& es);
std::vector<var> av_df(const data_form& df);
std::vector<var> av_dff(const dataf_form& dff);
// At a quantifier: the bound variable, then all variables of the body.
std::vector<var> av_f(const formula& f);

// ---- renaming ------------------------------------------------------------------

// The renamings whose old variable is named in no element of vs.
std::vector<renaming> filter_renamings(const std::vector<renaming>& rns,
                                       const std::vector<var>& vs);
// The new variable of the first renaming of v's name; v itself when none.
var rename_var(const std::vector<renaming>& rns, const var& v);
exp rename_var_exp(const std::vector<renaming>& rns, const exp& e);
std::vector<exp> rename_var_exps(const std::vector<renaming>& rns, const std::vector<exp>& es);
data_form rename_var_df(const std::vector<renaming>& rns, const data_form& df);
dataf_form rename_var_dff(const std::vector<renaming>& rns, const dataf_form& dff);
pred_form rename_var_pf(const std::vector<renaming>& rns, const pred_form& pf);
// Field, data and predicate names are kept; a quantifier keeps its variable
// and shields it from the renaming inside its body. Traced as "rename_var_f".
formula rename_var_f(const std::vector<renaming>& rns, const formula& f);

// Gives every quantified variable whose name is in `used` (or already bound
// further out, or used in an earlier operand of a connective) a fresh name.
formula rename_shadowing_var(const std::vector<var>& used, const formula& f);
// The left side from nothing, the right side against all variables of the
// processed left side.
entailment rename_shadowing_var_ent(const entailment& e);
lemma rename_shadowing_var_lemma(const lemma& l);
// The cases in order, against the parameters and all variables of the cases
// before. Traced as "rename_shadowing_var_pred_defn".
pred_defn rename_shadowing_var_pred_defn(const pred_defn& d);

// ---- folds -----------------------------------------------------------------------
// A hook gets the accumulator and the node; a value is the final accumulator
// for that node (the fold does not descend), nothing lets the fold go into
// the node's children.

template <class Acc, class EHook>
Acc fold_e(const EHook& hook, Acc acc, const exp& e) {
  if (std::optional<Acc> r = hook(acc, e)) return std::move(*r);
  if (const auto* f = std::get_if<Func>(&e->v)) {
    for (const auto& a : f->args) acc = fold_e(hook, std::move(acc), a);
  } else if (const auto* b = std::get_if<BinOp>(&e->v)) {
    acc = fold_e(hook, std::move(acc), b->left);
    acc = fold_e(hook, std::move(acc), b->right);
  }
  return acc;
}

template <class Acc, class FHook, class EHook>
Acc fold_f(const std::pair<FHook, EHook>& hooks, Acc acc, const formula& f) {
  if (std::optional<Acc> r = hooks.first(acc, f)) return std::move(*r);
  const auto& eh = hooks.second;
  return std::visit(
      [&](const auto& n) -> Acc {
        using T = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<T, BinRel>) {
          Acc a = fold_e(eh, std::move(acc), n.left);
          return fold_e(eh, std::move(a), n.right);
        } else if constexpr (std::is_same_v<T, Neg>) {
          return fold_f(hooks, std::move(acc), n.f);
        } else if constexpr (std::is_same_v<T, Conj> || std::is_same_v<T, Disj> ||
                             std::is_same_v<T, Star> || std::is_same_v<T, Wand>) {
          Acc a = fold_f(hooks, std::move(acc), n.left);
          return fold_f(hooks, std::move(a), n.right);
        } else if constexpr (std::is_same_v<T, Data>) {
          Acc a = fold_e(eh, std::move(acc), n.df.root);
          for (const auto& x : n.df.args) a = fold_e(eh, std::move(a), x);
          return a;
        } else if constexpr (std::is_same_v<T, Dataf>) {
          Acc a = fold_e(eh, std::move(acc), n.dff.root);
          for (const auto& x : n.dff.fields) a = fold_e(eh, std::move(a), x.second);
          return a;
        } else if constexpr (std::is_same_v<T, Pred>) {
          for (const auto& x : n.pf.args) acc = fold_e(eh, std::move(acc), x);
          return acc;
        } else if constexpr (std::is_same_v<T, Forall> || std::is_same_v<T, Exists>) {
          return fold_f(hooks, std::move(acc), n.body);
        } else {
          static_assert(lib::is_one_of<T, BVar, BConst, Emp, Star, Wand>);
          return acc;  // BVar, BConst, Emp
        }
      },
      f->v);
}

// ---- lookups -----------------------------------------------------------------------

// The first definition of that name; globals::Failure when there is none.
const data_defn& find_data_defn(const std::vector<data_defn>& dds, const std::string& name);
const pred_defn& find_pred_defn(const std::vector<pred_defn>& pds, const std::string& name);

}  // namespace iast
