// Data and view splits, formula and goal statistics, heads and tails.
#include <gtest/gtest.h>

#include <memory>

#include "proof/proof.h"
#include "proof/proof_fixture.h"

namespace {

using namespace proof_fixture;
using cast::pr_f;
using cast::pr_hf;
using cast::pr_pf;

// Each test gets freshly reset global settings and its own program from mk_prog; split_view and
// mk_formula_stats take this program, and a predicate missing from it makes the lookup in
// split_view throw.
class SplitsTest : public ::testing::Test {
 protected:
  // Resetting here keeps a setting changed by one test from reaching the next.
  void SetUp() override { globals::reset_settings(); }
  cast::program prog = mk_prog();
};

// For {1, 2, 3}, entry i pairs element i with all the other elements in their original order, so 2
// is paired with {1, 3}; an empty input yields no pairs at all.
TEST(SplitOne, PairsEachElementWithTheOthersInOrder) {
  auto r = proof::split_one(std::vector<int>{1, 2, 3});
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].first, 1);
  EXPECT_EQ(r[0].second, (std::vector<int>{2, 3}));
  EXPECT_EQ(r[1].second, (std::vector<int>{1, 3}));
  EXPECT_EQ(r[2].second, (std::vector<int>{1, 2}));
  EXPECT_TRUE(proof::split_one(std::vector<int>{}).empty());
}

// A purely pure formula has no heap atoms, so there is nothing to take out of the heap in either
// kind of split.
TEST_F(SplitsTest, EmptyHeapHasNoSplits) {
  formula f = cast::mk_fpure(cast::mk_eq_exp(ev("x"), ev("y")));
  EXPECT_TRUE(proof::split_data(f).empty());
  EXPECT_TRUE(proof::split_view(prog, f).empty());
}

// exists a. forall b. x->node{a} * y->node{b} * ls(x, y) & a = b
TEST_F(SplitsTest, SplitsOfOneAtomGroupUnderTwoQuantifiers) {
  // split_data yields one split per points-to atom, in atom order, and its rest is the heap
  // without that atom but with every predicate atom. Each split also carries the quantifier-free
  // body as base and the quantifier groups, the forall group before the exists group.
  var a = pv("a"), b = pv("b");
  cast::pure_form pf = cast::mk_eq_exp(ev(a), ev(b));
  formula base = heap({df("x", "a"), df("y", "b")}, {vf("ls", {"x", "y"})}, pf);
  formula f = cast::mk_fexists({a}, cast::mk_fforall({b}, base));
  ASSERT_TRUE(cast::is<cast::FExists>(f));

  auto ds = proof::split_data(f);
  ASSERT_EQ(ds.size(), 2u);
  EXPECT_EQ(cast::pr_df(ds[0].data_atom), cast::pr_df(df("x", "a")));
  EXPECT_EQ(cast::pr_df(ds[1].data_atom), cast::pr_df(df("y", "b")));
  EXPECT_EQ(pr_hf(ds[0].rest.heap()), pr_hf(cast::mk_hform({df("y", "b")}, {vf("ls", {"x", "y"})})));
  EXPECT_EQ(pr_hf(ds[1].rest.heap()), pr_hf(cast::mk_hform({df("x", "a")}, {vf("ls", {"x", "y"})})));
  for (const auto& d : ds) {
    EXPECT_EQ(pr_pf(d.rest.pure()), pr_pf(pf)) << "pure part unchanged";
    EXPECT_EQ(pr_f(d.base), pr_f(base));
    ASSERT_EQ(d.qvars.size(), 2u);
    EXPECT_TRUE(cast::is<cast::QForall>(d.qvars[0])) << "innermost group first";
    EXPECT_TRUE(cast::is<cast::QExists>(d.qvars[1]));
  }

  // split_view yields one split per predicate atom; here the only one is ls, so its rest keeps
  // both cells and no predicate atoms.
  auto vs = proof::split_view(prog, f);
  ASSERT_EQ(vs.size(), 1u);
  EXPECT_EQ(pr_hf(vs[0].rest.heap()), pr_hf(cast::mk_hform({df("x", "a"), df("y", "b")}, {})));
  EXPECT_TRUE(cast::is<cast::VrtSelf>(vs[0].recur_type));
  // The unfold cases are numbered from 1 and the test expects the first to be the base case, with
  // no predicate atoms.
  ASSERT_EQ(vs[0].unfold_cases.size(), 2u);
  const auto& c1 = vs[0].unfold_cases[0];
  const auto& c2 = vs[0].unfold_cases[1];
  EXPECT_EQ(c1.case_id, 1);
  EXPECT_TRUE(c1.base_case);
  EXPECT_EQ(c2.case_id, 2);
  EXPECT_FALSE(c2.base_case);
  // The inductive case adds one cell and one segment to the two cells.
  EXPECT_EQ(c2.num_datas, 3);
  EXPECT_EQ(c2.num_views, 1);
  EXPECT_EQ(c1.num_views, 0);
  // Every heap atom collected from the inductive case formula must carry the unfold origin.
  for (const auto& ha : cast::collect_hatom(c2.case_form))
    EXPECT_EQ(cast::get_origin_hatom(ha), cast::heap_org::HorgUnfold);
}

