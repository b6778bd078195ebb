/*
 * Tests the induction rule: choosing one rule per unfoldable list-segment view instance on the
 * left, applying a rule to get subgoals that each carry one new hypothesis, and the checks that
 * call induction useless. Each test builds a program from entailment text through the SearchTest
 * fixture, takes a goal with goal_of, builds a prover_state for it with mk_prover_state, then
 * calls the chooser, the applier or the uselessness check. Rules come back as variants, so the
 * tests pull out the rule_induction alternative before looking at its cases.
 */
#include <gtest/gtest.h>

#include <variant>

#include "prover/program_fixture.h"
#include "prover/rules/rules.h"

namespace {

using globals::proof_mode;
using program_fixture::with;
using program_fixture::induction_tests::SearchTest;

class RuleInduction : public SearchTest {};

// Keeps only the rule_induction alternatives of a chosen rule list, copying each one and skipping
// rules of any other kind.
std::vector<proof::rule_induction> inductions(const rule::rules_t& rs) {
  std::vector<proof::rule_induction> r;
  for (const proof::rule& x : rs)
    if (const auto* i = std::get_if<proof::rule_induction>(&x->v)) r.push_back(*i);
  return r;
}

TEST_F(RuleInduction, OneRulePerLeftInstanceWithOpenCases) {
  auto prog = program("checkentail ls(x, y) * ls(y, null) |- ls(x, null);");
  proof::goal g = goal_of(prog);
  proof::prover_state ps = proof::mk_prover_state(prog, g);
  auto rs = inductions(rule::choose_rule_induction(ps, g));
  // The two ls instances on the left each give one rule, and each rule lists both unfold cases of
  // ls, none of them starting with an existential.
  ASSERT_EQ(rs.size(), 2u);
  for (const auto& r : rs) {
    EXPECT_EQ(r.view->name, "ls");
    ASSERT_EQ(r.cases.size(), 2u);
    for (const auto& c : r.cases) EXPECT_FALSE(cast::is<cast::FExists>(c.unfolded));
  }
}

TEST_F(RuleInduction, NoneWhenNotWorthIt) {
  auto prog = program(R"(
checkentail x -> node{y} * ls(y, z) |- x -> node{y} * ls(y, z);
checkentail x -> node{y} |- ls(x, y);
)");
  // Neither goal of this program is expected to give an induction rule; the index is printed on
  // failure to tell them apart.
  for (size_t i = 0; i < 2; ++i) {
    proof::goal g = goal_of(prog, i);
    proof::prover_state ps = proof::mk_prover_state(prog, g);
    EXPECT_TRUE(rule::choose_rule_induction(ps, g).empty()) << i;
  }
  // The induction switch off.
  auto prog2 = program("checkentail ls(x, y) * ls(y, null) |- ls(x, null);");
  proof::goal g = goal_of(prog2);
  proof::prover_state ps = proof::mk_prover_state(prog2, g);
  // The same goal that gives rules in the test above gives none once the Induction kind is
  // disabled in the state's rule filter.
  ps.rule_filter.set_enabled(proof::rule_kind::Induction, false);
  EXPECT_TRUE(rule::choose_rule_induction(ps, g).empty());
}

TEST_F(RuleInduction, EveryCaseGetsTheSameNewHypothesis) {
  auto prog = program("checkentail ls(x, y) * ls(y, null) |- ls(x, null);");
  proof::goal g = goal_of(prog);
  proof::prover_state ps = proof::mk_prover_state(prog, g);
  auto rs = rule::choose_rule_induction(ps, g);
  ASSERT_FALSE(rs.empty());
  const auto& r = std::get<proof::rule_induction>(rs.front()->v);
  proof::derivation d = rule::process_rule_induction(ps, g, r);
  const auto* dg = std::get_if<proof::DrvGoals>(&d.kind);
  ASSERT_NE(dg, nullptr);
  // One subgoal per case of the chosen rule.
  ASSERT_EQ(dg->goals.size(), r.cases.size());
  // The derivation names the rule with all its cases, each subgoal's trace
  // item the rule with its own case.
  EXPECT_EQ(std::get<proof::rule_induction>(d.rule->v).cases.size(), r.cases.size());
  for (size_t i = 0; i < dg->goals.size(); ++i) {
    const proof::goal& sg = dg->goals[i];
    // The new hypothesis goes at the back of the parent's list, is tagged with the parent goal's
    // id and has the same left side in every subgoal.
    ASSERT_EQ(sg->hypotheses.size(), g->hypotheses.size() + 1);
    const proof::hypothesis& h = sg->hypotheses.back();
    EXPECT_EQ(h.hypothesis_id, g->id);
    EXPECT_TRUE(cast::check_syntax_equiv(h.lhs, dg->goals[0]->hypotheses.back().lhs));
    ASSERT_FALSE(sg->trace.empty());
    // The newest trace item of each subgoal names the rule narrowed to that subgoal's own case,
    // matched by case_id in order.
    const auto& item = std::get<proof::rule_induction>(sg->trace.front().rule->v);
    ASSERT_EQ(item.cases.size(), 1u);
    EXPECT_EQ(item.cases[0].case_id, r.cases[i].case_id);
    EXPECT_EQ(sg->rhs, g->rhs);
  }
  // The hypothesis is the goal renamed apart: no variable of the goal in it.
  const proof::hypothesis& h = dg->goals[0]->hypotheses.back();
  EXPECT_FALSE(cast::intersected_vs(cast::fv(h.lhs), cast::fv(g->lhs)));
}

TEST_F(RuleInduction, Uselessness) {
  auto prog = program(R"(
checkentail ls(x, y) * ls(y, null) |- ls(x, null);
checkentail cell(x) * ls(y, null) |- ls(x, null);
checkentail ls(x, y) * ls(y, null) |- cell(x);
checkentail x -> node{y} * ls(y, null) |- emp;
checkentail ls(null, null) |- ls(null, null);
)");
  // Builds the rule straight from the first view split whose atom has the given name, over all of
  // its unfold cases, bypassing the chooser; with no match the test records a failure and returns
  // a default rule.
  auto rule_on = [&](const proof::goal& g, const std::string& name) {
    proof::prover_state ps = proof::mk_prover_state(prog, g);
    for (const proof::view_split& vs : g->lhs_stats->view_splits)
      if (vs.view_atom->name == name)
        return proof::mk_rule_induction(prog, g, vs, vs.unfold_cases);
    ADD_FAILURE() << "no instance of " << name;
    return proof::rule_induction{};
  };
  auto useless = [&](const proof::goal& g, const std::string& name) {
    proof::prover_state ps = proof::mk_prover_state(prog, g);
    return rule::is_rule_induction_useless(ps, g, {}, rule_on(g, name));
  };
  EXPECT_FALSE(useless(goal_of(prog, 0), "ls"));
  EXPECT_TRUE(useless(goal_of(prog, 1), "cell")) << "not recursive";
  // Goal 1 stays useless for cell even in ProveUnsat mode, while goal 2 below is useless only
  // outside that mode.
  EXPECT_TRUE(useless(goal_of(prog, 1, proof_mode::ProveUnsat), "cell"))
      << "not recursive, checked before the satisfiability exemption";
  EXPECT_FALSE(useless(goal_of(prog, 2, proof_mode::ProveUnsat), "ls"));
  EXPECT_TRUE(useless(goal_of(prog, 2), "ls")) << "nothing recursive on the right";
  EXPECT_TRUE(useless(goal_of(prog, 3), "ls")) << "cells on the left, no heap on the right";
  // Guarded because an instance with only null arguments may give no view split at all.
  if (!goal_of(prog, 4)->lhs_stats->view_splits.empty()) {
    EXPECT_TRUE(useless(goal_of(prog, 4), "ls")) << "instance without variables";
  }
}

TEST_F(RuleInduction, UselessAfterTheClosingPattern) {
  auto prog = program("checkentail ls(x, y) * ls(y, null) |- ls(x, null);");
  proof::goal g0 = goal_of(prog);
  proof::prover_state ps = proof::mk_prover_state(prog, g0);
  auto r = std::get<proof::rule_induction>(rule::choose_rule_induction(ps, g0).front()->v);
  // Copy of the chosen rule that keeps only its non-base cases, which must be exactly one.
  proof::rule_induction inductive = r;
  inductive.cases.clear();
  for (const auto& c : r.cases)
    if (!c.base_case) inductive.cases.push_back(c);
  ASSERT_EQ(inductive.cases.size(), 1u);
  proof::rule ri = proof::mk_rule(inductive);
  // Copies g0 with n induction items pushed on its trace, then recomputes trace_stats from that
  // trace so the uselessness check sees the new count: 2 items still allow induction, 3 do not.
  auto with_trace = [&](size_t n) {
    return with(g0, [&](proof::goal_node& node) {
      for (size_t i = 0; i < n; ++i) node.trace.push_front(proof::mk_trace_item(g0, ri));
      node.trace_stats = proof::mk_trace_stats(prog, node.trace);
    });
  };
  EXPECT_FALSE(rule::is_rule_induction_useless(ps, with_trace(2), {}, r));
  EXPECT_TRUE(rule::is_rule_induction_useless(ps, with_trace(3), {}, r));
}

}  // namespace
