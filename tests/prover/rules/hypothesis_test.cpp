#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "prover/program_fixture.h"
#include "prover/rules/rules.h"
#include "prover/unify/unify.h"
#include "pure/normalize.h"

namespace {

using globals::proof_mode;
using program_fixture::with;
using program_fixture::induction_tests::SearchTest;

class RuleHypothesis : public SearchTest {
 protected:
  // The subgoal of the inductive case of an induction on the left instance
  // named `pred` whose first argument prints as `first`.
  proof::goal inductive_subgoal(proof::prover_state& ps, const proof::goal& g,
                                const std::string& first) {
    for (const proof::rule& r : rule::choose_rule_induction(ps, g)) {
      const auto& ri = std::get<proof::rule_induction>(r->v);
      if (cast::pr_exp(ri.view->args.front()) != first) continue;
      proof::derivation d = rule::process_rule_induction(ps, g, ri);
      const auto& gs = std::get<proof::DrvGoals>(d.kind).goals;
      for (size_t i = 0; i < ri.cases.size(); ++i)
        if (!ri.cases[i].base_case) return gs[i];
    }
    ADD_FAILURE() << "no induction on an instance starting with " << first;
    return g;
  }

  template <class R>
  static std::vector<R> of_kind(const rule::rules_t& rs) {
    std::vector<R> out;
    for (const proof::rule& r : rs)
      if (const auto* x = std::get_if<R>(&r->v)) out.push_back(*x);
    return out;
  }
};

TEST_F(RuleHypothesis, InductionThenHypothesisClosesTheSegment) {
  auto prog = program("checkentail ls(x, y) * ls(y, null) |- ls(x, null);");
  proof::goal g = goal_of(prog);
  proof::prover_state ps = proof::mk_prover_state(prog, g);
  proof::goal sg = inductive_subgoal(ps, g, "x");
  ASSERT_EQ(sg->hypotheses.size(), 1u);

  rule::rules_t rs = rule::choose_rule_hypothesis(ps, sg);
  auto hypos = of_kind<proof::rule_hypothesis>(rs);
  ASSERT_EQ(hypos.size(), 1u) << proof::pr_rules(rs);
  // Only the kind's own switch silences it.
  proof::prover_state off = ps;
  off.rule_filter.set_enabled(proof::rule_kind::Induction, false);
  EXPECT_EQ(of_kind<proof::rule_hypothesis>(rule::choose_rule_hypothesis(off, sg)).size(), 1u);
  off.rule_filter.set_enabled(proof::rule_kind::Hypo, false);
  EXPECT_TRUE(rule::choose_rule_hypothesis(off, sg).empty());
  const proof::rule_hypothesis& h = hypos[0];
  EXPECT_EQ(h.hypothesis.hypothesis_id, g->id);
  EXPECT_FALSE(rule::is_rule_hypothesis_useless(sg, h));
  // The cell of the unfolding is what the hypothesis leaves over.
  auto residue = cast::collect_hatom_hf(h.residue_hf);
  ASSERT_EQ(residue.size(), 1u);
  EXPECT_TRUE(cast::is_hatom_df(residue[0]));

  proof::derivation d = rule::process_rule_hypothesis(ps, sg, h);
  const auto& gs = std::get<proof::DrvGoals>(d.kind).goals;
  ASSERT_EQ(gs.size(), 1u);
  const proof::goal& ng = gs[0];
  EXPECT_EQ(ng->rhs, sg->rhs);
  auto views = cast::collect_view_form(ng->lhs);
  auto datas = cast::collect_data_form(ng->lhs);
  ASSERT_EQ(views.size(), 1u) << cast::pr_f(ng->lhs);
  ASSERT_EQ(datas.size(), 1u) << cast::pr_f(ng->lhs);
  // ls(u, y) * ls(y, null) became ls(u, null), marked as coming from the
  // hypothesis; the cell x -> node{u} stays.
  EXPECT_EQ(views[0]->name, "ls");
  EXPECT_EQ(views[0]->org, cast::heap_org::HorgHypo);
  EXPECT_TRUE(cast::is_null_exp(views[0]->args[1]));
  EXPECT_TRUE(cast::eq_exp(views[0]->args[0], datas[0]->args[0]));
  EXPECT_EQ(cast::pr_exp(datas[0]->root), "x");
  ASSERT_FALSE(ng->lhs_derived_groups.empty());
  ASSERT_FALSE(ng->trace.empty());
  EXPECT_TRUE(proof::is_rule_hypothesis(ng->trace.front().rule));
}

TEST_F(RuleHypothesis, HypothesisBehindACaseSplitIsNotTriedAgain) {
  auto prog = program("checkentail ls(x, y) * ls(y, null) |- ls(x, null);");
  proof::goal g = goal_of(prog);
  proof::prover_state ps = proof::mk_prover_state(prog, g);
  proof::goal sg = inductive_subgoal(ps, g, "x");
  ASSERT_FALSE(rule::choose_rule_hypothesis(ps, sg).empty());
  proof::rule split = proof::mk_rule(
      proof::mk_rule_excl_mid(cast::mk_bconst(true), {}, sg->hypotheses.front().hypothesis_id));
  proof::goal after = with(sg, [&](proof::goal_node& n) {
    n.trace.push_front(proof::mk_trace_item(sg, split));
  });
  EXPECT_TRUE(rule::choose_rule_hypothesis(ps, after).empty());
}

TEST_F(RuleHypothesis, CachedListIsReturnedAsItIs) {
  auto prog = program("checkentail ls(x, y) * ls(y, null) |- ls(x, null);");
  proof::goal g = goal_of(prog);
  proof::prover_state ps = proof::mk_prover_state(prog, g);
  proof::rule marker = proof::mk_rule(proof::mk_rule_gen_left(g->lhs, true));
  proof::goal cached = with(g, [&](proof::goal_node& n) {
    n.rule_cache = proof::spatial_rule_cache{{}, {}, {marker}, {}};
  });
  auto rs = rule::choose_rule_hypothesis(ps, cached);
  ASSERT_EQ(rs.size(), 1u);
  EXPECT_EQ(rs[0], marker);
}

TEST_F(RuleHypothesis, PureMismatchGivesOnlyABackJumpingWeakening) {
  // In the inductive case the hypothesis needs u != null of the next cell,
  // which the goal does not give.
  auto prog = program("checkentail ls(x, y) * ls(y, null) & x != null |- ls(x, null);");
  proof::goal g = goal_of(prog);
  proof::prover_state ps = proof::mk_prover_state(prog, g);
  proof::goal sg = inductive_subgoal(ps, g, "x");
  rule::rules_t rs = rule::choose_rule_hypothesis(ps, sg);
  EXPECT_TRUE(of_kind<proof::rule_hypothesis>(rs).empty()) << proof::pr_rules(rs);
  EXPECT_TRUE(of_kind<proof::rule_excl_mid>(rs).empty()) << proof::pr_rules(rs);
  auto gls = of_kind<proof::rule_gen_left>(rs);
  ASSERT_EQ(gls.size(), 1u) << proof::pr_rules(rs);
  EXPECT_TRUE(gls[0].weaken_pure);
  EXPECT_EQ(gls[0].backjump, std::optional<int64_t>(g->id));
  EXPECT_EQ(gls[0].based_hypo, std::optional<int64_t>(g->id));
  // The weakened left side is the original goal's, in its own variables,
  // without the condition that failed.
  EXPECT_TRUE(cast::check_syntax_equiv(
      gls[0].lhs, cast::mk_fbase(cast::extract_hf(g->lhs), cast::mk_bconst(true))))
      << cast::pr_f(gls[0].lhs);

  globals::backjump = false;
  EXPECT_TRUE(rule::choose_rule_hypothesis(ps, sg).empty());

  // Under failure analysis the split and the in-place weakening come first.
  globals::backjump = true;
  ps.ctx->strategy.failure_rule_check = true;
  ps.ctx->strategy.failure_hypothesis_check = true;
  rs = rule::choose_rule_hypothesis(ps, sg);
  ASSERT_EQ(rs.size(), 3u) << proof::pr_rules(rs);
  const auto& em = std::get<proof::rule_excl_mid>(rs[0]->v);
  EXPECT_EQ(em.based_hypo, std::optional<int64_t>(g->id));
  ASSERT_EQ(em.seed.hypo_seeds.size(), 1u);
  const auto& f = std::get<proof::rule_gen_left>(rs[1]->v);
  EXPECT_FALSE(f.backjump.has_value());
  EXPECT_EQ(std::get<proof::rule_gen_left>(rs[2]->v).backjump, std::optional<int64_t>(g->id));
}

// A case split seeded by a near match carries the hypothesis rule into its
// cases. The rule applies in the case whose condition gives the premise (the
// next cell's u != null), and nowhere else: not in the other case, not at
// the goal that made the split.
TEST_F(RuleHypothesis, ACarriedRuleAppliesOnlyWhereItsPremiseHolds) {
  auto prog = program("checkentail ls(x, y) * ls(y, null) & x != null |- ls(x, null);");
  proof::goal g = goal_of(prog);
  proof::prover_state ps = proof::mk_prover_state(prog, g);
  proof::goal sg = inductive_subgoal(ps, g, "x");
  ps.ctx->strategy.failure_rule_check = true;
  auto ems = of_kind<proof::rule_excl_mid>(rule::choose_rule_hypothesis(ps, sg));
  ASSERT_EQ(ems.size(), 1u);
  ASSERT_EQ(ems[0].seed.hypo_seeds.size(), 1u);
  const proof::rule_hypothesis& carried = ems[0].seed.hypo_seeds[0];
  auto applied = [&](const proof::goal& at) {
    proof::derivation d = rule::process_rule_hypothesis(ps, at, carried);
    if (std::holds_alternative<proof::DrvGoals>(d.kind)) return true;
    const auto* st = std::get_if<proof::DrvStatus>(&d.kind);
    EXPECT_TRUE(st != nullptr && st->status == globals::mvl::MvlUnkn);
    return false;
  };
  EXPECT_FALSE(applied(sg));
  proof::derivation split = rule::process_rule_excluded_middle(ps, sg, ems[0]);
  const auto& cases = std::get<proof::DrvGoals>(split.kind).goals;
  ASSERT_EQ(cases.size(), 2u);
  for (const proof::goal& c : cases) {
    SCOPED_TRACE(proof::pr_g(c));
    // The case that was planned with the rule is the one of the condition.
    EXPECT_EQ(applied(c), !c->rules.empty());
  }
}

TEST_F(RuleHypothesis, CompletionFixesPureOnlyVariablesFromTheRightSide) {
  auto prog = program("checkentail ls(x, y) & k > 0 |- lsn(x, y, k);");
  proof::goal g = goal_of(prog);
  proof::prover_state ps = proof::mk_prover_state(prog, g);
  proof::goal sg = inductive_subgoal(ps, g, "x");
  auto hypos = of_kind<proof::rule_hypothesis>(rule::choose_rule_hypothesis(ps, sg));
  // The match alone, and the match with the hypothesis's k bound to the goal's.
  ASSERT_EQ(hypos.size(), 2u);
  EXPECT_LT(hypos[0].ssts.size(), hypos[1].ssts.size());
  const auto& last = hypos[1].ssts.back();
  EXPECT_EQ(cast::pr_exp(last.second), "k");
}

TEST_F(RuleHypothesis, ConflictLimit) {
  // Three variables of the hypothesis each meet two different cells' fields;
  // a fourth such variable is one conflict too many.
  auto prog = program(R"(
checkentail r -> n8{a, a, b, b, c, c, d, e} |- r -> n8{a, a, b, b, c, c, d, e};
checkentail r -> n8{a, a, b, b, c, c, d, d} |- r -> n8{a, a, b, b, c, c, d, d};
checkentail x -> n8{p1, p2, p3, p4, p5, p6, p7, p8} |- x -> n8{p1, p2, p3, p4, p5, p6, p7, p8};
)");
  proof::goal target = goal_of(prog, 2);
  proof::prover_state ps = proof::mk_prover_state(prog, target);
  auto with_hypothesis_of = [&](size_t i) {
    proof::hypothesis h = proof::mk_hypothesis(prog, goal_of(prog, i));
    return with(target, [&](proof::goal_node& n) { n.hypotheses = {h}; });
  };
  proof::goal three = with_hypothesis_of(0);
  auto rs = rule::choose_rule_hypothesis(ps, three);
  auto gls = of_kind<proof::rule_gen_left>(rs);
  ASSERT_FALSE(gls.empty()) << proof::pr_rules(rs);
  ASSERT_EQ(gls.size(), rs.size());
  const proof::hypothesis& h = three->hypotheses.front();
  for (const auto& gl : gls) {
    EXPECT_FALSE(gl.weaken_pure);
    EXPECT_EQ(gl.backjump, std::optional<int64_t>(h.hypothesis_id));
    // The rebuilt cell is the hypothesis goal's, with the three conflicting
    // positions made fresh.
    auto dfs = cast::collect_data_form(gl.lhs);
    ASSERT_EQ(dfs.size(), 1u);
    EXPECT_EQ(cast::pr_exp(dfs[0]->root), "r");
    int fresh = 0;
    for (const cast::exp& a : dfs[0]->args) {
      std::string t = cast::pr_exp(a);
      if (t != "a" && t != "b" && t != "c" && t != "d" && t != "e") ++fresh;
    }
    EXPECT_EQ(fresh, 3) << cast::pr_f(gl.lhs);
  }
  EXPECT_TRUE(rule::choose_rule_hypothesis(ps, with_hypothesis_of(1)).empty());
}

TEST_F(RuleHypothesis, Uselessness) {
  auto prog = program("checkentail ls(x, y) * ls(y, null) |- ls(x, null);");
  proof::goal g = goal_of(prog);
  proof::hypothesis h = proof::mk_hypothesis(prog, g);
  unify::unification none{};
  EXPECT_TRUE(rule::is_rule_hypothesis_useless(g, proof::mk_rule_hypothesis(h, none)));
  unify::unification some{
      {{globals::var{"a", globals::typ_data("node")}, cast::mk_exp_var(globals::var{
                                                          "x", globals::typ_data("node")})}},
      {},
      {},
      {}};
  auto r = proof::mk_rule_hypothesis(h, some);
  EXPECT_FALSE(rule::is_rule_hypothesis_useless(g, r));
  // Left-side inference gains nothing from a match that leaves no residue.
  EXPECT_TRUE(rule::is_rule_hypothesis_useless(goal_of(prog, 0, proof_mode::InferLhs), r));
  // Two hypothesis steps in a row are pointless while verifying a lemma.
  proof::goal after =
      with(goal_of(prog, 0, proof_mode::ProveVerifyLemma), [&](proof::goal_node& n) {
        n.trace.push_front(proof::mk_trace_item(g, proof::mk_rule(r)));
      });
  EXPECT_TRUE(rule::is_rule_hypothesis_useless(after, r));
  EXPECT_FALSE(rule::is_rule_hypothesis_useless(
      with(g, [&](proof::goal_node& n) { n.trace = after->trace; }), r));
}

}  // namespace

