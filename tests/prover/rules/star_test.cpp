// Matching points-to atoms and predicate instances: which pairs the choosers
// propose, the subgoal a match leaves, and when a match is useless.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors.h"
#include "core/globals.h"
#include "proof/proof.h"
#include "prover/program_fixture.h"
#include "prover/rules/rules.h"
#include "pure/puretp.h"

namespace {

using namespace program_fixture;
using namespace program_fixture::spatial_tests;
using globals::mvl;
using globals::proof_mode;

// Each test loads program text, takes a goal by index and optional mode, and builds a prover state
// from the program and a goal.
class StarTest : public ::testing::Test {
 protected:
  // Globals are reset before each test so that settings, such as the useless limit read below, do
  // not carry over from another test.
  void SetUp() override { globals::reset_settings(); }

  // The state is built for g, but some tests pass it along with other goals; the choosers then
  // read the goal they are given.
  proof::prover_state state(const Loaded& l, const proof::goal& g) {
    return proof::mk_prover_state(l.prog, g);
  }
  // std::get throws std::bad_variant_access if the rule is of another kind.
  static const proof::rule_star_data& sd(const proof::rule& r) {
    return std::get<proof::rule_star_data>(r->v);
  }
  static const proof::rule_star_view& sv(const proof::rule& r) {
    return std::get<proof::rule_star_view>(r->v);
  }
  // The pure part of f and `expected` imply each other.
  static void expect_pure_equiv(const cast::formula& f, const cast::pure_form& expected) {
    // Checking both directions matters, because one alone would also accept a pure part that is
    // strictly stronger or weaker than expected.
    cast::pure_form pf = cast::extract_pf(f);
    EXPECT_EQ(puretp::check_imply(pf, expected), mvl::MvlTrue) << cast::pr_f(f);
    EXPECT_EQ(puretp::check_imply(expected, pf), mvl::MvlTrue) << cast::pr_f(f);
  }
  static cast::exp v(const std::string& n) {
    return cast::mk_exp_var(cast::mk_var(n, globals::typ_data("node")));
  }
};

// x -> node and z -> pair on the left meet a -> pair and c -> node on the right. Each left atom is
// paired only with the right atom of its own name, giving two rules, and none is trivial since no
// roots coincide.
TEST_F(StarTest, PairsAtomsOfTheSameStructureLeftAtomsOuter) {
  auto l = load("checkentail x -> node{y} * z -> pair{y, y} |- a -> pair{b, b} * c -> node{d};");
  auto g = goal_of(l, 0);
  auto ps = state(l, g);
  auto rules = rule::choose_rule_star_data(ps, g);
  ASSERT_EQ(rules.size(), 2u);
  const auto& lsplits = g->lhs_stats->data_splits();
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(sd(rules[i]).lhs_data, lsplits[i].data_atom) << "left atoms in split order";
    EXPECT_EQ(sd(rules[i]).lhs_data->name, sd(rules[i]).rhs_data->name);
    EXPECT_FALSE(sd(rules[i]).trivial);
  }
}

TEST_F(StarTest, TrivialMatchAloneUnlessAllCandidatesAsked) {
  auto l = load("checkentail x -> node{y} * z -> node{w} |- a -> node{b} * x -> node{c};");
  auto g = goal_of(l, 0);
  auto ps = state(l, g);

  // x -> node{y} and x -> node{c} share the root x, so this trivial match is the only proposal.
  auto alone = rule::choose_rule_star_data(ps, g);
  ASSERT_EQ(alone.size(), 1u);
  EXPECT_TRUE(sd(alone[0]).trivial);
  EXPECT_TRUE(cast::eq_exp(sd(alone[0]).lhs_data->root, sd(alone[0]).rhs_data->root));

  // Asking for all candidates gives every pair, 2 × 2 = 4, with the left split outer: all[2 * i +
  // j] pairs left atom i with right atom j, so all[1] is left 0 with right 1.
  auto all = rule::choose_rule_star_data(ps, g, true);
  ASSERT_EQ(all.size(), 4u);
  const auto& ls = g->lhs_stats->data_splits();
  const auto& rs = g->rhs_stats->data_splits();
  for (size_t i = 0; i < 2; ++i)
    for (size_t j = 0; j < 2; ++j) {
      EXPECT_EQ(sd(all[2 * i + j]).lhs_data, ls[i].data_atom);
      EXPECT_EQ(sd(all[2 * i + j]).rhs_data, rs[j].data_atom);
    }
  EXPECT_EQ(rule::choose_all_rule_star_data(ps, g).size(), 4u);
}

