// Inference per template and the inferlemma command: the memo, the time
// limit, the names, and that every lemma returned is a valid entailment.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/cast/cast.h"
#include "core/errors.h"
#include "core/globals.h"
#include "core/lib_time.h"
#include "proof/counters.h"
#include "proof/proof.h"
#include "prover/lemma/lemma.h"
#include "prover/program_fixture.h"
#include "prover/prover.h"
#include "prover/search/search.h"

namespace {

using namespace program_fixture;
using namespace program_fixture::lemma_tests;
using globals::lemma_typ;
using globals::mvl;

class SynthesizeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // as the program starts
    globals::reset_settings();
    globals::apply_edition_defaults();
  }
};

TEST_F(SynthesizeTest, DeadlineStaysPassedUntilItsScopeEnds) {
  auto ctx = proof::mk_search_context();
  EXPECT_FALSE(prover::lemma_deadline_passed(nullptr));
  EXPECT_FALSE(prover::lemma_deadline_passed(ctx));
  {
    proof::deadline_scope outer(ctx->budget, 0.0);
    EXPECT_TRUE(prover::lemma_deadline_passed(ctx));
    {
      // an inner, longer limit cannot extend the outer one
      proof::deadline_scope inner(ctx->budget, 1000.0);
      EXPECT_TRUE(prover::lemma_deadline_passed(ctx));
    }
    EXPECT_TRUE(prover::lemma_deadline_passed(ctx));
  }
  EXPECT_FALSE(prover::lemma_deadline_passed(ctx));
  {
    proof::deadline_scope far(ctx->budget, 1000.0);
    EXPECT_FALSE(prover::lemma_deadline_passed(ctx));
  }
}

// A template whose inference runs past its limit: the action sequence stops
// at its next step instead of running on, the template gives no lemma, is not
// tried again, and its time is not counted.
TEST_F(SynthesizeTest, TemplatePastItsLimitStopsAndIsNotCounted) {
  auto l = load("checkentail ls(x, y) * ls(y, z) |- (exists a, b. ls(a, b));");
  auto g = goal_of(l, 0);
  auto ps = proof::mk_prover_state(l.prog, g);
  auto ts = prover::create_lemma_template_combine(ps, g->lhs, g->rhs, true);
  ASSERT_EQ(ts.size(), 1u);
  cast::lemma init = cast::mk_lemma("lemma_init", ts[0].lmt_lhs, ts[0].lmt_rhs, false,
                                      cast::lemma_origin::Synthesised);
  {
    proof::deadline_scope expired(ps.ctx->budget, 0.0);
    EXPECT_TRUE(
        prover::infer_lemma_constr_actions(
            l.prog, init, {{globals::proof_mode::InferLhs, globals::constr_typ::CstAll}}, ps.ctx)
            .empty());
    EXPECT_TRUE(prover::infer_one_lemma_template(ps, g, ts[0]).empty());
  }
  EXPECT_EQ(ps.attempted_lemmas.size(), 1u);
  for (double c : ps.ctx->counters->lemma_runtime) EXPECT_EQ(c, 0.0) << "a template cut off counts";
  EXPECT_TRUE(prover::infer_one_lemma_template(ps, g, ts[0]).empty());
  EXPECT_EQ(ps.attempted_lemmas.size(), 1u);
}

// Segments without the x != y step, and segments with their length: a
// segment splits into two and two consecutive ones combine, so lemmas of
// both kinds exist and the command must find them.
const std::string kSegDefs =
    kNode + R"(pred lsd(x, y) := emp & x = y \/ (exists u. x -> node{u} * lsd(u, y));
pred lsn(x, y, n) := emp & x = y & n = 0 \/ (exists u. x -> node{u} * lsn(u, y, n - 1));
)" + kLs +
    R"(pred lsr(x, y) := emp & x = y \/ (exists u. lsr(x, u) * u -> node{y} & x != y);
)";

