// The proof outputs after real searches of the whole program: the XML proof
// tree, the proof profile and the negative examples must be well-formed XML
// that a real parser (xmllint) reads, holding the proof's goals and rules;
// the LaTeX proof trees must compile with pdflatex. A check whose tool is not
// installed is skipped, saying so.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "prover/program_fixture.h"
#include "support/test_support.h"

namespace {

using program_fixture::count_occurrences;

bool on_path(const std::string& prog) {
  const char* p = std::getenv("PATH");
  std::string path = p ? p : "";
  size_t start = 0;
  while (start <= path.size()) {
    size_t colon = path.find(':', start);
    if (colon == std::string::npos) colon = path.size();
    std::string dir = path.substr(start, colon - start);
    if (dir.empty()) dir = ".";
    if (::access((dir + "/" + prog).c_str(), X_OK) == 0) return true;
    start = colon + 1;
  }
  return false;
}

bool exists(const std::string& file) {
  struct stat st {};
  return ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

// xmllint's verdict on the file: empty when well-formed.
std::string xml_errors(const std::string& file) {
  testsupport::RunResult r = testsupport::run_program({"xmllint", "--noout", file});
  if (r.status == 0) return "";
  return "xmllint status " + std::to_string(r.status) + ": " + r.err;
}

// The value of an XPath expression (xmllint ends it with a line break).
std::string xpath(const std::string& file, const std::string& expr) {
  std::string out = testsupport::run_program({"xmllint", "--xpath", expr, file}).out;
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

const std::string lists = program_fixture::kLists + R"(
pred lsn(x, y, n) := emp & x = y & n = 0
  \/ (exists u. x -> node{u} * lsn(u, y, n - 1) & n > 0 & x != y);
)";

// A segment closed by a last cell: an inductive proof.
const char* const append = "checkentail ls(x, y) * y -> node{null} |- ls(x, null);\n";
// Segments with lengths: the goals compare the lengths with "<".
const char* const lengths = "checkentail lsn(x, y, n) * lsn(y, null, m) |- lsn(x, null, m + n);\n";
// A segment does not run backwards: every attempt on it fails.
const char* const backwards = "checkentail ls(x, y) |- ls(y, x);\n";

struct workdir {
  std::string dir;
  explicit workdir(const std::string& source) : dir(testsupport::make_temp_dir()) {
    testsupport::write_file(dir + "/lists.ss", std::string(lists) + source);
  }
  std::string path(const std::string& f) const { return dir + "/" + f; }
  testsupport::RunResult run(std::vector<std::string> args) const {
    args.push_back("lists.ss");
    return testsupport::run_talvenor(args, "", dir);
  }
};

const std::vector<std::string> rule_names = {
    "StarData (",   "StarView (",  "ViewLeft (",     "ViewRight (", "Induction (",
    "Hypo (",       "Theorem (",   "ExclMid: (",     "PureEntail",  "EqualLeft",
    "ExistsLeft",   "ExistsRight", "EmpLeft",        "EmpRight",    "DropLeft (",
    "DropRight (",  "GenLeft",     "UnfoldRelation", "FalseLeft",   "InferRel",
    "InferEnt"};

// Every "<rule> " line of the text names a rule kind; the number of lines.
size_t check_rule_lines(const std::string& text) {
  size_t n = 0;
  for (size_t p = text.find("\n<rule> "); p != std::string::npos;
       p = text.find("\n<rule> ", p + 1)) {
    ++n;
    const std::string label = text.substr(p + 8, text.find('\n', p + 1) - p - 8);
    bool known = false;
    for (const auto& k : rule_names) known = known || label.rfind(k, 0) == 0;
    EXPECT_TRUE(known) << label;
    EXPECT_TRUE(label.size() >= 8 && label.substr(label.size() - 8) == " </rule>") << label;
  }
  return n;
}

class ProofOutputs : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!on_path("xmllint")) GTEST_SKIP() << "xmllint is not installed: XML files not parsed";
  }
};

