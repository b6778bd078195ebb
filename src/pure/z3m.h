// Solver answers and models: the values of model entries, the answer of a
// model query, the arithmetic that scales a model to integers, and the turn
// of an answer into an mvl and a model over the variables asked for.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/cast/types.h"
#include "core/errors.h"
#include "core/globals.h"

namespace z3m {

// ---- symbols ----------------------------------------------------------------

// The solver symbol a name of a variable or relation stands for (before any
// quoting). It is the name itself, except for the names the solver would read
// as something else: the helper functions a query defines (max_int, min_int,
// abs_int), which a variable of that name would make ambiguous, and the words
// the solver refuses even between bars (as, _). Those, and every name that
// already ends in "#", get one "#" more, so that no two names share a symbol
// (no name of the input has a "#"; a symbol ending in "#" stands for itself
// without its last one).
std::string solver_symbol(const std::string& name);
// The name a symbol of the solver's answer stands for.
std::string name_of_symbol(const std::string& symbol);

// ---- values ---------------------------------------------------------------

struct Z3Int {
  int64_t value;
};
struct Z3Frac {
  double num;
  double den;
};
// Constructor order matters: integers first.
using z3_val = std::variant<Z3Int, Z3Frac>;

// ---- answers --------------------------------------------------------------

using entry = std::pair<std::string, z3_val>;

struct Z3Unsat {};
struct Z3Unknown {};
struct Z3Sat {
  std::vector<entry> entries;  // in the order of the answer
};
using z3_res = std::variant<Z3Unsat, Z3Unknown, Z3Sat>;

// Pairs of a variable asked for and an integer constant expression.
using model = std::vector<std::pair<globals::var, cast::exp>>;

// A value that must be integral is not, or it (or a step of scaling the
// model to integers) lies outside int64_t: the model is not used.
class Invalid_Z3_val : public globals::SystemError {
 public:
  using globals::SystemError::SystemError;
};

// ---- arithmetic ---------------------------------------------------------------

// Truncated toward zero; throws Invalid_Z3_val unless the float is exactly
// that integer and lies strictly between -2^53 and 2^53 (beyond, a float
// cannot tell neighbouring integers apart).
int64_t int_of_float(double f);
// The remainder takes the sign of a, so the result may be negative.
int64_t gcd(int64_t a, int64_t b);
// a * b / gcd(a, b); throws globals::InvalidArgument when both are 0 and
// Invalid_Z3_val when the result leaves int64_t. The products and negations
// below throw Invalid_Z3_val in that case too.
int64_t lcm(int64_t a, int64_t b);
// gcd of the non-zero members; 1 when there is none.
int64_t gcd_l(const std::vector<int64_t>& l);
// 0 when a member is 0, 1 for the empty list, the member for one, else the
// left fold of lcm.
int64_t lcm_l(const std::vector<int64_t>& l);

z3_val z3_val_neg(const z3_val& v);
z3_val z3_val_mult(const z3_val& a, const z3_val& b);

// The values multiplied by the lcm of all denominators, as integers.
std::vector<int64_t> z3_val_to_int(const std::vector<z3_val>& vals);
std::vector<std::pair<std::string, int64_t>> norm_model(const std::vector<entry>& entries);

// (MvlFalse, []) for unsat, (MvlUnkn, []) for unknown, (MvlTrue, model) for
// a model, scaled to integers, holding only the variables asked for.
// Scaling failures propagate.
std::pair<globals::mvl, model> parse(const std::vector<globals::var>& vars, const z3_res& r);

// ---- printers ---------------------------------------------------------------

std::string pr_z3_val(const z3_val& v);
std::string pr_z3_res(const z3_res& r);

}  // namespace z3m
