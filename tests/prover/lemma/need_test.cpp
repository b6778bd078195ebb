// Whether a stuck goal wants a lemma, which templates are kept, and the
// order in which they are tried.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/cast/cast.h"
#include "core/globals.h"
#include "core/lib_list.h"
#include "proof/proof.h"
#include "prover/lemma/lemma.h"
#include "prover/program_fixture.h"
#include "prover/search/search.h"

namespace {

using namespace program_fixture;
using namespace program_fixture::lemma_tests;
using cast::lemma_template;
using globals::lemma_typ;
using globals::proof_mode;

// Fixture for the lemma-need tests; each test loads its own entailments and builds goals and
// prover states from them.
class NeedTest : public ::testing::Test {
 protected:
  // Settings are global, so they are reset before each test; otherwise a mode or strategy flag set
  // by one test would still hold in the next.
  void SetUp() override { globals::reset_settings(); }

  // Sets after_timeout on the goal through `with`; need_infer_lemma only reports a need for goals
  // with this flag set, as the cases below show.
  static proof::goal after_timeout(const proof::goal& g) {
    return with(g, [](proof::goal_node& n) { n.after_timeout = true; });
  }
  // Picks the left (lhs true) or right side of loaded entailment i; at() throws if i is past the
  // loaded entailments.
  static cast::formula heap(const Loaded& l, size_t i, bool lhs) {
    return lhs ? l.ents.at(i).ent_lhs : l.ents.at(i).ent_rhs;
  }
};

// Only ProveEntail, ProveVerifyLemma and PrfVerifyIndtLemma want a lemma, and only once the goal
// has timed out; the inference modes and ProveUnsat never do.
TEST_F(NeedTest, NeedOnlyAfterTimeoutInProvingModes) {
  auto l = load("checkentail ls(x, y) * ls(y, z) |- lsr(x, z);");
  struct Case {
    proof_mode mode;
    bool after;
    bool expected;
  };
  const Case cases[] = {
      {proof_mode::ProveEntail, false, false},   {proof_mode::ProveEntail, true, true},
      {proof_mode::ProveVerifyLemma, true, true}, {proof_mode::PrfVerifyIndtLemma, true, true},
      {proof_mode::InferAll, true, false},       {proof_mode::InferBasic, true, false},
      {proof_mode::InferLhs, true, false},       {proof_mode::InferRhs, true, false},
      {proof_mode::ProveUnsat, true, false},
  };
  for (const auto& c : cases) {
    auto g = goal_of(l, 0, c.mode);
    if (c.after) g = after_timeout(g);
    // Each case gets a fresh prover state, so attempts recorded in one case cannot affect the
    // next.
    auto ps = proof::mk_prover_state(l.prog, g);
    EXPECT_EQ(prover::need_infer_lemma(ps, g, {}), c.expected)
        << globals::pr_proof_mode(c.mode) << " after_timeout=" << c.after;
    // When no lemma is needed, running synthesis on the goal must return no lemmas at all.
    if (!c.expected) {
      EXPECT_TRUE(prover::infer_lemma_by_need(ps, g, {}).empty());
    }
  }
}

TEST_F(NeedTest, EarlyTest) {
  auto l = load(
      "checkentail ls(x, y) |- lsr(x, y);\n"
      "checkentail ls(x, null) |- lsr(x, null);\n");
  auto g0 = goal_of(l, 0);
  auto ps = proof::mk_prover_state(l.prog, g0);
  EXPECT_FALSE(prover::need_infer_lemma_early(ps, g0));
  // The early check follows the strategy's lemma_synthesis_early flag: false by default, true once
  // the flag is set.
  ps.ctx->strategy.lemma_synthesis_early = true;
  EXPECT_TRUE(prover::need_infer_lemma_early(ps, g0));
  // The flag is cleared again before the second goal is checked.
  ps.ctx->strategy.lemma_synthesis_early = false;
  // null is a constant but not an integer one
  EXPECT_FALSE(prover::need_infer_lemma_early(ps, goal_of(l, 1)));
}

// noneed_infer_lemma returns true when the goal is judged not to need a lemma.
TEST_F(NeedTest, NoNeedWhenOnePredicateAndSmall) {
  auto l = load(
      "checkentail ls(x, y) * ls(y, z) |- ls(x, z);\n"
      "checkentail ls(x, y) * ls(y, z) |- (exists a, b. lsr(a, b));\n");
  // one predicate, pure part true, few atoms: no lemma wanted
  EXPECT_TRUE(prover::noneed_infer_lemma(l.prog, goal_of(l, 0), false));
  // no matching plan and a right side whose heap variables are all bound
  EXPECT_FALSE(prover::noneed_infer_lemma(l.prog, goal_of(l, 1), false));
}

// Builds a template of kind k from a left and a right formula.
lemma_template tmpl(const cast::formula& l, const cast::formula& r, lemma_typ k) {
  return cast::mk_lemma_template(l, r, k);
}

// With more than five templates, only the converts are kept if there are few of them. Six splits
// give none, six with one convert give just that convert, five splits are kept whole, and six with
// three converts are kept whole.
TEST_F(NeedTest, ImportantTemplatesAreConvertsWhenMany) {
  auto l = load("checkentail ls(x, y) |- lsr(x, y);");
  auto g = goal_of(l, 0);
  auto ps = proof::mk_prover_state(l.prog, g);
  lemma_template sp = tmpl(g->lhs, g->rhs, lemma_typ::LemmaSplit);
  lemma_template cv = tmpl(g->lhs, g->rhs, lemma_typ::LemmaConvert);
  std::vector<lemma_template> six(6, sp);
  EXPECT_TRUE(prover::choose_lemma_template_important(ps, g, six).empty());
  std::vector<lemma_template> one_convert = six;
  one_convert[3] = cv;
  auto r = prover::choose_lemma_template_important(ps, g, one_convert);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].lmt_kind, lemma_typ::LemmaConvert);
  std::vector<lemma_template> five(5, sp);
  EXPECT_EQ(prover::choose_lemma_template_important(ps, g, five).size(), 5u);
  std::vector<lemma_template> three_converts = six;
  three_converts[0] = three_converts[1] = three_converts[2] = cv;
  EXPECT_EQ(prover::choose_lemma_template_important(ps, g, three_converts).size(), 6u);
}

