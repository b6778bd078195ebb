// Exact int64_t arithmetic: every result is the mathematical one or none at
// all. Judged against 128-bit arithmetic, which holds every such result.
#include "core/checked_int.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace {

constexpr int64_t kMax = INT64_MAX;
constexpr int64_t kMin = INT64_MIN;
constexpr int64_t kC = 4611686018427387903;  // 2^62 - 1, the largest decimal literal

std::optional<int64_t> fit(__int128 v) {
  if (v < kMin || v > kMax) return std::nullopt;
  return static_cast<int64_t>(v);
}

// Operands at and next to both ends of the range, and the literal bound.
const std::vector<int64_t> operands = {kMin, kMin + 1, -kC - 1, -kC,    -2,       -1,  0,
                                       1,    2,        kC,      kC + 1, kMax - 1, kMax};

TEST(CheckedInt, ExactOrNothingNearTheEnds) {
  for (int64_t a : operands)
    for (int64_t b : operands) {
      const __int128 wa = a, wb = b;
      EXPECT_EQ(checked::try_add(a, b), fit(wa + wb)) << a << " + " << b;
      EXPECT_EQ(checked::try_sub(a, b), fit(wa - wb)) << a << " - " << b;
      EXPECT_EQ(checked::try_mul(a, b), fit(wa * wb)) << a << " * " << b;
    }
  for (int64_t a : operands) {
    const __int128 wa = a;
    EXPECT_EQ(checked::try_neg(a), fit(-wa)) << "-" << a;
    EXPECT_EQ(checked::try_abs(a), fit(wa < 0 ? -wa : wa)) << "abs " << a;
  }
}

TEST(CheckedInt, ThrowingFormsAgreeAndThrowOverflow) {
  EXPECT_EQ(checked::add(kC, kC), kMax - 1);
  EXPECT_EQ(checked::sub(-kC - 1, kC + 1), kMin);
  EXPECT_EQ(checked::mul(-2, kC + 1), kMin);
  EXPECT_THROW(checked::add(kMax, 1), checked::Overflow);
  EXPECT_THROW(checked::sub(kMin, 1), checked::Overflow);
  EXPECT_THROW(checked::mul(2, kC + 1), checked::Overflow);
  EXPECT_THROW(checked::neg(kMin), checked::Overflow);
  // The system's own failure: handlers of any failure see it as one.
  EXPECT_THROW(checked::neg(kMin), globals::SystemError);
}

TEST(CheckedInt, NarrowsWideValuesThatFit) {
  EXPECT_EQ(checked::narrow(static_cast<__int128>(kMax)), kMax);
  EXPECT_EQ(checked::narrow(static_cast<__int128>(kMin)), kMin);
  EXPECT_EQ(checked::narrow(static_cast<__int128>(kMax) + 1), std::nullopt);
  EXPECT_EQ(checked::narrow(static_cast<__int128>(kMin) - 1), std::nullopt);
}

}  // namespace
