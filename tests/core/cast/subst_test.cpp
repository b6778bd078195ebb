/*
 * Tests substitution and renaming over expressions, pure formulas, heap forms and formulas, judged
 * by their printed text. Cases show that a replacement never falls under a quantifier: a clashing
 * bound variable gets a fresh numbered name, while a bound variable is never itself replaced. They
 * also show that arithmetic is normalised again after substitution, but not after renaming, and
 * that heap lists are not re-sorted. Fresh suffixes come from the global variable counter, so
 * cases reset it first. The fixture saves and restores that counter and the consistency flag,
 * which makes repeated old variables a FatalError.
 */
#include "core/cast/subst.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "cast_fixture.h"
#include "core/cast/builders.h"
#include "core/cast/defaults.h"
#include "core/cast/vars.h"
#include "core/globals.h"
#include "core/globals_report.h"

namespace {

using namespace cast;
using namespace cast_fixture;
using globals::typ_bool;
using globals::typ_data;
using globals::typ_int;

exp ei(int64_t n) {
  return mk_iconst(n);
}

// x->node{y}
formula points_to(const var& x, const var& y) {
  return mk_fheap(mk_hform_df(mk_data_form(ev(x), "node", {ev(y)})));
}

// Tests change the global counter and the consistency flag, so both are put back after each test
// to keep later tests' fresh names and error behaviour unchanged.
class SubstTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_consistent_ = globals::mode_consistent;
    saved_counter_ = globals::names().vars;
  }
  void TearDown() override {
    globals::mode_consistent = saved_consistent_;
    globals::names().vars = saved_counter_;
  }
  bool saved_consistent_ = false;
  int64_t saved_counter_ = 0;
};

// ---- substitution into expressions and pure formulas --------------------------

struct PfCase {
  // what labels each case in the failure message, because the table runs in a single loop.
  const char* what;
  subst s;
  pure_form pf;
  const char* expected;
};

TEST_F(SubstTest, PureFormulaTable) {
  var x = iv("x"), y = iv("y"), z = iv("z"), a = iv("a");
  pure_form ex_x_gt_z = raw_pf(PExists{{x}, rel(bin_rel::Gt, ev(x), ev(z)), globals::no_pos()});
  std::vector<PfCase> cases = {
      {"first pair decides", {{x, ei(1)}, {x, ei(2)}}, rel(bin_rel::Lt, ev(x), ev(y)), "1<y"},
      {"no folding to a constant", {{x, ei(1)}, {y, ei(2)}}, rel(bin_rel::Lt, ev(x), ev(y)), "1<2"},
      {"bound variable is not replaced", {{x, ev(y)}}, ex_x_gt_z, "(exists x. x>z)"},
      {"a replacement stays free: the bound name it meets is renamed",
       {{z, ev(x)}},
       ex_x_gt_z,
       "(exists x_1. x_1>x)"},
      {"a bound name met only by the replacement of an absent variable stays",
       {{y, ev(x)}},
       ex_x_gt_z,
       "(exists x. x>z)"},
      {"negation is rebuilt flipped",
       {{x, ev(a)}},
       raw_pf(PNeg{rel(bin_rel::Lt, ev(x), ev(y)), globals::no_pos()}),
       "a>=y"},
      {"conjunction is not flattened or simplified",
       {{x, ei(0)}},
       raw_pf(
           PConj{{mk_true(globals::no_pos()), rel(bin_rel::Eq, ev(x), ev(y))}, globals::no_pos()}),
       "true & 0=y"},
      {"relation instance arguments",
       {{x, ev(z)}},
       mk_prel(mk_rform("R", {ev(x), ei(1)})),
       "R(z,1)"},
  };
  for (const auto& c : cases) {
    // The counter is reset before every case, so each case's fresh names start at _1 regardless of
    // how many earlier cases renamed.
    globals::names().vars = 0;
    EXPECT_EQ(pr_pf(subst_pf(c.s, c.pf)), c.expected) << c.what;
  }
}