TEST_F(StarTest, TrivialViewMatchAloneEvenForAllCandidatesWhenInferringTheRight) {
  auto l = load("checkentail ls(x, y) * ls(y, z) |- ls(x, y) * ls(y, z);");
  struct Case {
    proof_mode mode;
    size_t all;
  };
  // ls(x, y) * ls(y, z) on both sides gives 2 × 2 = 4 candidate pairs, except in InferRhs, where
  // the trivial match stays alone even when all candidates are asked for.
  for (const Case& c : {Case{proof_mode::ProveEntail, 4}, Case{proof_mode::InferAll, 4},
                        Case{proof_mode::InferRhs, 1}}) {
    auto g = goal_of(l, 0, c.mode);
    auto ps = state(l, g);
    auto alone = rule::choose_rule_star_view(ps, g);
    ASSERT_EQ(alone.size(), 1u);
    EXPECT_TRUE(sv(alone[0]).trivial);
    auto all = rule::choose_all_rule_star_view(ps, g);
    EXPECT_EQ(all.size(), c.all) << static_cast<int>(c.mode);
  }
}

TEST_F(StarTest, CachedListsComeBackUnlessAllCandidatesAsked) {
  auto l = load(
      "checkentail x -> node{y} |- x -> node{y};"
      "checkentail ls(x, y) |- ls(x, y);");
  auto g0 = goal_of(l, 0);
  auto foreign = goal_of(l, 1);
  auto ps = state(l, g0);
  // Computed from the second goal, whose one instance pair gives one StarView rule.
  auto foreign_views = rule::choose_rule_star_view(ps, foreign);
  ASSERT_EQ(foreign_views.size(), 1u);

  // Cached lists are returned as they are, fitting the goal or not.
  auto g = with(g0, [&](proof::goal_node& n) {
    // As the checks below show, the first field of the cache holds the StarData list and the
    // second holds the StarView list.
    n.rule_cache = proof::spatial_rule_cache{{}, foreign_views, {}, {}};
  });
  // The cached empty data list wins over g0's own matching cells.
  EXPECT_TRUE(rule::choose_rule_star_data(ps, g).empty());
  auto views = rule::choose_rule_star_view(ps, g);
  ASSERT_EQ(views.size(), 1u);
  EXPECT_EQ(views[0], foreign_views[0]);

  // Asking for all candidates skips the cache and reads g0, which has one cell pair and no
  // instances.
  EXPECT_EQ(rule::choose_rule_star_data(ps, g, true).size(), 1u);
  EXPECT_TRUE(rule::choose_rule_star_view(ps, g, true).empty());
}

TEST_F(StarTest, NothingWhenSwitchedOffOrTheLeftIsQuantified) {
  auto l = load(
      "checkentail x -> node{y} * ls(y, z) |- x -> node{y} * ls(y, z);"
      "checkentail (exists u. x -> node{u} * ls(u, z)) |- x -> node{y} * ls(y, z);");
  auto g = goal_of(l, 0);
  auto ps = state(l, g);
  ASSERT_EQ(rule::choose_rule_star_data(ps, g).size(), 1u);
  ASSERT_EQ(rule::choose_rule_star_view(ps, g).size(), 1u);

  // This is a copy, so switching kinds off leaves ps as it was; each kind is switched off
  // independently.
  auto off = ps;
  off.rule_filter.set_enabled(proof::rule_kind::StarData, false);
  EXPECT_TRUE(rule::choose_rule_star_data(off, g).empty());
  EXPECT_EQ(rule::choose_rule_star_view(off, g).size(), 1u);
  off.rule_filter.set_enabled(proof::rule_kind::StarView, false);
  EXPECT_TRUE(rule::choose_rule_star_view(off, g).empty());

  // The second goal's left side is existential at the top, and both choosers then propose nothing,
  // even when all candidates are asked for.
  auto q = goal_of(l, 1);
  ASSERT_TRUE(cast::is<cast::FExists>(q->lhs));
  EXPECT_TRUE(rule::choose_rule_star_data(ps, q, true).empty());
  EXPECT_TRUE(rule::choose_rule_star_view(ps, q, true).empty());
}

