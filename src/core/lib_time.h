// Wall-clock timing and running a computation under a time limit.
//
// The time limit never interrupts the computation from a signal handler: the
// alarm only raises a flag, and the computation calls `check_timeout()` at its
// safe points (between proof steps, never in the middle of a solver exchange),
// which reports the alarm and throws `lib::Timeout` from ordinary code.
#pragma once

#include <csignal>
#include <cstdint>
#include <optional>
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

}  // namespace func

using func::record_time;
using func::time;
using func::timeout_default;
using func::timeout_opt;

}  // namespace lib
