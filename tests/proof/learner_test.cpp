// The learning-script client: its start-up arguments, the reading of answers,
// and whole queries against a stand-in "python" placed first on PATH.
#include "proof/learner.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/globals_settings.h"
#include "proof/proof.h"
#include "proof/proof_fixture.h"
#include "support/test_support.h"

namespace {

using namespace proof_fixture;
using learner::rule_prediction;
using proof::heap_pos;
using proof::meta_rule;

// ---- start-up arguments and markers ---------------------------------------------

TEST(LearnerArgs, FollowEngineAndInteractiveSettings) {
  // Each case pairs the two settings with the exact argument vector that mk_server_args must build
  // from them.
  struct Case {
    std::string engine;
    bool interactive;
    std::vector<std::string> args;
  };
  // Read together, the cases show three things. "-i" always follows the script name. "-m" and the
  // engine appear only for a non-empty engine. "-t 5" appears only when the run is not
  // interactive.
  const std::vector<Case> cases = {
      {"nn", false, {"python", "QueryRule.py", "-i", "-m", "nn", "-t", "5"}},
      {"nn", true, {"python", "QueryRule.py", "-i", "-m", "nn"}},
      {"", false, {"python", "QueryRule.py", "-i", "-t", "5"}},
      {"", true, {"python", "QueryRule.py", "-i"}},
      {"svm", false, {"python", "QueryRule.py", "-i", "-m", "svm", "-t", "5"}},
  };
  // The settings are reset before each case so that a value set by an earlier case cannot leak
  // into this one.
  for (const auto& c : cases) {
    globals::reset_settings();
    globals::ml_engine = c.engine;
    globals::interactive = c.interactive;
    // The engine and the interactive flag are streamed into the failure message to identify which
    // case broke.
    EXPECT_EQ(learner::mk_server_args(), c.args) << c.engine << " " << c.interactive;
  }
  // The settings are reset once more after the loop so that later tests start from the defaults.
  globals::reset_settings();
}

// The result runs from the end of the first opening marker to the start of the last closing
// marker, with blanks and tabs right after the opening marker dropped. For "(a) Output rule: (b)",
// the opening marker is found at 0 and the last ")" is the final character, which gives "a) Output
// rule: (b".
TEST(LearnerExtract, BetweenFirstOpeningAndLastClosing) {
  const std::vector<std::pair<std::string, std::string>> ok = {
      {"Output rule: ((0,0.9);(3, 0.1))", "(0,0.9);(3, 0.1)"},
      {"x Output rule: (  \t(1,1) \r) tail)", "(1,1) \r) tail"},
      {"Output rule: ()", ""},
      {"Output rule: (a) Output rule: (b)", "a) Output rule: (b"},
  };
  // Structured bindings unpack each pair of input text and expected slice.
  for (const auto& [text, out] : ok)
    EXPECT_EQ(learner::extract_string(text, "Output rule: (", ")"), out) << text;
  // missing markers, or the last closing marker inside the opening one
  for (const std::string text : {"", "Output rule: (", "rule: (1)", "a) Output rule: (1"})
    EXPECT_THROW(learner::extract_string(text, "Output rule: (", ")"), globals::Failure) << text;
  // Here the only "a>" lies inside the opening marker "<a>" itself. It therefore counts as a
  // missing closing marker and throws Failure.
  EXPECT_THROW(learner::extract_string("<a>", "<a>", "a>"), globals::Failure);
}

// ---- reading answers from a child ----------------------------------------------------

// Runs "cat" on a file holding `output`: a child that prints it and ends.
class AnswerTest : public ::testing::Test {
 protected:
  // The settings are reset so that the readers see the default globals in every test.
  void SetUp() override { globals::reset_settings(); }
  // Every child started by the test is closed here, including the ones whose reading threw.
  void TearDown() override {
    for (const auto& p : children) process::close_process(p);
  }
  // Each file is named from the current child count (out0, out1, …). A later child therefore never
  // overwrites the file of an earlier one.
  process::process child(const std::string& output) {
    const std::string path = dir + "/out" + std::to_string(children.size());
    testsupport::write_file(path, output);
    children.push_back(process::start_process("t", "cat", {"cat", path}));
    return children.back();
  }
  // The helper returns the message of a FatalError, or a fixed text when nothing is thrown. One
  // EXPECT_EQ then checks both that the call failed fatally and why. Other exception types
  // propagate and fail the test.
  static std::string fatal_message(const std::function<void()>& f) {
    try {
      f();
    } catch (const globals::FatalError& e) {
      return e.message();
    }
    return "(no fatal error)";
  }
  // Each fixture instance gets its own temporary directory for the output files.
  std::string dir = testsupport::make_temp_dir();
  std::vector<process::process> children;
};

TEST_F(AnswerTest, RuleAnswers) {
  // Rule ids 0, 1, 2, 3 and 7 read as MrStarData, MrStarView, MrViewLeft, MrViewRight and
  // MrExclMid. Ids 8, 9 and -1 all read as MrUnknown, with their confidence kept. "1e-2" reads as
  // 0.01.
  const std::vector<std::pair<std::string, std::vector<rule_prediction>>> cases = {
      {"Output rule: ((0,0.9);(3, 0.1))\n",
       {{meta_rule::MrStarData, 0.9}, {meta_rule::MrViewRight, 0.1}}},
      {"Output rule: ()\n", {}},
      {"Output rule: ((9,0.5))\n", {{meta_rule::MrUnknown, 0.5}}},
      // earlier lines are skipped; the marker may stand anywhere in the line
      {"loading model\n\nresult: Output rule: ((1,1))\nOutput rule: ((2,1))\n",
       {{meta_rule::MrStarView, 1.0}}},
      // one separator at each end is ignored; an answer without a final line break
      {"  Output rule: (;(2,0.25);(7,1e-2);)  ",
       {{meta_rule::MrViewLeft, 0.25}, {meta_rule::MrExclMid, 0.01}}},
      {"Output rule: ((-1,0.5);(8,0))\n",
       {{meta_rule::MrUnknown, 0.5}, {meta_rule::MrUnknown, 0.0}}},
  };
  // Each case runs in its own cat child, so no output is left over from an earlier case.
  for (const auto& [out, expected] : cases) {
    // Only the first line that carries the marker is read. In the fourth case, the later "Output
    // rule: ((2,1))" line is ignored.
    std::vector<rule_prediction> got = learner::read_output_rule(child(out));
    EXPECT_EQ(got, expected) << out;
  }
}

TEST_F(AnswerTest, MalformedRuleAnswersAreFatal) {
  // The message is this prefix, ending in two blanks, followed by the text extracted between the
  // parentheses.
  const std::string invalid = "mlearn: read_output: invalid rule prediction:  ";
  // The cases that fail with the invalid message are an empty item between separators, a
  // non-numeric id, a blank before the comma, a non-numeric confidence, and an item without its
  // own parentheses. An item with three fields or one field gets the count message instead.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Output rule: ((0,0.5);;(1,0.5))", invalid + "(0,0.5);;(1,0.5)"},
      {"Output rule: ((x,0.5))", invalid + "(x,0.5)"},
      {"Output rule: ((0 ,0.5))", invalid + "(0 ,0.5)"},
      {"Output rule: ((0,high))", invalid + "(0,high)"},
      {"Output rule: (0,0.5)", invalid + "0,0.5"},
      {"Output rule: ((0,0.5,1))", "read_output_rule: expect rule id & confidence"},
      {"Output rule: ((0))", "read_output_rule: expect rule id & confidence"},
  };
  // Each malformed answer is given a final line break, so the reader sees a complete line.
  for (const auto& [out, msg] : cases) {
    process::process p = child(out + "\n");
    EXPECT_EQ(fatal_message([&] { learner::read_output_rule(p); }), msg) << out;
  }
  // an output that ends without an answer is a failure of the query, not fatal here
  process::process p = child("no answer\n");
  EXPECT_THROW(learner::read_output_rule(p), globals::Failure);
}

