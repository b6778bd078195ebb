// Relation inference against the real solver: the inferred bodies must make
// the entailments valid; unsolvable requests give no body.
#include <gtest/gtest.h>

#include "core/cast/cast.h"
#include "infer/farkas.h"
#include "infer/farkasfix.h"
#include "infer/fprover.h"
#include "pure/puretp.h"

namespace {

using cast::exp;
using cast::pure_entail;
using cast::pure_form;
using cast::rel_defn;
using globals::var;

struct Infer : ::testing::Test {
  var x = cast::mk_var("x", globals::typ_int());
  var y = cast::mk_var("y", globals::typ_int());
  int64_t saved_iter = globals::farkas_iter_limit;
  void SetUp() override {
    globals::names().lambdas = 0;
    puretp::reset_cache();
  }
  void TearDown() override { globals::farkas_iter_limit = saved_iter; }

  exp ev(const var& v) { return cast::mk_exp_var(v); }
  pure_form r_of(std::vector<exp> args) {
    return cast::mk_prel(cast::mk_rform("R", std::move(args)));
  }
  cast::program prog_for(std::vector<var> params) {
    cast::program p = cast::mk_program("p");
    p.prog_rel_defns.push_back(template_::mk_rdefn_dummy("R", params));
    return p;
  }
  // Every entailment valid once R's inferred body is unfolded.
  void expect_valid(const std::vector<rel_defn>& defs, const std::vector<pure_entail>& pents) {
    for (const auto& pe : pents) {
      pure_form l = cast::unfold_rform_pf(defs, pe.pent_lhs);
      pure_form r = cast::unfold_rform_pf(defs, pe.pent_rhs);
      EXPECT_EQ(puretp::check_imply(l, r), globals::mvl::MvlTrue) << cast::pr_pent(pe);
    }
  }
};

TEST_F(Infer, WeakLinearRelationBetweenBounds) {
  // x >= 1 |- R(x) and R(x) |- x >= 0: some x + c >= 0 fits.
  std::vector<pure_entail> pents = {
      cast::mk_pure_entail(cast::mk_rel_ge(ev(x), cast::mk_iconst(1)), r_of({ev(x)})),
      cast::mk_pure_entail(r_of({ev(x)}), cast::mk_rel_ge(ev(x), cast::mk_iconst(0)))};
  for (bool incremental : {true, false}) {
    SCOPED_TRACE(incremental);
    auto defs = incremental
                    ? farkas::solve_pentails_precise(prog_for({x}), std::nullopt, false, pents)
                    : farkasfix::solve_pentails_precise(prog_for({x}), std::nullopt, false, pents);
    ASSERT_EQ(defs.size(), 1u);
    ASSERT_TRUE(std::holds_alternative<cast::RelKnown>(defs[0].rel_body)) << cast::pr_rdefns(defs);
    expect_valid(defs, pents);
  }
}

TEST_F(Infer, StrongEqualityIsFoundAndNotRepeated) {
  // y = x + 1 |- R(x, y): the equality itself; no independent second one exists.
  std::vector<pure_entail> pents = {cast::mk_pure_entail(
      cast::mk_eq_exp(ev(y), cast::mk_bin_op(cast::bin_op::Add, ev(x), cast::mk_iconst(1))),
      r_of({ev(x), ev(y)}))};
  auto defs = farkas::solve_pentails_precise(prog_for({x, y}), std::nullopt, true, pents);
  ASSERT_EQ(defs.size(), 1u);
  ASSERT_TRUE(std::holds_alternative<cast::RelKnown>(defs[0].rel_body)) << cast::pr_rdefns(defs);
  expect_valid(defs, pents);
  // The body is exactly the equality: it implies y = x + 1 back.
  pure_form body = std::get<cast::RelKnown>(defs[0].rel_body).pf;
  EXPECT_EQ(puretp::check_imply(body, pents[0].pent_lhs), globals::mvl::MvlTrue)
      << cast::pr_pf(body);
}

TEST_F(Infer, NoSolutionLeavesTheRelationUnknown) {
  // R must contain x >= 0 and lie within x <= -1: impossible.
  globals::farkas_iter_limit = 2;
  std::vector<pure_entail> pents = {
      cast::mk_pure_entail(cast::mk_rel_ge(ev(x), cast::mk_iconst(0)), r_of({ev(x)})),
      cast::mk_pure_entail(r_of({ev(x)}), cast::mk_rel_le(ev(x), cast::mk_iconst(-1)))};
  auto defs = farkas::solve_pentails_precise(prog_for({x}), std::nullopt, false, pents);
  ASSERT_EQ(defs.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<cast::RelUnknown>(defs[0].rel_body)) << cast::pr_rdefns(defs);
  EXPECT_TRUE(farkasfix::solve_pentails_precise(prog_for({x}), std::nullopt, false, pents).empty());
}

TEST_F(Infer, GrowthLimitZeroAsksNothing) {
  globals::farkas_iter_limit = 0;
  std::vector<pure_entail> pents = {
      cast::mk_pure_entail(cast::mk_rel_ge(ev(x), cast::mk_iconst(1)), r_of({ev(x)}))};
  int64_t before = globals::names().lambdas;
  int64_t fix_before = farkasfix::lambda_counter;
  EXPECT_TRUE(farkasfix::solve_pentails_arith_weak(prog_for({x}), 1, {"R"}, pents).empty());
  EXPECT_EQ(farkasfix::lambda_counter, fix_before);
  EXPECT_EQ(globals::names().lambdas, before);
}

TEST_F(Infer, TrivialModelsAreRuledOut) {
  // true |- R(x) is met by the all-zero template 0 >= 0; the solver front
  // demands a non-zero parameter coefficient, so R must mention x... and
  // then no inequality over x holds for every x.
  std::vector<pure_entail> pents = {
      cast::mk_pure_entail(cast::mk_true(globals::no_pos()), r_of({ev(x)}))};
  globals::farkas_iter_limit = 1;
  auto defs = farkas::solve_pentails_precise(prog_for({x}), std::nullopt, false, pents);
  ASSERT_EQ(defs.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<cast::RelUnknown>(defs[0].rel_body)) << cast::pr_rdefns(defs);
  // All-zero models give no distinctness condition.
  EXPECT_TRUE(cast::is_true_pf(
      farkas::mk_distinct_constr({{x, cast::mk_iconst(0)}, {y, cast::mk_iconst(0)}})));
}

TEST_F(Infer, PointerRelations) {
  var p = cast::mk_var("p", globals::typ_data("node"));
  var q = cast::mk_var("q", globals::typ_data("node"));
  // Weak: p != null |- R(p) gives the disequality with null.
  std::vector<pure_entail> weak = {cast::mk_pure_entail(cast::mk_neq_null_var(p), r_of({ev(p)}))};
  auto d1 = farkas::solve_pentails_precise(prog_for({p}), std::nullopt, false, weak);
  ASSERT_EQ(d1.size(), 1u);
  ASSERT_TRUE(std::holds_alternative<cast::RelKnown>(d1[0].rel_body)) << cast::pr_rdefns(d1);
  pure_form b1 = std::get<cast::RelKnown>(d1[0].rel_body).pf;
  EXPECT_TRUE(cast::eq_pf(b1, cast::mk_neq_null_var(p))) << cast::pr_pf(b1);
  // Strong: p = q |- R(p, q) gives the equality of the two pointers.
  std::vector<pure_entail> strong = {
      cast::mk_pure_entail(cast::mk_eq_var(p, q), r_of({ev(p), ev(q)}))};
  auto d2 = farkas::solve_pentails_precise(prog_for({p, q}), std::nullopt, true, strong);
  ASSERT_EQ(d2.size(), 1u);
  ASSERT_TRUE(std::holds_alternative<cast::RelKnown>(d2[0].rel_body)) << cast::pr_rdefns(d2);
  pure_form b2 = std::get<cast::RelKnown>(d2[0].rel_body).pf;
  EXPECT_EQ(puretp::check_imply(b2, cast::mk_eq_var(p, q)), globals::mvl::MvlTrue)
      << cast::pr_pf(b2);
  expect_valid(d2, strong);
}

TEST(Fprover, PointerCoefficientConstraints) {
  var c1 = cast::mk_var("c1", globals::typ_int()), c2 = cast::mk_var("c2", globals::typ_int());
  cast::unk_coes_rel u{"R", {{{c1, c2}, {}}}};
  EXPECT_EQ(fprover::gen_ptr_unk_coe_constr(template_::EqPtrT(), u).size(), 8u);
  cast::unk_coes_rel ub{"R", {{{c1}, {c2}}}};
  auto cs = fprover::gen_ptr_unk_coe_constr(template_::NePtrT(), ub);
  ASSERT_EQ(cs.size(), 7u);
  EXPECT_TRUE(cast::eq_pf(cs.back(), cast::mk_eq_exp(cast::mk_exp_var(c2), cast::mk_iconst(-1))));
  EXPECT_TRUE(cast::is_true_pf(fprover::mk_diff_cond({c1}, {c2})));
  EXPECT_THROW(fprover::mk_diff_cond({c1}, {c1, c2}), globals::InvalidArgument);
}

}  // namespace
