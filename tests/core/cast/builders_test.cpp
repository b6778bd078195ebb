// The builders' normal shapes. Shapes are checked on the nodes themselves
// where the printed text would hide them (LTerm against IConst or Var,
// positions, shared nodes), and through the default printers elsewhere.
#include "core/cast/builders.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "cast_fixture.h"
#include "core/cast/defaults.h"
#include "core/cast/subst.h"
#include "core/cast/vars.h"
#include "core/checked_int.h"
#include "core/debug.h"
#include "core/globals.h"
#include "core/globals_report.h"

using namespace cast;
using namespace cast_fixture;
using globals::typ_data;
using globals::typ_int;

namespace {

// A position on the given line of t.sl spanning columns 0 to 4; the tests read back only its start
// line.
pos at_line(int64_t line) {
  return pos{globals::mk_lexpos("t.sl", line, 0, 0), globals::mk_lexpos("t.sl", line, 0, 4)};
}
int64_t line_of(const pos& p) {
  return p.start.line_num;
}

// The atom n = k made by mk_eq_iconst; distinct n and k give formulas that print apart.
pure_form eq(const std::string& n, int64_t k) {
  return mk_eq_iconst(X(n), k);
}
// Builds the node directly, skipping mk_pconj's flattening and constant dropping, so tests can
// give the builders nested input they would not make themselves. Its position is the default.
pure_form raw_conj(std::vector<pure_form> ms) {
  return std::make_shared<const pure_form_node>(PConj{std::move(ms), {}});
}
pure_form raw_disj(std::vector<pure_form> ms) {
  return std::make_shared<const pure_form_node>(PDisj{std::move(ms), {}});
}
// Like raw_conj, a star node that the builders have not flattened.
heap_form raw_star(heap_form a, heap_form b) {
  return std::make_shared<const heap_form_node>(HStar{std::move(a), std::move(b), {}});
}

// A data atom of the node type rooted at the variable root.
data_form pt(const std::string& root, std::vector<exp> args) {
  return mk_data_form(X(root), "node", std::move(args));
}
view_form ls(const std::string& a, const std::string& b) {
  return mk_view_form("ls", {X(a), X(b)});
}

// Variable names in order, for comparing quantifier lists.
std::vector<std::string> names(const std::vector<var>& vs) {
  std::vector<std::string> r;
  for (const auto& v : vs) r.push_back(v.name);
  return r;
}

// ---- expressions and linear terms ------------------------------------------------

TEST(BinOp, ConstantsFoldIntoALinearTermNotAConstant) {
  // 2 + 3 folds to an LTerm with no terms and constant 5, never to an IConst.
  exp five = mk_bin_op(bin_op::Add, C(2), C(3));
  auto* l = as<LTerm>(five);
  ASSERT_NE(l, nullptr);
  EXPECT_TRUE(l->lt.terms.empty());
  EXPECT_EQ(l->lt.constant, 5);

  // x - x cancels to an LTerm with no terms, printed as 0.
  exp zero = mk_bin_op(bin_op::Sub, X("x"), X("x"));
  ASSERT_TRUE(is<LTerm>(zero));
  EXPECT_EQ(pr_e(zero), "0");
}

TEST(BinOp, SingleVariableResultIsAVarAtTheOperationsPosition) {
  // x + 0 leaves one term with coefficient 1, which comes back as a Var at the position given to
  // mk_bin_op.
  exp r = mk_bin_op(bin_op::Add, X("x"), C(0), at_line(7));
  auto* v = as<Var>(r);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->v.name, "x");
  EXPECT_EQ(line_of(v->pos), 7);
}

TEST(BinOp, TermsAreOrderedByNameAndCoefficientsKept) {
  // Both operand orders print x+y, so the terms are kept sorted by name.
  exp a = mk_bin_op(bin_op::Add, X("y"), X("x"));
  exp b = mk_bin_op(bin_op::Add, X("x"), X("y"));
  ASSERT_TRUE(is<LTerm>(a));
  EXPECT_EQ(pr_e(a), "x+y");
  EXPECT_EQ(pr_e(b), "x+y");

  exp twice = mk_bin_op(bin_op::Mul, C(2), X("x"));
  auto* l = as<LTerm>(twice);
  ASSERT_NE(l, nullptr);
  ASSERT_EQ(l->lt.terms.size(), 1u);
  EXPECT_EQ(l->lt.terms[0].coef, 2);
  EXPECT_EQ(l->lt.constant, 0);

  // 2*x - y - 3, printed with the two-character multiplication sign.
  exp e = mk_bin_op(bin_op::Sub, mk_bin_op(bin_op::Sub, twice, X("y")), C(3));
  EXPECT_EQ(pr_e(e), "2\\*x-y-3");
  // A prefix sorts before the longer name.
  EXPECT_EQ(pr_e(mk_bin_op(bin_op::Add, X("x_1"), X("x"))), "x+x_1");
}

TEST(BinOp, ProductOfTwoVariablesKeepsBothAsLinearTerms) {
  // A product of two variables is not linear: the result is a Mul BinOp at the given position,
  // with each operand converted to an LTerm.
  exp r = mk_bin_op(bin_op::Mul, X("x"), X("y"), at_line(3));
  auto* m = as<BinOp>(r);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->op, bin_op::Mul);
  EXPECT_TRUE(is<LTerm>(m->lhs));
  EXPECT_TRUE(is<LTerm>(m->rhs));
  EXPECT_EQ(line_of(m->pos), 3);
}