// An answer is two integers inside the parentheses, separated by one blank. Blanks next to the
// parentheses are accepted, and earlier unmarked lines are skipped.
TEST_F(AnswerTest, HeapPositionAnswers) {
  EXPECT_EQ(learner::read_output_heap_pos(child("warming up\nOutput pred: (1 2)\n")),
            std::make_pair(int64_t{1}, int64_t{2}));
  EXPECT_EQ(learner::read_output_heap_pos(child("Output pred: ( 0 7 )\n")),
            std::make_pair(int64_t{0}, int64_t{7}));
  // Unlike the rule messages, these messages carry the whole line, marker included.
  const std::string invalid = "mlearn: read_output: invalid pred pos:  ";
  // A comma, two blanks, empty parentheses, or a missing ")" give the invalid message. Three
  // numbers or one number give the count message. An output without the marker gives the prefix
  // alone, because the text read is empty.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Output pred: (1, 2)", invalid + "Output pred: (1, 2)"},
      {"Output pred: (1  2)", invalid + "Output pred: (1  2)"},
      {"Output pred: ()", invalid + "Output pred: ()"},
      {"Output pred: (1 2", invalid + "Output pred: (1 2"},
      {"Output pred: (1 2 3)", "read_output_heap_pos: expect left & right postition"},
      {"Output pred: (4)", "read_output_heap_pos: expect left & right postition"},
      // the output ended: the empty answer
      {"nothing here", invalid},
  };
  // Each case starts a new cat child on its own file.
  for (const auto& [out, msg] : cases) {
    process::process p = child(out + "\n");
    EXPECT_EQ(fatal_message([&] { learner::read_output_heap_pos(p); }), msg) << out;
  }
}

