// LaTeX documents of proof trees: the writers of identifiers, expressions,
// formulas, goals and rule labels, the two documents, and their files.
#include "proof/latex.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "proof/proof.h"
#include "proof/proof_fixture.h"
#include "support/test_support.h"

namespace {

using namespace proof_fixture;
using cast::pure_form;

// Wraps a formula variant in a shared immutable node, so tests can build shapes that the mk_
// helpers do not offer.
pure_form pnode(cast::pure_form_node::variant_t v) {
  return std::make_shared<const cast::pure_form_node>(std::move(v));
}
cast::heap_form hnode(cast::heap_form_node::variant_t v) {
  return std::make_shared<const cast::heap_form_node>(std::move(v));
}
// Builds a linear term from (coefficient, variable) pairs plus a constant, with no source
// position.
cast::exp lterm_exp(std::vector<cast::lterm::term> terms, int64_t constant) {
  return std::make_shared<const cast::exp_node>(
      cast::LTerm{cast::lterm{std::move(terms), constant}, globals::no_pos()});
}
pure_form rel(cast::bin_rel r, const cast::exp& a, const cast::exp& b) {
  return pnode(cast::BinRel{r, a, b, globals::no_pos()});
}
pure_form eq(const std::string& a, const std::string& b) {
  return rel(cast::bin_rel::Eq, ev(a), ev(b));
}
cast::exp num(int64_t n) {
  return cast::mk_iconst(n);
}
// The points-to symbol exactly as the writers emit it, padded by one space on each side.
const std::string kMapsto = " {\\mapsto} ";

// A goal whose identifier is fixed, so expected texts can name it.
proof::goal with_id(const proof::goal& g, int64_t id) {
  // Copies the goal and overrides only its identifier; the original goal is left as it is.
  proof::goal_node n = *g;
  n.id = id;
  return std::make_shared<const proof::goal_node>(std::move(n));
}

TEST(LatexIdentifiers, SubscriptsAndEscapes) {
  // An underscore followed by a run of letters or digits braces that run, so "v_ab12_" becomes
  // "v_{ab12}_"; a trailing underscore, a doubled one before the run, or one before a minus sign
  // is kept as written.
  const std::vector<std::pair<std::string, std::string>> vars = {
      {"x_1", "x_{1}"},   {"a_b_c", "a_{b}_{c}"},   {"x_", "x_"},
      {"x__1", "x__{1}"}, {"_a", "_{a}"},           {"x_1'", "x_{1}'"},
      {"plain", "plain"}, {"v_ab12_", "v_{ab12}_"}, {"x_-1", "x_-1"}};
  for (const auto& [in, out] : vars) EXPECT_EQ(latex::dump_var(iv(in)), out) << in;
  // Names of predicates are escaped instead, with a backslash before every underscore.
  EXPECT_EQ(latex::dump_name("ls_seg"), "ls\\_seg");
  EXPECT_EQ(latex::dump_name("a__b_"), "a\\_\\_b\\_");
  // the type is never written
  EXPECT_EQ(latex::dump_exp(ev(pv("n_2"))), "n_{2}");
}

TEST(LatexExpressions, LinearTermsAndOperators) {
  var x = iv("x"), y = iv("y");
  // A coefficient of 1 is dropped, -1 becomes a bare minus, a zero constant is left out, and later
  // negative terms are joined with " - "; so (-1, x), (2, y), -3 gives "-x + 2 \* y - 3".
  const std::vector<std::pair<cast::exp, std::string>> cases = {
      {lterm_exp({{-1, x}, {2, y}}, -3), "-x + 2 \\* y - 3"},
      {lterm_exp({}, 5), "5"},
      {lterm_exp({}, -5), "-5"},
      {lterm_exp({{1, x}}, 0), "x"},
      {lterm_exp({{-3, x}, {-1, y}}, 4), "-3 \\* x - y + 4"},
      {lterm_exp({{3, x}, {1, y}}, 0), "3 \\* x + y"},
      {cast::mk_null(globals::no_pos()), "null"},
      {num(-4), "-4"},
      {cast::mk_func(cast::func::Max, {ev(x), num(2)}), "max(x, 2)"},
      {cast::mk_func(cast::func::Abs, {}), "abs( )"},
      {std::make_shared<const cast::exp_node>(
           cast::BinOp{cast::bin_op::Mul, ev(x),
                       std::make_shared<const cast::exp_node>(
                           cast::BinOp{cast::bin_op::Add, ev(y), num(1), globals::no_pos()}),
                       globals::no_pos()}),
       "x \\times y + 1"},
  };
  for (const auto& [e, text] : cases) EXPECT_EQ(latex::dump_exp(e), text);
  // An empty expression list is written as a single blank, which is also why empty calls print
  // "abs( )" and "r( )".
  EXPECT_EQ(latex::dump_exps({}), " ");
  EXPECT_EQ(latex::dump_exps({ev(x), num(0)}), "x, 0");
}

// Conjunction and disjunction bracket a nested formula only when it uses the other connective;
// negation brackets a compound body but not a single relation.
TEST(LatexFormulas, PureConnectivesBracketOnlyTheOtherConnective) {
  pure_form a = eq("x", "y");
  pure_form b = rel(cast::bin_rel::Ne, ev("x"), cast::mk_null(globals::no_pos()));
  pure_form c = rel(cast::bin_rel::Le, ev(iv("n")), num(3));
  pure_form d = rel(cast::bin_rel::Gt, ev(iv("n")), num(0));
  pure_form conj = pnode(cast::PConj{{a, b}, globals::no_pos()});
  pure_form disj = pnode(cast::PDisj{{c, d}, globals::no_pos()});
  const std::vector<std::pair<pure_form, std::string>> cases = {
      {cast::mk_bconst(false), "false"},
      {rel(cast::bin_rel::Ge, ev("x"), ev("y")), "x \\geq y"},
      {rel(cast::bin_rel::Lt, ev("x"), ev("y")), "x < y"},
      {pnode(cast::PRel{cast::mk_rform("my_rel", {ev("x"), ev("y")})}), "my\\_rel(x, y)"},
      {pnode(cast::PRel{cast::mk_rform("r", {})}), "r( )"},
      {pnode(cast::PNeg{conj, globals::no_pos()}), "\\neg (x = y \\wedge x \\neq null)"},
      {pnode(cast::PNeg{a, globals::no_pos()}), "\\neg x = y"},
      {pnode(cast::PConj{{disj, a}, globals::no_pos()}), "(n \\leq 3 \\vee n > 0) \\wedge x = y"},
      {pnode(cast::PDisj{{conj, c}, globals::no_pos()}),
       "(x = y \\wedge x \\neq null) \\vee n \\leq 3"},
      // a conjunction inside a conjunction is not bracketed
      {pnode(cast::PConj{{conj, c}, globals::no_pos()}),
       "x = y \\wedge x \\neq null \\wedge n \\leq 3"},
      {pnode(cast::PExists{{iv("u_1"), iv("v")}, conj, globals::no_pos()}),
       "\\exists u_{1}, v\\,(x = y \\wedge x \\neq null)"},
      {pnode(cast::PForall{{iv("u")}, a, globals::no_pos()}), "\\forall u\\,x = y"},
      {pnode(cast::PForall{{}, disj, globals::no_pos()}), "(n \\leq 3 \\vee n > 0)"},
  };
  for (const auto& [pf, text] : cases) EXPECT_EQ(latex::dump_pf(pf), text);
}

TEST(LatexFormulas, HeapsAndBaseFormulas) {
  // Heap atoms are joined with " * " and a pure part follows after \wedge.
  EXPECT_EQ(latex::dump_f(heap({df("x", "y")})), "x" + kMapsto + "y");
  EXPECT_EQ(latex::dump_f(heap({df("x", "y")}, {}, cast::mk_eq_iconst(ev(iv("x")), 1))),
            "x" + kMapsto + "y \\wedge x = 1");
  // no fields: the empty argument list is one blank
  EXPECT_EQ(latex::dump_df(cast::mk_data_form(ev("x"), "cell", {})), "x" + kMapsto + " ");
  EXPECT_EQ(latex::dump_vf(cast::mk_view_form("p", {})), "p( )");
  EXPECT_EQ(latex::dump_vf(vf("ls_seg", {"x", "y"})), "ls\\_seg(x, y)");

  auto atoms = [](std::vector<cast::data_form> dfs, std::vector<cast::view_form> vfs) {
    return hnode(cast::HAtom{std::move(dfs), std::move(vfs), globals::no_pos()});
  };
  // An atom list with nothing in it and an explicit emp node are both written as "emp".
  EXPECT_EQ(latex::dump_hf(atoms({}, {})), "emp");
  EXPECT_EQ(latex::dump_hf(hnode(cast::HEmp{globals::no_pos()})), "emp");
  EXPECT_EQ(latex::dump_hf(atoms({df("x", "y"), df("y", "z")}, {vf("ls", {"z", "w"})})),
            "x" + kMapsto + "y * y" + kMapsto + "z * ls(z, w)");
  EXPECT_EQ(latex::dump_hf(atoms({}, {vf("ls", {"z", "w"}), vf("cell", {"w"})})),
            "ls(z, w) * cell(w)");
  cast::heap_form a = atoms({}, {vf("a", {"x"})});
  cast::heap_form b = atoms({}, {vf("b", {"x"})});
  cast::heap_form star = hnode(cast::HStar{a, b, globals::no_pos()});
  cast::heap_form wand = hnode(cast::HWand{a, b, globals::no_pos()});
  // A wand inside a star is bracketed and a star inside a wand is bracketed, but the wand's right
  // side, itself a wand, is not.
  EXPECT_EQ(latex::dump_hf(hnode(cast::HStar{wand, star, globals::no_pos()})),
            "(a(x) --\\!* b(x)) * a(x) * b(x)");
  EXPECT_EQ(latex::dump_hf(hnode(cast::HWand{star, wand, globals::no_pos()})),
            "(a(x) * b(x)) --\\!* a(x) --\\!* b(x)");

  // a quantified base formula is bracketed; a pure-only base writes "emp"
  var u = pv("u_1");
  formula ex = cast::mk_fexists({u}, heap({df(ev("x"), ev(u))}, {vf("ls", {"u_1", "y"})}));
  EXPECT_EQ(latex::dump_f(ex), "\\exists u_{1}\\,(x" + kMapsto + "u_{1} * ls(u_{1}, y))");
  EXPECT_EQ(latex::dump_f(cast::mk_fpure(eq("x", "y"))), "emp \\wedge x = y");
}

// Goals get fixed identifiers 7 and 12 so that g_text and g2_text, "(id):~ left ~\vdash~ right",
// can be spelled out in the expected documents.
class LatexTreeTest : public ::testing::Test {
 protected:
  void SetUp() override { globals::reset_settings(); }
  cast::program prog = mk_prog();
  proof::goal g = with_id(proof::mk_goal(prog, heap({df("x", "y")}), heap({df("x", "y")})), 7);
  proof::goal g2 = with_id(
      proof::mk_goal(prog, heap({}, {vf("ls", {"x", "y"})}), heap({}, {vf("ls", {"x", "y"})})), 12);
  std::string g_text = "(7):~ x" + kMapsto + "y ~\\vdash~ x" + kMapsto + "y";
  std::string g2_text = "(12):~ ls(x, y) ~\\vdash~ ls(x, y)";
  proof::rule pure = proof::mk_rule(proof::mk_rule_pure_entail(
      cast::mk_bconst(true), cast::mk_bconst(true), globals::mvl::MvlTrue));
  // The star rule pairs the first data split of g's left side with the first of its right side,
  // both x ↦ y.
  proof::rule star = proof::mk_rule(
      proof::mk_rule_star_data(g, g->lhs_stats->data_splits()[0], g->rhs_stats->data_splits()[0]));
  proof::rule emp = proof::mk_rule(proof::mk_rule_emp_left(heap({})));

