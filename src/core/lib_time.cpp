#include "core/lib_time.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>

#include "core/interrupt.h"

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

// ---- running a body in a child process ---------------------------------------

namespace {

// What travels on the pipe: records of a tag, a length and at most
// `max_chunk` bytes, each written by one write() of at most PIPE_BUF bytes,
// which a pipe never interleaves with another writer's. So when the limit
// strikes while the body's child is writing a long result, the parent sees
// whole chunks and then the limit's record, never a torn mixture of both.
enum tag : char {
  chunk = 'D',      // part of the text of the record that ends it
  value = 'V',      // the body's result is complete
  failure = 'S',    // the body failed with one of the system's own failures
  fatal = 'F',      // the body ended with a fatal error
  no_memory = 'M',  // the body ran out of memory
  other = 'X',      // the body ended with some other exception
  limit = 'N',      // the limit passed first
};

constexpr size_t header_size = 1 + sizeof(uint32_t);
constexpr size_t max_chunk = PIPE_BUF - header_size;

// In a child: false when the pipe is gone (the parent no longer listens).
bool write_record(int fd, tag t, const char* data, size_t n) {
  char buf[PIPE_BUF];
  buf[0] = static_cast<char>(t);
  const uint32_t len = static_cast<uint32_t>(n);
  std::memcpy(buf + 1, &len, sizeof len);
  if (n > 0) std::memcpy(buf + header_size, data, n);
  for (;;) {
    ssize_t w = ::write(fd, buf, header_size + n);
    if (w >= 0) return true;
    if (errno != EINTR) return false;
  }
}

bool write_text(int fd, tag end, const std::string& text) {
  for (size_t at = 0; at < text.size(); at += max_chunk) {
    size_t n = std::min(max_chunk, text.size() - at);
    if (!write_record(fd, chunk, text.data() + at, n)) return false;
  }
  return write_record(fd, end, nullptr, 0);
}

// First steps of both children: die with the prover, and do not start at all
// when it is already gone.
void become_child(pid_t parent) {
  if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(127);
}

// The body's child. Never returns: the copy of the prover must not run on
// (nor run destructors or exit handlers, which would stop the prover's own
// children).
[[noreturn]] void run_body(int fd, const std::function<std::string()>& body) {
  tag end = value;
  std::string text;
  try {
    text = body();
  } catch (const globals::SystemError& e) {
    end = failure;
    text = e.message();
  } catch (const globals::FatalError& e) {
    end = fatal;
    text = e.message();
  } catch (const std::bad_alloc&) {
    end = no_memory;
    text.clear();
  } catch (...) {
    // A process boundary: nothing of this child may unwind into the copy of
    // the prover's own frames, so every exception ends here.
    end = other;
    text.clear();
  }
  std::cout.flush();
  std::fflush(stdout);
  write_text(fd, end, text);
  _exit(0);
}

// The limit's child: sleeps until the limit, kills the body's child and
// reports that the limit passed.
[[noreturn]] void run_timer(int fd, pid_t worker, int64_t seconds) {
  timespec until{};
  clock_gettime(CLOCK_MONOTONIC, &until);
  constexpr int64_t max_seconds = int64_t{1} << 40;
  until.tv_sec += static_cast<time_t>(seconds > max_seconds ? max_seconds : seconds);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
  ::kill(worker, SIGKILL);
  write_record(fd, limit, nullptr, 0);
  _exit(0);
}

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Kills and reaps the children on every way out of fork_run. The limit's
// child goes first: while the body's child is not reaped its process id
// cannot be handed to another process, so the limit's child can never kill a
// stranger.
struct children {
  pid_t worker = -1;
  pid_t timer = -1;
  static void stop(pid_t& pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    pid = -1;
  }
  ~children() {
    stop(timer);
    stop(worker);
  }
};

[[noreturn]] void fail_sys(const char* what) {
  throw globals::Failure(std::string("timeout_fork: ") + what + ": " + std::strerror(errno));
}

// Reads exactly n bytes; false at the end of the pipe (every writer gone).
// Waits in slices so that a stop signal is noticed while the body runs.
bool read_exact(int fd, char* buf, size_t n) {
  size_t got = 0;
  while (got < n) {
    pollfd pfd{fd, POLLIN, 0};
    int r = ::poll(&pfd, 1, 200);
    interrupt::check();
    if (r < 0) {
      if (errno == EINTR) continue;
      fail_sys("poll");
    }
    if (r == 0) continue;
    ssize_t k = ::read(fd, buf + got, n - got);
    if (k < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      fail_sys("read");
    }
    if (k == 0) return false;
    got += static_cast<size_t>(k);
  }
  return true;
}

}  // namespace

std::optional<std::string> fork_run(int64_t seconds, const std::function<std::string()>& body) {
  // Output still buffered would be written again by the child.
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  int fds[2] = {-1, -1};
  if (pipe2(fds, O_CLOEXEC) != 0) fail_sys("pipe");
  int& rd = fds[0];
  int& wr = fds[1];
  struct closer {
    int* fds;
    ~closer() {
      close_fd(fds[0]);
      close_fd(fds[1]);
    }
  } close_both{fds};
  children kids;
  const pid_t parent = getpid();

  pid_t worker = fork();
  if (worker < 0) fail_sys("fork");
  if (worker == 0) {
    become_child(parent);
    ::close(rd);
    run_body(wr, body);
  }
  kids.worker = worker;

  if (seconds > 0) {
    pid_t timer = fork();
    if (timer < 0) fail_sys("fork");
    if (timer == 0) {
      become_child(parent);
      ::close(rd);
      run_timer(wr, worker, seconds);
    }
    kids.timer = timer;
  }
  // Only the children write: the end of the pipe then means both are gone.
  close_fd(wr);

  std::string text;
  for (;;) {
    char header[header_size];
    if (!read_exact(rd, header, header_size)) return std::nullopt;  // died without a word
    uint32_t len = 0;
    std::memcpy(&len, header + 1, sizeof len);
    if (len > max_chunk) throw globals::Failure("timeout_fork: a garbled record");
    std::string part(len, '\0');
    if (len > 0 && !read_exact(rd, part.data(), len)) return std::nullopt;
    switch (static_cast<tag>(header[0])) {
      case chunk:
        text += part;
        continue;
      case value:
        return text;
      case limit:
        return std::nullopt;
      case failure:
        throw globals::Failure(text);
      case fatal:
        throw globals::FatalError(text);
      case no_memory:
        throw std::bad_alloc();
      case other:
        throw globals::Failure("timeout_fork: the body ended with an exception that is no failure");
    }
    throw globals::Failure("timeout_fork: a garbled record");
  }
}

}  // namespace detail
}  // namespace lib