// What replaces a free variable never falls under a quantifier of the value,
// whether it comes by substitution or by renaming, in a pure formula or a
// formula, at any depth; the renamed quantifier keeps its own occurrences.
TEST_F(SubstTest, ReplacementsAreNeverCaptured) {
  var x = iv("x"), n = iv("n"), m = iv("m"), k = iv("k"), u = nv("u"), p = nv("p");
  // exists m. n = m + m & 5 < m, as an inferred invariant over the parameter n.
  pure_form even = raw_pf(PExists{{m},
                                  mk_pconj({rel(bin_rel::Eq, ev(n), mk_bin_op(bin_op::Add, ev(m),
                                                                              ev(m))),
                                            rel(bin_rel::Lt, ei(5), ev(m))}),
                                  globals::no_pos()});
  // forall k. exists m. m < n + k
  pure_form nested =
      raw_pf(PForall{{k},
                     raw_pf(PExists{{m},
                                    rel(bin_rel::Lt, ev(m), mk_bin_op(bin_op::Add, ev(n), ev(k))),
                                    globals::no_pos()}),
                     globals::no_pos()});
  // exists u. p->node{u} & u != x
  formula cell = raw_f(FExists{
      {u},
      mk_fbase(mk_hform_df(mk_data_form(ev(p), "node", {ev(u)})),
               rel(bin_rel::Ne, ev(u), ev(x)), globals::no_pos()),
      globals::no_pos()});
  struct Case {
    const char* what;
    std::string got;
    const char* expected;
  };
  // Each case resets the counter, so numbers like m_1 and k_1 depend only on that case.
  auto fresh = [] { globals::names().vars = 0; };
  std::vector<Case> cases;
  fresh();
  // n becomes m, so the bound m is renamed m_1, and the re-normalised m_1+m_1 prints as 2\\*m_1.
  cases.push_back({"substitution, pure", pr_pf(subst_pf({{n, ev(m)}}, even)),
                   "(exists m_1. m=2\\*m_1 & 5<m_1)"});
  fresh();
  cases.push_back({"renaming, pure", pr_pf(rename_var_pf({{n, m}}, even)),
                   "(exists m_1. m=2\\*m_1 & 5<m_1)"});
  fresh();
  cases.push_back({"an expression naming the bound variable", pr_pf(subst_pf({{n, mk_bin_op(
                       bin_op::Add, ev(m), ei(1))}}, even)),
                   "(exists m_1. m+1=2\\*m_1 & 5<m_1)"});
  fresh();
  cases.push_back({"the inner quantifier, under an outer one that meets nothing",
                   pr_pf(subst_pf({{n, ev(m)}}, nested)),
                   "(forall k. (exists m_1. m_1<k+m))"});
  fresh();
  cases.push_back({"both quantifiers", pr_pf(subst_pf({{n, mk_bin_op(bin_op::Add, ev(m), ev(k))}},
                                                      nested)),
                   "(forall k_1. (exists m_2. m_2<k+k_1+m))"});
  fresh();
  cases.push_back({"substitution, formula", pr_f(subst_f({{x, ev(u)}}, cell)),
                   "(exists u_1. p->node{u_1} & u_1!=u)"});
  fresh();
  // Both old variables map to u, which clashes with the bound u, so the binder becomes u_1
  // throughout its own body.
  cases.push_back({"renaming, formula", pr_f(rename_var_f({{x, u}, {p, u}}, cell)),
                   "(exists u_1. u->node{u_1} & u_1!=u)"});
  fresh();
  cases.push_back({"no clash, no renaming", pr_f(subst_f({{x, ev(k)}}, cell)),
                   "(exists u. p->node{u} & u!=k)"});
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
}

TEST_F(SubstTest, VariableTakesTheOccurrencePosition) {
  globals::pos p{globals::mk_lexpos("f.ss", 3, 0, 10), globals::mk_lexpos("f.ss", 3, 0, 12)};
  var x = iv("x");
  exp e = subst_exp({{x, ei(5)}}, mk_exp_var(x, p));
  ASSERT_TRUE(is<IConst>(e));
  EXPECT_EQ(as<IConst>(e)->value, 5);
  EXPECT_EQ(pos_of_exp(e).start.line_num, 3);
  EXPECT_EQ(pos_of_exp(e).end.char_offset, 12);
  // an unreplaced variable also comes back at the given position
  exp same = subst_var({}, x, p);
  EXPECT_EQ(pr_e(same), "x");
  EXPECT_EQ(pos_of_exp(same).start.char_offset, 10);
}

TEST_F(SubstTest, ArithmeticIsNormalisedAgain) {
  var x = iv("x"), y = iv("y"), b = iv("b");
  // 2*x + y + 3 as a linear term
  exp lt = raw_e(LTerm{lterm{{{2, x}, {1, y}}, 3}, globals::no_pos()});
  EXPECT_EQ(pr_e(subst_exp({{x, ev(b)}}, lt)), "2\\*b+y+3");
  // Replacing x by y merges the terms: 2\\*y+y+3 becomes 3\\*y+3. Likewise the raw x+1 folds to 3
  // once x is 2.
  EXPECT_EQ(pr_e(subst_exp({{x, ev(y)}}, lt)), "3\\*y+3");
  // x + 1 built raw folds to a constant once x is replaced
  exp sum = raw_e(BinOp{bin_op::Add, ev(x), ei(1), globals::no_pos()});
  EXPECT_EQ(pr_e(subst_exp({{x, ei(2)}}, sum)), "3");
  // renaming changes only names: no merging, no reordering
  EXPECT_EQ(pr_e(rename_var_exp({{x, y}}, lt)), "2\\*y+y+3");
  EXPECT_EQ(pr_e(rename_var_exp({{x, y}}, sum)), "y+1");
}

