// Every program of the benchmark corpus must be read.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/errors.h"
#include "frontend/syntax/iast_print.h"
#include "frontend/syntax/parser.h"

namespace {

namespace fs = std::filesystem;

TEST(Corpus, EveryProgramParses) {
  // The corpus sits beside the source tree in shared/corpus; when it is absent the test is skipped
  // rather than failed.
  const fs::path dir = fs::path(TALVENOR_SOURCE_DIR) / ".." / "shared" / "corpus";
  if (!fs::is_directory(dir)) GTEST_SKIP() << "no corpus at " << dir;
  std::vector<fs::path> files;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (e.is_regular_file() && e.path().extension() == ".ss") files.push_back(e.path());
  }
  // An empty corpus would let the test pass without reading anything, so at least one .ss file is
  // required.
  ASSERT_FALSE(files.empty());
  size_t with_commands = 0;
  for (const auto& f : files) {
    std::vector<std::string> warnings;
    try {
      iast::program p =
          parser::parse_file(f.string(), [&](const std::string& w) { warnings.push_back(w); });
      EXPECT_EQ(p.prog_name, f.string());
      if (!p.prog_commands.empty()) ++with_commands;
      // printing a real program never fails
      EXPECT_FALSE(iast::pr_program(p).empty()) << f;
    } catch (const globals::SystemError& e) {
      ADD_FAILURE() << f << ": " << e.message();
    }
    // The streamed message, and with it warnings.front(), is evaluated only when the expectation
    // fails, that is, only when the list is not empty.
    EXPECT_TRUE(warnings.empty()) << f << ": " << warnings.front();
  }
  // At least one program must contain commands, not only definitions.
  EXPECT_GT(with_commands, 0u);
}

}  // namespace
