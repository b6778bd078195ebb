// The user's choice of candidate: the listing and prompt texts, the answers
// (numbers, "a", "q", case and blanks), invalid answers, the end of standard
// input, and the silent choice outside interactive mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/globals_settings.h"
#include "prover/program_fixture.h"
#include "prover/search/search.h"
#include "support/test_support.h"

namespace {

using namespace program_fixture;
using namespace program_fixture::search_tests;
using prover::candidate_action;
using prover::CandDerivation;
using prover::CandRule;

// Each test starts from reset settings and a prover state for one goal whose interactive flag is
// on, as the last test shows by clearing it; every selection runs against this state and goal.
class InteractiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    globals::reset_settings();
    src = load(kLists + "checkentail x -> node{y} |- ls(x, y);\n");
    g = mk_goal(src.prog, src.ents[0]);
    // The state is made from the loaded program and the goal, so it is built here, after both
    // exist; later tests change its interactive flag in place.
    ps = std::make_unique<proof::prover_state>(proof::mk_prover_state(src.prog, g, true));
    // Three rules from the goal's left side, one for each slot of the candidate lists the tests
    // build; their order is the order used in the expected results.
    for (int i = 0; i < 3; ++i) rules.push_back(emp_left(g->lhs));
  }
  // Wraps rule i in a derivation made valid for the fixture's goal, so the listing shows it as a
  // derivation rather than as a bare rule.
  candidate_action drv(size_t i) {
    return CandDerivation{proof::mk_derivation_valid(rules[i], g)};
  }
  candidate_action rule(size_t i) { return CandRule{rules[i]}; }
  // Three candidates, the second of them a rule.
  std::vector<candidate_action> three() { return {drv(0), rule(1), drv(2)}; }
  // Feeds `input` as standard input for a single call and copies the printed text before the
  // scripted input is torn down at the end of the scope; `out` may be null when the text is not
  // wanted.
  prover::selection select(const std::vector<candidate_action>& cs, const std::string& input,
                           std::string* out = nullptr, bool mute = false) {
    scripted_io io(input, mute);
    prover::selection s = prover::select_candidate_action(*ps, g, cs);
    if (out) *out = io.out();
    return s;
  }
  source src;
  proof::goal g;
  std::unique_ptr<proof::prover_state> ps;
  std::vector<proof::rule> rules;
};

// Gets the rule from either kind of candidate, so results can be compared with `rules` whether a
// slot holds a rule or a derivation.
proof::rule rule_of(const candidate_action& a) {
  if (const auto* r = std::get_if<CandRule>(&a)) return r->rule;
  return std::get<CandDerivation>(a).drv.rule;
}

std::vector<proof::rule> rules_of(const std::vector<candidate_action>& as) {
  std::vector<proof::rule> rs;
  for (const auto& a : as) rs.push_back(rule_of(a));
  return rs;
}

TEST_F(InteractiveTest, ChoosingByNumberKeepsTheOthersInOrder) {
  std::string out;
  prover::selection s = select(three(), "2\n", &out);
  const auto* c = std::get_if<prover::SelChosen>(&s);
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(std::holds_alternative<CandRule>(c->chosen));
  EXPECT_EQ(rule_of(c->chosen), rules[1]);
  EXPECT_EQ(rules_of(c->rest), (std::vector<proof::rule>{rules[0], rules[2]}));
  // One candidate is a rule, so the word is "rule".
  EXPECT_NE(out.find("$$$ Choose a rule [1..3/a/q]: "), std::string::npos) << out;
  EXPECT_NE(out.find("\n$$$ >> PROVING ENTAILMENT GOAL: \n\nGOAL: {"), std::string::npos) << out;
  size_t listing = out.find("\n$$$ >> CANDIDATE RULE : \n\n [1] ");
  ASSERT_NE(listing, std::string::npos) << out;
  EXPECT_NE(out.find("\n [2] " + proof::pr_rule(rules[1]) + "\n [3] ", listing), std::string::npos)
      << out;
  // The prompt comes after both blocks.
  EXPECT_LT(listing, out.find("$$$ Choose a rule"));
}

// Example "0\n4\nx\n3\n": 0 and 4 fall outside 1..3 and x is not a number, so three messages and
// four prompts are printed before 3 is taken. "5\n" gets one message, then the end of input quits.
// "2" without a newline is still read as 2, and empty input quits without any message.
TEST_F(InteractiveTest, AnswersTable) {
  struct row {
    const char* input;
    const char* result;  // "q", "a" or the chosen number
    size_t invalid;      // invalid-answer messages printed
  };
  const std::vector<row> rows = {
      {"1\n", "1", 0},         {"3\n", "3", 0},         {"  2 \t\n", "2", 0},
      {"q\n", "q", 0},         {"Q\n", "q", 0},         {" q\n", "q", 0},
      {"a\n", "a", 0},         {"A \n", "a", 0},        {"0\n4\nx\n3\n", "3", 3},
      {"-1\n\n2\n", "2", 2},   {"1.0\n1 2\n1\n", "1", 2}, {"quit\nauto\na\n", "a", 2},
      {"", "q", 0},            {"5\n", "q", 1},         {"2", "2", 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.input);
    std::string out;
    prover::selection s = select(three(), r.input, &out);
    const std::string want = r.result;
    if (want == "q") {
      EXPECT_TRUE(std::holds_alternative<prover::SelQuit>(s));
    } else if (want == "a") {
      const auto* a = std::get_if<prover::SelAutomatic>(&s);
      ASSERT_NE(a, nullptr);
      EXPECT_EQ(rules_of(a->rest), rules);
    } else {
      const auto* c = std::get_if<prover::SelChosen>(&s);
      ASSERT_NE(c, nullptr);
      // Answers count from 1, so answer k picks rules[k - 1] and leaves the other two as the rest.
      size_t k = std::stoul(want);
      EXPECT_EQ(rule_of(c->chosen), rules[k - 1]);
      EXPECT_EQ(c->rest.size(), 2u);
    }
    EXPECT_EQ(count_occurrences(out, "\n!!! Invalid derivation id. Please try again!\n"), r.invalid);
    // Asked once more after each invalid answer.
    EXPECT_EQ(count_occurrences(out, "$$$ Choose a rule [1..3/a/q]: "), r.invalid + 1);
  }
}

