// Options whose effect shows in output that varies from run to run (solver
// times, files under ./output, a learning script's arguments), checked on
// whole runs of the built program. The options with a fixed printed effect
// are end-to-end fixtures (tests/e2e/opt_*).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "prover/program_fixture.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

const std::string list_program =
    program_fixture::kLists + R"(checkentail ls(x, y) * y -> node{null} |- ls(x, null);
)";

// The value printed after `label` in the last statistics block, or -1.
long stat_value(const std::string& out, const std::string& label) {
  const std::regex re("   - " + label + ": ([0-9]+)");
  long v = -1;
  for (auto it = std::sregex_iterator(out.begin(), out.end(), re); it != std::sregex_iterator();
       ++it)
    v = std::stol((*it)[1].str());
  return v;
}

// The results with the seconds taken out, which differ from run to run.
std::string without_times(const std::string& out) {
  return std::regex_replace(out, std::regex(" ==> Time: [0-9.e+-]+"), " ==> Time: <secs>");
}

std::string write_program(const std::string& dir, const std::string& text) {
  testsupport::write_file(dir + "/lists.ss", text);
  return "lists.ss";
}

// "--dis-puretp-cache" switches the answer caches off: the same proof asks
// the solver every time, and the four cache counters of "-dd" stay 0.
TEST(OptionEffects, PureProverCache) {
  const std::string dir = testsupport::make_temp_dir();
  const std::string file = write_program(dir, list_program);
  testsupport::RunResult cached = testsupport::run_talvenor({"-dd", file}, "", dir);
  testsupport::RunResult uncached =
      testsupport::run_talvenor({"-dd", "--dis-puretp-cache", file}, "", dir);
  ASSERT_EQ(cached.status, 0) << cached.err;
  ASSERT_EQ(uncached.status, 0) << uncached.err;
  EXPECT_NE(cached.out.find(" ==> Result: Valid\n"), std::string::npos) << cached.out;
  EXPECT_NE(uncached.out.find(" ==> Result: Valid\n"), std::string::npos) << uncached.out;
  EXPECT_GT(stat_value(cached.out, "Z3 sat check count"), 0);
  EXPECT_GT(stat_value(cached.out, "Z3 imply cache hit"), 0);
  for (const char* label : {"Z3 sat check count", "Z3 sat cache hit", "Z3 imply check count",
                            "Z3 imply cache hit"}) {
    SCOPED_TRACE(label);
    EXPECT_EQ(stat_value(uncached.out, label), 0);
  }
  // The search itself is the same.
  EXPECT_EQ(stat_value(uncached.out, "Goals searched"), stat_value(cached.out, "Goals searched"));
}

