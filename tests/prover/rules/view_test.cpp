// Unfolding predicate instances on either side: the candidates, the forced
// case, the excluded-middle splits of inference, the subgoals and the
// uselessness of unfolding where the goal stands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/globals.h"
#include "proof/proof.h"
#include "prover/program_fixture.h"
#include "prover/rules/rules.h"

namespace {

using namespace program_fixture;
using namespace program_fixture::spatial_tests;
using globals::proof_mode;

// Fixture shared by the unfolding tests; global settings are reset before each test, since
// ViewLeftUselessness assigns globals::mutual_induction itself.
class ViewTest : public ::testing::Test {
 protected:
  void SetUp() override { globals::reset_settings(); }

  // Builds the prover state for one goal of a loaded program; a test that changes the rule filter
  // works on its own state or a copy of it, so other goals keep the defaults.
  static proof::prover_state state(const Loaded& l, const proof::goal& g) {
    return proof::mk_prover_state(l.prog, g);
  }
  // Keeps, in input order, a copy of the payload of each rule holding a rule_view_right and drops
  // every other kind; choose_rule_view_right can also return excluded-middle splits, which
  // excl_mids collects instead.
  static std::vector<proof::rule_view_right> view_rights(const rule::rules_t& rs) {
    std::vector<proof::rule_view_right> out;
    for (const auto& r : rs)
      if (const auto* x = std::get_if<proof::rule_view_right>(&r->v)) out.push_back(*x);
    return out;
  }
  // Counterpart of view_rights for rule_excl_mid payloads, also in input order; in the inference
  // test the two sizes must add up to the whole list.
  static std::vector<proof::rule_excl_mid> excl_mids(const rule::rules_t& rs) {
    std::vector<proof::rule_excl_mid> out;
    for (const auto& r : rs)
      if (const auto* x = std::get_if<proof::rule_excl_mid>(&r->v)) out.push_back(*x);
    return out;
  }
};

// The first entailment has two ls instances and one cell on the left; only the instances are
// candidates, so two ViewLeft rules are expected, each carrying both ls cases. The second keeps
// its instance under an existential on the left.
TEST_F(ViewTest, ViewLeftUnfoldsEveryLeftInstance) {
  auto l = load(
      "checkentail ls(x, y) * ls(y, z) * w -> node{y} |- ls(x, z);"
      "checkentail (exists u. ls(x, u)) |- ls(x, z);");
  auto g = goal_of(l, 0);
  auto ps = state(l, g);
  auto rules = rule::choose_rule_view_left(ps, g);
  ASSERT_EQ(rules.size(), 2u);
  for (size_t i = 0; i < rules.size(); ++i) {
    const auto& r = std::get<proof::rule_view_left>(rules[i]->v);
    // Rule i must name the atom of the i-th left view split, so candidates follow the split order.
    EXPECT_EQ(r.view, g->lhs_stats->view_splits[i].view_atom);
    EXPECT_EQ(r.cases.size(), 2u);
  }
  // Disabling the ViewLeft kind in the state's rule filter leaves the chooser with nothing for the
  // same goal.
  ps.rule_filter.set_enabled(proof::rule_kind::ViewLeft, false);
  EXPECT_TRUE(rule::choose_rule_view_left(ps, g).empty());

  auto q = goal_of(l, 1);
  // Asserting that the left side is still an FExists makes the empty result below a statement
  // about a quantified left side, not about some other goal shape.
  ASSERT_TRUE(cast::is<cast::FExists>(q->lhs));
  auto ps2 = state(l, q);
  EXPECT_TRUE(rule::choose_rule_view_left(ps2, q).empty());
}

// Each row proves "emp |- rhs" and fixes how many ViewRight candidates come back and, when there
// is exactly one, whether it is marked trivial; the why text explains the row on failure.
TEST_F(ViewTest, ViewRightForcedCase) {
  struct Case {
    const char* rhs;
    size_t rules;
    bool trivial;  // of the single rule
    const char* why;
  };
  const Case cases[] = {
      {"cell(x)", 1, true, "one case, not recursive"},
      {"ls(x, y)", 2, false, "two possible cases: a real choice"},
      {"ls(x, x)", 1, true, "recursive, but the other case was impossible"},
      {"inf(x)", 1, false, "recursive with its only case: unfolding never ends"},
      {"lsn(x, 0)", 1, false, "an integer argument"},
      {"ls(x, y) * x -> node{z} * y -> node{w}", 0, false, "every case impossible"},
  };
  for (const Case& c : cases) {
    // For example the second row builds "checkentail emp |- ls(x, y);".
    auto l = load(std::string("checkentail emp |- ") + c.rhs + ";");
    auto g = goal_of(l, 0);
    auto ps = state(l, g);
    auto rules = rule::choose_rule_view_right(ps, g);
    auto vrs = view_rights(rules);
    // In the default proving mode the chooser returns no excluded-middle split, so every rule must
    // be a ViewRight.
    EXPECT_EQ(rules.size(), vrs.size()) << "no excluded middle when proving: " << c.rhs;
    ASSERT_EQ(vrs.size(), c.rules) << c.why;
    // Only a single candidate is checked against the table's flag; with several, or none, the loop
    // below requires that no candidate claims to be trivial.
    if (c.rules == 1) {
      EXPECT_EQ(vrs[0].trivial, c.trivial) << c.why;
    } else {
      for (const auto& r : vrs) EXPECT_FALSE(r.trivial) << c.why;
    }
  }
}

// Rows pair an entailment with a proof mode and the expected numbers of unfoldings and x != y
// splits; proving adds no split, and both inference modes add one for emp |- ls(x, y).
TEST_F(ViewTest, ViewRightSplitsOnConditionsWhenInferring) {
  struct Case {
    const char* ent;
    proof_mode mode;
    size_t view_rights;
    size_t excl_mids;
  };
  const Case cases[] = {
      {"emp |- ls(x, y)", proof_mode::ProveEntail, 2, 0},
      {"emp |- ls(x, y)", proof_mode::InferAll, 2, 1},
      {"emp |- ls(x, y)", proof_mode::InferLhs, 2, 1},
      // every case impossible: a split whose seed is empty
      {"emp |- ls(x, y) * x -> node{z} * y -> node{w}", proof_mode::InferAll, 0, 1},
      // the left side decides the condition, or refutes it; a case that
      // contradicts the left side is no candidate (two cells: x != y; x = y:
      // no step)
      {"x -> node{z} * y -> node{w} |- ls(x, y)", proof_mode::InferAll, 1, 0},
      {"emp & x = y |- ls(x, y)", proof_mode::InferAll, 1, 0},
      // no condition: a predicate without a base case
      {"emp |- inf(x)", proof_mode::InferAll, 1, 0},
  };
  for (const Case& c : cases) {
    auto l = load(std::string("checkentail ") + c.ent + ";");
    // The mode is given to the goal, so the same text yields a different candidate list per row.
    auto g = goal_of(l, 0, c.mode);
    auto ps = state(l, g);
    auto rules = rule::choose_rule_view_right(ps, g);
    auto vrs = view_rights(rules);
    auto ems = excl_mids(rules);
    EXPECT_EQ(vrs.size(), c.view_rights) << c.ent;
    ASSERT_EQ(ems.size(), c.excl_mids) << c.ent;
    // Nothing but unfoldings and splits is returned.
    EXPECT_EQ(rules.size(), vrs.size() + ems.size());
    // The unfoldings fill the front of the list, so any split comes after all of them.
    for (size_t i = 0; i < vrs.size(); ++i)
      EXPECT_EQ(proof::kind_of(rules[i]), proof::rule_kind::ViewRight) << "unfoldings come first";
    // In the all-impossible row the seed holds zero unfoldings yet the split is still returned;
    // the condition is compared in its printed form.
    for (const auto& em : ems) {
      EXPECT_EQ(em.seed.view_right_seeds.size(), c.view_rights) << "seeded with the unfoldings";
      EXPECT_EQ(cast::pr_pf(em.cond), "x!=y");
    }
  }
}

// three(x) unfolds into three cases on the left; processing the single ViewLeft rule must give one
// subgoal per case, in the rule's case order.
TEST_F(ViewTest, ViewLeftGivesOneSubgoalPerCaseEachNamingItsCase) {
  auto l = load("checkentail three(x) |- three(x);");
  auto g = goal_of(l, 0);
  auto ps = state(l, g);
  auto rules = rule::choose_rule_view_left(ps, g);
  ASSERT_EQ(rules.size(), 1u);
  const auto& r = std::get<proof::rule_view_left>(rules[0]->v);
  ASSERT_EQ(r.cases.size(), 3u);
  auto d = rule::process_rule_view_left(ps, g, r);
  // The derivation's own rule still lists all three cases; only the subgoals are narrowed to one.
  EXPECT_EQ(std::get<proof::rule_view_left>(d.rule->v).cases.size(), 3u);
  const auto& subs = std::get<proof::DrvGoals>(d.kind).goals;
  ASSERT_EQ(subs.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    const auto& s = subs[i];
    // Each subgoal's trace holds exactly one item, a ViewLeft rule reduced to the case that
    // subgoal stands for, matched by case_id.
    ASSERT_EQ(s->trace.size(), 1u);
    const auto& item = std::get<proof::rule_view_left>(s->trace.front().rule->v);
    ASSERT_EQ(item.cases.size(), 1u);
    EXPECT_EQ(item.cases[0].case_id, r.cases[i].case_id);
    // The new left side must be syntactically equivalent to that case's unfolded formula; both are
    // printed on failure.
    EXPECT_TRUE(cast::check_syntax_equiv(s->lhs, r.cases[i].unfolded))
        << cast::pr_f(s->lhs) << " vs " << cast::pr_f(r.cases[i].unfolded);
    EXPECT_EQ(s->rhs, g->rhs) << "the right side is untouched";
    // A subgoal starts with no cached rules.
    EXPECT_FALSE(s->rule_cache.has_value());
    // The case's atoms are recorded as derived from the unfolded instance.
    size_t case_atoms = cast::collect_hatom(r.cases[i].case_form).size();
    // A case without heap atoms records no derived group, so the check is skipped for it.
    if (case_atoms == 0) continue;
    ASSERT_EQ(s->lhs_derived_groups.size(), 1u);
    EXPECT_EQ(s->lhs_derived_groups[0].atoms.size(), case_atoms);
  }
  // Subgoal ids grow with the case order.
  EXPECT_LT(subs[0]->id, subs[1]->id);
  EXPECT_LT(subs[1]->id, subs[2]->id);
}

// With one cell on the left both ls cases of the right instance are candidates; the filter is
// tried on a copy so ps keeps its defaults for processing below.
TEST_F(ViewTest, ViewRightReplacesTheRightSideByTheCase) {
  auto l = load("checkentail x -> node{y} |- ls(x, z);");
  auto g = goal_of(l, 0);
  auto ps = state(l, g);
  auto vrs = view_rights(rule::choose_rule_view_right(ps, g));
  ASSERT_EQ(vrs.size(), 2u);
  // Only the kind's own switch silences it.
  auto off = ps;
  off.rule_filter.set_enabled(proof::rule_kind::ViewLeft, false);
  // Turning ViewLeft off leaves the ViewRight candidates as they were.
  EXPECT_EQ(view_rights(rule::choose_rule_view_right(off, g)).size(), 2u);
  off.rule_filter.set_enabled(proof::rule_kind::ViewRight, false);
  EXPECT_TRUE(rule::choose_rule_view_right(off, g).empty());
  for (const auto& r : vrs) {
    // Processing one unfolding gives one subgoal whose right side is the case's unfolded formula,
    // whose left side is untouched and whose trace starts with a ViewRight item.
    auto d = rule::process_rule_view_right(ps, g, r);
    const auto& subs = std::get<proof::DrvGoals>(d.kind).goals;
    ASSERT_EQ(subs.size(), 1u);
    EXPECT_EQ(subs[0]->rhs, r.case_.unfolded) << "taken as built, not simplified again";
    EXPECT_EQ(subs[0]->lhs, g->lhs);
    EXPECT_EQ(proof::kind_of(subs[0]->trace.front().rule), proof::rule_kind::ViewRight);
    size_t case_atoms = cast::collect_hatom(r.case_.case_form).size();
    // When the case has heap atoms, one right-side derived group records exactly those atoms.
    if (case_atoms > 0) {
      ASSERT_EQ(subs[0]->rhs_derived_groups.size(), 1u);
      EXPECT_EQ(subs[0]->rhs_derived_groups[0].atoms.size(), case_atoms);
    }
  }
}

// One row per entailment: its proof mode and the expected uselessness of the rule built from the
// recursive case and from the base case of the right instance.
struct UselessCase {
  const char* ent;
  proof_mode mode;
  bool inductive_useless;  // the rule of the recursive case
  bool base_useless;       // the rule of the base case
};

// Rules are built directly with mk_rule_view_right for each unfold case of the last right view
// split, bypassing choose_rule_view_right so that every case is judged.
TEST_F(ViewTest, ViewRightUselessness) {
  const UselessCase cases[] = {
      // nothing on the left that the instance could be made of
      {"a -> node{b} |- ls(x, y)", proof_mode::ProveEntail, true, true},
      // the recursive case meets the left cell; the empty case meets nothing
      {"x -> node{y} |- ls(x, null)", proof_mode::ProveEntail, false, true},
      // a left instance of the same predicate shares a variable
      {"ls(x, y) |- ls(x, z)", proof_mode::ProveEntail, false, false},
      {"cell(x) |- ls(x, z)", proof_mode::ProveEntail, true, true},
      {"ls(x, y) * cell(x) |- ls(x, z)", proof_mode::ProveEntail, true, true},
      // an empty left side cannot provide the right side's cells
      {"emp |- x -> node{y} * ls(y, z)", proof_mode::ProveEntail, true, true},
      // inferring from a smaller left side at the very start
      {"emp |- ls(x, y)", proof_mode::InferAll, true, true},
      {"ls(a, b) |- ls(x, y)", proof_mode::InferAll, false, false},
  };
  for (const UselessCase& c : cases) {
    auto l = load(std::string("checkentail ") + c.ent + ";");
    auto g = goal_of(l, 0, c.mode);
    auto ps = state(l, g);
    // Every right side in the table holds one predicate instance, so the last split is that
    // instance.
    const auto& vs = g->rhs_stats->view_splits.back();
    for (const auto& uc : vs.unfold_cases) {
      auto r = proof::mk_rule_view_right(g, vs.view_atom, uc);
      // The unfold case's base_case flag picks which column of the row applies.
      bool want = uc.base_case ? c.base_useless : c.inductive_useless;
      EXPECT_EQ(rule::is_rule_view_right_useless(ps, g, r), want)
          << c.ent << (uc.base_case ? " (base case)" : " (recursive case)");
    }
  }
}

// Starting from ls(x, y) |- ls(x, z), where neither unfolding is useless, each block copies the
// goal with with() and changes one field to find where uselessness starts.
TEST_F(ViewTest, UnfoldingIsUselessDeepInDerivedAtomsOrAfterTooManySplits) {
  auto l = load("checkentail ls(x, y) |- ls(x, z);");
  auto g0 = goal_of(l, 0);
  auto ps = state(l, g0);
  // Split 0 on each side is its only ls instance; the right rule uses the last unfold case, the
  // left rule all cases.
  const auto& rv = g0->rhs_stats->view_splits.at(0);
  const auto& lv = g0->lhs_stats->view_splits.at(0);
  auto right_rule = [&](const proof::goal& g) {
    return proof::mk_rule_view_right(g, rv.view_atom, rv.unfold_cases.back());
  };
  auto left_rule = [&](const proof::goal& g) {
    return proof::mk_rule_view_left(g, lv, lv.unfold_cases);
  };
  ASSERT_FALSE(rule::is_rule_view_right_useless(ps, g0, right_rule(g0)));
  ASSERT_FALSE(rule::is_rule_view_left_useless(ps, g0, left_rule(g0)));

  int64_t depth = ps.threshold.max_derived_depth;  // "max_derived_depth"
  // With threshold D, groups at depth D still allow unfolding and depth D + 1 makes both sides
  // useless, so the bound is inclusive.
  for (int64_t d : {depth, depth + 1}) {
    auto g = with(g0, [&](proof::goal_node& n) {
      // Each side's instance is recorded as derived at depth d, so each rule unfolds an atom that
      // is itself derived.
      n.rhs_derived_groups = {{{cast::HView{rv.view_atom}}, d}};
      n.lhs_derived_groups = {{{cast::HView{lv.view_atom}}, d}};
    });
    EXPECT_EQ(rule::is_rule_view_right_useless(ps, g, right_rule(g)), d > depth);
    EXPECT_EQ(rule::is_rule_view_left_useless(ps, g, left_rule(g)), d > depth);
    // The same goal in ProveUnsat mode.
    auto u = with(g, [](proof::goal_node& n) { n.mode = proof_mode::ProveUnsat; });
    EXPECT_FALSE(rule::is_rule_view_left_useless(ps, u, left_rule(u)))
        << "nothing stops unfolding the left when refuting it";
  }

  // The counter num_excl_mid_unknown_unplanned is set to the limit and to one past it.
  int64_t limit = globals::rule_useless_limit;
  for (int64_t n : {limit, limit + 1}) {
    for (proof_mode m : {proof_mode::ProveEntail, proof_mode::InferAll}) {
      auto g = with(g0, [&](proof::goal_node& x) {
        x.mode = m;
        x.trace_stats.num_excl_mid_unknown_unplanned = n;
      });
      // ViewRight becomes useless above the limit in both modes, ViewLeft only when inferring: at
      // n = limit + 1 a ProveEntail goal still allows ViewLeft.
      EXPECT_EQ(rule::is_rule_view_right_useless(ps, g, right_rule(g)), n > limit);
      EXPECT_EQ(rule::is_rule_view_left_useless(ps, g, left_rule(g)),
                n > limit && m == proof_mode::InferAll);
    }
  }
}

// Rows set mutual induction, mode and entailment, and state whether unfolding the first left
// instance with all its cases is useless.
TEST_F(ViewTest, ViewLeftUselessness) {
  struct Case {
    const char* ent;
    proof_mode mode;
    bool mutual;
    bool useless;
  };
  const Case cases[] = {
      // cells on the left and no heap on the right: unfolding cannot help
      {"x -> node{y} * ls(y, z) |- emp", proof_mode::ProveEntail, false, true},
      {"x -> node{y} * ls(y, z) |- emp", proof_mode::InferAll, false, false},
      {"ls(y, z) |- emp", proof_mode::ProveEntail, false, false},
      // under mutual induction an instance unrelated to the right side
      {"ls(a, b) |- ls(x, y)", proof_mode::ProveEntail, true, true},
      {"ls(a, y) |- ls(x, y)", proof_mode::ProveEntail, true, false},
      {"ls(a, b) |- ls(x, y)", proof_mode::ProveEntail, false, false},
  };
  for (const Case& c : cases) {
    // Assigned per row before loading, so each row is judged under its own setting.
    globals::mutual_induction = c.mutual;
    auto l = load(std::string("checkentail ") + c.ent + ";");
    auto g = goal_of(l, 0, c.mode);
    auto ps = state(l, g);
    const auto& vs = g->lhs_stats->view_splits.at(0);
    // The rule carries every unfold case of the split.
    auto r = proof::mk_rule_view_left(g, vs, vs.unfold_cases);
    EXPECT_EQ(rule::is_rule_view_left_useless(ps, g, r), c.useless) << c.ent;
  }
}

}  // namespace
