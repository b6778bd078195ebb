#include "core/lib_time.h"

#include <unistd.h>

#include <chrono>
#include <iostream>

namespace lib {

double get_time() {
  auto now = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::duration<double>(now).count();
}

namespace detail {

volatile std::sig_atomic_t alarm_fired = 0;

namespace {
// Async-signal-safe: only records that the limit has passed.
void on_alarm(int) {
  alarm_fired = 1;
}
}  // namespace

void raise_timeout() {
  alarm_fired = 0;
  // -2 is the code under which the alarm reaches the handler of a time limit.
  std::cout << "Signal Code: -2" << std::endl;
  throw Timeout{};
}

bool arm_alarm(int64_t seconds) {
  if (seconds <= 0) return false;
  struct sigaction sa {};
  sa.sa_handler = on_alarm;
  sigemptyset(&sa.sa_mask);
  // Restart interrupted system calls: a read from the solver resumes and the
  // computation notices the limit at its next safe point.
  sa.sa_flags = SA_RESTART;
  sigaction(SIGALRM, &sa, nullptr);
  alarm_fired = 0;
  constexpr int64_t max_alarm = 1 << 30;
  alarm(static_cast<unsigned>(seconds > max_alarm ? max_alarm : seconds));
  return true;
}

void disarm_alarm() {
  alarm(0);
  struct sigaction sa {};
  sa.sa_handler = SIG_IGN;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGALRM, &sa, nullptr);
  alarm_fired = 0;
}

}  // namespace detail
}  // namespace lib