TEST_F(ProofOutputs, TreeAndProfileOfAValidProof) {
  workdir w(append);
  testsupport::RunResult run = w.run({"-xml", "tree.xml", "-xmlp", "profile.xml"});
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_NE(run.out.find("\n ==> Result: Valid\n"), std::string::npos) << run.out;
  const std::string tree = testsupport::read_file(w.path("tree.xml"));
  const std::string profile = testsupport::read_file(w.path("profile.xml"));
  EXPECT_EQ(xml_errors(w.path("tree.xml")), "") << tree;
  EXPECT_EQ(xml_errors(w.path("profile.xml")), "") << profile;

  // The tree: the root goal is the entailment, the right side unchanged;
  // each node names its rule; a finished proof ends in leaves.
  const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<prooftree>\n";
  ASSERT_EQ(tree.substr(0, head.size()), head);
  const std::string root = tree.substr(head.size(), tree.find('\n', head.size()) - head.size());
  EXPECT_NE(root.find("y-\\>node{null}"), std::string::npos) << root;
  EXPECT_NE(root.find("ls(x, y)"), std::string::npos) << root;
  EXPECT_EQ(root.substr(root.size() - 15), " |- ls(x, null)") << root;
  const size_t rules = check_rule_lines(tree);
  EXPECT_GE(rules, 2u) << tree;
  EXPECT_GE(count_occurrences(tree, "<leaf> empty goal </leaf>"), 1u);
  // Appending to a segment needs an induction or an unfolding of the
  // segment on the left.
  EXPECT_TRUE(tree.find("<rule> Induction (ls(x, y)) </rule>") != std::string::npos ||
              tree.find("<rule> ViewLeft (ls(x, y)) </rule>") != std::string::npos)
      << tree;
  EXPECT_EQ(tree.substr(tree.size() - 13), "</prooftree>\n");

  // The profile: input, notation, entailment, statistics, and one node per
  // rule application of the proof (no GenLeft or inference rule here).
  EXPECT_EQ(xpath(w.path("profile.xml"), "string(/proof_tree/input)"), "\n  lists.ss\n");
  EXPECT_EQ(xpath(w.path("profile.xml"), "count(/proof_tree/notation/rule)"), "9");
  EXPECT_NE(profile.find("  <rule> name: MrExclMid, id: 7 </rule>\n"), std::string::npos);
  EXPECT_EQ(xpath(w.path("profile.xml"), "string(/proof_tree/entailment)"),
            "\n  " + root + "\n");
  EXPECT_EQ(xpath(w.path("profile.xml"), "count(/proof_tree/node)"), std::to_string(rules));
  EXPECT_EQ(xpath(w.path("profile.xml"), "count(/proof_tree/node/profile/*)"),
            std::to_string(33 * rules));
  EXPECT_EQ(xpath(w.path("profile.xml"), "count(/proof_tree/node/rprofile/rule_id)"),
            std::to_string(rules));
  EXPECT_EQ(xpath(w.path("profile.xml"), "normalize-space(/proof_tree/statistics/proof_tree_size)"),
            std::to_string(rules));
  EXPECT_EQ(check_rule_lines(profile), rules);
}

// Goals whose pure parts compare with "<" still give well-formed
// files, and a reader gets the operators back as written.
TEST_F(ProofOutputs, ComparisonsInGoals) {
  workdir w(lengths);
  testsupport::RunResult run = w.run({"-xml", "tree.xml", "-xmlp", "profile.xml"});
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_NE(run.out.find("\n ==> Result: Valid\n"), std::string::npos) << run.out;
  EXPECT_EQ(xml_errors(w.path("tree.xml")), "") << testsupport::read_file(w.path("tree.xml"));
  EXPECT_EQ(xml_errors(w.path("profile.xml")), "")
      << testsupport::read_file(w.path("profile.xml"));
  const std::string entailment =
      xpath(w.path("profile.xml"), "string(/proof_tree/entailment)");
  // Unfolding a segment with a length brings "0 < n" (from n > 0) into the
  // goals below the root.
  const std::string tree = testsupport::read_file(w.path("tree.xml"));
  EXPECT_NE(tree.find(" \\&lt; "), std::string::npos) << tree;
  const std::string text = xpath(w.path("tree.xml"), "string(/prooftree)");
  EXPECT_NE(text.find(" \\< "), std::string::npos) << text;
  EXPECT_EQ(text.find("&lt;"), std::string::npos) << text;
}

