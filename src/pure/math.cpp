/*
 * Integer helpers built on truncated division. The floor and ceiling quotients correct the
 * truncated quotient by the sign of the remainder. gcd and lcm fold a pairwise Euclid step over a
 * list, and the integer average sums with checked additions. A matrix is a vector of integer rows,
 * and its row operations check indices, lengths and overflow. gauss_transform_augmented_matrix
 * uses them to normalize rows by their gcd, cancel each pivot column below the pivot with
 * lcm-scaled row differences, and normalize again.
 */
#include "pure/math.h"

#include <limits>

#include "core/checked_int.h"
#include "core/errors.h"
#include "core/lib_list.h"

namespace math {

static void check_divisor(int64_t b) {
  if (b == 0) throw globals::InvalidArgument("Division_by_zero");
}

int64_t div_trunc(int64_t a, int64_t b) {
  check_divisor(b);
  if (b == -1) return checked::neg(a);  // min / -1 has no quotient in int64_t
  return a / b;
}

int64_t rem_trunc(int64_t a, int64_t b) {
  check_divisor(b);
  // Any value divided by -1 leaves no remainder; answering directly keeps the most negative value
  // from ever being taken modulo -1.
  if (b == -1) return 0;
  return a % b;
}

int64_t floor_div(int64_t a, int64_t b) {
  int64_t q = div_trunc(a, b);
  int64_t r = rem_trunc(a, b);
  // Truncation rounds toward zero, so when a non-zero remainder and the divisor differ in sign,
  // the exact quotient was negative and was rounded up: -7 / 2 gives q = -3, r = -1, corrected to
  // -4.
  if (r != 0 && ((r < 0) != (b < 0))) q = checked::sub(q, 1);
  return q;
}

int64_t ceil_div(int64_t a, int64_t b) {
  int64_t q = div_trunc(a, b);
  int64_t r = rem_trunc(a, b);
  // Here equal signs mean a positive exact quotient that was rounded down: 7 / 2 gives q = 3, r =
  // 1, corrected to 4, while -7 / 2 stays -3.
  if (r != 0 && ((r < 0) == (b < 0))) q = checked::add(q, 1);
  return q;
}

static int64_t gcd2(int64_t a, int64_t b) {
  // The result is the last non-zero value, so gcd2(a, 0) is a and gcd2(0, 0) is 0; gcd2(4, -6)
  // steps through 4, -6, 4, -2 and ends at -2.
  while (b != 0) {
    int64_t r = rem_trunc(a, b);
    a = b;
    b = r;
  }
  return a;
}

static int64_t lcm2(int64_t a, int64_t b) {
  // Dividing before multiplying keeps the intermediate value below the full product: lcm2(4, 6) is
  // 4 / 2 * 6 = 12, and lcm2(-4, 6) is -12, since the sign is not removed.
  return checked::mul(div_trunc(a, gcd2(a, b)), b);
}

int64_t gcd(const std::vector<int64_t>& l) {
  if (l.empty()) throw globals::Failure("gcd: not expect empty list");
  int64_t g = l[0];
  // A one-element list returns its element unchanged, whatever its sign.
  for (size_t i = 1; i < l.size(); ++i) g = gcd2(g, l[i]);
  return g;
}

int64_t lcm(const std::vector<int64_t>& l) {
  if (l.empty()) throw globals::Failure("lcm: not expect empty list");
  int64_t m = l[0];
  for (size_t i = 1; i < l.size(); ++i) m = lcm2(m, l[i]);
  return m;
}

int64_t average_int(const std::vector<int64_t>& l) {
  int64_t s = 0;
  // The sum is checked, so an overflowing sum throws even when the mean would fit; [3, 4] gives 7
  // / 2 = 3 and [-3, -4] gives -3.
  for (int64_t x : l) s = checked::add(s, x);
  return div_trunc(s, static_cast<int64_t>(l.size()));
}

double average_float(const std::vector<double>& l) {
  if (l.empty()) return std::numeric_limits<double>::quiet_NaN();
  double s = 0.0;
  for (double x : l) s += x;
  return s / static_cast<double>(l.size());
}

namespace matrix {

static void check_index(const matrix& m, int64_t i) {
  // The sign is tested before the cast, so a negative index cannot wrap into a large unsigned one.
  if (i < 0 || static_cast<size_t>(i) >= m.size())
    throw globals::InvalidArgument("index out of bounds");
}

matrix make(int64_t rows, int64_t cols) {
  if (rows < 0 || cols < 0) throw globals::InvalidArgument("Array.make_matrix");
  return matrix(static_cast<size_t>(rows), row(static_cast<size_t>(cols), 0));
}

void swap_row(matrix& m, int64_t i, int64_t j) {
  check_index(m, i);
  check_index(m, j);
  // Both indices are checked before the swap, so a failing call leaves the matrix unchanged.
  std::swap(m[static_cast<size_t>(i)], m[static_cast<size_t>(j)]);
}

void store_row(matrix& m, const row& r, int64_t i) {
  check_index(m, i);
  m[static_cast<size_t>(i)] = r;
}

row mult_row(const row& r, int64_t k) {
  row out;
  out.reserve(r.size());
  for (int64_t x : r) out.push_back(checked::mul(x, k));
  return out;
}

row div_row(const row& r, int64_t k) {
  check_divisor(k);
  row out;
  out.reserve(r.size());
  // Each entry is truncated, so the result is exact only when k divides every entry, as the gcd
  // passed by normalize_row does.
  for (int64_t x : r) out.push_back(div_trunc(x, k));
  return out;
}

static void check_lengths(const row& a, const row& b) {
  if (a.size() != b.size()) throw globals::InvalidArgument("rows of different lengths");
}

row add_row(const row& a, const row& b) {
  check_lengths(a, b);
  row out(a.size());
  for (size_t i = 0; i < a.size(); ++i) out[i] = checked::add(a[i], b[i]);
  return out;
}

row subt_row(const row& a, const row& b) {
  check_lengths(a, b);
  row out(a.size());
  for (size_t i = 0; i < a.size(); ++i) out[i] = checked::sub(a[i], b[i]);
  return out;
}

std::string pr_row(const row& r) {
  std::string s;
  for (int64_t x : r) s += std::to_string(x) + " ";
  return lib::trim(s);
}

std::string pr_matrix(const matrix& m) {
  std::string body;
  for (const auto& r : m) body += pr_row(r) + "\n";
  return "[\n" + lib::trim(body) + "\n]";
}

// Divides a row by the gcd of its entries unless that is 1, -1 or 0; a
// negative gcd flips the signs of the whole row.
static row normalize_row(const row& r) {
  // An empty row is returned at once because gcd throws on an empty list.
  if (r.empty()) return r;
  int64_t g = gcd(r);
  // A gcd of 0 means every entry is zero, and dividing by it would throw.
  if (g == 1 || g == -1 || g == 0) return r;
  return div_row(r, g);
}

matrix gauss_transform_augmented_matrix(const matrix& m0) {
  matrix m;
  m.reserve(m0.size());
  for (const auto& r : m0) m.push_back(normalize_row(r));
  const size_t R = m.size();
  // The column count comes from the first row; the at() calls below throw std::out_of_range if a
  // later row is shorter.
  const size_t C = R == 0 ? 0 : m[0].size();
  size_t r = 0, c = 0;
  while (R != 0 && r < R && c < C) {
    size_t k = r;
    while (k < R && m[k].at(c) == 0) ++k;
    if (k < R && k != r) std::swap(m[r], m[k]);
    // No row from r down has a non-zero entry in column c, so the column is skipped while r stays
    // on the same row.
    if (m[r].at(c) == 0) {
      ++c;
      continue;
    }
    for (size_t i = r + 1; i < R; ++i) {
      if (m[i].at(c) == 0) continue;
      int64_t p = m[r][c], q = m[i][c];
      // Row i becomes b times the pivot row minus a times row i, where b*p = a*q = lcm, so column
      // c cancels exactly; pivot [2, 1, 5] and row [3, 4, 7] give lcm 6, a = 2, b = 3 and the new
      // row [0, -5, 1].
      int64_t l = lcm({p, q});
      int64_t a = div_trunc(l, q), b = div_trunc(l, p);
      m[i] = subt_row(mult_row(m[r], b), mult_row(m[i], a));
    }
    ++r;
    ++c;
  }
  matrix out;
  out.reserve(R);
  // Rows are not normalized between steps, so entries can grow until this final pass; all-zero
  // rows are kept.
  for (const auto& row_ : m) out.push_back(normalize_row(row_));
  return out;
}

}  // namespace matrix
}  // namespace math