// The groups are given innermost first, so forall b wraps the body first and exists a ends up
// outermost, as FExists with an FForall body.
TEST_F(SplitsTest, ClosingPutsGroupsBackInTheirNesting) {
  var a = pv("a"), b = pv("b");
  formula base = heap({df("a", "b")});
  std::vector<cast::qvar> innermost_first{cast::QForall{{b}}, cast::QExists{{a}}};
  formula closed = proof::close_split_qvars(innermost_first, base);
  auto* e = cast::as<cast::FExists>(closed);
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(cast::is<cast::FForall>(e->body));
}

// The star's left operand h1 holds y->node{z}, so its split comes first and its rest is the right
// operand h2; the second split is the mirror case.
TEST_F(SplitsTest, SplitsOfAStarListTheLeftSideFirst) {
  cast::heap_form h1 = cast::mk_hform({df("y", "z")}, {});
  cast::heap_form h2 = cast::mk_hform({df("x", "y")}, {});
  auto star = std::make_shared<const cast::heap_form_node>(cast::HStar{h1, h2, globals::no_pos()});
  formula f = cast::mk_fbase(star, cast::mk_bconst(true));
  auto ds = proof::split_data(f);
  ASSERT_EQ(ds.size(), 2u);
  EXPECT_EQ(cast::pr_df(ds[0].data_atom), cast::pr_df(df("y", "z")));
  EXPECT_EQ(pr_hf(ds[0].rest.heap()), pr_hf(h2));
  EXPECT_EQ(cast::pr_df(ds[1].data_atom), cast::pr_df(df("x", "y")));
  EXPECT_EQ(pr_hf(ds[1].rest.heap()), pr_hf(h1));
}

// A magic wand in the heap stops both splitters with a FatalError carrying the messages below;
// FAIL() fires only if no exception is thrown.
TEST_F(SplitsTest, WandIsFatal) {
  cast::heap_form w =
      cast::mk_hwand(cast::mk_hform({df("x", "y")}, {}), cast::mk_hemp(globals::no_pos()));
  formula f = cast::mk_fbase(w, cast::mk_bconst(true));
  try {
    proof::split_data(f);
    FAIL();
  } catch (const globals::FatalError& e) {
    EXPECT_EQ(e.message(), "split_data: handle HWand later");
  }
  try {
    proof::split_view(prog, f);
    FAIL();
  } catch (const globals::FatalError& e) {
    EXPECT_EQ(e.message(), "split_view: handle HWand later");
  }
}

// The program defines no predicate named tree, so looking up its definition during split_view
// throws SystemError.
TEST_F(SplitsTest, UndefinedPredicateFailsTheLookup) {
  EXPECT_THROW(proof::split_view(prog, heap({}, {vf("tree", {"x"})})), globals::SystemError);
}

TEST_F(SplitsTest, SortKeepsTiesInOrder) {
  // Two copies of one atom compare equal; the stable sort keeps them in order.
  formula f = heap({df("x", "y"), df("x", "y")});
  // Both splits take out an x->node{y} cell, so each rest is the other copy and only identity
  // tells them apart; the rests are checked with == against the unsorted splits at the same index.
  auto ds = proof::split_data(f);
  auto sorted = lib::sortd(proof::compare_dsp, ds);
  ASSERT_EQ(sorted.size(), 2u);
  EXPECT_EQ(sorted[0].rest.heap(), ds[0].rest.heap());
  EXPECT_EQ(sorted[1].rest.heap(), ds[1].rest.heap());
}

