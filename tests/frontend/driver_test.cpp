// The driver's command loop: result lines of each command kind, the Expect
// logic, the fresh names of an entailment check, the mode one check leaves
// to the next, the statistics and option blocks, and the stage frames.
#include <gtest/gtest.h>

#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/cast/builders.h"
#include "core/cast/defaults.h"
#include "core/debug.h"
#include "core/globals.h"
#include "core/globals_settings.h"
#include "core/memory_budget.h"
#include "frontend/pipeline.h"
#include "frontend/talvenor.h"
#include "proof/counters.h"
#include "prover/prover.h"
#include "pure/puretp.h"
#include "pure/z3bin.h"
#include "support/test_support.h"

namespace {

using namespace cast;

// Captures what the driver prints on standard output.
class Capture {
 public:
  Capture() : old_(std::cout.rdbuf(buf_.rdbuf())) {}
  ~Capture() { std::cout.rdbuf(old_); }
  std::string text() const { return buf_.str(); }

 private:
  std::ostringstream buf_;
  std::streambuf* old_;
};

class DriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    globals::reset_settings();
    debug::debug = debug::debug_deep = debug::mute = debug::trace = false;
    talvenor::last_check = {};
  }
  void TearDown() override { SetUp(); }

  static var v(const std::string& name) { return mk_var(name, globals::typ_int()); }
  static formula pure_eq(const std::string& a, const std::string& b) {
    return mk_fpure(mk_rel_eq(mk_exp_var(v(a)), mk_exp_var(v(b))));
  }
  static command entail(const formula& lhs, const formula& rhs) {
    return CheckEntail{
        entailment{1, lhs, rhs, globals::proof_mode::ProveEntail, globals::no_pos()}};
  }
  static std::string run(const program& p, const command& c) {
    Capture cap;
    talvenor::process_command(p, c);
    return cap.text();
  }
  static std::string expect_lines(const std::string& judged_cmd, bool ok) {
    return "\n ++ COMMAND: " + judged_cmd + "\n\n ++ EXPECTED RESULT: " +
           (ok ? " =====> OK !!!!!!!!!!!!" : " =====> ERROR ?????????????????????") + "\n";
  }
  // A command whose text spans several lines starts on the line after "[+] ".
  static std::string header(const command& c) {
    std::string t = pr_cmd(c);
    return "\n[+] " + std::string(t.find('\n') == std::string::npos ? "" : "\n") + t + "\n";
  }

  program prog;
  command ent = entail(pure_eq("x", "y"), pure_eq("y", "x"));
};

TEST_F(DriverTest, ValidityAndSatisfiabilityTexts) {
  using globals::mvl;
  struct Row {
    mvl m;
    const char* validity;
    const char* sat;
  };
  for (const Row& r :
       {Row{mvl::MvlTrue, "Valid", "Sat"}, Row{mvl::MvlFalse, "Invalid", "Unsat"},
        Row{mvl::MvlUnkn, "Unknown", "Unknown"}, Row{mvl::MvlInfer, "Infer", "Infer"}}) {
    EXPECT_EQ(talvenor::pr_validity(r.m), r.validity);
    EXPECT_EQ(talvenor::pr_satisfiability(r.m), r.sat);
  }
}

TEST_F(DriverTest, CheckEntailPrintsTimeThenResultAndIsRemembered) {
  std::string out = run(prog, ent);
  std::regex shape(
      "\n\\[\\+\\] [^\n]*\n\n ==> Time: -?[0-9]+\\.[0-9e+-]* \\(s\\)\n\n ==> Result: "
      "(Valid|Invalid|Unknown|Infer)\n");
  EXPECT_TRUE(std::regex_match(out, shape)) << out;
  EXPECT_EQ(out.rfind(header(ent), 0), 0u) << out;
  EXPECT_EQ(pr_cmd(talvenor::last_check.last_command), pr_cmd(ent));
  ASSERT_TRUE(is<MvlResult>(talvenor::last_check.last_result));
}