// ---- whole queries against a stand-in script -------------------------------------------

// A stand-in "python": it logs its arguments once, logs every line it reads,
// and after each query (a line "</profile>" or a query-file path) prints the
// content of the file "answer". One copy serves the whole test program, as
// the script serves a whole run.
class FakeScript : public ::testing::Environment {
 public:
  // The directory is static so that QueryTest's static helpers and log_size can reach it. SetUp
  // sets it once, before any test runs.
  static inline std::string dir;
  // The script is written to log `$*` once per start and append every line it reads to
  // queries.log. On a "</profile>" line, or any line ending in ".xml", it prints the file
  // "answer". Because the answer is read only at query time, a test must write it before querying.
  void SetUp() override {
    dir = testsupport::make_temp_dir();
    const std::string script =
        "#!/bin/sh\n"
        "d='" +
        dir +
        "'\n"
        "printf '%s\\n' \"$*\" >> \"$d/starts.log\"\n"
        "while IFS= read -r line; do\n"
        "  printf '%s\\n' \"$line\" >> \"$d/queries.log\"\n"
        "  case \"$line\" in\n"
        "    '</profile>'|*.xml) cat \"$d/answer\" ;;\n"
        "  esac\n"
        "done\n";
    // The file is given mode 0755 so that a PATH lookup for "python" can execute it.
    testsupport::write_file(dir + "/python", script);
    ::chmod((dir + "/python").c_str(), 0755);
    // The script directory is put first on PATH. When PATH is unset, "/usr/bin:/bin" follows it
    // instead.
    const char* old = std::getenv("PATH");
    ::setenv("PATH", (dir + ":" + (old ? old : "/usr/bin:/bin")).c_str(), 1);
  }
};
// The environment is registered during static initialisation, and gtest takes ownership of it. The
// variable exists only so that the call runs.
const auto* const fake_script = ::testing::AddGlobalTestEnvironment(new FakeScript);

