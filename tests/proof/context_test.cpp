// The deadlines of a check: a stack of scopes whose passed deadline answers
// "time is up" until the scope ends. And its counters: they join the
// command's totals when the check ends.
#include "proof/context.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/globals_settings.h"
#include "proof/counters.h"

namespace {

class BudgetTest : public ::testing::Test {
 protected:
  void SetUp() override { globals::reset_settings(); }
  void TearDown() override { globals::reset_settings(); }
  proof::search_budget budget;
};

TEST_F(BudgetTest, NoDeadlineNeverExpires) {
  EXPECT_FALSE(budget.expired());
  EXPECT_TRUE(std::isinf(budget.remaining()));
}

TEST_F(BudgetTest, AnInnerPassedDeadlineEndsTheWholeStackUntilItsScopeEnds) {
  proof::deadline_scope outer(budget, 1000.0);
  EXPECT_FALSE(budget.expired());
  {
    proof::deadline_scope inner(budget, -1.0);
    EXPECT_TRUE(inner.expired());
    EXPECT_FALSE(outer.expired());
    EXPECT_TRUE(budget.expired());
    EXPECT_EQ(budget.remaining(), 0.0);
  }
  EXPECT_FALSE(budget.expired());
  EXPECT_GT(budget.remaining(), 900.0);
}

TEST_F(BudgetTest, AnOuterPassedDeadlineIsSeenInsideALongerInnerScope) {
  proof::deadline_scope outer(budget, -1.0);
  proof::deadline_scope inner(budget, 1000.0);
  EXPECT_FALSE(inner.expired());
  EXPECT_TRUE(budget.expired());
}

TEST_F(BudgetTest, APassedDeadlineStaysPassedUntilRestarted) {
  proof::deadline_scope s(budget, -1.0);
  EXPECT_TRUE(s.expired());
  // Still passed, though nothing asked in between.
  EXPECT_TRUE(budget.expired());
  s.restart(1000.0);
  EXPECT_FALSE(budget.expired());
  EXPECT_EQ(s.seconds(), 1000.0);
}

TEST_F(BudgetTest, AStateLimitCountsForItsOwnSearchOnlyAndWhileUseTimeoutIsOn) {
  proof::deadline_scope state(budget, -1.0, true);
  EXPECT_TRUE(state.expired());
  // A search started inside the state's keeps its own limit.
  EXPECT_FALSE(budget.expired());
  EXPECT_TRUE(std::isinf(budget.remaining()));
  globals::use_timeout = false;
  EXPECT_FALSE(state.expired());
  // A template's deadline counts regardless.
  proof::deadline_scope shared(budget, -1.0);
  EXPECT_TRUE(budget.expired());
}

TEST_F(BudgetTest, ScopesEndingOutOfOrderLeaveTheOthersInForce) {
  auto a = budget.push(-1.0);
  auto b = budget.push(1000.0);
  budget.pop(a);
  EXPECT_FALSE(budget.expired());
  budget.pop(b);
  EXPECT_FALSE(budget.expired());
}

// A check's counts reach the totals that were current when its context was
// made, once the context is gone; counts of two checks add up, a model found
// replaces the one before, and a check made while nobody counts reaches no
// totals at all.
TEST(SearchCounters, ACheckAddsItsCountsToTheTotalsItWasMadeUnder) {
  ASSERT_EQ(proof::counted(), nullptr);
  auto uncounted = proof::mk_search_context();
  proof::command_counters outer_totals;
  proof::command_counters totals;
  proof::counting_scope outer{outer_totals};
  auto under_outer = proof::mk_search_context();
  {
    proof::counting_scope under_this(totals);
    ASSERT_EQ(proof::counted(), &totals);
    auto ctx = proof::mk_search_context();
    ctx->counters->goals = 5;
    ctx->counters->rules_applied_by_kind[2] = 3;
    ctx->counters->counter_model = "x=1";
    ctx->counters->lemma_runtime[1] = 0.5;
    auto later = proof::mk_search_context();
    later->counters->goals = 2;
    later->counters->lemma_runtime[1] = 0.25;
    ctx.reset();
    EXPECT_EQ(totals.search.goals, 5);
    EXPECT_EQ(totals.search.counter_model, "x=1");
    // A check that ends after the totals stopped being current still
    // reaches them.
    proof::counting_scope elsewhere{outer_totals};
    later.reset();
  }
  EXPECT_EQ(proof::counted(), &outer_totals);
  EXPECT_EQ(totals.search.goals, 7);
  EXPECT_EQ(totals.search.rules_applied_by_kind[2], 3);
  EXPECT_EQ(totals.search.lemma_runtime[1], 0.75);
  EXPECT_EQ(totals.search.counter_model, "x=1") << "a check without a model keeps the last one";
  EXPECT_EQ(outer_totals.search.goals, 0);

  under_outer->counters->goals = 9;
  under_outer.reset();
  EXPECT_EQ(outer_totals.search.goals, 9);
  uncounted->counters->goals = 4;
  uncounted.reset();
  EXPECT_EQ(outer_totals.search.goals + totals.search.goals, 16);
}

}  // namespace
