// Rule choice and filtering: the axiom and normalisation groups, the spatial
// shortcuts and the refinement, the trivial rule, useless and redundant
// rules, clusters of equal priority and useless derivations.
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
using proof::goal;
using proof::goal_node;
using proof::rule_kind;

// Fixture loading the fixture's list predicates with fourteen entailments; goal_of(i) and the
// tests' comments refer to them by zero-based position, so inserting a line shifts every index
// used below.
class ChoiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    globals::reset_settings();
    src = load(kLists + R"(
checkentail x > 1 & x < 0 |- y = 3;
checkentail x = 1 |- x > 0;
checkentail x -> node{y} |- x -> node{y};
checkentail x -> node{y} * ls(y, z) |- x -> node{w} * ls(y, z);
checkentail x -> node{y} * ls(y, z) |- x -> node{w} * ls(y, v);
checkentail x -> node{y} * z -> node{w} |- z -> node{w};
checkentail ls(a, b) * ls(b, c) * ls(c, d) * ls(d, e) |- ls(a, e);
checkentail ls(a, b) * ls(b, c) * ls(c, d) |- ls(a, d);
checkentail (exists u. x -> node{u}) |- x -> node{y};
checkentail x -> node{y} |- (exists u. x -> node{u});
checkentail x -> node{y} & x = z |- z -> node{y};
checkentail emp & x = y |- emp;
checkentail x -> node{y} * ls(y, null) |- ls(x, null);
checkentail x -> node{y} * ls(y, z) |- u -> node{w} * ls(y, z);
)");
  }
  // Builds a fresh goal for entailment i on each call.
  goal goal_of(size_t i) { return mk_goal(src.prog, src.ents[i]); }
  proof::prover_state state(const goal& g) { return proof::mk_prover_state(src.prog, g); }
  // Prints each rule with pr_rule so lists compare as text and a failed comparison shows readable
  // rules.
  static std::vector<std::string> printed(const std::vector<proof::rule>& rs) {
    std::vector<std::string> out;
    for (const proof::rule& r : rs) out.push_back(proof::pr_rule(r));
    return out;
  }
  // Program and entailments, loaded again for every test by SetUp.
  source src;
};

// Entailment 1 is purely arithmetic and must get PureEntail; entailment 2 is a heap entailment for
// which the axiom group answers nothing.
TEST_F(ChoiceTest, AxiomChoiceTriesFalseLeftFirst) {
  goal contradictory = goal_of(0);  // both false-left and pure-entail apply
  proof::prover_state ps = state(contradictory);
  ASSERT_FALSE(rule::choose_rule_pure_entail(ps, contradictory).empty());
  auto r = prover::choose_axiom_rules(ps, contradictory);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(proof::kind_of(*r), rule_kind::FalseLeft);

  auto p = prover::choose_axiom_rules(ps, goal_of(1));
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(proof::kind_of(*p), rule_kind::PureEntail);

  EXPECT_FALSE(prover::choose_axiom_rules(ps, goal_of(2)).has_value());
}

// The expected answer comes from calling the normalisation choosers in this order and stopping at
// the first non-empty list; choose_normalize_rules must print the same rules for every entailment.
TEST_F(ChoiceTest, NormalisationAnswersTheFirstNonEmptyKindOnly) {
  using chooser = std::vector<proof::rule> (*)(proof::prover_state&, const goal&);
  const std::vector<chooser> order = {
      rule::choose_rule_unfold_relation, rule::choose_rule_emp_left, rule::choose_rule_emp_right,
      rule::choose_rule_exists_left,     rule::choose_rule_exists_right,
      rule::choose_rule_equal_left,      rule::choose_rule_drop_left,
      rule::choose_rule_drop_right};
  size_t non_empty = 0;
  for (size_t i = 0; i < src.ents.size(); ++i) {
    SCOPED_TRACE(i);
    goal g = goal_of(i);
    proof::prover_state ps = state(g);
    std::vector<proof::rule> expected;
    // If every chooser is empty, expected ends as the last empty list, and the normaliser must
    // return nothing too.
    for (chooser c : order) {
      expected = c(ps, g);
      if (!expected.empty()) break;
    }
    std::vector<proof::rule> got = prover::choose_normalize_rules(ps, g);
    EXPECT_EQ(printed(got), printed(expected));
    // The answer never mixes kinds.
    for (const proof::rule& r : got) EXPECT_EQ(proof::kind_of(r), proof::kind_of(got.front()));
    // Counts entailments that had something to normalise.
    non_empty += got.empty() ? 0 : 1;
  }
  // The table exercises the choice: the quantified and equality goals have
  // something to normalise.
  EXPECT_GE(non_empty, 3u);
}

