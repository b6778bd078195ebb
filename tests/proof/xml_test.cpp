// The XML text of formulas and rules, and the proof-tree, proof-profile and
// negative-example files, over hand-built values.
#include "proof/xml.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/cast/cast.h"
#include "core/debug.h"
#include "core/errors.h"
#include "core/globals_settings.h"
#include "proof/profile.h"
#include "proof/proof.h"
#include "proof/proof_fixture.h"
#include "support/test_support.h"

namespace {

using namespace proof_fixture;
using cast::bin_op;
using cast::bin_rel;
using cast::pure_form;
using proof::heuristic_source;
using proof::rule;

// Every complete document starts with the XML declaration followed by one blank line.
const std::string kHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n";

// wrap puts any rule record into a shared rule_node directly, so tests can print rules whose other
// fields are left at their defaults.
template <class R>
rule wrap(R r) {
  return std::make_shared<const proof::rule_node>(proof::rule_node{std::move(r)});
}

// Raw shapes, as the printers must render them whatever the builders do.
cast::exp raw_exp(cast::exp_node::variant_t v) {
  return std::make_shared<const cast::exp_node>(std::move(v));
}
pure_form raw_pf(cast::pure_form_node::variant_t v) {
  return std::make_shared<const cast::pure_form_node>(std::move(v));
}
cast::heap_form raw_hf(cast::heap_form_node::variant_t v) {
  return std::make_shared<const cast::heap_form_node>(std::move(v));
}
formula raw_f(cast::formula_node::variant_t v) {
  return std::make_shared<const cast::formula_node>(std::move(v));
}
// A relation between two named variables with no position.
pure_form rel(bin_rel r, const std::string& a, const std::string& b) {
  return raw_pf(cast::BinRel{r, ev(a), ev(b), globals::no_pos()});
}
cast::exp binop(bin_op op, const cast::exp& a, const cast::exp& b) {
  return raw_exp(cast::BinOp{op, a, b, globals::no_pos()});
}
// The pairs are (coefficient, variable name), kept in the given order, and the result is the
// printed text of the term, not the term itself.
std::string lterm(std::vector<std::pair<int64_t, std::string>> terms, int64_t k) {
  cast::lterm lt;
  for (auto& [c, n] : terms) lt.terms.push_back({c, iv(n)});
  lt.constant = k;
  return xml::dump_lterm(lt);
}
// A formula that is just pure true, used where a rule record needs some formula.
formula emp() {
  return cast::mk_fpure(cast::mk_bconst(true));
}

// ---- text of formulas and rules ----------------------------------------------

TEST(XmlText, LinearTerms) {
  // A multiplication star is printed as \\*. A coefficient of 1 is dropped and -1 becomes a bare
  // minus sign; later negative coefficients become " - ". A zero constant is dropped only when
  // there are terms, while zero coefficients are kept as 0 \\* z.
  EXPECT_EQ(lterm({{2, "x"}, {-1, "y"}}, -3), "2 \\* x - y - 3");
  EXPECT_EQ(lterm({{-1, "x"}}, 0), "-x");
  EXPECT_EQ(lterm({}, 0), "0");
  EXPECT_EQ(lterm({}, -7), "-7");
  EXPECT_EQ(lterm({{-3, "x"}, {1, "y"}, {0, "z"}}, 4), "-3 \\* x + y + 0 \\* z + 4");
  // The most negative constant prints its full magnitude after the minus sign, with no overflow
  // when the sign is taken off.
  EXPECT_EQ(lterm({{1, "x"}}, INT64_MIN), "x - 9223372036854775808");
}

TEST(XmlText, Expressions) {
  // x * (y + z) prints without parentheses.
  EXPECT_EQ(xml::dump_exp(binop(bin_op::Mul, ev("x"), binop(bin_op::Add, ev("y"), ev("z")))),
            "x \\* y + z");
  // A negative constant divisor prints as is, null prints as null, and a function prints as
  // name(args). An empty argument list prints a single space between the parentheses, because
  // dump_exps of nothing is one space.
  EXPECT_EQ(xml::dump_exp(binop(bin_op::Div, ev("x"), cast::mk_iconst(-2))), "x / -2");
  EXPECT_EQ(xml::dump_exp(binop(bin_op::Sub, cast::mk_null(globals::no_pos()), ev("x"))),
            "null - x");
  EXPECT_EQ(xml::dump_exp(raw_exp(cast::Func{cast::func::Max, {ev("a"), ev("b")}, {}})),
            "max(a, b)");
  EXPECT_EQ(xml::dump_exp(raw_exp(cast::Func{cast::func::Abs, {}, {}})), "abs( )");
  EXPECT_EQ(xml::dump_exps({}), " ");
  // An empty list prints as nothing, with no separator.
  EXPECT_EQ(xml::dump_list(std::vector<std::string>{}, [](const std::string& s) { return s; }), "");
}

TEST(XmlText, PureFormulas) {
  pure_form lt = rel(bin_rel::Lt, "x", "y");
  pure_form disj = raw_pf(
      cast::PDisj{{rel(bin_rel::Eq, "a", "b"), rel(bin_rel::Ne, "c", "d")}, globals::no_pos()});
  pure_form conj = raw_pf(cast::PConj{{lt, disj}, globals::no_pos()});
  EXPECT_EQ(xml::dump_pf(conj), "x \\< y /\\ (a = b \\/ c != d)");

  // Negation prints ! and parenthesizes only a compound operand. Empty conjunctions and
  // disjunctions print nothing. Quantifiers join their variables with commas and print a compound
  // body in parentheses, and an exists without variables prints only its body. A relation without
  // arguments prints P( ).
  const std::vector<std::pair<pure_form, std::string>> cases = {
      {rel(bin_rel::Le, "x", "y"), "x \\<= y"},
      {rel(bin_rel::Gt, "x", "y"), "x \\> y"},
      {rel(bin_rel::Ge, "x", "y"), "x \\>= y"},
      {raw_pf(cast::PDisj{{lt, raw_pf(cast::PConj{{lt, lt}, {}})}, {}}),
       "x \\< y \\/ (x \\< y /\\ x \\< y)"},
      {raw_pf(cast::PNeg{conj, {}}), "! (x \\< y /\\ (a = b \\/ c != d))"},
      {raw_pf(cast::PNeg{lt, {}}), "! x \\< y"},
      {raw_pf(cast::PConj{{}, {}}), ""},
      {raw_pf(cast::PDisj{{}, {}}), ""},
      {raw_pf(cast::PForall{{iv("u"), iv("v")}, conj, {}}),
       "forall u, v. (x \\< y /\\ (a = b \\/ c != d))"},
      {raw_pf(cast::PExists{{iv("u")}, lt, {}}), "exists u. x \\< y"},
      {raw_pf(cast::PExists{{}, disj, {}}), "(a = b \\/ c != d)"},
      {cast::mk_prel(cast::mk_rform("P", {})), "P( )"},
      {cast::mk_prel(cast::mk_rform("P", {ev("x"), ev("y")})), "P(x, y)"},
      {cast::mk_bconst(false), "false"},
  };
  for (const auto& [pf, text] : cases) EXPECT_EQ(xml::dump_pf(pf), text);
}

TEST(XmlText, HeapsAndFormulas) {
  // A points-to atom with no fields prints { } with a space, and a predicate with no arguments
  // prints ( ).
  EXPECT_EQ(xml::dump_df(cast::mk_data_form(ev("x"), "node", {})), "x-\\>node{ }");
  EXPECT_EQ(xml::dump_df(df("x", "y")), "x-\\>node{y}");
  EXPECT_EQ(xml::dump_vf(cast::mk_view_form("p", {})), "p( )");

  cast::heap_form atoms = cast::mk_hform({df("x", "y"), df("y", "z")}, {vf("ls", {"z", "w"})});
  // Atoms are joined with " * " in list order, cells first and then predicate atoms.
  EXPECT_EQ(xml::dump_hf(atoms), "x-\\>node{y} * y-\\>node{z} * ls(z, w)");
  EXPECT_EQ(xml::dump_hf(cast::mk_hform({}, {vf("ls", {"a", "b"}), vf("ls", {"b", "c"})})),
            "ls(a, b) * ls(b, c)");
  // Both an empty atom list and an explicit HEmp print as emp.
  EXPECT_EQ(xml::dump_hf(cast::mk_hform({}, {})), "emp");
  EXPECT_EQ(xml::dump_hf(raw_hf(cast::HEmp{})), "emp");
  cast::heap_form one = cast::mk_hform({df("x", "y")}, {});
  cast::heap_form star = raw_hf(cast::HStar{one, one, {}});
  cast::heap_form wand = raw_hf(cast::HWand{one, one, {}});
  // A wand prints as --*, and a star or wand nested inside the other is parenthesized.
  EXPECT_EQ(xml::dump_hf(raw_hf(cast::HStar{wand, one, {}})),
            "(x-\\>node{y} --* x-\\>node{y}) * x-\\>node{y}");
  EXPECT_EQ(xml::dump_hf(raw_hf(cast::HWand{one, star, {}})),
            "x-\\>node{y} --* (x-\\>node{y} * x-\\>node{y})");

  EXPECT_EQ(xml::dump_f(heap({df("x", "y")})), "x-\\>node{y}");
  EXPECT_EQ(xml::dump_f(cast::mk_fpure(rel(bin_rel::Lt, "x", "y"))), "emp /\\ x \\< y");
  formula body = heap({df("x", "y")});
  // exists prints in parentheses with ". " before the body, while forall separates variables and
  // body with \\,. A quantifier without variables prints only its body.
  EXPECT_EQ(xml::dump_f(raw_f(cast::FExists{{pv("x"), pv("y")}, body, {}})),
            "(exists x, y. x-\\>node{y})");
  EXPECT_EQ(xml::dump_f(raw_f(cast::FForall{{pv("x"), pv("y")}, body, {}})),
            "(forall x, y\\,x-\\>node{y})");
  EXPECT_EQ(xml::dump_f(raw_f(cast::FExists{{}, body, {}})), "x-\\>node{y}");
}

// All five XML special characters become entities, and the same escaping reaches variable,
// predicate and theorem names inside printed text.
TEST(XmlText, NamesAreEscaped) {
  // An apostrophe is legal in identifiers; none of these may end up raw.
  EXPECT_EQ(xml::escape("a&b<c>d\"e'f"), "a&amp;b&lt;c&gt;d&quot;e&apos;f");
  EXPECT_EQ(xml::dump_var(pv("x'")), "x&apos;");
  EXPECT_EQ(xml::dump_vf(cast::mk_view_form("p<q", {ev("x'")})), "p&lt;q(x&apos;)");
  proof::rule_theorem th{};
  th.theorem.name = "lem&1";
  EXPECT_EQ(xml::dump_rule(wrap(th)), "<rule> Theorem (lem&amp;1) </rule>");
}

// Each rule record below is filled only with the fields its label shows.
TEST(XmlText, RuleLabels) {
  pure_form lt = rel(bin_rel::Lt, "x", "y");
  pure_form eq = rel(bin_rel::Eq, "a", "b");
  proof::rule_star_data sd{};
  sd.lhs_data = df("x", "y");
  sd.rhs_data = df("u", "v");
  proof::rule_star_view sv{};
  sv.lhs_view = vf("ls", {"x", "y"});
  sv.rhs_view = vf("ls", {"u", "v"});
  proof::rule_view_left vl{};
  vl.view = vf("ls", {"x", "y"});
  proof::rule_view_right vr{};
  vr.view = vf("ls", {"u", "v"});
  vr.case_.case_id = 2;
  proof::rule_induction ind{};
  ind.view = vf("ls", {"x", "y"});
  proof::rule_hypothesis hp{};
  hp.hypothesis.hypothesis_id = 17;
  proof::rule_theorem th{};
  th.theorem.name = "lem1";
  proof::rule_excl_mid em2{};
  em2.cond = lt;
  // With two cases the ExclMid label shows cond; with a single case it shows that case's formula
  // instead, as the expected labels below show.
  em2.cases = {{eq, {}, false}, {eq, {}, false}};
  proof::rule_excl_mid em1 = em2;
  em1.cases = {{eq, {}, false}};
  // Inside UnfoldRelation a relation without arguments prints as P(), without the space that
  // dump_pf gives.
  proof::rule_unfold_relation ur{{cast::mk_rform("P", {})}, {cast::mk_rform("Q", {ev("x")})}};

  const std::vector<std::pair<rule, std::string>> cases = {
      {wrap(sd), "StarData (x-\\>node{y}, u-\\>node{v})"},
      {wrap(sv), "StarView (ls(x, y), ls(u, v))"},
      {wrap(vl), "ViewLeft (ls(x, y))"},
      {wrap(vr), "ViewRight (ls(u, v); case: 2)"},
      {wrap(ind), "Induction (ls(x, y))"},
      {wrap(hp), "Hypo (17)"},
      {wrap(th), "Theorem (lem1)"},
      {wrap(em2), "ExclMid: (x \\< y)"},
      {wrap(em1), "ExclMid: (a = b)"},
      {wrap(proof::rule_pure_entail{lt, lt, globals::mvl::MvlTrue}), "PureEntail"},
      {wrap(proof::rule_equal_left{emp()}), "EqualLeft"},
      {wrap(proof::rule_exists_left{emp()}), "ExistsLeft"},
      {wrap(proof::rule_exists_right{emp()}), "ExistsRight"},
      {wrap(proof::rule_emp_left{emp()}), "EmpLeft"},
      {wrap(proof::rule_emp_right{emp()}), "EmpRight"},
      {wrap(proof::rule_drop_left{emp(), lt}), "DropLeft (x \\< y)"},
      {wrap(proof::rule_drop_right{emp(), eq}), "DropRight (a = b)"},
      {wrap(proof::rule_gen_left{emp(), false, {}, {}}), "GenLeft"},
      {wrap(ur), "UnfoldRelation (P(), Q(x))"},
      {wrap(proof::rule_false_left{emp()}), "FalseLeft"},
      {wrap(proof::rule_infer_relation{}), "InferRel"},
      {wrap(proof::rule_infer_entail{}), "InferEnt"},
  };
  // Every label is wrapped as <rule>, one space, the label, one space and </rule>.
  for (const auto& [r, label] : cases) EXPECT_EQ(xml::dump_rule(r), "<rule> " + label + " </rule>");
}

// ---- files ------------------------------------------------------------------------

class XmlFiles : public ::testing::Test {
 protected:
  // Each test gets a new temporary directory. output_dir points to a subdirectory that does not
  // exist yet. Both file-name globals are cleared so default names apply, and prog_name's last
  // component, a.ss, starts every default file name.
  void SetUp() override {
    globals::reset_settings();
    debug::mute = true;
    dir = testsupport::make_temp_dir();
    globals::output_dir = dir + "/output";
    xml::xml_ptree_file.clear();
    xml::xml_profile_file.clear();
    prog.prog_name = "tests/a.ss";
  }
  // Debug output is muted only for the length of each test.
  void TearDown() override { debug::mute = false; }

