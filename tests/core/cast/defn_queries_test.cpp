/*
 * Checks the queries that answer questions about view definitions. A fixture builds one
 * self-recursive list segment definition "ls" whose root, inductive variable, excluded-middle
 * cases and null termination are set by hand, so each query reads exactly these fields. Queries on
 * an instance put its arguments in place of the definition's parameters, so facts stated over x, y
 * and n come back over the instance's own expressions. Instances that name no known definition, or
 * that have too few arguments, get empty or default answers. Other tests build bare definitions
 * with the local defn helper to check recursion kinds, relatedness, collection of reachable
 * definitions, links between heap atoms and minimum heap sizes.
 */
#include "core/cast/defn_queries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cast_fixture.h"
#include "core/cast/builders.h"
#include "core/cast/defaults.h"
#include "core/globals.h"

namespace {

using namespace cast;
using namespace cast_fixture;
using globals::typ_data;
using globals::typ_int;

// Keeps order and duplicates, so a collection result can be compared to an exact list of names.
std::vector<std::string> names(const std::vector<view_defn>& vds) {
  std::vector<std::string> out;
  for (const auto& vd : vds) out.push_back(vd.vd_name);
  return out;
}

// Only the name and recursion type differ, which is all the recursion and collection queries below
// read; there are no parameters or cases.
view_defn defn(const std::string& name, view_recur_type t) {
  view_defn vd = mk_view_defn(name, {}, {}, np());
  vd.vd_recur_type = std::move(t);
  return vd;
}

// ls(x, y, n): root x, inductive variable n, self-recursive, null-terminated.
class DefnQueriesTest : public ::testing::Test {
 protected:
  // The base case binds x=y and n=0. The step case puts one node at x whose field u starts
  // ls(u,y,n-1), so n counts the nodes. That n-1 is what has_int_operator_vd finds later.
  void SetUp() override {
    var x = nv("x"), y = nv("y"), n = iv("n"), u = nv("u");
    formula base = mk_fpure(mk_pconj({mk_eq_exp(ev(x), ev(y)), mk_eq_iconst(ev(n), 0)}));
    formula step = mk_fexists(
        {u},
        mk_fheap(mk_hform(
            {mk_data_form(ev(x), "node", {ev(u)})},
            {mk_view_form("ls", {ev(u), ev(y), mk_bin_op(bin_op::Sub, ev(n), mk_iconst(1))})})));
    ls_ = mk_view_defn("ls", {x, y, n}, {{1, base, true}, {2, step, false}}, np());
    ls_.vd_roots = {x};
    ls_.vd_inductive_vars = {n};
    ls_.vd_recur_type = VrtSelf{};
    ls_.vd_recur_direction = view_recur_direction::VrdTail;
    ls_.vd_null_terminate = true;
    ls_.vd_data_names = {"node"};
    // These cases are written over the parameters x and y; the queries are expected to rewrite
    // them for each instance.
    ls_.vd_emid_cases = {mk_eq_exp(ev(x), ev(y)), mk_neq_exp(ev(x), ev(y))};
    // ls_ is the only known definition, so a lookup of any other name finds nothing.
    vds_ = {ls_};
  }
  view_form ls(std::vector<exp> args) { return mk_view_form("ls", std::move(args)); }