TEST_F(ChoiceTest, RefinementPrefersAStarDataRuleOnEqualRoots) {
  // x -> node{y} * z -> node{w} |- z -> node{w}
  goal g = goal_of(5);
  // Splits each side into quantifiers, heap and pure parts; only the heap parts are used.
  auto [lq, lhf, lpf] = cast::extract_components_f(g->lhs);
  auto [rq, rhf, rpf] = cast::extract_components_f(g->rhs);
  std::vector<cast::data_form> l = cast::collect_data_form_hf(lhf);
  std::vector<cast::data_form> r = cast::collect_data_form_hf(rhf);
  ASSERT_EQ(l.size(), 2u);
  ASSERT_EQ(r.size(), 1u);
  // Builds a StarData rule with only the two data forms set, which is all the refinement needs to
  // compare roots.
  auto star = [&](const cast::data_form& a, const cast::data_form& b) {
    proof::rule_star_data sd{};
    sd.lhs_data = a;
    sd.rhs_data = b;
    return wrap(sd);
  };
  proof::rule other = star(l[0], r[0]);  // x against z
  proof::rule same = star(l[1], r[0]);   // z against z
  // Checks that l[1] is z's cell before relying on it.
  ASSERT_TRUE(cast::eq_exp(l[1]->root, r[0]->root));
  const proof::rule h = hypo();
  // With an equal-root StarData rule present the result is just that rule: the other StarData, the
  // hypothesis and the duplicate are all dropped.
  EXPECT_EQ(prover::refine_spatial_rules(g, {other, h, same, same}),
            (std::vector<proof::rule>{same}));
  // Without one the list comes back unchanged and in order.
  EXPECT_EQ(prover::refine_spatial_rules(g, {other, h}), (std::vector<proof::rule>{other, h}));
  EXPECT_TRUE(prover::refine_spatial_rules(g, {}).empty());
}

TEST_F(ChoiceTest, SpatialShortcuts) {
  // A trivial rule of the star kinds comes alone: the first trivial StarData
  // rule, else the first trivial StarView rule, even when StarData rules
  // exist.
  bool star_view_alone = false;
  // Entailments 3 and 13 each have a trivial star rule.
  for (size_t i : {3u, 13u}) {
    SCOPED_TRACE(i);
    goal g = goal_of(i);
    proof::prover_state ps = state(g);
    std::vector<proof::rule> sd = rule::choose_rule_star_data(ps, g);
    std::vector<proof::rule> sv = rule::choose_rule_star_view(ps, g);
    // The expected rule follows the stated order: the first trivial StarData, else the first
    // trivial StarView.
    std::optional<proof::rule> want = prover::detect_trivial_rules(ps, g, sd);
    if (!want) want = prover::detect_trivial_rules(ps, g, sv);
    ASSERT_TRUE(want.has_value()) << proof::pr_rules(sd) << proof::pr_rules(sv);
    std::vector<proof::rule> rs = prover::choose_spatial_rules(ps, g);
    ASSERT_EQ(rs.size(), 1u) << proof::pr_rules(rs);
    EXPECT_EQ(proof::pr_rule(rs[0]), proof::pr_rule(*want));
    // Records a goal where StarData rules existed and a StarView still won; at least one of the
    // two goals must show it.
    if (!sd.empty() && proof::kind_of(rs[0]) == rule_kind::StarView) star_view_alone = true;
  }
  EXPECT_TRUE(star_view_alone);

  // Without a trivial rule, the StarData rule on the common root x is refined
  // out of the whole list.
  goal g2 = goal_of(4);
  proof::prover_state ps2 = state(g2);
  std::vector<proof::rule> rs2 = prover::choose_spatial_rules(ps2, g2);
  ASSERT_EQ(rs2.size(), 1u) << proof::pr_rules(rs2);
  EXPECT_EQ(proof::kind_of(rs2[0]), rule_kind::StarData);
}