// A hypothesis holds where the context it was proved in lies beside the
// matched atoms: the goal it was made from had consumed ls(b, c), so an
// application needs such an instance beside, under bindings that keep the
// hypothesis's pure part true.
TEST_F(RuleHypothesis, AppliedOnlyBesideTheContextItWasProvedIn) {
  auto prog = program(R"(
checkentail u -> node{b} * ls(f, u) & c != f |- ls(f, b);
checkentail ls(b, c) |- emp;
checkentail u -> node{b} * ls(v, u) & c != v |- ls(v, b);
checkentail u -> node{b} * ls(v, u) |- ls(v, b);
)");
  auto consumed = cast::collect_hatom(entailments(prog).at(1).ent_lhs);
  auto with_consumed = [&](proof::goal g, const std::vector<cast::heap_atom>& c) {
    proof::goal_node n = *g;
    n.consumed_hatoms = c;
    n.encoded_lhs = normalize::lhs_encoding::with_consumed(prog, n.lhs, c);
    return std::make_shared<const proof::goal_node>(std::move(n));
  };
  proof::hypothesis h = proof::mk_hypothesis(prog, with_consumed(goal_of(prog, 0), consumed));
  ASSERT_EQ(h.context.size(), 1u);
  auto applies = [&](const proof::goal& b) {
    auto unfs = unify::get_unf_success(unify::unify_heap(prog, h.lhs, b->lhs, false));
    EXPECT_EQ(unfs.size(), 1u) << proof::pr_g(b);
    return !unfs.empty() &&
           rule::match_context(prog, b, h.lhs, h.context, h.context_facts, unfs[0], false)
               .has_value();
  };
  // ls(b, c) beside, and c != v known: the context binds c and holds.
  EXPECT_TRUE(applies(with_consumed(goal_of(prog, 2), consumed)));
  // ls(b, c) beside but c != v unknown: the hypothesis's pure part fails
  // for the c the context fixes.
  EXPECT_FALSE(applies(with_consumed(goal_of(prog, 3), consumed)));
  // Nothing beside: no ls(b, _) the context could be.
  EXPECT_FALSE(applies(goal_of(prog, 3)));
}
