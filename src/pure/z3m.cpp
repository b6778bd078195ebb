/*
 * Turns a parsed solver answer into an mvl and a model of integer constants. Model values arrive
 * as integers or as float fractions. z3_val_to_int multiplies every value by the lcm of the
 * fraction denominators, so all variables get integers on one common scale, and norm_model pairs
 * the results back with the entry names. Every step checks for int64_t overflow and for floats
 * that are not integers, and throws rather than wraps. parse then maps solver symbols back to the
 * variables asked for.
 */
#include "pure/z3m.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "core/cast/builders.h"
#include "core/checked_int.h"
#include "core/lib_print.h"
#include "core/spelling.h"

namespace z3m {

namespace {

// A model value that does not fit in int64_t makes the model unusable: it is
// never wrapped into another number. The answer reader turns the failure
// into an unknown answer.
[[noreturn]] void no_fit() {
  throw Invalid_Z3_val("Invalid_Z3_val");
}

// Gives either the exact product or Invalid_Z3_val through no_fit. A product outside int64_t never
// wraps.
int64_t exact_mul(int64_t a, int64_t b) {
  if (auto r = checked::try_mul(a, b)) return *r;
  no_fit();
}

// Truncating division.
int64_t exact_div(int64_t a, int64_t b) {
  // A zero divisor throws globals::InvalidArgument, which is a different exception from the
  // Invalid_Z3_val of a value that does not fit.
  if (b == 0) throw globals::InvalidArgument("Division_by_zero");
  // INT64_MIN / -1 is the one quotient outside int64_t, so division by -1 goes through the checked
  // negation.
  if (b == -1) {
    if (auto r = checked::try_neg(a)) return *r;
    no_fit();
  }
  return a / b;
}

int64_t trunc_rem(int64_t a, int64_t b) {
  // Any remainder by -1 is 0. Answering it here keeps INT64_MIN % -1, which C++ leaves undefined,
  // from being evaluated.
  if (b == -1) return 0;
  return a % b;
}

}  // namespace

int64_t int_of_float(double f) {
  // Only floats that stand for one integer convert: past 2^53 a float may
  // already be a rounded neighbour of the number the solver wrote.
  constexpr double exact_limit = 9007199254740992.0;  // 2^53
  // The test is a negated conjunction, so NaN, which fails every comparison, is refused along with
  // the infinities and every value at or past the bounds.
  if (!(f > -exact_limit && f < exact_limit)) throw Invalid_Z3_val("Invalid_Z3_val");
  double t = std::trunc(f);
  if (t != f) throw Invalid_Z3_val("Invalid_Z3_val");
  return static_cast<int64_t>(t);
}

int64_t gcd(int64_t a, int64_t b) {
  // Euclid's loop on truncating remainders. gcd(-4, 6) steps through (6, -4), (-4, 2) and (2, 0)
  // and gives 2; gcd(-4, 0) gives -4 and gcd(0, 0) gives 0.
  while (b != 0) {
    int64_t r = trunc_rem(a, b);
    a = b;
    b = r;
  }
  return a;
}

int64_t lcm(int64_t a, int64_t b) {
  const int64_t g = gcd(a, b);
  // g is 0 only when both arguments are 0. Example: lcm(4, 6) has g = 2 and returns 4 / 2 * 6 =
  // 12.
  if (g == 0) throw globals::InvalidArgument("Division_by_zero");
  // g divides a, so a / g * b is a * b / g without the larger product.
  return exact_mul(exact_div(a, g), b);
}

int64_t gcd_l(const std::vector<int64_t>& l) {
  bool any = false;
  int64_t g = 0;
  for (int64_t x : l) {
    if (x == 0) continue;
    g = any ? gcd(g, x) : x;
    any = true;
  }
  return any ? g : 1;
}

int64_t lcm_l(const std::vector<int64_t>& l) {
  // The zero scan runs first, so a 0 anywhere gives 0. Otherwise [2, 3, 4] folds to lcm(2, 3) = 6
  // and then lcm(6, 4) = 12.
  for (int64_t x : l)
    if (x == 0) return 0;
  if (l.empty()) return 1;
  int64_t acc = l.front();
  for (size_t i = 1; i < l.size(); ++i) acc = lcm(acc, l[i]);
  return acc;
}

z3_val z3_val_neg(const z3_val& v) {
  if (const auto* i = std::get_if<Z3Int>(&v)) {
    if (auto n = checked::try_neg(i->value)) return Z3Int{*n};
    no_fit();
  }
  const auto& f = std::get<Z3Frac>(v);
  return Z3Frac{-f.num, f.den};
}

z3_val z3_val_mult(const z3_val& a, const z3_val& b) {
  const auto* ia = std::get_if<Z3Int>(&a);
  const auto* ib = std::get_if<Z3Int>(&b);
  // Only a product of two integers is range-checked here. Any fraction operand gives a Z3Frac
  // whose parts are multiplied as doubles; those parts are checked when z3_val_to_int converts
  // them.
  if (ia && ib) return Z3Int{exact_mul(ia->value, ib->value)};
  if (ia) {
    const auto& fb = std::get<Z3Frac>(b);
    return Z3Frac{static_cast<double>(ia->value) * fb.num, fb.den};
  }
  const auto& fa = std::get<Z3Frac>(a);
  if (ib) return Z3Frac{static_cast<double>(ib->value) * fa.num, fa.den};
  const auto& fb = std::get<Z3Frac>(b);
  return Z3Frac{fa.num * fb.num, fa.den * fb.den};
}

std::vector<int64_t> z3_val_to_int(const std::vector<z3_val>& vals) {
  std::vector<int64_t> dens;
  // With no fraction the denominator list is empty and the scale is 1, so integers come back
  // unchanged.
  for (const auto& v : vals)
    if (const auto* f = std::get_if<Z3Frac>(&v)) dens.push_back(int_of_float(f->den));
  const int64_t l = lcm_l(dens);
  std::vector<int64_t> out;
  out.reserve(vals.size());
  for (const auto& v : vals) {
    if (const auto* i = std::get_if<Z3Int>(&v)) {
      // Integers are scaled too, so each value keeps its ratio to the others. For [3, 1.0/2.0,
      // 5.0/3.0] the scale is 6 and the result is [18, 3, 10].
      out.push_back(exact_mul(i->value, l));
    } else {
      const auto& f = std::get<Z3Frac>(v);
      int64_t n = int_of_float(f.num);
      int64_t d = int_of_float(f.den);
      // d is one of the denominators whose lcm is l, so the division is exact. A zero denominator
      // makes l 0, and this division then throws globals::InvalidArgument.
      out.push_back(exact_div(exact_mul(n, l), d));
    }
  }
  return out;
}

std::vector<std::pair<std::string, int64_t>> norm_model(const std::vector<entry>& entries) {
  std::vector<z3_val> vals;
  vals.reserve(entries.size());
  for (const auto& e : entries) vals.push_back(e.second);
  // All entries share one scale factor, including entries that parse later drops, so an unrelated
  // fractional entry changes the integer each variable gets.
  std::vector<int64_t> ints = z3_val_to_int(vals);
  std::vector<std::pair<std::string, int64_t>> out;
  out.reserve(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) out.emplace_back(entries[i].first, ints[i]);
  return out;
}

std::string solver_symbol(const std::string& name) {
  const auto& f = spelling::smt_funcs;
  const bool misread = name == f.max || name == f.min || name == f.abs || name == "as" ||
                       name == "_" || (!name.empty() && name.back() == '#');
  return misread ? name + "#" : name;
}

std::string name_of_symbol(const std::string& symbol) {
  if (!symbol.empty() && symbol.back() == '#') return symbol.substr(0, symbol.size() - 1);
  return symbol;
}

std::pair<globals::mvl, model> parse(const std::vector<globals::var>& vars, const z3_res& r) {
  if (std::holds_alternative<Z3Unsat>(r)) return {globals::mvl::MvlFalse, {}};
  if (std::holds_alternative<Z3Unknown>(r)) return {globals::mvl::MvlUnkn, {}};
  const auto& sat = std::get<Z3Sat>(r);
  auto scaled = norm_model(sat.entries);
  model m;
  // Each symbol loses its one added "#" and is matched to the first variable of that name. Entries
  // for names not asked for are dropped, and a variable the answer does not mention gets no pair.
  for (const auto& [symbol, value] : scaled) {
    const std::string name = name_of_symbol(symbol);
    for (const auto& v : vars) {
      if (v.name == name) {
        m.emplace_back(v, cast::mk_iconst(value));
        break;
      }
    }
  }
  return {globals::mvl::MvlTrue, std::move(m)};
}

std::string pr_z3_val(const z3_val& v) {
  if (const auto* i = std::get_if<Z3Int>(&v)) return lib::pr_int(i->value);
  auto pr_f = [](double d) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.12g", d);
    std::string s(buf);
    // A float with no point or exponent gets a trailing ".", so 2.0 prints as "2." while 1.5 stays
    // "1.5".
    if (s.find_first_of(".eE") == std::string::npos) s += '.';
    return s;
  };
  const auto& f = std::get<Z3Frac>(v);
  return pr_f(f.num) + "/" + pr_f(f.den);
}

std::string pr_z3_res(const z3_res& r) {
  if (std::holds_alternative<Z3Unsat>(r)) return "unsat";
  if (std::holds_alternative<Z3Unknown>(r)) return "unknown";
  const auto& sat = std::get<Z3Sat>(r);
  return "sat: " + lib::pr_list(
                       [](const entry& e) {
                         return lib::pr_pair([](const std::string& s) { return s; }, pr_z3_val, e);
                       },
                       sat.entries, {.sep = ", "});
}

}  // namespace z3m