TEST(BinOp, ProductRebuildsEachOperandWithItsOwnResidue) {
  exp div = std::make_shared<const exp_node>(BinOp{bin_op::Div, X("a"), X("b"), {}});
  exp e1 = std::make_shared<const exp_node>(BinOp{bin_op::Add, X("x"), div, at_line(1)});
  exp e2 = std::make_shared<const exp_node>(BinOp{bin_op::Add, X("y"), mk_null({}), at_line(2)});
  // Each operand has a linear part and a residue, the raw a/b or the null. The product keeps each
  // operand as an Add node with its own position and reuses the residue nodes rather than
  // rebuilding them.
  exp r = mk_bin_op(bin_op::Mul, e1, e2, at_line(9));
  auto* m = as<BinOp>(r);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(line_of(m->pos), 9);
  auto* o1 = as<BinOp>(m->lhs);
  auto* o2 = as<BinOp>(m->rhs);
  ASSERT_TRUE(o1 && o2);
  EXPECT_EQ(o1->op, bin_op::Add);
  EXPECT_EQ(line_of(o1->pos), 1);
  EXPECT_EQ(line_of(o2->pos), 2);
  EXPECT_SAME(o1->rhs, div);
  EXPECT_TRUE(is<NullConst>(o2->rhs));
  EXPECT_EQ(pr_e(r), "x+a/b*y+null");
}

TEST(BinOp, Division) {
  // By -1: the same as a product with -1.
  exp neg = mk_bin_op(bin_op::Div, X("x"), C(-1));
  auto* l = as<LTerm>(neg);
  ASSERT_NE(l, nullptr);
  ASSERT_EQ(l->lt.terms.size(), 1u);
  EXPECT_EQ(l->lt.terms[0].coef, -1);
  EXPECT_EQ(pr_e(neg), "-x");
  // Constants are not folded.
  exp d = mk_bin_op(bin_op::Div, C(6), C(3));
  ASSERT_TRUE(is<BinOp>(d));
  EXPECT_EQ(as<BinOp>(d)->op, bin_op::Div);
  // By 1: the dividend itself.
  exp x = X("x");
  EXPECT_SAME(mk_bin_op(bin_op::Div, x, C(1)), x);
  // A single-variable linear term built directly still comes back as a Var.
  exp raw = std::make_shared<const exp_node>(LTerm{lterm{{{1, vi("z")}}, 0}, at_line(4)});
  exp back = mk_bin_op(bin_op::Div, raw, C(1), at_line(5));
  ASSERT_TRUE(is<Var>(back));
  EXPECT_EQ(line_of(as<Var>(back)->pos), 0);
  // Only the literal constant 0 is caught.
  exp by_zero_term = mk_bin_op(bin_op::Div, X("x"), mk_bin_op(bin_op::Sub, X("y"), X("y")));
  EXPECT_TRUE(is<BinOp>(by_zero_term));
}

TEST(BinOp, DivisionByConstantZeroIsFatal) {
  // The message puts each operand's printed text right after "e1" and after "e2: ".
  EXPECT_EQ(fatal_text([] { mk_bin_op(bin_op::Div, X("x"), C(0)); }),
            "mk_bin_op: Div by 0: e1x, e2: 0");
}

// Inside a command the same zero divisor, made by a substitution of
// well-formed input, ends that command only: its own exception, which no
// handler of the system's failures takes for one of them.
TEST(BinOp, ZeroDivisorMadeWhileACommandRunsIsItsOwnException) {
  const exp quotient = mk_bin_op(bin_op::Div, X("x"), X("y"));
  const subst y_is_0{{vi("y"), C(0)}};
  // SystemError is caught first. A ZeroDivisor that was also a SystemError would therefore report
  // a system failure and fail these expectations.
  auto raised = [&](auto&& body) -> std::string {
    try {
      body();
    } catch (const globals::SystemError&) {
      return "a system failure";
    } catch (const globals::ZeroDivisor& z) {
      return z.message();
    }
    return "nothing";
  };
  {
    // While this object lives, a zero divisor throws globals::ZeroDivisor instead of ending the
    // run.
    zero_divisor_scope command;
    EXPECT_EQ(raised([&] { subst_exp(y_is_0, quotient); }), "mk_bin_op: Div by 0: e1x, e2: 0");
    EXPECT_EQ(raised([&] {
                // The message shows the dividend after substitution, 7, not x.
                subst_exp({{vi("x"), C(7)}, {vi("y"), C(0)}}, quotient);
              }),
              "mk_bin_op: Div by 0: e17, e2: 0");
    { zero_divisor_scope nested; }
    // The inner scope gave back the setting of the outer one.
    EXPECT_EQ(raised([] { mk_bin_op(bin_op::Div, X("z"), C(0)); }),
              "mk_bin_op: Div by 0: e1z, e2: 0");
  }
  // Outside every command (the reader) it is fatal again.
  EXPECT_EQ(fatal_text([&] { subst_exp(y_is_0, quotient); }), "mk_bin_op: Div by 0: e1x, e2: 0");
}

TEST(BinOpDeathTest, DivisionByZeroEndsTheRunWithTheErrorLine) {
  // EXPECT_EXIT runs the body in a child process, under run_guarded, and passes run_guarded's
  // result to std::exit. The child must exit with code 1 and print the error line.
  EXPECT_EXIT(std::exit(globals::run_guarded([] {
                mk_bin_op(bin_op::Div, X("y"), C(0));
                return 0;
              })),
              testing::ExitedWithCode(1), "Error: mk_bin_op: Div by 0: e1y, e2: 0");
}

