// Table tests of the single normalisation passes.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "normalize_fixture.h"
#include "pure/normalize.h"

namespace {

using namespace nt;
namespace N = normalize;

// One table row: an input pure formula and the exact pr_pf text the pass must print for it.
struct PfCase {
  pure_form in;
  std::string out;
};

// Applies the pass to every row; the failure message prints the input so the failing row can be
// found.
void check(pure_form (*pass)(const pure_form&), const std::vector<PfCase>& cases) {
  for (const auto& c : cases) EXPECT_EQ(pr_pf(pass(c.in)), c.out) << "input: " << pr_pf(c.in);
}

TEST(PushQvarsInward, DistributesAndNarrows) {
  pure_form Px = R("P", {X("x")}), Q = R("Q", {X("q")}), Rx = R("R", {X("x")});
  // Existentials narrow to the members that use x, while the universal goes to every conjunct.
  // Over a disjunction, the universal gathers the members using x (P and R) and leaves Q outside.
  // Nested existentials merge into one binder list.
  check(N::push_qvars_inward_pf,
        {
            // the universal goes to every conjunct, Q included
            {all({iv("x")}, conj({Px, Q})), "(forall x. P(x)) & (forall x. Q(q))"},
            {ex({iv("x")}, conj({Px, Q})), "(exists x. P(x)) & Q(q)"},
            {ex({iv("x")}, disj({Px, Q})), "(exists x. P(x)) | Q(q)"},
            {all({iv("x")}, disj({Px, Q, Rx})), "(forall x. P(x) | R(x)) | Q(q)"},
            {ex({iv("x")}, ex({iv("y")}, eq(X("x"), X("y")))), "(exists x,y. x=y)"},
        });
}

// x appears in the points-to atom, so it has to stay on the formula-level binder; only y moves
// into the pure part.
TEST(PushQvarsInward, HeapVariablesStayOutside) {
  // exists x, y. x->node{0} & y > 0
  formula f = fex({pv("x"), iv("y")}, base(mk_hform({pto(P("x"), {C(0)})}, {}), gt(X("y"), C(0))));
  formula r = N::push_qvars_inward(f);
  // as returns null when the result is not an existential, so it is asserted before q is
  // dereferenced.
  auto* q = as<FExists>(r);
  ASSERT_TRUE(q);
  ASSERT_EQ(q->vars.size(), 1u);
  EXPECT_EQ(q->vars[0].name, "x");
  EXPECT_EQ(pr_pf(extract_pf(q->body)), "(exists y. y>0)");
}

TEST(RenameShadowing, BoundVariableInUseGetsFreshCopy) {
  // Resets the global fresh-name counter so that the new name is x_1 whatever earlier tests did.
  globals::names().vars = 0;
  // x is in the list of names in use, so the inner binder and its body occurrence are renamed
  // together.
  pure_form r = N::rename_shadowing_var_pf({iv("x")}, ex({iv("x")}, gt(X("x"), C(0))));
  EXPECT_EQ(pr_pf(r), "(exists x_1. x_1>0)");
}

TEST(SimplifyRedundant, KeepsFirstOccurrencesInReverse) {
  pure_form a = eq(X("a"), C(1)), b = eq(X("b"), C(2)), c = eq(X("c"), C(3));
  // Duplicates are dropped and the survivors come out reversed: a,b,a gives b,a. The disjunction
  // row shows that x=y and y=x count as the same atom.
  check(N::simplify_redundant_pf, {{conj({a, b, a}), "b=2 & a=1"},
                                   {conj({a, b, a, c}), "c=3 & b=2 & a=1"},
                                   {disj({eq(X("x"), X("y")), eq(X("y"), X("x"))}), "x=y"}});
}

TEST(SimplifyArith, ComparisonNormalForm) {
  // The coefficient is divided out, rounding for integers. -2x<4 divides by a negative and turns
  // into x>-2. 2x+1<0 means x<-1/2, so x<0. 3x>=2 means x>=1, so x>0. 2x+1>0 gives x>-1. 2x=3
  // stays, having no integer division. Ground and pointer atoms are kept as they are.
  check(N::simplify_arith_pf, {
                                  {lt(times(2, X("x")), C(4)), "x-2<0"},
                                  {lt(times(-2, X("x")), C(4)), "x+2>0"},
                                  {lt(plus(times(2, X("x")), C(1)), C(0)), "x<0"},
                                  {ge(times(3, X("x")), C(2)), "x>0"},
                                  {le(plus(times(2, X("x")), C(1)), C(0)), "x<0"},
                                  {gt(plus(times(2, X("x")), C(1)), C(0)), "x>-1"},
                                  {eq(times(2, X("x")), C(3)), "2\\*x=3"},
                                  {lt(plus(X("x"), X("y")), C(2)), "x+y<2"},
                                  {lt(C(3), C(5)), "3<5"},
                                  {eq(P("p"), P("q")), "p=q"},
                              });
}

TEST(SimplifyTautoContra, DecidesTrivialAtoms) {
  // Ground comparisons and identical pointer atoms are decided. The constants then absorb through
  // & and |, an existential over a true body becomes true, and negating a decided atom flips it.
  check(N::simplify_tauto_contra_pf, {
                                         {lt(C(3), C(5)), "true"},
                                         {lt(C(5), C(3)), "false"},
                                         {eq(P("x"), P("x")), "true"},
                                         {ne(P("x"), P("x")), "false"},
                                         {eq(P("x"), P("y")), "x=y"},
                                         {conj({eq(P("x"), P("y")), lt(C(5), C(3))}), "false"},
                                         {conj({lt(C(1), C(2)), eq(C(0), C(0))}), "true"},
                                         {disj({ne(P("x"), P("x")), eq(P("x"), P("y"))}), "x=y"},
                                         {ex({iv("x")}, eq(X("x"), X("x"))), "true"},
                                         {neg(lt(C(1), C(2))), "false"},
                                     });
}

TEST(SimplifyTautoContra, AtomChecksRejectConnectives) {
  // The single-atom checks raise a fatal error on a connective or a relation instance rather than
  // answering false.
  EXPECT_THROW(N::check_patom_tauto(conj({tt()})), globals::FatalError);
  EXPECT_THROW(N::check_patom_contra(R("P", {})), globals::FatalError);
}

// Both directions come from a variable pair. An integer equality yields a solution only for a
// variable whose division is exact: 2x+4=0 gives x/-2, and 2x+3=0 gives nothing. Equalities under
// a disjunction or negation give nothing.
TEST(CollectSubsts, RulesAndOrder) {
  struct Case {
    pure_form in;
    std::string out;
  } cases[] = {
      {eq(P("x"), P("y")), "[x/y, y/x]"},
      {eq(plus(times(2, X("x")), C(4)), C(0)), "[x/-2]"},
      {eq(plus(times(2, X("x")), C(3)), C(0)), ""},
      {eq(plus(X("x"), X("y")), C(3)), "[y/-x+3, x/-y+3]"},
      {disj({eq(P("x"), P("y")), tt()}), ""},
      {neg(eq(P("x"), P("y"))), ""},
      {eq(P("p"), null()), "[p/null]"},
      // integer pairs go after what was collected, variable pairs in front
      {conj({eq(X("a"), C(1)), eq(P("x"), P("y"))}), "[x/y, y/x, a/1]"},
  };
  // Prints the substitution list as [v/e, ...], or as an empty string when nothing was collected.
  for (const auto& c : cases) {
    subst s = N::collect_substs_from_equal_pf(c.in);
    std::string txt;
    for (const auto& [v, e] : s) txt += (txt.empty() ? "" : ", ") + v.name + "/" + pr_e(e);
    if (!s.empty()) txt = "[" + txt + "]";
    EXPECT_EQ(txt, c.out) << pr_pf(c.in);
  }
  // a formula under an existential gives nothing
  EXPECT_TRUE(N::collect_substs_from_equal(fex({pv("x")}, base(mk_hemp(np()), eq(P("x"), null()))))
                  .empty());
}

// p is replaced by null on both sides, and the equality used disappears from the left's pure part,
// leaving only the points-to.
TEST(SimplifyEqualLhsRhs, NullPairPreferredAndLoopEnds) {
  // p = null & p->node{q}  |-  p = r
  formula lhs = base(mk_hform({pto(P("p"), {P("q")})}, {}), eq(P("p"), null()));
  formula rhs = base(mk_hemp(np()), eq(P("p"), P("r")));
  auto [l, r] = N::simplify_equal_lhs_rhs(lhs, rhs);
  EXPECT_EQ(pr_f(l), "null->node{q}");
  EXPECT_EQ(pr_f(r), "emp & null=r");
  // no equality: unchanged
  formula l2 = base(mk_hemp(np()), lt(X("x"), C(1)));
  // With only an inequality there is nothing to substitute, so the left prints as before.
  auto [l3, r3] = N::simplify_equal_lhs_rhs(l2, rhs);
  EXPECT_EQ(pr_f(l3), pr_f(l2));
  // an equality whose expression mentions its own variable is skipped
  var u{"u", globals::typ_unk()};
  exp self = mk_func(func::Max, {mk_exp_var(u), C(1)});
  formula l4 = base(mk_hemp(np()), eq(mk_exp_var(u), self));
  auto [l5, r5] = N::simplify_equal_lhs_rhs(l4, rhs);
  EXPECT_EQ(pr_f(l5), pr_f(l4));
}

TEST(QuantifierElimination, ExistsByEqual) {
  // x := y+1 turns x>0 into y+1>0 and drops both the equality and the binder. The pointer pair and
  // x=x reduce to true. The inner z=3 vanishes, and x>0 keeps its own quantifier.
  check(N::simplify_exists_var_by_equal_pf,
        {
            {ex({iv("x")}, conj({eq(X("x"), plus(X("y"), C(1))), gt(X("x"), C(0))})), "y+1>0"},
            {ex({pv("x"), pv("y")}, eq(P("x"), P("y"))), "true"},
            {ex({iv("x")}, conj({gt(X("x"), C(0)), ex({iv("z")}, eq(X("z"), C(3)))})),
             "(exists x. x>0)"},
            {ex({iv("x")}, eq(X("x"), X("x"))), "true"},
        });
}

// The expected output is the input unchanged.
TEST(QuantifierElimination, NoCaptureByInnerQuantifier) {
  // exists x. (x = y & forall y. y > x): putting y for x under "forall y"
  // would read forall y. y > y; the quantifier over x has to stay
  check(N::simplify_exists_var_by_equal_pf,
        {
            {ex({iv("x")}, conj({eq(X("x"), X("y")), all({iv("y")}, gt(X("y"), X("x")))})),
             "(exists x. x=y & (forall y. y>x))"},
        });
  // same at the formula level, the binder being a heap existential
  formula f = fex({iv("x")}, base(mk_hemp(np()),
                                  conj({eq(X("x"), X("y")), all({iv("y")}, gt(X("y"), X("x")))})));
  // The formula-level pass must likewise return the whole formula unchanged.
  EXPECT_EQ(pr_f(N::simplify_exists_var_by_equal(f)), pr_f(f));
}

TEST(SimplifyEqualLhsRhs, NoCaptureOnTheRightSide) {
  // x = y |- forall y. y != x+1 is not valid. Putting y for x on the right
  // would give forall y. y != y+1, valid: only y := x may be used.
  pure_form rhs = all({iv("y")}, ne(X("y"), plus(X("x"), C(1))));
  // The left's equality is used up, so it becomes true; y is bound on the right, so y := x leaves
  // the right as it was.
  auto [l, r] = N::simplify_equal_lhs_rhs_pf(eq(X("x"), X("y")), rhs);
  EXPECT_EQ(pr_pf(l), "true");
  EXPECT_EQ(pr_pf(r), pr_pf(rhs));
  formula fr = base(mk_hemp(np()), rhs);
  auto [fl2, fr2] = N::simplify_equal_lhs_rhs(base(mk_hemp(np()), eq(X("x"), X("y"))), fr);
  EXPECT_EQ(pr_f(fr2), pr_f(fr));
}

TEST(QuantifierElimination, CombineUnusedAndStripping) {
  pure_form Pxy = R("P", {X("x"), X("y")});
  // Nested quantifiers of the same kind merge into one binder list, keeping a repeated x,x as
  // written.
  check(N::combine_qvars_pf, {{all({iv("x")}, all({iv("y")}, Pxy)), "(forall x,y. P(x,y))"},
                              {ex({iv("x")}, ex({iv("x")}, Pxy)), "(exists x,x. P(x,y))"}});
  // A quantifier over a variable the body never uses is dropped.
  check(N::simplify_unused_quantifiers_pf, {{all({iv("x")}, gt(X("y"), C(0))), "y>0"}});
  pure_form nex = neg(ex({iv("x")}, Pxy));
  // An existential under a negation is kept by remove_all_exists_vars_pf and stripped by
  // remove_all_qvars_pf.
  EXPECT_EQ(pr_pf(N::remove_all_exists_vars_pf(nex)), pr_pf(nex));
  EXPECT_EQ(pr_pf(N::remove_all_qvars_pf(nex)), "!(P(x,y))");
  formula f = fex({iv("a"), iv("b")}, fex({iv("c")}, base(mk_hemp(np()), tt())));
  // Only the listed b and c are removed; c's binder is left empty and disappears, while a stays.
  formula r = N::remove_heap_exists_vars(f, {iv("b"), iv("c")});
  EXPECT_EQ(pr_f(r), "(exists a. emp)");
  // variables of relation instances become free
  EXPECT_EQ(pr_pf(N::remove_rform_exists_vars_pf(
                ex({iv("x"), iv("z")}, conj({R("Q", {X("x")}), lt(X("z"), C(0))})))),
            "(exists z. Q(x) & z<0)");
}

TEST(NegationAndUnfolding, PushesNegationsToAtoms) {
  // Negation turns & into |, flips < to >= and forall into exists, and cancels when doubled; a
  // relation instance stays under !.
  check(N::push_negation_inward_pf,
        {
            {neg(conj({lt(X("x"), C(3)), neg(eq(X("y"), C(0)))})), "x>=3 | y=0"},
            {neg(all({iv("x")}, gt(X("x"), C(0)))), "(exists x. x<=0)"},
            {neg(R("R", {X("x")})), "!(R(x))"},
            {neg(neg(lt(X("x"), C(1)))), "x<1"},
        });
}

TEST(NegationAndUnfolding, UnfoldsKnownRelationsOutsideNegations) {
  // R(a) is defined as a>0, so R(x) unfolds with x in place of a.
  rel_defn rd = mk_rel_defn("R", {iv("a")}, RelKnown{gt(X("a"), C(0))});
  std::vector<rel_defn> rels{rd};
  EXPECT_EQ(pr_pf(N::unfold_relation_pf(rels, R("R", {X("x")}))), "x>0");
  // Under a negation, for an unknown name, or with no definitions, the instance stays as written.
  EXPECT_EQ(pr_pf(N::unfold_relation_pf(rels, neg(R("R", {X("x")})))), "!(R(x))");
  EXPECT_EQ(pr_pf(N::unfold_relation_pf(rels, R("S", {X("x")}))), "S(x)");
  EXPECT_EQ(pr_pf(N::unfold_relation_pf({}, R("R", {X("x")}))), "R(x)");
}

TEST(EmpRemoval, DropsEmptyPartsAndStopsOnWand) {
  // An atom with no data or view forms is emp, so a star with it collapses to the other part.
  heap_form e = std::make_shared<const heap_form_node>(HAtom{{}, {}, np()});
  heap_form v = mk_hform({}, {vf("ls", {P("x"), null()})});
  heap_form s = std::make_shared<const heap_form_node>(HStar{e, v, np()});
  EXPECT_EQ(pr_hf(N::simplify_emp_hf(s)), "ls(x,null)");
  heap_form w = std::make_shared<const heap_form_node>(HWand{e, v, np()});
  // A wand reaches a fatal error, and its message is asserted exactly.
  try {
    N::simplify_emp_hf(w);
    FAIL();
  } catch (const globals::FatalError& err) {
    EXPECT_EQ(err.message(), "simplify_emp_hf: handle Wand later");
  }
}

TEST(EqualityElimination, SolvesTopLevelEqualities) {
  // The second row is replaced by the first minus it: (x+2y-3)-(x+3y-5) gives -y+2. Repeated
  // equalities merge, x=1 with x=2 gives false, and y*z stays untouched. Equalities inside a
  // disjunction are not eliminated.
  check(N::simplify_equality_pf,
        {
            {conj({eq(plus(X("x"), times(2, X("y"))), C(3)),
                   eq(plus(X("x"), times(3, X("y"))), C(5))}),
             "x+2\\*y-3=0 & -y+2=0"},
            {eq(X("x"), C(1)), "x-1=0"},
            {conj({eq(P("x"), P("y")), eq(P("y"), P("z"))}), "x=y & y=z"},
            {conj({eq(P("x"), P("y")), eq(P("x"), P("y"))}), "x=y"},
            {conj({eq(X("x"), C(1)), eq(X("x"), C(2))}), "false"},
            {eq(X("x"), bin(bin_op::Mul, X("y"), X("z"))), "x=y*z"},
            {conj({lt(X("x"), C(1)), disj({eq(X("x"), C(0)), eq(X("x"), C(2))})}),
             "x<1 & (x=0 | x=2)"},
        });
}

// ---- integers are mathematical ------------------------------------------------------------------

// Values and truth of arithmetic atoms in 128-bit arithmetic, wide enough for
// every number below: the oracle the passes are judged by.
using env128 = std::map<std::string, __int128>;

// Evaluates in __int128, so the oracle itself never wraps. An LTerm is its constant plus each
// coefficient times the variable's value. Division or any other node throws, so the cases must
// avoid them.
__int128 value(const exp& e, const env128& env) {
  if (auto* c = as<IConst>(e)) return c->value;
  if (auto* v = as<Var>(e)) return env.at(v->v.name);
  if (auto* l = as<LTerm>(e)) {
    __int128 s = l->lt.constant;
    for (const auto& t : l->lt.terms) s += t.coef * env.at(t.v.name);
    return s;
  }
  auto* b = as<BinOp>(e);
  if (b == nullptr) throw std::logic_error("value: not arithmetic");
  const __int128 x = value(b->lhs, env), y = value(b->rhs, env);
  if (b->op == bin_op::Add) return x + y;
  if (b->op == bin_op::Sub) return x - y;
  if (b->op == bin_op::Mul) return x * y;
  throw std::logic_error("value: division");
}

// Handles only constants, conjunctions and relation atoms; any other result throws, so a pass that
// produced one fails loudly.
bool holds(const pure_form& pf, const env128& env) {
  if (auto* b = as<BConst>(pf)) return b->value;
  if (auto* c = as<PConj>(pf)) {
    for (const auto& m : c->members)
      if (!holds(m, env)) return false;
    return true;
  }
  auto* r = as<BinRel>(pf);
  if (r == nullptr) throw std::logic_error("holds: not an atom or conjunction");
  const __int128 a = value(r->lhs, env), b = value(r->rhs, env);
  switch (r->rel) {
    case bin_rel::Lt:
      return a < b;
    case bin_rel::Le:
      return a <= b;
    case bin_rel::Gt:
      return a > b;
    case bin_rel::Ge:
      return a >= b;
    case bin_rel::Eq:
      return a == b;
    case bin_rel::Ne:
      return a != b;
  }
  // Reached only by a value outside the listed relation kinds.
  return false;
}

constexpr int64_t kMin = INT64_MIN;
constexpr int64_t kMax = INT64_MAX;
// Two copies still fit (2^63-2), but three give 3*2^62-3, which is past INT64_MAX.
constexpr int64_t kC = 4611686018427387903;  // 2^62 - 1

// Values of x and y around the thresholds of the atoms below.
std::vector<env128> sample_envs() {
  // 2^63 is not divisible by 3, so 3x+min first rises above zero at x = third+1, the ceiling of
  // 2^63/3; the samples sit on both sides of it.
  const __int128 third = (static_cast<__int128>(1) << 63) / 3;  // 3074457345618258602
  const std::vector<__int128> xs = {0,          1,      third - 1, third, third + 1,
                                    -third - 1, -third, kMax,      kMin};
  const std::vector<__int128> ys = {0, kC, -1};
  std::vector<env128> r;
  // 9 values of x times 3 of y give 27 environments.
  for (__int128 x : xs)
    for (__int128 y : ys) r.push_back({{"x", x}, {"y", y}});
  return r;
}

// A pass may rewrite an atom only into one that holds exactly where it held;
// a normal form that would need a number outside int64_t is not made.
TEST(IntegerRange, ArithmeticNormalFormNeverChangesTheMeaning) {
  // Every output must hold at exactly the same sample points as its input; an atom whose normal
  // form needs a number outside int64_t may only be left as it is or rewritten exactly.
  const std::vector<pure_form> cases = {
      // 3x + min < 0: the bound is ceil(2^63 / 3), and -min has no int64_t
      lt(plus(times(3, X("x")), C(kMin)), C(0)),
      gt(plus(times(3, X("x")), C(kMin)), C(0)),
      le(plus(times(-3, X("x")), C(kMin)), C(0)),
      // -2x < min: moving min across would negate it
      lt(times(-2, X("x")), C(kMin)),
      lt(plus(times(2, X("x")), C(kMax)), C(kMin)),
      eq(plus(times(2, X("x")), C(kMin)), C(0)),
      // c + c + c: the sum itself leaves int64_t
      lt(plus(plus(C(kC), C(kC)), C(kC)), X("x")),
      ge(plus(times(kMax, X("x")), times(kMax, X("y"))), C(1)),
      // in range: still normalised as before
      lt(times(2, X("x")), C(4)),
  };
  for (const pure_form& pf : cases) {
    pure_form r = N::simplify_arith_pf(pf);
    for (const env128& env : sample_envs())
      EXPECT_EQ(holds(r, env), holds(pf, env))
          << pr_pf(pf) << " became " << pr_pf(r) << " at x = " << static_cast<int64_t>(env.at("x"));
  }
  // The in-range case still gets the usual normal form.
  EXPECT_EQ(pr_pf(N::simplify_arith_pf(lt(times(2, X("x")), C(4)))), "x-2<0");
}

TEST(IntegerRange, EqualityEliminationKeepsWhatWouldOverflow) {
  // Eliminating x from the second row multiplies it by 2^62.
  const pure_form sys = conj({eq(plus(times(int64_t{1} << 62, X("x")), X("y")), C(0)),
                              eq(plus(X("x"), times(3, X("y"))), C(1))});
  // Elimination would overflow, so the whole system must come back unchanged, as the matching
  // matrix test in math expects.
  const pure_form r = N::simplify_equality_pf(sys);
  EXPECT_EQ(pr_pf(r), pr_pf(sys));
  // a constant that is the least int64_t and is moved across
  const pure_form one = eq(plus(X("x"), C(kMin)), C(0));
  // Moving min across would need -min = 2^63; whatever is produced must agree at every sample.
  for (const env128& env : sample_envs())
    EXPECT_EQ(holds(N::simplify_equality_pf(one), env), holds(one, env));
}

TEST(IntegerRange, SubstitutionsOnlyFromExactSolutions) {
  const std::vector<pure_form> cases = {
      eq(plus(times(-1, X("x")), C(kMin)), C(0)),  // x = min, solved through -min
      eq(plus(X("x"), C(kMin)), C(1)),             // x = 1 - min lies outside int64_t
      eq(plus(X("x"), X("y")), C(kMin)),
      eq(plus(X("x"), X("y")), C(kMax)),
      eq(plus(X("x"), C(kC)), C(0)),
  };
  for (const pure_form& pf : cases) {
    // Each v := e is checked by evaluating e in the sample, assigning the result to v and
    // re-evaluating the equation; a case that collects nothing passes trivially.
    for (const auto& [v, e] : N::collect_substs_from_equal_pf(pf)) {
      // every substitution found is a solution: put in, the equation holds
      for (const env128& env0 : sample_envs()) {
        // Works on a copy so that the assignment to v does not carry into the next sample.
        env128 env = env0;
        env[v.name] = value(e, env);
        EXPECT_TRUE(holds(pf, env)) << pr_pf(pf) << " with " << v.name << " := " << pr_e(e);
      }
    }
  }
}

}  // namespace
