/*
 * Checks formula operations: quantifier, disjunction and disequality tests, entailment
 * classification, size orderings for formulas and pure entailments, fresh copies of atoms and
 * forms, constraint kinds, removal of relation instances, syntactic equivalence up to order,
 * deduplication of pure entailments and names derived from formulas. Nodes are built with the
 * builders, or directly with raw_pf and raw_f where a test needs an exact node kind. The
 * fresh-copy tests print names numbered from global counters. CounterGuard saves and restores
 * those counters around each test, and the test sets them to known values before each call so the
 * printed names are predictable.
 */
#include "core/cast/formula_ops.h"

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
using globals::constr_typ;
using globals::typ_data;
using globals::typ_int;

// Wraps the relation instance n(args) as a pure formula.
pure_form prel(const std::string& n, std::vector<exp> args) {
  return mk_prel(mk_rform(n, std::move(args)));
}
// Fresh copies advance globals::names().vars and .templates. Without this restore, later tests
// would see shifted numbering.
class CounterGuard : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_var_ = globals::names().vars;
    saved_tmpl_ = globals::names().templates;
  }
  void TearDown() override {
    globals::names().vars = saved_var_;
    globals::names().templates = saved_tmpl_;
  }
  int64_t saved_var_ = 0, saved_tmpl_ = 0;
};

TEST(FormulaOpsTest, QuantifierDisjunctionAndDisequalityTests) {
  var x = iv("x"), y = iv("y");
  // The existential nested in a conjunction is enough to make the whole conjunction not
  // quantifier-free, and the search also reaches into a negation.
  pure_form atom = rel(bin_rel::Lt, ev(x), ev(y));
  pure_form ex = raw_pf(PExists{{x}, atom, np()});
  pure_form conj = raw_pf(PConj{{atom, ex}, np()});
  EXPECT_FALSE(is_qfree_pf(conj));
  EXPECT_TRUE(is_qform_pf(conj));
  EXPECT_TRUE(has_qvars_pf(raw_pf(PNeg{ex, np()})));
  EXPECT_TRUE(is_qfree_pf(atom));

  pure_form eq = rel(bin_rel::Eq, ev(x), ev(y));
  pure_form ne = rel(bin_rel::Ne, ev(x), ev(y));
  // A negated equality is not a disequality. Only an explicit Ne counts, and it is found under
  // negation, forall and disjunction.
  EXPECT_FALSE(has_neq_pf(raw_pf(PNeg{eq, np()})));
  EXPECT_TRUE(has_neq_pf(raw_pf(PNeg{ne, np()})));
  EXPECT_TRUE(has_neq_pf(raw_pf(PForall{{x}, raw_pf(PDisj{{eq, ne}, np()}), np()})));

  pure_form disj = raw_pf(PDisj{{eq, atom}, np()});
  // has_pdisj_pf finds a disjunction under a conjunction and an existential.
  EXPECT_TRUE(has_pdisj_pf(raw_pf(PConj{{atom, raw_pf(PExists{{x}, disj, np()})}, np()})));
  EXPECT_FALSE(has_pdisj_pf(conj));

  formula base = mk_fpure(atom);
  formula q = raw_f(FExists{{x}, base, np()});
  EXPECT_TRUE(is_qfree(base));
  EXPECT_FALSE(is_qform(base));
  EXPECT_TRUE(is_qform(q));
  EXPECT_TRUE(has_qhvars_f(q));
}

TEST(FormulaOpsTest, PureEntailments) {
  var x = nv("x"), y = nv("y"), n = iv("n");
  // An existential over a purely arithmetic body still counts as a pure entailment. A points-to
  // atom on the left does not.
  formula emp_x1 = raw_f(FExists{{n}, mk_fpure(rel(bin_rel::Eq, ev(n), mk_iconst(1))), np()});
  formula emp = mk_fpure(mk_true(np()));
  EXPECT_TRUE(is_pure_entail(mk_entailment(emp_x1, emp)));
  formula pto_f = mk_fheap(mk_hform_df(pto(x, {ev(y)})));
  EXPECT_FALSE(is_pure_entail(mk_entailment(pto_f, emp)));

  // The relation P may take integer or pointer arguments in either side. The last case, a null
  // equality on the left with P of an integer on the right, is expected to be rejected.
  EXPECT_TRUE(is_ptr_pure_entail(mk_pure_entail(prel("P", {ev(n), null()}), mk_true(np()))));
  EXPECT_TRUE(is_ptr_pure_entail(mk_pure_entail(mk_true(np()), prel("P", {ev(x)}))));
  EXPECT_FALSE(
      is_ptr_pure_entail(mk_pure_entail(rel(bin_rel::Eq, ev(x), null()), prel("P", {ev(n)}))));
  EXPECT_TRUE(is_empty_model({}));
}

