// Printed forms are compared by caches, orderings and the expectation check,
// so every expected text here is exact. Values are built from the raw
// constructors so that each shape is exactly the one printed.
#include "core/cast/printers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/cast/defaults.h"
#include "core/cast/types.h"
#include "core/debug.h"

using namespace cast;
using globals::typ_data;
using globals::typ_int;

namespace {

// vi makes an Int-typed variable and vp one typed as data "node"; typed printing shows these as
// "(x:Int)" and "(p:node)".
var vi(const std::string& n) {
  return var{n, typ_int()};
}
var vp(const std::string& n) {
  return var{n, typ_data("node")};
}

// E wraps any expression alternative in a shared const node; the helpers pass {} for trailing
// members so those stay value-initialised.
template <class Alt>
exp E(Alt a) {
  return std::make_shared<const exp_node>(std::move(a));
}
exp X(const std::string& n) {
  return E(Var{vi(n), {}});
}
exp P(const std::string& n) {
  return E(Var{vp(n), {}});
}
exp C(int64_t n) {
  return E(IConst{n, {}});
}
exp Null() {
  return E(NullConst{});
}
exp Op(bin_op op, exp a, exp b) {
  return E(BinOp{op, std::move(a), std::move(b), {}});
}
// Lt pushes the (coefficient, name) pairs as given and sets the constant directly, so unsorted
// terms, zero coefficients and extreme constants reach the printer unchanged.
exp Lt(std::vector<std::pair<int64_t, std::string>> ts, int64_t c) {
  lterm lt;
  for (auto& [k, n] : ts) lt.terms.push_back({k, vi(n)});
  lt.constant = c;
  return E(LTerm{lt, {}});
}

template <class Alt>
pure_form F(Alt a) {
  return std::make_shared<const pure_form_node>(std::move(a));
}
pure_form T() {
  return F(BConst{true, {}});
}
pure_form Rel(bin_rel r, exp a, exp b) {
  return F(BinRel{r, std::move(a), std::move(b), {}});
}
pure_form Eq(exp a, exp b) {
  return Rel(bin_rel::Eq, std::move(a), std::move(b));
}
pure_form Conj(std::vector<pure_form> ms) {
  return F(PConj{std::move(ms), {}});
}
pure_form Disj(std::vector<pure_form> ms) {
  return F(PDisj{std::move(ms), {}});
}

// Df builds a points-to atom root->name{args} with input heap origin; Vf builds a predicate
// instance with its remaining numeric and pointer fields zeroed.
data_form Df(exp root, const std::string& name, std::vector<exp> args) {
  return std::make_shared<const data_form_node>(
      data_form_node{std::move(root), name, std::move(args), {}, heap_org::HorgInput, {}});
}
view_form Vf(const std::string& name, std::vector<exp> args) {
  return std::make_shared<const view_form_node>(
      view_form_node{name, std::move(args), {}, heap_org::HorgInput, {}, 0, nullptr});
}
template <class Alt>
heap_form H(Alt a) {
  return std::make_shared<const heap_form_node>(std::move(a));
}
heap_form Emp() {
  return H(HEmp{});
}
// Atoms keeps data atoms and view atoms in separate lists; the expected texts show data atoms
// printed before views.
heap_form Atoms(std::vector<data_form> dfs, std::vector<view_form> vfs) {
  return H(HAtom{std::move(dfs), std::move(vfs), {}});
}
template <class Alt>
formula Fm(Alt a) {
  return std::make_shared<const formula_node>(std::move(a));
}
formula Base(heap_form h, pure_form p) {
  return Fm(FBase{std::move(h), std::move(p), {}});
}

// x->node{y} * ls(y,null) and ls(x,null): the list segment example.
formula seg_lhs(pure_form p = T()) {
  // The default pure part T() is the constant true, which formula printing leaves out, so only an
  // explicit pure part such as x!=null adds " & ..." after the heap.
  return Base(Atoms({Df(X("x"), "node", {X("y")})}, {Vf("ls", {X("y"), Null()})}), p);
}
formula seg_rhs() {
  return Base(Atoms({}, {Vf("ls", {X("x"), Null()})}), T());
}

// Every entailment built here has id 1; ProveEntail is the default mode, and CheckEntail prints no
// mode at all.
entailment ent(formula l, formula r, globals::proof_mode m = globals::proof_mode::ProveEntail) {
  return entailment{1, std::move(l), std::move(r), m, {}};
}

}  // namespace

