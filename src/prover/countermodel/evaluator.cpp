/*
 * Computes integer values of expressions and three-valued truth of pure formulas under a
 * valuation, and decides which formulas lie outside the encodable fragment. `eval_exp` yields
 * nothing whenever a variable is unvalued or a checked operation fails. `eval_pf` builds on it: a
 * comparison whose sides do not both evaluate becomes Undet, and the connectives carry Undet
 * upward. `has_wand` and `outside_fragment` look only at the shape of a formula's parts and never
 * at a valuation.
 */
#include "prover/countermodel/evaluator.h"

#include <algorithm>
#include <variant>

#include "core/cast/cast.h"
#include "core/checked_int.h"

namespace prover::countermodel {

std::optional<int64_t> eval_exp(const exp& e, const env_t& env) {
  return std::visit(
      [&](const auto& n) -> std::optional<int64_t> {
        using T = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<T, cast::NullConst>) {
          return 0;
        } else if constexpr (std::is_same_v<T, cast::Var>) {
          auto it = env.find(n.v.name);
          if (it == env.end()) return std::nullopt;
          return it->second;
        } else if constexpr (std::is_same_v<T, cast::IConst>) {
          return n.value;
        } else if constexpr (std::is_same_v<T, cast::LTerm>) {
          // The sum starts from the constant and adds each coefficient times its variable's value
          // with checked operations; for constant 3 and term 2*x with x=5 the result is 13. Any
          // unvalued variable gives no value at all.
          std::optional<int64_t> s = n.lt.constant;
          for (const auto& t : n.lt.terms) {
            auto it = env.find(t.v.name);
            if (it == env.end()) return std::nullopt;
            auto p = checked::try_mul(t.coef, it->second);
            if (!p) return std::nullopt;
            s = checked::try_add(*s, *p);
            if (!s) return std::nullopt;
          }
          return s;
        } else if constexpr (std::is_same_v<T, cast::Func>) {
          std::vector<int64_t> vs;
          for (const exp& a : n.args) {
            auto v = eval_exp(a, env);
            if (!v) return std::nullopt;
            vs.push_back(*v);
          }
          // With no arguments there is no maximum or minimum to read, so none is returned rather
          // than dereferencing an empty range.
          if (vs.empty()) return std::nullopt;
          switch (n.fn) {
            case cast::func::Max:
              return *std::max_element(vs.begin(), vs.end());
            case cast::func::Min:
              return *std::min_element(vs.begin(), vs.end());
            case cast::func::Abs:
              // Abs reads only its first argument; any further ones are evaluated but ignored.
              return checked::try_abs(vs[0]);
          }
          // Reached only by a function kind the switch does not list.
          return std::nullopt;
        } else {
          static_assert(std::is_same_v<T, cast::BinOp>);
          // Both sides are evaluated before either is tested, so an unvalued side on the right
          // also yields none.
          auto a = eval_exp(n.lhs, env);
          auto b = eval_exp(n.rhs, env);
          if (!a || !b) return std::nullopt;
          switch (n.op) {
            case cast::bin_op::Add:
              return checked::try_add(*a, *b);
            case cast::bin_op::Sub:
              return checked::try_sub(*a, *b);
            case cast::bin_op::Mul:
              return checked::try_mul(*a, *b);
            case cast::bin_op::Div:
              return checked::try_div(*a, *b);
          }
          return std::nullopt;
        }
      },
      e->v);
}

tv eval_pf(const pure_form& pf, const env_t& env) {
  return std::visit(
      [&](const auto& n) -> tv {
        using T = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<T, cast::BConst>) {
          return n.value ? tv::True : tv::False;
        } else if constexpr (std::is_same_v<T, cast::BinRel>) {
          auto a = eval_exp(n.lhs, env);
          auto b = eval_exp(n.rhs, env);
          // One side without a value makes the whole comparison undetermined rather than false.
          if (!a || !b) return tv::Undet;
          bool r = false;
          switch (n.rel) {
            case cast::bin_rel::Lt:
              r = *a < *b;
              break;
            case cast::bin_rel::Le:
              r = *a <= *b;
              break;
            case cast::bin_rel::Gt:
              r = *a > *b;
              break;
            case cast::bin_rel::Ge:
              r = *a >= *b;
              break;
            case cast::bin_rel::Eq:
              r = *a == *b;
              break;
            case cast::bin_rel::Ne:
              r = *a != *b;
              break;
          }
          return r ? tv::True : tv::False;
        } else if constexpr (std::is_same_v<T, cast::PNeg>) {
          tv b = eval_pf(n.body, env);
          // Negation swaps True and False and leaves Undet as it is.
          return b == tv::Undet ? tv::Undet : b == tv::True ? tv::False : tv::True;
        } else if constexpr (std::is_same_v<T, cast::PConj>) {
          // A False member decides the conjunction even after an Undet one: members Undet then
          // False give False, Undet then True give Undet. An empty conjunction is True.
          tv r = tv::True;
          for (const pure_form& m : n.members) {
            tv x = eval_pf(m, env);
            if (x == tv::False) return tv::False;
            if (x == tv::Undet) r = tv::Undet;
          }
          return r;
        } else if constexpr (std::is_same_v<T, cast::PDisj>) {
          // The dual of the conjunction: any True member wins, otherwise Undet if any member was,
          // and an empty disjunction is False.
          tv r = tv::False;
          for (const pure_form& m : n.members) {
            tv x = eval_pf(m, env);
            if (x == tv::True) return tv::True;
            if (x == tv::Undet) r = tv::Undet;
          }
          return r;
        } else {
          static_assert(std::is_same_v<T, cast::PRel> || std::is_same_v<T, cast::PForall> ||
                        std::is_same_v<T, cast::PExists>);
          // Relation instances and quantified formulas are never evaluated here; they always stay
          // Undet.
          return tv::Undet;
        }
      },
      pf->v);
}

namespace {

// Searches through separating conjunctions for a magic wand anywhere in the heap part.
bool has_wand(const cast::heap_form& hf) {
  return std::visit(
      [&](const auto& n) -> bool {
        using T = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<T, cast::HWand>) {
          return true;
        } else if constexpr (std::is_same_v<T, cast::HStar>) {
          return has_wand(n.lhs) || has_wand(n.rhs);
        } else {
          static_assert(std::is_same_v<T, cast::HEmp> || std::is_same_v<T, cast::HAtom>);
          return false;
        }
      },
      hf->v);
}

}  // namespace

bool outside_fragment(const std::vector<cast::qvar>& qvs, const cast::heap_form& hf,
                      const pure_form& pf) {
  // A single universal quantifier among the outer ones is enough to reject the formula.
  for (const cast::qvar& q : qvs)
    if (std::holds_alternative<cast::QForall>(q)) return true;
  return has_wand(hf) || !cast::collect_rform_pf(pf).empty();
}

}  // namespace prover::countermodel