class QueryTest : public ::testing::Test {
 protected:
  // The settings are reset and the current directory is saved, because
  // QueryFilesInTheCurrentDirectory changes directory.
  void SetUp() override {
    globals::reset_settings();
    char buf[4096];
    // When getcwd fails, "." is kept as the directory to return to.
    old_cwd = ::getcwd(buf, sizeof buf) ? buf : ".";
  }
  void TearDown() override {
    // Returning to the saved directory keeps a chdir made by one test from affecting the next.
    if (::chdir(old_cwd.c_str()) != 0) ADD_FAILURE() << "cannot return to " << old_cwd;
    globals::reset_settings();
  }
  // This overwrites the file that the script prints after every query, so it takes effect from the
  // next query.
  static void answer(const std::string& text) {
    testsupport::write_file(FakeScript::dir + "/answer", text);
  }
  // queries.log grows across all tests because one script serves the whole run. Tests therefore
  // record its size before a query and compare only the tail after it.
  static std::string queries() { return testsupport::read_file(FakeScript::dir + "/queries.log"); }
  static std::string log_tail(size_t from) { return queries().substr(from); }
  static std::string fatal_message(const std::function<void()>& f) {
    try {
      f();
    } catch (const globals::FatalError& e) {
      return e.message();
    }
    return "(no fatal error)";
  }

  std::string old_cwd;
  // The goal is x->node{y} * ls(y,z) |- ls(x,z). It serves as the query subject in every test
  // here.
  cast::program prog = mk_prog();
  proof::goal g = proof::mk_goal(prog, heap({df("x", "y")}, {vf("ls", {"y", "z"})}),
                                 heap({}, {vf("ls", {"x", "z"})}));
};

// The size is 0 while queries.log does not exist yet, which is the case before the first query of
// the run.
size_t log_size() {
  std::string path = FakeScript::dir + "/queries.log";
  return ::access(path.c_str(), F_OK) == 0 ? testsupport::read_file(path).size() : 0;
}

TEST_F(QueryTest, RuleQuerySendsTheProfileAndKeepsTheTopRules) {
  // The expected log is this profile plus a line break. The script answers on reading its
  // "</profile>" line.
  const std::string profile = learner::dump_goal_profile(prog, g);
  answer("thinking\nOutput rule: ((0,0.9);(3, 0.1))\n");

  size_t from = log_size();
  testing::internal::CaptureStdout();
  std::vector<rule_prediction> got = learner::query_rule(prog, g);
  std::string out = testing::internal::GetCapturedStdout();
  // At the default settings, only the best answered rule is kept, although the answer holds two.
  EXPECT_EQ(got, (std::vector<rule_prediction>{{meta_rule::MrStarData, 0.9}}));
  EXPECT_EQ(out, "\n>>> ML recommend meta-rule: (Rule: MrStarData, ID: 0, confidence: 0.9)\n");
  // Without query files, the profile alone is written to the script's input.
  EXPECT_EQ(log_tail(from), profile + "\n");

  // Asking for five rules when two are answered returns both, with nothing added.
  globals::ml_top_rules = 5;
  testing::internal::CaptureStdout();
  got = learner::query_rule(prog, g);
  out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(got.size(), 2u);
  EXPECT_EQ(out,
            "\n>>> ML recommend meta-rule: (Rule: MrStarData, ID: 0, confidence: 0.9); "
            "(Rule: MrViewRight, ID: 3, confidence: 0.1)\n");

  // a whole confidence prints with a point; an unnumbered rule with ID -1
  globals::ml_top_rules = 2;
  // With three answered rules and a limit of two, the first two are kept in answer order. Id 9
  // becomes MrUnknown and prints as ID -1.
  answer("Output rule: ((1,1);(9,0.5);(2,0.25))\n");
  testing::internal::CaptureStdout();
  got = learner::query_rule(prog, g);
  out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(got, (std::vector<rule_prediction>{{meta_rule::MrStarView, 1.0},
                                               {meta_rule::MrUnknown, 0.5}}));
  EXPECT_EQ(out,
            "\n>>> ML recommend meta-rule: (Rule: MrStarView, ID: 1, confidence: 1.); "
            "(Rule: MrUnknown, ID: -1, confidence: 0.5)\n");

  // A limit of zero returns nothing, and the printed line ends right after the header.
  globals::ml_top_rules = 0;
  testing::internal::CaptureStdout();
  got = learner::query_rule(prog, g);
  out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(got.empty());
  // starts.log has exactly one line, which shows the script started once with the default
  // arguments.
  EXPECT_EQ(out, "\n>>> ML recommend meta-rule: \n");

  // every query of the run talks to the one script started at the first
  EXPECT_EQ(testsupport::read_file(FakeScript::dir + "/starts.log"),
            "QueryRule.py -i -m nn -t 5\n");
}