// The rests of one base are built on first use into one table: a rest handed
// out earlier stays valid when a later one is built.
TEST_F(SplitsTest, RestsHandedOutStayValidAsTheTableGrows) {
  // The first and last rests are bound as references before the middle one is ever used, so
  // building the middle rest must not invalidate them.
  auto ds = proof::split_data(heap({df("x", "a"), df("y", "b"), df("z", "c")}));
  ASSERT_EQ(ds.size(), 3u);
  const cast::heap_form& first = ds[0].rest.heap();
  const cast::heap_form& last = ds[2].rest.heap();
  EXPECT_EQ(pr_hf(first), pr_hf(cast::mk_hform({df("y", "b"), df("z", "c")}, {})));
  EXPECT_EQ(pr_hf(last), pr_hf(cast::mk_hform({df("x", "a"), df("y", "b")}, {})));
  // The middle rest still holds the x and z cells, so it is not empty.
  EXPECT_FALSE(ds[1].rest.no_atoms());
}

// The single pure equality counts as one conjunct, and with no heap atoms all three chain-end
// lists are empty.
TEST_F(SplitsTest, FormulaStatsOfAnEmptyHeap) {
  auto s = proof::mk_formula_stats(prog, cast::mk_fpure(cast::mk_eq_exp(ev("x"), ev("y"))));
  EXPECT_TRUE(s->is_emp);
  EXPECT_EQ(s->num_hatoms, 0);
  const auto& ends = s->chains(prog.prog_view_defns);
  EXPECT_TRUE(ends.heads.empty());
  EXPECT_TRUE(ends.tails.empty());
  EXPECT_TRUE(ends.hdtls.empty());
  EXPECT_EQ(s->pure_conjuncts.size(), 1u);
}

TEST_F(SplitsTest, HeadsTailsAndHeapPositions) {
  // x->node{y} * y->node{null}: a head and a tail
  auto list = proof::mk_formula_stats(
      prog, heap({df("x", "y"), df(ev("y"), cast::mk_null(globals::no_pos()))}));
  const auto& vds = prog.prog_view_defns;
  // Nothing points to x, so the x cell is the only head; the y cell points to null and is the only
  // tail. No cell is both.
  const auto& ends = list->chains(vds);
  ASSERT_EQ(ends.heads.size(), 1u);
  ASSERT_EQ(ends.tails.size(), 1u);
  EXPECT_TRUE(ends.hdtls.empty());
  EXPECT_EQ(cast::pr_ha(ends.heads[0]), cast::pr_df(df("x", "y")));
  EXPECT_EQ(proof::get_heap_pos(vds, list, cast::HData{df("x", "y")}), proof::heap_pos::HpHead);
  EXPECT_EQ(proof::get_heap_pos(vds, list, ends.tails[0]), proof::heap_pos::HpTail);
  // An atom that does not occur in the formula gets HpUnkn rather than a position.
  EXPECT_EQ(proof::get_heap_pos(vds, list, cast::HData{df("z", "x")}), proof::heap_pos::HpUnkn);

  // a lone cell x->node{y}: both head and tail
  auto one = proof::mk_formula_stats(prog, heap({df("x", "y")}));
  // A lone cell is listed only under hdtls and never under heads or tails, and get_heap_pos
  // reports it as HpHdtl.
  EXPECT_TRUE(one->chains(vds).heads.empty());
  EXPECT_TRUE(one->chains(vds).tails.empty());
  ASSERT_EQ(one->chains(vds).hdtls.size(), 1u);
  EXPECT_EQ(proof::get_heap_pos(vds, one, cast::HData{df("x", "y")}), proof::heap_pos::HpHdtl);

  // a segment links through its non-root argument: ls(x, y) * y->node{z}
  auto seg = proof::mk_formula_stats(prog, heap({df("y", "z")}, {vf("ls", {"x", "y"})}));
  EXPECT_EQ(proof::get_heap_pos(vds, seg, cast::HView{vf("ls", {"x", "y"})}), proof::heap_pos::HpHead);
}

