// Concrete models: a counter-model is found only for entailments that are
// really invalid (each case below is argued by hand), and a satisfiability
// witness only for satisfiable formulas, including those whose models need
// non-empty unfoldings.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/globals_settings.h"
#include "proof/counters.h"
#include "prover/countermodel/countermodel.h"
#include "prover/program_fixture.h"
#include "prover/prover.h"
#include "prover/search/search.h"
#include "pure/normalize.h"

namespace {

using namespace program_fixture;
using namespace program_fixture::search_tests;
using globals::mvl;

const std::string defs = kLists + R"(
pred lsn(x, y, n) := emp & x = y & n = 0
  \/ (exists u. x -> node{u} * lsn(u, y, n - 1) & n > 0);
pred inf(x) := (exists u. x -> node{u} * inf(u));
pred nat(n) := emp & n = 0 \/ nat(n - 1) & n > 0;
)";

struct entl_case {
  const char* ent;
  bool invalid;
  const char* why;
};

const entl_case entl_cases[] = {
    // Invalid: a counter-model exists and is small.
    {"ls(x, y) * ls(y, z) |- ls(x, z)", true, "x -> y -> x with z = x: ls(x, x) must be empty"},
    {"ls(x, y) * ls(y, z) * ls(z, w) |- ls(x, z) * ls(z, w)", true,
     "x -> y -> x, w = z = x: both right segments empty, two cells left"},
    {"x -> node{y} * y -> node{z} |- ls(x, z)", true, "z = x closes a cycle: ls(x, x) is empty"},
    {"ls(x, null) & a != null |- emp", true, "x -> null is one cell, the right side has none"},
    {"x -> node{null} & x != null |- ls(null, null)", true, "ls(null, null) is empty"},
    {"x -> node{y} * y -> node{x} |- x -> node{y}", true, "a cell too many"},
    {"ls(x, y) * y -> node{x} |- ls(y, x) * x -> node{y}", true, "x = y: one cell y -> y"},
    {"lsn(x, y, n) & n > 1 |- x -> node{y}", true, "two cells are needed for n = 2"},
    {"lsn(x, y, n) |- lsn(x, y, 1)", true, "n = 0, x = y: the empty segment has length 0"},
    {"ls(x, y) * y -> node{x} |- ls(y, x) * ls(x, y)", true,
     "x = y: the cell y -> y is left over, both right segments are empty"},
    // Valid: no counter-model may be reported, whatever the search does.
    {"ls(x, y) * ls(y, null) |- ls(x, null)", false, "appending to a null-terminated list"},
    {"ls(x, y) * y -> node{z} * z -> node{null} |- ls(x, null)", false, "two more cells"},
    {"x -> node{y} * ls(y, null) |- ls(x, null)", false, "one cell in front"},
    {"ls(x, y) * y -> node{x} & x != y |- ls(y, x) * ls(x, y)", false,
     "the cell y -> x is ls(y, x)"},
    {"lsn(x, y, n) * y -> node{z} |- lsn(x, z, n + 1)", false, "one cell at the end"},
    {"x -> node{y} * y -> node{x} |- x -> node{y} * y -> node{x}", false, "identical sides"},
    {"x -> node{y} * y -> node{x} |- ls(x, y) * ls(y, x)", false, "two one-cell segments"},
};

class CounterModelTest : public ::testing::Test {
 protected:
  void SetUp() override { globals::reset_settings(); }
};

TEST_F(CounterModelTest, FoundExactlyForInvalidEntailments) {
  std::string text = defs;
  for (const entl_case& c : entl_cases) text += std::string("checkentail ") + c.ent + ";\n";
  source src = load(text);
  ASSERT_EQ(src.ents.size(), std::size(entl_cases));
  for (size_t i = 0; i < src.ents.size(); ++i) {
    const entl_case& c = entl_cases[i];
    bool found = prover::find_counter_model(src.prog, src.ents[i].ent_lhs, src.ents[i].ent_rhs);
    if (c.invalid)
      EXPECT_TRUE(found) << c.ent << " (" << c.why << ")";
    else
      EXPECT_FALSE(found) << c.ent << " (" << c.why << ")";
  }
}

TEST_F(CounterModelTest, EntailmentCheckAnswersInvalidThroughACounterModel) {
  // Both heaps are non-empty, so the search alone never refutes it.
  source src = load(defs + "checkentail ls(x, y) * ls(y, z) |- ls(x, z);\n");
  proof::command_counters counts;
  proof::counting_scope counting{counts};
  EXPECT_EQ(prover::check_entailment(src.prog, src.ents[0]), mvl::MvlFalse);
  // The model is kept for the deep-debug output: a stack of the free names
  // and a heap of at least the two cells of the cycle. The check adds it to
  // the command's counts when it ends.
  const std::string& m = counts.search.counter_model;
  EXPECT_EQ(m.rfind("stack: ", 0), 0u) << m;
  for (const char* name : {"x=", "y=", "z="}) EXPECT_NE(m.find(name), std::string::npos) << m;
  EXPECT_NE(m.find("; heap: "), std::string::npos) << m;
  EXPECT_GE(std::count(m.begin(), m.end(), '>'), 2) << m;
}

