/*
 * Tests lib's time limits and timers. timeout_opt runs a body in the same process under an alarm
 * of whole seconds; the body can only be stopped at lib::check_timeout calls, which prints "Signal
 * Code: -2" and yields an empty optional. On every exit path no alarm may be left pending.
 * timeout_fork runs the body in a copy of the process with a separate child for the limit. It
 * passes results of any size and the body's exceptions back, and leaves no children behind, not
 * even when the calling process is killed.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/lib.h"

namespace {

using namespace std::chrono_literals;

// A computation that only stops at its safe points.
int64_t spin_with_safe_points(double seconds) {
  // The end time is fixed once, so the loop runs for about the given seconds no matter how long
  // each step takes.
  double end = lib::get_time() + seconds;
  int64_t steps = 0;
  while (lib::get_time() < end) {
    // The only point where a pending limit can stop this body; the 1 ms sleep keeps safe points
    // about a millisecond apart without spinning the CPU.
    lib::check_timeout();
    std::this_thread::sleep_for(1ms);
    ++steps;
  }
  return steps;
}

TEST(Timeout, BodyRunningPastTheLimitIsStopped) {
  testing::internal::CaptureStdout();
  double start = lib::get_time();
  // A 10 s body under a 1 s limit must be cut short at a safe point, so the whole call stays under
  // 5 s.
  std::optional<int64_t> r = lib::timeout_opt(1, [] { return spin_with_safe_points(10.0); });
  double elapsed = lib::get_time() - start;
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_FALSE(r.has_value());
  EXPECT_EQ(out, "Signal Code: -2\n");
  EXPECT_LT(elapsed, 5.0);
  // alarm(0) cancels any pending alarm and returns its remaining seconds, so 0 means nothing was
  // left armed.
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
  // A limit of 0 arms nothing, shown inside the body; the safe points then never stop it and the
  // 1.2 s spin returns a value.
  auto r = lib::timeout_opt(0, [] {
    EXPECT_EQ(alarm(0), 0u);
    return spin_with_safe_points(1.2);
  });
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(r.has_value());
  EXPECT_EQ(out, "");
}

TEST(Timeout, OtherExceptionsPassOnAndDisarm) {
  // A Failure from the body passes through unchanged and the alarm is still cancelled;
  // timeout_default returns the body's 4, not the default 7, when the body finishes.
  EXPECT_THROW(lib::timeout_opt(5, []() -> int { throw globals::Failure("boom"); }),
               globals::Failure);
  EXPECT_EQ(alarm(0), 0u);
  EXPECT_EQ(lib::timeout_default(
                5, [] { return 4; }, 7),
            4);
}

// ---- a body in a child process ---------------------------------------------------

// True when the calling process has no child left, reaped or not.
bool no_children() {
  int status = 0;
  // waitpid with -1 and WNOHANG fails with ECHILD only when no child exists at all; a zombie child
  // would be reported instead, making this false.
  return waitpid(-1, &status, WNOHANG) < 0 && errno == ECHILD;
}

// Written by a body that runs in a forked copy, so the parent's value must stay 0.
int64_t changed_by_body = 0;

TEST(TimeoutFork, ResultOfABodyThatEndsInTime) {
  double start = lib::get_time();
  std::optional<int> r = lib::timeout_fork(30, [] {
    changed_by_body = 1;
    return 6 * 7;
  });
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(*r, 42);
  // The limit's child would sleep up to 30 s; it must be ended rather than waited for, or this
  // bound fails.
  EXPECT_LT(lib::get_time() - start, 10.0) << "the limit's child is not waited for";
  EXPECT_EQ(changed_by_body, 0) << "the body ran in a copy of the process";
  EXPECT_TRUE(no_children());

  // longer than a pipe holds, so it crosses in many pieces
  std::string big(200000, 'a');
  // Every seventh byte becomes the digit of its index mod 10 (index 7 gives '7', 14 gives '4'), so
  // a lost or reordered piece changes the string.
  for (size_t i = 0; i < big.size(); i += 7) big[i] = static_cast<char>('0' + i % 10);
  std::optional<std::string> s = lib::timeout_fork(30, [&] { return big; });
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(*s, big);
  // without a limit there is no second child; the empty result is a result
  std::optional<std::string> e = lib::timeout_fork(0, [] { return std::string(); });
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(*e, "");
  EXPECT_TRUE(no_children());
}

TEST(TimeoutFork, BodyRunningPastTheLimitGivesNothing) {
  double start = lib::get_time();
  std::optional<int> r = lib::timeout_fork(1, [] {
    std::this_thread::sleep_for(30s);
    return 1;
  });
  EXPECT_FALSE(r.has_value());
  EXPECT_LT(lib::get_time() - start, 10.0);
  EXPECT_TRUE(no_children()) << "the body's child is killed and reaped";
}

TEST(TimeoutFork, FailuresOfTheBodyPassOn) {
  try {
    lib::timeout_fork(30, []() -> int { throw globals::Failure("boom"); });
    ADD_FAILURE() << "no failure";
  } catch (const globals::Failure& f) {
    EXPECT_EQ(f.message(), "boom");
  }
  try {
    lib::timeout_fork(30, []() -> int { throw globals::FatalError("fatal: bust"); });
    ADD_FAILURE() << "no fatal error";
  } catch (const globals::FatalError& f) {
    EXPECT_EQ(f.message(), "fatal: bust");
  }
  EXPECT_THROW(lib::timeout_fork(30, []() -> int { throw std::bad_alloc(); }), std::bad_alloc);
  // bad_alloc keeps its type across the process boundary, while a thrown int, which is no known
  // exception type, comes back as globals::Failure.
  EXPECT_THROW(lib::timeout_fork(30, []() -> int { throw 3; }), globals::Failure);
  // a body that crashes says nothing: the limit speaks
  std::optional<int> r = lib::timeout_fork(1, []() -> int {
    ::raise(SIGKILL);
    return 0;
  });
  // The killed body sends no result, so only the 1 s limit ends the call, giving an empty
  // optional.
  EXPECT_FALSE(r.has_value());
  EXPECT_TRUE(no_children());
}

// Whether the process is gone (or only a zombie waiting for its new parent).
bool gone(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  // No stat file means the process has been reaped.
  if (!stat) return true;
  std::string line;
  std::getline(stat, line);
  // The last ')' closes the command name, which may itself hold spaces or parentheses; the state
  // letter sits two characters after it, and 'Z' marks a zombie.
  size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

// The prover killed while a body runs: both children die with it.
TEST(TimeoutFork, ChildrenDieWithTheProver) {
  int report[2];
  // The body runs in a grandchild of the test, and this pipe carries its pid back up.
  ASSERT_EQ(pipe(report), 0);
  pid_t prover = fork();
  ASSERT_GE(prover, 0);
  // This child stands in for the prover; _exit skips the exit handlers and stdio flushes inherited
  // from the test process.
  if (prover == 0) {
    close(report[0]);
    lib::timeout_fork(60, [&] {
      pid_t me = getpid();
      if (write(report[1], &me, sizeof me) != sizeof me) _exit(1);
      std::this_thread::sleep_for(60s);
      return 0;
    });
    _exit(0);
  }
  close(report[1]);
  pid_t worker = -1;
  // Blocks until the body has started and sent its pid, so the children exist before they are
  // inspected.
  ASSERT_EQ(read(report[0], &worker, sizeof worker), static_cast<ssize_t>(sizeof worker));
  close(report[0]);
  std::vector<pid_t> kids{worker};
  // the limit's child too, where the system lists a process's children
  std::ifstream listed("/proc/" + std::to_string(prover) + "/task/" + std::to_string(prover) +
                       "/children");
  // The children listing is Linux-specific; without it only the body's child is checked.
  const bool listing = listed.is_open();
  for (pid_t p; listed >> p;)
    if (p != worker) kids.push_back(p);
  if (listing) {
    EXPECT_EQ(kids.size(), 2u) << "the body's child and the limit's";
  }
  for (pid_t k : kids) EXPECT_FALSE(gone(k)) << k;

  // SIGKILL cannot be caught, so the prover runs none of its own cleanup and the children must end
  // without it.
  kill(prover, SIGKILL);
  int status = 0;
  // Reaping the prover lets its children pass to a new parent; each then gets up to 5 s, polled
  // every 10 ms, to disappear.
  ASSERT_EQ(waitpid(prover, &status, 0), prover);
  for (pid_t k : kids) {
    double until = lib::get_time() + 5.0;
    while (!gone(k) && lib::get_time() < until) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(gone(k)) << "child " << k << " outlived the prover";
  }
}

TEST(Timing, TimeReportsElapsedSeconds) {
  auto [r, t] = lib::time([] {
    std::this_thread::sleep_for(50ms);
    return 42;
  });
  EXPECT_EQ(r, 42);
  // 50 ms of sleep must measure at least 0.04 s, a lower bound that leaves room for timer
  // coarseness.
  EXPECT_GE(t, 0.04);
  EXPECT_LT(t, 5.0);
  double cell = 1.0;
  EXPECT_EQ(lib::record_time([] { return 3; }, cell), 3);
  // The cell starts at 1.0; staying at or above it rules out the cell being overwritten with this
  // call's much shorter time.
  EXPECT_GE(cell, 1.0);
  EXPECT_THROW(lib::time([]() -> int { throw std::runtime_error("x"); }), std::runtime_error);
}

}  // namespace
