/*
 * Checks unfolding of view instances against their definitions, lookups in definition lists, and
 * unfolding and editing of relation definitions. Both fixtures save globals::names().vars, set it
 * to zero in SetUp and restore it in TearDown, because fresh names such as u_1 and k_1 are drawn
 * from that counter and the expectations spell them out. Lookup misses are expected as catchable
 * globals::Failure, while malformed unfoldings and duplicate inserts are expected as
 * globals::FatalError. Expected outputs are compared as printed formulas, so they also fix the
 * order of cases and of combinations.
 */
#include "core/cast/unfold.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cast_fixture.h"
#include "core/cast/builders.h"
#include "core/cast/defaults.h"
#include "core/cast/traverse.h"
#include "core/globals.h"

namespace {

using namespace cast;
using namespace cast_fixture;
using globals::typ_data;
using globals::typ_int;

std::vector<std::string> texts(const std::vector<formula>& fs) {
  std::vector<std::string> out;
  for (const auto& f : fs) out.push_back(pr_f(f));
  return out;
}

// A small program: data node { node next; }
//   ls(x, y) := emp & x = y
//            |  exists u. x->node{u} * ls(u, y)
class UnfoldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Zeroing the counter makes the first fresh variable in each test u_1; without it names would
    // depend on earlier tests.
    saved_counter_ = globals::names().vars;
    globals::names().vars = 0;
    var x = nv("x"), y = nv("y"), u = nv("u");
    // A node holds one field, next, of type node.
    node_ = mk_data_defn("node", {{typ_data("node"), "next"}}, np());
    formula base = mk_fpure(mk_eq_exp(ev(x), ev(y)));
    formula step = mk_fexists({u}, mk_fheap(mk_hform({mk_data_form(ev(x), "node", {ev(u)})},
                                                     {mk_view_form("ls", {ev(u), ev(y)})})));
    // Case ids 1 and 2; only the emp case is flagged as base.
    ls_ = mk_view_defn("ls", {x, y}, {{1, base, true}, {2, step, false}}, np());
    vds_ = {ls_};
  }
  // Restoring the counter keeps this test's drawing invisible to later tests.
  void TearDown() override { globals::names().vars = saved_counter_; }

  view_form ls(const exp& a, const exp& b) { return mk_view_form("ls", {a, b}); }

  int64_t saved_counter_ = 0;
  data_defn node_;
  view_defn ls_;
  std::vector<view_defn> vds_;
};

TEST_F(UnfoldTest, DefinitionIsWellFormed) {
  ASSERT_EQ(pr_f(ls_.vd_cases[0].vdc_form), "emp & x=y");
  ASSERT_EQ(pr_f(ls_.vd_cases[1].vdc_form), "(exists u. x->node{u} * ls(u,y))");
}

TEST_F(UnfoldTest, LookupsFindTheFirstAndFailCatchably) {
  view_defn other = ls_;
  other.vd_params = {};
  std::vector<view_defn> two = {ls_, other};
  // other has no parameters, so two parameters shows that the first definition named ls is
  // returned.
  EXPECT_EQ(find_view_defn(two, "ls").vd_params.size(), 2u);
  struct Case {
    std::function<void()> run;
    const char* msg;
  };
  std::vector<rel_defn> rds = {mk_rel_defn_unknown("P", {})};
  std::vector<data_defn> dds = {node_};
  // Misses throw globals::Failure, not FatalError, so callers can recover; each message ends with
  // the missing name.
  std::vector<Case> cases = {
      {[&] { find_view_defn(vds_, "tree"); }, "find_view_defn: not found: tree"},
      {[&] { find_data_defn(dds, "cell"); }, "find_data_defn: not found: cell"},
      {[&] { find_rel_defn(rds, "Q"); }, "find_rel_defn: not found: Q"},
  };
  for (const auto& c : cases) {
    try {
      c.run();
      ADD_FAILURE() << "no failure for " << c.msg;
    } catch (const globals::Failure& e) {
      EXPECT_EQ(e.message(), c.msg);
    }
  }
  EXPECT_EQ(find_data_defn(dds, "node").dd_fields.size(), 1u);
}