  // The preamble of every document; only the paper width changes, 30in for core documents and 60in
  // for full ones.
  static std::string header(const std::string& width) {
    return "\\documentclass[]{article} \n\n\\usepackage[paperheight=9in,paperwidth=" + width +
           "]{geometry}\n\n\\usepackage{ebproof} \n\n\\title{}\n\n\\author{}\n\n"
           "\\begin{document}\n\n";
  }
};

TEST_F(LatexTreeTest, RuleLabels) {
  EXPECT_EQ(latex::dump_rule(star), "StarData ($x" + kMapsto + "y, x" + kMapsto + "y$)");
  EXPECT_EQ(latex::dump_rule(pure), "PureEntail");
  EXPECT_EQ(latex::dump_rule(emp), "EmpLeft");

  // Rule records are value-initialised and only the fields the label reads are set.
  proof::rule_view_right vr{};
  vr.view = vf("ls_seg", {"x", "y"});
  vr.case_.case_id = 2;
  // View names in labels are escaped, unlike the theorem name below, which is written as it is.
  EXPECT_EQ(latex::dump_rule(proof::mk_rule(vr)), "ViewRight ($ls\\_seg(x, y); case: 2$)");

  proof::rule_hypothesis hp{};
  hp.hypothesis.hypothesis_id = 42;
  EXPECT_EQ(latex::dump_rule(proof::mk_rule(hp)), "Hypo ($42$)");

  proof::rule_theorem th{};
  th.theorem.name = "lem_ls_1";
  EXPECT_EQ(latex::dump_rule(proof::mk_rule(th)), "Theorem ($lem_ls_1$)");

  // ExclMid: the only case's condition, otherwise the split condition
  proof::rule_excl_mid em{};
  em.cond = eq("x", "y");
  em.cases = {{rel(cast::bin_rel::Ne, ev("x"), ev("y")), {}, false}};
  // With one case the label shows that case's condition, here x ≠ y; with two cases or none it
  // falls back to the split condition x = y.
  EXPECT_EQ(latex::dump_rule(proof::mk_rule(em)), "ExclMid: ($x \\neq y$)");
  em.cases.push_back({eq("x", "y"), {}, false});
  EXPECT_EQ(latex::dump_rule(proof::mk_rule(em)), "ExclMid: ($x = y$)");
  em.cases.clear();
  EXPECT_EQ(latex::dump_rule(proof::mk_rule(em)), "ExclMid: ($x = y$)");

  EXPECT_EQ(latex::dump_rule(proof::mk_rule(proof::mk_rule_drop_right(heap({}), eq("a", "b")))),
            "DropRight ($a = b$)");
  // Arguments inside one relation are joined by commas with no space, while the relations
  // themselves are joined by ", ".
  EXPECT_EQ(latex::dump_rule(proof::mk_rule(proof::mk_rule_unfold_relation(
                {cast::mk_rform("p_r", {ev("x"), ev("y")})},
                {cast::mk_rform("q", {}), cast::mk_rform("s", {num(1)})}))),
            "UnfoldRelation ($p\\_r(x,y), q(), s(1)$)");
  proof::rule_induction ind{};
  ind.view = vf("ls", {"x", "y"});
  EXPECT_EQ(latex::dump_rule(proof::mk_rule(ind)), "Induction ($ls(x, y)$)");
}

TEST_F(LatexTreeTest, CoreDocumentOfValidTree) {
  // root with two leaf cores: \Infer2 at the root, \Hypo{ } then \Infer1 at each leaf
  proof::proof_tree_core leaf1 = proof::mk_proof_tree_core(g, pure, {});
  proof::proof_tree_core leaf2 = proof::mk_proof_tree_core(g2, emp, {});
  proof::proof_tree_core root = proof::mk_proof_tree_core(g, star, {leaf1, leaf2});
  proof::proof_tree t = proof::mk_proof_tree_derive(g, star, {}, proof::PtValid{root});
  const std::string expected = header("30in") + "\\begin{prooftree}\n\n" +
                               "  \\Hypo{ }\n\n"
                               "  \\Infer1 [PureEntail]  { " +
                               g_text + " }\n" + "\n" +
                               "  \\Hypo{ }\n\n"
                               "  \\Infer1 [EmpLeft]  { " +
                               g2_text + " }\n" + "  \\Infer2 [" + latex::dump_rule(star) +
                               "]  { " + g_text + " }\n" + "\\end{prooftree}\n\n" +
                               "\\end{document}\n";
  EXPECT_EQ(latex::dump_ptree_core(t), expected);

  // one sub-core: still \Infer1
  proof::proof_tree_core chain = proof::mk_proof_tree_core(g, star, {leaf1});
  // A tree that is not valid gets only a status line between header and end, with no prooftree
  // environment.
  std::string text = latex::dump_ptree_core(proof::mk_ptree_search_unkn(g));
  EXPECT_EQ(text, header("30in") + "Proof tree status: Unknown\\end{document}\n");
  // For a search node with a valid status the core is printed, not the search; with one sub-core
  // the root uses \Infer1.
  text = latex::dump_ptree_core(proof::mk_proof_tree_search(g, {}, proof::PtValid{chain}));
  EXPECT_NE(text.find("  \\Infer1 [PureEntail]  { " + g_text + " }\n  \\Infer1 [StarData"),
            std::string::npos);
}

TEST_F(LatexTreeTest, CoreDocumentOfOtherStatuses) {
  proof::proof_tree_core leaf = proof::mk_proof_tree_core(g, pure, {});
  // Even an Infer status that carries a core prints only its name.
  const std::vector<std::pair<proof::ptree_status, std::string>> cases = {
      {proof::PtInvalid{}, "Invalid"},
      {proof::PtUnknown{}, "Unknown"},
      {proof::PtInfer{leaf}, "Infer"}};
  for (const auto& [st, name] : cases) {
    proof::proof_tree t = proof::mk_proof_tree_derive(g, pure, {}, st);
    EXPECT_EQ(latex::dump_ptree_core(t),
              header("30in") + "Proof tree status: " + name + "\\end{document}\n");
  }
}

TEST_F(LatexTreeTest, FullDocumentShowsSearchAndDerivationNodes) {
  // search(g) with two tries: derive(star) over a stuck search of g2, and a
  // leaf derivation (pure)
  proof::proof_tree stuck = proof::mk_ptree_search_unkn(g2);
  // try1 derives over a stuck search of g2, whose premise is \Hypo{ \mathsf{stucked} }; search
  // nodes are dashed and labelled SEARCH; rule labels in the full document are padded with spaces,
  // unlike in the core document.
  proof::proof_tree try1 = proof::mk_proof_tree_derive(g, star, {stuck}, proof::PtUnknown{});
  proof::proof_tree try2 = proof::mk_proof_tree_derive(g, pure, {}, proof::PtInvalid{});
  proof::proof_tree root = proof::mk_proof_tree_search(g, {try1, try2}, proof::PtInvalid{});
  const std::string try1_text =
      "  \\Hypo{ \\mathsf{stucked} }\n\n"
      "  \\Infer[dashed]1 [ \\textsf{SEARCH} ]  { " +
      g2_text + " }\n" + "\n" + "  \\Infer1 [ " + latex::dump_rule(star) + " ]  { " + g_text +
      " }\n";
  const std::string try2_text = "  \\Hypo{ }\n\n  \\Infer1 [ PureEntail ]  { " + g_text + " }\n";
  const std::string expected = header("60in") + "\\begin{prooftree}\n\n" + try1_text + "\n" +
                               try2_text + "  \\Infer[dashed]2 [ \\textsf{SEARCH} ]  { " + g_text +
                               " }\n" + "\\end{prooftree}\n\n" + "\\end{document}\n";
  EXPECT_EQ(latex::dump_ptree(root), expected);

  // a derivation with two premises ends each premise with a line break
  proof::proof_tree two = proof::mk_proof_tree_derive(g, star, {stuck, stuck}, proof::PtUnknown{});
  const std::string stuck_text =
      "  \\Hypo{ \\mathsf{stucked} }\n\n"
      "  \\Infer[dashed]1 [ \\textsf{SEARCH} ]  { " +
      g2_text + " }\n";
  // Both premises are followed by a blank line before the \Infer2 that closes them.
  EXPECT_EQ(latex::dump_ptree(two), header("60in") + "\\begin{prooftree}\n\n" + stuck_text + "\n" +
                                        stuck_text + "\n" + "  \\Infer2 [ " +
                                        latex::dump_rule(star) + " ]  { " + g_text + " }\n" +
                                        "\\end{prooftree}\n\n\\end{document}\n");
}

TEST_F(LatexTreeTest, ExportWritesTheDocumentAndAFinalLineBreak) {
  const std::string dir = testsupport::make_temp_dir();
  proof::proof_tree t = proof::mk_ptree_search_unkn(g);

  // The core file name is given with surrounding blanks, yet the file is written at the trimmed
  // path.
  latex::latex_core_file = "  " + dir + "/core.tex ";
  latex::latex_full_file = dir + "/full.tex";
  latex::export_ptcore(t);
  // Each exported file holds the document text followed by one extra line break.
  EXPECT_EQ(testsupport::read_file(dir + "/core.tex"), latex::dump_ptree_core(t) + "\n");
  latex::export_ptree(t);
  EXPECT_EQ(testsupport::read_file(dir + "/full.tex"), latex::dump_ptree(t) + "\n");

  // a given name wins over the setting; an existing file is overwritten whole
  testsupport::write_file(dir + "/given.tex", std::string(5000, 'x'));
  // The 5000 characters already in the file must not survive, so a shorter document replaces the
  // file rather than overwriting its start.
  latex::export_ptcore(dir + "/given.tex", t);
  EXPECT_EQ(testsupport::read_file(dir + "/given.tex"), latex::dump_ptree_core(t) + "\n");

  // a file that cannot be created is reported, not ignored
  latex::latex_full_file = dir + "/missing/full.tex";
  EXPECT_THROW(latex::export_ptree(t), globals::Failure);
  // The output names are global settings, so they are cleared before the next test.
  latex::latex_core_file.clear();
  latex::latex_full_file.clear();
}

TEST_F(LatexTreeTest, MissingFileNamesAreFatal) {
  proof::proof_tree t = proof::mk_ptree_search_unkn(g);
  // Empty and blank-only names count as missing, and each writer raises FatalError with a message
  // naming itself.
  for (const std::string& name : {std::string(), std::string("   "), std::string("\t\n")}) {
    latex::latex_core_file = name;
    latex::latex_full_file = name;
    try {
      latex::export_ptcore(t);
      ADD_FAILURE() << "no error for core file '" << name << "'";
    } catch (const globals::FatalError& e) {
      EXPECT_EQ(e.message(), "Latex: output_proof_tree_latex_core: output file is not specified!");
    }
    try {
      latex::export_ptree(t);
      ADD_FAILURE() << "no error for full file '" << name << "'";
    } catch (const globals::FatalError& e) {
      EXPECT_EQ(e.message(), "Latex: output_proof_tree_latex: output file is not specified!");
    }
  }
  latex::latex_core_file.clear();
  latex::latex_full_file.clear();
}

}  // namespace
