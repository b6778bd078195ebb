#include <gtest/gtest.h>

#include <variant>

#include "prover/program_fixture.h"
#include "prover/rules/rules.h"

namespace {

using globals::proof_mode;
using program_fixture::with;
using program_fixture::induction_tests::SearchTest;

class RuleExclMid : public SearchTest {};

cast::pure_form var_ne_null(const char* n) {
  return cast::mk_neq_null(cast::mk_exp_var(globals::var{n, globals::typ_data("node")}));
}

TEST_F(RuleExclMid, EachCaseStartsWithItsOwnRules) {
  auto prog = program("checkentail ls(x, y) * ls(y, null) |- ls(x, null);");
  proof::goal g = goal_of(prog);
  proof::prover_state ps = proof::mk_prover_state(prog, g);
  proof::hypothesis h = proof::mk_hypothesis(prog, g);
  proof::rule seed = proof::mk_rule(proof::mk_rule_hypothesis(h, unify::unification{}));
  proof::rule_excl_mid em = proof::mk_rule_excl_mid(var_ne_null("y"), {seed}, h.hypothesis_id);
  ASSERT_EQ(em.cases.size(), 2u);

  proof::derivation d = rule::process_rule_excluded_middle(ps, g, em);
  const auto& gs = std::get<proof::DrvGoals>(d.kind).goals;
  ASSERT_EQ(gs.size(), 2u);
  EXPECT_EQ(std::get<proof::rule_excl_mid>(d.rule->v).cases.size(), 2u);
  // The condition's case carries the hypothesis rule; the negated case of a
  // single hypothesis seed is unplanned and starts empty.
  ASSERT_EQ(gs[0]->rules.size(), 1u);
  EXPECT_EQ(gs[0]->rules[0], seed);
  EXPECT_TRUE(gs[1]->rules.empty());
  for (size_t i = 0; i < 2; ++i) {
    const proof::goal& sg = gs[i];
    EXPECT_EQ(sg->rhs, g->rhs);
    // The left side is the goal's with the case's condition added.
    EXPECT_TRUE(cast::check_syntax_equiv(sg->lhs, cast::mk_hstar_f_pf(g->lhs, em.cases[i].cond)))
        << cast::pr_f(sg->lhs);
    const auto& item = std::get<proof::rule_excl_mid>(sg->trace.front().rule->v);
    ASSERT_EQ(item.cases.size(), 1u);
    EXPECT_TRUE(cast::eq_pf(item.cases[0].cond, em.cases[i].cond));
  }
  EXPECT_TRUE(gs[1]->has_unplanned_excl_mid);
}

TEST_F(RuleExclMid, Uselessness) {
  auto prog = program(R"(
checkentail ls(x, y) * ls(y, null) |- ls(x, null);
checkentail ls(x, y) |- ls(a, b);
)");
  proof::goal g = goal_of(prog);
  proof::prover_state ps = proof::mk_prover_state(prog, g);
  proof::hypothesis h = proof::mk_hypothesis(prog, g);
  proof::rule seed = proof::mk_rule(proof::mk_rule_hypothesis(h, unify::unification{}));
  auto em = proof::mk_rule_excl_mid(var_ne_null("y"), {seed}, h.hypothesis_id);

  // A hypothesis seed needs an induction just before it.
  EXPECT_TRUE(rule::is_rule_excl_mid_useless(ps, g, em));
  auto ind = std::get<proof::rule_induction>(rule::choose_rule_induction(ps, g).front()->v);
  proof::rule_induction base_case = ind, inductive_case = ind;
  base_case.cases.clear();
  inductive_case.cases.clear();
  for (const auto& c : ind.cases) (c.base_case ? base_case : inductive_case).cases.push_back(c);
  auto after = [&](const proof::rule_induction& r, const proof::goal& base) {
    return with(base, [&](proof::goal_node& n) {
      n.trace.push_front(proof::mk_trace_item(base, proof::mk_rule(r)));
      n.trace_stats = proof::mk_trace_stats(prog, n.trace);
    });
  };
  proof::goal after_base = after(base_case, g);
  EXPECT_FALSE(rule::is_rule_excl_mid_useless(ps, after_base, em));
  // Not after an inductive case of an induction anywhere on the path.
  EXPECT_TRUE(rule::is_rule_excl_mid_useless(ps, after(inductive_case, g), em));
  // A condition of two conjuncts is too much.
  auto two = proof::mk_rule_excl_mid(cast::mk_pconj({var_ne_null("y"), var_ne_null("x")}),
                                     {seed}, h.hypothesis_id);
  EXPECT_TRUE(rule::is_rule_excl_mid_useless(ps, after_base, two));
  // Sides without a common variable.
  EXPECT_TRUE(rule::is_rule_excl_mid_useless(ps, after(base_case, goal_of(prog, 1)), em));

  // Once a split on this hypothesis is on the path, another is useless.
  proof::goal split_before = with(after_base, [&](proof::goal_node& n) {
    std::vector<proof::trace_item> items = n.trace.newest_first();
    items.push_back(proof::mk_trace_item(g, proof::mk_rule(em)));
    n.trace = items;
    n.trace_stats = proof::mk_trace_stats(prog, n.trace);
  });
  ASSERT_FALSE(split_before->trace_stats.excl_mid_seed_hypo_ids.empty());
  EXPECT_TRUE(rule::is_rule_excl_mid_useless(ps, split_before, em));
}

}  // namespace
