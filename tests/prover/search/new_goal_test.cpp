// Subgoals derived from a parent: which fields each finaliser recomputes,
// which pass unchanged, and the trace step that every subgoal gains.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/cast/cast.h"
#include "core/globals_settings.h"
#include "prover/program_fixture.h"
#include "prover/rules/rules.h"
#include "prover/search/search.h"

namespace {

using namespace program_fixture;
using namespace program_fixture::search_tests;
using globals::proof_mode;
using proof::goal;
using proof::goal_node;

class NewGoalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    globals::reset_settings();
    src = load(kLists + R"(
checkentail x -> node{y} * ls(y, z) |- ls(x, z);
checkentail x -> node{y} |- x -> node{y} & y = z;
checkentail emp & a = b |- emp;
)");
  }
  goal parent(size_t i, proof_mode m = proof_mode::ProveEntail) {
    goal g = mk_goal(src.prog, src.ents[i], m);
    // A parent carrying everything a subgoal must not inherit.
    return with(g, [&](goal_node& n) {
      n.rules = {emp_left(n.lhs)};
      n.rule_cache = proof::spatial_rule_cache{{star_data(false)}, {}, {}, {}};
      n.unproved_rhs = {cast::mk_false(globals::no_pos())};
    });
  }
  source src;
};

// Which finaliser, applied to a copy whose sides were set from another goal.
enum class fin { lhs, rhs, all };

goal finish(const cast::program& prog, fin f, const goal& p, goal_node ng, const proof::rule& r) {
  const globals::strategy s = globals::strategy::from_settings();
  switch (f) {
    case fin::lhs:
      return rule::finalize_new_goal_update_lhs(prog, s, p, std::move(ng), r);
    case fin::rhs:
      return rule::finalize_new_goal_update_rhs(prog, s, p, std::move(ng), r);
    case fin::all:
      return rule::finalize_new_goal_update_all(prog, s, p, std::move(ng), r);
  }
  return nullptr;
}

TEST_F(NewGoalTest, EveryFinaliserExtendsTheTraceByTheParentsStepAndDropsCacheAndRules) {
  goal p = parent(0);
  // The parent already has one step behind it.
  p = with(p, [&](goal_node& n) {
    n.trace = {item(hypo())};
    n.trace_stats = proof::mk_trace_stats(src.prog, n.trace);
  });
  proof::rule r = emp_left(p->lhs);
  int64_t last_id = p->id;
  for (fin f : {fin::lhs, fin::rhs, fin::all}) {
    goal_node ng = rule::prepare_new_goal(p);
    EXPECT_GT(ng.id, last_id);
    last_id = ng.id;
    EXPECT_TRUE(ng.rules.empty());
    ng.lhs = src.ents[2].ent_lhs;
    ng.rhs = src.ents[2].ent_rhs;
    goal sg = finish(src.prog, f, p, std::move(ng), r);
    EXPECT_EQ(sg->id, last_id);
    EXPECT_TRUE(sg->rules.empty());
    EXPECT_FALSE(sg->rule_cache.has_value());
    ASSERT_EQ(sg->trace.size(), p->trace.size() + 1);
    // The new item records the parent's sides, not the subgoal's.
    EXPECT_EQ(cast::pr_f(sg->trace.front().lhs), cast::pr_f(p->lhs));
    EXPECT_EQ(cast::pr_f(sg->trace.front().rhs), cast::pr_f(p->rhs));
    EXPECT_EQ(proof::pr_rule(sg->trace.front().rule), proof::pr_rule(r));
    EXPECT_EQ(proof::kind_of(sg->trace.back().rule), proof::rule_kind::Hypo);
    EXPECT_EQ(sg->trace_stats.trace_length, static_cast<int64_t>(sg->trace.size()));
    // The parent is never changed.
    EXPECT_EQ(p->trace.size(), 1u);
    EXPECT_FALSE(p->rules.empty());
    EXPECT_TRUE(p->rule_cache.has_value());
  }
}

