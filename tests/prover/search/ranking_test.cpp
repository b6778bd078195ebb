// Goal and derivation ranking: the derivation table, subgoal lists, the two
// sorts (opposite directions), preparing a derivation, the criteria of goal
// comparison that need no rule chooser, and keeping the best candidates.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/globals_settings.h"
#include "prover/program_fixture.h"
#include "prover/search/search.h"

namespace {

using namespace program_fixture;
using namespace program_fixture::search_tests;
using proof::derivation;
using proof::goal;
using proof::goal_node;
using proof::priority;
using P = proof::priority;

class RankingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    globals::reset_settings();
    // Indices used below: 0 has an extra cell on the left, 1 an extra cell on the right, 2 is emp
    // |- emp, 3 has an unproved pure conjunct, 4 has a view on the left, and 5 has one cell on the
    // left against emp.
    src = load(kLists + R"(
checkentail x -> node{y} * y -> node{z} |- x -> node{y};
checkentail x -> node{y} |- x -> node{y} * y -> node{z};
checkentail emp |- emp;
checkentail emp |- emp & x = y;
checkentail ls(x, y) |- emp;
checkentail x -> node{y} |- emp;
)");
    more_left = mk_goal(src.prog, src.ents[0]);
    more_right = mk_goal(src.prog, src.ents[1]);
    plain = mk_goal(src.prog, src.ents[2]);
    // One prover state, built on plain, serves every comparison. Tests change its interactive and
    // threshold fields in place, so those values carry over to later steps of the same test.
    ps = std::make_unique<proof::prover_state>(proof::mk_prover_state(src.prog, plain));
  }
  // ent builds a new goal on each call, so ent(2) is a separate goal from plain even though both
  // come from the same entailment.
  goal ent(size_t i) { return mk_goal(src.prog, src.ents[i]); }
  source src;
  goal more_left, more_right, plain;
  std::unique_ptr<proof::prover_state> ps;
};

// ---- derivations ----------------------------------------------------------------------

enum class kind { Valid, Invalid, Unknown, Infer, Goals, Backjump };
// The order here is also the row and column order of the derivation table.
const std::vector<kind> kinds = {kind::Valid, kind::Invalid, kind::Unknown,
                                 kind::Infer, kind::Goals,   kind::Backjump};

// Every derivation built here carries a star_data rule, trivial or not. The subgoals argument
// matters only for Goals and Backjump.
derivation mk(kind k, bool trivial, const goal& g, std::vector<goal> subgoals = {}) {
  proof::rule r = star_data(trivial);
  switch (k) {
    case kind::Valid:
      return proof::mk_derivation_valid(r, g);
    case kind::Invalid:
      return proof::mk_derivation_invalid(r, g);
    case kind::Unknown:
      return proof::mk_derivation_unknown(r, g);
    case kind::Infer:
      return proof::mk_derivation_infer(r, g);
    case kind::Goals:
      return proof::mk_derivation_goals(r, g, subgoals);
    case kind::Backjump:
      return proof::mk_derivation_backjump(7, r, g, subgoals);
  }
  // Reached only if k holds a value outside the enumerators.
  return proof::mk_derivation_valid(r, g);
}

