// Exact arithmetic on int64_t.
//
// Integers of the input language are mathematical integers: a sum, product
// or negation whose value lies outside int64_t must never wrap into another
// number, or a fold would change what a formula says. Every computation on
// values taken from formulas goes through these helpers. The try_ forms give
// std::nullopt when the exact result does not fit; the plain forms throw
// Overflow, which builders and normal forms catch to keep the expression as
// it was (the solver then does that arithmetic on unbounded integers).
#pragma once

#include <cstdint>
#include <optional>

#include "core/errors.h"

namespace checked {

// A result outside int64_t. Folding code catches it and keeps the original
// expression; one that reaches a command's driver makes the answer Unknown.
class Overflow : public globals::SystemError {
 public:
  Overflow() : globals::SystemError("integer overflow") {}
};

inline std::optional<int64_t> try_add(int64_t a, int64_t b) {
  int64_t r;
  if (__builtin_add_overflow(a, b, &r)) return std::nullopt;
  return r;
}
inline std::optional<int64_t> try_sub(int64_t a, int64_t b) {
  int64_t r;
  if (__builtin_sub_overflow(a, b, &r)) return std::nullopt;
  return r;
}
inline std::optional<int64_t> try_mul(int64_t a, int64_t b) {
  int64_t r;
  if (__builtin_mul_overflow(a, b, &r)) return std::nullopt;
  return r;
}
// The most negative value has no negation in int64_t.
inline std::optional<int64_t> try_neg(int64_t a) {
  return try_sub(0, a);
}
inline std::optional<int64_t> try_abs(int64_t a) {
  if (a < 0) return try_neg(a);
  return a;
}

// The language's division: the quotient truncated toward zero, as C++'s
// own. None for a divisor 0 (no value) and for the most negative value
// divided by -1 (no quotient in int64_t).
inline std::optional<int64_t> try_div(int64_t a, int64_t b) {
  if (b == 0) return std::nullopt;
  if (b == -1) return try_neg(a);
  return a / b;
}

[[noreturn]] inline void overflow() {
  throw Overflow();
}
inline int64_t add(int64_t a, int64_t b) {
  if (auto r = try_add(a, b)) return *r;
  overflow();
}
inline int64_t sub(int64_t a, int64_t b) {
  if (auto r = try_sub(a, b)) return *r;
  overflow();
}
inline int64_t mul(int64_t a, int64_t b) {
  if (auto r = try_mul(a, b)) return *r;
  overflow();
}
inline int64_t neg(int64_t a) {
  if (auto r = try_neg(a)) return *r;
  overflow();
}

// Whether an exact wide value fits in int64_t.
inline std::optional<int64_t> narrow(__int128 v) {
  if (v < INT64_MIN || v > INT64_MAX) return std::nullopt;
  return static_cast<int64_t>(v);
}

}  // namespace checked