TEST_F(DriverTest, ExpectJudgesTheLastEntailmentCheckAgainAndAgain) {
  run(prog, ent);
  ASSERT_TRUE(is<MvlResult>(talvenor::last_check.last_result));
  globals::mvl got = as<MvlResult>(talvenor::last_check.last_result)->value;
  globals::mvl other =
      got == globals::mvl::MvlTrue ? globals::mvl::MvlFalse : globals::mvl::MvlTrue;
  command same = Expect{MvlResult{got}};
  command differs = Expect{MvlResult{other}};
  // An Expect keeps the remembered check: the second one judges the same entailment.
  EXPECT_EQ(run(prog, same), header(same) + expect_lines(pr_cmd(ent), true));
  EXPECT_EQ(run(prog, differs), header(differs) + expect_lines(pr_cmd(ent), false));
  EXPECT_EQ(run(prog, same), header(same) + expect_lines(pr_cmd(ent), true));
}

TEST_F(DriverTest, ExpectComparesPrintedResults) {
  // The remembered result is set directly so no prover answer is involved.
  talvenor::last_check = {ent, MvlResult{globals::mvl::MvlTrue}};
  command valid = Expect{MvlResult{globals::mvl::MvlTrue}};
  command invalid = Expect{MvlResult{globals::mvl::MvlFalse}};
  command boolean = Expect{BoolResult{true}};
  EXPECT_EQ(run(prog, valid), header(valid) + expect_lines(pr_cmd(ent), true));
  EXPECT_EQ(run(prog, invalid), header(invalid) + expect_lines(pr_cmd(ent), false));
  EXPECT_EQ(run(prog, boolean), header(boolean) + expect_lines(pr_cmd(ent), false));
}

TEST_F(DriverTest, ExpectWithoutAPrecedingCheckIsAnError) {
  command exp = Expect{MvlResult{globals::mvl::MvlUnkn}};
  // First command of the run.
  EXPECT_EQ(run(prog, exp), header(exp) + expect_lines("UnknownCommand", false));
  // Right after other command kinds, even when a check came before them.
  formula f = pure_eq("x", "y");
  for (const command& other :
       {command{CheckSat{f, globals::sat_solver::SatSolverAppox}}, command{Process{f}},
        command{ProcessTwo{f, f}}, command{InferRels{globals::infer_rels_typ::InferRelsWeak, {}}},
        command{InferLemma{std::get<CheckEntail>(ent).ent, {}}},
        command{InferEntail{std::get<CheckEntail>(ent).ent}}, command{UnknownCommand{}}}) {
    run(prog, ent);
    run(prog, other);
    EXPECT_EQ(run(prog, exp), header(exp) + expect_lines("UnknownCommand", false)) << pr_cmd(other);
  }
}

TEST_F(DriverTest, LastCheckSurvivesIntoTheNextProgram) {
  program first;
  first.prog_commands = {ent};
  program second;
  globals::mvl got = globals::mvl::MvlUnkn;
  {
    Capture cap;
    talvenor::process_program(first);
  }
  got = as<MvlResult>(talvenor::last_check.last_result)->value;
  command exp = Expect{MvlResult{got}};
  second.prog_commands = {exp};
  Capture cap;
  talvenor::process_program(second);
  EXPECT_EQ(cap.text(), header(exp) + expect_lines(pr_cmd(ent), true));
}

