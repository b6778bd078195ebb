/*
 * Splits integer expressions into a linear term over variables plus an optional remainder that
 * holds whatever is not linear, and rebuilds expressions from terms. term_of_exp and term_of_binop
 * call each other. Sums and differences combine the terms of their two sides through sum and
 * subtract_term. Products keep a linear part only when one side is a constant, and every other
 * operator goes whole into the remainder. An Overflow thrown while splitting a binary operation is
 * caught in term_of_exp, which then keeps that operation whole; simplify_exp runs the split and
 * the rebuild back to back.
 */
#include "pure/linarith.h"

#include "core/cast/builders.h"
#include "core/cast/compare.h"
#include "core/checked_int.h"

namespace linarith {

using cast::bin_op;

lterm sum(const lterm& a, const lterm& b) {
  return cast::mk_add_lterm(a, b);
}
lterm add_terms(const lterm& a, const lterm& b) {
  return linarith::sum(a, b);
}

// Each coefficient and the constant go through checked::mul, so a product outside int64_t throws
// Overflow; 2x - 3y + 5 times -1 gives -2x + 3y - 5.
lterm mult_term_with_coefficient(const lterm& t, int64_t k) {
  lterm r;
  r.terms.reserve(t.terms.size());
  for (const auto& tm : t.terms) r.terms.push_back({checked::mul(tm.coef, k), tm.v});
  r.constant = checked::mul(t.constant, k);
  return r;
}

lterm subtract_term(const lterm& a, const lterm& b) {
  // Subtraction is addition of b scaled by -1, so a coefficient of b equal to the most negative
  // int64_t makes the scaling throw Overflow.
  return linarith::sum(a, mult_term_with_coefficient(b, -1));
}

static bool is_const_term(const lterm& t) {
  return t.terms.empty();
}

static std::pair<lterm, std::optional<exp>> term_of_binop(const cast::BinOp& b, const exp& e);

std::pair<lterm, std::optional<exp>> term_of_exp(const exp& e) {
  // A variable becomes the term 1*v with constant 0; a literal becomes a term with no variables
  // and that constant.
  if (auto* v = cast::as<cast::Var>(e)) return {lterm{{{1, v->v}}, 0}, std::nullopt};
  if (auto* c = cast::as<cast::IConst>(e)) return {lterm{{}, c->value}, std::nullopt};
  if (auto* b = cast::as<cast::BinOp>(e)) {
    // A linear part that would leave int64_t is not built: the operation
    // stays whole in the remainder.
    try {
      // Each nested binary operation passes through its own term_of_exp, so an overflow keeps only
      // the innermost operation where it arose whole.
      return term_of_binop(*b, e);
    } catch (const checked::Overflow&) {
      return {lterm{}, e};
    }
  }
  // Anything that is neither a variable, a literal nor a binary operation is kept whole as the
  // remainder, with an empty linear part.
  return {lterm{}, e};
}

static std::pair<lterm, std::optional<exp>> term_of_binop(const cast::BinOp& b, const exp& e) {
  if (b.op == bin_op::Add || b.op == bin_op::Sub) {
    auto [l1, r1] = term_of_exp(b.lhs);
    auto [l2, r2] = term_of_exp(b.rhs);
    const bool add = b.op == bin_op::Add;
    lterm lin = add ? linarith::sum(l1, l2) : subtract_term(l1, l2);
    std::optional<exp> rem;
    // Two remainders are joined with the node's own operator, and a lone right remainder of a
    // difference becomes 0 - r so its sign survives; (x + f(y)) - (2 + g(z)) gives linear part x -
    // 2 and remainder f(y) - g(z).
    if (r1 && r2)
      rem = cast::mk_bin_op(b.op, *r1, *r2);
    else if (r1)
      rem = r1;
    else if (r2)
      rem = add ? *r2 : cast::mk_bin_op(bin_op::Sub, cast::mk_iconst(0), *r2);
    return {lin, rem};
  }
  if (b.op == bin_op::Mul) {
    auto [l1, r1] = term_of_exp(b.lhs);
    auto [l2, r2] = term_of_exp(b.rhs);
    auto scale = [](int64_t c, const lterm& l,
                    const std::optional<exp>& r) -> std::pair<lterm, std::optional<exp>> {
      std::optional<exp> rem;
      if (r) rem = cast::mk_bin_op(bin_op::Mul, cast::mk_iconst(c), *r);
      return {mult_term_with_coefficient(l, c), rem};
    };
    // A side counts as a constant only with no variables and no remainder; it then scales the
    // other side, whose remainder is wrapped as c * r, so 3 * (x + f(y)) gives 3x and remainder 3
    // * f(y). A product of two non-constant sides, such as x * y, falls through and stays whole.
    if (is_const_term(l1) && !r1) return scale(l1.constant, l2, r2);
    if (is_const_term(l2) && !r2) return scale(l2.constant, l1, r1);
  }
  return {lterm{}, e};
}

exp exp_of_term(const lterm& t) {
  std::optional<exp> acc;
  if (t.constant != 0) acc = cast::mk_iconst(t.constant);
  // Terms are visited from last to first and folded to the left, starting from the constant when
  // it is non-zero: terms 2x, -y, z with constant 4 give ((4 + z) - y) + 2 * x. Zero coefficients
  // are skipped, and the first term placed keeps its sign inside its product.
  for (auto it = t.terms.rbegin(); it != t.terms.rend(); ++it) {
    const int64_t k = it->coef;
    if (k == 0) continue;
    exp x = cast::mk_exp_var(it->v);
    if (!acc) {
      acc = k == 1 ? x : cast::mk_bin_op(bin_op::Mul, cast::mk_iconst(k), x);
    } else if (k == 1) {
      acc = cast::mk_bin_op(bin_op::Add, *acc, x);
    } else if (k == -1) {
      acc = cast::mk_bin_op(bin_op::Sub, *acc, x);
    } else if (k < 0) {
      // The most negative coefficient has no magnitude in int64_t: it is
      // added as it is.
      if (auto m = checked::try_neg(k)) {
        exp kx = cast::mk_bin_op(bin_op::Mul, cast::mk_iconst(*m), x);
        acc = cast::mk_bin_op(bin_op::Sub, *acc, kx);
      } else {
        exp kx = cast::mk_bin_op(bin_op::Mul, cast::mk_iconst(k), x);
        acc = cast::mk_bin_op(bin_op::Add, *acc, kx);
      }
    } else {
      exp kx = cast::mk_bin_op(bin_op::Mul, cast::mk_iconst(k), x);
      acc = cast::mk_bin_op(bin_op::Add, *acc, kx);
    }
  }
  // A term with constant 0 and only zero coefficients rebuilds as the literal 0.
  return acc ? *acc : cast::mk_iconst(0);
}

lterm subtract_exp(const exp& a, const exp& b) {
  auto [l1, r1] = term_of_exp(a);
  auto [l2, r2] = term_of_exp(b);
  if (r1 || r2)
    throw globals::InvalidArgument("subtract_exp: non-linear arguments are not allowed");
  return subtract_term(l1, l2);
}

bool is_zero(const lterm& t) {
  return t.terms.empty() && t.constant == 0;
}
bool is_non_zero(const lterm& t) {
  return t.terms.empty() && t.constant != 0;
}
bool is_positive(const lterm& t) {
  return t.terms.empty() && t.constant > 0;
}
bool is_non_negative(const lterm& t) {
  return t.terms.empty() && t.constant >= 0;
}
bool is_negative(const lterm& t) {
  return t.terms.empty() && t.constant < 0;
}
bool is_non_positive(const lterm& t) {
  return t.terms.empty() && t.constant <= 0;
}

exp simplify_exp(const exp& e) {
  auto [lin, rem] = term_of_exp(e);
  if (!rem) return exp_of_term(lin);
  // A remainder with an empty linear part is returned alone rather than added to 0.
  if (is_zero(lin)) return *rem;
  return cast::mk_bin_op(bin_op::Add, exp_of_term(lin), *rem);
}

std::vector<globals::var> fv(const lterm& t) {
  std::vector<globals::var> r;
  // Variables come out in term order, one per stored term.
  for (const auto& tm : t.terms) r.push_back(tm.v);
  return r;
}

int64_t coeff(const globals::var& v, const lterm& t) {
  for (const auto& tm : t.terms)
    if (cast::eq_var(tm.v, v)) return tm.coef;
  throw globals::Failure("Not_found");
}

}  // namespace linarith