// a is built with false and is never returned; b and c are built with true, and whichever of them
// comes first wins. A list without one, or an empty list, gives nothing.
TEST_F(ChoiceTest, TrivialRuleIsTheFirstTrivialOne) {
  goal g = goal_of(2);
  proof::prover_state ps = state(g);
  proof::rule a = star_data(false), b = star_view(true), c = view_right(true);
  EXPECT_EQ(prover::detect_trivial_rules(ps, g, {a, b, c}), b);
  EXPECT_EQ(prover::detect_trivial_rules(ps, g, {a, c, b}), c);
  EXPECT_FALSE(prover::detect_trivial_rules(ps, g, {a}).has_value());
  EXPECT_FALSE(prover::detect_trivial_rules(ps, g, {}).has_value());
}

// Rows pair an entailment with its number of left ls instances and whether only ViewLeft rules
// must survive; ViewRight candidates are mixed in so that other rules can survive.
TEST_F(ChoiceTest, UselessRulesKeepOnlyTheoremAndViewLeftWhenMoreThanThree) {
  struct row {
    size_t ent;
    size_t instances;
    bool only_view_left;
  };
  // Entailment 6 has four instances on the left, entailment 7 three.
  for (const row& r : {row{6, 4, true}, row{7, 3, false}}) {
    SCOPED_TRACE(r.instances);
    goal g = goal_of(r.ent);
    proof::prover_state ps = state(g);
    std::vector<proof::rule> vl = rule::choose_rule_view_left(ps, g);
    ASSERT_EQ(vl.size(), r.instances) << proof::pr_rules(vl);
    std::vector<proof::rule> others = rule::choose_rule_view_right(ps, g);
    ASSERT_FALSE(others.empty());
    std::vector<proof::rule> all = others;
    all.insert(all.end(), vl.begin(), vl.end());
    std::vector<proof::rule> kept = prover::remove_useless_rules(ps, g, all);
    size_t n_vl = 0;
    for (const proof::rule& k : kept) n_vl += proof::is_rule_view_left(k) ? 1 : 0;
    // Filtering never adds ViewLeft rules.
    EXPECT_LE(n_vl, r.instances);
    // With more than three ViewLeft rules kept nothing else is; with three or fewer at least one
    // other rule stays.
    if (n_vl > 3)
      EXPECT_EQ(n_vl, kept.size()) << proof::pr_rules(kept);
    else
      EXPECT_GT(kept.size(), n_vl) << proof::pr_rules(kept);
    // For four instances all four survive, which with the check above means every ViewRight rule
    // was removed.
    if (r.only_view_left) {
      EXPECT_EQ(n_vl, 4u) << proof::pr_rules(kept);
    }
  }
}

// A hypothesis application that leaves nothing of the left heap closes the
// goal; many theorems and unfoldings must not crowd it out. One that leaves a
// residue goes as before.
TEST_F(ChoiceTest, UselessRulesKeepAHypothesisThatClosesTheGoal) {
  // Entailment 6 again, whose four ViewLeft rules are enough to trigger the filtering shown above.
  goal g = goal_of(6);
  proof::prover_state ps = state(g);
  std::vector<proof::rule> vl = rule::choose_rule_view_left(ps, g);
  ASSERT_EQ(vl.size(), 4u) << proof::pr_rules(vl);
  // The left atoms of entailment 2 make a one-cell heap, used as the residue of the partial
  // hypothesis.
  cast::heap_form cell = cast::mk_hform_has(cast::collect_hatom(src.ents[2].ent_lhs));
  proof::rule closing = hypo_leaving(cast::mk_hemp(globals::no_pos()));
  proof::rule partial = hypo_leaving(cell);
  EXPECT_TRUE(prover::is_closing_hypothesis(closing));
  EXPECT_FALSE(prover::is_closing_hypothesis(partial));
  std::vector<proof::rule> all{partial, closing};
  all.insert(all.end(), vl.begin(), vl.end());
  std::vector<proof::rule> kept = prover::remove_useless_rules(ps, g, all);
  // Kept: the closing hypothesis first, then the four ViewLeft rules; the partial one is removed
  // like the other rules.
  ASSERT_EQ(kept.size(), 5u) << proof::pr_rules(kept);
  EXPECT_EQ(kept.front(), closing);
  for (size_t i = 1; i < kept.size(); ++i) EXPECT_TRUE(proof::is_rule_view_left(kept[i]));
}