// The mode a check ends in is the mode the next command of the file starts
// in. With lemma synthesis on, a check is staged: a first phase under a
// limit of its own, then the left side's satisfiability, then a retry with
// synthesis. A staged check that proves its entailment in the first phase
// leaves synthesis off, so the next check is a normal one; one that ends
// Invalid leaves it on. A normal check searches under prove_timeout: once
// that limit has passed, a valid entailment is proved only by a staged
// check, and the normal one searches no goal and answers Unknown.
TEST_F(DriverTest, AModeSwitchedInACheckCarriesIntoTheNextCommand) {
  const std::string defs =
      "data node { node next; };\n"
      "pred ls(x, y) := emp & x = y \\/ (exists u. x -> node{u} * ls(u, y) & x != y);\n";
  // Valid: x is allocated, so x != null, and y is the segment's next cell.
  const std::string second = "checkentail x -> node{y} * ls(y, null) |- ls(x, null);\n";
  struct Row {
    const char* why;
    std::string first;
    std::vector<std::string> results;
  };
  const std::vector<Row> rows = {
      {"alone, a staged check", "", {"Valid"}},
      {"after a staged check proved at once, a normal check",
       "checkentail x = 1 |- x > 0;\n",
       {"Valid", "Unknown"}},
      {"after a staged check that ended Invalid, a staged check again",
       "checkentail x > 0 |- x > 1;\n",
       {"Invalid", "Valid"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.why);
    globals::reset_settings();
    globals::enable_mode_lemma_synthesis();
    globals::prove_timeout = -1.0;
    program p = pipeline::program_of_text("carry.ss", defs + r.first + second);
    Capture cap;
    talvenor::process_program(p);
    const std::string out = cap.text();
    std::vector<std::string> results;
    const std::regex result_line(" ==> Result: (\\w+)\n");
    for (std::sregex_iterator it(out.begin(), out.end(), result_line), end; it != end; ++it)
      results.push_back((*it)[1]);
    EXPECT_EQ(results, r.results) << out;
  }
}

TEST_F(DriverTest, CommandsWithoutTimeLine) {
  formula f = pure_eq("x", "y");
  command sat = CheckSat{f, globals::sat_solver::SatSolverInduction};
  std::string out = run(prog, sat);
  EXPECT_TRUE(std::regex_match(out, std::regex("\n\\[\\+\\] [^\n]*\n\n ==> Result: "
                                               "(Sat|Unsat|Unknown|Infer)\n")))
      << out;
  EXPECT_EQ(out.find("Time"), std::string::npos);
  EXPECT_EQ(run(prog, UnknownCommand{}), "\n[+] UnknownCommand\n");
  // No predicate instance: two rounds of unfolding give the formula itself.
  command proc = Process{f};
  EXPECT_EQ(run(prog, proc), header(proc) + "\n ==> Result: \n  # " + pr_f(f) + "\n");
}

TEST_F(DriverTest, InferenceCommandsLabelTheirResults) {
  const entailment& e = std::get<CheckEntail>(ent).ent;
  command lemma = InferLemma{e, {globals::lemma_typ::LemmaSplit}};
  std::string out = run(prog, lemma);
  // The time is a labelled line without " (s)".
  EXPECT_TRUE(
      std::regex_search(out, std::regex("\n\n ==> Time: -?[0-9]+\\.[0-9e+-]*\n\n ==> Result: ")))
      << out;
  command inf = InferEntail{e};
  out = run(prog, inf);
  EXPECT_TRUE(
      std::regex_search(out, std::regex("\n\n ==> Time: -?[0-9]+\\.[0-9e+-]*\n\n ==> Result: \n")))
      << out;
  command rels = InferRels{globals::infer_rels_typ::InferRelsStrong, {}};
  out = run(prog, rels);
  EXPECT_EQ(out.rfind(header(rels), 0), 0u);
  EXPECT_NE(out.find("\n ==> Result: \n"), std::string::npos);
  EXPECT_EQ(out.find("Time"), std::string::npos);
}

// A check numbers its names in a supply of its own that starts past the
// numbers its input uses, so whatever the run's counters held before, the
// check draws the same names; afterwards the run's counters go on past both
// their own names and the check's. The predicate and relation names start
// over before every check.
TEST_F(DriverTest, AnEntailmentCheckNamesFromItsOwnSupply) {
  // An entailment whose proof unfolds a predicate: it draws fresh names.
  program p = pipeline::program_of_text("names.ss",
      "data node { node next; };\n"
      "pred ls(x, y) := emp & x = y \\/ (exists u. x -> node{u} * ls(u, y));\n"
      "checkentail x -> node{y} * ls(y, z) |- ls(x, z);\n");
  const command check = p.prog_commands.at(0);
  struct Before {
    globals::name_supply names;
    int64_t pred_rel;
  };
  std::vector<globals::name_supply> after;
  std::vector<std::string> outs;
  for (const Before& b : {Before{{0, 0, 0}, 0}, Before{{400, 9, 7}, 12}}) {
    globals::names() = b.names;
    globals::pred_rel_name_counter = b.pred_rel;
    std::string out = run(p, check);
    EXPECT_NE(out.find(" ==> Result: Valid"), std::string::npos) << out;
    EXPECT_EQ(globals::pred_rel_name_counter, 0);
    after.push_back(globals::names());
    outs.push_back(std::regex_replace(out, std::regex("[0-9]+\\.[0-9e+-]*"), "<n>"));
  }
  EXPECT_GT(after[0].vars, 0) << "the check drew names";
  EXPECT_LT(after[0].vars, 400);
  EXPECT_EQ(outs[1], outs[0]) << "the check's names do not depend on the run's counters";
  EXPECT_EQ(after[1].vars, 400) << "the run's names before the check stay behind its counter";
  EXPECT_EQ(after[1].templates, 9);
  EXPECT_EQ(after[1].lambdas, 7);
  globals::names() = {};
}

TEST_F(DriverTest, StatisticsAndOptionBlocksAfterEveryCommand) {
  globals::print_command_stats = true;
  globals::print_command_options = true;
  cast::time_mk_pconj = 2.5;  // zeroed before the command
  const std::string stats =
      "\n   Statistics: \n"
      "   - Total time: 0. s\n"
      "   - Time mk_pconj: 0. s\n"
      "   - Time mk_pdisj: 0. s\n"
      "   - Time simplify all: 0. s\n"
      "   - Time simplify all pf: 0. s\n"
      "   - Time unify_heap: 0. s\n"
      "   - Time choose hypo: 0. s\n"
      "   - Time choose lemma: 0. s\n"
      "   - Z3 time: 0. s\n"
      "   - Z3 sat check count: 0\n"
      "   - Z3 sat cache hit: 0\n"
      "   - Z3 imply check count: 0\n"
      "   - Z3 imply cache hit: 0\n"
      "   - Z3 stray lines discarded: 0\n"
      "   - Goals searched: 0\n"
      "   - Rules applied: 0\n"
      "   - Proofs not well-founded: 0\n"
      "   - Unifications capped: 0\n"
      "   - Failures absorbed: 0\n"
      "   - Rules applied by kind:\n"
      "      - StarData: 0\n"
      "      - StarView: 0\n"
      "      - ViewLeft: 0\n"
      "      - ViewRight: 0\n"
      "      - Induction: 0\n"
      "      - Hypo: 0\n"
      "      - Theorem: 0\n"
      "      - ExclMid: 0\n"
      "      - PureEntail: 0\n"
      "      - EqualLeft: 0\n"
      "      - ExistsLeft: 0\n"
      "      - ExistsRight: 0\n"
      "      - EmpLeft: 0\n"
      "      - EmpRight: 0\n"
      "      - DropLeft: 0\n"
      "      - DropRight: 0\n"
      "      - GenLeft: 0\n"
      "      - UnfoldRelation: 0\n"
      "      - FalseLeft: 0\n"
      "      - InferRel: 0\n"
      "      - InferEnt: 0\n";
  const std::string options =
      "\n   Option used: \n"
      "   - Use infer invariant: true\n"
      "   - Use lemma: true\n"
      "   - Use counter lemma: false\n\n";
  EXPECT_EQ(run(prog, UnknownCommand{}), "\n[+] UnknownCommand\n" + stats + options);
  globals::use_infer_invariant = false;
  globals::print_command_stats = false;
  EXPECT_EQ(run(prog, UnknownCommand{}),
            "\n[+] UnknownCommand\n" +
                std::string("\n   Option used: \n   - Use infer invariant: false\n"
                            "   - Use lemma: true\n   - Use counter lemma: false\n\n"));
}

TEST_F(DriverTest, StatisticsAreThoseOfThePureProverAndResetBeforeEachCommand) {
  puretp::z3_time = 0.25;
  puretp::sat_check_count = 7;
  puretp::sat_cache_hit = 3;
  puretp::imply_check_count = 12;
  puretp::imply_cache_hit = 5;
  z3bin::discarded_lines = 2;
  talvenor::command_counts.unify_heap_time = 1.5;
  talvenor::command_counts.search.goals = 9;
  talvenor::command_counts.search.rules_applied = 4;
  talvenor::command_counts.search.counter_model = "x=nil";
  talvenor::command_counts.capped_enumerations = 1;
  talvenor::command_counts.search.lemma_runtime[2] = 0.5;
  {
    Capture cap;
    talvenor::print_command_stats();
    const std::string out = cap.text();
    for (const char* line : {"\n   - Time unify_heap: 1.5 s\n   - Time choose hypo: 0. s\n", "\n   - Z3 time: 0.25 s\n",
                             "\n   - Z3 sat check count: 7\n   - Z3 sat cache hit: 3\n"
                             "   - Z3 imply check count: 12\n   - Z3 imply cache hit: 5\n"
                             "   - Z3 stray lines discarded: 2\n   - Goals searched: 9\n"
                             "   - Rules applied: 4\n   - Proofs not well-founded: 0\n"
                             "   - Unifications capped: 1\n"})
      EXPECT_NE(out.find(line), std::string::npos) << line << " in " << out;
  }
  puretp::sat_cache().emplace("k", globals::mvl::MvlTrue);
  puretp::imply_cache().emplace("k", globals::mvl::MvlFalse);
  talvenor::reset_stats();
  // No solver answer is reused from one command to the next.
  EXPECT_TRUE(puretp::sat_cache().empty());
  EXPECT_TRUE(puretp::imply_cache().empty());
  EXPECT_EQ(puretp::z3_time, 0.0);
  EXPECT_EQ(puretp::sat_check_count + puretp::sat_cache_hit + puretp::imply_check_count +
                puretp::imply_cache_hit,
            0);
  EXPECT_EQ(talvenor::command_counts.unify_heap_time, 0.0);
  // The search's counts and the last counter-model are the previous
  // command's and must not leak into the next one's report.
  EXPECT_EQ(talvenor::command_counts.search.goals + talvenor::command_counts.search.rules_applied +
                talvenor::command_counts.capped_enumerations,
            0);
  EXPECT_TRUE(talvenor::command_counts.search.counter_model.empty());
  EXPECT_EQ(talvenor::command_counts.search.lemma_runtime[2], 0.0);
  EXPECT_EQ(z3bin::discarded_lines, 0);
}

TEST_F(DriverTest, StageFrames) {
  EXPECT_EQ(talvenor::frame_parsed_program("P"),
            std::string(44, '=') + "\n=========      Parsed Program      =========\n" +
                std::string(44, '=') + "\n\nP\n\n");
  EXPECT_EQ(talvenor::frame_typed_program("P"),
            std::string(43, '=') + "\n=========      Typed Program      =========\n" +
                std::string(43, '=') + "\n\nP\n\n");
  EXPECT_EQ(talvenor::frame_final_program("P"),
            std::string(43, '=') + "\n=========      Final Program      =========\n" +
                std::string(43, '=') + "\n\nP\n\n");
  EXPECT_EQ(talvenor::frame_final_program_detail("P"),
            std::string(54, '=') + "\n=========      Final Program In Details      =========\n" +
                std::string(54, '=') + "\n\nP\n\n");
  EXPECT_EQ(talvenor::frame_core_program_detail("P"),
            std::string(54, '=') + "\n=========       Core Program In Details      =========\n" +
                std::string(54, '=') + "\n\nP\n\n");
}

TEST_F(DriverTest, UsageHeaderAndSourceFileOrder) {
  EXPECT_EQ(talvenor::usage_header("prog"),
            "\nTalvenor - A mutual induction prover for separation logic entailments \n\n"
            "Usage: prog [options] <source files>\n");
  talvenor::set_source_file("a.ss");
  talvenor::set_source_file("b.ss");
  EXPECT_EQ(globals::source_files, (std::vector<std::string>{"b.ss", "a.ss"}));
}

TEST_F(DriverTest, EditionDefaultsMuteAndSelectMutualInduction) {
  talvenor::config_default_option();
  EXPECT_TRUE(debug::mute);
  EXPECT_TRUE(globals::mutual_induction);
}

}  // namespace