TEST(LinearTerms, ConversionAndArithmetic) {
  // A null constant has no linear part: no terms, constant 0, and the null itself as the residue.
  auto [lt, res] = convert_exp_to_lterm(mk_null({}));
  EXPECT_TRUE(lt.terms.empty());
  EXPECT_EQ(lt.constant, 0);
  ASSERT_TRUE(res.has_value());
  EXPECT_TRUE(is<NullConst>(*res));

  // Only the subtrahend has a residue: 0 minus it.
  exp sub = std::make_shared<const exp_node>(BinOp{bin_op::Sub, X("x"), mk_null({}), {}});
  auto [lt2, res2] = convert_exp_to_lterm(sub);
  ASSERT_TRUE(res2.has_value());
  // The residue is rebuilt as 0 - null, while x stays in the linear part.
  EXPECT_EQ(pr_e(*res2), "0-null");
  EXPECT_EQ(pr_lt(lt2), "x");

  // A constant factor scales the residue: 1 keeps it, 0 drops it.
  exp mx = mk_func(func::Max, {X("a"), X("b")});
  auto mul = [&](int64_t c) {
    return convert_exp_to_lterm(std::make_shared<const exp_node>(BinOp{bin_op::Mul, C(c), mx, {}}));
  };
  // Factor 1 returns the max node itself, factor 0 drops the residue, and factor 3 builds a new
  // product.
  EXPECT_SAME(*mul(1).second, mx);
  EXPECT_FALSE(mul(0).second.has_value());
  EXPECT_EQ(pr_e(*mul(3).second), "3*max(a,b)");

  // A zero factor clears both the terms and the constant.
  EXPECT_TRUE(mk_mult_lterm(0, lterm{{{4, vi("x")}}, 9}).terms.empty());
  EXPECT_EQ(mk_mult_lterm(0, lterm{{{4, vi("x")}}, 9}).constant, 0);

  // Same name, different types: one term, the first operand's variable kept.
  lterm s = mk_add_lterm(lterm{{{1, vi("x")}}, 0}, lterm{{{1, vp("x")}}, 0});
  ASSERT_EQ(s.terms.size(), 1u);
  EXPECT_EQ(s.terms[0].coef, 2);
  // The variable kept is the first operand's, which has type Int.
  EXPECT_EQ(s.terms[0].v.type.kind, globals::typ_kind::Int);
  // s - s cancels every term.
  EXPECT_TRUE(mk_subt_lterm(s, s).terms.empty());

  // No sum or product wraps: a number outside int64_t is an overflow.
  int64_t big = std::numeric_limits<int64_t>::max();
  EXPECT_THROW(mk_add_lterm(lterm{{}, big}, lterm{{}, 1}), checked::Overflow);
  EXPECT_THROW(mk_add_lterm(lterm{{{big, vi("x")}}, 0}, lterm{{{1, vi("x")}}, 0}),
               checked::Overflow);
  EXPECT_THROW(mk_mult_lterm(-1, lterm{{}, std::numeric_limits<int64_t>::min()}),
               checked::Overflow);
  EXPECT_THROW(mk_subt_lterm(lterm{{}, -2}, lterm{{}, big}), checked::Overflow);
  // -1 - (2^63 - 1) is exactly -2^63, the least int64_t, so it folds without overflow.
  EXPECT_EQ(mk_subt_lterm(lterm{{}, -1}, lterm{{}, big}).constant,
            std::numeric_limits<int64_t>::min());

  // A term without variables is an LTerm, never an IConst.
  EXPECT_TRUE(is<LTerm>(mk_lterm_exp(lterm{{}, 4})));
  // One variable with coefficient 1 becomes a Var, while a coefficient of 2 keeps the LTerm.
  EXPECT_TRUE(is<Var>(mk_lterm_exp(lterm{{{1, vi("x")}}, 0})));
  EXPECT_TRUE(is<LTerm>(mk_lterm_exp(lterm{{{2, vi("x")}}, 0})));
  // exp_zero is an IConst 0 and gives the same node on every call.
  auto* z = as<IConst>(exp_zero());
  ASSERT_NE(z, nullptr);
  EXPECT_EQ(z->value, 0);
  EXPECT_SAME(exp_zero(), exp_zero());
}

// ---- integers are mathematical ----------------------------------------------------

// The value of an expression of +, - and * over integer constants, linear
// terms and variables, in 128-bit arithmetic: wide enough for every value
// below, and sharing nothing with the builders it judges.
__int128 value(const exp& e, const std::map<std::string, int64_t>& env) {
  if (auto* c = as<IConst>(e)) return c->value;
  if (auto* v = as<Var>(e)) return env.at(v->v.name);
  if (auto* l = as<LTerm>(e)) {
    __int128 s = l->lt.constant;
    for (const auto& t : l->lt.terms) s += static_cast<__int128>(t.coef) * env.at(t.v.name);
    return s;
  }
  auto* b = as<BinOp>(e);
  // Any other node, NullConst and Func included, throws, so a case cannot pass on an expression
  // this function does not judge.
  if (b == nullptr) throw std::logic_error("value: not an arithmetic expression");
  const __int128 x = value(b->lhs, env), y = value(b->rhs, env);
  switch (b->op) {
    case bin_op::Add:
      return x + y;
    case bin_op::Sub:
      return x - y;
    case bin_op::Mul:
      return x * y;
    // Division throws too, so the case that divides by -1 passes only when the builders turned it
    // into a product.
    case bin_op::Div:
      break;
  }
  throw std::logic_error("value: division");
}

constexpr int64_t kC = 4611686018427387903;  // 2^62 - 1, the largest decimal literal
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

// x + c + c + c + c, folded the way the front end folds it: one operation
// at a time, left to right.
exp chain(const exp& first, bin_op op, int64_t k, int times) {
  exp e = first;
  for (int i = 0; i < times; ++i) e = mk_bin_op(op, e, C(k));
  return e;
}

