// Unproductive and useless goals: the limits of each test at their
// boundaries, the order of the tests, the user's overrule in interactive
// mode (with a scripted standard input), and the subgoal test.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/globals_settings.h"
#include "prover/program_fixture.h"
#include "prover/search/search.h"

namespace {

using namespace program_fixture;
using namespace program_fixture::search_tests;
using globals::proof_mode;
using proof::goal;
using proof::goal_node;

// Fixture for the unproductive-goal tests. It loads the list program with an unknown relation `R`
// and three entailments, and turns them into goals in a chosen proof mode. Each test builds its
// own prover state rooted at the goal it checks.
class UnproductiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Reset first, so that every limit read below (thresholds, `rule_useless_limit`,
    // `max_infer_trace_length`) has its default value and not one left by an earlier test.
    globals::reset_settings();
    src = load(kLists + R"(
pred R(a, b) := ?;
checkentail x -> node{y} |- ls(x, y);
checkentail emp & x = y |- emp & x != y;
checkentail x -> node{y} & R(x, y) |- ls(x, y);
)");
  }
  // Entailment 0, `x -> node{y} |- ls(x, y)`: its two sides are satisfiable together, so the
  // consistency test never fires on it.
  goal consistent(proof_mode m = proof_mode::ProveEntail) { return mk_goal(src.prog, src.ents[0], m); }
  // Entailment 1, `emp & x = y |- emp & x != y`: left and right pure parts contradict each other.
  goal inconsistent(proof_mode m = proof_mode::ProveEntail) {
    return mk_goal(src.prog, src.ents[1], m);
  }
  // Entailment 2, whose left side mentions the unknown relation `R`, declared with `?`.
  goal with_unknown(proof_mode m) { return mk_goal(src.prog, src.ents[2], m); }
  // Non-interactive by default, so no question is put to standard input unless a test asks for it.
  proof::prover_state state(const goal& g, bool interactive = false) {
    return proof::mk_prover_state(src.prog, g, interactive);
  }
  source src;
};

// One count of the trace statistics at, and one past, its limit.
struct limit_case {
  const char* name;
  // Reads the count's limit from the state's thresholds; `set` below writes the matching count
  // into a goal's trace statistics.
  std::function<int64_t(const proof::prover_threshold&)> limit;
  std::function<void(proof::trace_stats&, int64_t)> set;
};

// The limits are inclusive. A count equal to its limit goes on and one more stops the goal, in
// both proving and inference mode.
TEST_F(UnproductiveTest, EachCountIsUnproductiveOnlyPastItsLimit) {
  const std::vector<limit_case> cases = {
      {"max-trace-length", [](const auto& t) { return t.max_trace_length; },
       [](proof::trace_stats& s, int64_t n) { s.trace_length = n; }},
      {"max-num-induction", [](const auto& t) { return t.max_num_induction; },
       [](proof::trace_stats& s, int64_t n) { s.num_induction = n; }},
      {"max-num-view-left", [](const auto& t) { return t.max_num_view_left; },
       [](proof::trace_stats& s, int64_t n) { s.num_view_left = n; }},
      {"max-num-view-right", [](const auto& t) { return t.max_num_view_right; },
       [](proof::trace_stats& s, int64_t n) { s.num_view_right = n; }},
      {"max-num-hypothesis", [](const auto& t) { return t.max_num_hypothesis; },
       [](proof::trace_stats& s, int64_t n) { s.num_hypothesis = n; }},
  };
  for (proof_mode m : {proof_mode::ProveEntail, proof_mode::InferBasic}) {
    goal g0 = consistent(m);
    // The limits are read from this state, so they belong to the same mode as the goals tested
    // against it.
    proof::prover_state ps = state(g0);
    for (const limit_case& c : cases) {
      SCOPED_TRACE(c.name);
      int64_t lim = c.limit(ps.threshold);
      // Only the count under test changes; the other counts keep `g0`'s values, so no other limit
      // can be what fires.
      goal at = with(g0, [&](goal_node& n) { c.set(n.trace_stats, lim); });
      goal past = with(g0, [&](goal_node& n) { c.set(n.trace_stats, lim + 1); });
      EXPECT_FALSE(prover::is_unproductive_goal(ps, at));
      EXPECT_TRUE(prover::is_unproductive_goal(ps, past));
    }
  }
}