// Coefficient 1 is dropped and -1 becomes a bare leading minus. A zero coefficient is still
// printed ("0\\*x"). An empty term prints its constant, including "0". The multiplication sign in
// a linear term comes out backslash-escaped, unlike BinOp Mul.
TEST(PrintLterm, SignsCoefficientsAndConstant) {
  struct Case {
    exp e;
    const char* text;
  } cases[] = {
      {Lt({{2, "x"}, {-1, "y"}}, -3), "2\\*x-y-3"},
      {Lt({{-4, "a"}}, 0), "-4\\*a"},
      {Lt({{1, "x"}, {1, "y"}}, 5), "x+y+5"},
      {Lt({}, 0), "0"},
      {Lt({}, -7), "-7"},
      {Lt({{-1, "x"}, {3, "y"}}, 0), "-x+3\\*y"},
      {Lt({{0, "x"}}, 0), "0\\*x"},
      {Lt({{-2, "x"}}, 1), "-2\\*x+1"},
      {Lt({{1, "x"}}, INT64_MIN), "x-9223372036854775808"},
  };
  for (const auto& c : cases) EXPECT_EQ(pr_exp(c.e), c.text);
  // With types on, each variable inside the term is annotated while coefficients stay outside: 2
  // and x give "2\\*(x:Int)".
  EXPECT_EQ(pr_exp(Lt({{2, "x"}, {-1, "y"}}, 0), true), "2\\*(x:Int)-(y:Int)");
}

TEST(PrintExp, ConstructorsAndFlags) {
  exp x = X("x"), y = X("y"), z = X("z");
  // With paren=false no BinOp gets brackets, so x+(y*z) and (x+y)*z print alike as "x+y*z", and x
  // minus -5 prints "x--5". With paren=true every BinOp is bracketed. Function arguments stay bare
  // and untyped under both flags.
  exp max_xy = E(Func{func::Max, {x, y}, {}});
  struct Case {
    exp e;
    bool typ, paren;
    const char* text;
  } cases[] = {
      {Null(), false, false, "null"},
      {x, false, false, "x"},
      {x, true, false, "(x:Int)"},
      {P("p"), true, false, "(p:node)"},
      {C(-12), false, false, "-12"},
      {max_xy, false, false, "max(x,y)"},
      {max_xy, true, true, "max(x,y)"},  // function arguments never show types
      {E(Func{func::Abs, {x}, {}}), false, false, "abs(x)"},
      {E(Func{func::Min, {}, {}}), false, false, "min()"},
      {Op(bin_op::Add, x, Op(bin_op::Mul, y, z)), false, false, "x+y*z"},
      {Op(bin_op::Mul, Op(bin_op::Add, x, y), z), false, false, "x+y*z"},
      {Op(bin_op::Sub, x, C(-5)), false, false, "x--5"},
      {Op(bin_op::Div, x, C(2)), false, false, "x/2"},
      {Op(bin_op::Add, x, Op(bin_op::Mul, y, z)), false, true, "(x+(y*z))"},
      {Op(bin_op::Add, x, y), true, true, "((x:Int)+(y:Int))"},
  };
  for (const auto& c : cases) EXPECT_EQ(pr_exp(c.e, c.typ, c.paren), c.text);
  // pr_exps joins with ", " by default. A given separator is used verbatim with no added space,
  // and an empty list gives an empty string.
  EXPECT_EQ(pr_exps({x, C(1)}), "x, 1");
  EXPECT_EQ(pr_exps({x, C(1)}, ";"), "x;1");
  EXPECT_EQ(pr_exps({}), "");
  // pr_bin_op and pr_func name the enumerator itself: "Div" rather than the "/" used inside
  // expressions, and "abs" in lower case.
  EXPECT_EQ(pr_bin_op(bin_op::Div), "Div");
  EXPECT_EQ(pr_func(func::Abs), "abs");
}

