#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "core/lib.h"

namespace {

using namespace std::chrono_literals;

// A computation that only stops at its safe points.
int64_t spin_with_safe_points(double seconds) {
  double end = lib::get_time() + seconds;
  int64_t steps = 0;
  while (lib::get_time() < end) {
    lib::check_timeout();
    std::this_thread::sleep_for(1ms);
    ++steps;
  }
  return steps;
}

TEST(Timeout, BodyRunningPastTheLimitIsStopped) {
  testing::internal::CaptureStdout();
  double start = lib::get_time();
  std::optional<int64_t> r = lib::timeout_opt(1, [] { return spin_with_safe_points(10.0); });
  double elapsed = lib::get_time() - start;
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_FALSE(r.has_value());
  EXPECT_EQ(out, "Signal Code: -2\n");
  EXPECT_LT(elapsed, 5.0);
  EXPECT_EQ(alarm(0), 0u) << "no alarm left pending";
}

TEST(Timeout, BodyFinishingInTimeReturnsItsResultAndCancelsTheAlarm) {
  testing::internal::CaptureStdout();
  auto r = lib::timeout_opt(5, [] { return std::string("done"); });
  std::string out = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(*r, "done");
  EXPECT_EQ(out, "");
  EXPECT_EQ(alarm(0), 0u) << "the pending alarm was cancelled";
}

TEST(Timeout, LimitZeroSetsNoAlarm) {
  testing::internal::CaptureStdout();
  auto r = lib::timeout_opt(0, [] {
    EXPECT_EQ(alarm(0), 0u);
    return spin_with_safe_points(1.2);
  });
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(r.has_value());
  EXPECT_EQ(out, "");
}

TEST(Timeout, OtherExceptionsPassOnAndDisarm) {
  EXPECT_THROW(lib::timeout_opt(5, []() -> int { throw globals::Failure("boom"); }),
               globals::Failure);
  EXPECT_EQ(alarm(0), 0u);
  EXPECT_EQ(lib::timeout_default(
                5, [] { return 4; }, 7),
            4);
}

TEST(Timing, TimeReportsElapsedSeconds) {
  auto [r, t] = lib::time([] {
    std::this_thread::sleep_for(50ms);
    return 42;
  });
  EXPECT_EQ(r, 42);
  EXPECT_GE(t, 0.04);
  EXPECT_LT(t, 5.0);
  double cell = 1.0;
  EXPECT_EQ(lib::record_time([] { return 3; }, cell), 3);
  EXPECT_GE(cell, 1.0);
  EXPECT_THROW(lib::time([]() -> int { throw std::runtime_error("x"); }), std::runtime_error);
}

}  // namespace