TEST_F(SubstTest, HeapListsAreNotSortedAgain) {
  var a = nv("a"), b = nv("b"), z = nv("z");
  heap_form hf =
      mk_hform({mk_data_form(ev(b), "node", {ev(a)}), mk_data_form(ev(a), "node", {})}, {});
  // The built list is already ordered a before b; after a is replaced by z, z stays first, so no
  // second sort happens.
  ASSERT_EQ(pr_hf(hf), "a->node{} * b->node{a}");
  EXPECT_EQ(pr_hf(subst_hf({{a, ev(z)}}, hf)), "z->node{} * b->node{z}");
}

TEST_F(SubstTest, FormulaQuantifiersShieldTheirVariables) {
  var x = nv("x"), u = nv("u"), w = nv("w");
  formula f = raw_f(FExists{{u}, points_to(x, u), globals::no_pos()});
  // u is bound, so both calls replace only the free x; w clashes with no binder, so no renaming
  // follows.
  EXPECT_EQ(pr_f(subst_f({{u, ev(w)}, {x, ev(w)}}, f)), "(exists u. w->node{u})");
  EXPECT_EQ(pr_f(rename_var_f({{u, w}, {x, w}}, f)), "(exists u. w->node{u})");
}

TEST_F(SubstTest, FilterKeepsOrder) {
  var x = iv("x"), y = iv("y"), z = iv("z");
  subst s = {{x, ei(1)}, {y, ei(2)}, {z, ei(3)}, {x, ei(4)}};
  // Every pair whose old variable is listed is dropped, including both x pairs, and the rest keep
  // their order.
  EXPECT_EQ(pr_substs(filter_substs(s, {x})), "[y->2, z->3]");
  EXPECT_EQ(pr_renamings(filter_renamings({{x, y}, {z, x}}, {z})), "[x->y]");
}

TEST_F(SubstTest, RenamedVariableTakesTheNewType) {
  var x = iv("x"), y = mk_var("y", typ_bool());
  var r = rename_var({{x, y}}, x);
  // The result takes the new variable's name and type, here Bool; a variable with no matching pair
  // keeps its Int type.
  EXPECT_EQ(r.name, "y");
  EXPECT_EQ(r.type.kind, globals::typ_kind::Bool);
  var same = rename_var({}, x);
  EXPECT_EQ(same.name, "x");
  EXPECT_EQ(same.type.kind, globals::typ_kind::Int);
}

// ---- fresh renaming -------------------------------------------------------------

TEST_F(SubstTest, PureFormulasNumberOuterQuantifiersFirst) {
  var x = iv("x"), y = iv("y");
  pure_form pf =
      raw_pf(PForall{{x},
                     raw_pf(PExists{{y}, rel(bin_rel::Lt, ev(x), ev(y)), globals::no_pos()}),
                     globals::no_pos()});
  // Starting from counter 4, pure formulas number the outer binder first (x_5, then y_6), and the
  // counter ends at the last number used.
  globals::names().vars = 4;
  EXPECT_EQ(pr_pf(rename_all_qvars_pf(pf)), "(forall x_5. (exists y_6. x_5<y_6))");
  EXPECT_EQ(globals::names().vars, 6);
}

TEST_F(SubstTest, FormulasNumberInnerQuantifiersFirst) {
  var x = nv("x"), y = nv("y");
  formula f = raw_f(
      FExists{{x}, raw_f(FExists{{y}, points_to(x, y), globals::no_pos()}), globals::no_pos()});
  globals::names().vars = 4;
  // From the same start, formulas number the inner binder first: y_5, then x_6.
  EXPECT_EQ(pr_f(rename_all_qvars(f)), "(exists x_6. (exists y_5. x_6->node{y_5}))");
}

TEST_F(SubstTest, GivenCounterIsUsedInsteadOfTheGlobalOne) {
  var x = iv("x"), a_3 = iv("a_3");
  pure_form pf = raw_pf(PExists{{x, a_3}, rel(bin_rel::Lt, ev(x), ev(a_3)), globals::no_pos()});
  globals::names().vars = 100;
  int64_t c = 6;
  // The given counter c is advanced from 6 to 8 while the global stays at 100. The old suffix of
  // a_3 is replaced rather than extended, giving a_8.
  EXPECT_EQ(pr_pf(rename_all_qvars_pf(pf, c)), "(exists x_7,a_8. x_7<a_8)");
  EXPECT_EQ(c, 8);
  EXPECT_EQ(globals::names().vars, 100);
}

