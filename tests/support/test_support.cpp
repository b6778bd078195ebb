/*
 * Test helpers that run a program with its standard input, output and error on pipes, find
 * executables on PATH, and make temporary folders that are removed when the test process ends.
 * run_program feeds the given input and drains both outputs in one poll loop, so neither side
 * blocks on a full pipe, then waits for the child and returns its output and status. Each folder
 * from make_temp_dir goes into a process-wide list, which remove_temp_dirs or the list's
 * destructor deletes.
 */
#include "support/test_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace testsupport {

namespace {

// Setting fd to -1 marks the slot as finished, so the poll loop below stops watching it.
void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

RunResult run_program(const std::vector<std::string>& argv, const std::string& input,
                      const std::string& workdir) {
  int in_pipe[2], out_pipe[2], err_pipe[2];
  if (::pipe(in_pipe) || ::pipe(out_pipe) || ::pipe(err_pipe)) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, in_pipe[0], 0);
  posix_spawn_file_actions_adddup2(&fa, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&fa, err_pipe[1], 2);
  // The child must drop every original pipe end after the dup2 calls; a copy of in_pipe[1] left
  // open in the child would keep it from ever seeing end of input.
  for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]})
    posix_spawn_file_actions_addclose(&fa, fd);
  if (!workdir.empty()) posix_spawn_file_actions_addchdir_np(&fa, workdir.c_str());
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  ::close(in_pipe[0]);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  if (rc != 0) {
    ::close(in_pipe[1]);
    ::close(out_pipe[0]);
    ::close(err_pipe[0]);
    throw std::runtime_error("cannot start " + argv[0]);
  }
  RunResult r;
  int fds[3] = {in_pipe[1], out_pipe[0], err_pipe[0]};
  ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
  size_t written = 0;
  // With no input, stdin is closed at once so the child reads end of file right away.
  if (input.empty()) close_fd(fds[0]);
  while (fds[0] >= 0 || fds[1] >= 0 || fds[2] >= 0) {
    pollfd p[3];
    int n = 0;
    int which[3];
    if (fds[0] >= 0) { p[n] = {fds[0], POLLOUT, 0}; which[n++] = 0; }
    if (fds[1] >= 0) { p[n] = {fds[1], POLLIN, 0}; which[n++] = 1; }
    if (fds[2] >= 0) { p[n] = {fds[2], POLLIN, 0}; which[n++] = 2; }
    // Any poll error other than EINTR ends the loop, and whatever was collected is returned.
    if (::poll(p, n, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < n; ++i) {
      if (!p[i].revents) continue;
      int w = which[i];
      if (w == 0) {
        ssize_t k = ::write(fds[0], input.data() + written, input.size() - written);
        if (k > 0) written += static_cast<size_t>(k);
        // A write error other than EAGAIN, such as the child closing its stdin, stops feeding the
        // rest of the input.
        if (k < 0 && errno != EAGAIN) close_fd(fds[0]);
        // Closing after the last byte gives the child end of file on stdin.
        if (written == input.size()) close_fd(fds[0]);
      } else {
        char buf[4096];
        ssize_t k = ::read(fds[w], buf, sizeof buf);
        // A read of 0 means end of file, and a read below 0 is an error; either one retires that
        // stream.
        if (k <= 0) {
          close_fd(fds[w]);
        } else {
          (w == 1 ? r.out : r.err).append(buf, static_cast<size_t>(k));
        }
      }
    }
  }
  int st = 0;
  while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
  }
  // A normal exit gives its exit code; death by a signal gives 128 plus the signal number, so
  // signal 9 gives 137.
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  return r;
}

RunResult run_talvenor(const std::vector<std::string>& args, const std::string& input,
                       const std::string& workdir) {
  // The fixed binary path becomes argv[0], and the caller's arguments follow it.
  std::vector<std::string> argv{TALVENOR_BIN};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_program(argv, input, workdir);
}

std::string talvenor_bin() {
  return TALVENOR_BIN;
}

std::string find_in_path(const std::string& name) {
  const char* env = std::getenv("PATH");
  std::string path = env != nullptr ? env : "";
  size_t start = 0;
  // Using <= also visits an empty last entry, and an empty entry means the current folder: PATH
  // "/bin::/usr/bin" checks /bin/name, ./name and /usr/bin/name in turn; if none is executable the
  // result is "".
  while (start <= path.size()) {
    size_t colon = path.find(':', start);
    if (colon == std::string::npos) colon = path.size();
    std::string dir = path.substr(start, colon - start);
    std::string file = (dir.empty() ? std::string(".") : dir) + "/" + name;
    if (::access(file.c_str(), X_OK) == 0) return file;
    start = colon + 1;
  }
  return "";
}

namespace {
// A run of the suite makes a few hundred folders: each goes when the test
// program that made it ends. Only that process removes them, so a child
// leaving through exit() cannot take them from under its parent.
struct made_folders {
  // Set when temp_folders is first called, this records the process that owns the list.
  pid_t owner = ::getpid();
  std::vector<std::string> paths;
  void remove() {
    if (::getpid() != owner) return;
    for (const std::string& p : paths) {
      std::error_code ec;
      std::filesystem::remove_all(p, ec);
    }
    paths.clear();
  }
  ~made_folders() { remove(); }
};

made_folders& temp_folders() {
  static made_folders folders;
  return folders;
}
}  // namespace

std::string make_temp_dir() {
  const char* base = std::getenv("TMPDIR");
  // An unset or empty TMPDIR falls back to /tmp; mkdtemp rewrites the XXXXXX in place, so the
  // template needs a writable buffer.
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/talvenor-test-XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (!::mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
  temp_folders().paths.emplace_back(buf.data());
  return std::string(buf.data());
}

// Deletes the folders early and empties the list, so the destructor has nothing left to remove.
void remove_temp_dirs() {
  temp_folders().remove();
}

std::vector<std::string> dir_entries(const std::string& dir) {
  std::vector<std::string> r;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (const dirent* e = ::readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") r.push_back(n);
    }
    ::closedir(d);
  }
  // Names are sorted so tests can compare listings in a fixed order; a folder that cannot be
  // opened gives an empty list.
  std::sort(r.begin(), r.end());
  return r;
}

void write_file(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << text;
}

std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

}  // namespace testsupport
