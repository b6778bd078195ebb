// Pruning over all rule kinds: the dispatch to each kind's test, the kinds
// that are never pruned, the shared limit on unplanned excluded-middle
// splits, and which rules count as the same step.
#include <gtest/gtest.h>

#include "prover/program_fixture.h"

namespace {

using namespace program_fixture;
using namespace program_fixture::theorem_tests;
using globals::proof_mode;

// Sets the unplanned excluded-middle count and the proof mode together, because the split limit is
// tested per mode.
proof::goal with_unplanned(const proof::goal& g, int64_t n, proof_mode mode) {
  return with(g, [&](proof::goal_node& node) {
    node.trace_stats.num_excl_mid_unknown_unplanned = n;
    node.mode = mode;
  });
}

struct RuleUseless : Fixture {};

// Twelve rules of axiom, normalisation and inference kinds are run through is_rule_useless against
// four goals. The goals are a plain one, one after a timeout, and two far past the split limit, in
// InferAll and in ProveUnsat. None of the rules may be pruned on any of them.
TEST_F(RuleUseless, AxiomNormalisationAndInferenceKindsAreNeverUseless) {
  auto prog = program();
  auto g0 = goal_of(prog, "x -> node{y} & y = null |- (exists u. x -> node{u})");
  auto ps = proof::mk_prover_state(prog, g0);
  cast::formula l = g0->lhs, r = g0->rhs;
  cast::pure_form p = cast::extract_pf(l);
  // This inference assumption with empty lists is enough to build the InferRelation rule.
  auto ia = proof::mk_infer_assumption(l, r, {}, {});
  std::vector<proof::rule> rules = {
      proof::mk_rule(proof::mk_rule_pure_entail(p, p, globals::mvl::MvlTrue)),
      proof::mk_rule(proof::mk_rule_equal_left(l)),
      proof::mk_rule(proof::mk_rule_exists_left(l)),
      proof::mk_rule(proof::mk_rule_exists_right(r)),
      proof::mk_rule(proof::mk_rule_emp_left(l)),
      proof::mk_rule(proof::mk_rule_emp_right(r)),
      proof::mk_rule(proof::mk_rule_drop_left(l, p)),
      proof::mk_rule(proof::mk_rule_drop_right(r, p)),
      proof::mk_rule(proof::mk_rule_unfold_relation({}, {})),
      proof::mk_rule(proof::mk_rule_false_left(l)),
      proof::mk_rule(proof::mk_rule_infer_relation(l, r, {}, ia)),
      proof::mk_rule(proof::mk_rule_infer_entail(g0, {}, cast::mk_entailment(l, r))),
  };
  // goals where every spatial kind has a reason to be pruned
  std::vector<proof::goal> goals = {
      g0,
      with_unplanned(g0, 100, proof_mode::InferAll),
      with(g0, [](proof::goal_node& n) { n.after_timeout = true; }),
      with_unplanned(g0, 100, proof_mode::ProveUnsat),
  };
  for (const auto& g : goals)
    for (const auto& rl : rules)
      EXPECT_FALSE(rule::is_rule_useless(ps, g, rules, rl)) << proof::pr_rule(rl);
  // the tests of the three normalisations that have one of their own
  EXPECT_FALSE(rule::is_rule_equal_left_useless(proof::mk_rule_equal_left(l)));
  EXPECT_FALSE(rule::is_rule_exists_left_useless(proof::mk_rule_exists_left(l)));
  EXPECT_FALSE(rule::is_rule_exists_right_useless(proof::mk_rule_exists_right(r)));
}

// A generalisation is pruned unless strategy.failure_hypothesis_check is on. A theorem rule defers
// to its own test, so in the same list t0, with no bindings, is pruned while t1, with one binding,
// is kept.
TEST_F(RuleUseless, GeneralisationAndTheoremGoToTheirTests) {
  auto prog = program();
  auto g = goal_of(prog, "lsr(a, null) & c > 1 |- ls(a, null)");
  auto ps = proof::mk_prover_state(prog, g);
  auto gen = proof::mk_rule(proof::mk_rule_gen_left(g->lhs, true));
  EXPECT_TRUE(rule::is_rule_useless(ps, g, {gen}, gen));  // the switch is off by default
  ps.ctx->strategy.failure_hypothesis_check = true;
  EXPECT_FALSE(rule::is_rule_useless(ps, g, {gen}, gen));

  const auto& th = find_theorem(ps, "tail_to_head");
  unify::unification none, some;
  some.correct_ssts = {{cast::mk_var("q", globals::typ_int()), cast::mk_iconst(1)}};
  auto t0 = proof::mk_rule(proof::mk_rule_theorem(th, none, true));
  auto t1 = proof::mk_rule(proof::mk_rule_theorem(th, some, true));
  EXPECT_TRUE(rule::is_rule_useless(ps, g, {t0, t1}, t0));
  EXPECT_FALSE(rule::is_rule_useless(ps, g, {t0, t1}, t1));
}

// The limit on unplanned excluded-middle splits fires strictly above the
// setting (5 by default): 6 prunes, 5 does not.
TEST_F(RuleUseless, UnplannedSplitLimitIsStrict) {
  auto prog = program();
  auto gd = goal_of(prog, "x -> node{y} |- x -> node{y}");
  auto gv = goal_of(prog, "x -> node{y} * ls(y, null) |- ls(x, null)");
  auto gl = goal_of(prog, "ls(x, null) |- ls(x, null)");
  // One state serves every case; each rule is paired with the goal it was built from.
  auto ps = proof::mk_prover_state(prog, gv);

  // StarData is built from the first data split on each side of x -> node{y} |- x -> node{y}.
  auto star = proof::mk_rule(proof::mk_rule_star_data(gd, gd->lhs_stats->data_splits().at(0),
                                                      gd->rhs_stats->data_splits().at(0)));
  const proof::view_split& rvs = gv->rhs_stats->view_splits.at(0);
  // ViewRight needs the inductive unfolding of the right ls, not its base case.
  const proof::unfold_case* inductive = nullptr;
  for (const auto& c : rvs.unfold_cases)
    if (!c.base_case) inductive = &c;
  ASSERT_NE(inductive, nullptr);
  auto vright = proof::mk_rule(proof::mk_rule_view_right(gv, rvs.view_atom, *inductive));
  const proof::view_split& lvs = gl->lhs_stats->view_splits.at(0);
  auto vleft = proof::mk_rule(proof::mk_rule_view_left(gl, lvs, lvs.unfold_cases));
  unify::unification u;
  u.correct_ssts = {{cast::mk_var("q", globals::typ_int()), cast::mk_iconst(1)}};
  // A hypothesis made from gl, applied with a non-empty binding.
  auto hypo = proof::mk_rule(proof::mk_rule_hypothesis(proof::mk_hypothesis(prog, gl), u));

  struct Case {
    const char* what;
    proof::goal g;
    proof::rule r;
    proof_mode mode;
  } cases[] = {
      {"StarData", gd, star, proof_mode::InferAll},
      {"ViewRight", gv, vright, proof_mode::InferAll},
      {"ViewRight", gv, vright, proof_mode::ProveEntail},
      {"ViewLeft", gl, vleft, proof_mode::InferAll},
      {"Hypo", gl, hypo, proof_mode::InferAll},
  };
  // Each case checks the same goal and rule at 5 and at 6 unplanned splits. ViewRight is checked
  // in two modes, showing the limit is not tied to InferAll.
  for (const auto& c : cases) {
    auto at5 = with_unplanned(c.g, 5, c.mode);
    auto at6 = with_unplanned(c.g, 6, c.mode);
    EXPECT_FALSE(rule::is_rule_useless(ps, at5, {c.r}, c.r))
        << c.what << " in " << globals::pr_proof_mode(c.mode);
    EXPECT_TRUE(rule::is_rule_useless(ps, at6, {c.r}, c.r))
        << c.what << " in " << globals::pr_proof_mode(c.mode);
  }
}

// ---- equivalence ------------------------------------------------------------------------------

struct EquivRules : Fixture {};

// Two generalisations are equivalent when their left sides agree up to the order of the star.
// gen1b still matches even though it has a different flag and carries a goal id. star and empl are
// not equivalent even to themselves, and neither is a generalisation paired with another kind, in
// either order.
TEST_F(EquivRules, OnlyGeneralisationsWithTheSameLeftSide) {
  auto prog = program();
  auto g = goal_of(prog, "x -> node{y} * ls(y, null) & c > 1 |- ls(x, null)");
  // The same atoms, with the star in the other order.
  auto same = goal_of(prog, "ls(y, null) * x -> node{y} & c > 1 |- ls(x, null)");
  // The pure part c > 1 is missing, so this left side differs from g's.
  auto other = goal_of(prog, "x -> node{y} * ls(y, null) |- ls(x, null)");
  auto gen1 = proof::mk_rule(proof::mk_rule_gen_left(g->lhs, true));
  auto gen1b = proof::mk_rule(proof::mk_rule_gen_left(same->lhs, false, g->id));
  auto gen2 = proof::mk_rule(proof::mk_rule_gen_left(other->lhs, true));
  auto star = proof::mk_rule(proof::mk_rule_star_data(g, g->lhs_stats->data_splits().at(0),
                                                      g->lhs_stats->data_splits().at(0)));
  auto empl = proof::mk_rule(proof::mk_rule_emp_left(g->lhs));

  EXPECT_TRUE(rule::check_equiv_rules(gen1, gen1));
  EXPECT_TRUE(rule::check_equiv_rules(gen1, gen1b));
  EXPECT_FALSE(rule::check_equiv_rules(gen1, gen2));
  // identical rules of other kinds are kept apart
  EXPECT_FALSE(rule::check_equiv_rules(star, star));
  EXPECT_FALSE(rule::check_equiv_rules(empl, empl));
  // a generalisation and another kind, both ways round
  auto gl_of_empl = proof::mk_rule(proof::mk_rule_gen_left(g->lhs, true));
  EXPECT_FALSE(rule::check_equiv_rules(gl_of_empl, empl));
  EXPECT_FALSE(rule::check_equiv_rules(empl, gl_of_empl));
  EXPECT_FALSE(rule::check_equiv_rules(star, gen1));
}

}  // namespace