TEST(FormulaOpsTest, EqualityRelationDefinitions) {
  var p = iv("p"), q = iv("q");
  pure_form eqs =
      raw_pf(PConj{{rel(bin_rel::Eq, ev(p), ev(q)), rel(bin_rel::Eq, ev(q), mk_iconst(0))}, np()});
  // Only a known body made solely of equalities qualifies. One Lt makes it false. Unknown and
  // template definitions are false even when the template body is all equalities.
  EXPECT_TRUE(is_equality_rdefn(mk_rel_defn("R", {p, q}, RelKnown{eqs})));
  pure_form mixed =
      raw_pf(PConj{{rel(bin_rel::Eq, ev(p), ev(q)), rel(bin_rel::Lt, ev(q), ev(p))}, np()});
  EXPECT_FALSE(is_equality_rdefn(mk_rel_defn("R", {p, q}, RelKnown{mixed})));
  EXPECT_FALSE(is_equality_rdefn(mk_rel_defn_unknown("R", {p})));
  EXPECT_FALSE(is_equality_rdefn(mk_rel_defn("R", {p}, RelTemplate{{}, eqs, false})));
}

TEST(FormulaOpsTest, SizeOrderings) {
  var a = nv("a"), b = nv("b"), c = nv("c"), x = iv("x");
  formula one_view_three_data =
      mk_fheap(mk_hform({pto(a, {}), pto(b, {}), pto(c, {})}, {mk_view_form("ls", {ev(a)})}));
  formula two_views =
      mk_fheap(mk_hform({}, {mk_view_form("ls", {ev(a)}), mk_view_form("ls", {ev(b)})}));
  // Views weigh more than data atoms: one view with three data atoms is smaller than two views.
  EXPECT_EQ(compare_form_by_size(one_view_three_data, two_views), -1);
  EXPECT_EQ(compare_form_by_size(two_views, one_view_three_data), 1);
  formula fewer_data = mk_fheap(mk_hform({pto(a, {})}, {mk_view_form("ls", {ev(c)})}));
  // With equal view counts, fewer data atoms orders first.
  EXPECT_EQ(compare_form_by_size(fewer_data, one_view_three_data), -1);

  pure_form small = rel(bin_rel::Lt, ev(x), mk_iconst(1));
  pure_form big = raw_pf(PConj{{small, small}, np()});
  // A conjunction of two copies is larger than one copy, and a form compared with itself gives 0.
  EXPECT_EQ(compare_pure_form_by_size(small, big), -1);
  EXPECT_EQ(compare_pure_form_by_size(big, big), 0);
  EXPECT_EQ(compare_pure_entail_by_size(mk_pure_entail(big, small), mk_pure_entail(small, small)),
            1);
}

TEST(FormulaOpsTest, PureEntailmentsWithUnknownRelations) {
  var x = iv("x"), y = iv("y"), z = iv("z");
  pure_entail two = mk_pure_entail(prel("P", {ev(x)}), prel("Q", {ev(x)}));
  pure_entail one = mk_pure_entail(prel("P", {ev(x)}), mk_true(np()));
  // Two unknown relation instances order before one.
  EXPECT_EQ(compare_pent_by_unk_rform(two, one), -1);
  EXPECT_EQ(compare_pent_by_unk_rform(one, two), 1);
  pure_entail wide = mk_pure_entail(prel("P", {ev(x), ev(y)}), prel("Q", {ev(z)}));
  pure_entail narrow = mk_pure_entail(prel("P", {ev(x), ev(y)}), prel("Q", {ev(x)}));
  // With the same count, Q(x), whose argument also appears on the left, orders before Q(z), which
  // shares nothing.
  EXPECT_EQ(compare_pent_by_unk_rform(narrow, wide), -1);
  pure_entail narrow_more = mk_pure_entail(
      mk_pconj({prel("P", {ev(x), ev(y)}), rel(bin_rel::Lt, ev(x), ev(y))}), prel("Q", {ev(x)}));
  // An extra non-relation conjunct on the left orders the entailment later.
  EXPECT_EQ(compare_pent_by_unk_rform(narrow, narrow_more), -1);
  EXPECT_EQ(compare_pent_by_unk_rform(narrow, narrow), 0);
}