// One points-to atom and three predicate atoms make four heap atoms. ls occurs twice but adds one
// name, so view_names holds ls and cell. view_splits has one entry per predicate atom, duplicates
// included.
TEST_F(SplitsTest, FormulaStatsCountsAndNames) {
  formula f = heap({df("x", "y")}, {vf("ls", {"y", "z"}), vf("ls", {"z", "w"}), vf("cell", {"w"})});
  auto s = proof::mk_formula_stats(prog, f);
  EXPECT_EQ(s->num_datas, 1);
  EXPECT_EQ(s->num_views, 3);
  EXPECT_EQ(s->num_hatoms, 4);
  EXPECT_EQ(s->view_names.size(), 2u) << "a repeated predicate name counts once";
  EXPECT_TRUE(s->has_recur_views);
  EXPECT_TRUE(s->has_direct_recur_views);
  EXPECT_EQ(s->view_splits.size(), 3u);
  // sorted decreasing by the atom order
  for (size_t i = 1; i < s->views.size(); ++i)
    EXPECT_GE(cast::compare_vf(s->views[i - 1], s->views[i]), 0);
}

// The two sides hold four heap atoms in all, with ls and cell as predicate names and node as the
// only data name. Both sides use ls, which sets share_view_names, while cell appears only on the
// right, which sets differ_view_names.
TEST_F(SplitsTest, GoalStats) {
  auto l = proof::mk_formula_stats(prog, heap({df("x", "y")}, {vf("ls", {"y", "z"})}));
  auto r = proof::mk_formula_stats(prog, heap({}, {vf("ls", {"x", "z"}), vf("cell", {"z"})}));
  auto g = proof::mk_goal_stats(prog, l, r);
  EXPECT_EQ(g.num_hatoms, 4);
  EXPECT_EQ(g.num_view_names, 2);
  EXPECT_EQ(g.num_data_names, 1);
  EXPECT_TRUE(g.share_view_names);
  // Both heaps mention x and z, so they share heap variables.
  EXPECT_TRUE(proof::share_heap_vars(l, r));
  EXPECT_TRUE(g.differ_view_names);
  // This right side names x only in its pure part: the heaps share nothing.
  auto apart = proof::mk_formula_stats(
      prog, heap({df("v", "w")}, {}, cast::mk_eq_exp(ev("x"), ev("w"))));
  // The left heap uses x, y and z, while apart's heap uses only v and w.
  EXPECT_FALSE(proof::share_heap_vars(l, apart));
}

// The lists built on first use are those of the walks they stand for, under
// quantifiers too, and the names of the points-to atoms come in the order of
// the sorted splits.
TEST_F(SplitsTest, ListsBuiltOnFirstUseMatchTheWalks) {
  // The formula is exists a. x->node{a} * a->cell{z} * z->node{x} * ls(z, y) & y = q; the lists
  // taken from its stats are compared with the free-variable walks over the same formula.
  var a = pv("a");
  auto cell = [](const std::string& x, const std::string& y) {
    return cast::mk_data_form(ev(x), "cell", {ev(y)});
  };
  formula f = cast::mk_fexists(
      {a}, heap({df("x", "a"), cell("a", "z"), df("z", "x")}, {vf("ls", {"z", "y"})},
                cast::mk_eq_exp(ev("y"), ev("q"))));
  auto s = proof::mk_formula_stats(prog, f);
  // Each printed name is followed by one space, so "a " below means exactly the one variable a.
  auto names = [](const std::vector<var>& vs) {
    std::string r;
    for (const var& v : vs) r += cast::pr_var(v) + " ";
    return r;
  };
  EXPECT_EQ(names(s->fvs()), names(cast::fv(f)));
  EXPECT_EQ(names(s->fhvs()), names(cast::fhv(f)));
  EXPECT_EQ(names(s->heap_fvs()), names(cast::fv_hf(std::get<1>(s->components))));
  // Of the heap's variables only a is bound by the quantifier.
  EXPECT_EQ(names(s->heap_qvars()), "a ");
  EXPECT_EQ(s->hatoms().size(), 4u);
  EXPECT_EQ(s->num_datas, 3);
  ASSERT_EQ(s->datas().size(), 3u);
  ASSERT_EQ(s->data_splits().size(), 3u);
  // datas() must list the points-to atoms in the same order as data_splits(), atom by atom.
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(s->datas()[i], s->data_splits()[i].data_atom);
  EXPECT_EQ(s->datas()[2]->name, "cell");  // "node" sorts above "cell"
  // The two node cells give a single name, and node is listed before cell, matching the split
  // order.
  EXPECT_EQ(lib::pr_ss(s->data_names), "[node, cell]");
}

}  // namespace