TEST_F(StarTest, MatchingCellsEquatesRootsAndFields) {
  auto l = load(
      "checkentail x -> node{a} * ls(a, z) |- y -> node{b} * ls(b, z);"
      "checkentail x -> node{a} |- x -> node{b};");
  {
    auto g = goal_of(l, 0);
    auto ps = state(l, g);
    auto rules = rule::choose_rule_star_data(ps, g);
    ASSERT_EQ(rules.size(), 1u);
    // x -> node{a} is matched with y -> node{b}. The subgoal's right side gains x = y and a = b,
    // the cell leaves the left side while ls stays, and the consumed cell is appended last.
    auto d = rule::process_rule_star_data(ps, g, sd(rules[0]));
    ASSERT_EQ(proof::kind_of(d.rule), proof::rule_kind::StarData);
    EXPECT_EQ(sd(d.rule).lhs_data, sd(rules[0]).lhs_data);
    const auto& subs = std::get<proof::DrvGoals>(d.kind).goals;
    ASSERT_EQ(subs.size(), 1u);
    const auto& s = subs[0];
    expect_pure_equiv(s->rhs, cast::mk_pconj({cast::mk_eq_exp(v("x"), v("y")),
                                              cast::mk_eq_exp(v("a"), v("b"))}));
    EXPECT_TRUE(cast::collect_data_form(s->lhs).empty()) << cast::pr_f(s->lhs);
    EXPECT_EQ(cast::collect_view_form(s->lhs).size(), 1u);
    ASSERT_FALSE(s->consumed_hatoms.empty());
    const auto* last = std::get_if<cast::HData>(&s->consumed_hatoms.back());
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(cast::compare_df(last->df, sd(rules[0]).lhs_data), 0);
    // The subgoal's trace holds this one StarData step, and its id is above the parent's.
    ASSERT_EQ(s->trace.size(), 1u);
    EXPECT_EQ(proof::kind_of(s->trace.front().rule), proof::rule_kind::StarData);
    EXPECT_GT(s->id, g->id);
  }
  {
    // Same root: only the fields are equated.
    auto g = goal_of(l, 1);
    auto ps = state(l, g);
    auto rules = rule::choose_rule_star_data(ps, g);
    ASSERT_EQ(rules.size(), 1u);
    auto d = rule::process_rule_star_data(ps, g, sd(rules[0]));
    const auto& s = std::get<proof::DrvGoals>(d.kind).goals.at(0);
    expect_pure_equiv(s->rhs, cast::mk_eq_exp(v("a"), v("b")));
    // Since both roots are x, no x = x equality is added, and x does not occur free in the right
    // side at all.
    for (const auto& fv : cast::fv(s->rhs)) EXPECT_NE(fv.name, "x") << cast::pr_f(s->rhs);
  }
}

TEST_F(StarTest, InferenceKeepsTheEqualitiesOfAMatch) {
  // Proving, the integer equalities of the right side are reduced; inferring,
  // they stay as written, the match's own n = m among them.
  auto l = load("checkentail x -> cnt{n} |- x -> cnt{m} & m = k + 1 & k = c + 2;");
  // rhs[0] is the InferAll result and rhs[1] the ProveEntail one; the loop order fixes this.
  std::vector<cast::formula> rhs;
  for (proof_mode m : {proof_mode::InferAll, proof_mode::ProveEntail}) {
    auto g = goal_of(l, 0, m);
    auto ps = state(l, g);
    auto rules = rule::choose_rule_star_data(ps, g);
    ASSERT_EQ(rules.size(), 1u);
    auto d = rule::process_rule_star_data(ps, g, sd(rules[0]));
    rhs.push_back(std::get<proof::DrvGoals>(d.kind).goals.at(0)->rhs);
  }
  auto has_match_equality = [](const cast::formula& f) {
    // This matches the printed conjunct n=m exactly, so a reduced or reordered form is not
    // counted.
    for (const auto& c : cast::collect_pure_conjuncts_pf(cast::extract_pf(f)))
      if (cast::pr_pf(c) == "n=m") return true;
    return false;
  };
  EXPECT_TRUE(has_match_equality(rhs[0])) << cast::pr_f(rhs[0]);
  EXPECT_FALSE(has_match_equality(rhs[1])) << cast::pr_f(rhs[1]);
  // Though written differently, both right sides carry the same pure meaning.
  expect_pure_equiv(rhs[1], cast::extract_pf(rhs[0]));
}