// A template inferred to its end counts its time under its own kind only.
TEST_F(SynthesizeTest, TemplateThatEndsCountsItsTime) {
  auto l = load("checkentail lsd(x, y) * lsd(y, z) |- lsd(x, z);", kSegDefs);
  auto g = goal_of(l, 0);
  auto ps = proof::mk_prover_state(l.prog, g);
  auto ts = prover::create_lemma_template_combine(ps, g->lhs, g->rhs, true);
  ASSERT_FALSE(ts.empty());
  EXPECT_FALSE(prover::infer_one_lemma_template(ps, g, ts[0]).empty());
  EXPECT_GT(ps.ctx->counters->lemma_runtime[2], 0.0) << "combine";
  EXPECT_EQ(ps.ctx->counters->lemma_runtime[0], 0.0) << "convert";
  EXPECT_EQ(ps.ctx->counters->lemma_runtime[1], 0.0) << "split";
}

struct CommandCase {
  const char* ent;
  lemma_typ kind;
  const char* prefix;
};

// Every lemma the command prints is named after its kind, numbered by a
// counter that grows over the run, and is a valid entailment: each is proved
// again here as a plain check.
TEST_F(SynthesizeTest, CommandLemmasAreNamedAndValid) {
  const CommandCase cases[] = {
      {"checkentail lsd(x, z) |- lsd(x, y) * lsd(y, z);", lemma_typ::LemmaSplit, "lm_split: "},
      {"checkentail lsd(x, y) * lsd(y, z) |- lsd(x, z);", lemma_typ::LemmaCombine,
       "lm_combine: "},
      {"checkentail lsn(x, y, a) * lsn(y, z, b) |- lsn(x, z, n);", lemma_typ::LemmaCombine,
       "lm_combine: "},
      {"checkentail ls(x, y) |- lsr(x, y);", lemma_typ::LemmaConvert, "lm_convert: "},
  };
  int64_t last_number = -1;
  for (const auto& c : cases) {
    auto l = load(c.ent, kSegDefs);
    auto lms = prover::synthesize_lemmas({c.kind}, l.prog, l.ents[0].ent_lhs, l.ents[0].ent_rhs);
    EXPECT_FALSE(lms.empty()) << c.ent;
    for (const auto& lm : lms) {
      EXPECT_EQ(lm.lm_name.rfind(c.prefix, 0), 0u) << lm.lm_name;
      EXPECT_EQ(lm.lm_origin, cast::lemma_origin::Synthesised);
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

// The split lemma of a segment ties its two parts together: the first starts
// where the whole starts, the second ends where it ends, and they meet.
TEST_F(SynthesizeTest, SplitLemmaConnectsItsParts) {
  auto l = load("checkentail lsd(x, z) |- lsd(x, y) * lsd(y, z);", kSegDefs);
  auto lms = prover::synthesize_lemmas({lemma_typ::LemmaSplit}, l.prog, l.ents[0].ent_lhs,
                                       l.ents[0].ent_rhs);
  ASSERT_EQ(lms.size(), 1u);
  auto lhs = cast::collect_view_form(lms[0].lm_lhs);
  auto rhs = cast::collect_view_form(lms[0].lm_rhs);
  ASSERT_EQ(lhs.size(), 1u);
  ASSERT_EQ(rhs.size(), 2u);
  const auto& whole = lhs[0]->args;
  const auto& a = rhs[0]->args;
  const auto& b = rhs[1]->args;
  auto same = [](const cast::exp& e1, const cast::exp& e2) { return cast::eq_exp(e1, e2); };
  // either order of the two parts
  bool chained = (same(a[0], whole[0]) && same(a[1], b[0]) && same(b[1], whole[1])) ||
                 (same(b[0], whole[0]) && same(b[1], a[0]) && same(a[1], whole[1]));
  EXPECT_TRUE(chained) << cast::pr_lm(lms[0]);
}

// The constraint inference leaves alone a template with more than five heap
// atoms on both sides (no unknown relation is even made for it), and still
// tries one that is that large on one side only.
TEST_F(SynthesizeTest, ConstraintInferenceSkipsTemplatesLargeOnBothSides) {
  auto l = load(
      "checkentail lsd(a, b) * lsd(b, c) * lsd(c, d) * lsd(d, e) * lsd(e, f) * lsd(f, g)"
      " |- lsd(a, b) * lsd(b, c) * lsd(c, d) * lsd(d, e) * lsd(e, f) * lsd(f, g);\n"
      "checkentail lsd(a, b) * lsd(b, c) * lsd(c, d) * lsd(d, e) * lsd(e, f) * lsd(f, g)"
      " |- lsd(a, g);\n",
      kSegDefs);
  auto number = [](const std::string& name) { return std::stoll(name.substr(name.rfind('_') + 1)); };
  // relations made by one inference: the gap between two fresh names
  auto relations_made = [&](size_t i) {
    int64_t before = number(globals::fresh_rel_name());
    prover::infer_lemma_constr(globals::proof_mode::InferLhs, globals::constr_typ::CstPointer,
                               l.prog, l.ents[i].ent_lhs, l.ents[i].ent_rhs);
    return number(globals::fresh_rel_name()) - before - 1;
  };
  EXPECT_EQ(relations_made(0), 0);
  EXPECT_GE(relations_made(1), 1);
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

// Template variables are spelled fv_N, like the variables a user may write.
// A synthesised lemma keeps its printed names and becomes a theorem without
// renaming (its mark says its variables are fresh); applied to a goal that
// already holds fv_1 and fv_2 it must still bind them apart.
TEST_F(SynthesizeTest, SynthesisedLemmaAppliedToGoalWithTemplateNames) {
  auto l = load(
      "checkentail lsd(x, y) * lsd(y, z) |- lsd(x, z);\n"
      "checkentail lsd(fv_2, fv_1) * lsd(fv_1, w) * lsd(w, null) |- lsd(fv_2, null);\n"
      "checkentail lsd(fv_1, fv_2) * lsd(fv_2, fv_3) |- lsd(fv_2, fv_3);\n"
      "checkentail lsd(fv_1, fv_2) * lsd(fv_2, fv_3) |- lsd(fv_1, fv_2);\n",
      kSegDefs);
  auto lms = prover::synthesize_lemmas({lemma_typ::LemmaCombine}, l.prog, l.ents[0].ent_lhs,
                                       l.ents[0].ent_rhs);
  ASSERT_FALSE(lms.empty());
  const std::string printed = cast::pr_lm(lms[0]);
  EXPECT_NE(printed.find("fv_1"), std::string::npos) << printed;
  cast::program p = l.prog;
  p.prog_lemmas.insert(p.prog_lemmas.end(), lms.begin(), lms.end());
  EXPECT_EQ(prover::check_entail_direct(p, l.ents[1].ent_lhs, l.ents[1].ent_rhs), mvl::MvlTrue);
  // invalid: the left side keeps a segment the right side does not have
  EXPECT_NE(prover::check_entail_direct(p, l.ents[2].ent_lhs, l.ents[2].ent_rhs), mvl::MvlTrue);
  // invalid: the right side drops the second segment
  EXPECT_NE(prover::check_entail_direct(p, l.ents[3].ent_lhs, l.ents[3].ent_rhs), mvl::MvlTrue);
  EXPECT_EQ(cast::pr_lm(lms[0]), printed) << "the printed lemma keeps its names";
}

// A lemma's origin survives the trip theorem -> lemma -> theorem that the
// search and the statistics make.
TEST_F(SynthesizeTest, OriginSurvivesTheRoundTrip) {
  auto l = load("checkentail lsd(x, y) * lsd(y, z) |- lsd(x, z);", kSegDefs);
  for (cast::lemma_origin origin : {cast::lemma_origin::Input, cast::lemma_origin::Synthesised,
                                    cast::lemma_origin::MutualInduction}) {
    cast::lemma lm = cast::mk_lemma("m", l.ents[0].ent_lhs, l.ents[0].ent_rhs, true, origin);
    proof::theorem th = proof::mk_theorem_from_lemma(l.prog, lm);
    EXPECT_EQ(th.origin, origin);
    cast::lemma back = proof::mk_lemma_from_theorem(th);
    EXPECT_EQ(back.lm_origin, origin);
    EXPECT_EQ(proof::mk_theorem_from_lemma(l.prog, back).origin, origin);
  }
}

}  // namespace