// The paren flag wraps an atomic relation as "a(...)" rather than plain brackets. A negation
// always brackets its operand. A disjunction inside a conjunction is bracketed, and so is the
// reverse, while nested conjunctions flatten into one "&" chain. A one-member conjunction prints
// bare, and empty connectives print "". A forall with no variables prints "[]".
TEST(PrintPureForm, ConnectivesAndQuantifiers) {
  exp x = X("x"), y = X("y"), z = X("z");
  pure_form x1 = Eq(x, C(1)), y2 = Eq(y, C(2)), y3 = Eq(y, C(3)), z3 = Eq(z, C(3));
  pure_form xlty = Rel(bin_rel::Lt, x, y);
  rform r{"R", {x, C(1)}, {}};
  struct Case {
    pure_form pf;
    bool typ, paren;
    const char* text;
  } cases[] = {
      {T(), false, false, "true"},
      {F(BConst{false, {}}), false, false, "false"},
      {Rel(bin_rel::Le, x, y), false, false, "x<=y"},
      {Rel(bin_rel::Gt, x, y), false, false, "x>y"},
      {Rel(bin_rel::Ge, x, y), false, false, "x>=y"},
      {Rel(bin_rel::Ne, x, Null()), false, false, "x!=null"},
      {xlty, false, true, "a(x<y)"},
      {xlty, true, false, "(x:Int)<(y:Int)"},
      {F(PRel{r}), false, false, "R(x,1)"},
      {F(PRel{r}), true, false, "R(x,1)"},  // relation instances never show types
      {F(PNeg{Conj({x1, y2}), {}}), false, false, "!(x=1 & y=2)"},
      {F(PNeg{Conj({x1, y2}), {}}), false, true, "!(x=1 & y=2)"},
      {Conj({x1, Disj({y2, y3})}), false, false, "x=1 & (y=2 | y=3)"},
      {Disj({Conj({x1, y2}), z3}), false, false, "(x=1 & y=2) | z=3"},
      {Conj({x1, Conj({y2, z3})}), false, false, "x=1 & y=2 & z=3"},
      {Conj({x1, y2}), false, true, "(x=1 & y=2)"},
      {Conj({x1, y2}), true, true, "((x:Int)=1 & (y:Int)=2)"},
      {Disj({x1, y2}), false, true, "(x=1 | y=2)"},
      {Conj({x1}), false, false, "x=1"},
      {Conj({}), false, false, ""},
      {Disj({}), false, false, ""},
      {F(PForall{{}, T(), {}}), false, false, "(forall []. true)"},
      {F(PExists{{vi("x"), vi("y")}, xlty, {}}), false, false, "(exists x,y. x<y)"},
      {F(PExists{{vi("x"), vi("y")}, xlty, {}}), true, false,
       "(exists (x:Int),(y:Int). (x:Int)<(y:Int))"},
      {F(PForall{{vi("x")}, xlty, {}}), false, true, "(forall x. a(x<y))"},
  };
  for (const auto& c : cases) EXPECT_EQ(pr_pure_form(c.pf, c.typ, c.paren), c.text);
  // pr_rform with types on annotates its arguments, even though a PRel inside pr_pure_form prints
  // the same instance untyped.
  EXPECT_EQ(pr_rform(r, true), "R((x:Int),1)");
}

// An atom node with empty lists prints "emp", just as HEmp does. HStar and HWand bracket each side
// unconditionally, and the paren flag adds one outer pair around the whole.
TEST(PrintHeap, AtomsStarsAndWands) {
  exp x = X("x"), y = X("y");
  data_form pt = Df(x, "node", {y, C(3)});
  view_form ls = Vf("ls", {y, Null()});
  heap_form atoms = Atoms({pt}, {ls});
  struct Case {
    heap_form hf;
    bool typ, paren;
    const char* text;
  } cases[] = {
      {Emp(), false, false, "emp"},
      {Atoms({}, {}), false, false, "emp"},
      {atoms, false, false, "x->node{y,3} * ls(y,null)"},
      {atoms, true, false, "(x:Int)->node{(y:Int),3} * ls((y:Int),null)"},
      {Atoms({}, {ls, Vf("ls", {x, y})}), false, false, "ls(y,null) * ls(x,y)"},
      {Atoms({pt, Df(y, "node", {})}, {}), false, false, "x->node{y,3} * y->node{}"},
      {H(HStar{Emp(), atoms, {}}), false, false, "(emp) * (x->node{y,3} * ls(y,null))"},
      {H(HStar{Emp(), Emp(), {}}), false, true, "((emp) * (emp))"},
      {H(HWand{Atoms({}, {ls}), Emp(), {}}), false, false, "(ls(y,null)) --* (emp)"},
      {H(HWand{Emp(), Emp(), {}}), false, true, "((emp) --* (emp))"},
  };
  for (const auto& c : cases) EXPECT_EQ(pr_heap_form(c.hf, c.typ, c.paren), c.text);
  // pr_heap_atom prints a single data or view atom in the same form it takes inside an atom list.
  EXPECT_EQ(pr_heap_atom(HData{pt}), "x->node{y,3}");
  EXPECT_EQ(pr_heap_atom(HView{ls}, true), "ls((y:Int),null)");
  EXPECT_EQ(pr_heap_org(heap_org::HorgTheorem), "HorgTheorem");
}