TEST_F(StarTest, MatchingInstancesEquatesArguments) {
  auto l = load("checkentail ls(x, y) * x -> node{y} |- ls(a, b) * x -> node{y};");
  auto g = goal_of(l, 0);
  auto ps = state(l, g);
  auto rules = rule::choose_rule_star_view(ps, g);
  ASSERT_EQ(rules.size(), 1u);
  // ls(x, y) against ls(a, b) adds x = a and y = b. The instance leaves the left side, the cell
  // stays, and the consumed atom is a view.
  auto d = rule::process_rule_star_view(ps, g, sv(rules[0]));
  const auto& s = std::get<proof::DrvGoals>(d.kind).goals.at(0);
  expect_pure_equiv(s->rhs, cast::mk_pconj({cast::mk_eq_exp(v("x"), v("a")),
                                            cast::mk_eq_exp(v("y"), v("b"))}));
  EXPECT_TRUE(cast::collect_view_form(s->lhs).empty());
  EXPECT_EQ(cast::collect_data_form(s->lhs).size(), 1u);
  EXPECT_TRUE(std::holds_alternative<cast::HView>(s->consumed_hatoms.back()));
}

TEST_F(StarTest, MatchOfDifferentNamesIsFatal) {
  auto l = load(
      "checkentail x -> node{a} |- y -> pair{a, a};"
      "checkentail ls(x, y) |- cell(x);");
  auto g = goal_of(l, 0);
  auto ps = state(l, g);
  // The rule is built directly, since the choosers propose no pair of different names, as the next
  // check shows.
  auto r = proof::mk_rule_star_data(g, g->lhs_stats->data_splits().at(0),
                                    g->rhs_stats->data_splits().at(0));
  EXPECT_TRUE(rule::choose_rule_star_data(ps, g, true).empty());
  EXPECT_TRUE(rule::is_rule_star_data_useless(g, r));
  try {
    rule::process_rule_star_data(ps, g, r);
    ADD_FAILURE() << "no error";
  } catch (const globals::FatalError& e) {
    // The message prints both atoms as they appear in the program.
    EXPECT_EQ(std::string(e.what()), "rule star data: unmatched data type: x->node{a} -- y->pair{a,a}");
  }
  auto g2 = goal_of(l, 1);
  auto r2 = proof::mk_rule_star_view(g2, g2->lhs_stats->view_splits.at(0),
                                     g2->rhs_stats->view_splits.at(0));
  EXPECT_TRUE(rule::is_rule_star_view_useless(g2, r2));
  try {
    // ps belongs to the first goal, yet the check on g2 still fails on the names.
    rule::process_rule_star_view(ps, g2, r2);
    ADD_FAILURE() << "no error";
  } catch (const globals::FatalError& e) {
    EXPECT_EQ(std::string(e.what()), "rule star view: unmatched view type: ls(x,y) -- cell(x)");
  }
}

// One entailment, the mode its goal is judged in, and the expected verdict on matching the first
// atom of each side.
struct UselessCase {
  const char* ent;
  proof_mode mode;
  bool useless;
};

TEST_F(StarTest, StarDataUselessness) {
  // For example, x -> node{a} |- y -> node{b} is useless in ProveEntail, ProveUnsat and
  // InferBasic, but not in InferAll.
  const UselessCase cases[] = {
      // proving: a rest left without cells while the other side has some
      {"x -> node{a} |- x -> node{b} * b -> node{c}", proof_mode::ProveEntail, true},
      {"x -> node{a} * a -> node{c} |- x -> node{b}", proof_mode::ProveEntail, true},
      // proving: nothing shared and nothing bound on the right
      {"x -> node{a} |- y -> node{b}", proof_mode::ProveEntail, true},
      {"x -> node{a} |- y -> node{b}", proof_mode::ProveUnsat, true},
      {"x -> node{a} |- (exists u. u -> node{b})", proof_mode::ProveEntail, false},
      {"x -> node{a} |- x -> node{b}", proof_mode::ProveEntail, false},
      {"x -> node{a} |- y -> node{a}", proof_mode::PrfVerifyIndtLemma, false},
      // inferring: only InferBasic asks for a shared argument
      {"x -> node{a} |- y -> node{b}", proof_mode::InferBasic, true},
      {"x -> node{a} |- x -> node{b}", proof_mode::InferBasic, false},
      {"x -> node{a} |- y -> node{b}", proof_mode::InferAll, false},
      {"x -> node{a} |- x -> node{b} * b -> node{c}", proof_mode::InferLhs, false},
  };
  for (const UselessCase& c : cases) {
    auto l = load(std::string("checkentail ") + c.ent + ";");
    auto g = goal_of(l, 0, c.mode);
    // Pairs the first cell of each side, whatever else the sides hold.
    auto r = proof::mk_rule_star_data(g, g->lhs_stats->data_splits().at(0),
                                      g->rhs_stats->data_splits().at(0));
    EXPECT_EQ(rule::is_rule_star_data_useless(g, r), c.useless)
        << c.ent << " in mode " << static_cast<int>(c.mode);
  }
}

