// The small integer toolkit: greatest common divisor and least common
// multiple of lists, averages, and the fraction-free elimination of an
// augmented integer matrix.
//
// Arithmetic is exact: a result outside int64_t (entries of the elimination
// may grow) throws checked::Overflow instead of wrapping, and the callers give
// up the normal form they were computing. The gcd keeps the sign that Euclid's
// steps with truncated remainders give it: gcd [4; -6] is -2, gcd [-4; 6] is 2.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace math {

// Truncated division; a zero divisor throws globals::InvalidArgument, the
// most negative value divided by -1 throws checked::Overflow.
int64_t div_trunc(int64_t a, int64_t b);
int64_t rem_trunc(int64_t a, int64_t b);
// Rounded toward minus infinity / plus infinity.
int64_t floor_div(int64_t a, int64_t b);
int64_t ceil_div(int64_t a, int64_t b);

// Non-empty lists; an empty one throws globals::Failure
// ("gcd: not expect empty list" / "lcm: not expect empty list").
int64_t gcd(const std::vector<int64_t>& l);
int64_t lcm(const std::vector<int64_t>& l);

// Sum divided by length, truncated; an empty list is a division by zero.
int64_t average_int(const std::vector<int64_t>& l);
// NaN for an empty list.
double average_float(const std::vector<double>& l);

namespace matrix {

using row = std::vector<int64_t>;
using matrix = std::vector<row>;

matrix make(int64_t rows, int64_t cols);
// In place; indices outside the matrix throw globals::InvalidArgument.
void swap_row(matrix& m, int64_t i, int64_t j);
void store_row(matrix& m, const row& r, int64_t i);
row mult_row(const row& r, int64_t k);
row div_row(const row& r, int64_t k);
// Rows of different lengths throw globals::InvalidArgument.
row add_row(const row& a, const row& b);
row subt_row(const row& a, const row& b);
std::string pr_row(const row& r);
std::string pr_matrix(const matrix& m);

// Row echelon form without back substitution; every row is divided by the
// gcd of its entries (constant column included) before and after. The
// argument is not changed.
matrix gauss_transform_augmented_matrix(const matrix& m);

}  // namespace matrix
}  // namespace math