// Each result denotes the exact value of the operation: folded when that
// value fits, kept as an operation when a fold would leave int64_t.
TEST(BinOp, FoldsExactlyOrNotAtAll) {
  struct Case {
    const char* name;
    exp e;          // what the builders made
    __int128 want;  // its value under x = 1, y = -3, mathematically
    bool folded;    // a single linear term (or variable)
  };
  // Worked bounds, with 2^63 - 1 the int64_t maximum. c + c = 2^63 - 2 fits, so it folds, and so
  // does x + 2c. A third c gives 3c = 2^63 + 2^62 - 3, which does not fit, so the chain stops
  // folding. 3 * c overflows the same way, and 4c, as the coefficient of x, does too. -1 - max is
  // exactly min, and 0 - min is 2^63.
  const __int128 c = kC;
  const std::vector<Case> cases = {
      {"c + c fits", mk_bin_op(bin_op::Add, C(kC), C(kC)), 2 * c, true},
      {"x + c + c + c + c", chain(X("x"), bin_op::Add, kC, 4), 1 + 4 * c, false},
      {"x - c - c - c", chain(X("x"), bin_op::Sub, kC, 3), 1 - 3 * c, false},
      {"x + c + c stays folded", chain(X("x"), bin_op::Add, kC, 2), 1 + 2 * c, true},
      {"max + 1", mk_bin_op(bin_op::Add, C(kMax), C(1)), static_cast<__int128>(kMax) + 1, false},
      {"min - 1", mk_bin_op(bin_op::Sub, C(kMin), C(1)), static_cast<__int128>(kMin) - 1, false},
      {"0 - min", mk_bin_op(bin_op::Sub, C(0), C(kMin)), -static_cast<__int128>(kMin), false},
      {"-1 - max is min", mk_bin_op(bin_op::Sub, C(-1), C(kMax)), kMin, true},
      {"3 * c", mk_bin_op(bin_op::Mul, C(3), C(kC)), 3 * c, false},
      {"4 * x + 4 with x scaled by c",
       mk_bin_op(bin_op::Add, mk_bin_op(bin_op::Mul, C(4), mk_bin_op(bin_op::Mul, C(kC), X("x"))),
                 C(4)),
       4 * c + 4, false},
      {"min * -1 of a term", mk_bin_op(bin_op::Mul, C(-1), mk_bin_op(bin_op::Mul, C(kMin), X("x"))),
       -static_cast<__int128>(kMin), false},
      // (x + min) / -1 is max at x = 1, but its constant -min is not a number
      {"x + min divided by -1",
       mk_bin_op(bin_op::Div, mk_bin_op(bin_op::Add, X("x"), C(kMin)), C(-1)),
       -(1 + static_cast<__int128>(kMin)), false},
      {"overflowed part plus more terms",
       mk_bin_op(bin_op::Sub, chain(X("x"), bin_op::Add, kC, 3),
                 mk_bin_op(bin_op::Mul, C(2), X("y"))),
       1 + 3 * c + 6, false},
      {"an overflowed part cancelled",
       mk_bin_op(bin_op::Sub, chain(X("x"), bin_op::Add, kC, 3), chain(X("x"), bin_op::Add, kC, 3)),
       0, false},
  };
  // With y = -3, the case that subtracts 2*y adds 6, as its expected value shows.
  const std::map<std::string, int64_t> env = {{"x", 1}, {"y", -3}};
  for (const Case& k : cases) {
    // The 128-bit values are compared inside EXPECT_TRUE because the standard streams cannot print
    // __int128, which EXPECT_EQ would need to do on a mismatch.
    EXPECT_TRUE(value(k.e, env) == k.want) << k.name << ": " << pr_e(k.e);
    // A case counts as folded when the whole result is an LTerm or a Var.
    EXPECT_EQ(is<LTerm>(k.e) || is<Var>(k.e), k.folded) << k.name << ": " << pr_e(k.e);
  }
}

// The linear part of an operation that cannot be folded is none: the
// operation is the residue, whole.
TEST(LinearTerms, AnOverflowingOperationIsAResidue) {
  // This is max + x built raw; folding it with 1 would need the constant 2^63.
  exp big = raw_e(BinOp{bin_op::Add, C(kMax), X("x"), {}});
  exp e = raw_e(BinOp{bin_op::Add, big, C(1), {}});
  auto [lt, res] = convert_exp_to_lterm(e);
  EXPECT_TRUE(lt.terms.empty());
  EXPECT_EQ(lt.constant, 0);
  ASSERT_TRUE(res.has_value());
  // The residue is e itself, the same node, not a copy.
  EXPECT_SAME(*res, e);
  // Its parts that fit still fold around it.
  auto [lt2, res2] = convert_exp_to_lterm(raw_e(BinOp{bin_op::Add, e, X("y"), {}}));
  // y folds into the linear part while the overflowing e stays the residue.
  EXPECT_EQ(pr_lt(lt2), "y");
  ASSERT_TRUE(res2.has_value());
  EXPECT_SAME(*res2, e);
}

// Substitution folds through the same builders: a value put into a linear
// term never wraps.
TEST(BinOp, SubstitutionFoldsExactly) {
  const exp three_x = mk_bin_op(bin_op::Mul, C(3), X("x"));
  const exp four_x_plus_4 = mk_bin_op(bin_op::Add, mk_bin_op(bin_op::Mul, C(4), X("x")), C(4));
  const std::map<std::string, int64_t> none;
  const __int128 c = kC;
  struct Case {
    exp e;
    int64_t x;
    __int128 want;
  };
  // x = c pushes both 3x and 4x + 4 past int64_t. x = -c - 1 = -2^62 makes 4x + 4 = -2^64 + 4. The
  // last case, 3 * 5, folds normally.
  const std::vector<Case> cases = {
      {three_x, kC, 3 * c},
      {three_x, -kC, -3 * c},
      {four_x_plus_4, kC, 4 * c + 4},
      {four_x_plus_4, -kC - 1, -4 * (c + 1) + 4},
      {three_x, 5, 15},
  };
  for (const Case& k : cases) {
    // The result is judged only by its value, whatever shape the substitution leaves.
    exp r = subst_exp({{vi("x"), C(k.x)}}, k.e);
    EXPECT_TRUE(value(r, none) == k.want) << pr_e(k.e) << " at x = " << k.x << ": " << pr_e(r);
  }
}

