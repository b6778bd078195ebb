// A lemma applied in the proof search stands for its proof only where its
// premise holds under the bindings the application settled on. The checks
// below run the built program: a lemma whose premise speaks of a variable the
// goal names only on its right side (b := d), reached through a case split
// on its missing condition after an induction, in every search mode.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

// P: a non-empty list whose values are all n; G: a non-empty list whose
// values are all at least n; Z, Z2: lists of cells holding m > 0, empty here
// since m is 0 (the induction on Z has one case, the empty one, that is
// not contradictory). L1 holds: every value of P(r, a) is a >= b.
const std::string kLists = R"(data cell { int val; cell next; };
pred P(r, n) := r -> cell{n, null} \/ (exists u. r -> cell{n, u} * P(u, n));
pred G(r, n) := (exists v. r -> cell{v, null} & v >= n) \/ (exists v, u. r -> cell{v, u} * G(u, n) & v >= n);
pred Z(r, m) := emp & r = null \/ (exists u. r -> cell{m, u} * Z(u, m) & m > 0);
pred Z2(r, m) := emp & r = null \/ (exists u. r -> cell{m, u} * Z2(u, m) & m > 0);
lemma L1: P(r, a) & a >= b & r != null |- G(r, b);
)";

// Each fails on c = 0, d = 1, s -> cell{0, null}, t = null: the one cell
// holds 0 < d, so G(s, d) does not hold, and Z(null, 0) and Z2(null, 0) are
// the empty heap.
const std::vector<std::string> kInvalid = {
    "checkentail P(s, c) * Z(t, 0) |- G(s, d);",
    "checkentail P(s, c) * Z(t, 0) |- G(s, d) * Z2(t, 0);",
    "checkentail P(s, c) * Z(t, m) & m <= 0 |- G(s, d) * Z2(t, m);",
};

// Segments from x to y whose values are all n, built from the tail (Q) and
// from the head (G): the search does not turn one into the other without
// the lemma L, which holds since a >= b.
const std::string kSegments = R"(data cell { int val; cell next; };
pred Q(x, y, n) := emp & x = y \/ (exists u. Q(x, u, n) * u -> cell{n, y});
pred G(x, y, n) := emp & x = y \/ (exists v, u. x -> cell{v, u} * G(u, y, n) & v >= n);
pred Z(r, m) := emp & r = null \/ (exists u. r -> cell{m, u} * Z(u, m) & m > 0);
lemma L: Q(x, y, a) & a >= b |- G(x, y, b);
)";

// Invalid like the checks above (t = null, s -> cell{0, null}, c = 0, d = 1).
const std::vector<std::string> kInvalidSegments = {
    "checkentail Q(s, null, c) |- G(s, null, d);",
    "checkentail Q(s, null, c) * Z(t, 0) |- G(s, null, d);",
};

// With the premise given (every value of Q(s, null, c) is c >= d): proved,
// through L, whose premise then holds for b := d.
const std::vector<std::string> kValid = {
    "checkentail Q(s, null, c) & d <= c |- G(s, null, d);",
    "checkentail Q(s, null, c) * Z(t, 0) & d <= c |- G(s, null, d);",
};

// The answers printed for the checks of a run, in order.
std::vector<std::string> answers(const std::string& out) {
  std::vector<std::string> r;
  const std::regex re(" ==> Result: ([A-Za-z]+)");
  for (auto it = std::sregex_iterator(out.begin(), out.end(), re); it != std::sregex_iterator();
       ++it)
    r.push_back((*it)[1].str());
  return r;
}

std::vector<std::string> run(const std::string& defs, const std::vector<std::string>& options,
                             const std::vector<std::string>& checks) {
  const std::string dir = testsupport::make_temp_dir();
  std::string text = defs;
  for (const std::string& c : checks) text += c + "\n";
  testsupport::write_file(dir + "/premise.ss", text);
  std::vector<std::string> args = options;
  args.push_back("premise.ss");
  testsupport::RunResult r = testsupport::run_talvenor(args, "", dir);
  EXPECT_EQ(r.status, 0) << r.err;
  return answers(r.out);
}

TEST(LemmaPremise, MissingPremiseOfARightSideVariableIsNeverAssumed) {
  const std::vector<std::vector<std::string>> modes = {
      {}, {"-fa"}, {"-xml", "F"}, {"-fa", "-xml", "F"}, {"-mf"}, {"-lms"}};
  for (const auto& mode : modes) {
    std::string name;
    for (const std::string& o : mode) name += o + " ";
    SCOPED_TRACE("options: " + name);
    for (const auto& [defs, checks] : {std::pair{kLists, kInvalid},
                                       std::pair{kSegments, kInvalidSegments}}) {
      std::vector<std::string> got = run(defs, mode, checks);
      ASSERT_EQ(got.size(), checks.size());
      for (size_t i = 0; i < got.size(); ++i)
        EXPECT_TRUE(got[i] == "Invalid" || got[i] == "Unknown") << checks[i] << ": " << got[i];
    }
  }
}

// The lemma is still used where its premise holds: none of these is proved
// without it.
TEST(LemmaPremise, GivenPremiseStillProvesWithTheLemma) {
  std::vector<std::string> got = run(kSegments, {}, kValid);
  ASSERT_EQ(got.size(), kValid.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], "Valid") << kValid[i];
}

}  // namespace
