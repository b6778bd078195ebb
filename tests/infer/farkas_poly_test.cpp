// Polynomial algebra and the conversion of pure formulas into it.
#include "infer/farkas_poly.h"

#include <gtest/gtest.h>

#include "core/cast/cast.h"
#include "core/errors.h"
#include "infer/farkas_constr.h"

namespace {

using namespace farkas;

// Builds an integer-typed variable. Every helper variable in this file is an integer unless it is
// built with a data type, as the pointer p below is.
var ivar(const std::string& n) {
  return cast::mk_var(n, globals::typ_int());
}
// Wraps the variable from ivar as an expression, so ev("x") and the var from ivar("x") have the
// same name and type, and conversions keyed by the variable list treat them as the same variable.
exp ev(const std::string& n) {
  return cast::mk_exp_var(ivar(n));
}

// The variable part of a monomial is a list of (variable, exponent) pairs. The empty part (a
// constant) sorts first, and variables with different names compare by name, so a sorts before ab.
TEST(Poly, OrderOfVariableParts) {
  var x = ivar("x"), y = ivar("y"), z = ivar("z"), a = ivar("a"), ab = ivar("ab");
  EXPECT_EQ(compare_term_var({}, {}), 0);
  EXPECT_LT(compare_term_var({}, {{x, 1}}), 0);
  // The test expects x^2 to sort after x.y, so the larger exponent of the shared first variable
  // decides before the longer list does.
  EXPECT_GT(compare_term_var({{x, 2}}, {{x, 1}, {y, 1}}), 0);
  EXPECT_LT(compare_term_var({{x, 1}, {y, 1}}, {{x, 1}, {z, 1}}), 0);
  EXPECT_LT(compare_term_var({{a, 1}}, {{ab, 1}}), 0);
  // product adds the exponents of a shared variable (x times x^2 gives x^3) and keeps variables
  // sorted whatever the argument order, so y times x prints as x.y.
  EXPECT_EQ(pr_tvar(product({{x, 1}}, {{x, 2}})), "x^3");
  EXPECT_EQ(pr_tvar(product({{y, 1}}, {{x, 1}})), "x.y");
}

// The empty fterm stands for zero: 2x plus -2x cancels to it, adding a zero constant gives it, and
// multiplying by it returns it.
TEST(Poly, SumsAndProducts) {
  var x = ivar("x");
  fterm two_x{{cast::mk_iconst(2), {{x, 1}}}};
  fterm minus_two_x{{cast::mk_iconst(-2), {{x, 1}}}};
  EXPECT_TRUE(sum(two_x, minus_two_x).empty());
  fterm one{term_of_int(1)};
  fterm px{{cast::mk_iconst(1), {{x, 1}}}};
  EXPECT_EQ(pr_fterm(sum(one, px)), "(1) + (1).x");
  EXPECT_TRUE(mk_add_fterm({term_of_int(0)}, {}).empty());
  fterm one_plus_x = sum(one, px);
  // Traced: (1 + x)(1 + x) collects the two cross products into one monomial 2.x, and the printout
  // lists the constant first, then rising powers of x.
  EXPECT_EQ(pr_fterm(mk_mul_fterm(one_plus_x, one_plus_x)), "(1) + (2).x + (1).x^2");
  EXPECT_TRUE(mk_mul_fterm(one_plus_x, {}).empty());
  EXPECT_EQ(pr_term({cast::mk_iconst(3), {{x, 1}, {ivar("y"), 2}}}), "(3).x.y^2");
  EXPECT_EQ(pr_fform({one, px}), "((1)) /\\ ((1).x)");
  EXPECT_EQ(pr_ents({}), "[]");
}

// Only variables in the given list become polynomial variables. Any other variable is folded into
// the coefficient expression of a monomial.
TEST(Poly, ConversionOfExpressions) {
  var x = ivar("x"), y = ivar("y");
  // A variable outside the list stays in the coefficient.
  term t = term_of_var({x}, y);
  EXPECT_TRUE(t.term_tvar.empty());
  EXPECT_EQ(cast::pr_exp(t.term_coe), "y");
  // 2x + 3y + 1 over [x]: constant monomial 3y + 1, then 2.x.
  exp e = cast::mk_bin_op(
      cast::bin_op::Add, cast::mk_bin_op(cast::bin_op::Mul, cast::mk_iconst(2), ev("x")),
      cast::mk_bin_op(cast::bin_op::Add,
                      cast::mk_bin_op(cast::bin_op::Mul, cast::mk_iconst(3), ev("y")),
                      cast::mk_iconst(1)));
  // Over [x], 2x + 3y + 1 gives two monomials. The constant one has coefficient 3y + 1 and sorts
  // first at index 0, and 2.x follows at index 1.
  fterm p = fterm_of_exp({x}, e);
  ASSERT_EQ(p.size(), 2u);
  EXPECT_TRUE(p[0].term_tvar.empty());
  EXPECT_EQ(cast::pr_exp(p[0].term_coe),
            cast::pr_exp(cast::mk_bin_op(
                cast::bin_op::Add, cast::mk_bin_op(cast::bin_op::Mul, cast::mk_iconst(3), ev("y")),
                cast::mk_iconst(1))));
  EXPECT_EQ(pr_term(p[1]), "(2).x");
  // Products of polynomial variables.
  EXPECT_EQ(pr_fterm(fterm_of_exp({x, y}, cast::mk_bin_op(cast::bin_op::Mul, ev("x"), ev("y")))),
            "(1).x.y");
  EXPECT_EQ(pr_fterm(fterm_of_exp({x}, cast::mk_bin_op(cast::bin_op::Mul, ev("x"), ev("x")))),
            "(1).x^2");
  // Unsupported expressions fail with the conversion's message.
  try {
    // A null expression has no polynomial form, so the conversion throws Failure. The rfind(...,
    // 0) == 0 check only tests that the message starts with the given prefix.
    fterm_of_exp({x}, cast::mk_null(globals::no_pos()));
    FAIL();
  } catch (const globals::Failure& f) {
    EXPECT_EQ(std::string(f.message()).rfind("fterm_of_exp: Unexpected exp ", 0), 0u);
  }
}

// norm_bin_rel_ineq rewrites a strict inequality into the form lhs >= 0. Over integers, x < y
// holds exactly when y - x - 1 >= 0, which the printout shows as (-1) + (-1).x + (1).y.
TEST(Poly, NormalisationIntoAtoms) {
  var x = ivar("x"), y = ivar("y");
  auto lt = norm_bin_rel_ineq(cast::bin_rel::Lt, ev("x"), ev("y"));
  auto* r = cast::as<cast::BinRel>(lt);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->rel, cast::bin_rel::Ge);
  EXPECT_TRUE(cast::is_zero_exp(r->rhs));
  EXPECT_EQ(pr_fterm(fterm_of_exp({x, y}, r->lhs)), "(-1) + (-1).x + (1).y");
  // x >= 0 is kept as it is; x > 5 becomes x - 6 >= 0.
  auto ge = norm_bin_rel_ineq(cast::bin_rel::Ge, ev("x"), cast::mk_iconst(0));
  EXPECT_TRUE(cast::eq_exp(cast::as<cast::BinRel>(ge)->lhs, ev("x")));
  // Traced: x > 5 holds exactly when x >= 6, so the left side becomes x - 6, printed as (-6) +
  // (1).x.
  auto gt = norm_bin_rel_ineq(cast::bin_rel::Gt, ev("x"), cast::mk_iconst(5));
  EXPECT_EQ(pr_fterm(fterm_of_exp({x}, cast::as<cast::BinRel>(gt)->lhs)), "(-6) + (1).x");
  // Equalities come back unchanged.
  auto eq = norm_bin_rel_ineq(cast::bin_rel::Eq, ev("x"), ev("y"));
  EXPECT_EQ(cast::as<cast::BinRel>(eq)->rel, cast::bin_rel::Eq);
  // x = y: a conjunction of two atoms; x != y: a disjunction of two atoms.
  auto pe = norm_p(cast::mk_eq_exp(ev("x"), ev("y")));
  EXPECT_EQ(pr_fform(fterm_of_pf({x, y}, pe)), "((0) + (1).x + (-1).y) /\\ ((0) + (-1).x + (1).y)");
  auto pn = norm_p(cast::mk_neq_exp(ev("x"), ev("y")));
  ASSERT_TRUE(cast::is<cast::PDisj>(pn));
  // x != null becomes x - 1 >= 0.
  var p = cast::mk_var("p", globals::typ_data("node"));
  // A non-null pointer becomes p - 1 >= 0, matching an encoding of null as 0. Converting true
  // gives no atoms, and converting false gives the single unsatisfiable atom -1 >= 0.
  auto nn = norm_p(cast::mk_neq_null_var(p));
  EXPECT_EQ(pr_fform(fterm_of_pf({p}, nn)), "((-1) + (1).p)");
  EXPECT_TRUE(fterm_of_pf({x}, cast::mk_true(globals::no_pos())).empty());
  EXPECT_EQ(pr_fform(fterm_of_pf({x}, cast::mk_false(globals::no_pos()))), "((-1))");
  // A relation instance passes norm_p and makes the conversion fail.
  auto rf = cast::mk_prel(cast::mk_rform("R", {ev("x")}));
  EXPECT_TRUE(cast::eq_pf(norm_p(rf), rf));
  EXPECT_THROW(fterm_of_pf({x}, rf), globals::Failure);
}