TEST(Tracing, TracedBuildersShowTheirInputsAndResults) {
  // Tracing is global: only builders whose names match the regex print. The flags are reset before
  // any expectation, so a failing one cannot leave tracing on for later tests.
  debug::trace = true;
  debug::trace_by_regex = true;
  debug::trace_regex = "convert_exp|mk_pconj";
  testing::internal::CaptureStdout();
  exp r = mk_bin_op(bin_op::Add, X("x"), mk_null({}));
  pure_form c = mk_pconj({mk_eq_var(vi("a"), vi("b")), mk_true({})});
  std::string out = testing::internal::GetCapturedStdout();
  debug::trace = false;
  debug::trace_by_regex = false;
  debug::trace_regex.clear();
  EXPECT_EQ(pr_e(r), "x+null");
  EXPECT_EQ(pr_pf(c), "a=b");
  EXPECT_NE(out.find("=== Input: x\n"), std::string::npos) << out;
  // Each operand of the addition is converted: x gives x with no residue, and null gives 0 with
  // null as the residue.
  EXPECT_NE(out.find("### Result: x, None\n"), std::string::npos) << out;
  EXPECT_NE(out.find("### Result: 0, Some null\n"), std::string::npos) << out;
  EXPECT_NE(out.find("=== Input: [a=b, true]\n"), std::string::npos) << out;
  EXPECT_NE(out.find("### Result: a=b\n"), std::string::npos) << out;
  // mk_bin_op does not match the regex, so none of its own lines appear.
  EXPECT_EQ(out.find("mk_bin_op#"), std::string::npos) << out;
}

TEST(Functions, AbsOfAVariable) {
  exp a = mk_abs_var(vi("x"), at_line(2));
  auto* f = as<Func>(a);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->fn, func::Abs);
  ASSERT_EQ(f->args.size(), 1u);
  // The argument built from the variable carries the position passed in.
  EXPECT_EQ(line_of(pos_of_exp(f->args[0])), 2);
  EXPECT_EQ(pr_e(a), "abs(x)");
}

// ---- pure formulas -----------------------------------------------------------------

TEST(PureBuilders, ConjunctionAndDisjunctionShapes) {
  pure_form a = eq("x", 1), b = eq("y", 2), c = eq("z", 3);
  pure_form t = mk_true({}), f = mk_false({});
  struct Case {
    const char* what;
    pure_form got;
    std::string text;
  };
  // Members are read in order. In a conjunction, false after a gives false, but false before a is
  // kept as a member; in a disjunction, true behaves the same way. A nested disjunction of one
  // member is unwrapped, and a nested conjunction inside a disjunction prints before a.
  std::vector<Case> cases = {
      {"conj []", mk_pconj({}), "true"},
      {"disj []", mk_pdisj({}), "false"},
      {"conj [a; false]", mk_pconj({a, f}), "false"},
      {"conj [false; a]", mk_pconj({f, a}), "false & x=1"},
      {"conj [true; a; b]", mk_pconj({t, a, b}), "x=1 & y=2"},
      {"conj [a; PConj [b; c]; true]", mk_pconj({a, raw_conj({b, c}), t}), "x=1 & y=2 & z=3"},
      {"conj [PConj [a; b]; c]", mk_pconj({raw_conj({a, b}), c}), "x=1 & y=2 & z=3"},
      {"conj [a; PDisj [b]]", mk_pconj({a, raw_disj({b})}), "x=1 & y=2"},
      {"conj [a; PDisj [b; c]]", mk_pconj({a, raw_disj({b, c})}), "x=1 & (y=2 | z=3)"},
      {"disj [a; PConj [b; c]]", mk_pdisj({a, raw_conj({b, c})}), "(y=2 & z=3) | x=1"},
      {"disj [a; PConj [b]]", mk_pdisj({a, raw_conj({b})}), "x=1 | y=2"},
      {"disj [a; true]", mk_pdisj({a, t}), "true"},
      {"disj [true; a]", mk_pdisj({t, a}), "true | x=1"},
      {"disj [PDisj [a; b]; false; c]", mk_pdisj({raw_disj({a, b}), f, c}), "x=1 | y=2 | z=3"},
      {"impl a b", mk_pimpl(a, b), "x!=1 | y=2"},
  };
  for (const auto& k : cases) EXPECT_EQ(pr_pf(k.got), k.text) << k.what;

  // Dropped members and one-member results give the member itself.
  EXPECT_SAME(mk_pconj({a, raw_disj({b, t})}), a);
  EXPECT_SAME(mk_pdisj({a, f}), a);
  EXPECT_SAME(mk_pconj({a}), a);
  // The nested members are flattened into three, and the conjunction takes the position passed to
  // it; an empty conjunction keeps its position as well.
  auto conj_node = mk_pconj({a, raw_conj({b, c}), t}, at_line(6));
  auto* conj = as<PConj>(conj_node);
  ASSERT_NE(conj, nullptr);
  EXPECT_EQ(conj->members.size(), 3u);
  EXPECT_EQ(line_of(conj->pos), 6);
  EXPECT_EQ(line_of(pos_of_pf(mk_pconj({}, at_line(8)))), 8);
}

