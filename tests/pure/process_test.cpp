// Child processes over pipes: starting, reading, closing, liveness, and the
// exchange that writes a large input while reading the answer.
#include "pure/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"

namespace {

int count_open_fds() {
  int n = 0;
  DIR* d = opendir("/proc/self/fd");
  if (d == nullptr) return -1;
  while (readdir(d) != nullptr) ++n;
  closedir(d);
  return n;
}

std::string make_script(const std::string& dir, const std::string& name, const std::string& body) {
  std::string path = dir + "/" + name;
  testsupport::write_file(path, "#!/bin/sh\n" + body);
  chmod(path.c_str(), 0755);
  return path;
}

bool reaped(int64_t pid) {
  errno = 0;
  return waitpid(static_cast<pid_t>(pid), nullptr, WNOHANG) < 0 && errno == ECHILD;
}

TEST(Process, DummyRecordIsLeftAlone) {
  process::process p = process::mk_dummy_proc("Z3", "z3", {"z3", "-smt2"});
  EXPECT_EQ(p.proc_pid, process::dummy_pid);
  EXPECT_EQ(p.proc_pid, -1000);
  EXPECT_EQ(p.proc_name, "Z3");
  EXPECT_EQ(p.proc_args, (std::vector<std::string>{"z3", "-smt2"}));
  process::close_process(p);
  // The program's own streams stay open.
  EXPECT_NE(fcntl(STDIN_FILENO, F_GETFD), -1);
  EXPECT_NE(fcntl(STDOUT_FILENO, F_GETFD), -1);
  EXPECT_FALSE(process::check_proc_alive(p));
}

TEST(Process, MissingProgramExitsWith127) {
  process::process p =
      process::start_process("x", "talvenor-no-such-program", {"talvenor-no-such-program"});
  EXPECT_GT(p.proc_pid, 0);
  EXPECT_EQ(process::read_output(p), "");
  int status = 0;
  ASSERT_EQ(waitpid(static_cast<pid_t>(p.proc_pid), &status, 0), p.proc_pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 127);
}

TEST(Process, ReadOutputTrimsAndJoins) {
  // Three lines: blanks around a letter, an empty line, a letter.
  process::process p = process::start_process("printf", "printf", {"printf", "  a \t\n\nb\n"});
  EXPECT_EQ(process::read_output(p), "a\n\nb");
  process::close_process(p);
}

TEST(Process, ArgumentsReachTheProgramUnchanged) {
  // No shell between: quotes, blanks and semicolons are plain text.
  process::process p =
      process::start_process("echo", "echo", {"echo", "a b", "'c'; echo d", "$HOME"});
  EXPECT_EQ(process::read_output(p), "a b 'c'; echo d $HOME");
  process::close_process(p);
}

TEST(Process, CloseKillsAndReapsWithoutLeakingDescriptors) {
  int before = count_open_fds();
  process::process p = process::start_process("cat", "cat", {"cat"});
  EXPECT_TRUE(process::check_proc_alive(p));
  process::close_process(p);
  EXPECT_TRUE(reaped(p.proc_pid));
  EXPECT_FALSE(process::check_proc_alive(p));
  // A second close of the same (now dead) record signals nothing and is harmless.
  process::close_process(p);
  p = {};
  EXPECT_EQ(count_open_fds(), before);
}

TEST(Process, AliveIsExactNotASubstring) {
  process::process p = process::start_process("cat", "cat", {"cat"});
  ASSERT_TRUE(process::check_proc_alive(p));
  // A pid whose decimal text contains the live child's pid but names no process.
  process::process other = p;
  bool tried = false;
  for (int d = 0; d < 10 && !tried; ++d) {
    other.proc_pid = p.proc_pid * 10 + d;
    if (kill(static_cast<pid_t>(other.proc_pid), 0) != 0 && errno == ESRCH) tried = true;
  }
  if (tried) {
    EXPECT_FALSE(process::check_proc_alive(other));
  }
  process::close_process(p);
}

TEST(Process, ChildThatEndedIsNotAlive) {
  process::process p = process::start_process("true", "true", {"true"});
  EXPECT_EQ(process::read_output(p), "");
  bool alive = true;
  for (int i = 0; i < 200 && alive; ++i) {
    alive = process::check_proc_alive(p);
    if (alive) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_FALSE(alive);
  EXPECT_TRUE(reaped(p.proc_pid));
  process::close_process(p);  // must not signal the reaped pid
}

TEST(Process, RestartGivesANewChildWithTheSameCommand) {
  process::process p = process::start_process("cat", "cat", {"cat"});
  process::process q = process::restart_process(p);
  EXPECT_NE(q.proc_pid, p.proc_pid);
  EXPECT_EQ(q.proc_name, "cat");
  EXPECT_EQ(q.proc_prog, "cat");
  EXPECT_EQ(q.proc_args, p.proc_args);
  EXPECT_TRUE(reaped(p.proc_pid));
  EXPECT_TRUE(process::check_proc_alive(q));
  process::close_process(q);
}

TEST(Process, ExchangeWritesLargeInputWhileReading) {
  // cat answers as it reads: writing everything first would fill both pipes.
  process::process p = process::start_process("cat", "cat", {"cat"});
  std::string input;
  for (int i = 0; i < 100000; ++i) input += "line " + std::to_string(i) + "\n";
  input += "END\n";
  size_t lines = 0;
  auto r = process::exchange(p, input, [&](const std::string& l) {
    ++lines;
    return l == "END";
  });
  EXPECT_TRUE(r.done);
  EXPECT_FALSE(r.write_failed);
  EXPECT_EQ(lines, 100001u);
  process::close_process(p);
}

TEST(Process, StandardErrorIsDrained) {
  std::string dir = testsupport::make_temp_dir();
  // A megabyte on standard error before the answer: undrained, the child blocks.
  std::string prog =
      make_script(dir, "noisy", "head -c 1000000 /dev/zero | tr '\\000' x >&2\necho done\n");
  process::process p = process::start_process("noisy", prog, {prog});
  EXPECT_EQ(process::read_output(p), "done");
  process::close_process(p);
}

TEST(Process, WritingToADeadChildFailsWithoutEndingTheRun) {
  process::process p = process::start_process("true", "true", {"true"});
  EXPECT_EQ(process::read_output(p), "");
  std::string big(1 << 20, 'x');
  EXPECT_THROW(process::send_input(p, big), process::ProcessError);
  auto r = process::exchange(p, big, [](const std::string&) { return false; });
  EXPECT_FALSE(r.done);
  EXPECT_TRUE(r.eof);
  process::close_process(p);
}

}  // namespace