// Inconsistent sides stop a proving goal once the trace reaches `min_trace_consistency`. One step
// shorter goes on.
TEST_F(UnproductiveTest, InconsistentSidesStopAProvingGoalFromTheConsistencyLength) {
  goal g0 = inconsistent();
  proof::prover_state ps = state(g0);
  int64_t lim = ps.threshold.min_trace_consistency;
  // Keeps the consistency length below the trace-length limit. Otherwise, at length `lim` the
  // max-trace-length test could be what fires, and the check below would prove nothing about
  // consistency.
  ASSERT_LT(lim, ps.threshold.max_trace_length);
  auto at_length = [&](const goal& g, int64_t n) {
    return with(g, [&](goal_node& x) { x.trace_stats.trace_length = n; });
  };
  EXPECT_FALSE(prover::is_unproductive_goal(ps, at_length(g0, lim - 1)));
  EXPECT_TRUE(prover::is_unproductive_goal(ps, at_length(g0, lim)));
  // Consistent sides at the same length go on.
  EXPECT_FALSE(prover::is_unproductive_goal(ps, at_length(consistent(), lim)));
  // Never in inference mode.
  goal ig = inconsistent(proof_mode::InferBasic);
  proof::prover_state ips = state(ig);
  // The inference state's own threshold is used, since inference mode may set different limits.
  EXPECT_FALSE(prover::is_unproductive_goal(ips, at_length(ig, ips.threshold.min_trace_consistency)));
}

TEST_F(UnproductiveTest, UnplannedExcludedMiddleOnUnknownRelationsStopsOnlyInferenceGoals) {
  // Rows check the boundary. At `lim` unplanned excluded-middle steps the goal goes on; at `lim +
  // 1` it stops. This holds only for inference modes whose left side has an unknown relation.
  const int64_t lim = globals::rule_useless_limit;
  struct row {
    proof_mode mode;
    bool unknown_relation;
    int64_t count;
    bool expected;
  };
  const std::vector<row> rows = {
      {proof_mode::InferBasic, true, lim, false},
      {proof_mode::InferBasic, true, lim + 1, true},
      {proof_mode::InferAll, true, lim + 1, true},
      {proof_mode::InferBasic, false, lim + 1, false},
      {proof_mode::ProveEntail, true, lim + 1, false},
  };
  for (const row& r : rows) {
    // The mode is printed as its integer value, so a failing row can be told apart from the
    // others.
    SCOPED_TRACE(std::to_string(static_cast<int>(r.mode)) + " " +
                 std::to_string(r.unknown_relation) + " " + std::to_string(r.count));
    goal g = r.unknown_relation ? with_unknown(r.mode) : consistent(r.mode);
    // Only the unplanned excluded-middle count is set. Every other statistic stays as the fresh
    // goal has it.
    g = with(g, [&](goal_node& n) { n.trace_stats.num_excl_mid_unknown_unplanned = r.count; });
    proof::prover_state ps = state(g);
    EXPECT_EQ(prover::is_unproductive_goal(ps, g), r.expected);
  }
}

// The trace is newest first. The test fires when the eight newest heap steps never let the total
// size go down from an older step to a newer one.
TEST_F(UnproductiveTest, EightHeapStepsThatNeverShrinkAreUnproductive) {
  using proof::rule;
  auto with_trace = [&](std::vector<proof::trace_item> items) {
    return with(consistent(), [&](goal_node& n) { n.trace = std::move(items); });
  };
  auto steps = [](std::vector<int64_t> sizes) {
    std::vector<proof::trace_item> t;
    // Each step is a non-trivial StarData whose trace item records size `s`.
    for (int64_t s : sizes) t.push_back(item(star_data(false), s));
    return t;
  };
  goal g0 = consistent();
  proof::prover_state ps = state(g0);
  // Eight equal sizes: fires.
  EXPECT_TRUE(prover::is_unproductive_goal(ps, with_trace(steps({4, 4, 4, 4, 4, 4, 4, 4}))));
  // Newest first: 9 >= 8 >= ... never went down.
  EXPECT_TRUE(prover::is_unproductive_goal(ps, with_trace(steps({9, 8, 7, 6, 5, 4, 3, 2}))));
  // Seven steps only.
  EXPECT_FALSE(prover::is_unproductive_goal(ps, with_trace(steps({4, 4, 4, 4, 4, 4, 4}))));
  // The size went down once among the newest eight (the newest is smaller).
  EXPECT_FALSE(prover::is_unproductive_goal(ps, with_trace(steps({3, 4, 4, 4, 4, 4, 4, 4}))));
  // A shrink beyond the newest eight does not matter.
  EXPECT_TRUE(prover::is_unproductive_goal(ps, with_trace(steps({4, 4, 4, 4, 4, 4, 4, 4, 1, 9}))));
  // Steps of other kinds are passed over: they neither count nor break the run.
  std::vector<proof::trace_item> mixed = steps({4, 4, 4, 4});
  // An EmpLeft step in the middle is skipped. Four plus three StarData steps make seven heap
  // steps, one short of the window.
  mixed.push_back(item(emp_left(g0->lhs), 1));
  for (const auto& ti : steps({4, 4, 4})) mixed.push_back(ti);
  EXPECT_FALSE(prover::is_unproductive_goal(ps, with_trace(mixed)));
  // Appending a hypothesis step, also of size 4, at the oldest end makes the eighth heap step, so
  // hypothesis applications count in the run.
  mixed.push_back(item(hypo(), 4));
  EXPECT_TRUE(prover::is_unproductive_goal(ps, with_trace(mixed)));
}