TEST_F(CounterModelTest, NoInvalidWithoutAModel) {
  // Valid entailments whose search fails a step that looks decisive (two
  // instances matched as they stand): never Invalid, whatever the search
  // concludes inside, since no counter-model exists.
  source src = load(defs +
                    "pred lsm(x, n: int) := emp & x = null \\/ (exists u. x -> node{u} * lsm(u, n));\n"
                    "checkentail ls(x, x) |- ls(y, y);\n"
                    "checkentail lsm(x, 1) |- lsm(x, 2);\n");
  for (const cast::entailment& e : src.ents) {
    proof::command_counters counts;
    proof::counting_scope counting{counts};
    EXPECT_NE(prover::check_entailment(src.prog, e), mvl::MvlFalse) << cast::pr_ent(e);
    EXPECT_TRUE(counts.search.counter_model.empty());
  }
}

struct sat_case {
  const char* formula;
  mvl expected;
  const char* why;
};

const sat_case sat_cases[] = {
    {"ls(x, y) & x != y", mvl::MvlTrue, "one cell x -> y"},
    {"ls(x, y) * ls(y, x) & x != y", mvl::MvlTrue, "a cycle of two cells"},
    {"ls(x, y) * ls(y, z) & x != y & y != z & x != z", mvl::MvlTrue, "two one-cell segments"},
    {"lsn(x, y, n) & n = 2", mvl::MvlTrue, "two cells"},
    {"inf(x)", mvl::MvlUnkn, "no finite model: never witnessed"},
    {"ls(x, y) * x -> node{z} & x != y", mvl::MvlUnkn, "x allocated twice: unsatisfiable"},
    {"lsn(x, y, n) & n < 0", mvl::MvlUnkn, "no segment has a negative length"},
    {"nat(n) & n = 6", mvl::MvlTrue, "seven levels of unfolding, no heap"},
    {"nat(n) & n < 0", mvl::MvlUnkn, "no unfolding reaches a negative number"},
};

TEST_F(CounterModelTest, SatisfiabilityWitnessedByUnfolding) {
  std::string text = defs;
  for (const sat_case& c : sat_cases) text += std::string("checksat ") + c.formula + ";\n";
  cast::program prog = pipeline::program_of_text("sat.ss", text);
  std::vector<cast::formula> fs;
  for (const cast::command& cmd : prog.prog_commands)
    if (const auto* cs = std::get_if<cast::CheckSat>(&cmd)) fs.push_back(cs->f);
  ASSERT_EQ(fs.size(), std::size(sat_cases));
  for (size_t i = 0; i < fs.size(); ++i)
    EXPECT_EQ(prover::find_model_by_unfolding(prog, fs[i]), sat_cases[i].expected)
        << sat_cases[i].formula << " (" << sat_cases[i].why << ")";
}

// A subgoal left by a choice is looked at only while the search has the
// pruning on, and only refuted when it fails in the context of the cells
// already consumed: a subgoal that holds thanks to them stays.
TEST_F(CounterModelTest, SubgoalsOfAChoiceRefutedOnlyWhenTheyFailInTheirContext) {
  source src = load(defs +
                    "checkentail ls(a, b) * b -> node{c} |- a -> node{b} * b -> node{c};\n"
                    "checkentail a -> node{b} * b -> node{c} |- ls(a, b) * b -> node{c};\n"
                    "checkentail emp |- emp & x != y;\n");
  cast::program& prog = src.prog;
  proof::goal wrong_match = mk_goal(prog, src.ents[0]);
  proof::goal right_match = mk_goal(prog, src.ents[1]);
  // x and y were both allocated by cells matched earlier: they differ.
  proof::goal in_context = with(mk_goal(prog, src.ents[2]), [&](proof::goal_node& n) {
    cast::entailment cells = load(defs +
                                  "checkentail x -> node{z} * y -> node{z} |- emp;\n")
                                 .ents[0];
    n.consumed_hatoms = cast::collect_hatom(cells.ent_lhs);
    n.encoded_lhs = normalize::lhs_encoding::with_consumed(prog, n.lhs, n.consumed_hatoms);
  });
  proof::goal out_of_context = mk_goal(prog, src.ents[2]);
  proof::prover_state ps = proof::mk_prover_state(prog, wrong_match);

  ps.ctx->prune_refuted_subgoals = false;
  EXPECT_FALSE(prover::is_subgoal_refuted(ps, wrong_match)) << "only while the pruning is on";
  ps.ctx->prune_refuted_subgoals = true;
  // ls(a, b) may hold two cells: a -> u -> b.
  EXPECT_TRUE(prover::is_subgoal_refuted(ps, wrong_match));
  // a and b are both allocated, so ls(a, b) is the one cell a -> b.
  EXPECT_FALSE(prover::is_subgoal_refuted(ps, right_match));
  EXPECT_FALSE(prover::is_subgoal_refuted(ps, in_context));
  EXPECT_TRUE(prover::is_subgoal_refuted(ps, out_of_context)) << "x = y without the cells";
  // Another proof mode explores as its own rules say.
  EXPECT_FALSE(prover::is_subgoal_refuted(
      ps, with(wrong_match, [](proof::goal_node& n) {
        n.mode = globals::proof_mode::PrfVerifyIndtLemma;
      })));
}

}  // namespace
