// A small toolkit over linear terms and the expressions they stand for:
// sums, scaling, the split of an expression into its linear part and a
// non-linear remainder, the way back, and sign tests of constant terms.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "core/cast/types.h"

namespace linarith {

using cast::exp;
using cast::lterm;

// Merge by variable name; equal names add up (a zero sum drops the term).
// These three throw checked::Overflow where a number would leave int64_t.
lterm sum(const lterm& a, const lterm& b);
lterm add_terms(const lterm& a, const lterm& b);
// Every coefficient and the constant times k; zero coefficients are kept.
lterm mult_term_with_coefficient(const lterm& t, int64_t k);
lterm subtract_term(const lterm& a, const lterm& b);

// The linear part and the non-linear remainder (absent when there is none).
// A sum or product whose linear part would leave int64_t goes whole into
// the remainder.
std::pair<lterm, std::optional<exp>> term_of_exp(const exp& e);
exp exp_of_term(const lterm& t);
// Throws globals::InvalidArgument when either side has a remainder,
// checked::Overflow when the difference leaves int64_t.
lterm subtract_exp(const exp& a, const exp& b);

// False whenever the term has a variable.
bool is_zero(const lterm& t);
bool is_non_zero(const lterm& t);
bool is_positive(const lterm& t);
bool is_non_negative(const lterm& t);
bool is_negative(const lterm& t);
bool is_non_positive(const lterm& t);

exp simplify_exp(const exp& e);
std::vector<globals::var> fv(const lterm& t);
// Throws globals::Failure when the variable has no term.
int64_t coeff(const globals::var& v, const lterm& t);

}  // namespace linarith
