// Evaluation under a valuation, where integers are mathematical: a value
// outside int64_t is no value, so nothing is concluded from it, and a model
// whose check would need one is never taken for a model or a counter-model
// on the strength of a wrapped number.
#include "prover/countermodel/evaluator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/cast/cast.h"
#include "core/globals_settings.h"
#include "prover/countermodel/budget.h"
#include "prover/countermodel/checker.h"
#include "prover/countermodel/countermodel.h"
#include "prover/program_fixture.h"

namespace {

using namespace cast;
using prover::countermodel::env_t;
using prover::countermodel::eval_exp;
using prover::countermodel::eval_pf;
using prover::countermodel::tv;

constexpr int64_t kMax = INT64_MAX;
constexpr int64_t kMin = INT64_MIN;
constexpr int64_t kC = 4611686018427387903;  // 2^62 - 1

var xv() {
  return mk_var("x", globals::typ_int());
}
exp X() {
  return mk_exp_var(xv());
}
exp K(int64_t n) {
  return mk_iconst(n);
}
// The node as given: the builders would fold or keep it in their own way.
exp raw(bin_op op, exp a, exp b) {
  return std::make_shared<const exp_node>(BinOp{op, std::move(a), std::move(b), globals::no_pos()});
}
exp term(int64_t coef, int64_t constant) {
  return std::make_shared<const exp_node>(
      LTerm{lterm{{{coef, xv()}}, constant}, globals::no_pos()});
}

TEST(Evaluator, ValuesOutsideTheRangeAreNoValues) {
  struct Case {
    const char* name;
    exp e;
    int64_t x;
    std::optional<int64_t> want;
  };
  const std::vector<Case> cases = {
      {"3x at c", term(3, 0), kC, std::nullopt},
      {"2x + 1 at c: exactly max", term(2, 1), kC, kMax},
      {"2x + 2 at c", term(2, 2), kC, std::nullopt},
      {"-2x - 2 at c: exactly min", term(-2, -2), kC, kMin},
      {"x + max at 1", term(1, kMax), 1, std::nullopt},
      {"x + x + x at c", raw(bin_op::Add, raw(bin_op::Add, X(), X()), X()), kC, std::nullopt},
      {"x + x at c fits", raw(bin_op::Add, X(), X()), kC, 2 * kC},
      {"0 - x at min", raw(bin_op::Sub, K(0), X()), kMin, std::nullopt},
      {"-1 - x at max: exactly min", raw(bin_op::Sub, K(-1), X()), kMax, kMin},
      {"x * x at 2^32", raw(bin_op::Mul, X(), X()), int64_t{1} << 32, std::nullopt},
      {"x * -1 at min", raw(bin_op::Mul, X(), K(-1)), kMin, std::nullopt},
      {"abs x at min", mk_abs(X()), kMin, std::nullopt},
      {"abs x at min + 1", mk_abs(X()), kMin + 1, kMax},
  };
  for (const Case& c : cases) EXPECT_EQ(eval_exp(c.e, {{"x", c.x}}), c.want) << c.name;
}

// An atom whose sides have no value is undetermined; a connective is still
// decided by its other members when they decide it whatever that atom is.
TEST(Evaluator, AnOverflowingAtomDecidesNothing) {
  const env_t at_c = {{"x", kC}};
  const pure_form three_x_positive = std::make_shared<const pure_form_node>(
      BinRel{bin_rel::Gt, term(3, 0), K(0), globals::no_pos()});
  const pure_form x_is_c = mk_eq_exp(X(), K(kC));
  const pure_form x_is_0 = mk_eq_exp(X(), K(0));
  EXPECT_EQ(eval_pf(three_x_positive, at_c), tv::Undet);
  EXPECT_EQ(eval_pf(mk_pneg(three_x_positive), at_c), tv::Undet);
  EXPECT_EQ(eval_pf(mk_pconj({three_x_positive, x_is_c}), at_c), tv::Undet);
  EXPECT_EQ(eval_pf(mk_pconj({three_x_positive, x_is_0}), at_c), tv::False);
  EXPECT_EQ(eval_pf(mk_pdisj({three_x_positive, x_is_c}), at_c), tv::True);
  EXPECT_EQ(eval_pf(mk_pdisj({three_x_positive, x_is_0}), at_c), tv::Undet);
}

const std::string c = std::to_string(kC);

// The checker leaves an atom it cannot evaluate to the solver, which
// computes on unbounded integers: at x = c, 3x > 0 holds and 3x < 0 does not.
TEST(Evaluator, TheCheckerDecidesOverflowingAtomsExactly) {
  globals::reset_settings();
  const auto src = program_fixture::search_tests::load(
      program_fixture::kLists + "data num { int val; };\n" +
      "checkentail emp & x + x + x > 0 |- emp;\n" + "checkentail emp & x + x + x < 0 |- emp;\n" +
      "checkentail p -> num{v} & v + v + v + " + c + " = 0 - 4 |- emp;\n");
  ASSERT_EQ(src.ents.size(), 3u);
  auto check = [&](size_t i, const prover::countermodel::heap_t& h, const env_t& env) {
    prover::countermodel::budget b = prover::countermodel::mk_budget(prover::kModelCheckSteps);
    return prover::countermodel::check_on_heap(src.prog, b, src.ents[i].ent_lhs, h, env);
  };
  EXPECT_EQ(check(0, {}, {{"x", kC}}), tv::True);
  EXPECT_EQ(check(1, {}, {{"x", kC}}), tv::False);
  // The field read off the cell makes 4c, which is not -4 (as 64 bits
  // wrapped would have it).
  prover::countermodel::heap_t h;
  h[1] = prover::model_cell{"num", {kC}};
  EXPECT_EQ(check(2, h, {{"p", 1}}), tv::False);
}

// The look for a counter-model: none for valid entailments whose numbers
// pass 2^63, and the real one where the right side fails over the integers.
TEST(Evaluator, CounterModelsAreJudgedOverTheIntegers) {
  globals::reset_settings();
  struct Case {
    std::string ent;
    bool invalid;
  };
  const std::vector<Case> cases = {
      {"emp & x = " + c + " |- emp & x + x + x > 0", false},
      {"emp & x = " + c + " |- emp & x + x + x + x != 0 - 4", false},
      {"x -> node{y} & n = " + c + " |- x -> node{y} & n + n + n > n", false},
      {"emp & x = " + c + " |- emp & x + x + x < 0", true},
      {"x -> node{y} & n = " + c + " |- x -> node{y} & n + n + n + n = 0 - 4", true},
  };
  std::string text = program_fixture::kLists;
  for (const Case& k : cases) text += "checkentail " + k.ent + ";\n";
  const auto src = program_fixture::search_tests::load(text);
  ASSERT_EQ(src.ents.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    prover::counter_model m;
    const bool found = prover::find_counter_model(
        src.prog, src.ents[i].ent_lhs, src.ents[i].ent_rhs, prover::kFullLook, false, &m);
    if (cases[i].invalid) {
      EXPECT_TRUE(found) << cases[i].ent;
    } else {
      EXPECT_FALSE(found) << cases[i].ent << ": " << prover::pr_counter_model(m);
    }
  }
}

}  // namespace