TEST_F(UnfoldTest, UnfoldingAnInstanceRenamesBoundVariablesFresh) {
  var a = nv("a");
  // Worked case: x becomes a, y becomes null and the bound u is renamed to fresh u_1, so the base
  // case reads a=null.
  auto first = unfold_vform(vds_, ls(ev(a), null()));
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0].vdc_id, 1);
  EXPECT_TRUE(first[0].vdc_base);
  EXPECT_FALSE(first[1].vdc_base);
  EXPECT_EQ(pr_f(first[0].vdc_form), "emp & a=null");
  EXPECT_EQ(pr_f(first[1].vdc_form), "(exists u_1. a->node{u_1} * ls(u_1,null))");
  // Atoms produced by unfolding carry HorgUnfold, unlike HorgInput for atoms built directly.
  for (const auto& ha : collect_hatom(first[1].vdc_form))
    EXPECT_EQ(get_origin_hatom(ha), heap_org::HorgUnfold);

  auto second = unfold_vform(vds_, ls(ev(a), null()));
  // The counter is not reset between calls, so a second unfold draws u_2.
  EXPECT_EQ(pr_f(second[1].vdc_form), "(exists u_2. a->node{u_2} * ls(u_2,null))");
  // the definition itself is untouched
  EXPECT_EQ(pr_f(ls_.vd_cases[1].vdc_form), "(exists u. x->node{u} * ls(u,y))");
}

TEST_F(UnfoldTest, FailedUnfoldingIsFatal) {
  var a = nv("a");
  struct Case {
    view_form vf;
    const char* msg;
  };
  std::vector<Case> cases = {
      {mk_view_form("tree", {ev(a)}), "unfold_vform: fail to unfold tree(a)"},
      {mk_view_form("ls", {ev(a)}), "unfold_vform: fail to unfold ls(a)"},
  };
  for (const auto& c : cases) {
    try {
      unfold_vform(vds_, c.vf);
      ADD_FAILURE() << "no error for " << c.msg;
    } catch (const globals::FatalError& e) {
      EXPECT_EQ(e.message(), c.msg);
    }
  }
}

TEST_F(UnfoldTest, UnfoldAllAtDepthOneAndTwo) {
  var a = nv("a");
  formula f = mk_fheap(mk_hform_vf(ls(ev(a), null())));
  // Depth 0 returns the formula unchanged as a single entry.
  EXPECT_EQ(texts(unfold_all_vform(vds_, 0, f)), (std::vector<std::string>{"ls(a,null)"}));

  // Resetting before each depth makes both runs start at u_1.
  globals::names().vars = 0;
  EXPECT_EQ(
      texts(unfold_all_vform(vds_, 1, f)),
      (std::vector<std::string>{"emp & a=null", "(exists u_1. a->node{u_1} * ls(u_1,null))"}));

  globals::names().vars = 0;
  // At depth 2 the step case's inner ls(u_1,null) is unfolded again: its base case turns into
  // u_1=null with the emp dropped, and its step nests u_2 into the same existential as u_1.
  EXPECT_EQ(texts(unfold_all_vform(vds_, 2, f)),
            (std::vector<std::string>{
                "emp & a=null",
                "(exists u_1. a->node{u_1} & u_1=null)",
                "(exists u_1,u_2. a->node{u_1} * u_1->node{u_2} * ls(u_2,null))",
            }));
}

TEST_F(UnfoldTest, CartesianOrderFirstInstanceSlowest) {
  var a = nv("a"), b = nv("b");
  formula f = mk_fheap(mk_hform({}, {ls(ev(a), null()), ls(ev(b), null())}));
  // Each instance is unfolded once, so a draws u_1 and b draws u_2, and those names are reused in
  // every combination. The four results follow (base,base), (base,step), (step,base), (step,step)
  // for (a, b), the first instance changing slowest.
  auto out = unfold_all_vform(vds_, 1, f);
  EXPECT_EQ(texts(out),
            (std::vector<std::string>{
                "emp & a=null & b=null",
                "(exists u_2. b->node{u_2} * ls(u_2,null) & a=null)",
                "(exists u_1. a->node{u_1} * ls(u_1,null) & b=null)",
                "(exists u_2. (exists u_1. a->node{u_1} * b->node{u_2} * ls(u_1,null) * "
                "ls(u_2,null)))",
            }));
}