// Gathers the candidates of four kinds on entailment 12 into one pool.
TEST_F(ChoiceTest, ClustersListHigherPriorityFirstAndNewestMemberFirst) {
  goal g = goal_of(12);  // x -> node{y} * ls(y, null) |- ls(x, null)
  proof::prover_state ps = state(g);
  std::vector<proof::rule> pool = rule::choose_rule_view_left(ps, g);
  for (const proof::rule& r : rule::choose_rule_view_right(ps, g)) pool.push_back(r);
  for (const proof::rule& r : rule::choose_rule_star_view(ps, g)) pool.push_back(r);
  for (const proof::rule& r : rule::choose_rule_induction(ps, g)) pool.push_back(r);
  // Find a pair where the later rule is of higher priority than the earlier.
  bool found = false;
  // Looks for an ordered pair where compare_rule rates the later argument higher; given {first,
  // second}, the clusters put second alone first and first alone second. The search stops at the
  // first such pair.
  for (size_t i = 0; i < pool.size() && !found; ++i)
    for (size_t j = 0; j < pool.size() && !found; ++j) {
      if (i == j) continue;
      const proof::rule& first = pool[i];
      const proof::rule& second = pool[j];
      if (rule::compare_rule(ps, g, second, first) != proof::priority::PrioHigh) continue;
      found = true;
      auto clusters = prover::reorder_cluster_rules(ps, g, {first, second});
      ASSERT_EQ(clusters.size(), 2u);
      EXPECT_EQ(clusters[0], (std::vector<proof::rule>{second}));
      EXPECT_EQ(clusters[1], (std::vector<proof::rule>{first}));
    }
  EXPECT_TRUE(found) << proof::pr_rules(pool);
  // Equal rules share a cluster, the newest first.
  if (!pool.empty() && rule::compare_rule(ps, g, pool[0], pool[0]) == proof::priority::PrioEqual) {
    auto same = prover::reorder_cluster_rules(ps, g, {pool[0], pool[0]});
    ASSERT_EQ(same.size(), 1u);
    EXPECT_EQ(same[0].size(), 2u);
  }
  // An empty list gives no clusters.
  EXPECT_TRUE(prover::reorder_cluster_rules(ps, g, {}).empty());
}

TEST_F(ChoiceTest, UselessDerivationsAreTheFailedOnes) {
  goal g = goal_of(2);
  proof::prover_state ps = state(g);
  proof::rule r = star_data(false);
  // One derivation of each kind, all for the same rule and goal.
  std::vector<proof::derivation> drvs = {
      proof::mk_derivation_valid(r, g),   proof::mk_derivation_invalid(r, g),
      proof::mk_derivation_infer(r, g),   proof::mk_derivation_unknown(r, g),
      proof::mk_derivation_backjump(g->id, r, g, {goal_of(1)}),
      proof::mk_derivation_goals(r, g, {goal_of(1)}),
  };
  // The invalid and unknown results are dropped; the other four stay in their original order.
  std::vector<proof::derivation> kept = prover::remove_useless_derivations(ps, g, drvs);
  ASSERT_EQ(kept.size(), 4u);
  EXPECT_EQ(std::get<proof::DrvStatus>(kept[0].kind).status, globals::mvl::MvlTrue);
  EXPECT_EQ(std::get<proof::DrvStatus>(kept[1].kind).status, globals::mvl::MvlInfer);
  EXPECT_TRUE(std::holds_alternative<proof::DrvBackjump>(kept[2].kind));
  EXPECT_TRUE(std::holds_alternative<proof::DrvGoals>(kept[3].kind));
}

// On entailment 12 a mixed list loses every ViewLeft rule, and the kept count equals the number of
// induction rules.
TEST_F(ChoiceTest, RedundantViewLeftGivesWayToInductionOnADirectlyRecursiveInstance) {
  goal g = goal_of(12);
  proof::prover_state ps = state(g);
  std::vector<proof::rule> vl = rule::choose_rule_view_left(ps, g);
  std::vector<proof::rule> ind = rule::choose_rule_induction(ps, g);
  // Skips rather than fails if either kind yields no candidate on this goal.
  if (vl.empty() || ind.empty()) GTEST_SKIP() << "no ViewLeft/Induction pair on ls";
  std::vector<proof::rule> both = vl;
  both.insert(both.end(), ind.begin(), ind.end());
  std::vector<proof::rule> kept = prover::remove_redundant_rules(ps, g, both);
  for (const proof::rule& r : kept) EXPECT_FALSE(proof::is_rule_view_left(r));
  EXPECT_EQ(kept.size(), ind.size());
  // Alone, the ViewLeft rules stay.
  EXPECT_EQ(prover::remove_redundant_rules(ps, g, vl).size(), vl.size());
}

}  // namespace
