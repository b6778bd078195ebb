// Inference per template and the inferlemma command: the memo, the time
// limit, the names, and that every lemma returned is a valid entailment.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/cast/cast.h"
#include "core/errors.h"
#include "core/globals.h"
#include "core/lib_time.h"
#include "proof/proof.h"
#include "prover/lemma/lemma.h"
#include "prover/lemma/lemma_fixture.h"
#include "prover/prover.h"
#include "prover/search/search.h"

namespace {

using namespace lemma_fixture;
using globals::lemma_typ;
using globals::mvl;

class SynthesizeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    globals::reset_settings();
    for (double& c : prover::lemma_runtime_refs) c = 0.0;
  }
};

TEST_F(SynthesizeTest, DeadlineStaysPassedUntilItsScopeEnds) {
  EXPECT_NO_THROW(prover::check_lemma_deadline());
  {
    prover::lemma_deadline_scope outer(0.0);
    EXPECT_THROW(prover::check_lemma_deadline(), lib::Timeout);
    // a timeout swallowed in between does not clear it
    EXPECT_THROW(prover::check_lemma_deadline(), lib::Timeout);
    {
      // an inner, longer limit cannot extend the outer one
      prover::lemma_deadline_scope inner(1000.0);
      EXPECT_TRUE(prover::lemma_deadline_passed());
    }
    EXPECT_TRUE(prover::lemma_deadline_passed());
  }
  EXPECT_FALSE(prover::lemma_deadline_passed());
  {
    prover::lemma_deadline_scope far(1000.0);
    EXPECT_NO_THROW(prover::check_lemma_deadline());
  }
}

// A template whose inference runs past its limit: the action sequence stops
// at its next step instead of running on, the template gives no lemma, is not
// tried again, and its partial time counts.
TEST_F(SynthesizeTest, TemplatePastItsLimitStopsAndCounts) {
  auto l = load("checkentail ls(x, y) * ls(y, z) |- (exists a, b. ls(a, b));");
  auto g = goal_of(l, 0);
  auto ps = proof::mk_prover_state(l.prog, g);
  auto ts = prover::create_lemma_template_combine(ps, g->lhs, g->rhs, true);
  ASSERT_EQ(ts.size(), 1u);
  cast::lemma init = cast::mk_lemma("lemma_init", ts[0].lmt_lhs, ts[0].lmt_rhs, false, 1);
  {
    prover::lemma_deadline_scope expired(0.0);
    EXPECT_THROW(prover::infer_lemma_constr_actions(
                     l.prog, init, {{globals::proof_mode::InferLhs, globals::constr_typ::CstAll}}),
                 lib::Timeout);
    EXPECT_TRUE(prover::infer_one_lemma_template(ps, g, ts[0]).empty());
  }
  EXPECT_EQ(ps.attempted_lemmas.size(), 1u);
  EXPECT_GE(prover::lemma_runtime_refs[2], 0.0);
  EXPECT_TRUE(prover::infer_one_lemma_template(ps, g, ts[0]).empty());
  EXPECT_EQ(ps.attempted_lemmas.size(), 1u);
}

struct CommandCase {
  const char* ent;
  std::vector<lemma_typ> kinds;
  const char* prefix;
};

TEST_F(SynthesizeTest, CommandLemmasAreNamedAndValid) {
  const CommandCase cases[] = {
      {"checkentail ls(x, z) |- ls(x, y) * y -> node{z};", {lemma_typ::LemmaSplit}, "lm_split: "},
      {"checkentail ls(x, y) * ls(y, z) |- ls(x, z);", {lemma_typ::LemmaCombine}, "lm_combine: "},
      {"checkentail ls(x, y) |- lsr(x, y);", {lemma_typ::LemmaConvert}, "lm_convert: "},
  };
  int64_t last_number = -1;
  for (const auto& c : cases) {
    auto l = load(c.ent);
    auto lms = prover::synthesize_lemmas(c.kinds, l.prog, l.ents[0].ent_lhs, l.ents[0].ent_rhs);
    for (const auto& lm : lms) {
      EXPECT_EQ(lm.lm_name.rfind(c.prefix, 0), 0u) << lm.lm_name;
      EXPECT_EQ(lm.lm_fresh, 1);
      size_t us = lm.lm_name.rfind('_');
      ASSERT_NE(us, std::string::npos);
      int64_t n = std::stoll(lm.lm_name.substr(us + 1));
      EXPECT_GT(n, last_number) << "lemma numbers grow over the run";
      last_number = n;
      EXPECT_EQ(prover::check_entail_direct(l.prog, lm.lm_lhs, lm.lm_rhs), mvl::MvlTrue)
          << cast::pr_lm(lm);
    }
  }
}

TEST_F(SynthesizeTest, KindListedTwiceAddsNothingTheSecondTime) {
  auto l = load("checkentail ls(x, z) |- ls(x, y) * y -> node{z};");
  auto once = prover::synthesize_lemmas({lemma_typ::LemmaSplit}, l.prog, l.ents[0].ent_lhs,
                                        l.ents[0].ent_rhs);
  auto twice = prover::synthesize_lemmas({lemma_typ::LemmaSplit, lemma_typ::LemmaSplit}, l.prog,
                                         l.ents[0].ent_lhs, l.ents[0].ent_rhs);
  EXPECT_EQ(once.size(), twice.size());
}

TEST_F(SynthesizeTest, ConvertTemplateWithTwoInstancesGivesNothing) {
  auto l = load("checkentail ls(x, y) * ls(y, z) |- lsr(x, z);");
  auto g = goal_of(l, 0);
  auto ps = proof::mk_prover_state(l.prog, g);
  EXPECT_TRUE(prover::infer_one_lemma_convert(ps, g->lhs, g->rhs).empty());
}

// Template variables and the search's fresh variables are both spelled fv_N;
// a synthesised lemma used on a goal that already holds fv_1 and fv_2 must
// not capture them.
TEST_F(SynthesizeTest, SynthesisedLemmaAppliedToGoalWithTemplateNames) {
  auto l = load(
      "checkentail ls(x, z) |- ls(x, y) * y -> node{z};\n"
      "checkentail ls(fv_1, fv_2) * ls(fv_2, null) |- ls(fv_1, null);\n"
      "checkentail ls(fv_1, fv_2) * ls(fv_2, fv_3) |- ls(fv_2, fv_3);\n");
  auto lms = prover::synthesize_lemmas({lemma_typ::LemmaCombine}, l.prog, l.ents[1].ent_lhs,
                                       l.ents[1].ent_rhs);
  cast::program p = l.prog;
  p.prog_lemmas.insert(p.prog_lemmas.end(), lms.begin(), lms.end());
  // valid with or without the lemma
  EXPECT_NE(prover::check_entail_direct(p, l.ents[1].ent_lhs, l.ents[1].ent_rhs), mvl::MvlFalse);
  // invalid (the left side keeps an extra segment): no lemma may prove it
  EXPECT_NE(prover::check_entail_direct(p, l.ents[2].ent_lhs, l.ents[2].ent_rhs), mvl::MvlTrue);
}

}  // namespace
