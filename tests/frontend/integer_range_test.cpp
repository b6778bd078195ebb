// Integers are mathematical: the built program, on checks whose numbers
// pass the ends of int64_t on the way, gives the answer that unbounded
// arithmetic gives, or Unknown; never the answer that wrapped arithmetic
// would give. Every mode that changes the search or writes its proof is run.
//
// The expected answers are worked out by hand below; c is 2^62 - 1, the
// largest decimal literal of the language.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

const std::string c = "4611686018427387903";  // 2^62 - 1

struct Case {
  const char* name;
  std::string command;  // one check, after the data declaration
  const char* right;    // the answer over the integers
};

// 4c = 2^64 - 4, 6c = 3 * 2^63 - 6, 8c = 2^65 - 8: wrapped to 64 bits these
// are -4, a negative number and -8, which would turn each answer over.
const std::vector<Case> cases = {
    {"4c is not -4",
     "checkentail emp & x = 0 |- emp & x + " + c + " + " + c + " + " + c + " + " + c + " = 0 - 4;",
     "Invalid"},
    {"4c + 4 is not 0", "checkentail x = " + c + " & y = x + x + x + x + 4 |- y = 0;", "Invalid"},
    {"3c is positive", "checkentail emp & x = " + c + " |- emp & x + x + x > 0;", "Valid"},
    {"4c + 4 is not 0, so x != 0 is satisfiable",
     "checksat emp & x = " + c + " + " + c + " + " + c + " + " + c + " + 4 & x != 0;", "Sat"},
    {"4c = -4 has no solution", "checksat emp & x = " + c + " & x + x + x + x = 0 - 4;", "Unsat"},
    {"6c, past 2^63, is positive",
     "checkentail x = " + c + " & y = x + x + x + x + x + x |- y > 0;", "Valid"},
    {"3c is not negative", "checkentail x = " + c + " & y = x + x + x |- y < 0;", "Invalid"},
    {"8c is not -8", "checkentail x = " + c + " & y = x + x + x + x + x + x + x + x |- y = 0 - 8;",
     "Invalid"},
    {"-3c is not positive", "checkentail x = 0 - " + c + " & y = x + x + x |- y > 0;", "Invalid"},
    {"4 * c + 4 is not 0", "checkentail x = " + c + " |- 4 \\* x + 4 != 0;", "Valid"},
    // -2^62 - -2^62 is -2^63 exactly, the least int64_t; one less is below it
    {"the least int64_t and one below",
     "checkentail x = 0 - " + c + " - 1 & y = x + x |- y - 1 < 0 - " + c + " - " + c + " - 1;",
     "Valid"},
    {"a cell beside a number past 2^63",
     "checkentail x -> node{y} & n = " + c + " |- x -> node{y} & n + n + n < 0;", "Invalid"},
    // other bases write numbers up to 2^63 - 1, each the number it writes
    {"0x4000000000000000 is 2^62, positive", "checksat x = 0x4000000000000000 & x > 0;", "Sat"},
    {"one more than the largest int64_t", "checkentail x = 0x7fffffffffffffff |- x + 1 > x;",
     "Valid"},
    {"products past 2^63 still compare", "checkentail x = " + c + " & y = 5 \\* x |- y > 4 \\* x;",
     "Valid"},
};

// The answers on the " ==> Result: " lines, in order.
std::vector<std::string> answers(const std::string& out) {
  std::vector<std::string> r;
  std::istringstream in(out);
  std::string line;
  const std::string mark = " ==> Result: ";
  while (std::getline(in, line))
    if (line.rfind(mark, 0) == 0) r.push_back(line.substr(mark.size()));
  return r;
}

TEST(IntegerRange, RightOrUnknownInEveryMode) {
  const std::string dir = testsupport::make_temp_dir();
  const std::vector<std::vector<std::string>> modes = {
      {}, {"-fa"}, {"-xml", dir + "/proof.xml"}, {"-fa", "-xml", dir + "/proof.xml"}};
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& k = cases[i];
    const std::string file = dir + "/case" + std::to_string(i) + ".ss";
    testsupport::write_file(file, "data node { node next; };\n" + k.command + "\n");
    for (const auto& mode : modes) {
      std::vector<std::string> argv{"timeout", "120", testsupport::talvenor_bin()};
      argv.insert(argv.end(), mode.begin(), mode.end());
      argv.push_back(file);
      const testsupport::RunResult r = testsupport::run_program(argv, "", dir);
      std::string how = k.name;
      for (const auto& m : mode) how += " " + m;
      EXPECT_EQ(r.status, 0) << how << "\n" << r.err;
      const std::vector<std::string> got = answers(r.out);
      ASSERT_EQ(got.size(), 1u) << how << "\n" << r.out << r.err;
      EXPECT_TRUE(got[0] == k.right || got[0] == "Unknown")
          << how << ": " << got[0] << " where the answer is " << k.right << "\n"
          << r.out;
    }
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