// Only the pure part that is the constant true is omitted. An empty conjunction still prints " & "
// followed by nothing, and "true & true" is kept. An FExists with no variables prints just its
// body, and the paren flag reaches the pure atom as "a(x=y)".
TEST(PrintFormula, BaseAndQuantifiers) {
  exp x = X("x"), y = X("y");
  formula fb = Base(Emp(), Eq(x, y));
  struct Case {
    formula f;
    bool typ, paren;
    const char* text;
  } cases[] = {
      {Base(Emp(), T()), false, false, "emp"},
      {fb, false, false, "emp & x=y"},
      {fb, false, true, "emp & a(x=y)"},
      {Base(Emp(), Conj({})), false, false, "emp & "},  // only the constant true is left out
      {Base(Emp(), Conj({T(), T()})), false, false, "emp & true & true"},
      {Fm(FExists{{}, fb, {}}), false, false, "emp & x=y"},
      {Fm(FExists{{vi("x")}, fb, {}}), false, false, "(exists x. emp & x=y)"},
      {Fm(FForall{{vi("x"), vi("y")}, fb, {}}), true, false,
       "(forall (x:Int),(y:Int). emp & (x:Int)=(y:Int))"},
  };
  for (const auto& c : cases) EXPECT_EQ(pr_formula(c.f, c.typ, c.paren), c.text);
}

TEST(PrintQvar, Groups) {
  qvar ex = QExists{{vi("x"), vi("y")}};
  // Quantifier groups separate their variables with spaces, so an empty group keeps a trailing
  // space ("forall "). pr_qvars joins the groups with ", ".
  EXPECT_EQ(pr_qvar(ex), "exists x y");
  EXPECT_EQ(pr_qvar(QForall{}), "forall ");
  EXPECT_EQ(pr_qvars({ex, QForall{{vi("z")}}}), "exists x y, forall z");
}

// The memo must be invisible: the same texts with or without it, and a
// flagged print after a memoised one must not pick up the plain text.
TEST(PrintMemo, SameTextsAsUncachedPrints) {
  exp x = X("x"), y = X("y");
  pure_form pf = Conj({Eq(x, y), Disj({Rel(bin_rel::Lt, x, C(10)), Conj({Eq(y, C(1))})})});
  formula f = Fm(FExists{{vi("y")}, Base(Atoms({Df(x, "node", {y})}, {}), pf), {}});
  // The baselines are computed with the memo off, which also shows that an uncached print leaves
  // the node's text field empty.
  set_text_memo(false);
  const std::string pf_plain = pr_pf(pf), f_plain = pr_f(f);
  const std::string f_typed = pr_formula(f, true, true);
  EXPECT_FALSE(pf->text.has_value());
  // With the memo on, the plain print is stored on the node and must equal the uncached text.
  // Typed or bracketed prints issued afterwards must still produce their own forms rather than the
  // stored plain one.
  set_text_memo(true);
  EXPECT_EQ(pr_pf(pf), pf_plain);
  EXPECT_EQ(pr_f(f), f_plain);
  ASSERT_TRUE(f->text.has_value());
  EXPECT_EQ(*f->text, f_plain);
  EXPECT_EQ(pr_formula(f, true, true), f_typed);
  EXPECT_EQ(pr_pure_form(pf, false, true), "(" + pf_plain + ")");
  // A one-member conjunction nested in a disjunction keeps brackets ("(y=1)"), although at top
  // level the same shape prints bare.
  EXPECT_EQ(f_plain, "(exists y. x->node{y} & x=y & (x<10 | (y=1)))");
}

TEST(PrintEntailments, CommandsShowEntailments) {
  pure_form xnn = Rel(bin_rel::Ne, X("x"), Null());
  // CheckEntail prints its keyword, then lhs " |- " rhs; the heap atoms are joined by " * " and
  // the pure part follows after " & ".
  EXPECT_EQ(pr_cmd(CheckEntail{ent(seg_lhs(), seg_rhs())}),
            "CheckEntail x->node{y} * ls(y,null) |- ls(x,null)");
  EXPECT_EQ(pr_cmd(CheckEntail{ent(seg_lhs(xnn), seg_rhs())}),
            "CheckEntail x->node{y} * ls(y,null) & x!=null |- ls(x,null)");
  EXPECT_EQ(pr_ent_pair_lrhs({seg_rhs(), seg_rhs()}), "ls(x,null) |- ls(x,null)");
  pure_entail pe{2, Eq(X("x"), C(1)), Rel(bin_rel::Gt, X("x"), C(0)), {}};
  EXPECT_EQ(pr_pent(pe), "x=1 |- x>0");
  // With types and parens on, each side of a pure entailment is a relation atom, so each becomes
  // "a(...)" with typed variables.
  EXPECT_EQ(pr_pure_entail(pe, true, true), "a((x:Int)=1) |- a((x:Int)>0)");
}