TEST(PureBuilders, ComparisonsAndNegation) {
  exp a = X("a"), b = X("b");
  // By default mk_rel_ge and mk_rel_gt rewrite to <= and < with the operands swapped; passing
  // false keeps the operator as written.
  EXPECT_EQ(pr_pf(mk_rel_ge(a, b)), "b<=a");
  EXPECT_EQ(pr_pf(mk_rel_ge(a, b, {}, false)), "a>=b");
  EXPECT_EQ(pr_pf(mk_rel_gt(a, b)), "b<a");
  EXPECT_EQ(pr_pf(mk_rel_lt(a, b)), "a<b");
  EXPECT_EQ(pr_pf(mk_neq_null(a)), "a!=null");
  EXPECT_TRUE(is<BinRel>(mk_neq_null(a)));
  EXPECT_EQ(pr_pf(mk_neq_iconst_var(vi("a"), -2)), "a!=-2");
  EXPECT_EQ(pr_pf(mk_eq_var(vi("a"), vi("b"))), "a=b");

  pure_form gt = mk_rel_gt(X("x"), X("y"), at_line(4), false);
  // Negating x > y gives x <= y at the position of the negated relation.
  pure_form le = mk_pneg(gt);
  EXPECT_EQ(pr_pf(le), "x<=y");
  EXPECT_EQ(line_of(pos_of_pf(le)), 4);
  struct Flip {
    bin_rel from, to;
  };
  for (auto [from, to] : {Flip{bin_rel::Lt, bin_rel::Ge}, Flip{bin_rel::Le, bin_rel::Gt},
                          Flip{bin_rel::Gt, bin_rel::Le}, Flip{bin_rel::Ge, bin_rel::Lt},
                          Flip{bin_rel::Eq, bin_rel::Ne}, Flip{bin_rel::Ne, bin_rel::Eq}}) {
    // Each relation flips to its complement and keeps the same operand nodes.
    auto r_node = mk_pneg(mk_bin_rel(from, a, b, {}, false));
    auto* r = as<BinRel>(r_node);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->rel, to);
    EXPECT_SAME(r->lhs, a);
  }

  // Negating true gives the BConst false at the constant's position, not at the one given to
  // mk_pneg.
  pure_form f = mk_pneg(mk_true(at_line(2)), at_line(3));
  ASSERT_TRUE(is<BConst>(f));
  EXPECT_FALSE(as<BConst>(f)->value);
  EXPECT_EQ(line_of(pos_of_pf(f)), 2);

  pure_form n = mk_pneg(mk_prel(mk_rform("R", {a})));
  // A negated relation atom stays a PNeg, and negating it again wraps it instead of cancelling.
  pure_form nn = mk_pneg(n);
  ASSERT_TRUE(is<PNeg>(nn));
  EXPECT_SAME(as<PNeg>(nn)->body, n);
}

TEST(PureBuilders, QuantifiersBindOnlyWhatOccursAndMerge) {
  pure_form p = mk_rel_lt(X("y"), X("z"));
  // x does not occur in p, so no quantifier is made and p itself comes back.
  EXPECT_SAME(mk_pexists({vi("x")}, p), p);

  pure_form inner = std::make_shared<const pure_form_node>(PExists{{vi("z")}, p, at_line(5)});
  // x is dropped as unused and y merges with the inner z. The result takes the inner quantifier's
  // position.
  pure_form merged = mk_pexists({vi("x"), vi("y")}, inner, at_line(1));
  auto* q = as<PExists>(merged);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(names(q->vars), (std::vector<std::string>{"y", "z"}));
  EXPECT_SAME(q->body, p);
  EXPECT_EQ(line_of(q->pos), 5);

  // Another kind of quantifier is not merged.
  pure_form all = mk_pforall({vi("z")}, p);
  auto e_node = mk_pexists({vi("y")}, all);
  auto* e = as<PExists>(e_node);
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(is<PForall>(e->body));

  pure_form eqxy = mk_eq_var(vi("x"), vi("y"));
  // Quantifiers nest in list order, the first outermost.
  EXPECT_EQ(pr_pf(mk_qform_pf({mk_qexists({vi("x")}), mk_qforall({vi("y")})}, eqxy)),
            "(exists x. (forall y. x=y))");
}

// ---- heap formulas and formulas ----------------------------------------------------

TEST(HeapBuilders, AtomListsAreSortedStablyAndMerged) {
  heap_form h = mk_hform({pt("y", {C(1)}), pt("x", {C(2)})}, {ls("y", "z"), ls("a", "b")});
  // Data atoms print before view atoms, and each group is sorted: x before y, ls(a,b) before
  // ls(y,z).
  EXPECT_EQ(pr_hf(h), "x->node{2} * y->node{1} * ls(a,b) * ls(y,z)");

  // Equal atoms keep their input order (stable), duplicates are kept.
  data_form d1 = pt("x", {C(1)}), d2 = pt("x", {C(1)});
  auto a_node = mk_hform({d1, d2}, {});
  auto* a = as<HAtom>(a_node);
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->dfs.size(), 2u);
  EXPECT_SAME(a->dfs[0], d1);
  EXPECT_SAME(a->dfs[1], d2);
  // ...while mk_hstar_hatoms gathers them in reverse first.
  auto r_node = mk_hstar_hatoms({mk_hatom_df(d1), mk_hatom_df(d2)});
  auto* r = as<HAtom>(r_node);
  ASSERT_NE(r, nullptr);
  EXPECT_SAME(r->dfs[0], d2);
  EXPECT_SAME(r->dfs[1], d1);

  heap_form s = mk_hstar(mk_hform({pt("x", {}), pt("z", {})}, {}),
                         mk_hform({pt("w", {}), pt("x", {})}, {ls("a", "b")}), at_line(3));
  // The star merges both atom lists into one sorted list, keeping the duplicate x atom, and takes
  // the star's position.
  EXPECT_EQ(pr_hf(s), "w->node{} * x->node{} * x->node{} * z->node{} * ls(a,b)");
  EXPECT_EQ(line_of(pos_of_hf(s)), 3);
  // On equality the first operand's atom comes first.
  auto m_node = mk_hstar(mk_hform_df(d1), mk_hform_df(d2));
  auto* m = as<HAtom>(m_node);
  EXPECT_SAME(m->dfs[0], d1);

  // An empty atom list is still an HAtom, while starring no atoms gives HEmp.
  EXPECT_TRUE(is<HAtom>(mk_hform_has({})));
  EXPECT_TRUE(is<HEmp>(mk_hstar_hatoms({})));
  EXPECT_EQ(pr_hf(mk_hstar_hfs({mk_hform_vf(ls("b", "c")), mk_hform_vf(ls("a", "b"))})),
            "ls(a,b) * ls(b,c)");
}