// The table is not antisymmetric: Valid against Valid is High in both directions, and the sorts
// below must cope with that.
TEST_F(RankingTest, DerivationTable) {
  // Rows: the first derivation; columns: the second, in the order of `kinds`.
  // T1: High when the first's rule is trivial, else Low; T2: Low when the
  // second's rule is trivial, else High; S: the subgoal lists (both empty here).
  const std::vector<std::vector<std::string>> table = {
      {"H", "H", "H", "H", "H", "H"},       // Valid
      {"L", "T1", "T1", "L", "T1", "T1"},   // Invalid
      {"L", "T2", "E", "L", "H", "H"},      // Unknown
      {"L", "H", "H", "H", "H", "H"},       // Infer
      {"L", "T2", "L", "L", "S", "H"},      // Goals
      {"L", "T2", "L", "L", "L", "E"},      // Backjump
  };
  // Each of the 36 cells is checked under all four trivial-flag combinations, 144 comparisons in
  // all.
  for (size_t i = 0; i < kinds.size(); ++i)
    for (size_t j = 0; j < kinds.size(); ++j)
      for (bool t1 : {false, true})
        for (bool t2 : {false, true}) {
          const std::string& cell = table[i][j];
          // Any cell other than H, L, T1 or T2 reads as PrioEqual, which covers both "E" and "S".
          // For example, Invalid against Unknown is T1, so it is High with t1 true and Low with t1
          // false. Goals against Goals is S, and with both subgoal lists empty that comparison
          // gives Equal.
          P expected = cell == "H"    ? P::PrioHigh
                       : cell == "L"  ? P::PrioLow
                       : cell == "T1" ? (t1 ? P::PrioHigh : P::PrioLow)
                       : cell == "T2" ? (t2 ? P::PrioLow : P::PrioHigh)
                                      : P::PrioEqual;
          SCOPED_TRACE("row " + std::to_string(i) + " column " + std::to_string(j) +
                       " trivial " + std::to_string(t1) + std::to_string(t2));
          EXPECT_EQ(prover::compare_derivation(*ps, mk(kinds[i], t1, plain),
                                               mk(kinds[j], t2, plain)),
                    expected);
        }
}

TEST_F(RankingTest, TrivialRulesCountOnlyWhileTheCheckIsOn) {
  // With the check on, these two cells (T1 and T2) would reverse on the trivial flag. With it off,
  // the trivial rule counts for nothing.
  globals::trivial_rule_check = false;
  EXPECT_EQ(prover::compare_derivation(*ps, mk(kind::Invalid, true, plain),
                                       mk(kind::Goals, false, plain)),
            P::PrioLow);
  EXPECT_EQ(prover::compare_derivation(*ps, mk(kind::Goals, false, plain),
                                       mk(kind::Invalid, true, plain)),
            P::PrioHigh);
}

TEST_F(RankingTest, SubgoalListsAreComparedFromTheFront) {
  derivation none = mk(kind::Goals, false, plain);
  derivation some = mk(kind::Goals, false, plain, {more_left});
  // Two Goals derivations are ranked by their subgoal lists, and an empty list wins.
  EXPECT_EQ(prover::compare_derivation(*ps, none, some), P::PrioHigh);
  EXPECT_EQ(prover::compare_derivation(*ps, some, none), P::PrioLow);

  using gl = std::vector<goal>;
  // An empty list beats any non-empty one, and two empty lists tie.
  EXPECT_EQ(prover::compare_conjunctive_goals(*ps, gl{}, gl{}), P::PrioEqual);
  EXPECT_EQ(prover::compare_conjunctive_goals(*ps, gl{}, gl{plain}), P::PrioHigh);
  EXPECT_EQ(prover::compare_conjunctive_goals(*ps, gl{plain}, gl{}), P::PrioLow);
  // Equal heads: the next pair decides.
  EXPECT_EQ(prover::compare_conjunctive_goals(*ps, gl{plain, more_left}, gl{plain, more_right}),
            P::PrioHigh);
  EXPECT_EQ(prover::compare_conjunctive_goals(*ps, gl{plain, more_right}, gl{plain, more_left}),
            P::PrioLow);
  // A deciding head hides the rest.
  EXPECT_EQ(prover::compare_conjunctive_goals(*ps, gl{more_right, more_left},
                                              gl{more_left, more_right}),
            P::PrioLow);
}

// ---- goals ------------------------------------------------------------------------------

