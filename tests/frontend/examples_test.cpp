// Every program of examples/ runs as the README says (`talvenor FILE`) and
// checks itself: each entailment check is followed by an `expect` that must
// be judged OK, nothing is judged ERROR, and the run ends with status 0 and
// nothing on standard error.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

const fs::path examples_dir = fs::path(TALVENOR_SOURCE_DIR) / "examples";

std::vector<fs::path> example_files() {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(examples_dir))
    if (e.is_regular_file() && e.path().extension() == ".ss") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

size_t count_lines_starting(const std::string& text, const std::string& prefix) {
  size_t n = 0;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    if (text.compare(at, prefix.size(), prefix) == 0) ++n;
    at = end + 1;
  }
  return n;
}

// The README shows one example per command kind; each kind's command must
// appear in the examples.
TEST(Examples, EveryCommandKindHasAnExample) {
  std::string all;
  for (const fs::path& f : example_files()) all += testsupport::read_file(f.string());
  for (const char* kind : {"checkentail ", "checksat ", "checksat [indt]", "inferrels ",
                           "inferentail ", "inferlemma ", "process ", "processtwo ", "lemma ",
                           "expect valid;", "expect invalid;"}) {
    EXPECT_NE(all.find(kind), std::string::npos) << kind;
  }
}

TEST(Examples, EachFileChecksItself) {
  const std::vector<fs::path> files = example_files();
  ASSERT_FALSE(files.empty());
  ASSERT_NE(std::find(files.begin(), files.end(), examples_dir / "list.ss"), files.end());
  const std::string workdir = testsupport::make_temp_dir();
  for (const fs::path& f : files) {
    SCOPED_TRACE(f.filename().string());
    testsupport::RunResult r = testsupport::run_talvenor({f.string()}, "", workdir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const size_t checks = count_lines_starting(r.out, "[+] CheckEntail ");
    const size_t ok = count_lines_starting(r.out, " ++ EXPECTED RESULT:  =====> OK ");
    const size_t judged = count_lines_starting(r.out, " ++ EXPECTED RESULT: ");
    EXPECT_GE(checks, 1u) << "an example without an entailment check cannot check itself";
    EXPECT_EQ(ok, checks) << r.out;
    EXPECT_EQ(judged, ok) << r.out;
  }
}

}  // namespace
