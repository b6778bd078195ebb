// The axioms: a contradictory left side, pure goals decided by the pure
// prover, and assumptions inferred about unknown relations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/cast/cast.h"
#include "core/globals_settings.h"
#include "proof/proof.h"
#include "prover/program_fixture.h"
#include "prover/rules/rules.h"
#include "pure/puretp.h"

namespace {

using globals::mvl;
using proof::rule_kind;
using namespace program_fixture;
using namespace program_fixture::rule_tests;

// ---- false-left --------------------------------------------------------------

TEST(ChooseRuleFalseLeft, FiresExactlyWhenTheLeftSideIsUnsatisfiable) {
  // Each case pairs an entailment command with whether false-left should fire; only the left side
  // decides, since the first case fires even though its right side y = 3 is unrelated.
  struct Case {
    std::string cmd;
    bool fires;
  };
  // In the heap cases, two cells rooted at the same x cannot be separate, and a cell at x
  // contradicts x = null. Cells at x and z with the same field y can both exist, so that case does
  // not fire.
  const std::vector<Case> cases = {
      {"checkentail x > 1 & x < 0 |- y = 3;", true},
      {"checkentail x = 1 |- x > 0;", false},
      {"checkentail x > 0 |- x > 1;", false},
      // two cells at one address cannot be separate
      {"checkentail x -> node{y} * x -> node{z} |- emp;", true},
      {"checkentail x -> node{y} & x = null |- emp;", true},
      {"checkentail x -> node{y} * z -> node{y} |- emp;", false},
  };
  for (const Case& c : cases) {
    TextGoal t = goal_of(c.cmd);
    // The chooser returns a list of candidate rules: exactly one entry means the left side was
    // found unsatisfiable, and an empty list means it was not.
    auto rs = rule::choose_rule_false_left(t.ps, t.g);
    ASSERT_EQ(rs.size(), c.fires ? 1u : 0u) << c.cmd;
    if (c.fires) {
      EXPECT_EQ(kind(rs[0]), rule_kind::FalseLeft) << c.cmd;
      // The record keeps the goal's whole left side. It is compared by printed text, not by
      // identity.
      const auto& r = std::get<proof::rule_false_left>(rs[0]->v);
      EXPECT_EQ(cast::pr_f(r.lhs), cast::pr_f(t.g->lhs));
    }
  }
}

// Consumed and theorem heap atoms are no longer on the left side, but their predicate invariants
// still have to take part in the unsatisfiability check.
TEST(ChooseRuleFalseLeft, UsesTheInvariantsOfConsumedInstances) {
  // q(x) guarantees x > 5; once consumed, only its invariant is left to
  // contradict the remaining x < 3.
  std::string decls = "data node { node next; };\npred q(x) := emp & x > 5;\n";
  TextGoal t = goal_of("checkentail emp & x < 3 |- emp;", decls);
  // Before q appears anywhere in the goal, x < 3 alone is satisfiable, so nothing fires.
  ASSERT_TRUE(rule::choose_rule_false_left(t.ps, t.g).empty());

  cast::program prog = t.prog;
  // Sets q's invariant to first parameter > 5 in the working program, so the invariant does not
  // depend on how the declaration's own pure part is read.
  for (cast::view_defn& vd : prog.prog_view_defns)
    if (vd.vd_name == "q") vd.vd_invariant.inv_all = cast::mk_rel_gt(
        cast::mk_exp_var(vd.vd_params[0]), cast::mk_iconst(5));
  // The state is rebuilt from the edited program so that the invariant x > 5 is what the rule
  // sees.
  proof::prover_state ps = proof::mk_prover_state(prog, t.g);
  cast::exp x = cast::mk_exp_var(cast::mk_var("x", globals::typ_int()));
  cast::heap_atom q = cast::mk_hview("q", {x});
  // q(x) goes into the consumed list on one pass and into the theorem list on the other. Either
  // way x > 5 meets x < 3, so exactly one FalseLeft rule is expected.
  for (bool as_theorem : {false, true}) {
    proof::goal g = with(t.g, [&](proof::goal_node& n) {
      (as_theorem ? n.theorem_hatoms : n.consumed_hatoms).push_back(q);
    });
    auto rs = rule::choose_rule_false_left(ps, g);
    ASSERT_EQ(rs.size(), 1u) << as_theorem;
    EXPECT_EQ(kind(rs[0]), rule_kind::FalseLeft);
  }
}

// The applier does not re-check the left side. Here x > 0 is satisfiable and the record even holds
// the right side, yet the derivation is valid for the same goal.
TEST(ProcessRuleFalseLeft, IsValidWhateverTheRecordHolds) {
  TextGoal t = goal_of("checkentail x > 0 |- x > 1;");
  auto d = rule::process_rule_false_left(t.ps, t.g, proof::mk_rule_false_left(t.g->rhs));
  EXPECT_EQ(status_of(d), mvl::MvlTrue);
  EXPECT_EQ(d.goal, t.g);
  EXPECT_EQ(kind(d.rule), rule_kind::FalseLeft);
}

// ---- pure entailment -------------------------------------------------------------

TEST(ChooseRulePureEntail, ProvingModesAlwaysAnswerWithTheProversStatus) {
  // For an expected MvlFalse the loop accepts any status except MvlTrue; other statuses must match
  // exactly.
  struct Case {
    std::string cmd;
    mvl status;
  };
  const std::vector<Case> cases = {
      {"checkentail x = 1 |- x > 0;", mvl::MvlTrue},
      {"checkentail emp & x = y |- emp;", mvl::MvlTrue},
      {"checkentail x > 0 |- x > 1;", mvl::MvlFalse},
      // Only the left facts tied to the right side count: with a
      // contradictory left side the answer would be a refutation, which is
      // why false-left is asked first.
      {"checkentail x > 1 & x < 0 |- y = 3;", mvl::MvlFalse},
      {"checkentail x > 0 |- (exists z. x = z + 1 & z >= 0);", mvl::MvlTrue},
      // an unknown relation in a proving mode is just an unproved fact
      {"checkentail x > 0 |- R(x);", mvl::MvlFalse},
  };
  for (const Case& c : cases) {
    TextGoal t = goal_of(c.cmd);
    auto rs = rule::choose_rule_pure_entail(t.ps, t.g);
    ASSERT_EQ(rs.size(), 1u) << c.cmd;
    ASSERT_EQ(kind(rs[0]), rule_kind::PureEntail) << c.cmd;
    const auto& r = std::get<proof::rule_pure_entail>(rs[0]->v);
    if (c.status == mvl::MvlFalse)
      EXPECT_NE(r.status, mvl::MvlTrue) << c.cmd;
    else
      EXPECT_EQ(r.status, c.status) << c.cmd;
    // The record holds only the pure parts extracted from each side, compared by printed text.
    EXPECT_EQ(cast::pr_pf(r.lhs), cast::pr_pf(cast::extract_pf(t.g->lhs))) << c.cmd;
    EXPECT_EQ(cast::pr_pf(r.rhs), cast::pr_pf(cast::extract_pf(t.g->rhs))) << c.cmd;
  }
}

TEST(ChooseRulePureEntail, NeedsHeapFreeSidesWithoutDefinedRelations) {
  // Each command has a points-to atom or a P instance on one side, and the chooser offers nothing
  // for any of them.
  for (std::string cmd : {
           "checkentail x -> node{y} |- x != null;",
           "checkentail a > 0 |- x -> node{y};",
           "checkentail P(x) |- x > 0;",
           "checkentail x > 1 |- P(x);",
       }) {
    TextGoal t = goal_of(cmd);
    EXPECT_TRUE(rule::choose_rule_pure_entail(t.ps, t.g).empty()) << cmd;
  }
}

TEST(ChooseRulePureEntail, InferenceModesTurnAFailureOverUnknownRelationsIntoAnAssumption) {
  // The right side mentions R: the failed entailment becomes an assumption.
  TextGoal t = goal_of("inferentail [all] x > 0 |- R(x);");
  // The [all] annotation puts the goal in InferAll mode; the rest of the test depends on that.
  ASSERT_EQ(t.g->mode, globals::proof_mode::InferAll);
  auto rs = rule::choose_rule_pure_entail(t.ps, t.g);
  ASSERT_EQ(rs.size(), 1u);
  // x > 0 cannot prove R(x), so instead of a failed PureEntail the chooser returns an InferRel.
  // Its assumption is the goal itself: both assumption sides print the same as the goal's sides.
  ASSERT_EQ(kind(rs[0]), rule_kind::InferRel);
  const auto& r = std::get<proof::rule_infer_relation>(rs[0]->v);
  EXPECT_EQ(cast::pr_f(r.lhs), cast::pr_f(t.g->lhs));
  EXPECT_EQ(cast::pr_f(r.rhs), cast::pr_f(t.g->rhs));
  EXPECT_EQ(cast::pr_f(r.assumption.lhs), cast::pr_f(t.g->lhs));
  EXPECT_EQ(cast::pr_f(r.assumption.rhs), cast::pr_f(t.g->rhs));

  // A proved entailment stays a PureEntail even with unknown relations.
  t = goal_of("inferentail [all] R(x) & x > 1 |- x > 0;");
  // R(x) & x > 1 proves x > 0 from plain arithmetic, so no assumption is needed.
  rs = rule::choose_rule_pure_entail(t.ps, t.g);
  ASSERT_EQ(rs.size(), 1u);
  EXPECT_EQ(kind(rs[0]), rule_kind::PureEntail);

  // Without unknown relations the failed status is passed on.
  t = goal_of("inferentail [all] x > 0 |- x > 1;");
  // x > 0 |- x > 1 fails but mentions no relation, so nothing can be assumed and the failure stays
  // in a PureEntail status.
  rs = rule::choose_rule_pure_entail(t.ps, t.g);
  ASSERT_EQ(rs.size(), 1u);
  ASSERT_EQ(kind(rs[0]), rule_kind::PureEntail);
  EXPECT_NE(std::get<proof::rule_pure_entail>(rs[0]->v).status, mvl::MvlTrue);
}

// The applier copies the recorded status into the outcome unchanged, except that MvlInfer comes
// out as MvlUnkn. The record's sides play no part, and the derivation keeps the input goal.
TEST(ProcessRulePureEntail, StatusBecomesTheOutcome) {
  TextGoal t = goal_of("checkentail x > 0 |- x > 1;");
  struct Case {
    mvl status;
    mvl outcome;
  };
  for (Case c : std::vector<Case>{{mvl::MvlTrue, mvl::MvlTrue},
                                  {mvl::MvlFalse, mvl::MvlFalse},
                                  {mvl::MvlUnkn, mvl::MvlUnkn},
                                  {mvl::MvlInfer, mvl::MvlUnkn}}) {
    // The record is built by hand, so any status can be fed in whatever the prover would answer
    // for x > 0 |- x > 1.
    auto rec = proof::mk_rule_pure_entail(cast::extract_pf(t.g->lhs), cast::extract_pf(t.g->rhs),
                                          c.status);
    auto d = rule::process_rule_pure_entail(t.ps, t.g, rec);
    EXPECT_EQ(status_of(d), c.outcome) << globals::pr_mvl(c.status);
    EXPECT_EQ(d.goal, t.g);
  }
}

// ---- infer-relation --------------------------------------------------------------

TEST(ChooseRuleInferRelation, AssumptionsByShapeOfTheGoal) {
  // None means no rule. Entail means the assumption's right side is the goal's right side. False
  // means the assumption's right side is false.
  enum class Want { None, Entail, False };
  struct Case {
    std::string cmd;
    Want want;
  };
  // In every case here that yields a rule, the left side holds a relation instance. For example,
  // R(x) |- x -> node{y} has a heap-free left side facing a cell, so the only assumption offered
  // has false as its right side.
  const std::vector<Case> cases = {
      // proving modes never infer
      {"checkentail R(x) |- S(x, y);", Want::None},
      // no relation instance at all
      {"inferentail [all] x > 0 |- x > 1;", Want::None},
      {"inferentail [all] x -> node{y} |- x -> node{y};", Want::None},
      // both heap-free, both with an unknown relation
      {"inferentail [all] R(x) |- S(x, y);", Want::Entail},
      {"inferentail [lhs] R(x) & x > 0 |- S(x, y);", Want::Entail},
      {"inferentail [all] x > 0 |- S(x, y);", Want::None},
      // a heap-free left side against points-to atoms
      {"inferentail [all] R(x) |- x -> node{y};", Want::False},
      {"inferentail [all] a > 0 |- x -> node{y} & R(a);", Want::None},
      // points-to atoms against a heap-free right side
      {"inferentail [rhs] x -> node{y} & R(x) |- emp;", Want::False},
      {"inferentail [rhs] x -> node{y} |- R(x);", Want::None},
      // heap on both sides: nothing to assume
      {"inferentail [all] x -> node{y} & R(x) |- x -> node{y};", Want::None},
  };
  for (const Case& c : cases) {
    TextGoal t = goal_of(c.cmd);
    auto rs = rule::choose_rule_infer_relation(t.ps, t.g);
    if (c.want == Want::None) {
      EXPECT_TRUE(rs.empty()) << c.cmd;
      continue;
    }
    ASSERT_EQ(rs.size(), 1u) << c.cmd;
    ASSERT_EQ(kind(rs[0]), rule_kind::InferRel) << c.cmd;
    const auto& r = std::get<proof::rule_infer_relation>(rs[0]->v);
    EXPECT_EQ(cast::pr_f(r.lhs), cast::pr_f(t.g->lhs)) << c.cmd;
    EXPECT_EQ(cast::pr_f(r.rhs), cast::pr_f(t.g->rhs)) << c.cmd;
    if (c.want == Want::False)
      EXPECT_TRUE(cast::is_false_f(r.assumption.rhs)) << c.cmd;
    else
      EXPECT_EQ(cast::pr_f(r.assumption.rhs), cast::pr_f(t.g->rhs)) << c.cmd;
  }
}

// This goal gives no rule normally. With the unplanned-split count at rule_useless_limit there is
// still none; one more and the chooser gives up with an assumption whose right side is false.
TEST(ChooseRuleInferRelation, GivesUpAfterTooManyUnplannedSplits) {
  TextGoal t = goal_of("inferentail [all] x -> node{y} & R(x) |- x -> node{y};");
  for (int64_t n : {globals::rule_useless_limit, globals::rule_useless_limit + 1}) {
    proof::goal g =
        with(t.g, [&](proof::goal_node& gn) { gn.trace_stats.num_excl_mid_unknown_unplanned = n; });
    auto rs = rule::choose_rule_infer_relation(t.ps, g);
    if (n <= globals::rule_useless_limit) {
      EXPECT_TRUE(rs.empty());
    } else {
      ASSERT_EQ(rs.size(), 1u);
      EXPECT_TRUE(cast::is_false_f(std::get<proof::rule_infer_relation>(rs[0]->v).assumption.rhs));
    }
  }
}

TEST(ProcessRuleInferRelation, RecordsTheAssumptionAndKeepsTheGoal) {
  TextGoal t = goal_of("inferentail [all] R(x) |- S(x, y);");
  auto rs = rule::choose_rule_infer_relation(t.ps, t.g);
  ASSERT_EQ(rs.size(), 1u);
  const auto& rec = std::get<proof::rule_infer_relation>(rs[0]->v);
  // The state may already hold assumptions, so growth is measured from its size before the call.
  size_t before = t.ps.infer_assums.size();
  // Processing mutates t.ps: the assumption is appended to infer_assums and the status is
  // MvlInfer.
  auto d = rule::process_rule_infer_relation(t.ps, t.g, rec);

  EXPECT_EQ(status_of(d), mvl::MvlInfer);
  ASSERT_EQ(t.ps.infer_assums.size(), before + 1);
  EXPECT_EQ(t.ps.infer_assums.back().ia_id, rec.assumption.ia_id);
  // The derivation carries the finalised copy, not the goal itself.
  ASSERT_NE(d.goal, t.g);
  // The new node keeps the goal's id. Its trace grows by one with InferRel at the front, and the
  // assumption is appended to its own list while the original goal's list stays empty.
  EXPECT_EQ(d.goal->id, t.g->id);
  EXPECT_EQ(d.goal->trace.size(), t.g->trace.size() + 1);
  EXPECT_EQ(kind(d.goal->trace.front().rule), rule_kind::InferRel);
  ASSERT_EQ(d.goal->infer_assumptions.size(), t.g->infer_assumptions.size() + 1);
  EXPECT_EQ(d.goal->infer_assumptions.back().ia_id, rec.assumption.ia_id);
  EXPECT_TRUE(t.g->infer_assumptions.empty());
}

}  // namespace