TEST(HeapBuilders, StarsAreFlattenedAndWandsStayAlone) {
  heap_form a = mk_hform_df(pt("x", {}));
  heap_form b = mk_hform_vf(ls("y", "z"));
  heap_form st = raw_star(a, b);
  // emp is dropped from either side, and the other operand node comes back.
  EXPECT_SAME(mk_hstar(mk_hemp({}), st), st);
  EXPECT_SAME(mk_hstar(st, mk_hemp({})), st);
  // A raw star inside another star is flattened into one HAtom.
  heap_form flat = mk_hstar(mk_hform_df(pt("w", {})), st);
  ASSERT_TRUE(is<HAtom>(flat));
  EXPECT_EQ(pr_hf(flat), "w->node{} * x->node{} * ls(y,z)");
  EXPECT_TRUE(is<HAtom>(mk_hstar(st, raw_star(b, a))));

  heap_form w = mk_hwand(a, b);
  // A wand passes through a star with emp; starring it with anything else is fatal.
  EXPECT_SAME(mk_hstar(w, mk_hemp({})), w);
  EXPECT_EQ(fatal_text([&] { mk_hstar(w, a); }), "mh_hstar: handle HWand later");
  EXPECT_EQ(fatal_text([&] { mk_hstar(a, w); }), "mh_hstar: handle HWand later");
  EXPECT_EQ(fatal_text([&] { mk_hstar(w, w); }), "mh_hstar: handle HWand later");
}

TEST(FormulaBuilders, ExistentialsSplitBetweenHeapAndPurePart) {
  heap_form h = mk_hform_df(pt("x", {X("y")}));
  pure_form p = mk_rel_lt(X("z"), X("w"));
  formula base = mk_fbase(h, p, at_line(2));

  // z occurs only in the pure part, so the quantifier moves inside it and the result stays an
  // FBase.
  formula in_pure = mk_fexists({vi("z")}, base, at_line(9));
  auto* b = as<FBase>(in_pure);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(pr_f(in_pure), "x->node{y} & (exists z. z<w)");

  // q occurs nowhere and is dropped. y is in the heap and stays outside, and z goes into the pure
  // part.
  formula in_heap = mk_fexists({vi("q"), vi("y"), vi("z")}, base, at_line(9));
  auto* e = as<FExists>(in_heap);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(names(e->vars), (std::vector<std::string>{"y"}));
  EXPECT_EQ(line_of(e->pos), 2);  // the base's position
  EXPECT_EQ(pr_f(in_heap), "(exists y. x->node{y} & (exists z. z<w))");

  // When none of the variables occurs, the base itself comes back.
  EXPECT_SAME(mk_fexists({vi("q")}, base), base);

  // Merged into an inner existential, unchecked.
  formula merged = mk_fexists({vi("x")}, in_heap);
  auto* me = as<FExists>(merged);
  ASSERT_NE(me, nullptr);
  EXPECT_EQ(names(me->vars), (std::vector<std::string>{"x", "y"}));
  EXPECT_TRUE(is<FBase>(me->body));

  // Outside a universal.
  formula all = mk_fforall({vi("y")}, base);
  ASSERT_TRUE(is<FForall>(all));
  // The existential is placed over the universal, at its own position, not pushed inside.
  auto out_node = mk_fexists({vi("x")}, all, at_line(4));
  auto* out = as<FExists>(out_node);
  ASSERT_NE(out, nullptr);
  EXPECT_TRUE(is<FForall>(out->body));
  EXPECT_EQ(line_of(out->pos), 4);

  // The heap's free variables are bound over the whole base, and the pure-only ones inside the
  // pure part.
  EXPECT_EQ(pr_f(mk_fexists_all(base)), "(exists x,y. x->node{y} & (exists z,w. z<w))");
  // mk_qform binds without moving anything: z stays free and the pure part is unquantified.
  EXPECT_EQ(pr_f(mk_qform({mk_qforall({vi("w")}), mk_qexists({vi("y")})}, base)),
            "(forall w. (exists y. x->node{y} & z<w))");
}