TEST_F(UnfoldTest, FormulaWithoutInstancesComesBackOnce) {
  var a = nv("a"), b = nv("b");
  formula f = mk_fbase(mk_hform_df(mk_data_form(ev(a), "node", {ev(b)})), mk_eq_exp(ev(b), null()));
  // With no view instances the formula comes back once, whatever the depth.
  EXPECT_EQ(texts(unfold_all_vform(vds_, 2, f)), (std::vector<std::string>{"a->node{b} & b=null"}));
}

TEST_F(UnfoldTest, WandIsFatal) {
  var a = nv("a");
  heap_form hv = mk_hform_vf(ls(ev(a), null()));
  // The wand node is built directly with make_shared, and unfold_all_vform rejects it fatally.
  formula f = mk_fheap(std::make_shared<const heap_form_node>(HWand{hv, hv, np()}));
  try {
    unfold_all_vform(vds_, 1, f);
    FAIL() << "expected a fatal error";
  } catch (const globals::FatalError& e) {
    EXPECT_EQ(e.message(), "unfold_all_vform: handle HWand later");
  }
}

// ---- relation definitions ---------------------------------------------------------

class RelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_counter_ = globals::names().vars;
    globals::names().vars = 0;
    var p = iv("p"), q = iv("q"), k = iv("k");
    // P(p, q) := exists k. p < k & k < q
    rd_p_ = mk_rel_defn(
        "P", {p, q},
        RelKnown{mk_pexists({k}, mk_pconj({mk_rel_lt(ev(p), ev(k)), mk_rel_lt(ev(k), ev(q))}))});
    // Q(p) := P(p, 0)
    rd_q_ = mk_rel_defn("Q", {p}, RelKnown{mk_prel(mk_rform("P", {ev(p), mk_iconst(0)}))});
    // U has parameters but no body, so its instances cannot be unfolded.
    rd_u_ = mk_rel_defn_unknown("U", {p});
    rds_ = {rd_p_, rd_q_, rd_u_};
  }
  void TearDown() override { globals::names().vars = saved_counter_; }

  int64_t saved_counter_ = 0;
  rel_defn rd_p_, rd_q_, rd_u_;
  std::vector<rel_defn> rds_;
};

std::vector<std::string> names(const std::vector<rel_defn>& rds) {
  std::vector<std::string> out;
  for (const auto& rd : rds) out.push_back(rd.rel_name);
  return out;
}

TEST_F(RelTest, UnfoldRelationInstances) {
  var x = iv("x");
  // p becomes x, q becomes 5 and k is renamed to k_1.
  EXPECT_EQ(pr_pf(unfold_rform_rf(rds_, mk_rform("P", {ev(x), mk_iconst(5)}))),
            "(exists k_1. x<k_1 & k_1<5)");
  // unknown relations stay folded
  EXPECT_EQ(pr_pf(unfold_rform_rf(rds_, mk_rform("U", {ev(x)}))), "U(x)");
  // one level only: the inserted body keeps its own instances folded
  EXPECT_EQ(pr_pf(unfold_rform_pf(rds_, mk_prel(mk_rform("Q", {ev(x)})))), "P(x,0)");
  // negations are kept as they are
  pure_form neg =
      std::make_shared<const pure_form_node>(PNeg{mk_prel(mk_rform("Q", {ev(x)})), np()});
  // The Q under the negation is still unfolded to P(x,0); only the PNeg wrapper stays as it was.
  EXPECT_EQ(pr_pf(unfold_rform_pf(rds_, neg)), "!(P(x,0))");
  formula f = raw_f(FExists{{x}, mk_fpure(mk_prel(mk_rform("Q", {ev(x)}))), np()});
  // unfold_rform reaches the pure part beneath the FExists.
  EXPECT_EQ(pr_f(unfold_rform(rds_, f)), "(exists x. emp & P(x,0))");
}

TEST_F(RelTest, FailedRelationUnfoldingIsCatchable) {
  var x = iv("x");
  struct Case {
    rform rf;
    const char* msg;
  };
  std::vector<Case> cases = {
      {mk_rform("Q", {ev(x), ev(x)}), "unfold_rform_rf: fail to unfold Q(x,x)"},
      {mk_rform("R", {ev(x)}), "unfold_rform_rf: fail to unfold R(x)"},
  };
  for (const auto& c : cases) {
    try {
      unfold_rform_rf(rds_, c.rf);
      ADD_FAILURE() << "no failure for " << c.msg;
    } catch (const globals::Failure& e) {
      EXPECT_EQ(e.message(), c.msg);
    }
  }
}