TEST_F(RankingTest, GoalCriteriaThatNeedNoChooser) {
  struct row {
    const char* criterion;
    goal g1, g2;
    priority expected;
  };
  // The sides are built so that each row is decided by the criterion it names. For example, row
  // four puts ent(4)'s view on the left against plain's emp.
  const std::vector<row> rows = {
      {"#datas: left minus right >= 0 wins", more_left, more_right, P::PrioHigh},
      {"#datas, the other way", more_right, more_left, P::PrioLow},
      {"#datas: both >= 0 ties, and the rest ties too", plain, plain, P::PrioEqual},
      {"#view names: more loses", ent(4), plain, P::PrioLow},
      {"#conjuncts unproved: more loses", ent(3), plain, P::PrioLow},
      {"#conjuncts unproved: fewer wins", plain, ent(3), P::PrioHigh},
      {"#left atoms: more loses", ent(5), plain, P::PrioLow},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.criterion);
    EXPECT_EQ(prover::compare_goal(*ps, r.g1, r.g2), r.expected);
  }
}

// The copies share plain's identifier and sides, so only the count of pre-computed rules can
// differ.
TEST_F(RankingTest, PrecomputedRulesCountOnceTheOtherCriteriaTie) {
  // Copies of one goal (same identifier, same sides) that differ only in their
  // pre-computed rules.
  auto with_rules = [&](size_t n) {
    return with(plain, [&](goal_node& g) { g.rules.assign(n, emp_left(plain->lhs)); });
  };
  // Rows c1 = 0, 1, 2; columns c2 = 0, 1, 2 ("-": the derivation comparison).
  const std::vector<std::vector<std::string>> table = {
      {"E", "L", "L"},
      {"H", "-", "H"},
      {"H", "L", "E"},
  };
  for (size_t c1 = 0; c1 < 3; ++c1)
    for (size_t c2 = 0; c2 < 3; ++c2) {
      const std::string& cell = table[c1][c2];
      // One against one is left to the derivation comparison, which this table does not model.
      if (cell == "-") continue;
      SCOPED_TRACE(std::to_string(c1) + " vs " + std::to_string(c2));
      P expected = cell == "H" ? P::PrioHigh : cell == "L" ? P::PrioLow : P::PrioEqual;
      EXPECT_EQ(prover::compare_goal(*ps, with_rules(c1), with_rules(c2)), expected);
    }
  // The sort tells the copies apart although they share their identifier.
  goal none = with_rules(0), one = with_rules(1);
  // one beats none, so the sort must put it last, even though the two copies share their
  // identifier.
  EXPECT_EQ(prover::reorder_goals(*ps, {one, none}), (std::vector<goal>{none, one}));
}

TEST_F(RankingTest, GoalsSortWithThePreferredLast) {
  using gl = std::vector<goal>;
  // more_left is preferred, so it ends up last whatever the input order.
  EXPECT_EQ(prover::reorder_goals(*ps, gl{more_left, more_right}), (gl{more_right, more_left}));
  EXPECT_EQ(prover::reorder_goals(*ps, gl{more_right, more_left}), (gl{more_right, more_left}));
  // Equal goals keep their order.
  goal plain2 = ent(2), unproved = ent(3);
  // unproved loses to both of the others, so it comes first. plain and plain2 tie and keep their
  // input order, as the reversed input on the next line confirms.
  EXPECT_EQ(prover::reorder_goals(*ps, gl{plain, unproved, plain2}), (gl{unproved, plain, plain2}));
  EXPECT_EQ(prover::reorder_goals(*ps, gl{plain2, plain, unproved}), (gl{unproved, plain2, plain}));
  EXPECT_TRUE(prover::reorder_goals(*ps, gl{}).empty());
}