TEST(PrintLemmas, LemmasCounterLemmasTemplates) {
  lemma lm{"L1", lemma_origin::Input, false, false, seg_lhs(), seg_rhs(), {}};
  // lm_unsafe alone switches the label between "(safe)" and "(unsafe)", and the typed flag carries
  // into both sides.
  EXPECT_EQ(pr_lm(lm), "Lemma L1 (safe): x->node{y} * ls(y,null) |- ls(x,null)");
  lm.lm_unsafe = true;
  EXPECT_EQ(pr_lemma(lm, true),
            "Lemma L1 (unsafe): (x:Int)->node{(y:Int)} * ls((y:Int),null) |- ls((x:Int),null)");
  counter_lemma clm{"-3", globals::mvl::MvlFalse, seg_rhs(), seg_rhs()};
  // A counter-lemma prints its name field verbatim beside the mvl value; a template prints its
  // kind in upper case inside brackets.
  EXPECT_EQ(pr_counter_lemma(clm), "Counter-Lemma (-3, MvlFalse): ls(x,null) |- ls(x,null)");
  lemma_template lmt{seg_lhs(), seg_rhs(), globals::lemma_typ::LemmaConvert};
  EXPECT_EQ(pr_lmt(lmt), "LemmaTemplate[CONVERT]: x->node{y} * ls(y,null) |- ls(x,null)");
  lmt.lmt_kind = globals::lemma_typ::LemmaSplit;
  // pr_lmts puts each template on a line prefixed "  - ".
  EXPECT_EQ(pr_lmts({lmt}), "  - LemmaTemplate[SPLIT]: x->node{y} * ls(y,null) |- ls(x,null)");
}

TEST(PrintDefinitions, RelationsAndData) {
  // A known relation body is printed untyped even when types are on, while the parameter list is
  // typed. An unknown body prints "Unknown" and a template body prints "Template (body)".
  rel_defn r{"R", {vi("x"), vi("y")}, RelKnown{Rel(bin_rel::Lt, X("x"), X("y"))}, {}};
  rel_defn s{"S", {vi("y")}, RelUnknown{}, {}};
  EXPECT_EQ(pr_rdefn(r), "R(x,y) := x<y");
  EXPECT_EQ(pr_rel_defn(r, true), "R((x:Int),(y:Int)) := x<y");  // the body never shows types
  EXPECT_EQ(pr_rdefn(s), "S(y) := Unknown");
  rel_defn t{"T", {}, RelTemplate{{}, Eq(X("x"), C(0)), false}, {}};
  EXPECT_EQ(pr_rdefn(t), "T() := Template (x=0)");
  EXPECT_EQ(pr_pred_defn(PredRel{s}), "S(y) := Unknown");

  data_defn node{"node", {{typ_int(), "val"}, {typ_data("node"), "next"}}, {}};
  // Data definitions list one "Type name;" per line, indented two spaces. With no fields, only the
  // braces on two lines remain.
  EXPECT_EQ(pr_data_defn(node), "node {\n  Int val;\n  node next;\n}");
  EXPECT_EQ(pr_data_defn(data_defn{"cell", {}, {}}), "cell {\n}");

  // An empty allocation list prints "[ ]"; otherwise each entry is a line "  - guard =>
  // expression".
  EXPECT_EQ(pr_alloc_exps({}), "[ ]");
  EXPECT_EQ(pr_alloc_exps({{T(), X("x")}, {Eq(X("x"), C(0)), Null()}}),
            "  - true => x\n  - x=0 => null");
}

