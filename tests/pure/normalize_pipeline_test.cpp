// Pipelines, normal forms, heap encodings, currification and the closure.
#include <gtest/gtest.h>

#include "core/debug.h"
#include "normalize_fixture.h"
#include "pure/normalize.h"

namespace {

using namespace nt;
namespace N = normalize;
using globals::constr_typ;

program prog_with_rel() {
  program p = mk_program("p");
  p.prog_rel_defns.push_back(mk_rel_defn("Pos", {iv("a")}, RelKnown{gt(X("a"), C(0))}));
  return p;
}

TEST(Pipelines, PureOrderAndOptions) {
  program prog = prog_with_rel();
  pure_form r = R("Pos", {X("x")});
  EXPECT_EQ(pr_pf(N::simplify_all_pf(r)), "Pos(x)");  // no program: nothing unfolded
  EXPECT_EQ(pr_pf(N::simplify_all_pf(r, &prog)), "x>0");
  // negation pushed, arithmetic normalised, equality solved last
  pure_form f =
      conj({neg(conj({lt(X("x"), C(3)), neg(eq(X("y"), C(0)))})), eq(times(2, X("z")), C(4))});
  EXPECT_EQ(pr_pf(N::simplify_all_pf(f)), "z-2=0 & (x>=3 | y=0)");
  // with the equality step skipped the equality keeps its arithmetic form
  EXPECT_EQ(pr_pf(N::simplify_all_pf(f, nullptr, true)), "(x>=3 | y=0) & z-2=0");
  EXPECT_TRUE(N::simplify_all_pfs({}).empty());
  auto [l, rr] = N::simplify_all_lhs_rhs_pf(eq(X("x"), C(1)), R("Pos", {X("x")}), &prog);
  EXPECT_EQ(pr_pf(l), "x-1=0");
  EXPECT_EQ(pr_pf(rr), "x>0");
}

TEST(Pipelines, EntailmentSidesAndIdentifier) {
  program prog = mk_program("p");
  // exists x. x->node{y} |- exists x. x->node{y}
  formula side = fex({pv("x")}, base(mk_hform({pto(P("x"), {P("y")})}, {}), tt()));
  auto [l, r] = N::simplify_all_lhs_rhs(prog, side, side);
  EXPECT_EQ(pr_f(l), "x->node{y}");
  EXPECT_EQ(pr_f(r), "(exists x. x->node{y})");
  entailment e = mk_entailment(side, side);
  entailment e2 = N::simplify_all_ent(prog, e);
  EXPECT_EQ(e2.ent_id, e.ent_id);
  EXPECT_EQ(pr_f(e2.ent_lhs), "x->node{y}");
  // the formula pipeline removes emp and the fixed existential variable
  formula g =
      fex({iv("k")}, base(std::make_shared<const heap_form_node>(HStar{
                              mk_hform({}, {vf("ls", {P("x"), null()})}),
                              std::make_shared<const heap_form_node>(HAtom{{}, {}, np()}), np()}),
                          conj({eq(X("k"), C(3)), lt(X("k"), X("n"))})));
  EXPECT_EQ(pr_f(N::simplify_all(g)), "ls(x,null) & 3<n");
}

TEST(NormalForms, DistributionOrder) {
  pure_form p = R("p", {}), q = R("q", {}), r = R("r", {}), a = R("a", {}), b = R("b", {}),
            c = R("c", {}), d = R("d", {});
  // The choices are made in the order p & q, p & r (first member slowest);
  // the disjunction builder then puts every later conjunction in front of
  // those gathered before it, so the printed order is reversed.
  EXPECT_EQ(pr_pf(N::convert_dnf(conj({p, disj({q, r})}))), "(p() & r()) | (p() & q())");
  EXPECT_EQ(pr_pf(N::convert_dnf(conj({disj({a, b}), disj({c, d})}))),
            "(b() & d()) | (b() & c()) | (a() & d()) | (a() & c())");
  // the conjunction builder appends: the choices keep their order
  EXPECT_EQ(pr_pf(N::convert_cnf(disj({p, conj({q, r})}))), "(p() | q()) & (p() | r())");
  // quantified sub-formulas and negated relation instances are atoms
  pure_form qf = ex({iv("x")}, disj({R("P", {X("x")}), q}));
  EXPECT_EQ(pr_pf(N::transform_dnf(conj({qf, neg(p)}))), "(exists x. P(x) | q()) & !(p())");
  EXPECT_THROW(N::convert_dnf(neg(conj({p, q}))), globals::FatalError);
}

TEST(NormalForms, DisequalitySplitting) {
  struct Case {
    pure_form in;
    std::string dnf;
  } cases[] = {
      {ne(X("x"), X("y")), "x<y | y<x"},
      {ne(P("x"), P("y")), "x!=y"},
      {ne(null(), P("y")), "null!=y"},
      {ne(C(3), P("y")), "3<y | y<3"},
  };
  for (const auto& c : cases) EXPECT_EQ(pr_pf(N::transform_ne(c.in)), c.dnf);
  EXPECT_EQ(pr_pf(N::transform_cnf(ne(X("x"), X("y")))), "x!=y");
  EXPECT_EQ(pr_pf(N::transform_dnf(conj({ne(X("x"), X("y")), R("q", {})}))),
            "(y<x & q()) | (x<y & q())");
}

TEST(NormalForms, FilterByConstraintKind) {
  pure_form f = conj({eq(P("p"), null()), lt(X("x"), C(1))});
  EXPECT_EQ(pr_pf(N::filter_constr_typ(f, constr_typ::CstArith)), "x<1");
  EXPECT_EQ(pr_pf(N::filter_constr_typ(f, constr_typ::CstPointer)), "p=null");
  EXPECT_EQ(pr_pf(N::filter_constr_typ(f, constr_typ::CstAuto)), "true");
}

program prog_with_list() {
  program p = mk_program("p");
  view_defn vd = mk_view_defn("ls", {pv("a"), iv("n")}, {}, np());
  vd.vd_invariant.inv_arith = ge(X("n"), C(0));
  vd.vd_invariant.inv_pointer = eq(P("a"), P("a"));
  vd.vd_alloc.push_back({gt(X("n"), C(0)), P("a")});
  p.prog_view_defns.push_back(vd);
  view_defn bare = mk_view_defn("bare", {pv("a")}, {}, np());
  p.prog_view_defns.push_back(bare);
  return p;
}

TEST(Encodings, AtomsGiveNonNullDistinctAndInvariants) {
  program prog = prog_with_list();
  EXPECT_EQ(pr_pf(N::encode_hatoms(prog, {})), "true");
  std::vector<heap_atom> two{mk_hatom_df(pto(P("x"), {})), mk_hatom_df(pto(P("y"), {}))};
  // unsimplified: the implications of true conditions, in their order
  EXPECT_EQ(pr_pf(N::encode_hatoms(prog, two, constr_typ::CstAll, false)),
            "(false | x!=null) & (false | y!=null) & (false | x!=y)");
  EXPECT_EQ(pr_pf(N::encode_hatoms(prog, two)), "x!=null & y!=null & x!=y");
  std::vector<heap_atom> lst{mk_hatom_vf(vf("ls", {P("u"), X("m")}))};
  // allocation under its condition, then the invariant of the instance
  EXPECT_EQ(pr_pf(N::encode_hatoms(prog, lst, constr_typ::CstAll, false)),
            "(m<=0 | u!=null) & m>=0 & u=u");
  EXPECT_EQ(pr_pf(N::encode_hatoms(prog, lst, constr_typ::CstArith, false)), "m>=0");
  EXPECT_EQ(pr_pf(N::encode_hatoms(prog, lst, constr_typ::CstAuto, false)), "true");
  std::vector<heap_atom> bare{mk_hatom_vf(vf("bare", {P("u")}))};
  EXPECT_EQ(pr_pf(N::encode_hatoms(prog, bare)), "true");
}

// Encodings are kept for reuse; one that another program's definitions
// gave must never come back: the same instance text means a different heap
// there.
TEST(Encodings, EachProgramsOwnDefinitionsEvenWhenAtomsRepeat) {
  program first = prog_with_list();
  program second = prog_with_list();
  for (view_defn& vd : second.prog_view_defns)
    if (vd.vd_name == "ls") {
      vd.vd_alloc = {{tt(), P("a")}};
      vd.vd_invariant.inv_arith = ge(X("n"), C(1));
      vd.vd_invariant.inv_pointer = std::nullopt;
    }
  std::vector<heap_atom> lst{mk_hatom_vf(vf("ls", {P("u"), X("m")})),
                             mk_hatom_df(pto(P("x"), {}))};
  const std::string in_first = pr_pf(N::encode_hatoms(first, lst));
  const std::string in_second = pr_pf(N::encode_hatoms(second, lst));
  EXPECT_NE(in_first, in_second);
  // u is always allocated there, and the length is at least one
  EXPECT_TRUE(in_second.find("u!=x") != std::string::npos ||
              in_second.find("x!=u") != std::string::npos)
      << in_second;
  EXPECT_NE(in_second.find("m>=1"), std::string::npos) << in_second;
  EXPECT_EQ(pr_pf(N::encode_hatoms(first, lst)), in_first);
  EXPECT_EQ(pr_pf(N::encode_hatoms(second, lst)), in_second);
}

TEST(Encodings, FormulasKeepOrderAndExistentials) {
  program prog = prog_with_list();
  formula f = base(mk_hform({pto(P("x"), {})}, {}), eq(P("y"), null()));
  EXPECT_EQ(pr_pf(N::encode_formula(prog, f)), "y=null & x!=null");
  std::vector<heap_atom> consumed{mk_hatom_df(pto(P("z"), {}))};
  std::string hc = pr_pf(N::encode_formula_hconsumed(prog, f, consumed));
  EXPECT_EQ(hc.rfind("x!=null", 0), 0u) << hc;  // heap facts first
  formula e = fex({pv("x")}, f);
  EXPECT_EQ(pr_pf(N::encode_formula(prog, e)), "(exists x. y=null & x!=null)");
  EXPECT_EQ(pr_pf(N::encode_formula_hconsumed(prog, e, consumed)),
            pr_pf(N::encode_formula(prog, e)));
  formula u = std::make_shared<const formula_node>(FForall{{pv("x")}, f, np()});
  EXPECT_THROW(N::encode_formula(prog, u), globals::FatalError);
  EXPECT_THROW(N::encode_view_inv_f(prog.prog_view_defns, u), globals::FatalError);
  formula lf = base(mk_hform({}, {vf("ls", {P("u"), X("m")})}), lt(X("m"), C(9)));
  EXPECT_EQ(pr_pf(N::encode_view_inv_f(prog.prog_view_defns, lf, constr_typ::CstArith)),
            "m<9 & m>=0");
}

// An encoding is shared only where making it again would give the same one:
// the very formula and program, nothing drawn or taken from a cache, no trace.
TEST(Encodings, LeftSideEncodingSharedOnlyWhereMakingItAgainGivesTheSame) {
  program prog = prog_with_list();
  formula f = base(mk_hform({pto(P("x"), {}), pto(P("y"), {})}, {}), eq(P("z"), null()));
  N::lhs_encoding e = N::lhs_encoding::plain(prog, f);
  EXPECT_TRUE(e.is_plain_of(prog, f));
  formula same_text = base(mk_hform({pto(P("x"), {}), pto(P("y"), {})}, {}), eq(P("z"), null()));
  EXPECT_FALSE(e.is_plain_of(prog, same_text)) << "another formula, even an equal one";
  program other = prog_with_list();
  EXPECT_FALSE(e.is_plain_of(other, f));
  EXPECT_FALSE(N::lhs_encoding().is_plain_of(prog, f));

  // A quantifier in the pure part (n is even): the whole encoding is made
  // at once.
  formula q = base(mk_hform({pto(P("x"), {})}, {}), ex({iv("w")}, eq(X("n"), times(2, X("w")))));
  EXPECT_FALSE(N::lhs_encoding::plain(prog, q).is_plain_of(prog, q));

  debug::trace = true;
  N::lhs_encoding traced = N::lhs_encoding::plain(prog, f);
  debug::trace = false;
  EXPECT_FALSE(traced.is_plain_of(prog, f));

  // A handle keeps nothing alive: only the last two encodings made stay.
  N::lhs_encoding::recent r(e);
  e = N::lhs_encoding();
  EXPECT_TRUE(r.get().is_plain_of(prog, f));
  formula g = base(mk_hform({pto(P("u"), {})}, {}), tt());
  formula h = base(mk_hform({pto(P("v"), {})}, {}), tt());
  N::lhs_encoding eg = N::lhs_encoding::plain(prog, g);
  N::lhs_encoding eh = N::lhs_encoding::plain(prog, h);
  EXPECT_TRUE(r.get().empty());
  EXPECT_TRUE(N::lhs_encoding::recent(eh).get().is_plain_of(prog, h));
}

TEST(Currify, NullArgumentsOfRelations) {
  globals::names().vars = 0;
  auto [r, eqs] = N::currify_prel_null_ptr(R("R", {P("x"), null()}));
  EXPECT_EQ(pr_pf(r), "R(x,fv_1)");
  EXPECT_EQ(pr_pf(eqs), "null=fv_1");
  auto [r2, eqs2] = N::currify_prel_null_ptr(R("R", {P("x"), C(3)}));
  EXPECT_EQ(pr_pf(r2), "R(x,3)");
  EXPECT_EQ(pr_pf(eqs2), "true");
  for (auto k :
       {constr_typ::CstArith, constr_typ::CstPointer, constr_typ::CstAll, constr_typ::CstAuto})
    EXPECT_TRUE(N::currify_exp(P("v"), k).second.empty());
  EXPECT_EQ(N::currify_exp(null(), constr_typ::CstArith).second.size(), 0u);
  EXPECT_EQ(N::currify_exp(C(1), constr_typ::CstPointer).second.size(), 0u);
}

TEST(Currify, FormulaFreshNamesInVisitingOrder) {
  globals::names().vars = 0;
  formula f = base(mk_hform({pto(P("x"), {C(3), null()})}, {vf("ls", {P("x"), C(5)})}), tt());
  formula r = N::currify_f(f);
  EXPECT_EQ(pr_f(r),
            "(exists fv_1,fv_2,fv_3. x->node{fv_1,fv_2} * ls(x,fv_3) & 3=fv_1 & null=fv_2 & "
            "5=fv_3)");
  formula g = base(mk_hform({pto(P("x"), {P("y")})}, {}), tt());
  EXPECT_EQ(pr_f(N::currify_f(g)), "x->node{y}");
  EXPECT_EQ(pr_f(N::currify_lhs(f)).rfind("x->node{fv_4,fv_5}", 0), 0u);
}

TEST(Closure, VariablesTiedThroughConjuncts) {
  pure_form f = conj({eq(X("x"), X("y")), lt(X("y"), X("z")), eq(X("u"), X("v"))});
  EXPECT_EQ(pr_vs(N::collect_closure_vars_pf({iv("x")}, f)), "[x, y, z]");
  EXPECT_EQ(pr_vs(N::collect_closure_vars_pf({iv("w")}, f)), "[w]");
  EXPECT_EQ(pr_vs(N::collect_closure_vars_pf({iv("x"), iv("x")}, f)), "[x, x, y, z]");
  EXPECT_EQ(pr_vs(N::collect_closure_vars_pf({iv("x")}, conj({lt(C(1), C(2)), f}))), "[x, y, z]");
}

}  // namespace
