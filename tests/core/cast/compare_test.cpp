// Equalities and orderings. Heap formulas keep their atoms sorted by these
// orders and their printed texts are compared, so the orders are pinned here.
#include "core/cast/compare.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/cast/printers.h"
#include "core/cast/types.h"
#include "core/lib.h"

using namespace cast;
using globals::typ_data;
using globals::typ_int;

namespace {

// Variables are built directly rather than through the builders, so these tests fix the comparison
// functions on exactly the nodes given, with an empty position.
var vi(const std::string& n) {
  return var{n, typ_int()};
}

// Wraps any expression alternative as a shared node with no simplification, so shapes such as x+1
// versus 1+x stay distinct.
template <class Alt>
exp E(Alt a) {
  return std::make_shared<const exp_node>(std::move(a));
}
exp X(const std::string& n) {
  return E(Var{vi(n), {}});
}
exp C(int64_t n) {
  return E(IConst{n, {}});
}
exp Null() {
  return E(NullConst{});
}
// The optional position lets a case build the same sum with a real position and show that
// comparisons ignore positions.
exp Add(exp a, exp b, globals::pos p = {}) {
  return E(BinOp{bin_op::Add, a, b, p});
}

template <class Alt>
pure_form F(Alt a) {
  return std::make_shared<const pure_form_node>(std::move(a));
}
pure_form B(bool b) {
  return F(BConst{b, {}});
}
pure_form Rel(bin_rel r, exp a, exp b) {
  return F(BinRel{r, a, b, {}});
}

// Origin and position are parameters so a test can vary them and show that data atoms still
// compare equal.
data_form Df(exp root, const std::string& name, std::vector<exp> args,
             heap_org org = heap_org::HorgInput, globals::pos p = {}) {
  return std::make_shared<const data_form_node>(data_form_node{root, name, args, p, org, {}});
}
view_form Vf(const std::string& name, std::vector<exp> args) {
  return std::make_shared<const view_form_node>(
      view_form_node{name, args, {}, heap_org::HorgInput, {}, 0, nullptr});
}

// A non-empty position; comparing a node carrying it against one with an empty position shows that
// positions never affect equality or order.
globals::pos somewhere() {
  globals::pos p;
  p.start = globals::mk_lexpos("a.sl", 3, 10, 14);
  p.end = globals::mk_lexpos("a.sl", 3, 10, 20);
  return p;
}

}  // namespace

// Variables compare by name alone: x of type int equals x of type node, and "x" orders before
// "x_1" because it is a prefix.
TEST(CompareVar, ByNameOnly) {
  EXPECT_TRUE(eq_var(vi("x"), var{"x", typ_data("node")}));
  EXPECT_FALSE(eq_var(vi("x"), vi("x_1")));
  EXPECT_EQ(compare_var(vi("x"), vi("x_1")), -1);
  EXPECT_EQ(compare_var(vi("y"), vi("x")), 1);
  EXPECT_EQ(compare_var(vi("x"), var{"x", typ_data("node")}), 0);
  EXPECT_TRUE(eq_func(func::Abs, func::Abs));
  EXPECT_FALSE(eq_func(func::Max, func::Min));
}

TEST(CompareExp, BasicEquality) {
  lterm lt;
  lt.terms = {{2, vi("x")}};
  exp lterm_e = E(LTerm{lt, {}});
  exp max_xy = E(Func{func::Max, {X("x"), X("y")}, {}});
  struct Case {
    exp a, b;
    bool eq;
  } cases[] = {
      {lterm_e, lterm_e, false},  // linear terms are never equal, not even to themselves
      {max_xy, max_xy, false},
      {Add(X("x"), C(1)), Add(X("x"), C(1), somewhere()), true},
      {Add(X("x"), C(1)), Add(C(1), X("x")), false},
      {E(BinOp{bin_op::Sub, X("x"), C(1), {}}), Add(X("x"), C(1)), false},
      {Null(), Null(), true},
      {X("x"), E(Var{var{"x", typ_data("node")}, somewhere()}), true},
      {C(3), C(3), true},
      {C(3), C(4), false},
      {C(0), Null(), false},
      {X("x"), C(0), false},
  };
  // LTerm and Func nodes are unequal even to the same pointer, sums are not treated as
  // commutative, Sub differs from Add, and variable types and positions are ignored.
  for (const auto& c : cases) EXPECT_EQ(eq_exp_basic(c.a, c.b), c.eq) << pr_exp(c.a);
  // mem_exps follows eq_exp_basic, so a linear term is not found even in a list holding that very
  // node.
  EXPECT_TRUE(mem_exps(C(3), {X("x"), C(3)}));
  EXPECT_FALSE(mem_exps(lterm_e, {lterm_e}));
  // Every element equal to one in the second list is dropped, while duplicates and order of the
  // rest are kept: {x,1,x,y} minus {y} gives x,1,x, printed "x1x".
  std::vector<exp> d = diff_exps({X("x"), C(1), X("x"), X("y")}, {X("y")});
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(pr_exp(d[0]) + pr_exp(d[1]) + pr_exp(d[2]), "x1x");
}

