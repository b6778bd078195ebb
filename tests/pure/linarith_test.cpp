#include "pure/linarith.h"

#include <gtest/gtest.h>

#include "core/cast/cast.h"
#include "core/checked_int.h"

namespace {

using namespace cast;

var iv(const std::string& n) {
  return var{n, globals::typ_int()};
}
exp X(const std::string& n) {
  return mk_exp_var(iv(n));
}
exp C(int64_t n) {
  return mk_iconst(n);
}
exp raw_bin(bin_op op, exp a, exp b) {
  return std::make_shared<const exp_node>(BinOp{op, a, b, globals::no_pos()});
}

TEST(Linarith, TermOfExpSplitsLinearPartAndRemainder) {
  // 2*x + y - 3
  auto [lt, rem] = linarith::term_of_exp(
      raw_bin(bin_op::Sub, raw_bin(bin_op::Add, raw_bin(bin_op::Mul, C(2), X("x")), X("y")), C(3)));
  EXPECT_FALSE(rem);
  EXPECT_EQ(pr_lt(lt), "2\\*x+y-3");
  // x * y is not linear: zero term, the whole product as remainder
  auto [lt2, rem2] = linarith::term_of_exp(raw_bin(bin_op::Mul, X("x"), X("y")));
  EXPECT_TRUE(linarith::is_zero(lt2));
  ASSERT_TRUE(rem2);
  // a lone right remainder of a subtraction becomes 0 minus it
  auto [lt3, rem3] =
      linarith::term_of_exp(raw_bin(bin_op::Sub, X("x"), mk_null(globals::no_pos())));
  EXPECT_EQ(pr_lt(lt3), "x");
  ASSERT_TRUE(rem3);
  EXPECT_EQ(pr_e(*rem3), "0-null");
}

TEST(Linarith, ArithmeticAndTests) {
  lterm a{{{1, iv("x")}, {2, iv("y")}}, 1};
  lterm b{{{-1, iv("x")}, {1, iv("z")}}, 4};
  EXPECT_EQ(pr_lt(linarith::sum(a, b)), "2\\*y+z+5");
  EXPECT_EQ(pr_lt(linarith::subtract_term(a, b)), "2\\*x+2\\*y-z-3");
  // scaling by 0 keeps the terms
  EXPECT_EQ(linarith::mult_term_with_coefficient(a, 0).terms.size(), 2u);
  EXPECT_EQ(linarith::coeff(iv("y"), a), 2);
  EXPECT_THROW(linarith::coeff(iv("q"), a), globals::Failure);
  lterm k{{}, -2};
  EXPECT_TRUE(linarith::is_negative(k));
  EXPECT_TRUE(linarith::is_non_zero(k));
  EXPECT_FALSE(linarith::is_negative(lterm{{{1, iv("x")}}, -5}));
  EXPECT_THROW(linarith::subtract_exp(X("x"), raw_bin(bin_op::Mul, X("x"), X("y"))),
               globals::InvalidArgument);
}

TEST(Linarith, ExpOfTermRoundTrips) {
  EXPECT_EQ(pr_e(linarith::exp_of_term(lterm{})), "0");
  EXPECT_EQ(pr_e(linarith::exp_of_term(lterm{{{1, iv("x")}}, 0})), "x");
  lterm t{{{-3, iv("a")}, {1, iv("b")}}, 7};
  EXPECT_EQ(pr_e(linarith::exp_of_term(t)), "-3\\*a+b+7");
  EXPECT_EQ(pr_e(linarith::simplify_exp(raw_bin(bin_op::Add, X("x"), X("x")))), "2\\*x");
}

// No coefficient or constant wraps: a sum or product whose linear part
// would leave int64_t is the remainder, whole; the toolkit's own arithmetic
// throws rather than wrap.
TEST(Linarith, NothingWraps) {
  const int64_t max = INT64_MAX, min = INT64_MIN;
  const exp big = raw_bin(bin_op::Add, X("x"), C(max));
  const exp past = raw_bin(bin_op::Add, big, C(1));
  auto [lt, rem] = linarith::term_of_exp(past);
  EXPECT_TRUE(linarith::is_zero(lt));
  ASSERT_TRUE(rem);
  EXPECT_EQ(rem->get(), past.get());
  // what fits around it still folds
  auto [lt2, rem2] = linarith::term_of_exp(raw_bin(bin_op::Sub, past, X("y")));
  EXPECT_EQ(pr_lt(lt2), "-y");
  ASSERT_TRUE(rem2);
  EXPECT_EQ(rem2->get(), past.get());
  auto [lt3, rem3] = linarith::term_of_exp(raw_bin(bin_op::Mul, C(2), big));
  EXPECT_TRUE(linarith::is_zero(lt3));
  ASSERT_TRUE(rem3);
  EXPECT_THROW(linarith::sum(lterm{{}, max}, lterm{{}, 1}), checked::Overflow);
  EXPECT_THROW(linarith::mult_term_with_coefficient(lterm{{{min, iv("x")}}, 0}, -1),
               checked::Overflow);
  EXPECT_THROW(linarith::subtract_exp(C(min), C(1)), checked::Overflow);
  // the least coefficient is written without negating it
  EXPECT_EQ(pr_e(linarith::exp_of_term(lterm{{{1, iv("a")}, {min, iv("b")}}, 0})),
            "a-9223372036854775808\\*b");
}

}  // namespace
