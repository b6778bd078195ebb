#include "pure/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

#include "core/interrupt.h"
#include "core/lib_list.h"
#include "core/lib_time.h"

namespace process {

namespace {

// Children started here and not reaped yet: only these are ever signalled,
// so a pid that the system has handed to another process is never killed.
std::set<pid_t>& live_children() {
  static std::set<pid_t> s;
  return s;
}

void ignore_sigpipe() {
  static bool done = false;
  if (!done) {
    signal(SIGPIPE, SIG_IGN);
    done = true;
  }
}

[[noreturn]] void fail(const char* what) {
  int err = errno;
  throw ProcessError(std::string("open_process: ") + what + ": " + std::strerror(err));
}

void close_fd(int& fd) {
  if (fd >= 0) {
    ::close(fd);
    fd = -1;
  }
}

// Moves a descriptor above the standard ones, so that putting the pipe ends
// on 0, 1 and 2 in the child can never overwrite another pipe end.
int above_std(int fd) {
  if (fd > 2) return fd;
  int nfd = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  int err = errno;
  ::close(fd);
  errno = err;
  return nfd;
}

void make_pipe(int fds[2]) {
  if (pipe2(fds, O_CLOEXEC) != 0) fail("pipe");
  fds[0] = above_std(fds[0]);
  fds[1] = above_std(fds[1]);
  if (fds[0] < 0 || fds[1] < 0) {
    int err = errno;
    close_fd(fds[0]);
    close_fd(fds[1]);
    errno = err;
    fail("pipe");
  }
}

// Kills a child of ours with signal 9 and collects its status. A killed child
// ends at once, so the wait is short.
void kill_and_reap(int64_t pid) noexcept {
  if (pid <= 0) return;
  auto& live = live_children();
  auto it = live.find(static_cast<pid_t>(pid));
  if (it == live.end()) return;
  // The whole group first (helpers the child started), then the child
  // itself in case it had not made its group yet.
  ::kill(-static_cast<pid_t>(pid), SIGKILL);
  ::kill(static_cast<pid_t>(pid), SIGKILL);
  int status = 0;
  while (waitpid(static_cast<pid_t>(pid), &status, 0) < 0 && errno == EINTR) {
  }
  live.erase(it);
}

}  // namespace

// ---- channels ---------------------------------------------------------------

in_channel::~in_channel() {
  close();
}

void in_channel::close() {
  if (owned_ && fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

long in_channel::fill() {
  if (fd_ < 0) {
    eof_ = true;
    return 0;
  }
  char chunk[65536];
  ssize_t n = ::read(fd_, chunk, sizeof chunk);
  if (n > 0) {
    if (start_ > 0 && start_ == buf_.size()) {
      buf_.clear();
      start_ = 0;
    }
    buf_.append(chunk, static_cast<size_t>(n));
  } else if (n == 0) {
    eof_ = true;
  }
  return static_cast<long>(n);
}

long in_channel::discard() {
  if (fd_ < 0) {
    eof_ = true;
    return 0;
  }
  char chunk[4096];
  ssize_t n = ::read(fd_, chunk, sizeof chunk);
  if (n == 0) eof_ = true;
  return static_cast<long>(n);
}

bool in_channel::take_line(std::string& line) {
  size_t nl = buf_.find('\n', start_);
  if (nl == std::string::npos) {
    if (eof_ && start_ < buf_.size()) {
      line.assign(buf_, start_, std::string::npos);
      buf_.clear();
      start_ = 0;
      return true;
    }
    return false;
  }
  line.assign(buf_, start_, nl - start_);
  start_ = nl + 1;
  if (start_ == buf_.size()) {
    buf_.clear();
    start_ = 0;
  } else if (start_ > 65536) {
    buf_.erase(0, start_);
    start_ = 0;
  }
  return true;
}

bool in_channel::input_line(std::string& line) {
  while (!take_line(line)) {
    if (eof_) return false;
    if (fill() < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd pfd{fd_, POLLIN, 0};
        poll(&pfd, 1, -1);
        continue;
      }
      eof_ = true;
    }
  }
  return true;
}

out_channel::~out_channel() {
  close();
}

void out_channel::close() {
  if (owned_ && fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

long out_channel::write_some(std::string_view text) {
  if (fd_ < 0) {
    errno = EBADF;
    return -1;
  }
  ssize_t n = ::write(fd_, text.data(), text.size());
  return static_cast<long>(n);
}

void out_channel::write_all(std::string_view text) {
  while (!text.empty()) {
    long n = write_some(text);
    if (n >= 0) {
      text.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN) {
      pollfd pfd{fd_, POLLOUT, 0};
      poll(&pfd, 1, -1);
      continue;
    }
    throw ProcessError(std::string("write to child: ") + std::strerror(errno));
  }
}

// ---- records ------------------------------------------------------------------

process mk_dummy_proc(const std::string& name, const std::string& prog,
                      const std::vector<std::string>& args) {
  // Placeholders only: the program's own streams, never used through this record.
  auto own_in = std::make_shared<in_channel>(STDIN_FILENO, false);
  auto own_out = std::make_shared<out_channel>(STDOUT_FILENO, false);
  return process{name, prog, args, dummy_pid, own_in, own_out, own_in};
}

opened open_process(const std::string& prog, const std::vector<std::string>& args) {
  ignore_sigpipe();
  int in_p[2] = {-1, -1};  // child's standard input
  int out_p[2] = {-1, -1};
  int err_p[2] = {-1, -1};
  auto close_all = [&] {
    for (int* p : {in_p, out_p, err_p}) {
      close_fd(p[0]);
      close_fd(p[1]);
    }
  };
  try {
    make_pipe(out_p);
    make_pipe(in_p);
    make_pipe(err_p);
  } catch (...) {
    close_all();
    throw;
  }

  // Everything the child needs is made before the fork: after it, the child
  // only moves descriptors and executes.
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const char* file = prog.c_str();
  const pid_t parent = getpid();

  pid_t pid = fork();
  if (pid < 0) {
    int err = errno;
    close_all();
    errno = err;
    fail("fork");
  }
  if (pid == 0) {
    // Killed with us however we end, even by SIGKILL; when we are already
    // gone (the request came too late), do not start at all.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(127);
    // A group of its own: a terminal's Ctrl-C reaches us, not the solver,
    // and closing the child kills its helpers too.
    setpgid(0, 0);
    signal(SIGPIPE, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (dup2(in_p[0], STDIN_FILENO) < 0 || dup2(out_p[1], STDOUT_FILENO) < 0 ||
        dup2(err_p[1], STDERR_FILENO) < 0)
      _exit(127);
    // The pipe ends themselves are close-on-exec and vanish at execvp.
    execvp(file, argv.data());
    _exit(127);
  }

  live_children().insert(pid);
  // Also from this side, so the group exists before any kill of it.
  setpgid(pid, pid);
  close_fd(in_p[0]);
  close_fd(out_p[1]);
  close_fd(err_p[1]);
  // The parent's writing end never blocks: exchange() polls it.
  int fl = fcntl(in_p[1], F_GETFL);
  if (fl >= 0) fcntl(in_p[1], F_SETFL, fl | O_NONBLOCK);
  opened o{std::make_shared<in_channel>(out_p[0], true),
           std::make_shared<out_channel>(in_p[1], true),
           std::make_shared<in_channel>(err_p[0], true), static_cast<int64_t>(pid)};
  return o;
}

process start_process(const std::string& name, const std::string& prog,
                      const std::vector<std::string>& args) {
  opened o;
  try {
    o = open_process(prog, args);
  } catch (...) {
    std::fflush(stdout);
    std::fflush(stderr);
    throw;
  }
  return process{name, prog, args, o.pid, o.out, o.in, o.err};
}

void close_process(const process& p) noexcept {
  if (p.proc_pid == dummy_pid) return;
  // Closing the channels cannot fail here (they are closed at most once and
  // errors of close() are ignored), so the fall-back of closing only the
  // output and killing is the same path.
  if (p.proc_stdin) {
    p.proc_stdin->flush();
    p.proc_stdin->close();
  }
  if (p.proc_stderr) p.proc_stderr->close();
  if (p.proc_stdout) p.proc_stdout->close();
  kill_and_reap(p.proc_pid);
}

void stop_process(const process& p) noexcept {
  close_process(p);
}

process restart_process(const process& p) {
  close_process(p);
  return start_process(p.proc_name, p.proc_prog, p.proc_args);
}

void send_input(const process& p, std::string_view text) {
  if (p.proc_pid == dummy_pid) throw ProcessError("send_input: the process is not started");
  p.proc_stdin->write_all(text);
  p.proc_stdin->flush();
}

std::string read_output(const process& p) {
  std::string out;
  bool first = true;
  exchange(p, {}, [&](const std::string& line) {
    if (!first) out += '\n';
    out += lib::trim(line);
    first = false;
    return false;
  });
  return out;
}

bool check_proc_alive(const process& p) {
  if (p.proc_pid <= 0) return false;
  pid_t pid = static_cast<pid_t>(p.proc_pid);
  auto& live = live_children();
  if (live.count(pid) != 0) {
    int status = 0;
    pid_t r;
    do {
      r = waitpid(pid, &status, WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == 0) return true;
    live.erase(pid);  // it has ended (and is now reaped)
    return false;
  }
  return ::kill(pid, 0) == 0 || errno == EPERM;
}

exchange_result exchange(const process& p, std::string_view input,
                         const std::function<bool(const std::string&)>& on_line,
                         const exchange_limits& limits) {
  exchange_result res;
  if (p.proc_pid == dummy_pid || !p.proc_stdout) {
    res.eof = true;
    res.write_failed = !input.empty();
    return res;
  }
  in_channel& out = *p.proc_stdout;
  in_channel* err = p.proc_stderr.get();
  out_channel* in = p.proc_stdin.get();
  std::string line;
  const double deadline = limits.seconds > 0 ? lib::get_time() + limits.seconds : 0;
  size_t taken = 0;  // output bytes handed out as lines
  auto over_size = [&] {
    return limits.max_output > 0 && taken + out.pending() > limits.max_output;
  };
  auto give = [&] {
    while (out.take_line(line)) {
      taken += line.size() + 1;
      if (on_line(line)) {
        res.done = true;
        return;
      }
    }
  };

  // Lines that arrived before (for example after an earlier answer) are read first.
  give();

  // Waits are cut into slices so that a stop signal that arrives just
  // before a wait is noticed soon.
  constexpr int slice_ms = 100;
  while (!res.done) {
    interrupt::check();
    if (over_size()) {
      res.too_large = true;
      break;
    }
    int wait_ms = slice_ms;
    if (deadline > 0) {
      double left = deadline - lib::get_time();
      if (left <= 0) {
        res.timed_out = true;
        break;
      }
      wait_ms = std::min(slice_ms, static_cast<int>(left * 1000) + 1);
    }
    pollfd fds[3];
    int n = 0;
    int i_out = -1;
    int i_err = -1;
    int i_in = -1;
    if (!out.at_eof() && out.is_open()) {
      i_out = n;
      fds[n++] = {out.fd(), POLLIN, 0};
    } else {
      res.eof = true;
      break;
    }
    if (err != nullptr && err != &out && !err->at_eof() && err->is_open()) {
      i_err = n;
      fds[n++] = {err->fd(), POLLIN, 0};
    }
    if (!input.empty()) {
      if (in == nullptr || !in->is_open()) {
        res.write_failed = true;
        input = {};
      } else {
        i_in = n;
        fds[n++] = {in->fd(), POLLOUT, 0};
      }
    }
    int r = poll(fds, static_cast<nfds_t>(n), wait_ms);
    if (r < 0) {
      if (errno == EINTR) continue;
      res.eof = true;
      break;
    }
    if (r == 0) continue;
    if (i_in >= 0 && fds[i_in].revents != 0) {
      if (fds[i_in].revents & (POLLERR | POLLHUP | POLLNVAL)) {
        res.write_failed = true;
        input = {};
      } else {
        long w = in->write_some(input);
        if (w > 0) {
          input.remove_prefix(static_cast<size_t>(w));
        } else if (w < 0 && errno != EINTR && errno != EAGAIN) {
          res.write_failed = true;
          input = {};
        }
      }
    }
    if (i_err >= 0 && fds[i_err].revents != 0) {
      if (err->discard() < 0 && errno != EINTR && errno != EAGAIN) err->close();
    }
    if (i_out >= 0 && fds[i_out].revents != 0) {
      long got = out.fill();
      if (got < 0 && errno != EINTR && errno != EAGAIN) {
        res.eof = true;
        break;
      }
      give();
      if (!res.done && out.at_eof()) {
        res.eof = true;
        break;
      }
    }
  }
  return res;
}

}  // namespace process