TEST(CompareExp, ByPrintedTextBytewise) {
  // Ordering is by printed text, not by value: "10" sorts before "9" because '1' is below '9'.
  EXPECT_EQ(compare_exp(C(10), C(9)), -1);
  EXPECT_EQ(compare_exp(C(9), C(10)), 1);
  EXPECT_EQ(compare_exp(X("x"), X("x_1")), -1);
  EXPECT_EQ(compare_exp(C(-1), C(1)), -1);  // '-' is below the digits
  EXPECT_EQ(compare_exp(Add(X("x"), C(1)), Add(X("x"), C(1), somewhere())), 0);
  // "n" is a prefix of "null", so the shorter text sorts first and null compares as greater.
  EXPECT_EQ(compare_exp(Null(), X("n")), 1);  // "null" after "n"
  // The same answers without the memoised texts.
  set_text_memo(false);
  EXPECT_EQ(compare_exp(C(10), C(9)), -1);
  EXPECT_EQ(compare_exp(Add(X("x"), C(1)), X("x")), 1);
  set_text_memo(true);
}

TEST(ComparePf, RelationRanks) {
  const std::vector<bin_rel> by_rank = {bin_rel::Lt, bin_rel::Le, bin_rel::Ne,
                                        bin_rel::Eq, bin_rel::Ge, bin_rel::Gt};
  // Checks all 36 pairs against the rank order Lt < Le < Ne < Eq < Ge < Gt, so the result is the
  // sign of the rank difference.
  for (size_t i = 0; i < by_rank.size(); ++i)
    for (size_t j = 0; j < by_rank.size(); ++j)
      EXPECT_EQ(compare_rel(by_rank[i], by_rank[j]), i < j ? -1 : (i > j ? 1 : 0)) << i << " " << j;
  EXPECT_EQ(compare_bool(false, true), -1);
  EXPECT_EQ(compare_bool(true, false), 1);
  EXPECT_EQ(compare_bool(true, true), 0);
}

TEST(ComparePf, AtomEqualityUpToOperandOrder) {
  exp x = X("x"), y = X("y");
  struct Case {
    pure_form a, b;
    bool eq;
  } cases[] = {
      {Rel(bin_rel::Eq, x, y), Rel(bin_rel::Eq, y, x), true},
      {Rel(bin_rel::Ne, x, y), Rel(bin_rel::Ne, y, x), true},
      {Rel(bin_rel::Eq, x, y), Rel(bin_rel::Ne, x, y), false},
      {Rel(bin_rel::Lt, x, y), Rel(bin_rel::Gt, y, x), true},
      {Rel(bin_rel::Le, x, y), Rel(bin_rel::Ge, y, x), true},
      {Rel(bin_rel::Ge, x, y), Rel(bin_rel::Le, y, x), true},
      {Rel(bin_rel::Lt, x, y), Rel(bin_rel::Ge, y, x), false},
      {Rel(bin_rel::Lt, x, y), Rel(bin_rel::Gt, x, y), false},
      {Rel(bin_rel::Lt, x, y), Rel(bin_rel::Lt, y, x), false},
      {Rel(bin_rel::Lt, x, y), Rel(bin_rel::Lt, x, y), true},
      {B(true), B(true), true},
      {B(true), B(false), false},
      {F(PRel{rform{"R", {x}, {}}}), F(PRel{rform{"R", {x}, {}}}), false},
      {F(PNeg{B(true), {}}), F(PNeg{B(true), {}}), false},
  };
  // Eq and Ne match with swapped operands, and Lt/Gt and Le/Ge match when both the relation and
  // the operands are mirrored. PRel and PNeg atoms never match, not even identical ones.
  for (const auto& c : cases) EXPECT_EQ(eq_patom(c.a, c.b), c.eq) << pr_pure_form(c.a);
}