  view_defn ls_;
  std::vector<view_defn> vds_;
};

// The instance ls(a, null, k+1) maps x to a, y to null and n to k+1.
TEST_F(DefnQueriesTest, QueriesInstantiateTheFacts) {
  var a = nv("a"), k = iv("k");
  view_form vf = ls({ev(a), null(), mk_bin_op(bin_op::Add, ev(k), mk_iconst(1))});
  EXPECT_TRUE(is<VrtSelf>(get_view_recur_type(vds_, vf)));
  EXPECT_EQ(get_view_recur_direction(vds_, vf), view_recur_direction::VrdTail);
  auto roots = get_view_root(vds_, vf);
  ASSERT_EQ(roots.size(), 1u);
  EXPECT_EQ(pr_e(roots[0]), "a");
  // The inductive argument is k+1, but the variables inside it are reported, so the list is [k].
  EXPECT_EQ(pr_vs(get_view_inductive_vars(vds_, vf)), "[k]");
  // x=y and x!=y become a=null and a!=null after a replaces x and null replaces y.
  EXPECT_EQ(pr_pfs(get_excl_mid_cases(vds_, vf)), "[a=null, a!=null]");
  EXPECT_TRUE(is_null_terminate_vf(vds_, vf));
  EXPECT_TRUE(is_recur_vf(vds_, vf));
  // Self recursion counts as direct recursion, not as indirect or mutual recursion.
  EXPECT_TRUE(is_recur_direct_vf(vds_, vf));
  EXPECT_FALSE(is_recur_indirect_vf(vds_, vf));
  EXPECT_FALSE(is_recur_mutual_vf(vds_, vf));
}

TEST_F(DefnQueriesTest, QueriesFallBackOnUnknownOrMalformedInstances) {
  var a = nv("a");
  // "tree" has no definition, and the second instance gives ls two arguments where the definition
  // has three parameters.
  std::vector<view_form> bad = {mk_view_form("tree", {ev(a)}), ls({ev(a), null()})};
  for (const auto& vf : bad) {
    SCOPED_TRACE(pr_vf(vf));
    // The short ls instance still names a known definition, so the recursion facts are checked
    // only for the unknown name.
    if (vf->name == "tree") {
      EXPECT_TRUE(is<VrtUnkn>(get_view_recur_type(vds_, vf)));
      EXPECT_FALSE(is_recur_vf(vds_, vf));
      EXPECT_FALSE(is_recur_direct_vf(vds_, vf));
      EXPECT_EQ(get_view_recur_direction(vds_, vf), view_recur_direction::VrdNone);
      EXPECT_FALSE(is_null_terminate_vf(vds_, vf));
      EXPECT_THROW(compute_min_size_vf(vds_, vf), globals::Failure);
    }
    // An unknown name and an argument count that does not match the parameters both yield empty
    // lists.
    EXPECT_TRUE(get_view_root(vds_, vf).empty());
    EXPECT_TRUE(get_view_inductive_vars(vds_, vf).empty());
    EXPECT_TRUE(get_excl_mid_cases(vds_, vf).empty());
  }
}

TEST(RecursionTest, RecursionKinds) {
  struct Case {
    view_recur_type t;
    bool recur, direct;
  };
  // VrtMutual and VrtMix count as direct recursion. VrtIndirect is recursive but not direct.
  // VrtNone and VrtUnkn are neither.
  std::vector<Case> cases = {
      {VrtNone{}, false, false},         {VrtSelf{}, true, true},
      {VrtUnkn{}, false, false},         {VrtMutual{{"Q"}}, true, true},
      {VrtIndirect{{"Q"}}, true, false}, {VrtMix{{"Q"}}, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(pr_view_recur(c.t));
    EXPECT_EQ(is_recur_direct(c.t), c.direct);
    // Each kind is checked on the bare type and again through a definition that carries it.
    view_defn vd = defn("P", c.t);
    EXPECT_EQ(is_recur_vd(vd), c.recur);
    EXPECT_EQ(is_recur_direct_vd(vd), c.direct);
  }
}

TEST(RecursionTest, RecursivelyRelatedDefinitions) {
  view_defn none1 = defn("A", VrtNone{}), none2 = defn("B", VrtNone{});
  EXPECT_FALSE(check_recur_vdefn(none1, none2));
  view_defn self = defn("S", VrtSelf{});
  EXPECT_TRUE(check_recur_vdefn(self, self));
  // D1 names D2 in its mutual list, so the relation holds in both argument orders even though D2
  // names nothing.
  view_defn d1 = defn("D1", VrtMutual{{"D2"}});
  view_defn d2 = defn("D2", VrtNone{});
  EXPECT_TRUE(check_recur_vdefn(d1, d2));
  EXPECT_TRUE(check_recur_vdefn(d2, d1));

  view_defn s1 = defn("S1", VrtNone{}), s2 = defn("S2", VrtNone{});
  s1.vd_data_names = {"node", "tree"};
  s2.vd_data_names = {"cell", "tree"};
  // One shared data name ("tree") is enough. Once the lists share no name, the check is false.
  EXPECT_TRUE(check_same_data_vdefn(s1, s2));
  s2.vd_data_names = {"cell"};
  EXPECT_FALSE(check_same_data_vdefn(s1, s2));
}

TEST_F(DefnQueriesTest, IntOperatorsInInstanceArguments) {
  EXPECT_TRUE(has_int_operator_vd(ls_));
  view_defn plain = ls_;
  // Dropping the step case leaves only the base case, whose n=0 is a pure fact rather than an
  // instance argument, so no integer operator remains.
  plain.vd_cases.pop_back();
  EXPECT_FALSE(has_int_operator_vd(plain));
}

TEST(OriginTest, DerivedOrigins) {
  var a = nv("a");
  data_form df = mk_data_form(ev(a), "node", {});
  // A data atom built by mk_data_form has the input origin and is not derived. The loop shows that
  // the unfold, hypothesis and theorem origins count as derived.
  EXPECT_TRUE(is_origin_input_df(df));
  EXPECT_FALSE(is_derived_df(df));
  EXPECT_FALSE(is_derived_vf(mk_view_form("ls", {})));
  for (auto org : {heap_org::HorgUnfold, heap_org::HorgHypo, heap_org::HorgTheorem})
    EXPECT_TRUE(is_derived_heap_origin(org));
}

TEST(CollectTest, DefinitionsReachedThroughRecursionNames) {
  // P names R and Q, and R names P and Z. The formula mentions P twice and Q once.
  std::vector<view_defn> vds = {defn("P", VrtMutual{{"R", "Q"}}), defn("Q", VrtNone{}),
                                defn("R", VrtMutual{{"P", "Z"}}), defn("Z", VrtNone{})};
  formula f =
      mk_fheap(mk_hform({}, {mk_view_form("P", {}), mk_view_form("Q", {}), mk_view_form("P", {})}));
  // P and Q from the formula, then R named by P; Z (named only by R) is not followed
  EXPECT_EQ(names(collect_view_defn(vds, f)), (std::vector<std::string>{"P", "Q", "R"}));
  // Only P and R are mutually recursive. Q has VrtNone, so it is left out even though the formula
  // uses it.
  EXPECT_EQ(names(collect_view_defn_recur(vds, f)), (std::vector<std::string>{"P", "R"}));
  // Mutual recursion counts as direct, so the direct list equals the recursive list.
  EXPECT_EQ(names(collect_view_defn_direct_recur(vds, f)), (std::vector<std::string>{"P", "R"}));
  // A view instance with no matching definition raises Failure rather than being skipped.
  EXPECT_THROW(collect_view_defn_vfs(vds, {mk_view_form("W", {})}), globals::Failure);

  std::vector<data_defn> dds = {mk_data_defn("node", {}, np()), mk_data_defn("cell", {}, np())};
  var a = nv("a"), b = nv("b");
  formula g = mk_fheap(mk_hform({mk_data_form(ev(a), "node", {}), mk_data_form(ev(b), "cell", {}),
                                 mk_data_form(ev(b), "node", {})},
                                {}));
  // Each data definition the formula uses appears once, even though node is used twice. The result
  // order is cell then node, which matches neither the order of dds nor the order of first use.
  auto found = collect_data_defn(dds, g);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].dd_name, "cell");
  EXPECT_EQ(found[1].dd_name, "node");
}