// Even far past the trace-length limit, a goal whose left side is an existential formula is never
// judged unproductive.
TEST_F(UnproductiveTest, QuantifiedLeftSideIsNeverUnproductive) {
  goal g0 = consistent();
  proof::prover_state ps = state(g0);
  goal g = with(g0, [&](goal_node& n) {
    n.lhs = cast::mk_fexists({cast::mk_var("y", globals::typ_data("node"))}, n.lhs);
    n.trace_stats.trace_length = ps.threshold.max_trace_length + 1;
  });
  // Guards the setup: the wrapped left side must no longer be a base formula, or the check below
  // would test nothing new.
  ASSERT_FALSE(std::holds_alternative<cast::FBase>(g->lhs->v));
  EXPECT_FALSE(prover::is_unproductive_goal(ps, g));
}

// Early detection cuts inference goals whose trace is longer than `max_infer_trace_length`. It
// returns a search tree of unknown status with no subtrees and asks nothing, although the
// induction count would make the full tests ask.
TEST_F(UnproductiveTest, EarlyDetectionStopsLongInferenceTracesWithoutAsking) {
  goal g0 = consistent(proof_mode::InferBasic);
  proof::prover_state ps = state(g0, /*interactive=*/true);
  const int64_t lim = globals::max_infer_trace_length;
  // Past the induction limit too: were the tests run, the user would be asked.
  auto at_length = [&](int64_t n) {
    return with(g0, [&](goal_node& x) {
      x.trace_stats.trace_length = n;
      x.trace_stats.num_induction = ps.threshold.max_num_induction + 1;
    });
  };
  {
    // Empty input and empty output: a question would show in the output, so the check below proves
    // none was asked.
    scripted_io io("");
    auto r = prover::detect_unproductive_goal_early(ps, at_length(lim + 1));
    ASSERT_TRUE(r.has_value());
    EXPECT_TRUE(std::holds_alternative<proof::PtUnknown>(std::get<proof::PtSearch>((*r)->v).status));
    EXPECT_TRUE(std::get<proof::PtSearch>((*r)->v).sub_trees.empty());
    EXPECT_EQ(io.out(), "");
  }
  {
    // At the limit the tests run, and the user lets the goal go on.
    scripted_io io("y\n");
    // At the limit itself the full tests run. The induction limit fires, one question is asked,
    // and "y" lets the goal continue, so nothing is returned.
    EXPECT_FALSE(prover::detect_unproductive_goal_early(ps, at_length(lim)).has_value());
    EXPECT_EQ(count_occurrences(io.out(), "Do you want to continue processing this goal?"), 1u);
  }
  // Automatic mode: unproductive without a question.
  ps.interactive = false;
  // The same goal in automatic mode is cut without a question, because the induction limit still
  // fires.
  EXPECT_TRUE(prover::detect_unproductive_goal_early(ps, at_length(lim)).has_value());
  // Proving goals are not cut by the inference limit.
  goal pg = with(consistent(), [&](goal_node& x) { x.trace_stats.trace_length = lim + 1; });
  proof::prover_state pps = state(pg);
  // A proving goal past the inference length is not cut here.
  EXPECT_FALSE(prover::detect_unproductive_goal_early(pps, pg).has_value());
}

