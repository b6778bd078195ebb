#include "core/interrupt.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace interrupt {

namespace detail {
volatile std::sig_atomic_t pending = 0;
}

namespace {

// Read by the handler, so only plain storage and lock-free flags: a slot's
// text is complete before its flag is raised and stays unchanged while the
// flag is up.
constexpr int max_temps = 16;
constexpr size_t max_path = 4096;
struct temp_slot {
  std::atomic<int> used{0};
  char path[max_path];
};
temp_slot temps[max_temps];
static_assert(std::atomic<int>::is_always_lock_free);

void remove_temps_now() {
  for (auto& t : temps)
    if (t.used.load() != 0) ::unlink(t.path);
}

extern "C" void on_stop_signal(int sig) {
  if (detail::pending == 0) {
    detail::pending = sig;
    return;
  }
  // The run has not reached a safe point since the first signal: stop now.
  int saved = errno;
  remove_temps_now();
  ::signal(sig, SIG_DFL);
  ::raise(sig);
  errno = saved;
}

}  // namespace

void install_handlers() {
  static bool done = false;
  if (done) return;
  done = true;
  struct sigaction sa {};
  sa.sa_handler = on_stop_signal;
  sigemptyset(&sa.sa_mask);
  // Interrupted system calls are resumed where that is possible; the waits
  // that matter (poll on the solver's pipes) return EINTR regardless and
  // look at the flag.
  sa.sa_flags = SA_RESTART;
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    struct sigaction old {};
    // A signal ignored by whoever started us (nohup) stays ignored.
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    ::sigaction(sig, &sa, nullptr);
  }
}

void clear() {
  detail::pending = 0;
}

void die_by_signal(int sig) {
  remove_temps_now();
  ::signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(sig);
  std::_Exit(128 + sig);
}

void register_temp(const std::string& path) {
  if (path.size() >= max_path) return;
  for (auto& t : temps) {
    if (t.used.load() != 0) continue;
    std::memcpy(t.path, path.c_str(), path.size() + 1);
    t.used.store(1);
    return;
  }
}

void unregister_temp(const std::string& path) {
  for (auto& t : temps)
    if (t.used.load() != 0 && path == t.path) {
      t.used.store(0);
      return;
    }
}

}  // namespace interrupt
