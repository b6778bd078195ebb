// Matching and unifying plans of goals: which side is matched onto which,
// the shape tests before unifying, the size limit, and the plans that every
// derived goal gets.
#include "prover/unify/planner.h"

#include <gtest/gtest.h>

#include "prover/program_fixture.h"
#include "prover/rules/rules.h"

namespace {

using namespace program_fixture;
using namespace program_fixture::unify_tests;

struct Plans {
  size_t unifying, precise, matching;
};

Plans plans_of(const std::string& ent) {
  Loaded l = load("checkentail " + ent + ";");
  proof::goal g = proof::mk_goal(l.prog, l.ents.at(0).ent_lhs, l.ents.at(0).ent_rhs);
  return {planner::find_unifying_plan(l.prog, g, false).size(),
          planner::find_precise_unifying_plan(l.prog, g, false).size(),
          planner::find_matching_plan(l.prog, g, false).size()};
}

std::string chain(const std::string& v, int n) {
  std::string s;
  for (int i = 1; i <= n; ++i) {
    if (i > 1) s += " * ";
    s += v + std::to_string(i) + " -> node{" + v + std::to_string(i + 1) + "}";
  }
  return s;
}

TEST(Planner, PlansOfGoals) {
  struct Case {
    const char* name;
    std::string ent;
    Plans expected;
  };
  std::vector<Case> cases = {
      {"same shape, one way to match", "x -> node{y} * ls(y, z) |- a -> node{b} * ls(b, c)",
       {1, 1, 1}},
      // matched right onto left: x, y := a; left onto right: a := x, then a
      // is in conflict with y
      {"only the right side matches", "a -> node{a} |- x -> node{y}", {0, 0, 1}},
      // the right side has an atom more: every unification leaves it as a
      // residue, which no plan kind keeps
      {"more atoms on the right", "x -> node{y} * y -> node{z} |- " + chain("a", 3), {0, 0, 0}},
      {"predicate absent on the right", "ls(x, y) |- tr(t)", {0, 0, 0}},
      {"six atoms: within the limit", chain("x", 6) + " |- " + chain("a", 6), {1, 1, 1}},
      {"seven atoms: over the limit", chain("x", 7) + " |- " + chain("a", 7), {0, 0, 0}},
  };
  for (const auto& c : cases) {
    Plans p = plans_of(c.ent);
    EXPECT_EQ(p.unifying, c.expected.unifying) << c.name;
    EXPECT_EQ(p.precise, c.expected.precise) << c.name;
    EXPECT_EQ(p.matching, c.expected.matching) << c.name;
  }
}

TEST(Planner, TheLimitIsASetting) {
  Setting<int64_t> limit(globals::planner_size_limit, 7);
  Plans p = plans_of(chain("x", 7) + " |- " + chain("a", 7));
  EXPECT_EQ(p.matching, 1u);
}

TEST(Planner, MatchingPlanBindsRightSideVariables) {
  Loaded l = load("checkentail a -> node{a} |- x -> node{y};");
  proof::goal g = proof::mk_goal(l.prog, l.ents.at(0).ent_lhs, l.ents.at(0).ent_rhs);
  proof::plan p = planner::find_matching_plan(l.prog, g, false);
  ASSERT_EQ(p.size(), 1u);
  EXPECT_TRUE(cast::eq_ssts(p[0].correct_ssts, {{pvar("x"), pv("a")}, {pvar("y"), pv("a")}}));
  EXPECT_EQ(planner::pr_out(p), "  # " + unify::pr_unf(p[0]));
  EXPECT_EQ(planner::pr_out({}), "[]");
}

TEST(Planner, RootGoalsHaveNoPlansDerivedGoalsDo) {
  Loaded l = load("checkentail x -> node{y} |- a -> node{b};");
  const auto& ent = l.ents.at(0);
  proof::goal root = proof::mk_goal(l.prog, ent.ent_lhs, ent.ent_rhs);
  EXPECT_TRUE(root->matching_plan.empty());
  EXPECT_TRUE(root->unifying_plan.empty());
  proof::goal_node ng = rule::prepare_new_goal(root);
  proof::rule r = proof::mk_rule(proof::mk_rule_equal_left(ent.ent_lhs));
  proof::goal sub =
      rule::finalize_new_goal_update_lhs(l.prog, globals::strategy::from_settings(), root, ng, r);
  EXPECT_EQ(sub->matching_plan.size(), 1u);
  EXPECT_EQ(sub->unifying_plan.size(), 1u);
}

}  // namespace