// Answer positions 1, 2 and 3 read as HpHead, HpTail and HpHdtl. Positions 0, 7 and -1 all read as
// HpUnkn.
TEST_F(QueryTest, HeapPositionQuery) {
  const std::vector<std::pair<std::string, std::pair<heap_pos, heap_pos>>> cases = {
      {"Output pred: (1 2)", {heap_pos::HpHead, heap_pos::HpTail}},
      {"Output pred: (3 0)", {heap_pos::HpHdtl, heap_pos::HpUnkn}},
      {"Output pred: (0 7)", {heap_pos::HpUnkn, heap_pos::HpUnkn}},
      {"Output pred: (-1 1)", {heap_pos::HpUnkn, heap_pos::HpHead}},
  };
  const std::string profile = learner::dump_goal_profile(prog, g);
  for (const auto& [ans, expected] : cases) {
    answer(ans + "\n");
    // The size is taken after answer() is written but before the query, so the tail holds only
    // this query's lines.
    size_t from = log_size();
    testing::internal::CaptureStdout();
    // MrViewRight is passed but does not appear in the log, because files are not in use.
    auto got = learner::query_heap_pos(prog, g, meta_rule::MrViewRight);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(got, expected) << ans;
    // The printed line is built from the expected pair, so it follows pr_heap_pos for both sides.
    EXPECT_EQ(out, "\n>>> ML recommend predicate pos: " + proof::pr_heap_pos(expected.first) +
                       " -- " + proof::pr_heap_pos(expected.second) + "\n");
    // without query files the meta rule is not sent
    EXPECT_EQ(log_tail(from), profile + "\n");
  }
}