TEST(PrintDefinitions, PredicatesAndTheirAnalysis) {
  view_defn_case base{1, Base(Emp(), Eq(X("x"), Null())), true};
  view_defn_case ind{
      2, Fm(FExists{{vi("u")}, Base(Atoms({Df(X("x"), "node", {X("u")})}, {}), T()), {}}), false};
  view_defn vd;
  vd.vd_name = "p";
  vd.vd_params = {vi("x")};
  // With no cases the text ends in ":= " with a trailing space. One case sits inline between "[[ "
  // and " ]]". Several cases go on separate "  # " lines, labelled base-case or inductive-case by
  // the case flag.
  EXPECT_EQ(pr_vdefn(vd), "pred p(x) := ");
  vd.vd_cases = {base};
  EXPECT_EQ(pr_vdefn(vd), "pred p(x) := [[ base-case (1): emp & x=null ]]");
  vd.vd_cases = {base, ind};
  EXPECT_EQ(pr_vdefn(vd),
            "pred p(x) := [[\n  # base-case (1): emp & x=null\n"
            "  # inductive-case (2): (exists u. x->node{u})\n ]]");
  // Only the opening 24 characters are compared, enough to see the typed parameter and the
  // multi-case layout.
  EXPECT_EQ(pr_view_defn(vd, true).substr(0, 24), "pred p((x:Int)) := [[\n  ");
  EXPECT_EQ(pr_vdcs({base}), "  # base-case (1): emp & x=null");

  view_inv inv;
  inv.inv_all = Eq(X("x"), C(0));
  // Invariant parts left unset print "None" and a set part prints "Some " with its formula.
  EXPECT_EQ(pr_view_inv(inv),
            "   - inv_arith: None\n   - inv_pointer: None\n   - inv_all: Some x=0\n"
            "   - inv_user: None");

  // The analysis facts show only under the debug switch.
  vd.vd_cases = {base};
  vd.vd_recur_type = VrtMutual{{"q", "r"}};
  vd.vd_recur_direction = view_recur_direction::VrdTail;
  vd.vd_data_names = {"node"};
  vd.vd_roots = {vi("x"), vi("y")};
  vd.vd_min_size = 2;
  vd.vd_emid_cases = {Eq(X("x"), Null())};
  const std::string plain = pr_vdefn(vd);
  EXPECT_EQ(plain, "pred p(x) := [[ base-case (1): emp & x=null ]]");
  // The switch is cleared before the comparison, so a failing expectation cannot leave debug
  // output on for later tests.
  debug::debug = true;
  const std::string detailed = pr_vdefn(vd);
  debug::debug = false;
  // The debug block is appended after the plain text. An empty inductive-variable list prints
  // nothing after its colon, the empty base case and alloc list start on their own lines, and the
  // emid cases are shown in brackets.
  EXPECT_EQ(detailed, plain +
                          "\n ++ view recur type: VrtMutual (q, r)"
                          "\n ++ view recur direction: VrdTail"
                          "\n ++ view data names: [node]"
                          "\n ++ view null terminate: false"
                          "\n ++ view invariant:\n   - inv_arith: None\n   - inv_pointer: None"
                          "\n   - inv_all: None\n   - inv_user: None"
                          "\n ++ view root: x, y"
                          "\n ++ view inductive vars: "
                          "\n ++ view min size: 2"
                          "\n ++ view empty base case:\nfalse"
                          "\n ++ view emid cases: [x=null]"
                          "\n ++ alloc: \n[ ]");
  EXPECT_EQ(pr_view_recur(VrtSelf{}), "VrtSelf");
  EXPECT_EQ(pr_view_recur(VrtIndirect{{}}), "VrtIndirect ()");
  EXPECT_EQ(pr_view_recur_d(view_recur_direction::VrdMix), "VrdMix");
}

// InferLemma prints its kinds lower-case and comma-joined, with no space before the entailment.
// InferEntail shows its proof mode. InferRels puts its list on the next line, "[ ]" when empty.
// ProcessTwo separates its two formulas with " ~|~ ".
TEST(PrintCommands, EveryConstructor) {
  entailment e = ent(seg_rhs(), seg_rhs(), globals::proof_mode::InferLhs);
  std::vector<globals::lemma_typ> kinds = {globals::lemma_typ::LemmaSplit,
                                           globals::lemma_typ::LemmaCombine};
  pure_entail pe{3, Eq(X("x"), C(1)), T(), {}};
  struct Case {
    command c;
    const char* text;
  } cases[] = {
      {UnknownCommand{}, "UnknownCommand"},
      {CheckSat{seg_rhs(), globals::sat_solver::SatSolverAppox},
       "CheckSat[SatSolverAppox] ls(x,null)"},
      {InferLemma{e, kinds}, "InferLemma[split, combine]ls(x,null) |- ls(x,null)"},
      {InferEntail{e}, "InferEntail [InferLhs]: ls(x,null) |- ls(x,null)"},
      {InferRels{globals::infer_rels_typ::InferRelsWeak, {}}, "InferRels[InferRelsWeak]\n[ ]"},
      {InferRels{globals::infer_rels_typ::InferRelsStrong, {pe, pe}},
       "InferRels[InferRelsStrong]\n  # x=1 |- true\n  # x=1 |- true"},
      {Expect{UnknownResult{}}, "Expect Unknown Result"},
      {Expect{MvlResult{globals::mvl::MvlInfer}}, "Expect MvlInfer"},
      {Expect{BoolResult{true}}, "Expect true"},
      {Process{seg_lhs()}, "Process x->node{y} * ls(y,null)"},
      {ProcessTwo{seg_rhs(), Base(Emp(), T())}, "ProcessTwo ls(x,null) ~|~ emp"},
  };
  for (const auto& c : cases) EXPECT_EQ(pr_cmd(c.c), c.text);
  // Pure entailments of InferRels print without types even in a typed print.
  EXPECT_EQ(pr_cmd(InferRels{globals::infer_rels_typ::InferRelsWeak, {pe}}, true),
            "InferRels[InferRelsWeak]\n  # x=1 |- true");
  // The typed and paren flags of pr_cmd reach the formula of Process, giving "a((x:Int)=1)".
  EXPECT_EQ(pr_cmd(Process{Base(Emp(), Eq(X("x"), C(1)))}, true, true),
            "Process emp & a((x:Int)=1)");
  EXPECT_EQ(pr_result(MvlResult{globals::mvl::MvlTrue}), "MvlTrue");
  EXPECT_EQ(pr_result(BoolResult{false}), "false");
}

