// The run as a careless or hostile user meets it: stop signals while the
// solver works, exports onto files that must survive, inputs that never end
// and results that cannot be written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <thread>
#include <vector>

#include "core/errors.h"
#include "core/file_write.h"
#include "core/globals.h"
#include "core/interrupt.h"
#include "frontend/syntax/parser.h"
#include "prover/program_fixture.h"
#include "support/test_support.h"

extern char** environ;

namespace {

const std::string list_ss = std::string(TALVENOR_SOURCE_DIR) + "/examples/list.ss";

// The prover started in the background in `dir`, with `path_first` first on
// PATH, standard output on `out_fd` and standard input on `in_fd` (/dev/null
// when not given); standard error goes to the file "stderr" in `dir`.
pid_t spawn_talvenor(const std::vector<std::string>& args, const std::string& dir,
                     const std::string& path_first = "", int out_fd = -1, int in_fd = -1) {
  std::vector<std::string> argv{testsupport::talvenor_bin()};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> av;
  for (auto& a : argv) av.push_back(a.data());
  av.push_back(nullptr);
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e)
    if (std::string(*e).rfind("PATH=", 0) != 0) env.emplace_back(*e);
  const char* path = std::getenv("PATH");
  env.push_back("PATH=" + (path_first.empty() ? "" : path_first + ":") + (path ? path : ""));
  std::vector<char*> ev;
  for (auto& e : env) ev.push_back(e.data());
  ev.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (in_fd >= 0)
    posix_spawn_file_actions_adddup2(&fa, in_fd, 0);
  else
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  if (out_fd >= 0)
    posix_spawn_file_actions_adddup2(&fa, out_fd, 1);
  else
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, (dir + "/stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
  pid_t pid = -1;
  int rc = posix_spawn(&pid, av[0], &fa, nullptr, av.data(), ev.data());
  posix_spawn_file_actions_destroy(&fa);
  return rc == 0 ? pid : -1;
}

// The wait status, or -1 when the process has not ended within `secs`.
int wait_for(pid_t pid, double secs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(secs);
  int st = 0;
  while (std::chrono::steady_clock::now() < end) {
    pid_t r = waitpid(pid, &st, WNOHANG);
    if (r == pid) return st;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return -1;
}

// Waits for the prover to end within `secs`; one that does not is killed.
// Its status, and whether it ended by itself.
std::pair<int, bool> end_within(pid_t prover, double secs) {
  int st = wait_for(prover, secs);
  if (st != -1) return {st, true};
  kill(prover, SIGKILL);
  waitpid(prover, &st, 0);
  return {st, false};
}

// Running means neither gone nor a zombie waiting for a parent to reap it.
bool running(pid_t pid) {
  std::string stat = testsupport::read_file("/proc/" + std::to_string(pid) + "/stat");
  if (stat.empty()) return false;
  size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

bool gone_within(pid_t pid, double secs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(secs);
  while (std::chrono::steady_clock::now() < end) {
    if (!running(pid)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return !running(pid);
}

using testsupport::dir_entries;

// ---- stop signals ----------------------------------------------------------------

// A stand-in solver that notes its pid and then never answers keeps the
// prover waiting in an exchange. Whatever signal ends the prover, the solver
// must not outlive it; the catchable ones end the run with that signal.
TEST(Signals, NoSolverOutlivesTheProver) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGKILL}) {
    SCOPED_TRACE(strsignal(sig));
    std::string dir = testsupport::make_temp_dir();
    testsupport::write_file(dir + "/z3", "#!/bin/sh\necho $$ >> " + dir +
                                             "/solver.pid\nexec sleep 60\n");
    chmod((dir + "/z3").c_str(), 0755);
    pid_t prover = spawn_talvenor({list_ss}, dir, dir);
    ASSERT_GT(prover, 0);
    std::string pid_text;
    for (int i = 0; i < 500 && pid_text.empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      pid_text = testsupport::read_file(dir + "/solver.pid");
    }
    ASSERT_FALSE(pid_text.empty()) << "the solver never started";
    const pid_t solver = static_cast<pid_t>(std::stol(pid_text));
    ASSERT_TRUE(running(solver));
    kill(prover, sig);
    auto [st, ended] = end_within(prover, 5);
    if (!ended) ADD_FAILURE() << "the prover did not stop";
    EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == sig) << st;
    EXPECT_TRUE(gone_within(solver, 3)) << "solver " << solver << " outlived the prover";
    if (running(solver)) kill(solver, SIGKILL);
  }
}

// No process of the group led by `pgid` is left within `secs`.
bool group_gone_within(pid_t pgid, double secs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(secs);
  while (std::chrono::steady_clock::now() < end) {
    if (kill(-pgid, 0) != 0 && errno == ESRCH) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

std::vector<pid_t> pids_in(const std::string& file) {
  std::vector<pid_t> pids;
  std::string text = testsupport::read_file(file);
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    if (nl > start) pids.push_back(static_cast<pid_t>(std::stol(text.substr(start, nl - start))));
    start = nl + 1;
  }
  return pids;
}

// A stand-in "z3" in `dir`: the shell `body`, with the real solver in
// $REAL. It notes its pid, which leads the group of everything it starts.
void write_standin(const std::string& dir, const std::string& body) {
  const std::string real = testsupport::find_in_path("z3");
  ASSERT_FALSE(real.empty());
  testsupport::write_file(dir + "/z3", "#!/bin/sh\necho $$ >> " + dir + "/solver.pid\nREAL='" +
                                           real + "'\n" + body);
  chmod((dir + "/z3").c_str(), 0755);
}

// A stop signal while the interactive search waits for the user's choice
// on an input that stays open and silent ends the run at once, with the
// signal, and takes the solver along.
TEST(Signals, StopWhileWaitingForAnInteractiveAnswer) {
  std::string dir = testsupport::make_temp_dir();
  write_standin(dir, "exec \"$REAL\" \"$@\"\n");
  testsupport::write_file(
      dir + "/ls.ss",
      program_fixture::kLists + "checkentail ls(x, y) * y -> node{null} |- ls(x, null);\n");
  int in[2];  // the prover's standard input: open, and nothing is ever written
  ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
  int out = open((dir + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(out, 0);
  pid_t prover = spawn_talvenor({"-i", "ls.ss"}, dir, dir, out, in[0]);
  close(out);
  close(in[0]);
  ASSERT_GT(prover, 0);
  // the search has begun once the check is announced; then it asks at once
  for (int i = 0; i < 500; ++i) {
    if (testsupport::read_file(dir + "/out").find("[+] CheckEntail") != std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_TRUE(running(prover)) << "the run ended without waiting for an answer";
  kill(prover, SIGTERM);
  auto [st, ended] = end_within(prover, 2.0);
  if (!ended) ADD_FAILURE() << "the prover went on waiting for input after SIGTERM";
  close(in[1]);
  EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGTERM) << st;
  for (pid_t solver : pids_in(dir + "/solver.pid"))
    EXPECT_TRUE(gone_within(solver, 1)) << "solver " << solver << " outlived the prover";
}

// A long left side is looked at for a counter-model before the search, and
// the look's every step grows with the atoms; a stop signal during it ends
// the run within moments all the same, and takes the solver along.
TEST(Signals, StopDuringTheLookAtALongLeftSide) {
  std::string dir = testsupport::make_temp_dir();
  write_standin(dir, "exec \"$REAL\" \"$@\"\n");
  std::string chain;
  const int cells = 1000;
  for (int i = 1; i <= cells; ++i)
    chain += (i > 1 ? " * x" : "x") + std::to_string(i) + " -> node{" +
             (i < cells ? "x" + std::to_string(i + 1) : std::string("null")) + "}";
  testsupport::write_file(dir + "/cells.ss",
                          "data node { node next; };\n"
                          "pred ls(x, y) := x = y \\/ (exists u. x -> node{u} * ls(u, y));\n"
                          "checkentail " + chain + " |- ls(x1, null);\n");
  int out = open((dir + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(out, 0);
  pid_t prover = spawn_talvenor({"cells.ss"}, dir, dir, out);
  close(out);
  ASSERT_GT(prover, 0);
  for (int i = 0; i < 500; ++i) {
    if (testsupport::read_file(dir + "/out").find("[+] CheckEntail") != std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ASSERT_TRUE(running(prover)) << "the check ended before the signal";
  kill(prover, SIGTERM);
  auto [st, ended] = end_within(prover, 2.0);
  if (!ended) ADD_FAILURE() << "the prover went on for more than 2 s after SIGTERM";
  EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGTERM) << st;
  EXPECT_EQ(testsupport::read_file(dir + "/out").find("==> Result"), std::string::npos);
  for (pid_t solver : pids_in(dir + "/solver.pid"))
    EXPECT_TRUE(gone_within(solver, 1)) << "solver " << solver << " outlived the prover";
}

// ---- solvers that misbehave ---------------------------------------------------------

struct RunOutcome {
  int status = -1;  // exit status, or 128 + signal
  std::string out;
  std::string err;
  double seconds = 0;
};

// The prover run in `dir` with the stand-in "z3" of `dir` first on PATH.
RunOutcome run_with_standin(const std::vector<std::string>& args, const std::string& dir,
                            double limit) {
  RunOutcome r;
  int out = open((dir + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = spawn_talvenor(args, dir, dir, out);
  close(out);
  if (pid <= 0) return r;
  int st = wait_for(pid, limit);
  if (st == -1) {
    kill(pid, SIGKILL);
    waitpid(pid, &st, 0);
    ADD_FAILURE() << "the run did not end within " << limit << " s";
  }
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  r.out = testsupport::read_file(dir + "/out");
  r.err = testsupport::read_file(dir + "/stderr");
  return r;
}


std::vector<std::string> results(const std::string& out) {
  std::vector<std::string> rs;
  const std::string tag = " ==> Result: ";
  for (size_t p = out.find(tag); p != std::string::npos; p = out.find(tag, p + 1))
    rs.push_back(out.substr(p + tag.size(), out.find('\n', p) - p - tag.size()));
  return rs;
}

// Relays to the real solver that, from its sixth answer on, add a stray
// "unsat" line after each answer's end marker: 5 ms later, or just as the
// next query arrives (before it reaches the solver). Read as the answer of a
// later query, the stray would refute a counter-example.
TEST(SolverStandIns, LateStrayLinesChangeNoAnswer) {
  struct Case {
    std::string name;
    std::string body;
  };
  const std::vector<Case> cases = {
      {"5 ms after the end marker", R"("$REAL" "$@" | {
  n=0
  while IFS= read -r line; do
    printf '%s\n' "$line"
    case "$line" in
      Z3EOF*) n=$((n + 1)); if [ $n -ge 6 ]; then (sleep 0.005; echo unsat) & fi;;
    esac
  done
}
)"},
      {"as the next query arrives", R"(owe="$(dirname "$0")/owe"
exec 3>&1
while IFS= read -r line; do
  if [ -e "$owe" ]; then rm -f "$owe"; echo unsat >&3; fi
  printf '%s\n' "$line"
done | "$REAL" "$@" | {
  n=0
  while IFS= read -r line; do
    case "$line" in Z3EOF*) n=$((n + 1)); if [ $n -ge 6 ]; then : > "$owe"; fi;; esac
    printf '%s\n' "$line"
  done
}
)"},
  };
  // None of these is valid: each has a model of the left side (cells at
  // distinct addresses, x = 1, y = 1 or y = 5) that is no model of the right.
  const std::string invalid =
      "data node { node next; };\n"
      "data cell { int v; };\n"
      "checkentail x -> node{y} |- emp;\n"
      "checkentail emp |- x -> node{y};\n"
      "checkentail x > 0 |- x > 1;\n"
      "checkentail x -> node{y} * y -> node{z} |- x -> node{z};\n"
      "checkentail x -> node{y} |- y -> node{x};\n"
      "checkentail x = 1 |- x = 2;\n"
      "checkentail x -> cell{v} & v = 1 |- x -> cell{v} & v = 2;\n"
      "checkentail x -> node{null} |- x -> node{y} & y != null;\n";
  // The facts of predicate definitions: an inductive case chosen by "x!=y"
  // or "0<n", which the base case (x = y; n = 0) does not imply, keeps that
  // condition among its excluded-middle cases.
  const std::string preds =
      program_fixture::kLists +
      "pred lsn(x, n) := emp & n = 0 \\/ (exists u. x -> node{u} * lsn(u, n - 1) & 0 < n);\n";
  const std::string plain_dir = testsupport::make_temp_dir();
  testsupport::write_file(plain_dir + "/preds.ss", preds);
  const testsupport::RunResult plain =
      testsupport::run_talvenor({"-d", "-pd", "preds.ss"}, "", plain_dir);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string dir = testsupport::make_temp_dir();
    write_standin(dir, c.body);
    testsupport::write_file(dir + "/invalid.ss", invalid);
    testsupport::write_file(dir + "/preds.ss", preds);

    RunOutcome r = run_with_standin({"invalid.ss"}, dir, 120);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(results(r.out), std::vector<std::string>(8, "Invalid")) << r.out;

    RunOutcome facts = run_with_standin({"-d", "-pd", "preds.ss"}, dir, 120);
    EXPECT_EQ(facts.status, 0) << facts.err;
    std::vector<std::string> emid;
    const std::string tag = " ++ view emid cases: ";
    for (size_t p = facts.out.find(tag); p != std::string::npos; p = facts.out.find(tag, p + 1))
      emid.push_back(facts.out.substr(p + tag.size(), 5));
    EXPECT_EQ(emid, (std::vector<std::string>{"[x!=y", "[0<n,"})) << facts.out;
    // and everything else as the plain solver has it
    EXPECT_EQ(facts.out, plain.out);
  }
}

// Each new solver answers one query and then never again: every lost
// exchange costs its 10 s bound, so after three of them the run ends with
// the error, within about a minute, and leaves no solver behind.
TEST(SolverStandIns, SolverThatStallsAfterEachStartEndsTheRun) {
  std::string dir = testsupport::make_temp_dir();
  write_standin(dir, R"("$REAL" "$@" | {
  n=0
  while IFS= read -r line; do
    if [ $n -lt 1 ]; then printf '%s\n' "$line"; fi
    case "$line" in Z3EOF*) n=$((n + 1));; esac
  done
}
)");
  testsupport::write_file(dir + "/small.ss",
                          "data node { node next; };\n"
                          "checkentail x -> node{y} |- emp;\n"
                          "checkentail emp |- x -> node{y};\n"
                          "checkentail x > 0 |- x > 1;\n"
                          "checkentail x = 1 |- x > 0;\n");
  RunOutcome r = run_with_standin({"small.ss"}, dir, 120);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "Error: Z3 does not work: it failed 3 times with only 2 answers in between (no answer "
            "within 10 seconds)\n");
  EXPECT_LT(r.seconds, 60.0);
  const std::vector<pid_t> solvers = pids_in(dir + "/solver.pid");
  EXPECT_EQ(solvers.size(), 3u);
  for (pid_t solver : solvers)
    EXPECT_TRUE(group_gone_within(solver, 3)) << "solver " << solver << " outlived the prover";
}

// ---- exports ------------------------------------------------------------------------

struct ExportDir : ::testing::Test {
  void SetUp() override {
    dir = testsupport::make_temp_dir();
    source = testsupport::read_file(list_ss);
    testsupport::write_file(dir + "/list.ss", source);
  }
  std::string dir;
  std::string source;
};

TEST_F(ExportDir, OntoItsOwnSourceIsRefused) {
  symlink("list.ss", (dir + "/alias.ss").c_str());
  // the same file under its own name, another spelling and a link to it
  for (const std::string& target :
       std::vector<std::string>{"list.ss", "./list.ss", dir + "/list.ss", "alias.ss"}) {
    for (const std::string opt : {"-smt", "-mirvo"}) {
      SCOPED_TRACE(opt + " " + target);
      testsupport::RunResult r = testsupport::run_talvenor({opt, target, "list.ss"}, "", dir);
      EXPECT_EQ(r.status, 1);
      EXPECT_NE(r.err.find("Error: " + target + ": is the source file list.ss of this run"),
                std::string::npos)
          << r.err;
      EXPECT_EQ(testsupport::read_file(dir + "/list.ss"), source);
    }
  }
  EXPECT_EQ(dir_entries(dir), (std::vector<std::string>{"alias.ss", "list.ss"}));
}

TEST_F(ExportDir, CyclistPairIsWrittenBothOrNeither) {
  testsupport::write_file(dir + "/list.ss.tst", "old tst\n");
  mkdir((dir + "/list.ss.defs").c_str(), 0755);  // cannot be replaced by a file
  testsupport::RunResult r = testsupport::run_talvenor({"-cyclist", "list.ss"}, "", dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("list.ss.defs: Is a directory"), std::string::npos) << r.err;
  EXPECT_EQ(testsupport::read_file(dir + "/list.ss.tst"), "old tst\n");
  EXPECT_EQ(dir_entries(dir), (std::vector<std::string>{"list.ss", "list.ss.defs", "list.ss.tst"}));

  // with both targets writable both are replaced
  rmdir((dir + "/list.ss.defs").c_str());
  r = testsupport::run_talvenor({"-cyclist", "list.ss"}, "", dir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(testsupport::read_file(dir + "/list.ss.tst"), "old tst\n");
  EXPECT_NE(testsupport::read_file(dir + "/list.ss.defs").find("ls {"), std::string::npos);
}

// A stop signal during an export leaves the targets as they were and no
// temporary file behind.
TEST_F(ExportDir, InterruptedExportLeavesNoTemporary) {
  const std::string big(8u << 20, 'x');
  testsupport::write_file(dir + "/a.tst", "old a\n");
  for (int round = 0; round < 2; ++round) {
    interrupt::install_handlers();
    raise(SIGTERM);  // recorded only; noticed at the export's next safe point
    ASSERT_EQ(interrupt::pending_signal(), SIGTERM);
    try {
      if (round == 0)
        file_write::write_whole(dir + "/a.tst", big);
      else
        file_write::write_all_or_none({{dir + "/a.tst", big}, {dir + "/a.defs", big}});
      ADD_FAILURE() << "the export did not notice the signal";
    } catch (const interrupt::Interrupted& e) {
      EXPECT_EQ(e.signal, SIGTERM);
    }
    interrupt::clear();
    EXPECT_EQ(testsupport::read_file(dir + "/a.tst"), "old a\n");
    EXPECT_EQ(dir_entries(dir), (std::vector<std::string>{"a.tst", "list.ss"}));
  }
}

// A target the user may not write is refused as a shell redirection would
// refuse it, even in a folder that would let it be replaced. As root the
// prover runs as "nobody" on a target of root's.
TEST_F(ExportDir, WriteProtectedTargetOfAnotherUserIsRefused) {
  const bool root = geteuid() == 0;
  const std::string target = dir + "/out.smt2";
  testsupport::write_file(target, "keep me\n");
  chmod(target.c_str(), 0444);
  chmod((dir + "/list.ss").c_str(), 0644);
  const uid_t nobody = 65534;
  if (root) chown(dir.c_str(), nobody, nobody);  // the folder is the user's own
  std::vector<std::string> argv{testsupport::talvenor_bin(), "-smt", "out.smt2", "list.ss"};
  std::string err_file = dir + "/../" + dir.substr(dir.rfind('/') + 1) + ".err";
  pid_t pid = fork();
  if (pid == 0) {
    int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (root && (setgid(nobody) != 0 || setuid(nobody) != 0)) _exit(99);
    if (chdir(dir.c_str()) != 0) _exit(98);
    dup2(err, 2);
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    std::vector<char*> av;
    for (auto& a : argv) av.push_back(a.data());
    av.push_back(nullptr);
    execv(av[0], av.data());
    _exit(97);
  }
  int st = 0;
  waitpid(pid, &st, 0);
  ASSERT_TRUE(WIFEXITED(st));
  EXPECT_EQ(WEXITSTATUS(st), 1);
  std::string err = testsupport::read_file(err_file);
  unlink(err_file.c_str());
  EXPECT_NE(err.find("out.smt2: Permission denied"), std::string::npos) << err;
  EXPECT_EQ(testsupport::read_file(target), "keep me\n");
  EXPECT_EQ(dir_entries(dir), (std::vector<std::string>{"list.ss", "out.smt2"}));
}

// ---- inputs and outputs ---------------------------------------------------------------

TEST(Inputs, EndlessOrOversizedInputsAreRefusedNamingTheFile) {
  const auto start = std::chrono::steady_clock::now();
  testsupport::RunResult r = testsupport::run_talvenor({"/dev/zero"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Error: /dev/zero: not a regular file\n");
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5.0);

  std::string dir = testsupport::make_temp_dir();
  testsupport::write_file(dir + "/big.ss", std::string(100, ' '));
  const int64_t saved = parser::max_source_bytes;
  parser::max_source_bytes = 99;
  EXPECT_THROW(
      {
        try {
          parser::read_source(dir + "/big.ss");
        } catch (const globals::FatalError& e) {
          EXPECT_EQ(e.message(), dir + "/big.ss: longer than 99 bytes, the most a source file may have");
          throw;
        }
      },
      globals::FatalError);
  parser::max_source_bytes = 100;
  EXPECT_EQ(parser::read_source(dir + "/big.ss").size(), 100u);
  parser::max_source_bytes = saved;
}

TEST(Outputs, ResultsThatCannotBeWrittenAreAnError) {
  std::string dir = testsupport::make_temp_dir();
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{list_ss}, std::vector<std::string>{"-pi", list_ss}}) {
    SCOPED_TRACE(args[0]);
    int full = open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    pid_t pid = spawn_talvenor(args, dir, "", full);
    close(full);
    int st = wait_for(pid, 60);
    ASSERT_TRUE(WIFEXITED(st)) << st;
    EXPECT_EQ(WEXITSTATUS(st), 1);
    // the reason is known only when the last write failed, not an earlier one
    EXPECT_EQ(testsupport::read_file(dir + "/stderr")
                  .rfind("Error: cannot write the results to standard output: ", 0),
              0u)
        << testsupport::read_file(dir + "/stderr");
  }
  // a reader that quit early is no error to report: the run ends as SIGPIPE ends it
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  close(p[0]);
  pid_t pid = spawn_talvenor({"-pi", list_ss}, dir, "", p[1]);
  close(p[1]);
  int st = wait_for(pid, 60);
  EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGPIPE) << st;
  EXPECT_EQ(testsupport::read_file(dir + "/stderr"), "");
}

}  // namespace