// Interactive: every limit that fires is put to the user, in the tests' order.
class UnproductiveDialogueTest : public UnproductiveTest {
 protected:
  // Past the trace-length and the induction limits.
  goal twice_unproductive() {
    goal g0 = consistent();
    // This state is built only to read the thresholds. Both counts are set one past their limits,
    // so two tests fire in turn.
    proof::prover_state ps = state(g0);
    return with(g0, [&](goal_node& n) {
      n.trace_stats.trace_length = ps.threshold.max_trace_length + 1;
      n.trace_stats.num_induction = ps.threshold.max_num_induction + 1;
    });
  }
};

// `questions` counts prompts and `rejected` counts re-prompts. In the fifth row, "Y", "yes" and
// the empty line are rejected and "y" overrules the first limit. Then "N" is rejected and "n"
// stops the goal: six prompts, four rejections.
TEST_F(UnproductiveDialogueTest, AnswersDecideWhetherTheNextTestRuns) {
  const std::string q = "\n$$$>>> Do you want to continue processing this goal? [y/n]: ";
  const std::string again = "\n>>> Choose again!\n";
  struct row {
    const char* input;
    bool unproductive;
    size_t questions;
    size_t rejected;
  };
  const std::vector<row> rows = {
      {"n\n", true, 1, 0},
      {"y\nn\n", true, 2, 0},           // the second limit asks again
      {"y\ny\n", false, 2, 0},          // both overruled, nothing else fires
      {"  y \t\n  n\n", true, 2, 0},    // trimmed
      {"Y\nyes\n\ny\nN\nn\n", true, 6, 4},  // only exactly "y" or "n"
      {"", true, 1, 0},                 // end of input stops the goal
      {"y\n", true, 2, 0},              // ... also at the second question
      {"y", true, 2, 0},                // a last line without its line break counts
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.input);
    goal g = twice_unproductive();
    proof::prover_state ps = state(g, /*interactive=*/true);
    // Standard input and output are swapped only for this row's scope, so each row reads its own
    // script from the start.
    scripted_io io(r.input);
    EXPECT_EQ(prover::is_unproductive_goal(ps, g), r.unproductive);
    EXPECT_EQ(count_occurrences(io.out(), q), r.questions);
    EXPECT_EQ(count_occurrences(io.out(), again), r.rejected);
  }
}

TEST_F(UnproductiveDialogueTest, TheReasonIsShownUnlessOutputIsMuted) {
  goal g = twice_unproductive();
  proof::prover_state ps = state(g, /*interactive=*/true);
  {
    // The reasons come in the tests' order, trace length before induction. Each reason is followed
    // by its own "goal detected" line.
    scripted_io io("y\nn\n");
    EXPECT_TRUE(prover::is_unproductive_goal(ps, g));
    std::string out = io.out();
    size_t first = out.find("\n!!! Unproductive reason: detect unproductive goal by max-trace-length\n");
    size_t second = out.find("\n!!! Unproductive reason: detect unproductive goal by max-num-induction\n");
    EXPECT_NE(first, std::string::npos) << out;
    EXPECT_NE(second, std::string::npos) << out;
    EXPECT_LT(first, second);
    EXPECT_EQ(count_occurrences(out, "\n!!! Unproductive goal detected: "), 2u);
  }
  {
    // Muted: the question alone shows.
    scripted_io io("n\n", /*mute=*/true);
    // With output muted, the reason and detection lines vanish but the prompt is still written.
    EXPECT_TRUE(prover::is_unproductive_goal(ps, g));
    EXPECT_EQ(io.out(), "\n$$$>>> Do you want to continue processing this goal? [y/n]: ");
  }
}

// ---- useless subgoals ------------------------------------------------------------------