TEST_F(QueryTest, QueryFilesInTheCurrentDirectory) {
  // The test moves into a fresh directory, because the query files are written to the current
  // directory. TearDown moves back.
  const std::string work = testsupport::make_temp_dir();
  ASSERT_EQ(::chdir(work.c_str()), 0);
  char buf[4096];
  // The expected paths use getcwd's spelling of the directory rather than `work`, as that is the
  // form sent to the script.
  const std::string cwd = ::getcwd(buf, sizeof buf);
  // With ml_by_file set, each query is written to a file, and only the file's path goes to the
  // script.
  globals::ml_by_file = true;
  const std::string header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n";
  const std::string profile = learner::dump_goal_profile(prog, g);

  // empty trace
  answer("Output rule: ((4,0.7))\n");
  // The log position is taken just before the rule query.
  size_t from = log_size();
  testing::internal::CaptureStdout();
  EXPECT_EQ(learner::query_rule(prog, g),
            (std::vector<rule_prediction>{{meta_rule::MrInduction, 0.7}}));
  testing::internal::GetCapturedStdout();
  // The line the script receives ends in ".xml", which makes it answer.
  EXPECT_EQ(log_tail(from), cwd + "/query_rule.xml\n");
  // The layout of the file is: the header, a "<goal>" line, comments with the entailment and an
  // empty trace "[]", a blank line, the profile, and "</goal>".
  EXPECT_EQ(testsupport::read_file(work + "/query_rule.xml"),
            header + "<goal>\n<!-- Ent: \n  " + proof::pr_gent(g) + " -->\n" +
                "<!-- Trace: [] -->\n" + "\n" + profile + "\n</goal>\n");

  // a trace of two items is written oldest first, bracketed with blanks
  proof::rule emp = proof::mk_rule(proof::mk_rule_emp_left(heap({})));
  // A second rule kind gives the two trace items different printed forms.
  proof::rule pure = proof::mk_rule(proof::mk_rule_pure_entail(
      cast::mk_bconst(true), cast::mk_bconst(true), globals::mvl::MvlTrue));
  proof::trace_item newer{pure, g->lhs, g->rhs, 1, 1, 2};
  proof::trace_item older{emp, g->lhs, g->rhs, 1, 1, 2};
  // The goal is copied so that only its trace differs from g.
  proof::goal_node traced = *g;
  // The trace is stored newest first, so the newer item leads the vector.
  traced.trace = {newer, older};
  auto tg = std::make_shared<const proof::goal_node>(traced);
  testing::internal::CaptureStdout();
  learner::query_rule(prog, tg);
  testing::internal::GetCapturedStdout();
  const std::string file = testsupport::read_file(work + "/query_rule.xml");
  // Items are printed oldest first, joined by a line break and "  ==>   ", inside "[ " and " ]".
  const std::string trace_text =
      "<!-- Trace: [ " + proof::pr_tri(older) + "\n  ==>   " + proof::pr_tri(newer) + " ] -->\n";
  EXPECT_NE(file.find(trace_text), std::string::npos) << file;

  // one item without a line break: no blanks inside the brackets
  traced.trace = {older};
  // The check runs only when the item prints on one line. A multi-line text would be bracketed
  // with blanks instead.
  if (proof::pr_tri(older).find('\n') == std::string::npos) {
    testing::internal::CaptureStdout();
    learner::query_rule(prog, std::make_shared<const proof::goal_node>(traced));
    testing::internal::GetCapturedStdout();
    EXPECT_NE(testsupport::read_file(work + "/query_rule.xml")
                  .find("<!-- Trace: [" + proof::pr_tri(older) + "] -->\n"),
              std::string::npos);
  }

  // The log position is taken before the predicate query, which is the next thing to run.
  answer("Output pred: (2 1)\n");
  from = log_size();
  testing::internal::CaptureStdout();
  // Answer "(2 1)" reads as HpTail on the left and HpHead on the right.
  EXPECT_EQ(learner::query_heap_pos(prog, g, meta_rule::MrViewRight),
            std::make_pair(heap_pos::HpTail, heap_pos::HpHead));
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(log_tail(from), cwd + "/query_pred.xml\n");
  // The predicate file holds the profile and then the rule id, which is 3 for MrViewRight.
  EXPECT_EQ(testsupport::read_file(work + "/query_pred.xml"),
            header + "<goal>\n" + profile + "\n<rule_id> 3</rule_id>\n</goal>\n");
  testing::internal::CaptureStdout();
  // MrGenLeft is written as rule id -1.
  learner::query_heap_pos(prog, g, meta_rule::MrGenLeft);
  testing::internal::GetCapturedStdout();
  EXPECT_NE(testsupport::read_file(work + "/query_pred.xml").find("<rule_id> -1</rule_id>\n"),
            std::string::npos);

  // a query file that cannot be created fails its query
  for (const std::string name : {"query_rule.xml", "query_pred.xml"}) {
    // Each query file is replaced by a directory of the same name, so that creating the file
    // fails.
    ASSERT_EQ(::unlink((work + "/" + name).c_str()), 0);
    ASSERT_EQ(::mkdir((work + "/" + name).c_str(), 0700), 0);
  }
  // rfind(prefix, 0) == 0 checks that the message starts with the prefix, whatever follows it.
  EXPECT_EQ(
      fatal_message([&] { learner::query_rule(prog, g); }).rfind("ML query rule: exception ", 0),
      0u);
  EXPECT_EQ(fatal_message([&] {
              learner::query_heap_pos(prog, g, meta_rule::MrStarData);
            }).rfind("ML query pred: exception ", 0),
            0u);
}

