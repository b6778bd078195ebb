// The deadlines of a check: a stack of scopes whose passed deadline answers
// "time is up" until the scope ends.
#include "proof/context.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/globals_settings.h"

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

}  // namespace
