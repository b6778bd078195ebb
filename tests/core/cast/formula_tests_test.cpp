// Tests on expressions and formulas. Several shapes here are ones the
// builders never make (Mul of x and 0, empty conjunctions, HStar nodes), so
// they are built from the raw constructors.
#include "core/cast/formula_tests.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cast_fixture.h"
#include "core/cast/builders.h"
#include "core/globals.h"

using namespace cast;
using namespace cast_fixture;
using globals::typ_data;
using globals::typ_int;

namespace {

// A pointer-typed variable, so P("x") and X("x") share a name but differ in type.
exp P(const std::string& n) {
  return mk_exp_var(vp(n));
}
exp Null() {
  return mk_null({});
}
// The node is made exactly as given, which the cases below need for shapes such as x*0.
exp Op(bin_op op, exp a, exp b) {
  return std::make_shared<const exp_node>(BinOp{op, std::move(a), std::move(b), {}});
}
// Each pair is a coefficient and an integer variable name. Lt({{2,"x"}},0) is 2*x, and Lt({},4) is
// the bare constant 4.
exp Lt(std::vector<std::pair<int64_t, std::string>> ts, int64_t c) {
  lterm lt;
  for (auto& [k, n] : ts) lt.terms.push_back({k, vi(n)});
  lt.constant = c;
  return std::make_shared<const exp_node>(LTerm{lt, {}});
}
exp Max(exp a, exp b) {
  return mk_func(func::Max, {std::move(a), std::move(b)});
}

template <class Alt>
pure_form F(Alt a) {
  return std::make_shared<const pure_form_node>(std::move(a));
}
template <class Alt>
heap_form H(Alt a) {
  return std::make_shared<const heap_form_node>(std::move(a));
}
pure_form T() {
  return mk_true({});
}
pure_form Fa() {
  return mk_false({});
}
// An ordinary comparison x<0, used wherever a formula that is neither true nor false is needed.
pure_form R(const std::string& x) {
  return mk_rel_lt(X(x), C(0));
}

data_form pt(exp root, std::vector<exp> args = {}) {
  return mk_data_form(std::move(root), "node", std::move(args));
}
heap_form atoms(std::vector<data_form> dfs, std::vector<view_form> vfs = {}) {
  return H(HAtom{std::move(dfs), std::move(vfs), {}});
}

TEST(ExpTests, ConstantsZerosAndSigns) {
  struct Case {
    const char* what;
    exp e;
    bool iconst, cnst, integer, zero, pos, neg, int_op;
  };
  // The derived columns follow from these flags. Non-negative needs an integer constant that is
  // not negative, so "lterm 4" counts but "0/3" does not, since it is constant without being an
  // integer constant. "x*0" is zero without being constant. "2*x" has no integer operator, while
  // "x+1" does.
  std::vector<Case> cases = {
      {"null", Null(), false, true, false, false, false, false, false},
      {"3", C(3), true, true, true, false, true, false, false},
      {"-2", C(-2), true, true, true, false, false, true, false},
      {"0", C(0), true, true, true, true, false, false, false},
      {"lterm 4", Lt({}, 4), true, true, true, false, true, false, false},
      {"lterm 0", Lt({}, 0), true, true, true, true, false, false, false},
      {"x:Int", X("x"), false, false, true, false, false, false, false},
      {"p:node", P("p"), false, false, false, false, false, false, false},
      {"2*x", Lt({{2, "x"}}, 0), false, false, true, false, false, false, false},
      {"x+1", Lt({{1, "x"}}, 1), false, false, true, false, false, false, true},
      {"x+y", Lt({{1, "x"}, {1, "y"}}, 0), false, false, true, false, false, false, true},
      {"max(x,y)", Max(X("x"), X("y")), false, false, true, false, false, false, false},
      {"x*0", Op(bin_op::Mul, X("x"), C(0)), false, false, true, true, false, false, true},
      {"x+0", Op(bin_op::Add, X("x"), C(0)), false, false, true, false, false, false, true},
      {"0-0", Op(bin_op::Sub, C(0), Lt({}, 0)), false, true, true, true, false, false, true},
      {"0/x", Op(bin_op::Div, C(0), X("x")), false, false, true, false, false, false, true},
      {"0/3", Op(bin_op::Div, C(0), C(3)), false, true, true, true, false, false, true},
      {"1+null", Op(bin_op::Add, C(1), Null()), false, true, true, false, false, false, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_iconst_exp(c.e), c.iconst) << c.what;
    EXPECT_EQ(is_const_exp(c.e), c.cnst) << c.what;
    EXPECT_EQ(is_int_exp(c.e), c.integer) << c.what;
    EXPECT_EQ(is_zero_exp(c.e), c.zero) << c.what;
    EXPECT_EQ(is_positive_exp(c.e), c.pos) << c.what;
    EXPECT_EQ(is_negative_exp(c.e), c.neg) << c.what;
    EXPECT_EQ(is_non_zero_exp(c.e), c.pos || c.neg) << c.what;
    EXPECT_EQ(is_non_negative_exp(c.e), c.iconst && !c.neg) << c.what;
    EXPECT_EQ(is_non_positive_exp(c.e), c.iconst && !c.pos) << c.what;
    EXPECT_EQ(has_int_operator_exp(c.e), c.int_op) << c.what;
  }
  EXPECT_TRUE(is_null_exp(Null()));
  EXPECT_TRUE(is_var_exp(P("p")));
  // A one-term linear term is not a variable, even with coefficient 1.
  EXPECT_FALSE(is_var_exp(Lt({{1, "x"}}, 0)));
}

TEST(PureTests, TrivialTruthAndFalsity) {
  struct Case {
    const char* what;
    pure_form pf;
    bool t, f;
  };
  // The empty conjunction is true and the empty disjunction is false. Negation swaps the answers,
  // and quantifiers pass through to the body's answer.
  std::vector<Case> cases = {
      {"true", T(), true, false},
      {"x<0", R("x"), false, false},
      {"R(x)", mk_prel(mk_rform("R", {X("x")})), false, false},
      {"PConj []", F(PConj{{}, {}}), true, false},
      {"PDisj []", F(PDisj{{}, {}}), false, true},
      {"!false", F(PNeg{Fa(), {}}), true, false},
      {"!true", F(PNeg{T(), {}}), false, true},
      {"true & x<0", F(PConj{{T(), R("x")}, {}}), false, false},
      {"x<0 & false", F(PConj{{R("x"), Fa()}, {}}), false, true},
      {"x<0 | true", F(PDisj{{R("x"), T()}, {}}), true, false},
      {"false | false", F(PDisj{{Fa(), Fa()}, {}}), false, true},
      {"exists x. true", F(PExists{{vi("x")}, T(), {}}), true, false},
      {"forall x. false", F(PForall{{vi("x")}, Fa(), {}}), false, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_true_pf(c.pf), c.t) << c.what;
    EXPECT_EQ(is_false_pf(c.pf), c.f) << c.what;
  }
}

TEST(PureTests, RelationsAndTheirBodies) {
  rform r1 = mk_rform("R", {X("x")}), r2 = mk_rform("R", {X("y"), X("z")});
  // Only the names are compared, so R(x) and R(y,z) count as instances of one relation despite the
  // different argument counts.
  EXPECT_TRUE(is_rf_instance(r1, r2));
  EXPECT_FALSE(is_rf_instance(r1, mk_rform("S", {X("x")})));
  EXPECT_TRUE(is_rform_pf(mk_prel(r1)));

  pure_form body = R("x");
  rel_defn known = mk_rel_defn("R", {vi("x")}, RelKnown{body});
  rel_defn templ = mk_rel_defn("R", {vi("x")}, RelTemplate{{"R", {}}, body, false});
  rel_defn unknown = mk_rel_defn_unknown("R", {vi("x")});
  EXPECT_TRUE(is_known_rdefn(known) && !is_unk_rdefn(known) && !is_template_rdefn(known));
  EXPECT_TRUE(is_template_rdefn(templ));
  EXPECT_TRUE(is_unk_rdefn(unknown));
  // Known and template definitions return the very same body object, and an unknown one is fatal
  // with the message shown.
  EXPECT_SAME(get_rel_body(known), body);
  EXPECT_SAME(get_rel_body(templ), body);
  EXPECT_EQ(fatal_text([&] { get_rel_body(unknown); }), "get_rel_body: unknown definition");
}

TEST(AtomTests, KindsRootsAndArguments) {
  data_form a = pt(X("x"), {X("u"), C(1)});
  data_form b = pt(X("x"), {X("v"), C(1)});
  data_form c = mk_data_form(X("y"), "cell", {X("u"), C(2)});
  EXPECT_TRUE(is_same_root_df(a, b));
  EXPECT_FALSE(is_same_root_df(a, c));
  EXPECT_TRUE(is_same_type_df(a, b));
  EXPECT_FALSE(is_same_type_df(a, c));
  // Common arguments need the same data name and an equal argument at some position.
  EXPECT_TRUE(is_common_args_df(a, b));   // the constant 1 in second position
  EXPECT_FALSE(is_common_args_df(a, c));  // different data names
  // u and v differ at the only position, so nothing is shared.
  EXPECT_FALSE(is_common_args_df(pt(X("x"), {X("u")}), pt(X("x"), {X("v")})));
  // Linear terms are never equal by the basic equality.
  EXPECT_FALSE(is_same_root_df(pt(Lt({{1, "x"}}, 1)), pt(Lt({{1, "x"}}, 1))));

  view_form v1 = mk_view_form("ls", {X("x"), Null()});
  view_form v2 = mk_view_form("ls", {X("y"), Null()});
  view_form v3 = mk_view_form("ls", {X("y"), X("z")});
  // v1 and v2 share null at position 1. v1 and v3 share nothing.
  EXPECT_TRUE(is_common_args_vf(v1, v2));
  EXPECT_FALSE(is_common_args_vf(v1, v3));
  // is_vf_instance matches by name only, even with different arguments.
  EXPECT_TRUE(is_vf_instance(v1, v3) && is_same_type_vf(v1, v3));
  // Lists of different lengths: answered from the common prefix.
  EXPECT_TRUE(is_common_args_vf(v2, mk_view_form("ls", {X("y")})));

  // Data atoms compare by data name and view atoms by view name. A data atom and a view atom never
  // match.
  EXPECT_TRUE(is_hatom_same_type(mk_hatom_df(a), mk_hatom_df(b)));
  EXPECT_FALSE(is_hatom_same_type(mk_hatom_df(a), mk_hatom_df(c)));
  EXPECT_FALSE(is_hatom_same_type(mk_hatom_df(a), mk_hatom_vf(v1)));
  EXPECT_TRUE(is_hatom_same_type(mk_hatom_vf(v1), mk_hatom_vf(v3)));
  EXPECT_TRUE(is_hatom_df(mk_hatom_df(a)) && is_hatom_vf(mk_hatom_vf(v1)));

  view_form ptr_only = mk_view_form("p", {P("a"), Null()});
  view_form with_int = mk_view_form("p", {P("a"), C(3)});
  EXPECT_FALSE(has_int_arg_vf(ptr_only));
  EXPECT_TRUE(has_const_arg_vf(ptr_only));       // null is constant
  EXPECT_FALSE(has_int_const_arg_vf(ptr_only));  // ...but not an integer
  EXPECT_TRUE(has_int_const_arg_vf(with_int));
  EXPECT_TRUE(has_int_arg_vf(with_int));
  EXPECT_TRUE(has_const_arg_df(a));
  EXPECT_FALSE(has_const_arg_df(pt(X("x"), {X("y")})));
}

TEST(HeapTests, EmptinessAndKinds) {
  heap_form emp = H(HEmp{{}});
  heap_form none = atoms({});
  heap_form d = atoms({pt(X("x"))});
  heap_form v = atoms({}, {mk_view_form("ls", {X("x"), Null()})});
  auto star = [](heap_form a, heap_form b) { return H(HStar{a, b, {}}); };
  auto wand = [](heap_form a, heap_form b) { return H(HWand{a, b, {}}); };

  // A heap is empty if it is HEmp, an HAtom with no atoms, or a star of such parts. has_emp_hf
  // looks for any empty part, including under a wand.
  EXPECT_TRUE(is_emp_hf(emp));
  EXPECT_TRUE(is_emp_hf(none));
  EXPECT_TRUE(is_emp_hf(star(emp, none)));
  EXPECT_FALSE(is_emp_hf(star(emp, d)));
  EXPECT_TRUE(has_emp_hf(star(emp, d)));
  EXPECT_TRUE(has_emp_hf(wand(d, none)));
  EXPECT_FALSE(has_emp_hf(star(d, v)));

  EXPECT_FALSE(has_data_hf(emp));
  EXPECT_TRUE(has_data_hf(d));
  EXPECT_FALSE(has_data_hf(v));
  EXPECT_TRUE(has_data_hf(star(v, d)));
  EXPECT_TRUE(has_view_hf(star(v, d)));
  // Both searches are fatal on a wand, with the messages shown.
  EXPECT_EQ(fatal_text([&] { has_data_hf(wand(d, v)); }), "has_data_hf: handle Wand later");
  EXPECT_EQ(fatal_text([&] { has_view_hf(wand(d, v)); }), "has_view_hf: handle Wand later");

  formula f = mk_fexists({vi("x")}, mk_fbase(v, R("x")));
  // is_pure_f looks through quantifiers: a view under exists is not pure, while an atom-free heap
  // under forall is.
  EXPECT_FALSE(is_pure_f(f));
  EXPECT_TRUE(has_view_f(f));
  EXPECT_FALSE(has_data_f(f));
  EXPECT_FALSE(has_emp_f(f));
  EXPECT_TRUE(is_pure_f(mk_fforall({vi("x")}, mk_fbase(none, R("x")))));
}

TEST(HeapTests, OverlaidPointsToAtomsMakeTheHeapFalse) {
  struct Case {
    const char* what;
    exp r1, r2;
    bool overlaid;
  };
  std::vector<Case> cases = {
      {"same variable", X("x"), X("x"), true},
      {"same name, other type", X("x"), P("x"), true},
      {"two variables", X("x"), X("y"), false},
      {"null and null", Null(), Null(), true},
      {"same constant", C(3), C(3), true},
      {"same linear term", Lt({{1, "x"}}, 1), Lt({{1, "x"}}, 1), false},
  };
  for (const auto& c : cases) {
    // Two points-to atoms with equal roots in one HAtom make the heap false. Roots are compared
    // with eq_exp, so names match regardless of type, and linear terms never match.
    heap_form h = atoms({pt(c.r1), mk_data_form(c.r2, "cell", {})});
    EXPECT_EQ(is_false_hf(h), c.overlaid) << c.what;
    EXPECT_EQ(is_false_f(mk_fheap(h)), c.overlaid) << c.what;
  }
  heap_form ok = atoms({pt(X("x")), pt(X("y"))});
  heap_form bad = atoms({pt(X("x")), pt(X("y")), pt(X("x"))});
  auto star = [](heap_form a, heap_form b) { return H(HStar{a, b, {}}); };
  heap_form emp = H(HEmp{{}});
  EXPECT_FALSE(is_false_hf(emp));
  // A wand is not searched, even with overlaid atoms inside.
  EXPECT_FALSE(is_false_hf(H(HWand{bad, bad, {}})));
  // An HAtom directly under an HStar is fatal, while a star of empty heaps alone is false without
  // error.
  EXPECT_EQ(fatal_text([&] { is_false_hf(star(ok, emp)); }),
            "is_false_hf: not expect HAtom inside HStar: (x->node{} * y->node{}) * (emp)");
  EXPECT_FALSE(is_false_hf(star(emp, star(emp, emp))));
  // Only the atoms of one HAtom are compared with each other.
  EXPECT_TRUE(is_false_hf(bad));
  // A false pure part decides first.
  EXPECT_TRUE(is_false_f(mk_fbase(ok, Fa())));
  EXPECT_FALSE(is_false_f(mk_fbase(ok, T())));
}

TEST(EqExp, LinearTermsAndCommutativeTopOperators) {
  exp lt = Lt({{2, "x"}, {1, "y"}}, 3);
  struct Case {
    const char* what;
    exp a, b;
    bool eq;
  };
  // Only Add and Mul are commutative at the top. Linear terms match on coefficients and constant,
  // but a BinOp holding one, and max, do not even equal themselves. A constant never equals a
  // linear term with the same value.
  std::vector<Case> cases = {
      {"x+y / y+x as Add", Op(bin_op::Add, X("x"), X("y")), Op(bin_op::Add, X("y"), X("x")), true},
      {"x*y / y*x as Mul", Op(bin_op::Mul, X("x"), X("y")), Op(bin_op::Mul, X("y"), X("x")), true},
      {"x-y / y-x as Sub", Op(bin_op::Sub, X("x"), X("y")), Op(bin_op::Sub, X("y"), X("x")), false},
      {"x/y / y/x as Div", Op(bin_op::Div, X("x"), X("y")), Op(bin_op::Div, X("y"), X("x")), false},
      {"x-y / x-y", Op(bin_op::Sub, X("x"), X("y")), Op(bin_op::Sub, X("x"), X("y")), true},
      {"x+y / x-y", Op(bin_op::Add, X("x"), X("y")), Op(bin_op::Sub, X("x"), X("y")), false},
      {"lterm / itself", lt, lt, true},
      {"lterm / same lterm", lt, Lt({{2, "x"}, {1, "y"}}, 3), true},
      {"lterm / other constant", lt, Lt({{2, "x"}, {1, "y"}}, 4), false},
      {"lterm / other coefficient", lt, Lt({{1, "x"}, {1, "y"}}, 3), false},
      {"lterm*z / itself", Op(bin_op::Mul, lt, X("z")), Op(bin_op::Mul, lt, X("z")), false},
      {"max / itself", Max(X("x"), X("y")), Max(X("x"), X("y")), false},
      {"x:Int / x:node", X("x"), P("x"), true},
      {"null / null", Null(), Null(), true},
      {"3 / 3", C(3), C(3), true},
      {"3 / lterm 3", C(3), Lt({}, 3), false},
  };
  for (const auto& c : cases) EXPECT_EQ(eq_exp(c.a, c.b), c.eq) << c.what;
  EXPECT_TRUE(eq_bin_op(bin_op::Mul, bin_op::Mul));
  EXPECT_FALSE(eq_bin_op(bin_op::Mul, bin_op::Div));
  EXPECT_TRUE(is_zero_lterm(lterm{}));
  // Variable types are ignored here too: Int x and pointer x give equal terms.
  EXPECT_TRUE(eq_lterm(lterm{{{1, vi("x")}}, 0}, lterm{{{1, vp("x")}}, 0}));
}

}  // namespace
