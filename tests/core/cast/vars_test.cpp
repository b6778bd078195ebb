// Variable lists as ordered sets and the collectors. Fresh names are drawn in
// the order of these lists, so every expectation checks the exact order.
#include "core/cast/vars.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cast_fixture.h"
#include "core/cast/builders.h"
#include "core/globals.h"

using namespace cast;
using namespace cast_fixture;
using globals::typ_bool;
using globals::typ_data;
using globals::typ_int;
using globals::typ_kind;

namespace {

using names = std::vector<std::string>;

// Turns names into a vars list with vi, keeping order and repeats, so set expectations read as
// plain name lists.
vars V(const names& ns) {
  vars r;
  for (const auto& n : ns) r.push_back(vi(n));
  return r;
}
names N(const vars& vs) {
  names r;
  for (const auto& v : vs) r.push_back(v.name);
  return r;
}

template <class Alt>
pure_form F(Alt a) {
  return std::make_shared<const pure_form_node>(std::move(a));
}
template <class Alt>
formula Fm(Alt a) {
  return std::make_shared<const formula_node>(std::move(a));
}

// A position on the given line of "t.sl", columns 0 to 1, so position tests can tell nodes apart
// by line.
pos at_line(int64_t line) {
  return pos{globals::mk_lexpos("t.sl", line, 0, 0), globals::mk_lexpos("t.sl", line, 0, 1)};
}

TEST(VarSets, OrderAndRepeats) {
  // Worked case: {x,z} ∪ {y,x} gives y,x,z, the second list first and then z, the only member of
  // the first list it lacks; the next line shows repeats in the first list are also dropped.
  EXPECT_EQ(N(union_vs(V({"x", "z"}), V({"y", "x"}))), (names{"y", "x", "z"}));
  EXPECT_EQ(N(union_vs(V({"x", "x", "w"}), V({}))), (names{"x", "w"}));
  // diff_vs and intersect_vs keep the first list's repeats.
  EXPECT_EQ(N(diff_vs(V({"x", "y", "x"}), V({"y"}))), (names{"x", "x"}));
  EXPECT_EQ(N(intersect_vs(V({"x", "y", "x"}), V({"x"}))), (names{"x", "x"}));
  EXPECT_TRUE(intersected_vs(V({"a", "x"}), V({"x"})));
  EXPECT_FALSE(intersected_vs(V({"a"}), V({"x"})));
  EXPECT_TRUE(subset_vs(V({}), V({"x"})));
  EXPECT_FALSE(subset_vs(V({"x", "y"}), V({"x"})));
  // Equivalence ignores order and repeats.
  EXPECT_TRUE(equiv_vs(V({"x", "y", "x"}), V({"y", "x"})));
  EXPECT_TRUE(disjoint_vs(V({}), V({"x"})));
  EXPECT_FALSE(disjoint_vs(V({"y", "x"}), V({"x"})));
  EXPECT_FALSE(check_dup_vs(V({"x", "y"})));
  EXPECT_TRUE(check_dup_vs(V({"x", "y", "x"})));
  EXPECT_FALSE(check_dup_vs(V({})));
}

TEST(VarSets, TypesAreIgnoredAndTheFirstOccurrenceKept) {
  // Membership matches by name only, whatever the types.
  EXPECT_TRUE(mem_vs(vi("x"), {vp("x")}));
  vars d = dedup_vs({vi("x"), vi("y"), mk_var("x", typ_bool())});
  EXPECT_EQ(N(d), (names{"x", "y"}));
  // dedup_vs keeps the first occurrence together with its type.
  EXPECT_EQ(d[0].type.kind, typ_kind::Int);
  EXPECT_TRUE(check_dup_vs({vi("x"), vp("x")}));
  EXPECT_EQ(dedup_funcs({func::Abs, func::Max, func::Abs}), (funcs{func::Abs, func::Max}));
  EXPECT_TRUE(mem_funcs(func::Min, {func::Max, func::Min}));
}

TEST(Collectors, FreeVariablesInWalkOrder) {
  // exists x. x>y & z=x
  pure_form body = mk_pconj({mk_rel_gt(X("x"), X("y"), {}, false), mk_eq_exp(X("z"), X("x"))});
  pure_form ex = F(PExists{{vi("x")}, body, {}});
  // fv_pf omits the bound x, while av_pf lists it first.
  EXPECT_EQ(N(fv_pf(ex)), (names{"y", "z"}));
  EXPECT_EQ(N(av_pf(ex)), (names{"x", "y", "z"}));

  // x->node{y, z} * p(z, w) & y=v
  heap_form h = mk_hform({mk_data_form(X("x"), "node", {X("y"), X("z")})},
                         {mk_view_form("p", {X("z"), X("w")})});
  formula f = mk_fbase(h, mk_eq_exp(X("y"), X("v")));
  // Free variables come in walk order: data root, its fields, view arguments, then the pure part;
  // fhv stops after the heap.
  EXPECT_EQ(N(fv(f)), (names{"x", "y", "z", "w", "v"}));
  EXPECT_EQ(N(fhv(f)), (names{"x", "y", "z", "w"}));

  // exists y. x->node{y}
  formula q =
      Fm(FExists{{vi("y")}, mk_fheap(mk_hform_df(mk_data_form(X("x"), "node", {X("y")}))), {}});
  EXPECT_EQ(N(fv(q)), (names{"x"}));
  // av puts the binder y before x, but ahv lists x then y in heap walk order.
  EXPECT_EQ(N(av(q)), (names{"y", "x"}));
  EXPECT_EQ(N(ahv(q)), (names{"x", "y"}));
  EXPECT_EQ(N(fhv(q)), (names{"x"}));
  // A bound variable that occurs only in the pure part is not a heap variable.
  formula q2 = Fm(FExists{{vi("k")}, mk_fbase(mk_hemp({}), mk_eq_exp(X("k"), X("m"))), {}});
  // k is bound and occurs only in the pure part, so no heap variables are found.
  EXPECT_EQ(N(ahv(q2)), (names{}));
  EXPECT_EQ(N(av(q2)), (names{"k", "m"}));

  entailment ent = mk_entailment(f, q);
  EXPECT_EQ(N(fhv_ent(ent)), (names{"x", "y", "z", "w"}));
  EXPECT_EQ(N(ahv_ent(ent)), (names{"x", "y", "z", "w"}));
  // The lists are merged without repeats: q gives x, then f adds y, z and w.
  EXPECT_EQ(N(fhv_fs({q, f})), (names{"x", "y", "z", "w"}));

  // Both lists from one walk are the two walks' lists, binders included:
  // exists y. x->node{y} * p(y, w) & y=v & x=u
  formula both =
      Fm(FExists{{vi("y")},
                 mk_fbase(mk_hform({mk_data_form(X("x"), "node", {X("y")})},
                                   {mk_view_form("p", {X("y"), X("w")})}),
                          mk_pconj({mk_eq_exp(X("y"), X("v")), mk_eq_exp(X("x"), X("u"))})),
                 {}});
  // The combined walk must give exactly the two separate lists, order included.
  for (const formula& g : {f, q, q2, both}) {
    auto [all, heap] = fv_and_fhv(g);
    EXPECT_EQ(N(all), N(fv(g)));
    EXPECT_EQ(N(heap), N(fhv(g)));
  }
  // y is bound, so the free list is x, w, v, u and the heap list x, w.
  EXPECT_EQ(N(fv_and_fhv(both).first), (names{"x", "w", "v", "u"}));
  EXPECT_EQ(N(fv_and_fhv(both).second), (names{"x", "w"}));
}

TEST(Collectors, RepeatsAndBindersAcrossLevels) {
  // The first occurrence's type stays, across levels of the walk.
  exp e = mk_func(func::Max, {mk_exp_var(vp("a")), X("b"), X("a")});
  vars fe = fv_exp(e);
  EXPECT_EQ(N(fe), (names{"a", "b"}));
  // a is first seen with a pointer type, and that type is kept although X("a") appears later.
  EXPECT_EQ(fe[0].type.kind, typ_kind::TData);
  // A name bound inside one member stays free in the next member.
  pure_form inner = F(PExists{{vi("a")}, mk_eq_exp(X("a"), X("c")), {}});
  pure_form pf = F(PConj{{inner, mk_eq_exp(X("a"), X("d"))}, {}});
  // a bound inside the first member is still free in the second, so it is listed after c.
  EXPECT_EQ(N(fv_pf(pf)), (names{"c", "a", "d"}));
  EXPECT_EQ(N(fv_pfs({pf, mk_eq_exp(X("e"), X("c"))})), (names{"c", "a", "d", "e"}));
  // Linear terms in term order; relation arguments; data root first.
  lterm lt = mk_add_lterm(lterm{{{1, vi("b")}}, 0}, lterm{{{3, vi("a")}}, 1});
  // For this sum the variable of the second term, a, comes before b.
  EXPECT_EQ(N(fv_lterm(lt)), (names{"a", "b"}));
  EXPECT_EQ(N(fv_rfs({mk_rform("R", {X("q"), X("p")}), mk_rform("S", {X("p"), X("r")})})),
            (names{"q", "p", "r"}));
  EXPECT_EQ(N(fv_ha(mk_hdata(X("r"), "node", {X("n")}))), (names{"r", "n"}));
  heap_form wand = mk_hwand(mk_hform_vf(mk_view_form("p", {X("u")})),
                            mk_hform_vf(mk_view_form("p", {X("t"), X("u")})));
  // Both sides of the wand are walked: u first, then the new t.
  EXPECT_EQ(N(fv_hf(wand)), (names{"u", "t"}));
}

TEST(Collectors, BuiltInFunctions) {
  exp e = mk_func(func::Max, {mk_abs(X("x")), X("y")});
  // The outer function comes before the ones in its arguments.
  EXPECT_EQ(ff_exp(e), (funcs{func::Max, func::Abs}));
  EXPECT_TRUE(ff_exp(mk_bin_op(bin_op::Add, X("x"), X("y"))).empty());
  pure_form pf =
      F(PForall{{vi("x")},
                mk_pconj({mk_eq_exp(mk_func(func::Min, {X("x")}), C(0)), mk_eq_exp(X("z"), e)}),
                {}});
  EXPECT_EQ(ff_pf(pf), (funcs{func::Min, func::Max, func::Abs}));
  formula f = mk_fbase(mk_hform_vf(mk_view_form("p", {mk_abs(X("q"))})), pf);
  // The heap is walked first, so Abs from the view argument leads and is not repeated later.
  EXPECT_EQ(ff(f), (funcs{func::Abs, func::Min, func::Max}));
}

TEST(PositionsAndTypes, Readers) {
  exp sum = std::make_shared<const exp_node>(
      BinOp{bin_op::Add, mk_exp_var(vi("x"), at_line(2)), C(1), at_line(3)});
  exp moved = update_pos_exp(sum, at_line(9));
  EXPECT_EQ(pos_of_exp(moved).start.line_num, 9);
  EXPECT_EQ(pos_of_exp(as<BinOp>(moved)->lhs).start.line_num, 2);
  EXPECT_EQ(pos_of_exp(sum).start.line_num, 3);

  pure_form rel = mk_prel(mk_rform("R", {X("x")}, at_line(5)));
  EXPECT_EQ(pos_of_pf(rel).start.line_num, 5);
  EXPECT_EQ(pos_of_f(mk_ftrue({})).start.line_num, 0);

  EXPECT_EQ(typ_of_exp(mk_null({})).kind, typ_kind::Null);
  EXPECT_EQ(typ_of_exp(C(3)).kind, typ_kind::Int);
  typ t = typ_of_exp(mk_exp_var(vp("p")));
  EXPECT_EQ(t.kind, typ_kind::TData);
  EXPECT_EQ(t.data_name, "node");
  EXPECT_EQ(typ_of_data_form(mk_data_form(X("x"), "cell", {})).data_name, "cell");
  EXPECT_TRUE(is_ptr_var(vp("p")));
  EXPECT_TRUE(is_ptr_typ(globals::typ_null()));
  EXPECT_FALSE(is_ptr_typ(typ_int()));
  EXPECT_TRUE(is_int_var(vi("i")));
  EXPECT_EQ(int_of_exp(C(4)), std::optional<int64_t>(4));
  // A linear term with no variables is not read as an integer; only plain constants are.
  EXPECT_FALSE(int_of_exp(mk_lterm_exp(lterm{{}, 4})).has_value());

  // Known body: the types of its free variables; otherwise of its parameters.
  rel_defn known = mk_rel_defn("R", {vi("a"), vp("b")}, RelKnown{mk_eq_exp(X("a"), C(1))});
  std::vector<typ> kt = typs_of_rdefn(known);
  ASSERT_EQ(kt.size(), 1u);
  // For a known body only variables occurring in it count: b is unused, leaving a's int.
  EXPECT_EQ(kt[0].kind, typ_kind::Int);
  // Without a known body the parameters' types are used, deduplicated: three parameters give two
  // types.
  EXPECT_EQ(typs_of_rdefn(mk_rel_defn_unknown("R", {vi("a"), vp("b"), vi("c")})).size(), 2u);
}

}  // namespace