  // The goal is built by hand with id 1 and stats for both sides, without mk_goal.
  proof::goal goal_of(const formula& lhs, const formula& rhs) {
    auto g = std::make_shared<proof::goal_node>();
    g->id = 1;
    g->lhs = lhs;
    g->rhs = rhs;
    g->rhs_stats = proof::mk_formula_stats(prog, rhs);
    g->lhs_stats = proof::mk_formula_stats(prog, lhs);
    return g;
  }
  // A core gets only its goal, rule and children; its stats stay at their default values.
  proof::proof_tree_core core(const proof::goal& g, const rule& r,
                              std::vector<proof::proof_tree_core> subs = {}) {
    auto c = std::make_shared<proof::proof_tree_core_node>();
    c->goal = g;
    c->rule = r;
    c->child_cores = std::move(subs);
    return c;
  }
  // A search tree with no sub-trees, carrying the given status and heuristic source.
  proof::proof_tree tree(const proof::goal& g, proof::ptree_status st,
                         heuristic_source h = heuristic_source::Human) {
    return std::make_shared<const proof::proof_tree_node>(
        proof::proof_tree_node{proof::PtSearch{g, {}, h, std::move(st)}});
  }
  // Expected text of one profile node: the goal, its profile, the rule and the rule's profile, in
  // that order.
  std::string node(const proof::goal& g, const rule& r) {
    return "<node>\n<goal>\n  " + xml::dump_goal(g) + "\n</goal>\n" +
           learner::dump_goal_profile(prog, g) + "\n" + xml::dump_rule(r) + "\n" +
           learner::dump_rule_profile(prog, g, r) + "\n</node>";
  }