// With no candidates the word in the prompt is "derivation" and the range shows only a and q, so
// "x" is refused once before "a" gives automatic mode with nothing left.
TEST_F(InteractiveTest, NoCandidates) {
  std::string out;
  prover::selection s = select({}, "x\na\n", &out);
  const auto* a = std::get_if<prover::SelAutomatic>(&s);
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->rest.empty());
  EXPECT_NE(out.find("\n$$$ >> CANDIDATE DERIVATION : \n[no derivation]\n"), std::string::npos)
      << out;
  EXPECT_EQ(count_occurrences(out, "$$$ Choose a derivation [a/q]: "), 2u);
  EXPECT_EQ(count_occurrences(out, "Invalid derivation id. Please try again!"), 1u);
  // Nothing to choose by number: "1" is invalid too.
  EXPECT_TRUE(std::holds_alternative<prover::SelQuit>(select({}, "1\nq\n", &out)));
  EXPECT_EQ(count_occurrences(out, "Invalid derivation id. Please try again!"), 1u);
}

TEST_F(InteractiveTest, OneDerivation) {
  std::string out;
  prover::selection s = select({drv(0)}, "1\n", &out);
  const auto* c = std::get_if<prover::SelChosen>(&s);
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(c->rest.empty());
  EXPECT_NE(out.find("$$$ Choose a derivation [1/a/q]: "), std::string::npos) << out;
  EXPECT_NE(out.find("\n$$$ >> CANDIDATE DERIVATION : \n"), std::string::npos) << out;
  EXPECT_NE(out.find(" [1] " + proof::prid_derivation(std::get<CandDerivation>(drv(0)).drv)),
            std::string::npos)
      << out;
}

// Muting suppresses every prompt and message but still reads the input: "x" is refused silently
// and 3 picks the third rule.
TEST_F(InteractiveTest, MutedOutputStillReadsTheAnswer) {
  std::string out;
  prover::selection s = select(three(), "x\n3\n", &out, /*mute=*/true);
  const auto* c = std::get_if<prover::SelChosen>(&s);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(rule_of(c->chosen), rules[2]);
  EXPECT_EQ(out, "");
}

// Outside interactive mode the input is never read and nothing is printed. The first candidate is
// taken and the rest keep their order, while an empty list gives automatic mode with an empty
// rest.
TEST_F(InteractiveTest, NotInteractiveTakesTheFirstSilently) {
  ps->interactive = false;
  std::string out;
  prover::selection s = select(three(), "2\n", &out);
  const auto* c = std::get_if<prover::SelChosen>(&s);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(rule_of(c->chosen), rules[0]);
  EXPECT_EQ(rules_of(c->rest), (std::vector<proof::rule>{rules[1], rules[2]}));
  EXPECT_EQ(out, "");
  s = select({}, "", &out);
  const auto* a = std::get_if<prover::SelAutomatic>(&s);
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->rest.empty());
  EXPECT_EQ(out, "");
}

// The whole program under "-i": the answers drive the search, and an input
// that ends (or a closed terminal) quits the goals instead of asking forever.
TEST(InteractiveRun, ScriptedStandardInput) {
  // The file holds two entailments, so each run must print its result line exactly twice, once per
  // entailment.
  const std::string dir = testsupport::make_temp_dir();
  const std::string file = dir + "/cells.ss";
  testsupport::write_file(file, kLists + R"(
checkentail x -> node{y} |- x -> node{y};
checkentail x -> node{y} * y -> node{null} |- ls(x, null);
)");
  struct row {
    const char* why;
    std::string input;
    const char* result;
  };
  std::string ones;
  // A hundred answers of "1", one per question, so that every question across both entailments is
  // answered with its first candidate.
  for (int i = 0; i < 100; ++i) ones += "1\n";
  const std::vector<row> rows = {
      {"automatic at once", "a\na\n", "Valid"},
      {"invalid answers first", "x\n0\n99\n \tA \n a\n", "Valid"},
      {"always the first candidate", ones, "Valid"},
      {"quit", "q\nQ\n", "Unknown"},
      {"no input at all", "", "Unknown"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    // Each run gets its input fresh, and a run that ends its input early must still exit with
    // status 0 and nothing on standard error.
    testsupport::RunResult run = testsupport::run_talvenor({"-i", file}, r.input);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    const std::string line = std::string("\n ==> Result: ") + r.result + "\n";
    EXPECT_EQ(count_occurrences(run.out, line), 2u) << run.out;
  }
}

}  // namespace