class UselessGoalTest : public ::testing::Test {
 protected:
  // Each entailment is chosen for one reason in the table below; rows refer to them by index.
  void SetUp() override {
    globals::reset_settings();
    src = load(kLists + R"(
checkentail x -> node{y} |- emp & x != null;
checkentail ls(x, y) & x = y |- emp & x != y;
checkentail x -> node{y} |- u -> node{v};
checkentail x -> node{y} |- x -> node{v};
checkentail x -> node{y} * y -> node{z} |- x -> node{y};
checkentail x -> node{y} |- x -> node{y};
checkentail x -> node{y} |- (exists v. u -> node{v});
checkentail x -> node{y} * y -> node{z} |- ls(x, z);
)");
  }
  // The trace is given newest first. It replaces whatever trace the goal was built with.
  goal at(size_t i, proof_mode m, std::vector<proof::trace_item> trace = {}) {
    goal g = mk_goal(src.prog, src.ents[i], m);
    return with(g, [&](goal_node& n) { n.trace = std::move(trace); });
  }
  bool useless(const goal& g) {
    // A fresh state rooted at `g` for every check, so no earlier check's state carries over.
    proof::prover_state ps = proof::mk_prover_state(src.prog, g);
    return prover::is_goal_useless(ps, g);
  }
  source src;
};

TEST_F(UselessGoalTest, Table) {
  const auto I = proof_mode::InferBasic, P = proof_mode::ProveEntail;
  // `vr` builds a one-step trace whose only step is a ViewRight with the given triviality. `sd`
  // and `sv` build single non-trivial StarData and StarView steps.
  auto vr = [](bool trivial) { return std::vector<proof::trace_item>{item(view_right(trivial))}; };
  auto sd = std::vector<proof::trace_item>{item(star_data(false))};
  auto sv = std::vector<proof::trace_item>{item(star_view(false))};
  struct row {
    const char* why;
    size_t ent;
    proof_mode mode;
    std::vector<proof::trace_item> trace;
    bool expected;
  };
  const std::vector<row> rows = {
      {"inference: cells left, empty heap right", 0, I, {}, true},
      {"proving: the same goal is not useless", 0, P, {}, false},
      {"inference: after ViewRight, left and right pure part unsatisfiable", 1, I, vr(false), true},
      {"inference: unsatisfiable but the latest step is not ViewRight", 1, I, sd, false},
      {"proving: right heap variables disjoint from the left's after StarData", 2, P, sd, true},
      {"proving: ... after StarView", 2, P, sv, true},
      {"proving: ... but the latest step is ViewRight", 2, P, vr(true), false},
      {"proving: ... with no spatial step yet", 2, P, {}, false},
      {"proving: the sides share x", 3, P, sd, false},
      {"proving: right heap variable existential", 6, P, sd, false},
      {"proving: after a non-trivial ViewRight, no instance right, more atoms left", 4, P,
       vr(false), true},
      {"proving: ... the ViewRight was trivial", 4, P, vr(true), false},
      {"proving: ... as many atoms on each side", 5, P, vr(false), false},
      {"proving: ... an instance remains on the right", 7, P, vr(false), false},
      {"inference: more atoms left after ViewRight is no reason there", 4, I, vr(false), false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    EXPECT_EQ(useless(at(r.ent, r.mode, r.trace)), r.expected);
  }
}

// Sides repeated anywhere in the trace make a proving goal useless. Here the repeat is the older
// of two items, behind an EmpLeft step.
TEST_F(UselessGoalTest, RepeatedSidesAreUselessWhenProving) {
  goal g = at(5, proof_mode::ProveEntail);
  proof::trace_item same = item(star_data(false));
  same.lhs = g->lhs;
  same.rhs = g->rhs;
  proof::trace_item other_rhs = same;
  // This item differs from the goal only in its right side, which is not enough for a repeat.
  other_rhs.rhs = src.ents[3].ent_rhs;
  EXPECT_TRUE(useless(at(5, proof_mode::ProveEntail, {item(emp_left(g->lhs)), same})));
  EXPECT_FALSE(useless(at(5, proof_mode::ProveEntail, {other_rhs})));
  EXPECT_FALSE(useless(at(5, proof_mode::InferBasic, {same})));
}

// A universally quantified left side makes a goal useless in proving mode and in both inference
// modes tested here.
TEST_F(UselessGoalTest, UniversalLeftSideIsUselessInEveryMode) {
  for (proof_mode m : {proof_mode::ProveEntail, proof_mode::InferBasic, proof_mode::InferLhs}) {
    goal g = at(5, m);
    g = with(g, [](goal_node& n) {
      n.lhs = cast::mk_fforall({cast::mk_var("y", globals::typ_data("node"))}, n.lhs);
    });
    EXPECT_TRUE(useless(g));
  }
}

}  // namespace
