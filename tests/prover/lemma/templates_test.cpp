// Lemma templates: which atoms pair up, the shape of each template, and the
// memo that keeps an attempted shape from coming back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/cast/cast.h"
#include "core/globals.h"
#include "proof/proof.h"
#include "prover/lemma/lemma.h"
#include "prover/program_fixture.h"

namespace {

using namespace program_fixture;
using namespace program_fixture::lemma_tests;
using cast::lemma_template;
using globals::lemma_typ;

class TemplatesTest : public ::testing::Test {
 protected:
  void SetUp() override { globals::reset_settings(); }

  // Left side free of quantifiers and pure constraints; every variable of the
  // right side existential; every argument a distinct variable.
  static void expect_template_shape(const lemma_template& t) {
    // The left side must have no quantified variables and a pure part of plain `true`, so a
    // template's left side is heap atoms only.
    auto [lq, lhf, lpf] = cast::extract_components_f(t.lmt_lhs);
    EXPECT_TRUE(lq.empty()) << cast::pr_lmt(t);
    EXPECT_TRUE(cast::is_true_pf(lpf)) << cast::pr_lmt(t);
    // No free variables on the right side means every variable there is bound, which is how this
    // checks that the right side is fully existential.
    EXPECT_TRUE(cast::fv(t.lmt_rhs).empty()) << cast::pr_lmt(t);
    auto [rq, rhf, rpf] = cast::extract_components_f(t.lmt_rhs);
    EXPECT_TRUE(cast::is_true_pf(rpf)) << cast::pr_lmt(t);
    // Each side is checked on its own: the argument variables of all its heap atoms are gathered
    // into one list, so a variable repeated in one atom or across two atoms counts as a duplicate.
    for (const auto& f : {t.lmt_lhs, t.lmt_rhs}) {
      cast::vars args;
      for (const auto& a : cast::collect_hatom(f)) {
        cast::vars vs = cast::fv_ha(a);
        args.insert(args.end(), vs.begin(), vs.end());
      }
      EXPECT_FALSE(cast::check_dup_vs(args)) << "arguments fresh and distinct: " << cast::pr_lmt(t);
    }
  }
  // Names come out in `collect_hatom` order, and the tests compare whole vectors against that
  // order, for example {"ls", "ls"} for a two-atom left side.
  static std::vector<std::string> names(const cast::formula& f) {
    std::vector<std::string> r;
    for (const auto& a : cast::collect_hatom(f)) r.push_back(cast::get_hatom_name(a));
    return r;
  }
};

TEST_F(TemplatesTest, CombineNeedsTwoLeftAtoms) {
  auto l = load("checkentail ls(x, y) |- ls(a, b);");
  auto g = goal_of(l, 0);
  auto ps = proof::mk_prover_state(l.prog, g);
  // With one heap atom on the left there is nothing to combine, so no template comes back, even
  // with the last argument set to true.
  EXPECT_TRUE(prover::create_lemma_template_combine(ps, g->lhs, g->rhs, true).empty());
}

TEST_F(TemplatesTest, CombineTwoInstancesOfOnePredicate) {
  auto l = load("checkentail ls(x, y) * ls(y, z) |- (exists a, b. ls(a, b));");
  auto g = goal_of(l, 0);
  auto ps = proof::mk_prover_state(l.prog, g);
  // Two `ls` atoms on the left and one on the right give one template, ls * ls on the left and ls
  // on the right, with fresh arguments.
  auto ts = prover::create_lemma_template_combine(ps, g->lhs, g->rhs);
  ASSERT_EQ(ts.size(), 1u);
  EXPECT_EQ(ts[0].lmt_kind, lemma_typ::LemmaCombine);
  EXPECT_EQ(names(ts[0].lmt_lhs), (std::vector<std::string>{"ls", "ls"}));
  EXPECT_EQ(names(ts[0].lmt_rhs), (std::vector<std::string>{"ls"}));
  expect_template_shape(ts[0]);
}

TEST_F(TemplatesTest, TwoPointsToAtomsNeverPair) {
  auto l = load(
      "checkentail x -> node{y} * y -> node{z} |- ls(x, z);\n"
      "checkentail ls(x, z) |- x -> node{y} * y -> node{z};");
  // The first goal asks `combine` to pair two points-to atoms and the second asks `split` to
  // produce two. Both return nothing, even though `ls` connects those cells.
  auto g0 = goal_of(l, 0);
  auto ps0 = proof::mk_prover_state(l.prog, g0);
  EXPECT_TRUE(prover::create_lemma_template_combine(ps0, g0->lhs, g0->rhs, true).empty());
  auto g1 = goal_of(l, 1);
  auto ps1 = proof::mk_prover_state(l.prog, g1);
  EXPECT_TRUE(prover::create_lemma_template_split(ps1, g1->lhs, g1->rhs, true).empty());
}

TEST_F(TemplatesTest, SplitOneInstanceIntoTwoAtoms) {
  auto l = load("checkentail ls(x, z) |- ls(x, y) * y -> node{z};");
  auto g = goal_of(l, 0);
  auto ps = proof::mk_prover_state(l.prog, g);
  // One `ls` on the left and an `ls` plus a points-to on the right give one template with one atom
  // on the left and two on the right.
  auto ts = prover::create_lemma_template_split(ps, g->lhs, g->rhs);
  ASSERT_EQ(ts.size(), 1u);
  EXPECT_EQ(ts[0].lmt_kind, lemma_typ::LemmaSplit);
  EXPECT_EQ(names(ts[0].lmt_lhs), (std::vector<std::string>{"ls"}));
  EXPECT_EQ(cast::collect_hatom(ts[0].lmt_rhs).size(), 2u);
  expect_template_shape(ts[0]);
}

TEST_F(TemplatesTest, ConvertBetweenPredicatesOverOneStructure) {
  // (left, right, templates): same structure yes; same name, or no shared
  // structure, no.
  struct Case {
    const char* ent;
    size_t expected;
  };
  // `ls` and `lsr` are both built from `node` cells, so they give one template. Converting `ls` to
  // itself, or between predicates over `node` and over `other` or `tree`, gives none.
  const Case cases[] = {
      {"checkentail ls(x, y) |- lsr(x, y);", 1},
      {"checkentail ls(x, y) |- ls(x, y);", 0},
      {"checkentail ls(x, y) |- oth(w);", 0},
      {"checkentail tr(w) |- ls(x, y);", 0},
  };
  for (const auto& c : cases) {
    auto l = load(c.ent);
    auto g = goal_of(l, 0);
    auto ps = proof::mk_prover_state(l.prog, g);
    auto ts = prover::create_lemma_template_convert(ps, g->lhs, g->rhs);
    ASSERT_EQ(ts.size(), c.expected) << c.ent;
    for (const auto& t : ts) {
      EXPECT_EQ(t.lmt_kind, lemma_typ::LemmaConvert);
      expect_template_shape(t);
    }
  }
}

TEST_F(TemplatesTest, HypothesisInstancesGiveNoConvertTemplate) {
  auto l = load("checkentail ls(x, y) |- lsr(x, y);");
  auto g = goal_of(l, 0);
  auto ps = proof::mk_prover_state(l.prog, g);
  // The left side's `ls` instance is copied, its text is cleared and it is marked as coming from a
  // hypothesis. A heap-only left side is then rebuilt around the copy.
  auto vf = cast::collect_view_form(g->lhs)[0];
  auto hypo = std::make_shared<cast::view_form_node>(*vf);
  hypo->text.reset();
  hypo->org = cast::heap_org::HorgHypo;
  cast::formula lhs = cast::mk_fheap(cast::mk_hform_ha(cast::mk_hatom_vf(hypo)));
  // The first case above, which gives one template, differs from this only in the instance's text
  // and origin, yet here no template is built.
  EXPECT_TRUE(prover::create_lemma_template_convert(ps, lhs, g->rhs).empty());
}

TEST_F(TemplatesTest, AttemptedShapeIsNotBuiltAgain) {
  auto l = load(
      "checkentail ls(x, z) |- ls(x, y) * y -> node{z};\n"
      "checkentail ls(x, y) |- lsr(x, y);");
  auto g = goal_of(l, 0);
  auto ps = proof::mk_prover_state(l.prog, g);
  auto ts = prover::create_lemma_template_split(ps, g->lhs, g->rhs);
  ASSERT_EQ(ts.size(), 1u);
  // Recording the template's two sides in the prover state makes both later `split` calls on the
  // same goal return nothing, with the flag either way.
  proof::update_attempt_inferring_lemma(ps, ts[0].lmt_lhs, ts[0].lmt_rhs);
  EXPECT_TRUE(prover::create_lemma_template_split(ps, g->lhs, g->rhs).empty());
  EXPECT_TRUE(prover::create_lemma_template_split(ps, g->lhs, g->rhs, true).empty());

  auto g2 = goal_of(l, 1);
  auto cs = prover::create_lemma_template_convert(ps, g2->lhs, g2->rhs);
  // The record blocks only the recorded shape: a `convert` template in the same state is still
  // built once, and it is blocked only after it too is recorded.
  ASSERT_EQ(cs.size(), 1u);
  proof::update_attempt_inferring_lemma(ps, cs[0].lmt_lhs, cs[0].lmt_rhs);
  EXPECT_TRUE(prover::create_lemma_template_convert(ps, g2->lhs, g2->rhs).empty());
}

}  // namespace
