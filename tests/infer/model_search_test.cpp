// The model searches of the template engines end: after a bounded number of
// models, when a time limit strikes, and they swallow the system's own
// failures (counted) but never a fatal error. A coefficient the solver leaves
// out is 0, and no coefficient name reaches an inferred body.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/cast/cast.h"
#include "core/errors.h"
#include "core/lib_time.h"
#include "infer/absorbed.h"
#include "infer/farkas.h"
#include "infer/farkas_model.h"
#include "infer/farkasfix.h"
#include "infer/fprover.h"
#include "pure/puretp.h"

namespace {

using cast::exp;
using cast::pure_entail;
using cast::pure_form;
using cast::rel_defn;
using farkas::model;
using farkas::search_answer;
using globals::mvl;
using globals::var;

struct ModelSearch : ::testing::Test {
  var x = cast::mk_var("x", globals::typ_int());
  var k = cast::mk_var("R_c_1_0", globals::typ_int());
  int64_t saved_limit = farkas::model_search_limit;
  cast::program prog;
  std::vector<pure_entail> pents;

  // R(x) := x <= k with k unknown, and the entailment R(x) & x > 10^12 |- x > 0:
  // every model k below 10^12 keeps R satisfiable but makes the premise
  // unsatisfiable, so each model the search is offered is rejected.
  void SetUp() override {
    puretp::reset_cache();
    prog = cast::mk_program("p");
    cast::unk_coes_rel u{"R", {cast::unk_coes_conj{{}, {k}}}};
    pure_form body = cast::mk_rel_le(cast::mk_exp_var(x), cast::mk_exp_var(k));
    prog.prog_rel_defns.push_back(
        cast::mk_rel_defn("R", {x}, cast::RelTemplate{u, body, false}));
    pure_form rx = cast::mk_prel(cast::mk_rform("R", {cast::mk_exp_var(x)}));
    pure_form big = cast::mk_rel_lt(cast::mk_iconst(1000000000000), cast::mk_exp_var(x));
    pents = {cast::mk_pure_entail(cast::mk_pconj({rx, big}),
                                  cast::mk_rel_lt(cast::mk_iconst(0), cast::mk_exp_var(x)))};
  }
  void TearDown() override { farkas::model_search_limit = saved_limit; }

  // A solver that always has another model: k = 0, 1, 2, ...
  farkas::solver_fn endless(int64_t& asked) {
    return [this, &asked](const pure_form&) -> search_answer {
      model m{{k, cast::mk_iconst(asked)}};
      ++asked;
      return {mvl::MvlTrue, m};
    };
  }
};

TEST_F(ModelSearch, EndlessModelsStopAtTheLimit) {
  farkas::model_search_limit = 5;
  int64_t asked = 0;
  auto [st, m] = farkas::find_feasible_model(endless(asked), prog, pents,
                                             cast::mk_true(globals::no_pos()));
  EXPECT_EQ(st, mvl::MvlUnkn);
  EXPECT_TRUE(m.empty());
  EXPECT_EQ(asked, 5);

  asked = 0;
  auto [st2, m2] = farkasfix::find_feasible_model(endless(asked), prog, pents,
                                                  cast::mk_true(globals::no_pos()));
  EXPECT_EQ(st2, mvl::MvlUnkn);
  EXPECT_EQ(asked, 5);
}

TEST_F(ModelSearch, TimeLimitStopsTheSearch) {
  farkas::model_search_limit = std::numeric_limits<int64_t>::max();
  int64_t asked = 0;
  auto r = lib::timeout_opt(1, [&] {
    return farkas::find_feasible_model(endless(asked), prog, pents,
                                       cast::mk_true(globals::no_pos()));
  });
  EXPECT_FALSE(r.has_value());
  asked = 0;
  auto r2 = lib::timeout_opt(1, [&] {
    return farkasfix::find_feasible_model(endless(asked), prog, pents,
                                          cast::mk_true(globals::no_pos()));
  });
  EXPECT_FALSE(r2.has_value());
}

TEST_F(ModelSearch, FailuresAreCountedAndFatalErrorsPass) {
  const int64_t before = infer_failures::count();
  farkas::solver_fn failing = [](const pure_form&) -> search_answer {
    throw globals::Failure("solver died");
  };
  auto [st, m] = farkas::find_feasible_model(failing, prog, pents, cast::mk_true(globals::no_pos()));
  EXPECT_EQ(st, mvl::MvlUnkn);
  EXPECT_EQ(infer_failures::count(), before + 1);

  farkas::solver_fn fatal = [](const pure_form&) -> search_answer {
    throw globals::FatalError("broken invariant");
  };
  EXPECT_THROW(farkas::find_feasible_model(fatal, prog, pents, cast::mk_true(globals::no_pos())),
               globals::FatalError);
  EXPECT_EQ(infer_failures::count(), before + 1);
}

bool mentions(const pure_form& pf, const std::string& prefix) {
  for (const auto& v : cast::fv_pf(pf))
    if (v.name.rfind(prefix, 0) == 0) return true;
  return false;
}

TEST_F(ModelSearch, MissingCoefficientIsZero) {
  // R(x, y) under LinearT: R_c_1_0 + R_c_1_1*x + R_c_1_2*y >= 0.
  var y = cast::mk_var("y", globals::typ_int());
  cast::program p = cast::mk_program("p");
  p.prog_rel_defns.push_back(template_::mk_rdefn_dummy("R", {x, y}));
  p = farkas::gen_templ(template_::LinearT(), p, {"R"});
  std::vector<pure_entail> pe{cast::mk_pure_entail(
      cast::mk_rel_lt(cast::mk_iconst(0), cast::mk_exp_var(x)),
      cast::mk_prel(cast::mk_rform("R", {cast::mk_exp_var(x), cast::mk_exp_var(y)})))};
  // The model says nothing of R_c_1_0 and R_c_1_2.
  model m{{cast::mk_var("R_c_1_1", globals::typ_int()), cast::mk_iconst(1)}};
  for (bool fixed : {false, true}) {
    std::vector<rel_defn> rds = fixed ? farkasfix::sst_model_rels(false, p, pe, m)
                                      : farkas::sst_model_rels(false, p, pe, m);
    ASSERT_EQ(rds.size(), 1u);
    const pure_form& b = std::get<cast::RelKnown>(rds[0].rel_body).pf;
    EXPECT_FALSE(mentions(b, "R_c_")) << cast::pr_pf(b);
    // The body is 0 + 1*x + 0*y >= 0.
    pure_form want = cast::mk_rel_le(cast::mk_iconst(0), cast::mk_exp_var(x));
    EXPECT_EQ(puretp::check_imply(b, want), mvl::MvlTrue) << cast::pr_pf(b);
    EXPECT_EQ(puretp::check_imply(want, b), mvl::MvlTrue) << cast::pr_pf(b);
  }
}

TEST_F(ModelSearch, SolverModelsListEveryCoefficient) {
  // Nothing constrains the constant term; the model still gives it a value.
  cast::unk_coes_rel u{"R", {cast::unk_coes_conj{{cast::mk_var("R_c_1_1", globals::typ_int())},
                                                 {cast::mk_var("R_c_1_0", globals::typ_int())}}}};
  auto [st, m] = fprover::check_sat_and_get_opt_model(template_::LinearT(), {u},
                                                      cast::mk_true(globals::no_pos()));
  ASSERT_EQ(st, mvl::MvlTrue);
  bool has_base = false;
  for (const auto& [v, e] : m) has_base = has_base || v.name == "R_c_1_0";
  EXPECT_TRUE(has_base) << cast::pr_model(m);
}

}  // namespace