TEST_F(DefnQueriesTest, LinksAndSizes) {
  var x = nv("x"), y = nv("y"), n = iv("n");
  heap_atom pto = mk_hdata(ev(x), "node", {ev(y)});
  heap_atom seg = mk_hview("ls", {ev(y), null(), ev(n)});
  // The node at x points to y, which roots the segment, so the pair links. Reversed, the segment
  // ends at null, not at x.
  EXPECT_TRUE(check_hatom_link(vds_, pto, seg));
  EXPECT_FALSE(check_hatom_link(vds_, seg, pto));
  heap_atom back = mk_hview("ls", {ev(y), ev(x), ev(n)});
  // This segment ends at x, which is the root of the node atom, so the link holds in this
  // direction.
  EXPECT_TRUE(check_hatom_link(vds_, back, pto));

  formula f = mk_fheap(mk_hform({mk_data_form(ev(x), "node", {ev(y)})},
                                {mk_view_form("ls", {ev(y), null(), ev(n)})}));
  // The data atom counts 1 and the ls instance adds the definition's vd_min_size, giving 1 here.
  // With vd_min_size set to 2 the total is 1+2=3. A formula with no heap atoms gives 0.
  EXPECT_EQ(compute_min_size_f(vds_, f), 1);
  std::vector<view_defn> sized = vds_;
  sized[0].vd_min_size = 2;
  EXPECT_EQ(compute_min_size_f(sized, f), 3);
  EXPECT_EQ(compute_min_size_f(sized, mk_fpure(mk_true(np()))), 0);
}

}  // namespace