TEST_F(CounterGuard, FreshCopies) {
  data_defn node = mk_data_defn("node", {{typ_int(), "val"}, {typ_data("node"), "next"}}, np());
  globals::names().vars = 0;
  // With the counter at 0, the root becomes anon_1 and the fields take suffixes _2 and _3 in field
  // order. The copy has the input origin.
  data_form df = fresh_dform(node);
  EXPECT_EQ(pr_df(df), "anon_1->node{val_2,next_3}");
  EXPECT_EQ(df->org, heap_org::HorgInput);

  var x = nv("x");
  globals::names().vars = 0;
  // Each argument is replaced by a fresh fv variable that keeps the argument's type: null gives a
  // Null-typed variable and pointer x gives a node-typed one.
  view_form vf = fresh_vform_vf(mk_view_form("ls", {ev(x), null()}));
  EXPECT_EQ(pr_vf(vf), "ls(fv_1,fv_2)");
  EXPECT_EQ(as<Var>(vf->args[1])->v.type.kind, globals::typ_kind::Null);
  EXPECT_EQ(as<Var>(vf->args[0])->v.type.data_name, "node");

  // Parameters are renamed to their base name plus the next counter value. With the counter at 7,
  // x becomes x_8, and n_4 drops its old suffix to become n_9.
  view_defn ls = mk_view_defn("ls", {x, iv("n_4")}, {}, np());
  globals::names().vars = 7;
  EXPECT_EQ(pr_vf(fresh_vform(ls)), "ls(x_8,n_9)");

  globals::names().vars = 0;
  // The arithmetic argument k+1 becomes a single Int-typed fresh variable.
  data_form copy = fresh_dform_df(pto(x, {mk_bin_op(bin_op::Add, ev(iv("k")), mk_iconst(1))}));
  EXPECT_EQ(pr_df(copy), "fv_1->node{fv_2}");
  EXPECT_EQ(as<Var>(copy->args[0])->v.type.kind, globals::typ_kind::Int);

  globals::names().vars = 0;
  // Numbering follows the input order (ls first gets fv_1), while printing puts the data atom
  // before the view.
  formula f = fresh_form({mk_hview("ls", {ev(x)}), mk_hdata(ev(x), "node", {null()})});
  EXPECT_EQ(pr_f(f), "fv_2->node{fv_3} * ls(fv_1)");

  globals::names().templates = 0;
  globals::names().vars = 50;
  // Template copies draw from the templates counter, so vars stays at 50.
  EXPECT_EQ(pr_df(fresh_dform_template(node)), "anon_1->node{val_2,next_3}");
  EXPECT_EQ(globals::names().vars, 50);
}

TEST(FormulaOpsTest, ConstraintKinds) {
  var n = iv("n"), p = nv("p");
  pure_form arith = rel(bin_rel::Lt, ev(n), mk_iconst(3));
  pure_form ptr = rel(bin_rel::Eq, ev(p), null());
  // Lt over integers is arithmetic, and a pointer equality to null is a pointer constraint. An Add
  // of two pointer expressions still counts as arithmetic.
  EXPECT_TRUE(check_constr_pf(constr_typ::CstArith, arith));
  EXPECT_FALSE(check_constr_pf(constr_typ::CstArith, ptr));
  EXPECT_TRUE(check_constr_pf(constr_typ::CstPointer, ptr));
  EXPECT_TRUE(check_constr_exp(constr_typ::CstPointer, null()));
  EXPECT_TRUE(check_constr_exp(constr_typ::CstArith, mk_bin_op(bin_op::Add, ev(p), ev(p))));

  formula heap_ptr = mk_fheap(mk_hform_df(pto(p, {null()})));
  formula heap_mixed = mk_fheap(mk_hform_df(pto(p, {ev(n)})));
  // A heap with only pointer fields gives CstPointer, and a mixed heap gives CstAll. A pure
  // arithmetic formula alone gives CstAuto. Over a list, the pointer heap decides.
  EXPECT_EQ(choose_infer_constr(heap_ptr), constr_typ::CstPointer);
  EXPECT_EQ(choose_infer_constr(heap_mixed), constr_typ::CstAll);
  EXPECT_EQ(choose_infer_constr(mk_fpure(arith)), constr_typ::CstAuto);
  EXPECT_EQ(choose_infer_constr_fs({mk_fpure(arith), heap_ptr}), constr_typ::CstPointer);
}

TEST(FormulaOpsTest, RemovingRelationInstances) {
  var x = iv("x"), y = iv("y");
  pure_form gt = rel(bin_rel::Gt, ev(x), mk_iconst(0));
  struct Case {
    pure_form in;
    const char* out;
  };
  // A disjunction becomes true only when every member is a relation instance. Otherwise the
  // instance is dropped and the rest kept, as in the exists case, where P(y) | x>0 leaves x>0. A
  // negated instance becomes true.
  std::vector<Case> cases = {
      {raw_pf(PConj{{prel("P", {ev(x)}), gt}, np()}), "x>0"},
      {raw_pf(PDisj{{prel("P", {ev(x)}), prel("Q", {ev(y)})}, np()}), "true"},
      {raw_pf(PNeg{prel("P", {ev(x)}), np()}), "true"},
      {raw_pf(PExists{{y}, raw_pf(PDisj{{prel("P", {ev(y)}), gt}, np()}), np()}),
       "(exists y. x>0)"},
  };
  for (const auto& c : cases) EXPECT_EQ(pr_pf(remove_all_rform_pf(c.in)), c.out);
  // a conjunction keeps its one surviving member as a one-member node
  pure_form r = remove_all_rform_pf(cases[0].in);
  ASSERT_TRUE(is<PConj>(r));
  EXPECT_EQ(as<PConj>(r)->members.size(), 1u);

  formula f = raw_f(FExists{{y}, mk_fpure(raw_pf(PConj{{prel("P", {ev(y)}), gt}, np()})), np()});
  // The formula version removes instances inside the quantifier's pure part and keeps the empty
  // heap.
  EXPECT_EQ(pr_f(remove_all_rform(f)), "(exists y. emp & x>0)");
}