TEST(FormulaBuilders, StarringUnderQuantifiers) {
  formula f1 = mk_fexists({vi("a")}, mk_fbase(mk_hform_df(pt("x", {X("a")})), eq("a", 1)));
  formula f2 = mk_fexists({vi("b")}, mk_fbase(mk_hform_df(pt("y", {X("b")})), eq("b", 2)));
  // Both quantifiers are kept, the second formula's outermost, and the heaps and pure parts are
  // joined under them.
  EXPECT_EQ(pr_f(mk_hstar_f_f(f1, f2)),
            "(exists b. (exists a. x->node{a} * y->node{b} & a=1 & b=2))");
  EXPECT_SAME(mk_hstar_fs({f1}), f1);
  EXPECT_EQ(pr_f(mk_hstar_fs({f1, f2})), pr_f(mk_hstar_f_f(f1, f2)));
  // An empty list is fatal.
  EXPECT_EQ(fatal_text([] { mk_hstar_fs({}); }), "mk_hstar_fs: expect at least 1 formula");

  // No renaming: the pure part is captured by the quantifier.
  formula cap = mk_hstar_f_pf(f1, eq("a", 5));
  EXPECT_EQ(pr_f(cap), "(exists a. x->node{a} & a=1 & a=5)");
  // The pure formula given first is still conjoined after a=1.
  EXPECT_EQ(pr_f(mk_hstar_pf_f(eq("c", 0), f1)), "(exists a. x->node{a} & a=1 & c=0)");

  // The added heap comes first among equal atoms.
  data_form d = pt("x", {X("a")});
  formula g = mk_hstar_f_df(f1, d);
  auto* atom = as<HAtom>(as<FBase>(as<FExists>(g)->body)->hf);
  ASSERT_NE(atom, nullptr);
  EXPECT_SAME(atom->dfs[0], d);
  // Starring true with a view atom leaves only the atom in print.
  EXPECT_EQ(pr_f(mk_hstar_f_vf(mk_ftrue({}), ls("u", "v"))), "ls(u,v)");
}

TEST(FormulaBuilders, BasesAndConstants) {
  formula t = mk_ftrue(at_line(5));
  auto* b = as<FBase>(t);
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(is<HEmp>(b->hf));
  EXPECT_EQ(line_of(pos_of_pf(b->pf)), 5);
  EXPECT_EQ(line_of(b->pos), 0);
  EXPECT_EQ(pr_f(t), "emp");
  EXPECT_EQ(pr_f(mk_ffalse({})), "emp & false");
  EXPECT_EQ(pr_f(mk_fpure(mk_eq_var(vi("x"), vi("y")))), "emp & x=y");
  EXPECT_EQ(pr_f(mk_fheap(mk_hform({pt("x", {X("y"), C(3)})}, {ls("y", "null")}))),
            "x->node{y,3} * ls(y,null)");
}

// ---- definitions, entailments, lemmas and programs ---------------------------------

TEST(Records, EntailmentIdentifiersShareOneCounter) {
  formula t = mk_ftrue({});
  entailment e1 = mk_entailment(t, t);
  pure_entail pe = mk_pure_entail(mk_true({}), mk_true({}));
  entailment e2 = mk_entailment(t, t, globals::proof_mode::InferAll, at_line(3));
  // One counter serves both kinds, so pe and e2 follow e1 in the order they were made.
  EXPECT_EQ(pe.pent_id, e1.ent_id + 1);
  EXPECT_EQ(e2.ent_id, e1.ent_id + 2);
  EXPECT_EQ(e1.ent_mode, globals::proof_mode::ProveEntail);
  EXPECT_EQ(e2.ent_mode, globals::proof_mode::InferAll);

  lemma lm = mk_lemma_ent("L1", e2, true, lemma_origin::Input);
  EXPECT_SAME(lm.lm_lhs, t);
  EXPECT_EQ(line_of(lm.lm_pos), 0);
  EXPECT_FALSE(lm.lm_unsafe);
  EXPECT_TRUE(lm.lm_inferred);
  EXPECT_EQ(lm.lm_origin, lemma_origin::Input);

  // The counter lemma's name is the decimal text of the number, sign included.
  EXPECT_EQ(mk_counter_lemma(-42, globals::mvl::MvlFalse, t, t).clm_name, "-42");
  EXPECT_EQ(mk_counter_lemma(7, globals::mvl::MvlFalse, t, t).clm_name, "7");
}

TEST(Records, DefinitionsStartWithTheirDefaults) {
  view_defn_case base{1, mk_ftrue({}), true};
  // Fields not passed take their defaults: not inlineable, no recursion type or direction, no
  // invariant, size 0.
  view_defn vd = mk_view_defn("p", {vi("x")}, {base, base}, at_line(2));
  EXPECT_EQ(vd.vd_name, "p");
  EXPECT_EQ(vd.vd_cases.size(), 2u);
  EXPECT_FALSE(vd.vd_inlineable);
  EXPECT_TRUE(is<VrtNone>(vd.vd_recur_type));
  EXPECT_EQ(vd.vd_recur_direction, view_recur_direction::VrdNone);
  EXPECT_FALSE(vd.vd_invariant.inv_all.has_value());
  EXPECT_EQ(vd.vd_min_size, 0);
  EXPECT_FALSE(vd.vd_empty_base_case);
  EXPECT_EQ(line_of(vd.vd_pos), 2);

  // An unknown relation gets an unknown body.
  rel_defn rd = mk_rel_defn_unknown("R", {vi("x")});
  EXPECT_TRUE(is<RelUnknown>(rd.rel_body));

  program prog = mk_program("prog");
  EXPECT_EQ(prog.prog_name, "prog");
  EXPECT_TRUE(prog.prog_commands.empty() && prog.prog_view_defns.empty() &&
              prog.prog_data_defns.empty() && prog.prog_rel_defns.empty() &&
              prog.prog_lemmas.empty());

  // A command and result pair, both of the unknown kind.
  auto [cmd, res] = mk_unknown_unit_test();
  EXPECT_TRUE(is<UnknownCommand>(cmd));
  EXPECT_TRUE(is<UnknownResult>(res));
  EXPECT_EQ(
      mk_lemma_template(mk_ftrue({}), mk_ftrue({}), globals::lemma_typ::LemmaConvert).lmt_kind,
      globals::lemma_typ::LemmaConvert);
}

}  // namespace
