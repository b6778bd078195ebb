// Ending the run when the user asks: SIGTERM, SIGINT and SIGHUP.
//
// The handler only records the signal; the run notices it at its safe points
// (`check()`: between commands, while waiting for the solver, between the
// chunks of an export) and unwinds with `Interrupted`, so the solver child is
// stopped and temporary files are removed by the ordinary clean-up on the way
// out. `main` then ends the process with the same signal, so the caller sees
// the usual "killed by SIGTERM" status.
//
// A second signal while the first is still pending means the run did not
// reach a safe point in time: the handler then removes the registered
// temporary files itself (unlink is safe in a handler) and lets the signal's
// default action end the process. The solver child dies with us either way
// (it is started with a parent-death signal).
#pragma once

#include <csignal>
#include <string>

namespace interrupt {

// Unwinds the run after a stop signal. Deliberately no SystemError: handlers
// of the system's own failures must never swallow it.
struct Interrupted {
  int signal;
};

namespace detail {
extern volatile std::sig_atomic_t pending;
}

// Installs the handlers of SIGTERM, SIGINT and SIGHUP (once; later calls do
// nothing).
void install_handlers();

// The stop signal received and not yet acted on, 0 when none.
inline int pending_signal() {
  return detail::pending;
}

// The safe point: throws Interrupted when a stop signal has arrived.
inline void check() {
  if (detail::pending != 0) [[unlikely]]
    throw Interrupted{static_cast<int>(detail::pending)};
}

// Forgets a pending signal (tests).
void clear();

// Ends the process with the signal's default action, as if the signal had
// never been caught. Falls back to exit status 128 + signal.
[[noreturn]] void die_by_signal(int sig);

// Temporary files that must not outlive the run. Registration happens in
// ordinary code; a path stays registered until it is renamed or removed.
// At most a handful exist at a time (one per target of an export).
void register_temp(const std::string& path);
void unregister_temp(const std::string& path);

}  // namespace interrupt
