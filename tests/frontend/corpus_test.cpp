// Runs the built program on every program of the benchmark corpus and checks
// that no run fails, reports an error or contradicts the known answer
// ("Unknown", and a run stopped at its time limit, are incomplete, never
// wrong). The runs go in parallel, each with
// its standard output and error in files, so no pipe of one run can leak into
// another.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

const std::string corpus_dir = TALVENOR_SOURCE_DIR "/../shared/corpus";

// A run longer than this is stopped and counts as unknown: the search may
// legitimately run for long (its own limit is far larger), and an unfinished
// proof is incomplete, never wrong.
constexpr auto run_limit = std::chrono::seconds(5);

struct item {
  std::string division, name, kind, expected;
  std::string file;
};

struct run {
  pid_t pid = -1;
  std::chrono::steady_clock::time_point start;
  bool killed = false;
  int status = -1;
};

std::vector<item> read_index() {
  std::vector<item> items;
  std::ifstream in(corpus_dir + "/index.tsv");
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    std::istringstream fields(line);
    item it;
    std::getline(fields, it.division, '\t');
    std::getline(fields, it.name, '\t');
    std::getline(fields, it.kind, '\t');
    std::getline(fields, it.expected, '\t');
    it.file = corpus_dir + "/" + it.division + "/" + it.name + ".ss";
    items.push_back(it);
  }
  return items;
}

// The program sits at the top of the build tree, the test one folder below.
std::string program_path() {
  fs::path self = fs::read_symlink("/proc/self/exe");
  return (self.parent_path().parent_path() / "talvenor").string();
}

pid_t spawn(const std::string& bin, const std::string& file, const std::string& out,
            const std::string& err, const std::string& workdir) {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addchdir_np(&fa, workdir.c_str());
  std::vector<char*> argv{const_cast<char*>(bin.c_str()), const_cast<char*>(file.c_str()), nullptr};
  pid_t pid = -1;
  int rc = posix_spawn(&pid, bin.c_str(), &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  return rc == 0 ? pid : -1;
}

// The answers printed after "[+] CheckEntail ..." or "[+] CheckSat..." lines.
std::vector<std::string> answers(const std::string& out, const std::string& command) {
  std::vector<std::string> found;
  std::istringstream lines(out);
  std::string line;
  bool in_command = false;
  while (std::getline(lines, line)) {
    if (line.rfind("[+] ", 0) == 0) in_command = line.rfind("[+] " + command, 0) == 0;
    if (in_command && line.rfind(" ==> Result: ", 0) == 0) found.push_back(line.substr(13));
  }
  return found;
}

// What is wrong with one finished run; empty when nothing is.
std::string judge(const item& it, const run& r, const std::string& out, const std::string& err) {
  // A stopped run is judged on the answers it printed before the stop.
  if (!r.killed && r.status != 0) return "exit status " + std::to_string(r.status) + "\n" + err;
  for (const std::string* text : {&out, &err}) {
    std::istringstream lines(*text);
    std::string line;
    while (std::getline(lines, line))
      if (line.rfind("Error:", 0) == 0 || line.rfind("Exception:", 0) == 0)
        return "reported: " + line;
  }
  const bool entl = it.kind == "entl";
  const std::vector<std::string> got = answers(out, entl ? "CheckEntail" : "CheckSat");
  if (got.empty()) return r.killed ? "" : "no answer printed";
  std::string wrong;
  if (it.expected == "valid") wrong = "Invalid";
  if (it.expected == "invalid") wrong = "Valid";
  if (it.expected == "sat") wrong = "Unsat";
  if (it.expected == "unsat") wrong = "Sat";
  if (wrong.empty()) return "unknown expected answer '" + it.expected + "' in index.tsv";
  for (const auto& g : got)
    if (g == wrong) return "answered " + g + ", expected " + it.expected;
  return "";
}

TEST(CorpusTest, EveryProgramRunsWithoutErrorOrWrongAnswer) {
  if (!fs::exists(corpus_dir + "/index.tsv")) GTEST_SKIP() << "no corpus at " << corpus_dir;
  const std::string bin = program_path();
  ASSERT_TRUE(fs::exists(bin)) << "built program not found at " << bin;
  const std::vector<item> items = read_index();
  ASSERT_FALSE(items.empty());
  const std::string tmp = testsupport::make_temp_dir();
  const size_t width = std::clamp<size_t>(std::thread::hardware_concurrency(), 2, 8);

  std::vector<run> runs(items.size());
  auto out_of = [&](size_t i) { return tmp + "/" + std::to_string(i) + ".out"; };
  auto err_of = [&](size_t i) { return tmp + "/" + std::to_string(i) + ".err"; };
  size_t next = 0;
  std::vector<size_t> running;
  while (next < items.size() || !running.empty()) {
    while (running.size() < width && next < items.size()) {
      runs[next].pid = spawn(bin, items[next].file, out_of(next), err_of(next), tmp);
      runs[next].start = std::chrono::steady_clock::now();
      ASSERT_GT(runs[next].pid, 0) << "cannot start " << bin;
      running.push_back(next++);
    }
    bool progressed = false;
    for (auto k = running.begin(); k != running.end();) {
      run& r = runs[*k];
      int st = 0;
      pid_t w = ::waitpid(r.pid, &st, WNOHANG);
      if (w == r.pid) {
        r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        k = running.erase(k);
        progressed = true;
        continue;
      }
      if (!r.killed && std::chrono::steady_clock::now() - r.start > run_limit) {
        ::kill(r.pid, SIGKILL);
        r.killed = true;
      }
      ++k;
    }
    if (!progressed) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }

  size_t failures = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    std::string problem = judge(items[i], runs[i], testsupport::read_file(out_of(i)),
                                testsupport::read_file(err_of(i)));
    if (problem.empty()) continue;
    ++failures;
    ADD_FAILURE() << items[i].division << "/" << items[i].name << ": " << problem;
  }
  size_t stopped = 0;
  for (const run& r : runs) stopped += r.killed ? 1 : 0;
  std::cout << "corpus: " << items.size() << " programs, " << stopped
            << " stopped at the time limit\n";
  EXPECT_EQ(failures, 0u);
  std::error_code ec;
  fs::remove_all(tmp, ec);
}

}  // namespace