// "--dump-profile" writes the profile of each check under ./output, named
// after the source, heuristics and outcome, after removing the source's old
// profile files; "-xmlp FILE" writes it to FILE instead.
TEST(OptionEffects, ProfileFiles) {
  const std::string dir = testsupport::make_temp_dir();
  const std::string file = write_program(dir, list_program);
  ASSERT_EQ(::mkdir((dir + "/output").c_str(), 0755), 0);
  testsupport::write_file(dir + "/output/lists.ss.hm.unkn.xml", "stale\n");
  testsupport::write_file(dir + "/output/other.ss.hm.valid.xml", "kept\n");

  testsupport::RunResult r = testsupport::run_talvenor({"--dump-profile", file}, "", dir);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(fs::exists(dir + "/output/lists.ss.hm.unkn.xml"));
  EXPECT_EQ(testsupport::read_file(dir + "/output/other.ss.hm.valid.xml"), "kept\n");
  const std::string profile = testsupport::read_file(dir + "/output/lists.ss.hm.valid.xml");
  EXPECT_EQ(profile.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", 0), 0u) << profile;
  EXPECT_NE(profile.find("<input>\n  lists.ss\n</input>"), std::string::npos) << profile;
  EXPECT_NE(profile.find("</proof_tree>\n"), std::string::npos);

  r = testsupport::run_talvenor({"-xmlp", "mine.xml", file}, "", dir);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(testsupport::read_file(dir + "/mine.xml").find("<proof_tree>"), std::string::npos);
}

// Sets an environment variable for the scope and restores it afterwards.
class scoped_env {
 public:
  scoped_env(const char* name, const std::string& value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~scoped_env() {
    if (had_)
      ::setenv(name_, old_.c_str(), 1);
    else
      ::unsetenv(name_);
  }
  scoped_env(const scoped_env&) = delete;
  scoped_env& operator=(const scoped_env&) = delete;

 private:
  const char* name_;
  bool had_ = false;
  std::string old_;
};

// The learning options reach the script and its answers: "-mle" names the
// engine (trimmed), "-mlt" keeps more than one ranked class. The script is a
// stand-in: "python" runs QueryRule.py with the shell, and
// the script notes its arguments and ranks the view-unfolding class first.
TEST(OptionEffects, LearningScriptArguments) {
  const std::string dir = testsupport::make_temp_dir();
  const std::string file = write_program(dir, list_program);
  ASSERT_EQ(::mkdir((dir + "/bin").c_str(), 0755), 0);
  testsupport::write_file(dir + "/bin/python", "#!/bin/sh\nexec /bin/sh \"$@\"\n");
  ASSERT_EQ(::chmod((dir + "/bin/python").c_str(), 0755), 0);
  testsupport::write_file(dir + "/QueryRule.py", R"sh(echo "$0 $*" > args.txt
while IFS= read -r line; do
  case "$line" in
    "</profile>") echo "Output rule: ((3, 0.9);(4, 0.8))" ;;
  esac
done
)sh");
  const char* path = std::getenv("PATH");
  scoped_env env("PATH", dir + "/bin:" + (path != nullptr ? path : "/usr/bin:/bin"));

  // "-mlt" is how many of the ranked classes are kept: the recommendation
  // line names that many.
  const std::string first = "(Rule: MrViewRight, ID: 3, confidence: 0.9)";
  const std::string second = "(Rule: MrInduction, ID: 4, confidence: 0.8)";
  struct row {
    std::vector<std::string> options;
    std::string args;
    std::string recommended;
  };
  const std::vector<row> rows = {
      {{"-ml"}, "QueryRule.py -i -m nn -t 5\n", first + "\n"},
      {{"-ml", "-mle", "  svm "}, "QueryRule.py -i -m svm -t 5\n", first + "\n"},
      {{"-ml", "-mlt", "2"}, "QueryRule.py -i -m nn -t 5\n", first + "; " + second + "\n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.options.front());
    fs::remove(dir + "/args.txt");
    std::vector<std::string> args = r.options;
    args.push_back(file);
    testsupport::RunResult run = testsupport::run_talvenor(args, "", dir);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(testsupport::read_file(dir + "/args.txt"), r.args);
    EXPECT_NE(run.out.find(">>> ML recommend meta-rule: " + r.recommended), std::string::npos)
        << run.out;
    // Whatever the script ranks first, the entailment is never refuted.
    EXPECT_EQ(run.out.find(" ==> Result: Invalid"), std::string::npos) << run.out;
  }
}

// Options that the search accepts but that leave this run's answers and
// printed results as they are: settings no part of the system reads
// ("-cul" sets what is already on, "--tp-timeout", "--lemma", "-tp"), and
// the consistency checks of "--mode-consistent", which find nothing wrong.
TEST(OptionEffects, AcceptedWithoutVisibleEffect) {
  const std::string dir = testsupport::make_temp_dir();
  const std::string file = write_program(dir, list_program +
                                                  "checkentail x -> node{y} |- emp;\n"
                                                  "checksat x -> node{y} * x -> node{z};\n");
  testsupport::RunResult base = testsupport::run_talvenor({file}, "", dir);
  ASSERT_EQ(base.status, 0) << base.err;
  const std::vector<std::vector<std::string>> rows = {
      {"-cul"},     {"--tp-timeout", "1"}, {"--lemma", "split"},
      {"-tp", "z3lib"}, {"-tp", "z3bin"},  {"--mode-consistent"},
  };
  for (const auto& opts : rows) {
    SCOPED_TRACE(opts.front());
    std::vector<std::string> args = opts;
    args.push_back(file);
    testsupport::RunResult r = testsupport::run_talvenor(args, "", dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(without_times(r.out), without_times(base.out));
  }
}

}  // namespace