TEST(PrintProgram, SectionsAndTrimming) {
  program prog;
  prog.prog_name = "ignored";
  prog.prog_commands = {Expect{BoolResult{true}}};
  // prog_name is never printed; a program with only commands prints just the commands.
  EXPECT_EQ(pr_prog(prog), "Expect true");

  view_defn empty_p;
  empty_p.vd_name = "p";
  view_defn empty_q = empty_p;
  empty_q.vd_name = "q";
  // A caseless predicate ending its section loses its trailing blank...
  prog.prog_view_defns = {empty_p};
  EXPECT_EQ(pr_prog(prog), "pred p() :=\n\nExpect true");
  // ...but keeps it when another predicate follows in the same section.
  prog.prog_view_defns = {empty_p, empty_q};
  EXPECT_EQ(pr_prog(prog), "pred p() := \n\npred q() :=\n\nExpect true");

  data_defn node{"node", {{typ_int(), "val"}}, {}};
  data_defn cell{"cell", {}, {}};
  rel_defn r{"R", {vi("x")}, RelUnknown{}, {}};
  lemma lm{"L", lemma_origin::Input, false, false, seg_rhs(), seg_rhs(), {}};
  prog.prog_data_defns = {node, cell};
  prog.prog_rel_defns = {r};
  prog.prog_view_defns = {};
  prog.prog_lemmas = {lm};
  prog.prog_commands = {};
  // Sections come in the order data, relations, predicates, lemmas, commands, each item separated
  // by a blank line. pr_detail_program gives the same text here.
  const std::string expected =
      "node {\n  Int val;\n}\n\ncell {\n}\n\nR(x) := Unknown\n\n"
      "Lemma L (safe): ls(x,null) |- ls(x,null)";
  EXPECT_EQ(pr_prog(prog), expected);
  EXPECT_EQ(pr_detail_program(prog), expected);
  EXPECT_EQ(pr_typed_program(prog),
            "node {\n  Int val;\n}\n\ncell {\n}\n\nR((x:Int)) := Unknown\n\n"
            "Lemma L (safe): ls((x:Int),null) |- ls((x:Int),null)");
  // Under debug_deep the expected text drops the node definition while cell remains. The switch is
  // reset before the check, as with debug above.
  debug::debug_deep = true;
  const std::string deep = pr_prog(prog);
  debug::debug_deep = false;
  EXPECT_EQ(deep, "cell {\n}\n\nR(x) := Unknown\n\nLemma L (safe): ls(x,null) |- ls(x,null)");
  // A default-constructed program prints nothing at all.
  EXPECT_EQ(pr_prog(program{}), "");
}