// "--dump-profile": the default profile file of the input and, for every
// failed attempt, a negative example; all well-formed.
TEST_F(ProofOutputs, DefaultProfileAndNegativeExamples) {
  workdir w(std::string(backwards) + append);
  testsupport::RunResult run = w.run({"--dump-profile"});
  ASSERT_EQ(run.status, 0) << run.err;
  // The last proof of the input is valid; the first is not.
  const std::string valid = w.path("output/lists.ss.hm.valid.xml");
  const std::string unkn = w.path("output/lists.ss.hm.unkn.xml");
  const std::string negex = w.path("output/lists.ss.negex.xml");
  ASSERT_TRUE(exists(valid)) << run.out;
  ASSERT_TRUE(exists(unkn)) << run.out;
  ASSERT_TRUE(exists(negex)) << run.out;
  for (const std::string& f : {valid, unkn, negex})
    EXPECT_EQ(xml_errors(f), "") << f << "\n" << testsupport::read_file(f);

  const std::string u = testsupport::read_file(unkn);
  EXPECT_NE(u.find("\n\nProof tree status: "), std::string::npos) << u;
  EXPECT_NE(xpath(unkn, "string(/proof_tree/entailment)").find(" |- ls(y, x)"), std::string::npos);

  // Each negative example is a whole node: goal, goal profile, rule and
  // rule profile; the goals are those of the failed attempts.
  const std::string n = testsupport::read_file(negex);
  const std::string nodes = xpath(negex, "count(/negex/node)");
  ASSERT_FALSE(nodes.empty());
  EXPECT_GE(std::stoi(nodes), 1) << n;
  EXPECT_EQ(xpath(negex, "count(/negex/node/goal)"), nodes);
  EXPECT_EQ(xpath(negex, "count(/negex/node/profile)"), nodes);
  EXPECT_EQ(xpath(negex, "count(/negex/node/rprofile)"), nodes);
  EXPECT_EQ(check_rule_lines(n), static_cast<size_t>(std::stoi(nodes)));
  EXPECT_NE(n.find("ls(y, x)"), std::string::npos) << n;
  EXPECT_EQ(n.substr(n.size() - 9), "</negex>\n");

  // The next profiled run of the same input starts afresh.
  testsupport::RunResult again = w.run({"--dump-profile"});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(xpath(negex, "count(/negex/node)"), nodes);
}

// Both LaTeX documents of a real proof compile; the core document's first
// page is rendered to proof-tree.png in the test's working directory (the
// picture shown in the README is made this way).
TEST(LatexProofTree, CompilesToPdf) {
  if (!on_path("pdflatex")) GTEST_SKIP() << "pdflatex is not installed: LaTeX not compiled";
  workdir w(append);
  testsupport::RunResult run = w.run({"-latex", "core.tex", "--latex-full", "full.tex"});
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_NE(run.out.find("\n ==> Result: Valid\n"), std::string::npos) << run.out;
  const std::string core = testsupport::read_file(w.path("core.tex"));
  EXPECT_EQ(core.rfind("\\documentclass[]{article} \n\n", 0), 0u) << core;
  EXPECT_NE(core.find("\\begin{prooftree}\n\n"), std::string::npos) << core;
  EXPECT_NE(core.find("\\vdash~ ls(x, null) }\n\\end{prooftree}"), std::string::npos) << core;
  for (const std::string doc : {"core", "full"}) {
    testsupport::RunResult tex = testsupport::run_program(
        {"pdflatex", "-interaction=nonstopmode", "-halt-on-error", doc + ".tex"}, "", w.dir);
    EXPECT_EQ(tex.status, 0) << doc << "\n" << tex.out;
    EXPECT_TRUE(exists(w.path(doc + ".pdf"))) << doc;
  }
  if (!on_path("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed: no picture rendered";
  testsupport::RunResult png = testsupport::run_program(
      {"pdftoppm", "-png", "-r", "110", "-f", "1", "-l", "1", "-singlefile", "core.pdf",
       "proof-tree"},
      "", w.dir);
  ASSERT_EQ(png.status, 0) << png.err;
  const std::string picture = testsupport::read_file(w.path("proof-tree.png"));
  ASSERT_GT(picture.size(), 8u);
  EXPECT_EQ(picture.substr(1, 3), "PNG");
  testsupport::write_file("proof-tree.png", picture);
}

}  // namespace
