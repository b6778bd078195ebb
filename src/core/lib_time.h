// Wall-clock timing and running a computation under a time limit.
//
// The time limit never interrupts the computation from a signal handler: the
// alarm only raises a flag, and the computation calls `check_timeout()` at its
// safe points (between proof steps, never in the middle of a solver exchange),
// which reports the alarm and throws `lib::Timeout` from ordinary code.
#pragma once

#include <csignal>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "core/errors.h"

namespace lib {

// Seconds since the epoch, sub-second resolution.
double get_time();

namespace detail {
extern volatile std::sig_atomic_t alarm_fired;
[[noreturn]] void raise_timeout();
// Returns whether an alarm was requested (a limit of 0 requests none).
bool arm_alarm(int64_t seconds);
void disarm_alarm();
// The process side of timeout_fork: the bytes the body produced in its
// child, or nothing when the limit passed first.
std::optional<std::string> fork_run(int64_t seconds, const std::function<std::string()>& body);
}  // namespace detail

// The safe point of the time limit: one flag test while no alarm has fired.
// When it has, prints "Signal Code: -2" on standard output and throws Timeout.
inline void check_timeout() {
  if (detail::alarm_fired) [[unlikely]]
    detail::raise_timeout();
}

namespace func {

using lib::Timeout;

// Runs the body; its result and the elapsed seconds. An exception of the body
// passes on and no time is reported.
template <class F>
auto time(F&& body) {
  double start = get_time();
  auto r = body();
  double elapsed = get_time() - start;
  return std::make_pair(std::move(r), elapsed);
}

// Runs the body and adds its elapsed seconds to the cell.
template <class F>
auto record_time(F&& body, double& cell) {
  double start = get_time();
  auto r = body();
  cell += get_time() - start;
  return r;
}

// Runs the body under a limit of the given seconds (0 or less: no limit). The
// result, or nothing when the limit passed (the body noticed at a safe point
// and "Signal Code: -2" was printed). The pending alarm is cancelled when the
// body ends, whichever way it ends; other exceptions pass on.
template <class F>
auto timeout_opt(int64_t seconds, F&& body) -> std::optional<decltype(body())> {
  bool armed = detail::arm_alarm(seconds);
  try {
    auto r = body();
    if (armed) detail::disarm_alarm();
    return r;
  } catch (const Timeout&) {
    if (armed) detail::disarm_alarm();
    return std::nullopt;
  } catch (...) {
    if (armed) detail::disarm_alarm();
    throw;
  }
}

template <class F, class T>
auto timeout_default(int64_t seconds, F&& body, T dflt) {
  auto r = timeout_opt(seconds, std::forward<F>(body));
  return r ? std::move(*r) : std::move(dflt);
}

// Runs the body in a forked child process while a second child waits for the
// limit (seconds; 0 or less: no limit, no second child), kills the first and
// reports that the limit passed. Whichever reports first on the pipe the two
// share decides: the body's result, or nothing. Both children are killed and
// reaped before the call returns, however it returns, and both die with the
// prover (they get SIGKILL when it ends).
//
// The body runs in a copy of the process: what it changes stays in the child,
// and it must not talk to the prover's own children (the solver), whose pipes
// the copy shares. Its result crosses the pipe as bytes, so it is a string or
// a trivially copyable value. A failure of the body passes on to the caller
// with its message: a fatal error as a fatal error, an exhausted memory as
// std::bad_alloc, any other failure as globals::Failure. A child that dies
// without a result (a crash) gives nothing, at the limit.
template <class F>
auto timeout_fork(int64_t seconds, F&& body) -> std::optional<std::decay_t<decltype(body())>> {
  using R = std::decay_t<decltype(body())>;
  static_assert(std::is_same_v<R, std::string> ||
                    (std::is_trivially_copyable_v<R> && std::is_default_constructible_v<R>),
                "timeout_fork: the result must cross a pipe as bytes");
  std::optional<std::string> bytes = detail::fork_run(seconds, [&]() -> std::string {
    R r = body();
    if constexpr (std::is_same_v<R, std::string>) {
      return r;
    } else {
      std::string b(sizeof(R), '\0');
      std::memcpy(b.data(), &r, sizeof(R));
      return b;
    }
  });
  if (!bytes) return std::nullopt;
  if constexpr (std::is_same_v<R, std::string>) {
    return std::move(*bytes);
  } else {
    if (bytes->size() != sizeof(R)) throw globals::Failure("timeout_fork: a result of the wrong size");
    R r;
    std::memcpy(&r, bytes->data(), sizeof(R));
    return r;
  }
}

}  // namespace func

using func::record_time;
using func::time;
using func::timeout_default;
using func::timeout_fork;
using func::timeout_opt;

}  // namespace lib
