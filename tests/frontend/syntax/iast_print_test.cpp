/*
 * Checks the builders of the input syntax tree and the exact text its printers produce for each
 * construct. Small helpers make expressions and boolean variables with no source position, of
 * unknown type unless vi asks for Int. Printing takes an optional flag that shows each variable
 * with its type, and the global debug switches change what is printed. DebugSwitches saves those
 * switches when it is built and restores them when it is destroyed, so a test that flips them does
 * not affect later tests.
 */
#include "frontend/syntax/iast_print.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/debug.h"
#include "core/globals.h"
#include "frontend/syntax/iast.h"

namespace {

using namespace iast;

const pos& np() {
  return globals::no_pos();
}
exp v(const std::string& n) {
  return mk_exp_var(mk_var(n, globals::typ_unk()), np());
}
exp vi(const std::string& n) {
  return mk_exp_var(mk_var(n, globals::typ_int()), np());
}
formula bv(const std::string& n) {
  return mk_bvar(mk_var(n, globals::typ_unk()), np());
}

// Restores the debug switches a test changes.
struct DebugSwitches {
  // The saved values are taken by these member initializers when the object is built, so it must
  // be declared before the test changes a switch.
  bool d = debug::debug;
  bool dd = debug::debug_deep;
  ~DebugSwitches() {
    debug::debug = d;
    debug::debug_deep = dd;
  }
};

TEST(IastBuilders, QuantifiersEntailmentsLemmas) {
  formula body = mk_emp(np());
  pos p = globals::no_pos();
  p.start.line_num = 7;
  // Several variables give nested Exists nodes, the outermost for the first variable, and each
  // node carries the position p.
  formula f =
      mk_exists({mk_var("x", globals::typ_unk()), mk_var("y", globals::typ_unk())}, body, p);
  ASSERT_TRUE(std::holds_alternative<Exists>(f->v));
  const auto& outer = std::get<Exists>(f->v);
  EXPECT_EQ(outer.v.name, "x");
  EXPECT_EQ(outer.pos.start.line_num, 7);
  ASSERT_TRUE(std::holds_alternative<Exists>(outer.body->v));
  EXPECT_EQ(std::get<Exists>(outer.body->v).v.name, "y");
  EXPECT_EQ(std::get<Exists>(outer.body->v).pos.start.line_num, 7);
  // Quantifying over no variables returns the body itself.
  EXPECT_EQ(mk_forall({}, body, p), body);
  EXPECT_EQ(pr_formula(mk_forall({mk_var("x", globals::typ_unk())}, body, p)), "(forall x: emp)");

  // Without an explicit mode, an entailment defaults to ProveEntail.
  EXPECT_EQ(mk_entailment(body, body, np()).ent_mode, globals::proof_mode::ProveEntail);
  // The fourth argument sets lm_unsafe and the fifth sets lm_inferred.
  lemma l = mk_lemma("l", bv("a"), bv("b"), true, false, np());
  EXPECT_TRUE(l.lm_unsafe);
  EXPECT_FALSE(l.lm_inferred);
  EXPECT_EQ(pr_formula(l.lm_lhs), "a");
  EXPECT_EQ(pr_formula(l.lm_rhs), "b");
  // "?" gives no cases at all, which differs from an empty case list
  pred_defn unknown = mk_pred_defn("p", {}, std::nullopt, view_recur_type::VrtUnkn, np());
  pred_defn none = mk_pred_defn("p", {}, std::vector<formula>{}, view_recur_type::VrtNone, np());
  EXPECT_EQ(pr_pred_defn(unknown), "pred p() := Unknown");
  EXPECT_EQ(pr_pred_defn(none), "pred p() := ");
  EXPECT_FALSE(unknown.pd_invariant.has_value());
  EXPECT_TRUE(std::holds_alternative<Expect>(mk_expect_mvl(globals::mvl::MvlTrue)));
  program prog = mk_program();
  // A default program has an empty name and prints as the empty string.
  EXPECT_EQ(prog.prog_name, "");
  EXPECT_EQ(pr_program(prog), "");
}

TEST(IastBuilders, CollectPredicates) {
  // A pure relation holds no predicate atoms, but emp counts as one. The search goes through
  // conjunction, star, existentials and negation.
  EXPECT_TRUE(collect_predicates(mk_bin_rel(bin_rel::Eq, v("x"), v("y"), np())).empty());
  auto atoms = collect_predicates(
      mk_conj(mk_emp(np()), mk_bin_rel(bin_rel::Eq, v("x"), mk_iconst(1, np()), np()), np()));
  ASSERT_EQ(atoms.size(), 1u);
  EXPECT_EQ(pr_formula(atoms[0]), "emp");
  atoms = collect_predicates(mk_star(mk_pred("P", {}, np()),
                                     mk_exists({mk_var("u", globals::typ_unk())},
                                               mk_neg(mk_data(v("x"), "d", {}, np()), np()), np()),
                                     np()));
  ASSERT_EQ(atoms.size(), 2u);
  EXPECT_EQ(pr_formula(atoms[0]), "x->d{}");  // the reverse of their order
  EXPECT_EQ(pr_formula(atoms[1]), "P()");
}

// Inner operations print without parentheses and multiplication prints as \*, so (a+b)*c gives
// a+b\*c. Functions print as name(args), and a second argument of true shows each variable with
// its type.
TEST(IastPrint, Expressions) {
  EXPECT_EQ(pr_exp(mk_null(np())), "null");
  EXPECT_EQ(pr_exp(mk_iconst(-5, np())), "-5");
  EXPECT_EQ(
      pr_exp(mk_bin_op(bin_op::Mul, mk_bin_op(bin_op::Add, v("a"), v("b"), np()), v("c"), np())),
      "a+b\\*c");
  EXPECT_EQ(
      pr_exp(mk_bin_op(bin_op::Div, v("a"), mk_bin_op(bin_op::Sub, v("b"), v("c"), np()), np())),
      "a/b-c");
  EXPECT_EQ(pr_exp(mk_func(func::Max, {v("a"), mk_iconst(1, np())}, np())), "max(a,1)");
  EXPECT_EQ(pr_exp(mk_func(func::Min, {v("a")}, np())), "min(a)");
  EXPECT_EQ(pr_exp(mk_func(func::Abs, {vi("a")}, np()), true), "abs((a:Int))");
  EXPECT_EQ(pr_var(mk_var("x", globals::typ_data("node")), true), "(x:node)");
}

TEST(IastPrint, Formulas) {
  struct Case {
    formula f;
    const char* text;
  };
  // For data atoms, the type name is shown only for a user type such as dll. Under node and node_2
  // it is left out, and a single value under node prints without braces. Named fields print as
  // name: value, joined by commas with no space.
  const std::vector<Case> cases = {
      {mk_true(np()), "true"},
      {mk_false(np()), "false"},
      {bv("b"), "b"},
      {mk_bin_rel(bin_rel::Lt, v("a"), v("b"), np()), "a<b"},
      {mk_bin_rel(bin_rel::Le, v("a"), v("b"), np()), "a<=b"},
      {mk_bin_rel(bin_rel::Gt, v("a"), v("b"), np()), "a>b"},
      {mk_bin_rel(bin_rel::Ge, v("a"), v("b"), np()), "a>=b"},
      {mk_bin_rel(bin_rel::Eq, v("a"), v("b"), np()), "a=b"},
      {mk_bin_rel(bin_rel::Ne, v("a"), v("b"), np()), "a!=b"},
      {mk_neg(mk_conj(bv("a"), bv("b"), np()), np()), "!(a & b)"},
      {mk_disj(mk_star(bv("a"), bv("b"), np()), mk_wand(bv("c"), bv("d"), np()), np()),
       "a * b | c --* d"},
      {mk_emp(np()), "emp"},
      {mk_pred("ls", {v("x"), mk_null(np())}, np()), "ls(x,null)"},
      {mk_data(v("x"), "node_2", {v("a"), v("b")}, np()), "x->{a,b}"},
      {mk_data(v("x"), "node", {v("a")}, np()), "x->a"},
      {mk_data(v("x"), "node", {}, np()), "x->{}"},
      {mk_data(v("x"), "dll", {v("a"), v("b")}, np()), "x->dll{a,b}"},
      {mk_dataf(v("x"), "dll", {{"next", v("a")}, {"prev", v("b")}}, np()),
       "x->dll{next: a,prev: b}"},
      {mk_exists({mk_var("u", globals::typ_unk())}, mk_emp(np()), np()), "(exists u: emp)"},
  };
  for (const auto& c : cases) EXPECT_EQ(pr_formula(c.f), c.text);
}

TEST(IastPrint, DebugShowsBuiltinTypeNames) {
  DebugSwitches keep;
  debug::debug = true;
  // With debug on, node and node_2 are printed like any other type name.
  EXPECT_EQ(pr_formula(mk_data(v("x"), "node_2", {v("a"), v("b")}, np())), "x->node_2{a,b}");
  EXPECT_EQ(pr_formula(mk_data(v("x"), "node", {v("a")}, np())), "x->node{a}");
}

TEST(IastPrint, TypesFlag) {
  var x = mk_var("x", globals::typ_int());
  formula f =
      mk_exists({x}, mk_bin_rel(bin_rel::Eq, mk_exp_var(x, np()), mk_iconst(1, np()), np()), np());
  EXPECT_EQ(pr_formula(f, true), "(exists (x:Int): (x:Int)=1)");
  EXPECT_EQ(pr_formula(f), "(exists x: x=1)");
  pred_defn pd =
      mk_pred_defn("p", {x, mk_var("y", globals::typ_data("node"))},
                   std::vector<formula>{f, mk_emp(np())}, view_recur_type::VrtSelf, np());
  // The cases of a predicate are joined by a line break, two spaces and \/.
  EXPECT_EQ(pr_pred_defn(pd, true),
            "pred p((x:Int),(y:node)) := (exists (x:Int): (x:Int)=1)\n  \\/ emp");
  // the inference command always prints its entailment without types
  entailment e = mk_entailment(bv("a"), mk_bvar(x, np()), np(), globals::proof_mode::InferLhs);
  EXPECT_EQ(pr_cmd(InferEntail{e}, true), "InferEntail [InferLhs]: a |- x");
  // Unlike InferEntail, CheckEntail passes the types flag on to its formulas.
  EXPECT_EQ(pr_cmd(CheckEntail{e}, true), "CheckEntail (a:TUnk) |- (x:Int)");
}

TEST(IastPrint, DefinitionsAndCommands) {
  EXPECT_EQ(pr_data_defn(mk_data_defn("node", {}, np())), "node {\n}");
  EXPECT_EQ(pr_data_defn(mk_data_defn(
                "dll", {{globals::typ_int(), "val"}, {globals::typ_data("dll"), "next"}}, np())),
            "dll {\n  Int val;\n  dll next;\n}");
  entailment e = mk_entailment(bv("a"), bv("b"), np());
  // An empty InferRels prints [ ] on the next line. Otherwise each entailment takes its own
  // indented line marked with #.
  EXPECT_EQ(pr_cmd(mk_infer_rels(globals::infer_rels_typ::InferRelsWeak, {})),
            "InferRels[InferRelsWeak]\n[ ]");
  EXPECT_EQ(pr_cmd(mk_infer_rels(globals::infer_rels_typ::InferRelsStrong, {e, e})),
            "InferRels[InferRelsStrong]\n  # a |- b\n  # a |- b");
  // Lemma kinds print in lower case, separated by commas, and the entailment follows the closing
  // bracket directly.
  EXPECT_EQ(
      pr_cmd(InferLemma{e, {globals::lemma_typ::LemmaSplit, globals::lemma_typ::LemmaConvert}}),
      "InferLemma[split, convert]a |- b");
  EXPECT_EQ(pr_cmd(CheckSat{bv("a"), globals::sat_solver::SatSolverInduction}),
            "CheckSat[SatSolverInduction] a");
  EXPECT_EQ(pr_cmd(Expect{BoolResult{false}}), "Expect false");
  EXPECT_EQ(pr_cmd(Expect{MvlResult{globals::mvl::MvlInfer}}), "Expect MvlInfer");
  EXPECT_EQ(pr_cmd(Process{bv("a")}), "Process a");
  EXPECT_EQ(pr_cmd(ProcessTwo{bv("a"), bv("b")}), "ProcessTwo a ~|~ b");
  EXPECT_EQ(pr_lemma(mk_lemma("l", bv("a"), bv("b"), false, false, np())),
            "Lemma l (safe): a |- b");
  var x = mk_var("x", globals::typ_int());
  var y = mk_var("y", globals::typ_int());
  // A renaming prints as from->to in brackets, and a list of renamings is joined by commas.
  EXPECT_EQ(pr_renaming({x, y}), "[x->y]");
  EXPECT_EQ(pr_renamings({{x, y}, {y, x}}), "[x->y, y->x]");
  EXPECT_EQ(pr_renamings({}), "[]");
}

TEST(IastPrint, ProgramSections) {
  DebugSwitches keep;
  program p = mk_program();
  p.prog_data_defns.push_back(mk_data_defn("d", {}, np()));
  p.prog_data_defns.push_back(
      mk_data_defn("node_1", {{globals::typ_data("node_1"), "field_1_1"}}, np()));
  p.prog_commands.push_back(mk_expect_mvl(globals::mvl::MvlTrue));
  p.prog_commands.push_back(Process{mk_emp(np())});
  // Data definitions, lemmas and commands print in that order, with a blank line between items.
  EXPECT_EQ(pr_program(p),
            "d {\n}\n\nnode_1 {\n  node_1 field_1_1;\n}\n\nExpect MvlTrue\n\nProcess emp");
  debug::debug_deep = true;
  // With debug_deep on, the node_1 definition is left out while d still prints.
  EXPECT_EQ(pr_program(p), "d {\n}\n\nExpect MvlTrue\n\nProcess emp");
  debug::debug_deep = false;
  p.prog_data_defns.clear();
  p.prog_lemmas.push_back(mk_lemma("l", bv("a"), bv("b"), true, false, np()));
  EXPECT_EQ(pr_program(p), "Lemma l (unsafe): a |- b\n\nExpect MvlTrue\n\nProcess emp");
  // The typed variant shows the lemma's variables with their types, and the commands print the
  // same as before.
  EXPECT_EQ(pr_typed_program(p),
            "Lemma l (unsafe): (a:TUnk) |- (b:TUnk)\n\nExpect MvlTrue\n\nProcess emp");
}

}  // namespace