TEST_F(RelTest, DefinitionListUpdates) {
  rel_defn new_q = mk_rel_defn_unknown("Q", {});
  // The old Q is removed and the new one appended, so Q moves to the end.
  EXPECT_EQ(names(update_rel_defn(rds_, new_q)), (std::vector<std::string>{"P", "U", "Q"}));
  EXPECT_EQ(names(remove_rel_defn(rds_, "P")), (std::vector<std::string>{"Q", "U"}));

  program prog = mk_program("prog");
  prog.prog_rel_defns = rds_;
  program more = insert_prog_rdefns(prog, {mk_rel_defn_unknown("V", {})});
  // New definitions are appended after the existing ones.
  EXPECT_EQ(names(more.prog_rel_defns), (std::vector<std::string>{"P", "Q", "U", "V"}));
  try {
    insert_prog_rdefns(prog, {mk_rel_defn_unknown("W", {}), new_q});
    FAIL() << "expected a fatal error";
  } catch (const globals::FatalError& e) {
    // Any name already present is fatal, and the duplicates are listed in brackets.
    EXPECT_EQ(e.message(), "insert_prog_rdefns: duplicated name: [Q]");
  }

  // With the flag set every body ends up RelKnown; U, unknown before, now has body true at index
  // 1.
  program replaced = replace_prog_rdefns(prog, {new_q}, true);
  EXPECT_EQ(names(replaced.prog_rel_defns), (std::vector<std::string>{"P", "U", "Q"}));
  for (const auto& rd : replaced.prog_rel_defns) {
    ASSERT_TRUE(is<RelKnown>(rd.rel_body)) << rd.rel_name;
  }
  EXPECT_EQ(pr_pf(std::get<RelKnown>(replaced.prog_rel_defns[1].rel_body).pf), "true");
  program kept = replace_prog_rdefns(prog, {new_q});
  // Without the flag U keeps its unknown body.
  EXPECT_TRUE(is<RelUnknown>(kept.prog_rel_defns[1].rel_body));
}

TEST_F(RelTest, DefinitionsUsedByFormulas) {
  var x = iv("x");
  pure_form pf = mk_pconj({mk_prel(mk_rform("U", {ev(x)})), mk_prel(mk_rform("P", {ev(x), ev(x)})),
                           mk_prel(mk_rform("U", {mk_iconst(1)}))});
  // Each used definition is returned once, in definition-list order (P before U), not in order of
  // occurrence.
  EXPECT_EQ(names(find_rel_defn_pf(rds_, pf)), (std::vector<std::string>{"P", "U"}));
  EXPECT_TRUE(has_unk_rform_pf(rds_, pf));
  EXPECT_TRUE(has_known_rform_pf(rds_, pf));
  pure_form only_p = mk_prel(mk_rform("P", {ev(x), ev(x)}));
  EXPECT_FALSE(has_unk_rform_pf(rds_, only_p));
  EXPECT_TRUE(has_known_rform(rds_, mk_fpure(only_p)));
  // An instance with no definition raises Failure.
  EXPECT_THROW(find_rel_defn_pf(rds_, mk_prel(mk_rform("R", {}))), globals::Failure);

  rel_defn templ{"T", {x}, RelTemplate{{}, mk_true(np()), false}, np()};
  std::vector<rel_defn> with_t = {rd_p_, templ};
  std::vector<pure_entail> pents = {
      mk_pure_entail(mk_prel(mk_rform("T", {ev(x)})), mk_prel(mk_rform("P", {ev(x), ev(x)}))),
      mk_pure_entail(mk_true(np()), mk_prel(mk_rform("T", {mk_iconst(2)})))};
  EXPECT_EQ(names(find_rel_defn_pents(with_t, pents)), (std::vector<std::string>{"P", "T"}));
  // Of the definitions used by the entailments, only T has a template body.
  EXPECT_EQ(find_template_rel_names(with_t, pents), (std::vector<std::string>{"T"}));
}

}  // namespace