TEST_F(SubstTest, EntailmentRenamesRightSideFirst) {
  var x = nv("x"), u = nv("u"), w = nv("w");
  formula lhs = raw_f(FExists{{u}, points_to(x, u), globals::no_pos()});
  formula rhs = raw_f(FExists{{w}, points_to(x, w), globals::no_pos()});
  globals::names().vars = 0;
  // The right side's binder is numbered first (w_1), then the left's (u_2), then the shared free x
  // (x_3). Only free variables appear in the returned renaming.
  auto [l, r, rn] = rename_all_var_entail(lhs, rhs);
  EXPECT_EQ(pr_f(l), "(exists u_2. x_3->node{u_2})");
  EXPECT_EQ(pr_f(r), "(exists w_1. x_3->node{w_1})");
  EXPECT_EQ(pr_renamings(rn), "[x->x_3]");
}

TEST_F(SubstTest, PureEntailmentAndSingleFormula) {
  var x = iv("x"), y = iv("y"), z = iv("z");
  pure_form lhs = raw_pf(PExists{{y}, rel(bin_rel::Lt, ev(x), ev(y)), globals::no_pos()});
  pure_form rhs = rel(bin_rel::Lt, ev(z), ev(x));
  globals::names().vars = 0;
  // Here the left binder comes first (y_1), then free x (x_2) and z (z_3), which the returned
  // renaming lists.
  auto [l, r, rn] = rename_all_var_entail_pure(lhs, rhs);
  EXPECT_EQ(pr_pf(l), "(exists y_1. x_2<y_1)");
  EXPECT_EQ(pr_pf(r), "z_3<x_2");
  EXPECT_EQ(pr_renamings(rn), "[x->x_2, z->z_3]");

  var n = nv("n"), m = nv("m");
  globals::names().vars = 10;
  // From counter 10 the binder gets m_11 and the free n gets n_12, and the renaming again holds
  // only the free variable.
  auto [f, rn2] = rename_all_var(raw_f(FExists{{m}, points_to(n, m), globals::no_pos()}));
  EXPECT_EQ(pr_f(f), "(exists m_11. n_12->node{m_11})");
  EXPECT_EQ(pr_renamings(rn2), "[n->n_12]");
}

// ---- consistency mode -------------------------------------------------------------

TEST_F(SubstTest, ConsistencyModeRejectsRepeatedNames) {
  var x = iv("x"), y = iv("y"), z = iv("z");
  subst twice = {{x, ei(1)}, {x, ei(2)}};
  // off: the first pair decides
  EXPECT_EQ(pr_e(subst_exp(twice, ev(x))), "1");
  globals::mode_consistent = true;
  // In consistency mode a repeated old variable throws FatalError. The message gives the whole
  // binding list, with different prefixes for substitutions and renamings.
  try {
    subst_exp(twice, ev(x));
    FAIL() << "expected a fatal error";
  } catch (const globals::FatalError& e) {
    EXPECT_EQ(e.message(), "debug: inconsistent substitution: [x->1, x->2]");
  }
  try {
    rename_var({{x, y}, {x, z}}, y);
    FAIL() << "expected a fatal error";
  } catch (const globals::FatalError& e) {
    EXPECT_EQ(e.message(), "proof_check_consistency: inconsistent renaming: [x->y, x->z]");
  }
  // only the old variables count
  EXPECT_EQ(rename_var({{x, y}, {z, y}}, z).name, "y");
}

// The run itself ends on an inconsistent binding list, with the "Error: " line.
TEST(SubstDeathTest, InconsistentBindingsEndTheRunWithTheErrorLine) {
  var x = iv("x"), y = iv("y"), z = iv("z");
  // The flag is set inside the lambda, which runs in the child process, so the parent's flag is
  // untouched. run_guarded is expected to turn the FatalError into exit code 1 and print the
  // "Error: " line, matched as a regex with escaped brackets.
  EXPECT_EXIT(std::exit(globals::run_guarded([&] {
                globals::mode_consistent = true;
                subst_exp({{x, ei(1)}, {x, ei(2)}}, ev(x));
                return 0;
              })),
              testing::ExitedWithCode(1),
              "Error: debug: inconsistent substitution: \\[x->1, x->2\\]");
  EXPECT_EXIT(std::exit(globals::run_guarded([&] {
                globals::mode_consistent = true;
                rename_var_exp({{x, y}, {x, z}}, ev(z));
                return 0;
              })),
              testing::ExitedWithCode(1),
              "Error: proof_check_consistency: inconsistent renaming: \\[x->y, x->z\\]");
}

}  // namespace