TEST_F(StarTest, StarViewUselessness) {
  // ls(x, y) |- (exists b. ls(a, b)) shows the mode deciding alone: the match is not useless in
  // ProveEntail but useless in InferRhs and InferBasic.
  const UselessCase cases[] = {
      {"ls(x, y) |- ls(x, z) * ls(z, y)", proof_mode::ProveEntail, true},
      {"ls(x, y) * ls(y, z) |- ls(x, w)", proof_mode::ProveEntail, true},
      // one instance on the right must still cover left cells outside it
      {"x -> node{y} * w -> node{v} * ls(y, z) |- ls(y, z) * x -> node{y}",
       proof_mode::ProveEntail, true},
      {"x -> node{y} * ls(y, z) |- ls(y, z) * x -> node{y}", proof_mode::ProveEntail, false},
      {"ls(x, y) |- ls(a, b)", proof_mode::ProveEntail, true},
      {"ls(x, y) |- ls(a, b)", proof_mode::InferAll, true},
      {"ls(x, y) |- ls(x, b)", proof_mode::ProveEntail, false},
      {"ls(x, y) |- (exists b. ls(a, b))", proof_mode::ProveEntail, false},
      // inferring one side needs a shared argument, bound or not
      {"ls(x, y) |- (exists b. ls(a, b))", proof_mode::InferRhs, true},
      {"ls(x, y) |- ls(x, b)", proof_mode::InferLhs, false},
      {"ls(x, y) |- (exists a, b. ls(a, b))", proof_mode::InferBasic, false},
      {"ls(x, y) |- (exists b. ls(a, b))", proof_mode::InferBasic, true},
      {"ls(x, y) |- ls(a, b)", proof_mode::InferBasic, true},
      // verifying an inductive lemma only stops a match right after induction
      {"ls(x, y) |- ls(a, b)", proof_mode::PrfVerifyIndtLemma, false},
  };
  for (const UselessCase& c : cases) {
    auto l = load(std::string("checkentail ") + c.ent + ";");
    auto g = goal_of(l, 0, c.mode);
    auto r = proof::mk_rule_star_view(g, g->lhs_stats->view_splits.at(0),
                                      g->rhs_stats->view_splits.at(0));
    EXPECT_EQ(rule::is_rule_star_view_useless(g, r), c.useless)
        << c.ent << " in mode " << static_cast<int>(c.mode);
  }
}

TEST_F(StarTest, TooManyUnplannedSplitsMakeInferenceMatchesUseless) {
  auto l = load(
      "checkentail x -> node{a} |- x -> node{b};"
      "checkentail ls(x, y) |- ls(x, b);");
  // n runs over the limit itself and one above it; only a count strictly above the limit makes a
  // match useless.
  int64_t limit = globals::rule_useless_limit;
  for (int64_t n : {limit, limit + 1}) {
    for (proof_mode m : {proof_mode::InferAll, proof_mode::InferLhs, proof_mode::ProveEntail}) {
      auto count = [&](proof::goal_node& g) {
        // Only this counter of the copied goal changes.
        g.trace_stats.num_excl_mid_unknown_unplanned = n;
      };
      // Worked cases: n = limit gives false in every mode, while n = limit + 1 gives true for
      // InferAll and InferLhs and false for ProveEntail.
      bool expect = n > limit && m != proof_mode::ProveEntail;
      auto g = with(goal_of(l, 0, m), count);
      auto rd = proof::mk_rule_star_data(g, g->lhs_stats->data_splits().at(0),
                                         g->rhs_stats->data_splits().at(0));
      EXPECT_EQ(rule::is_rule_star_data_useless(g, rd), expect) << n;
      auto g2 = with(goal_of(l, 1, m), count);
      auto rv = proof::mk_rule_star_view(g2, g2->lhs_stats->view_splits.at(0),
                                         g2->rhs_stats->view_splits.at(0));
      // InferAll is judged like the proving modes for instances.
      bool expect_v = n > limit && m == proof_mode::InferLhs;
      // So at limit + 1 only InferLhs makes the instance match useless.
      EXPECT_EQ(rule::is_rule_star_view_useless(g2, rv), expect_v) << n;
    }
  }
}

}  // namespace