TEST_F(NewGoalTest, AThrownAwayCopyStillUsesUpItsIdentifier) {
  goal p = parent(0);
  int64_t a = rule::prepare_new_goal(p).id;
  int64_t b = rule::prepare_new_goal(p).id;
  goal_node ng = rule::prepare_new_goal(p);
  goal sg = rule::finalize_new_goal_update_lhs(src.prog, globals::strategy::from_settings(), p,
                                               std::move(ng), emp_left(p->lhs));
  EXPECT_LT(a, b);
  EXPECT_LT(b, sg->id);
}

// The subgoal's sides come from goal 1, whose right conjunct y = z does not
// follow from its left side.
TEST_F(NewGoalTest, UnprovedConjunctsByFinaliserAndMode) {
  struct row {
    fin f;
    proof_mode mode;
    bool expect_parents;  // the parent's (sentinel) list kept
    bool expect_empty;
  };
  const std::vector<row> rows = {
      {fin::lhs, proof_mode::ProveEntail, true, false},
      {fin::lhs, proof_mode::InferBasic, true, false},
      {fin::rhs, proof_mode::ProveEntail, false, false},
      {fin::rhs, proof_mode::InferAll, false, true},
      {fin::rhs, proof_mode::InferBasic, false, true},
      {fin::rhs, proof_mode::InferRhs, false, true},
      {fin::rhs, proof_mode::InferLhs, false, true},
      {fin::all, proof_mode::InferBasic, false, false},
      {fin::all, proof_mode::ProveEntail, false, false},
  };
  for (const row& rw : rows) {
    SCOPED_TRACE(static_cast<int>(rw.f));
    SCOPED_TRACE(static_cast<int>(rw.mode));
    goal p = parent(0, rw.mode);
    goal_node ng = rule::prepare_new_goal(p);
    ng.lhs = src.ents[1].ent_lhs;
    ng.rhs = src.ents[1].ent_rhs;
    goal sg = finish(src.prog, rw.f, p, std::move(ng), emp_left(p->lhs));
    if (rw.expect_parents) {
      ASSERT_EQ(sg->unproved_rhs.size(), 1u);
      EXPECT_EQ(cast::pr_pf(sg->unproved_rhs[0]), cast::pr_pf(p->unproved_rhs[0]));
    } else if (rw.expect_empty) {
      EXPECT_TRUE(sg->unproved_rhs.empty());
    } else {
      // The conjunct y = z is found unproved from the new sides.
      ASSERT_FALSE(sg->unproved_rhs.empty());
      EXPECT_NE(cast::pr_pf(sg->unproved_rhs[0]), cast::pr_pf(p->unproved_rhs[0]));
    }
  }
}

TEST_F(NewGoalTest, StatisticsRecomputedOnlyForTheReplacedSides) {
  goal p = parent(0);
  goal other = mk_goal(src.prog, src.ents[2]);  // emp & a = b |- emp
  auto run = [&](fin f) {
    goal_node ng = rule::prepare_new_goal(p);
    ng.lhs = other->lhs;
    ng.rhs = other->rhs;
    return finish(src.prog, f, p, std::move(ng), emp_left(p->lhs));
  };
  goal l = run(fin::lhs);
  EXPECT_TRUE(l->lhs_stats->is_emp);
  EXPECT_EQ(l->rhs_stats, p->rhs_stats);
  EXPECT_NE(cast::pr_pf(l->encoded_lhs.whole()), cast::pr_pf(p->encoded_lhs.whole()));
  EXPECT_LT(l->goal_stats.num_hatoms, p->goal_stats.num_hatoms);

  goal r = run(fin::rhs);
  EXPECT_EQ(r->lhs_stats, p->lhs_stats);
  EXPECT_TRUE(r->rhs_stats->is_emp);
  EXPECT_EQ(cast::pr_pf(r->encoded_lhs.whole()), cast::pr_pf(p->encoded_lhs.whole()));

  // Both sides replaced: goal statistics and encoding stay the parent's.
  goal a = run(fin::all);
  EXPECT_TRUE(a->lhs_stats->is_emp);
  EXPECT_TRUE(a->rhs_stats->is_emp);
  EXPECT_EQ(cast::pr_pf(a->encoded_lhs.whole()), cast::pr_pf(p->encoded_lhs.whole()));
  EXPECT_EQ(a->goal_stats.num_hatoms, p->goal_stats.num_hatoms);
}

}  // namespace
