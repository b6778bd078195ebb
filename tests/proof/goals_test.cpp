// Goals, derived groups, thresholds, prover and inference states, and the
// analysis of unproved right-hand conjuncts (against the real solver).
#include <gtest/gtest.h>

#include "proof/proof.h"
#include "proof/proof_fixture.h"

namespace {

using namespace proof_fixture;
using globals::proof_mode;

class GoalsTest : public ::testing::Test {
 protected:
  void SetUp() override { globals::reset_settings(); }
  cast::program prog = mk_prog();
};

// Follows the first view split of a formula's stats to its second unfold case and returns the
// numeric suffix of the first data form's first argument, which is the fresh variable made when
// that case was described; comparing suffixes tells which side was described first.
int64_t fresh_suffix_of_case(const proof::formula_stats& s) {
  const auto& c = s->view_splits.at(0).unfold_cases.at(1);
  auto dfs = cast::collect_data_form(c.case_form);
  auto* v = cast::as<cast::Var>(dfs.at(0)->args.at(0));
  EXPECT_NE(v, nullptr);
  return globals::extract_var_name_prefix_suffix(v->v.name).second;
}

// Two goals built from one entailment get different identifiers, neither equal to the
// entailment's, and both are in ProveEntail mode whatever mode the entailment carries.
TEST_F(GoalsTest, MkGoalDescribesTheRightSideFirst) {
  formula lhs = heap({}, {vf("ls", {"a", "b"})});
  formula rhs = heap({}, {vf("ls", {"c", "d"})});
  auto ent = cast::mk_entailment(lhs, rhs, proof_mode::InferLhs);
  auto g1 = proof::mk_goal_of_entail(prog, ent);
  auto g2 = proof::mk_goal_of_entail(prog, ent);
  EXPECT_NE(g1->id, g2->id);
  EXPECT_NE(g1->id, ent.ent_id);
  EXPECT_EQ(g1->mode, proof_mode::ProveEntail) << "the entailment's own mode is not used";
  // The fresh suffixes grow as names are made, so a smaller suffix on the right side means its
  // cases were described before the left side's.
  EXPECT_LT(fresh_suffix_of_case(g1->rhs_stats), fresh_suffix_of_case(g1->lhs_stats));

  EXPECT_EQ(g1->trace_stats.trace_length, 0);
  EXPECT_TRUE(g1->trace.empty());
  EXPECT_EQ(g1->infer_level, 0);
  EXPECT_FALSE(g1->rule_cache.has_value());
  EXPECT_TRUE(g1->matching_plan.empty());
  // One ls instance on each side gives two heap atoms.
  EXPECT_EQ(g1->goal_stats.num_hatoms, 2);
  EXPECT_TRUE(g1->unproved_rhs.empty());
}

TEST_F(GoalsTest, UnsatGoal) {
  auto g = proof::mk_unsat_goal(prog, heap({df("x", "y")}));
  EXPECT_EQ(g->mode, proof_mode::ProveUnsat);
  // The right side counts as false either as a whole formula or through its pure part.
  EXPECT_TRUE(cast::is_false_f(g->rhs) || cast::is_false_pf(cast::extract_pf(g->rhs)));
}

// The left side y = 3 implies y > 0 but says nothing of z, so the only conjunct the solver leaves
// unproved is z > 5.
TEST_F(GoalsTest, UnprovedConjunctsAgainstTheSolver) {
  var y = iv("y"), z = iv("z");
  formula lhs = cast::mk_fpure(cast::mk_eq_iconst(ev(y), 3));
  formula rhs = cast::mk_fpure(cast::mk_pconj(
      {cast::mk_rel_gt(ev(y), cast::mk_iconst(0)), cast::mk_rel_gt(ev(z), cast::mk_iconst(5))}));
  auto unproved = failure::find_unproved_conjuncts(prog, lhs, rhs);
  ASSERT_EQ(unproved.size(), 1u);
  auto fvs = cast::fv_pf(unproved[0]);
  ASSERT_EQ(fvs.size(), 1u);
  EXPECT_EQ(fvs[0].name, "z");

  // Building a goal runs the same analysis and keeps the result in unproved_rhs; the conjuncts are
  // compared through their printed form.
  auto g = proof::mk_goal(prog, lhs, rhs);
  ASSERT_EQ(g->unproved_rhs.size(), 1u);
  EXPECT_EQ(cast::pr_pf(g->unproved_rhs[0]), cast::pr_pf(unproved[0]));

  // A right side that is just true has no conjunct to report.
  EXPECT_TRUE(
      failure::find_unproved_conjuncts(prog, lhs, cast::mk_fpure(cast::mk_bconst(true))).empty());
  // a quantified conjunct is never reported, implied or not
  var w = iv("w");
  formula q = cast::mk_fpure(cast::mk_pexists({w}, cast::mk_rel_gt(ev(w), ev(z))));
  EXPECT_TRUE(failure::find_unproved_conjuncts(prog, lhs, q).empty());
}

TEST_F(GoalsTest, ThresholdsByMode) {
  // two heap atoms on each side (n = 4), one predicate instance on the left (m = 1)
  formula lhs = heap({df("x", "y")}, {vf("ls", {"y", "z"})});
  formula rhs = heap({df("x", "w"), df("w", "z")});
  // The expected numbers follow from the counts n = 4 and m = 1 in proving mode; making the
  // threshold also sets the global goal_recursion_kind, which is 1 for a goal whose only predicate
  // is ls.
  auto prove = proof::mk_prover_threshold(prog, proof::mk_goal(prog, lhs, rhs));
  EXPECT_EQ(prove.max_trace_length, 20);
  EXPECT_EQ(prove.max_uninst_trace_length, 3);
  EXPECT_EQ(prove.max_gen_left_trace_length, 5);
  EXPECT_EQ(prove.max_ranked_candidates, 3);
  EXPECT_EQ(prove.max_num_induction, 5);
  EXPECT_EQ(prove.max_num_view_left, 5);
  EXPECT_EQ(prove.max_num_view_right, 13);
  EXPECT_EQ(prove.max_derived_depth, 2);
  EXPECT_FALSE(prove.large_goal);
  EXPECT_EQ(globals::goal_recursion_kind, 1);

  // In InferAll mode the same goal gets a longer trace, more inductions and left unfoldings and a
  // deeper derived depth, but fewer uninstantiated steps; the right-side unfolding limit stays at
  // 13.
  auto infer =
      proof::mk_prover_threshold(prog, proof::mk_goal(prog, lhs, rhs, proof_mode::InferAll));
  EXPECT_EQ(infer.max_trace_length, 21);
  EXPECT_EQ(infer.max_uninst_trace_length, 1);
  EXPECT_EQ(infer.max_num_induction, 9);
  EXPECT_EQ(infer.max_num_view_left, 9);
  EXPECT_EQ(infer.max_num_view_right, 13);
  EXPECT_EQ(infer.max_derived_depth, 3);
}

TEST_F(GoalsTest, LargeGoalBoundaryAndMutualRecursionFlag) {
  // Builds a chain of n cells p0 ↦ p1, p1 ↦ p2, and so on, with distinct names per prefix so the
  // two sides share no variables.
  auto cells = [](int n, const std::string& p) {
    std::vector<cast::data_form> dfs;
    for (int i = 0; i < n; ++i) dfs.push_back(df(p + std::to_string(i), p + std::to_string(i + 1)));
    return dfs;
  };
  // Five cells per side, ten heap atoms in all, is not large; one more cell on the right, eleven
  // in all, is, so the boundary lies between 10 and 11.
  auto ten = proof::mk_goal(prog, heap(cells(5, "a")), heap(cells(5, "b")));
  EXPECT_FALSE(proof::mk_prover_threshold(prog, ten).large_goal);
  auto eleven = proof::mk_goal(prog, heap(cells(5, "a")), heap(cells(6, "b")));
  EXPECT_TRUE(proof::mk_prover_threshold(prog, eleven).large_goal);

  auto mutual = proof::mk_goal(prog, heap({df("x", "y")}), heap({}, {vf("even", {"x"})}));
  // Only the side effect is checked: a goal using even sets goal_recursion_kind to 2.
  proof::mk_prover_threshold(prog, mutual);
  EXPECT_EQ(globals::goal_recursion_kind, 2);
}

TEST_F(GoalsTest, ProverStateTimeLimitsByMode) {
  formula f = heap({df("x", "y")});
  // An unsat goal's limit is prove_timeout seconds, it starts with no theorems, is not
  // interactive, has every rule kind enabled, and its fresh limit has not passed.
  auto unsat = proof::mk_prover_state(prog, proof::mk_unsat_goal(prog, f));
  EXPECT_EQ(unsat.limit->seconds(), globals::prove_timeout);
  EXPECT_TRUE(unsat.theorems.empty());
  EXPECT_FALSE(unsat.interactive);
  for (size_t k = 0; k < proof::rule_kind_count; ++k)
    EXPECT_TRUE(unsat.rule_filter.enabled(static_cast<proof::rule_kind>(k))) << k;
  EXPECT_FALSE(unsat.limit->expired());

  // The mode picks which global timeout becomes the limit: InferBasic takes infer_basic_timeout
  // and ProveVerifyLemma takes verify_lemma_timeout; the trailing true makes the state
  // interactive.
  globals::infer_basic_timeout = 7.0;
  globals::verify_lemma_timeout = 9.0;
  auto basic = proof::mk_prover_state(prog, proof::mk_goal(prog, f, f, proof_mode::InferBasic));
  EXPECT_EQ(basic.limit->seconds(), 7.0);
  auto verify =
      proof::mk_prover_state(prog, proof::mk_goal(prog, f, f, proof_mode::ProveVerifyLemma), true);
  EXPECT_EQ(verify.limit->seconds(), 9.0);
  EXPECT_TRUE(verify.interactive);
}

TEST_F(GoalsTest, ProverStateTurnsLemmasIntoTheorems) {
  // Works on a copy so the fixture's program keeps no lemmas; the one input lemma appears among
  // the state's theorems under its own name.
  cast::program p = prog;
  p.prog_lemmas.push_back(cast::mk_lemma("lm1", heap({df("x", "y")}, {vf("ls", {"y", "z"})}),
                                         heap({}, {vf("ls", {"x", "z"})}), false,
                                         cast::lemma_origin::Input));
  auto st =
      proof::mk_prover_state(p, proof::mk_goal(p, heap({df("a", "b")}), heap({df("a", "b")})));
  ASSERT_EQ(st.theorems.size(), 1u);
  EXPECT_EQ(st.theorems[0].name, "lm1");
}

TEST_F(GoalsTest, InferStateStartsEmpty) {
  // An inference state starts partial and not interactive with no inferred entailments or
  // failures, keeps the given mode, and holds the two variables passed last as rvars.
  auto st = proof::mk_infer_state(proof_mode::InferLhs, globals::constr_typ::CstAll, prog,
                                  {pv("x")}, {pv("y"), pv("z")});
  EXPECT_TRUE(st.partial);
  EXPECT_FALSE(st.interactive);
  EXPECT_TRUE(st.ifents.empty());
  EXPECT_TRUE(st.failed.empty());
  EXPECT_EQ(st.mode, proof_mode::InferLhs);
  EXPECT_EQ(st.rvars.size(), 2u);
}

// ---- derived groups --------------------------------------------------------------

cast::heap_atom atom(const std::string& x) {
  return cast::HData{df(x, "n")};
}

// Prints each group as its atoms, a colon and its depth, so whole group lists can be compared as
// text, order included.
std::string pr_groups(const std::vector<proof::derived_group>& gs) {
  std::string s;
  for (const auto& g : gs) s += cast::pr_has(g.atoms) + ":" + std::to_string(g.depth) + ";";
  return s;
}

TEST(DerivedGroups, Update) {
  // Two groups to start from: {a, b} at depth 1 and {c} at depth 2.
  std::vector<proof::derived_group> gs{{{atom("a"), atom("b")}, 1}, {{atom("c")}, 2}};
  struct Case {
    std::vector<std::string> used, derived;
    std::vector<proof::derived_group> expected;
  };
  std::vector<Case> cases{
      // nothing derived: unchanged, even when used atoms match
      {{"a"}, {}, gs},
      // no group holds a used atom: a new group in front
      {{"z"}, {"d"}, {{{atom("d")}, 1}, gs[0], gs[1]}},
      // a group holding two used atoms is extended once
      {{"a", "b"}, {"d"}, {{{atom("a"), atom("b"), atom("d")}, 2}, gs[1]}},
      // matched groups in the order of the used atoms, then the rest
      {{"c", "a"}, {"d"}, {{{atom("c"), atom("d")}, 3}, {{atom("a"), atom("b"), atom("d")}, 2}}},
  };
  // Each case runs against the same starting groups; update_derived_groups returns a new list, and
  // gs itself is never changed.
  for (const auto& c : cases) {
    std::vector<cast::heap_atom> used, derived;
    for (const auto& u : c.used) used.push_back(atom(u));
    for (const auto& d : c.derived) derived.push_back(atom(d));
    EXPECT_EQ(pr_groups(proof::update_derived_groups(gs, used, derived)), pr_groups(c.expected));
  }
  // Removing atom b drops the whole group {a, b} that holds it and keeps {c} unchanged.
  EXPECT_EQ(pr_groups(proof::remove_derived_groups(gs, atom("b"))), pr_groups({gs[1]}));
}

TEST_F(GoalsTest, DerivedGroupDeeperThanTheThreshold) {
  auto g = proof::mk_goal(prog, heap({df("x", "y")}), heap({df("x", "y")}));
  // In ProveEntail mode this state's max_derived_depth is 2, so only a depth above 2 counts.
  auto st = proof::mk_prover_state(prog, g);  // max_derived_depth 2
  std::vector<proof::derived_group> at_limit{{{atom("a")}, 2}};
  std::vector<proof::derived_group> deeper{{{atom("a")}, 3}};
  // A group at exactly the limit does not count; one at depth 3 counts only when it holds the atom
  // asked about.
  EXPECT_FALSE(proof::has_derived_group_contain_hatom(st, at_limit, atom("a")));
  EXPECT_TRUE(proof::has_derived_group_contain_hatom(st, deeper, atom("a")));
  EXPECT_FALSE(proof::has_derived_group_contain_hatom(st, deeper, atom("b")));
}

}  // namespace