TEST_F(QueryTest, FailedQueriesEndTheRun) {
  // a negative number of top rules
  answer("Output rule: ((0,0.5))\n");
  // A negative number of top rules ends the query fatally, with the query prefix on the message.
  globals::ml_top_rules = -1;
  EXPECT_EQ(
      fatal_message([&] { learner::query_rule(prog, g); }).rfind("ML query rule: exception ", 0),
      0u);
  // The limit is set back to 1 so that the remaining checks fail only on their answers.
  globals::ml_top_rules = 1;
  // the messages of malformed answers pass through unchanged
  answer("Output rule: ((0,0.5,1))\n");
  // The reader's FatalError messages are passed through without the query prefix.
  EXPECT_EQ(fatal_message([&] { learner::query_rule(prog, g); }),
            "read_output_rule: expect rule id & confidence");
  answer("Output pred: (1, 2)\n");
  EXPECT_EQ(fatal_message([&] { learner::query_heap_pos(prog, g, meta_rule::MrStarData); }),
            "mlearn: read_output: invalid pred pos:  Output pred: (1, 2)");
  // no ")" after the marker
  answer("Output rule: (\n");
  // The missing closing marker throws Failure, which reaches the caller as a fatal error with the
  // query prefix.
  EXPECT_EQ(
      fatal_message([&] { learner::query_rule(prog, g); }).rfind("ML query rule: exception ", 0),
      0u);
}

// Runs in a fresh copy of the test program, so the script is not started yet.
TEST(LearnerStartDeathTest, ScriptThatCannotRunFailsTheQuery) {
  // The threadsafe style runs the death test in a newly executed copy of the binary.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto query = [](bool rule) {
    // PATH is set to an empty temporary directory, so no "python" can be found.
    const std::string empty = testsupport::make_temp_dir();
    ::setenv("PATH", empty.c_str(), 1);
    cast::program prog = mk_prog();
    // The goal is x->node{y} |- x->node{y}, a simple subject for the query.
    proof::goal g = proof::mk_goal(prog, heap({df("x", "y")}), heap({df("x", "y")}));
    try {
      if (rule)
        learner::query_rule(prog, g);
      else
        learner::query_heap_pos(prog, g, meta_rule::MrStarData);
    } catch (const globals::FatalError& e) {
      // The message is printed to stderr so that EXPECT_EXIT can match it against the expected
      // pattern. stderr is flushed before _Exit, which does not flush streams.
      std::fprintf(stderr, "%s\n", e.message().c_str());
      std::fflush(stderr);
      // _Exit skips destructors and exit handlers, so the temporary directories are removed here
      // by hand.
      testsupport::remove_temp_dirs();
      // Exit code 3 marks a fatal error. Code 0, below, marks a query that succeeded, and the
      // expectation rejects it.
      std::_Exit(3);
    }
    testsupport::remove_temp_dirs();
    std::_Exit(0);
  };
  // The rule query must die with code 3 and print the rule-query prefix.
  EXPECT_EXIT(query(true), ::testing::ExitedWithCode(3), "ML query rule: exception ");
  // the pred query either fails writing or reads the empty answer
  EXPECT_EXIT(query(false), ::testing::ExitedWithCode(3),
              "ML query pred: exception |mlearn: read_output: invalid pred pos:  ");
}

}  // namespace