TEST(ComparePf, StructuralEquality) {
  exp x = X("x"), y = X("y");
  pure_form a = Rel(bin_rel::Lt, x, C(1)), b = Rel(bin_rel::Eq, y, C(2));
  auto ex = [](const std::string& v, pure_form body) {
    return F(PExists{{var{v, typ_int()}}, body, {}});
  };
  struct Case {
    pure_form p, q;
    bool eq;
  } cases[] = {
      {Rel(bin_rel::Eq, x, y), Rel(bin_rel::Eq, y, x), false},
      {Rel(bin_rel::Eq, x, y), Rel(bin_rel::Eq, x, y), true},
      {F(PConj{{a, b}, {}}), F(PConj{{b, a}, {}}), false},
      {F(PConj{{a, b}, {}}), F(PConj{{a, b}, somewhere()}), true},
      {F(PConj{{a, b}, {}}), F(PDisj{{a, b}, {}}), false},
      {F(PConj{{a}, {}}), F(PConj{{a, b}, {}}), false},
      {ex("x", Rel(bin_rel::Gt, x, C(0))), ex("y", Rel(bin_rel::Gt, y, C(0))), false},
      {ex("x", a), ex("x", a), true},
      {ex("x", a), F(PForall{{vi("x")}, a, {}}), false},
      {F(PRel{rform{"R", {x, C(1)}, {}}}), F(PRel{rform{"R", {x, C(1)}, somewhere()}}), true},
      {F(PRel{rform{"R", {x}, {}}}), F(PRel{rform{"R", {x, C(1)}, {}}}), false},
      {F(PNeg{a, {}}), F(PNeg{a, {}}), true},
      {B(false), B(false), true},
  };
  // Structural equality does no operand swapping, keeps conjunct order, and does not rename bound
  // variables (exists x and exists y differ). Positions inside a conjunction or relation form are
  // ignored.
  for (const auto& c : cases) EXPECT_EQ(eq_pf(c.p, c.q), c.eq) << pr_pure_form(c.p);
}

TEST(ComparePf, AtomOrder) {
  pure_form lt = Rel(bin_rel::Lt, X("x"), X("y"));
  pure_form rel = F(PRel{rform{"R", {}, {}}});
  pure_form neg = F(PNeg{lt, {}});
  // Constants sort before relations, and false before true; a relation sorts before a PRel, while
  // PRel and PNeg compare as 0 to each other.
  EXPECT_EQ(compare_pf(B(true), lt), -1);
  EXPECT_EQ(compare_pf(lt, B(true)), 1);
  EXPECT_EQ(compare_pf(B(false), B(true)), -1);
  EXPECT_EQ(compare_pf(lt, rel), -1);
  EXPECT_EQ(compare_pf(rel, neg), 0);
  EXPECT_EQ(compare_pf(Rel(bin_rel::Eq, X("a"), X("b")), lt), 1);  // rank decides first
  // Equal relation and left operand, so the right operand's text decides: "10" before "9".
  EXPECT_EQ(compare_pf(Rel(bin_rel::Lt, X("x"), C(10)), Rel(bin_rel::Lt, X("x"), C(9))), -1);
}

TEST(CompareHeap, DataAtomsAndInstances) {
  exp x = X("x"), a = X("a"), b = X("b"), c = X("c");
  // Data atoms compare by name, then root, then arguments. Origin and position are ignored, so the
  // Hypo atom with a position ties with the Input one.
  EXPECT_EQ(compare_df(Df(x, "node", {a, b}), Df(x, "node", {a, c})), -1);
  EXPECT_EQ(
      compare_df(Df(x, "node", {a, b}), Df(x, "node", {a, b}, heap_org::HorgHypo, somewhere())), 0);
  EXPECT_EQ(compare_df(Df(X("z"), "cell", {c}), Df(a, "node", {a})), -1);  // name first
  EXPECT_EQ(compare_df(Df(X("y"), "node", {a}), Df(x, "node", {b})), 1);   // then root
  EXPECT_EQ(compare_vf(Vf("ls", {C(10)}), Vf("ls", {C(9)})), -1);
  EXPECT_EQ(compare_vf(Vf("ls", {a}), Vf("dll", {a})), 1);

  // An instance always sorts before a data atom, whatever the names.
  heap_atom data = HData{Df(a, "a", {})};
  heap_atom view = HView{Vf("zzz", {})};
  EXPECT_EQ(compare_ha(view, data), -1);
  EXPECT_EQ(compare_ha(data, view), 1);
  EXPECT_FALSE(eq_hatom(data, view));
  EXPECT_TRUE(eq_hatom(data, HData{Df(a, "a", {})}));
  EXPECT_EQ(get_hatom_name(data), "a");
  EXPECT_EQ(get_hatom_name(view), "zzz");
  EXPECT_TRUE(eq_vf(Vf("ls", {a, Null()}), Vf("ls", {a, Null()})));
  EXPECT_TRUE(mem_dfs(Df(a, "node", {b}), {Df(b, "node", {b}), Df(a, "node", {b})}));
  EXPECT_FALSE(mem_vfs(Vf("ls", {a}), {Vf("ls", {b})}));
}

