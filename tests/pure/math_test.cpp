/*
 * Checks the integer helpers in pure/math.h: gcd and lcm folds over lists, floor, ceiling and
 * truncating division, integer and float averages, row operations, and Gauss elimination of
 * augmented matrices. Most tests are case tables looped against expected values. A separate group
 * pins the range rule: any result outside int64_t must throw checked::Overflow instead of
 * wrapping. The elimination tests also check that the input matrix is left unchanged.
 */
#include "pure/math.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/checked_int.h"
#include "core/errors.h"

namespace {

using math::matrix::matrix;

// The expected signs agree with Euclid's steps using C++ truncating %: gcd(4,-6) goes to (-6,4),
// then (4,-2), then (-2,0), so -2; gcd(-4,6) goes to (6,-4), then (-4,2), then (2,0), so 2.
TEST(MathGcd, SignFollowsEuclidSteps) {
  struct Case {
    std::vector<int64_t> in;
    int64_t out;
  } cases[] = {{{4, -6}, -2}, {{-4, 6}, 2}, {{0, 5}, 5},     {{5, 0}, 5},
               {{0, 0}, 0},   {{-3}, -3},   {{12, 18, 8}, 2}};
  // The edge rows expect a single element to come back as itself (-3), and a pair of zeros to give
  // 0 instead of failing.
  for (const auto& c : cases) EXPECT_EQ(math::gcd(c.in), c.out);
}

// The exact message texts are asserted, so rewording them in math breaks this test.
TEST(MathGcd, EmptyListsFailWithTheirMessage) {
  try {
    math::gcd({});
    FAIL();
  } catch (const globals::Failure& e) {
    EXPECT_EQ(e.message(), "gcd: not expect empty list");
  }
  try {
    math::lcm({});
    FAIL();
  } catch (const globals::Failure& e) {
    EXPECT_EQ(e.message(), "lcm: not expect empty list");
  }
}

TEST(MathLcm, FoldsPairwise) {
  EXPECT_EQ(math::lcm({4, 6}), 12);
  EXPECT_EQ(math::lcm({2, 3, 4}), 12);
  // Unlike gcd, a list of zeros is rejected rather than answered with 0.
  EXPECT_THROW(math::lcm({0, 0}), globals::InvalidArgument);
}

TEST(MathDivision, RoundingHelpers) {
  // -1/2 is -0.5: floor rounds down to -1, ceiling rounds up to 0; 7/2 gives 3 and 4.
  EXPECT_EQ(math::floor_div(-1, 2), -1);
  EXPECT_EQ(math::ceil_div(-1, 2), 0);
  EXPECT_EQ(math::floor_div(7, 2), 3);
  EXPECT_EQ(math::ceil_div(7, 2), 4);
  EXPECT_EQ(math::div_trunc(INT64_MIN, 1), INT64_MIN);
  // -INT64_MAX is INT64_MIN+1, which still fits, so only the INT64_MIN / -1 case below overflows.
  EXPECT_EQ(math::div_trunc(INT64_MAX, -1), -INT64_MAX);
  EXPECT_THROW(math::div_trunc(1, 0), globals::InvalidArgument);
}

// Integers are mathematical: a result outside int64_t is no result, never a
// wrapped one.
TEST(MathOverflow, NoResultWraps) {
  // INT64_MIN / -1 is 2^63, one past INT64_MAX, so all three division forms must throw.
  EXPECT_THROW(math::div_trunc(INT64_MIN, -1), checked::Overflow);
  EXPECT_THROW(math::floor_div(INT64_MIN, -1), checked::Overflow);
  EXPECT_THROW(math::ceil_div(INT64_MIN, -1), checked::Overflow);
  // INT64_MIN is even, so floor and truncation agree; INT64_MAX is odd, so the ceiling is one
  // above the truncated quotient.
  EXPECT_EQ(math::floor_div(INT64_MIN, 2), INT64_MIN / 2);
  EXPECT_EQ(math::ceil_div(INT64_MAX, 2), INT64_MAX / 2 + 1);
  // lcm 2^62 * 3 > 2^63
  EXPECT_THROW(math::lcm({int64_t{1} << 62, 3}), checked::Overflow);
  EXPECT_EQ(math::lcm({int64_t{1} << 62, 2}), int64_t{1} << 62);
  // The sum overflows before any division, so even an average that would fit throws.
  EXPECT_THROW(math::average_int({INT64_MAX, 1}), checked::Overflow);
  EXPECT_THROW(math::matrix::mult_row({1, INT64_MAX}, 2), checked::Overflow);
  EXPECT_THROW(math::matrix::add_row({INT64_MAX}, {1}), checked::Overflow);
  EXPECT_THROW(math::matrix::subt_row({INT64_MIN}, {1}), checked::Overflow);
  EXPECT_THROW(math::matrix::div_row({INT64_MIN}, -1), checked::Overflow);
  // Eliminating x from the second row multiplies it by 2^62: the entries
  // would leave int64_t.
  const matrix m = {{int64_t{1} << 62, 1, 0}, {1, 3, 0}};
  EXPECT_THROW(math::matrix::gauss_transform_augmented_matrix(m), checked::Overflow);
}

TEST(MathAverage, EmptyLists) {
  EXPECT_EQ(math::average_int({1, 2, 4}), 2);
  // The mean -3.5 becomes -3, so average_int truncates toward zero rather than flooring to -4.
  EXPECT_EQ(math::average_int({-3, -4}), -3);
  EXPECT_THROW(math::average_int({}), globals::InvalidArgument);
  // The float version answers NaN on an empty list where the integer one throws.
  EXPECT_TRUE(std::isnan(math::average_float({})));
}

TEST(MathMatrix, GaussTransform) {
  struct Case {
    matrix in, out;
  } cases[] = {
      // first row divided by 2, second row replaced by first minus itself
      {{{2, 4, 6}, {1, 3, 5}}, {{1, 2, 3}, {0, -1, -2}}},
      {{{0, 0, 4}}, {{0, 0, 1}}},
      {{{0, 0, 0}}, {{0, 0, 0}}},
      {{{-3, -6}}, {{1, 2}}},
      {{}, {}},
      // pivot search: the later row with a non-zero entry comes first
      {{{0, 1, 1}, {2, 0, 2}}, {{1, 0, 1}, {0, 1, 1}}},
      // x + 2y = 3, x + 3y = 5
      {{{1, 2, 3}, {1, 3, 5}}, {{1, 2, 3}, {0, -1, -2}}},
  };
  for (const auto& c : cases) {
    // Kept as a copy so the check below can show that elimination takes its argument by value.
    matrix copy = c.in;
    EXPECT_EQ(math::matrix::gauss_transform_augmented_matrix(c.in), c.out)
        << math::matrix::pr_matrix(c.in);
    EXPECT_EQ(copy, c.in);  // the argument is not changed
  }
}

TEST(MathMatrix, RowOperationsAndPrinting) {
  EXPECT_EQ(math::matrix::pr_row({1, -2, 3}), "1 -2 3");
  EXPECT_EQ(math::matrix::pr_matrix({{1, 2}, {3, 4}}), "[\n1 2\n3 4\n]");
  EXPECT_THROW(math::matrix::add_row({1}, {1, 2}), globals::InvalidArgument);
  EXPECT_THROW(math::matrix::div_row({1}, 0), globals::InvalidArgument);
  // Entries are divided with truncation: -7/2 gives -3 and 7/2 gives 3.
  EXPECT_EQ(math::matrix::div_row({-7, 7}, 2), (math::matrix::row{-3, 3}));
  // make gives a zero-filled 2x2 matrix; store_row writes row 1, and the swap then moves that row
  // to the top.
  matrix m = math::matrix::make(2, 2);
  math::matrix::store_row(m, {5, 6}, 1);
  math::matrix::swap_row(m, 0, 1);
  EXPECT_EQ(m, (matrix{{5, 6}, {0, 0}}));
  // Index 2 is past the last row of a 2-row matrix.
  EXPECT_THROW(math::matrix::swap_row(m, 0, 2), globals::InvalidArgument);
}

}  // namespace