TEST(FormulaOpsTest, SyntacticEquivalence) {
  var x = nv("x"), y = nv("y"), a = iv("a"), b = iv("b"), u = nv("u"), w = nv("w");
  pure_form a1 = mk_eq_iconst(ev(a), 1), b2 = mk_eq_iconst(ev(b), 2);
  formula f1 = mk_fbase(mk_hform({pto(x, {ev(y)}), pto(y, {null()})}, {}), mk_pconj({a1, b2}));
  // the other order of atoms and conjuncts, built without sorting
  formula f2 = mk_fbase(
      std::make_shared<const heap_form_node>(HAtom{{pto(y, {null()}), pto(x, {ev(y)})}, {}, np()}),
      mk_pconj({b2, a1}));
  // Atoms and conjuncts are matched regardless of order, and an entailment pair is equivalent when
  // both sides are.
  EXPECT_TRUE(check_syntax_equiv(f1, f2));
  EXPECT_TRUE(check_syntax_equiv_ent(mk_entailment(f1, f2), mk_entailment(f2, f1)));

  formula eu = mk_fexists({u}, mk_fheap(mk_hform_df(pto(x, {ev(u)}))));
  formula ew = mk_fexists({w}, mk_fheap(mk_hform_df(pto(x, {ev(w)}))));
  // Bound variables are compared by name, so renaming u to w is not equivalent.
  EXPECT_FALSE(check_syntax_equiv(eu, ew));
  EXPECT_TRUE(check_syntax_equiv(eu, eu));
  // same parts under different quantifier kinds differ
  formula au = raw_f(FForall{{u}, mk_fheap(mk_hform_df(pto(x, {ev(u)}))), np()});
  EXPECT_FALSE(check_syntax_equiv(eu, au));

  EXPECT_TRUE(check_syntax_equiv_pf(mk_pconj({a1, b2}), mk_pconj({b2, a1})));
  EXPECT_FALSE(check_syntax_equiv_pf(a1, b2));
  // A flat HAtom matches an HStar whose parts hold the same atoms in the other order.
  EXPECT_TRUE(check_syntax_equiv_hf(
      mk_hform({pto(x, {})}, {mk_view_form("ls", {ev(y)})}),
      std::make_shared<const heap_form_node>(
          HStar{mk_hform({}, {mk_view_form("ls", {ev(y)})}), mk_hform({pto(x, {})}, {}), np()})));
}

TEST(FormulaOpsTest, DedupPureEntailments) {
  var a = iv("a"), b = iv("b");
  pure_form a1 = mk_eq_iconst(ev(a), 1), b2 = mk_eq_iconst(ev(b), 2);
  pure_entail e1 = mk_pure_entail(mk_pconj({a1, b2}), prel("P", {ev(a)}));
  pure_entail e2 = mk_pure_entail(a1, prel("P", {ev(a)}));
  pure_entail e1r = mk_pure_entail(mk_pconj({b2, a1}), prel("P", {ev(a)}));
  // e1r equals e1 up to conjunct order, so it is dropped. The first of each group survives and the
  // input order is kept, which the pent_id checks confirm.
  auto kept = dedup_pents({e1, e2, e1r});
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].pent_id, e1.pent_id);
  EXPECT_EQ(kept[1].pent_id, e2.pent_id);
}

TEST(FormulaOpsTest, FormulaNames) {
  var x = nv("x"), y = nv("y");
  formula f = mk_fheap(mk_hform({pto(x, {ev(y)})}, {mk_view_form("ls", {ev(y), null()})}));
  // The name joins heap atom names, here the view ls then the data node, and looks through
  // quantifiers. A formula with no heap atoms gives the empty string.
  EXPECT_EQ(create_formula_name(f), "ls_node");
  EXPECT_EQ(create_formula_name(raw_f(FExists{{y}, f, np()})), "ls_node");
  EXPECT_EQ(create_formula_name(mk_fpure(mk_eq_null(ev(x)))), "");
}

}  // namespace