TEST(FarkasConstr, OneEntailmentWithoutUnknowns) {
  // Resetting the global lambda counter makes the multiplier names start at lmd_1 in this test,
  // whatever tests ran before.
  globals::names().lambdas = 0;
  var x = ivar("x");
  auto pent = cast::mk_pure_entail(
      cast::mk_rel_ge(ev("x"), cast::mk_iconst(0)),
      cast::mk_rel_ge(cast::mk_bin_op(cast::bin_op::Add, ev("x"), cast::mk_iconst(1)),
                      cast::mk_iconst(0)));
  auto fents = mk_fent(cast::mk_program("p"), pent);
  ASSERT_EQ(fents.size(), 1u);
  // The entailment x >= 0 |- x + 1 >= 0 yields two multipliers and four constraints. The inline
  // count reads these as one constraint per monomial (constant and x) and one per multiplier.
  auto [cs, lambdas] = gen_farkas_constr_fent(fents[0]);
  ASSERT_EQ(lambdas.size(), 2u);
  EXPECT_EQ(lambdas[0].name, "lmd_1");
  EXPECT_EQ(lambdas[1].name, "lmd_2");
  EXPECT_EQ(cs.size(), 4u);  // two monomials, two multipliers
  // x = y in the consequent gives two entailments.
  auto p2 =
      cast::mk_pure_entail(cast::mk_true(globals::no_pos()), cast::mk_eq_exp(ev("x"), ev("y")));
  EXPECT_EQ(mk_fent(cast::mk_program("p"), p2).size(), 2u);
  // The refutation form has one more, strictly positive multiplier.
  auto pf = mk_pfent(cast::mk_program("p"), pent);
  ASSERT_EQ(pf.size(), 1u);
  // The refutation form adds one multiplier to the count of atoms in pfent_form.
  auto [pcs, pl] = gen_farkas_constr_pfent(pf[0]);
  EXPECT_EQ(pl.size(), pf[0].pfent_form.size() + 1);
}

}  // namespace