TEST_F(RankingTest, DerivationsSortWithThePreferredFirst) {
  derivation bj = mk(kind::Backjump, false, plain);
  derivation gs = mk(kind::Goals, false, plain, {more_left});
  derivation inf = mk(kind::Infer, false, plain);
  derivation val = mk(kind::Valid, false, plain);
  // The order expected below follows the table: Valid beats Infer, Infer beats Goals, and Goals
  // beats Backjump.
  std::vector<derivation> sorted = prover::reorder_derivations(*ps, plain, {bj, gs, inf, val});
  ASSERT_EQ(sorted.size(), 4u);
  EXPECT_EQ(sorted[0].rule, val.rule);
  EXPECT_EQ(sorted[1].rule, inf.rule);
  EXPECT_EQ(sorted[2].rule, gs.rule);
  EXPECT_EQ(sorted[3].rule, bj.rule);
  // Two Valid derivations win against each other either way; the sort keeps them.
  derivation val2 = mk(kind::Valid, false, plain);
  // Valid beats Valid in both directions. The sort must still return the two in their input order,
  // so it cannot rely on antisymmetry.
  EXPECT_EQ(prover::compare_derivation(*ps, val, val2), P::PrioHigh);
  EXPECT_EQ(prover::compare_derivation(*ps, val2, val), P::PrioHigh);
  sorted = prover::reorder_derivations(*ps, plain, {gs, val, bj, val2});
  EXPECT_EQ(sorted[0].rule, val.rule);
  EXPECT_EQ(sorted[1].rule, val2.rule);
  // Equal ones keep their order.
  derivation u1 = mk(kind::Unknown, false, plain), u2 = mk(kind::Unknown, false, plain);
  sorted = prover::reorder_derivations(*ps, plain, {u1, u2});
  EXPECT_EQ(sorted[0].rule, u1.rule);
  EXPECT_EQ(sorted[1].rule, u2.rule);
}

TEST_F(RankingTest, PreparingADerivationOrdersItsSubgoalsAndCachesTheirRules) {
  derivation d = mk(kind::Goals, false, plain, {more_left, more_right});
  derivation p = prover::preprocess_derivation(*ps, d);
  EXPECT_EQ(p.rule, d.rule);
  EXPECT_EQ(p.goal, d.goal);
  const auto& gs = std::get<proof::DrvGoals>(p.kind).goals;
  ASSERT_EQ(gs.size(), 2u);
  // The subgoals come back in reverse input order, with more_left last, as reorder_goals would
  // place its preferred goal.
  EXPECT_EQ(gs[0]->id, more_right->id);
  EXPECT_EQ(gs[1]->id, more_left->id);
  for (const goal& g : gs) EXPECT_TRUE(g->rule_cache.has_value());
  EXPECT_TRUE(cast::check_syntax_equiv(gs[0]->lhs, more_right->lhs));
  // The subgoals carrying a cache are new copies. The goals passed in gain no cache.
  EXPECT_FALSE(more_left->rule_cache.has_value());  // the originals are untouched

  // Derivations without a subgoal list to order keep their rule and kind. A Backjump keeps its
  // goals as given.
  for (kind k : {kind::Valid, kind::Unknown, kind::Backjump}) {
    derivation o = mk(k, false, plain, {more_left});
    derivation q = prover::preprocess_derivation(*ps, o);
    EXPECT_EQ(q.rule, o.rule);
    EXPECT_EQ(q.kind.index(), o.kind.index());
    if (const auto* b = std::get_if<proof::DrvBackjump>(&q.kind)) {
      EXPECT_EQ(b->goals.front(), more_left);
    }
  }
}

// ---- keeping the best ------------------------------------------------------------------