TEST(CompareHeap, ArgumentCountMismatch) {
  exp a = X("a"), b = X("b");
  // A difference in the common prefix decides before the lengths matter.
  EXPECT_EQ(compare_vf(Vf("p", {a}), Vf("p", {b, a})), -1);
  // When the common prefix is equal and the lengths differ, both view and data comparisons throw
  // InvalidArgument instead of ranking by length.
  EXPECT_THROW(compare_vf(Vf("p", {a}), Vf("p", {a, b})), globals::InvalidArgument);
  EXPECT_THROW(compare_df(Df(a, "node", {a, b}), Df(a, "node", {a})), globals::InvalidArgument);
  EXPECT_THROW(eq_hatom(HView{Vf("p", {})}, HView{Vf("p", {a})}), globals::InvalidArgument);
}

TEST(CompareHeap, StableSortKeepsEqualsInOrder) {
  exp x = X("x");
  data_form first = Df(x, "node", {C(1)}, heap_org::HorgInput);
  data_form second = Df(x, "node", {C(1)}, heap_org::HorgUnfold);
  // A root variable named "10" prints as "10", which sorts before "x", so this atom lands between
  // the view and the x atoms.
  data_form small = Df(X("10"), "node", {C(1)});
  std::vector<heap_atom> has = {HData{first}, HView{Vf("ls", {x})}, HData{small}, HData{second}};
  // first and second tie under compare_ha because origin is ignored, so their output order shows
  // that sorti is stable.
  std::vector<heap_atom> sorted = lib::sorti(compare_ha, has);
  ASSERT_EQ(sorted.size(), 4u);
  EXPECT_TRUE(std::holds_alternative<HView>(sorted[0]));
  EXPECT_EQ(std::get<HData>(sorted[1]).df, small);
  EXPECT_EQ(std::get<HData>(sorted[2]).df, first);
  EXPECT_EQ(std::get<HData>(sorted[3]).df, second);
}

TEST(CompareSubst, PairsAndSetsOfPairs) {
  std::pair<var, exp> x1{vi("x"), C(1)}, y2{vi("y"), C(2)};
  // A pair matches when the variable names and the expressions are equal; variable types play no
  // part.
  EXPECT_TRUE(eq_sst(x1, {var{"x", typ_data("node")}, C(1)}));
  EXPECT_FALSE(eq_sst(x1, {vi("x"), C(2)}));
  EXPECT_EQ(compare_sst(x1, y2), -1);
  // With the same variable, the expressions' texts decide: "10" before "9".
  EXPECT_EQ(compare_sst({vi("x"), C(10)}, {vi("x"), C(9)}), -1);
  EXPECT_TRUE(mem_ssts(y2, {x1, y2}));

  subst s1 = {x1, y2}, s1_again = {y2, x1, x1}, s2 = {x1};
  // Substitutions compare as sets of pairs, so order and repeated pairs do not matter and two
  // empty ones are equal.
  EXPECT_TRUE(eq_ssts(s1, s1_again));
  EXPECT_FALSE(eq_ssts(s1, s2));
  EXPECT_TRUE(eq_ssts({}, {}));
  // Holds here because the list contains s1, which has the same pairs as s1_again; with only s2
  // present the check for s1 fails.
  EXPECT_TRUE(subset_sstss(s1_again, {s2, s1}));
  EXPECT_FALSE(subset_sstss(s1, {s2}));
  // s1_again is set-equal to s1 and is removed, leaving s1 then s2 in their input order.
  std::vector<subst> d = dedup_sstss({s1, s2, s1_again});
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0].size(), 2u);  // the first occurrence stays
  EXPECT_EQ(d[1].size(), 1u);
}