  std::string dir;
  cast::program prog = mk_prog();
  proof::goal g = goal_of(heap({df("x", "y")}), heap({df("x", "y")}));
  rule pure = wrap(
      proof::rule_pure_entail{cast::mk_bconst(true), cast::mk_bconst(true), globals::mvl::MvlTrue});
  rule gen = wrap(proof::rule_gen_left{emp(), false, {}, {}});
};

TEST_F(XmlFiles, ProofTreeOfAnInvalidAndOfAOneStepProof) {
  // Spaces before the name and the newline after it are dropped before the file is opened.
  xml::xml_ptree_file = "  " + dir + "/t.xml\n";  // trimmed
  // An Invalid tree prints only its status line.
  xml::export_ptree(tree(g, proof::PtInvalid{}));
  EXPECT_EQ(testsupport::read_file(dir + "/t.xml"),
            kHeader + "<prooftree>\nProof tree status: Invalid\n</prooftree>\n");

  // Exporting again writes over the same file. A Valid tree prints the entailment, then the rule,
  // then a leaf marker for a core with no children.
  xml::export_ptree(tree(g, proof::PtValid{core(g, pure)}));
  EXPECT_EQ(testsupport::read_file(dir + "/t.xml"),
            kHeader + "<prooftree>\n" + "x-\\>node{y} |- x-\\>node{y}\n" +
                "<rule> PureEntail </rule>\n<leaf> empty goal </leaf>\n\n" + "\n</prooftree>\n");

  // dump_ptree returns the text without the final newline that export_ptree writes. Unknown and
  // Infer trees print only their status, even when an Infer tree holds a core.
  EXPECT_EQ(xml::dump_ptree(tree(g, proof::PtUnknown{})),
            kHeader + "<prooftree>\nProof tree status: Unknown\n</prooftree>");
  EXPECT_EQ(xml::dump_ptree(tree(g, proof::PtInfer{core(g, pure)})),
            kHeader + "<prooftree>\nProof tree status: Infer\n</prooftree>");
}

TEST_F(XmlFiles, SubtreesAreNamedByTheirPath) {
  // root: two sub-cores, the second of which has one.
  auto c = core(g, gen, {core(g, pure), core(g, gen, {core(g, pure)})});
  const std::string G = "x-\\>node{y} |- x-\\>node{y}\n";
  const std::string leaf = G + "<rule> PureEntail </rule>\n<leaf> empty goal </leaf>\n\n";
  const std::string expected = kHeader + "<prooftree>\n" + G + "<rule> GenLeft </rule>\n" +
                               "<subtree_0>\n" + leaf + "</subtree_0>\n" + "\n" + "<subtree_1>\n" +
                               G + "<rule> GenLeft </rule>\n" + "<subtree_1_0>\n" + leaf +
                               "</subtree_1_0>\n" + "\n" + "</subtree_1>\n" + "\n" +
                               "\n</prooftree>";
  // Each child is tagged by the path of child indices from the root, so the only grandchild is
  // subtree_1_0, and each closing tag is followed by a blank line.
  EXPECT_EQ(xml::dump_ptree(tree(g, proof::PtValid{c})), expected);
}

TEST_F(XmlFiles, MissingProofTreeFileIsFatal) {
  // A name made only of whitespace counts as not specified, so the export fails with FatalError.
  xml::xml_ptree_file = " \t";
  try {
    xml::export_ptree(tree(g, proof::PtInvalid{}));
    FAIL() << "no error";
  } catch (const globals::FatalError& e) {
    EXPECT_EQ(e.message(), "XML: dump_ptree: output file is not specified!");
  }
}

TEST_F(XmlFiles, NotationAndStatistics) {
  // Each rule kind is listed with its numeric id; MrUnknown carries -1.
  EXPECT_EQ(xml::dump_notation(),
            "<notation>\n"
            "  <rule> name: MrStarData, id: 0 </rule>\n"
            "  <rule> name: MrStarView, id: 1 </rule>\n"
            "  <rule> name: MrViewLeft, id: 2 </rule>\n"
            "  <rule> name: MrViewRight, id: 3 </rule>\n"
            "  <rule> name: MrInduction, id: 4 </rule>\n"
            "  <rule> name: MrHypothesis, id: 5 </rule>\n"
            "  <rule> name: MrTheorem, id: 6 </rule>\n"
            "  <rule> name: MrExclMid, id: 7 </rule>\n"
            "  <rule> name: MrUnknown, id: -1 </rule>\n"
            "</notation>");
  auto c = std::make_shared<proof::proof_tree_core_node>();
  // Width comes before height in the stats fields, but the output prints height first; 10 before 9
  // shows this.
  c->stats = {1, 2, 3, 4, 5, 6, 7, 8, /*width*/ 9, /*height*/ 10, 11};
  EXPECT_EQ(xml::dump_ptree_stats(c),
            "<statistics>\n"
            "  <num_rule_star_data> 1 </num_rule_star_data>\n"
            "  <num_rule_star_view> 2 </num_rule_star_view>\n"
            "  <num_rule_view_left> 3 </num_rule_view_left>\n"
            "  <num_rule_view_right> 4 </num_rule_view_right>\n"
            "  <num_rule_induction> 5 </num_rule_induction>\n"
            "  <num_rule_hypothesis> 6 </num_rule_hypothesis>\n"
            "  <num_rule_theorem> 7 </num_rule_theorem>\n"
            "  <num_rule_excl_mid> 8 </num_rule_excl_mid>\n"
            "  <proof_tree_height> 10 </proof_tree_height>\n"
            "  <proof_tree_width> 9 </proof_tree_width>\n"
            "  <proof_tree_size> 11 </proof_tree_size>\n"
            "</statistics>\n");
}

TEST_F(XmlFiles, ProfileOfAnUnknownTreeGoesToTheDefaultName) {
  // The source files are joined with ", " and escaped inside the input element.
  globals::source_files = {"tests/a.ss", "b&c.ss"};
  xml::export_ptree_profile(prog, tree(g, proof::PtUnknown{}));
  // The default profile file is read back from under output_dir, so the export must have created
  // that directory.
  const std::string text = testsupport::read_file(dir + "/output/a.ss.hm.unkn.xml");
  EXPECT_EQ(text, kHeader + "<proof_tree>\n\n<input>\n  tests/a.ss, b&amp;c.ss\n</input>\n\n" +
                      xml::dump_notation() + "\n\n<entailment>\n  x-\\>node{y} |- x-\\>node{y}" +
                      "\n</entailment>\n\nProof tree status: Unknown\n\n</proof_tree>\n");

  // The default profile name is the input's last component, then hm for Human or ml for ML, then
  // the tree status (unkn or valid), then .xml.
  EXPECT_EQ(xml::default_profile_file(prog, tree(g, proof::PtUnknown{}, heuristic_source::ML)),
            dir + "/output/a.ss.ml.unkn.xml");
  EXPECT_EQ(xml::default_profile_file(prog, tree(g, proof::PtValid{core(g, pure)})),
            dir + "/output/a.ss.hm.valid.xml");

  // A named profile file is used as it is.
  xml::xml_profile_file = dir + "/p.xml";
  xml::export_ptree_profile(prog, tree(g, proof::PtUnknown{}));
  EXPECT_EQ(testsupport::read_file(dir + "/p.xml"), text);
}

TEST_F(XmlFiles, ProfileNodesSkipUnnumberedRulesButKeepTheirSeparators) {
  proof::rule_star_data sd{};
  sd.lhs_data = df("x", "y");
  sd.rhs_data = df("x", "y");
  rule star = wrap(sd);
  // GenLeft root over a StarData core (with a PureEntail leaf) and a GenLeft
  // leaf: the root is left out, the left-out leaf leaves an empty text.
  auto c = core(g, gen, {core(g, star, {core(g, pure)}), core(g, gen)});
  // Only the StarData core and its PureEntail leaf give nodes, in pre-order, each followed by a
  // blank line.
  EXPECT_EQ(xml::dump_ptcore(prog, c), node(g, star) + "\n\n" + node(g, pure) + "\n\n");

  auto valid = tree(g, proof::PtValid{c});
  const std::string profile = xml::dump_ptree_profile(prog, valid);
  // The profile ends with the statistics, then the core nodes, then the closing tag.
  const std::string tail =
      xml::dump_ptree_stats(c) + "\n" + xml::dump_ptcore(prog, c) + "\n\n</proof_tree>";
  ASSERT_GE(profile.size(), tail.size());
  EXPECT_EQ(profile.substr(profile.size() - tail.size()), tail);
  // The statistics follow the entailment directly.
  EXPECT_NE(profile.find("</entailment>\n\n<statistics>\n"), std::string::npos);
}

TEST_F(XmlFiles, NegativeExamplesAccumulateBeforeTheClosingLine) {
  // The negative-example file is named from the input's last component plus .negex.xml, inside
  // output_dir.
  const std::string file = dir + "/output/a.ss.negex.xml";
  xml::export_negative_goal_rule(prog, g, pure);
  const std::string first = kHeader + "<negex>\n\n" + node(g, pure) + "\n\n</negex>\n";
  EXPECT_EQ(testsupport::read_file(file), first);
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // Among the group and other permission bits only group read may be set.
  EXPECT_EQ(st.st_mode & 0077 & ~0640u, 0u) << "created without group write or other access";

  // A second node goes after the first and before the closing line, so the file stays a
  // well-formed negex document.
  xml::export_negative_goal_rule(prog, g, gen);
  EXPECT_EQ(testsupport::read_file(file),
            kHeader + "<negex>\n\n" + node(g, pure) + "\n\n" + node(g, gen) + "\n\n</negex>\n");

  // A file holding no more than the header is written over from the start.
  testsupport::write_file(file, kHeader);
  // Starting over means the header and opening tag are written once more, giving the same text as
  // the first export.
  xml::export_negative_goal_rule(prog, g, pure);
  EXPECT_EQ(testsupport::read_file(file), first);

  // A longer file without the closing line keeps every byte it has.
  const std::string foreign(50, 'z');
  testsupport::write_file(file, foreign);
  xml::export_negative_goal_rule(prog, g, pure);
  // The new node and a closing line are added after the existing bytes.
  EXPECT_EQ(testsupport::read_file(file), foreign + node(g, pure) + "\n\n</negex>\n");
}

TEST_F(XmlFiles, CleaningRemovesFilesStartingWithTheInputName) {
  const std::string out = globals::output_dir;
  ASSERT_EQ(::mkdir(out.c_str(), 0755), 0);
  // The names to clean start with a.ss, the last component of prog_name. a.ss2 also goes, since
  // only the prefix is matched; b.ss and xa.ss stay.
  for (const char* f : {"a.ss.hm.valid.xml", "a.ss.negex.xml", "a.ss2.negex.xml", "b.ss.negex.xml",
                        "xa.ss.negex.xml"})
    testsupport::write_file(out + "/" + f, "x");
  ASSERT_EQ(::mkdir((out + "/a.ss.dir").c_str(), 0755), 0);

  xml::clean_profile_files(prog);
  auto exists = [&](const std::string& f) {
    struct stat st {};
    // lstat checks each name itself, so a directory is seen as a directory and is left in place.
    return ::lstat((out + "/" + f).c_str(), &st) == 0;
  };
  EXPECT_FALSE(exists("a.ss.hm.valid.xml"));
  EXPECT_FALSE(exists("a.ss.negex.xml"));
  EXPECT_FALSE(exists("a.ss2.negex.xml"));
  EXPECT_TRUE(exists("b.ss.negex.xml"));
  EXPECT_TRUE(exists("xa.ss.negex.xml"));
  EXPECT_TRUE(exists("a.ss.dir")) << "directories stay";

  // Names are matched literally, never as patterns.
  testsupport::write_file(out + "/a b.ss.negex.xml", "x");
  testsupport::write_file(out + "/ab.ss.negex.xml", "x");
  // With a* taken literally, no file starts with it, so ab.ss.negex.xml survives.
  prog.prog_name = "a*";
  xml::clean_profile_files(prog);
  EXPECT_TRUE(exists("ab.ss.negex.xml"));
  // Only the last component, a b.ss with its space, is matched, so the file with the space goes
  // and ab.ss stays.
  prog.prog_name = "dir/a b.ss";
  xml::clean_profile_files(prog);
  EXPECT_FALSE(exists("a b.ss.negex.xml"));
  EXPECT_TRUE(exists("ab.ss.negex.xml"));

  // An input name without a last component matches nothing.
  prog.prog_name = "dir/";
  // A name ending in a slash has an empty last component, and that matches no file at all.
  xml::clean_profile_files(prog);
  EXPECT_TRUE(exists("b.ss.negex.xml"));

  // A missing directory is no failure.
  globals::output_dir = dir + "/none";
  // Cleaning a directory that does not exist must not throw.
  EXPECT_NO_THROW(xml::clean_profile_files(prog));
}

TEST_F(XmlFiles, UnwritableFileIsReportedToTheCaller) {
  // The parent directory of the tree file does not exist, so writing fails with Failure rather
  // than FatalError.
  xml::xml_ptree_file = dir + "/missing/t.xml";
  EXPECT_THROW(xml::export_ptree(tree(g, proof::PtInvalid{})), globals::Failure);
  globals::output_dir = dir + "/missing/deeper";  // cannot be created
  // The negative-example export needs the output directory; when it cannot be made, the caller
  // gets a Failure too.
  EXPECT_THROW(xml::export_negative_goal_rule(prog, g, pure), globals::Failure);
}

}  // namespace