TEST(PrintSubstitutions, BindingsRenamingsPairsSolvers) {
  subst s = {{vi("x"), C(1)}, {vp("y"), Op(bin_op::Add, X("z"), C(1))}};
  // Bindings print as old->new with the new side as an expression. Variable types never show, so
  // the node-typed y prints like an Int.
  EXPECT_EQ(pr_subst(s[1]), "[y->z+1]");
  EXPECT_EQ(pr_sst(s), "[x->1, y->z+1]");
  EXPECT_EQ(pr_sst({}), "[]");
  EXPECT_EQ(pr_sstss({}), "[]");
  // pr_sstss puts one "  # " line per substitution, and an empty one shows as "[]".
  EXPECT_EQ(pr_sstss({s, {}}), "  # [x->1, y->z+1]\n  # []");
  // A variable with several values prints the first after the arrow and the rest after commas;
  // with none it prints "z->" with nothing after it.
  EXPECT_EQ(pr_psubsts({{vi("x"), {C(1), X("y")}}, {vi("z"), {}}}), "[x->1, y, z->]");
  EXPECT_EQ(pr_renaming({vp("a"), vi("b")}), "[a->b]");
  EXPECT_EQ(pr_renamings({{vi("a"), vi("b")}, {vi("c"), vi("d")}}), "[a->b, c->d]");
  EXPECT_EQ(pr_pv(vp("a"), vi("b")), "(a,b)");
  EXPECT_EQ(pr_pvs({{vi("a"), vi("b")}, {vi("c"), vi("d")}}), "(a,b), (c,d)");
  infer_solver farkas{Farkas{}};
  infer_solver dec{Decompose{std::make_shared<const infer_solver>(farkas)}};
  // Decompose prints its inner solver in brackets after its own name.
  EXPECT_EQ(pr_infer_solver(dec), "Decompose (Farkas)");
  EXPECT_EQ(pr_infer_solver(infer_solver{Iprover{}}), "Iprover");
}

TEST(DefaultPrinters, ListPrinters) {
  // Empty list printers differ: pr_vs gives "[]" while pr_fs, pr_lmtss and the alloc list give "[
  // ]".
  EXPECT_EQ(pr_vs({}), "[]");
  EXPECT_EQ(pr_vs({vp("x"), vi("y")}), "[x, y]");
  EXPECT_EQ(pr_fs({}), "[ ]");
  EXPECT_EQ(pr_fs({seg_rhs(), Base(Emp(), T())}), "  # ls(x,null)\n  # emp");
  // pr_vss prefixes each inner list with "  +++", followed by a newline and a space.
  EXPECT_EQ(pr_vss({{vi("x")}}), "  +++\n [x]");
  EXPECT_EQ(pr_funcs({func::Max, func::Abs}), "[max, abs]");
  EXPECT_EQ(pr_pfs({T(), Eq(X("x"), C(1))}), "[true, x=1]");
  EXPECT_EQ(pr_rfs({rform{"R", {X("x")}, {}}, rform{"S", {}, {}}}), "R(x), S()");
  EXPECT_EQ(pr_hfs({Emp()}), "[emp]");
  EXPECT_EQ(pr_has({HView{Vf("ls", {X("x")})}, HData{Df(X("x"), "node", {})}}),
            "[ls(x), x->node{}]");
  EXPECT_EQ(pr_dfs({Df(X("x"), "node", {}), Df(X("y"), "node", {})}), "x->node{}, y->node{}");
  EXPECT_EQ(pr_vfs({Vf("ls", {X("x")})}), "ls(x)");
  rel_defn r{"R", {vi("x")}, RelKnown{Rel(bin_rel::Gt, X("x"), C(0))}, {}};
  rel_defn s{"S", {vi("y")}, RelUnknown{}, {}};
  EXPECT_EQ(pr_rdefns_inline({r, s}), "R(x) := x>0; S(y) := Unknown");
  EXPECT_EQ(pr_rdefns({r, s}), "  # R(x) := x>0\n  # S(y) := Unknown");
  // pr_rdefnss puts "  +++ " before each group with no newline after it, so the first definition
  // line follows directly, and an empty group shows "[ ]".
  EXPECT_EQ(pr_rdefnss({{r}, {}}), "  +++   # R(x) := x>0\n  +++ [ ]");
  EXPECT_EQ(pr_model({}), "");
  EXPECT_EQ(pr_model({{vi("x"), C(3)}, {vi("y"), Op(bin_op::Add, X("z"), C(1))}}),
            "(x, 3), (y, z+1)");
  lemma lm{"L", lemma_origin::Input, false, false, seg_rhs(), seg_rhs(), {}};
  EXPECT_EQ(pr_lms({lm}), "  - Lemma L (safe): ls(x,null) |- ls(x,null)");
  EXPECT_EQ(pr_ents({ent(seg_rhs(), seg_rhs())}), "  # ls(x,null) |- ls(x,null)");
  EXPECT_EQ(pr_lmtss({}), "[ ]");
  EXPECT_EQ(pr_pdefns({PredRel{s}}), "  # S(y) := Unknown");
}

TEST(DefaultPrinters, StartUpValues) {
  // Both timing counters must start at exactly zero before any conjunction or disjunction is
  // built.
  EXPECT_EQ(time_mk_pconj, 0.0);
  EXPECT_EQ(time_mk_pdisj, 0.0);
  // raise_rdefnss throws ERdefnss even for an empty list.
  EXPECT_THROW(raise_rdefnss({}), ERdefnss);
}