// A hard search past its memory budget stops like one past its time limit:
// the check answers Unknown, and the next command starts afresh and is
// answered. The budget is set a little above what the process holds now, so
// the search reaches it within a few hundred goals.
TEST(MemoryBudget, AHardSearchEndsUnknownAndTheNextCommandIsAnswered) {
  globals::reset_settings();
  debug::debug = debug::debug_deep = debug::mute = debug::trace = false;
  const std::string dir = testsupport::make_temp_dir();
  const std::string file = dir + "/hard.ss";
  // Valid, but the search needs thousands of goals and a few hundred
  // megabytes to show it.
  testsupport::write_file(file, R"(
data Sll_t { Sll_t next; };
pred ls(in : Sll_t, out : Sll_t) := emp & in = out
  \/ (exists u : Sll_t. in -> Sll_t{u} * ls(u, out) & in != out);
checkentail x16 -> Sll_t{x19} * x17 -> Sll_t{x13} * x12 -> Sll_t{x8} * x20 -> Sll_t{x1}
  * ls(x2, x8) * ls(x4, x8) * x18 -> Sll_t{x12} * ls(x5, x15) * ls(x14, x20) * ls(x15, x6)
  * ls(x13, x7) * x19 -> Sll_t{x1} * x1 -> Sll_t{x12} * x8 -> Sll_t{x7} * x9 -> Sll_t{x11}
  * x7 -> Sll_t{x10} * x3 -> Sll_t{x7} * x6 -> Sll_t{x3} * ls(x11, x17) * x10 -> Sll_t{x17}
  |- ls(x10, x17) * ls(x14, x20) * ls(x16, x19) * ls(x5, x6) * ls(x2, x8) * ls(x18, x12)
   * ls(x20, x1) * ls(x6, x3) * ls(x3, x7) * ls(x9, x11) * ls(x19, x8) * ls(x4, x7)
   * ls(x11, x10);
checkentail x -> Sll_t{y} * y -> Sll_t{z} & x != z & y != z |- ls(x, z);
)");
  cast::program prog = talvenor::parse_one_file(file);
  globals::memory_budget_mb = static_cast<int64_t>(lib::heap_in_use() >> 20) + 8;
  const int64_t stops_before = lib::memory_budget_stops;
  Capture cap;
  talvenor::process_program(prog);
  const std::string out = cap.text();
  std::smatch m;
  std::vector<std::string> results;
  for (auto it = out.cbegin(); std::regex_search(it, out.cend(), m, std::regex("Result: (\\w+)"));
       it = m.suffix().first)
    results.push_back(m[1]);
  EXPECT_EQ(results, (std::vector<std::string>{"Unknown", "Valid"})) << out;
  EXPECT_EQ(lib::memory_budget_stops, stops_before + 1);
  globals::reset_settings();
}