// compare returns 1 when the first template ranks ahead, -1 when it ranks behind, and 0 on a tie.
TEST_F(NeedTest, ComparisonRanksConvertFirstThenFewerVariables) {
  auto l = load(
      "checkentail ls(x, y) |- lsr(x, y);\n"
      "checkentail ls(x, x) |- lsr(x, x);\n"
      "checkentail ls(x, y) * y -> node{z} |- ls(x, z);\n");
  auto g = goal_of(l, 0);
  auto big = tmpl(heap(l, 0, true), heap(l, 0, false), lemma_typ::LemmaConvert);
  auto small = tmpl(heap(l, 1, true), heap(l, 1, false), lemma_typ::LemmaConvert);
  auto comb = tmpl(heap(l, 2, true), heap(l, 2, false), lemma_typ::LemmaCombine);
  auto split = tmpl(heap(l, 2, false), heap(l, 2, true), lemma_typ::LemmaSplit);
  auto cmp = [&](const lemma_template& a, const lemma_template& b) {
    return prover::compare_lemma_template(l.prog, g, a, b);
  };
  // small, built from ls(x, x), has one variable; big has x and y, so small ranks ahead.
  EXPECT_EQ(cmp(small, big), 1);
  EXPECT_EQ(cmp(big, small), -1);
  // A convert ranks ahead of both combine and split; combine and split tie in either order.
  EXPECT_EQ(cmp(big, comb), 1);
  EXPECT_EQ(cmp(split, big), -1);
  EXPECT_EQ(cmp(comb, split), 0);
  EXPECT_EQ(cmp(split, comb), 0);
  // split against split: more points-to atoms on the right first
  auto split_data = tmpl(heap(l, 2, false), heap(l, 2, true), lemma_typ::LemmaSplit);
  auto split_views = tmpl(heap(l, 0, true), heap(l, 2, false), lemma_typ::LemmaSplit);
  // split_data has the points-to atom y -> node{z} on its right and split_views has none, so
  // split_data ranks first.
  EXPECT_EQ(cmp(split_data, split_views), 1);

  // Ranked: converts with fewer variables first; clusters from the highest
  // priority down, each in the reverse of its ranked order.
  std::vector<lemma_template> ts{comb, big, split, small};
  // Sorting with cmp puts the higher-ranked templates first: small, then big, then the tied
  // combine and split.
  auto ranked = lib::sortd(cmp, ts);
  ASSERT_EQ(ranked.size(), 4u);
  EXPECT_EQ(cast::pr_lmt(ranked[0]), cast::pr_lmt(small));
  EXPECT_EQ(cast::pr_lmt(ranked[1]), cast::pr_lmt(big));
  EXPECT_EQ(ranked[2].lmt_kind, lemma_typ::LemmaCombine);
  EXPECT_EQ(ranked[3].lmt_kind, lemma_typ::LemmaSplit);
  // Tied neighbours share a cluster, and the split now comes before the combine.
  auto clusters = lib::cluster(cmp, ranked);
  ASSERT_EQ(clusters.size(), 3u);
  EXPECT_EQ(cast::pr_lmt(clusters[0][0]), cast::pr_lmt(small));
  EXPECT_EQ(cast::pr_lmt(clusters[1][0]), cast::pr_lmt(big));
  ASSERT_EQ(clusters[2].size(), 2u);
  EXPECT_EQ(clusters[2][0].lmt_kind, lemma_typ::LemmaSplit);
  EXPECT_EQ(clusters[2][1].lmt_kind, lemma_typ::LemmaCombine);
}

TEST_F(NeedTest, InteractiveFlagRestoredAfterSynthesis) {
  auto l = load("checkentail ls(x, y) * ls(y, z) |- (exists a, b. lsr(a, b));");
  auto g = after_timeout(goal_of(l, 0));
  // The third argument makes the state interactive; synthesis must leave that flag as it found it
  // and record the templates it tried.
  auto ps = proof::mk_prover_state(l.prog, g, true);
  ASSERT_TRUE(prover::need_infer_lemma(ps, g, {}));
  prover::infer_lemma_by_need(ps, g, {});
  EXPECT_TRUE(ps.interactive);
  EXPECT_FALSE(ps.attempted_lemmas.empty());
}

}  // namespace
