// The exact check of a formula on one finite heap, which every model of the
// looks must pass before it is believed: it must hold exactly when the heap
// is the formula's whole footprint, cell for cell, under the valuation given.
#include "prover/countermodel/checker.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/globals_settings.h"
#include "prover/countermodel/budget.h"
#include "prover/countermodel/countermodel.h"
#include "prover/program_fixture.h"

namespace {

using prover::countermodel::check_on_heap;
using prover::countermodel::env_t;
using prover::countermodel::heap_t;
using prover::countermodel::tv;

const std::string defs = program_fixture::kLists + R"(
pred lsn(x, y, n) := emp & x = y & n = 0
  \/ (exists u. x -> node{u} * lsn(u, y, n - 1) & n > 0);
)";

// Builds a heap with one "node" cell per map entry, whose single field holds the given next
// address; the map keys give distinct addresses, so no address can appear twice. For example, {{1,
// 2}, {2, 0}} gives cell 1 pointing to 2 and cell 2 pointing to 0.
heap_t cells(const std::map<int64_t, int64_t>& next) {
  heap_t h;
  for (const auto& [loc, n] : next) h[loc] = prover::model_cell{"node", {n}};
  return h;
}

// One row of the table: the formula, the valuation of its free names, the heap as an
// address-to-next map, the truth value expected, and a reason printed when the row fails.
struct check_case {
  const char* formula;
  env_t stack;
  std::map<int64_t, int64_t> heap;  // address -> next
  tv expected;
  const char* why;
};

// The order matters: the test adds one entailment per row in this order and pairs the i-th parsed
// entailment with the i-th row.
const check_case check_cases[] = {
    {"ls(x, y)", {{"x", 1}, {"y", 0}}, {{1, 0}}, tv::True, "one cell to null"},
    {"ls(x, y)", {{"x", 1}, {"y", 0}}, {{1, 2}, {2, 0}}, tv::True, "two cells to null"},
    {"ls(x, y)", {{"x", 1}, {"y", 0}}, {{1, 0}, {3, 0}}, tv::False, "a cell the segment misses"},
    {"ls(x, y)", {{"x", 1}, {"y", 0}}, {}, tv::False, "x != y needs a cell"},
    {"ls(x, y)", {{"x", 1}, {"y", 1}}, {{1, 1}}, tv::False, "ls(x, x) is empty"},
    {"ls(x, y)", {{"x", 1}, {"y", 1}}, {}, tv::True, "the empty segment"},
    {"x -> node{y} * y -> node{x}",
     {{"x", 1}, {"y", 2}},
     {{1, 2}, {2, 1}},
     tv::True,
     "a two-cell cycle"},
    {"x -> node{y} * y -> node{x}",
     {{"x", 1}, {"y", 1}},
     {{1, 1}},
     tv::False,
     "two atoms cannot share one cell"},
    {"x -> node{y}", {{"x", 1}, {"y", 5}}, {{1, 4}}, tv::False, "the field differs"},
    {"(exists u. x -> node{u} * ls(u, null))",
     {{"x", 1}},
     {{1, 2}, {2, 0}},
     tv::True,
     "the bound name is read off the heap"},
    {"lsn(x, y, n)",
     {{"x", 1}, {"y", 0}, {"n", 2}},
     {{1, 2}, {2, 0}},
     tv::True,
     "the length counts the cells"},
    {"lsn(x, y, n)",
     {{"x", 1}, {"y", 0}, {"n", 1}},
     {{1, 2}, {2, 0}},
     tv::False,
     "one cell too many for the length"},
    {"emp & x = y", {{"x", 3}, {"y", 3}}, {}, tv::True, "a pure formula on the empty heap"},
    {"emp & x = y", {{"x", 3}, {"y", 4}}, {}, tv::False, "a false pure part"},
};

TEST(ModelChecker, HoldsExactlyOnTheFormulasFootprint) {
  // Settings are reset first, so the outcome does not depend on settings left behind by another
  // test.
  globals::reset_settings();
  std::string text = defs;
  for (const check_case& c : check_cases)
    text += std::string("checkentail ") + c.formula + " |- emp;\n";
  const program_fixture::search_tests::source src = program_fixture::search_tests::load(text);
  // A parse that dropped or added an entailment would shift the pairing between rows and
  // entailments, so the counts must agree before the loop.
  ASSERT_EQ(src.ents.size(), std::size(check_cases));
  for (size_t i = 0; i < src.ents.size(); ++i) {
    const check_case& c = check_cases[i];
    // Each row gets a fresh budget, so steps spent on one row never cut short the next.
    prover::countermodel::budget b = prover::countermodel::mk_budget(prover::kModelCheckSteps);
    EXPECT_EQ(check_on_heap(src.prog, b, src.ents[i].ent_lhs, cells(c.heap), c.stack), c.expected)
        << c.formula << " (" << c.why << ")";
  }
}

// A check that runs out of budget says so rather than guess.
TEST(ModelChecker, UndecidedWhenTheBudgetIsSpent) {
  globals::reset_settings();
  const program_fixture::search_tests::source src = program_fixture::search_tests::load(defs + "checkentail ls(x, y) |- emp;\n");
  // With a budget of zero steps, the check cannot finish even on this two-cell heap that ls(x, y)
  // fits, so Undet is expected rather than True.
  prover::countermodel::budget b = prover::countermodel::mk_budget(0);
  EXPECT_EQ(check_on_heap(src.prog, b, src.ents[0].ent_lhs, cells({{1, 2}, {2, 0}}),
                          {{"x", 1}, {"y", 0}}),
            tv::Undet);
}

}  // namespace