TEST_F(RankingTest, KeepingTheBestCandidates) {
  // Builds n non-trivial star_data rules, with the first replaced by `first` when one is given.
  auto rules = [](size_t n, proof::rule first = nullptr) {
    std::vector<proof::rule> rs;
    for (size_t i = 0; i < n; ++i) rs.push_back(i == 0 && first ? first : star_data(false));
    return rs;
  };
  struct row {
    const char* why;
    std::vector<proof::rule> input;
    bool interactive;
    size_t kept;
  };
  // The state's default limit cuts five candidates to three. A trivial StarView or StarData rule
  // in first place leaves only itself, even interactively, while a trivial ViewRight does not
  // trigger the cut.
  const std::vector<row> rows = {
      {"five cut to three", rules(5), false, 3},
      {"three stay three", rules(3), false, 3},
      {"two stay two", rules(2), false, 2},
      {"none", rules(0), false, 0},
      {"interactive keeps all", rules(5), true, 5},
      {"trivial StarView first: only itself", rules(5, star_view(true)), false, 1},
      {"... also in interactive mode", rules(5, star_view(true)), true, 1},
      {"trivial StarData first: only itself", rules(2, star_data(true)), false, 1},
      {"a trivial rule of another kind does not cut", rules(5, view_right(true)), false, 3},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    ps->interactive = r.interactive;
    std::vector<proof::rule> kept = prover::remove_low_priority_rules(*ps, plain, r.input);
    ASSERT_EQ(kept.size(), r.kept);
    // The kept rules are always the leading entries of the input, in order. The derivation version
    // on the next lines must keep the same prefix.
    for (size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(kept[i], r.input[i]);

    std::vector<derivation> drvs;
    for (const proof::rule& x : r.input) drvs.push_back(proof::mk_derivation_goals(x, plain, {}));
    std::vector<derivation> kd = prover::remove_low_priority_derivations(*ps, plain, drvs);
    ASSERT_EQ(kd.size(), r.kept);
    for (size_t i = 0; i < kd.size(); ++i) EXPECT_EQ(kd[i].rule, r.input[i]);
  }
  // A trivial rule after the first changes nothing.
  ps->interactive = false;
  std::vector<proof::rule> late = rules(5);
  // A trivial rule only triggers the cut to one when it comes first. At index 1 the usual limit of
  // three applies.
  late[1] = star_view(true);
  EXPECT_EQ(prover::remove_low_priority_rules(*ps, plain, late).size(), 3u);
  // The number kept is the state's.
  ps->threshold.max_ranked_candidates = 2;
  EXPECT_EQ(prover::remove_low_priority_rules(*ps, plain, rules(5)).size(), 2u);

  // A hypothesis that closes the goal is never cut and comes first, however
  // far down the ranking put it; one that leaves a residue is cut as before.
  ps->threshold.max_ranked_candidates = 3;
  // A hypothesis leaving emp closes the goal. The partial one leaves the heap atoms of ent 5's
  // left side, a single cell.
  proof::rule closing = hypo_leaving(cast::mk_hemp(globals::no_pos()));
  proof::rule partial =
      hypo_leaving(cast::mk_hform_has(cast::collect_hatom(src.ents[5].ent_lhs)));
  std::vector<proof::rule> tail = rules(5);
  tail[4] = closing;
  std::vector<proof::rule> kept = prover::remove_low_priority_rules(*ps, plain, tail);
  // The closing rule moves to the front and is kept on top of the usual three, 3 + 1 = 4. The rest
  // keep their input order.
  ASSERT_EQ(kept.size(), 4u);
  EXPECT_EQ(kept[0], closing);
  for (size_t i = 1; i < kept.size(); ++i) EXPECT_EQ(kept[i], tail[i - 1]);
  std::vector<derivation> drvs;
  for (const proof::rule& x : tail) drvs.push_back(proof::mk_derivation_goals(x, plain, {}));
  std::vector<derivation> kd = prover::remove_low_priority_derivations(*ps, plain, drvs);
  ASSERT_EQ(kd.size(), 4u);
  EXPECT_EQ(kd[0].rule, closing);
  tail[4] = partial;
  // A hypothesis that leaves a residue gets no exemption, and the usual three are kept.
  EXPECT_EQ(prover::remove_low_priority_rules(*ps, plain, tail).size(), 3u);
}

}  // namespace
