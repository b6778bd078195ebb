// The entry points: the choice of search mode and the settings it leaves for
// the next check, the staged check's phases and limits, satisfiability by
// proof and by over-approximation, and the statistics printed after a proof.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/globals_settings.h"
#include "prover/program_fixture.h"
#include "prover/prover.h"
#include "prover/search/search.h"

namespace {

using namespace program_fixture;
using namespace program_fixture::search_tests;
using globals::mvl;

const std::string program = kLists + R"(
pred wrap(x, y) := ls(x, y);
pred inf(x) := (exists u. x -> node{u} * inf(u));
checkentail x = 1 |- x > 0;
checkentail x > 0 |- x > 1;
checkentail wrap(a, b) * wrap(b, c) |- wrap(a, b) * ls(b, c);
checkentail x -> node{y} |- false;
checkentail x -> node{y} * x -> node{z} |- false;
checkentail (exists y. x -> node{y}) |- x -> node{y};
checkentail x -> node{y} * ls(x, null) & x != null |- y -> node{x};
)";

enum ent { valid_pure, invalid_pure, indirect, sat_heap, unsat_heap, shadowed, unsat_lhs };

class EntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    globals::reset_settings();
    src = load(program);
  }
  void TearDown() override { globals::reset_settings(); }
  mvl check(ent e) { return prover::check_entailment(src.prog, src.ents[e], false); }
  cast::formula formula_of(const std::string& text) {
    source s = load(program + "checkentail " + text + " |- emp;\n");
    return s.ents.back().ent_lhs;
  }
  source src;
};

struct mode_row {
  const char* why;
  bool mutual, failure, synthesis, early;
  ent e;
  // The settings the check leaves behind.
  bool mutual_after, failure_after, synthesis_after;
};

TEST_F(EntryTest, ModeChoiceAndTheSettingsItLeavesBehind) {
  const std::vector<mode_row> rows = {
      {"mutual induction without failure analysis", true, false, true, false, valid_pure, true,
       false, false},
      {"mutual induction loses to failure analysis with one indirect instance", true, true, false,
       false, valid_pure, false, true, false},
      {"two indirectly recursive instances keep mutual induction", true, true, false, false,
       indirect, true, false, false},
      {"failure analysis alone", false, true, true, false, valid_pure, false, true, true},
      {"early lemma synthesis", false, false, true, true, valid_pure, false, false, true},
      {"staged check proved at once switches synthesis off", false, false, true, false,
       valid_pure, false, false, false},
      {"staged check of an invalid entailment ends in the synthesis retry", false, false, true,
       false, invalid_pure, false, false, true},
      {"normal check", false, false, false, false, valid_pure, false, false, false},
  };
  for (const mode_row& r : rows) {
    SCOPED_TRACE(r.why);
    globals::reset_settings();
    globals::mutual_induction = r.mutual;
    globals::failure_analysis = r.failure;
    globals::lemma_synthesis = r.synthesis;
    globals::lemma_synthesis_early = r.early;
    mvl expected = r.e == invalid_pure ? mvl::MvlFalse : mvl::MvlTrue;
    {
      scripted_io io("", true);
      EXPECT_EQ(check(r.e), expected);
    }
    EXPECT_EQ(globals::mutual_induction, r.mutual_after);
    EXPECT_EQ(globals::failure_analysis, r.failure_after);
    EXPECT_EQ(globals::lemma_synthesis, r.synthesis_after);
  }
}

TEST_F(EntryTest, AfterAStagedSuccessTheNextCheckIsANormalOne) {
  globals::lemma_synthesis = true;
  EXPECT_EQ(check(valid_pure), mvl::MvlTrue);
  // The unsatisfiability mode stays set after the first phase succeeded...
  EXPECT_FALSE(globals::lemma_synthesis);
  EXPECT_TRUE(globals::check_unsat_lhs);
  // ...so the next check takes the normal mode, which clears it.
  EXPECT_EQ(check(valid_pure), mvl::MvlTrue);
  EXPECT_FALSE(globals::check_unsat_lhs);
}

TEST_F(EntryTest, StagedLimitsByNumberOfPredicateInstances) {
  const std::vector<std::pair<int64_t, double>> rows = {
      {0, 15.0}, {9, 15.0}, {10, 20.0}, {19, 20.0}, {20, 30.0}, {45, 30.0}};
  for (const auto& [n, secs] : rows) EXPECT_EQ(prover::staged_time_limit(n), secs) << n;
}

TEST_F(EntryTest, StagedCheckFallsBackOnAnUnsatisfiableLeftSide) {
  // The right side cannot be matched, but the left side allocates x twice
  // (once directly, once inside the non-empty segment).
  globals::lemma_synthesis = true;
  EXPECT_EQ(check(unsat_lhs), mvl::MvlTrue);
}

TEST_F(EntryTest, RightSideFalseIsAnUnsatisfiabilityQuestion) {
  EXPECT_EQ(check(sat_heap), mvl::MvlFalse);
  EXPECT_EQ(check(unsat_heap), mvl::MvlTrue);
}

TEST_F(EntryTest, LeftBoundNameFreeOnTheRightIsNotCaptured) {
  // x points to some cell content, not necessarily the free y.
  EXPECT_NE(check(shadowed), mvl::MvlTrue);
}

TEST_F(EntryTest, TheSearchAfterTheShortAttemptDrawsNoNameTwice) {
  // Invalid: b = 0, d = 1, s -> cell{0, null}, t = null. The goal's right
  // unfolding is made with the goal, before the short attempt; once the
  // left side's K is unfolded, G's left unfolding is made by the search
  // proper. Drawn from the same names, the two unfoldings' cells and values
  // were one variable, and d <= v followed from b <= v.
  source s = load(R"(data cell { int val; cell next; };
pred G(x, y, n) := emp & x = y \/ (exists v, u. x -> cell{v, u} * G(u, y, n) & v >= n);
pred K(x, y, n) := G(x, y, n);
pred Z(r, m) := emp & r = null \/ (exists u. r -> cell{m, u} * Z(u, m) & m > 0);
checkentail K(s, null, b) * Z(t, 0) |- G(s, null, d);
)");
  EXPECT_NE(prover::check_entailment(s.prog, s.ents.at(0), false), mvl::MvlTrue);
}

TEST_F(EntryTest, AnExpiredLimitGivesUnknownEverywhere) {
  globals::prove_timeout = -1.0;
  EXPECT_EQ(check(valid_pure), mvl::MvlUnkn);
  EXPECT_EQ(prover::check_unsat_indt(false, formula_of("x -> node{y}"), src.prog), mvl::MvlUnkn);
  globals::use_timeout = false;
  EXPECT_EQ(check(valid_pure), mvl::MvlTrue);
}

TEST_F(EntryTest, DirectCheckLeavesTheModeSettingsAlone) {
  globals::lemma_synthesis = true;
  globals::check_unsat_lhs = true;
  const cast::entailment& e = src.ents[valid_pure];
  EXPECT_EQ(prover::check_entail_direct(src.prog, e.ent_lhs, e.ent_rhs), mvl::MvlTrue);
  const cast::entailment& bad = src.ents[invalid_pure];
  EXPECT_EQ(prover::check_entail_direct(src.prog, bad.ent_lhs, bad.ent_rhs), mvl::MvlFalse);
  EXPECT_TRUE(globals::lemma_synthesis);
  EXPECT_TRUE(globals::check_unsat_lhs);
}

struct sat_row {
  const char* formula;
  mvl indt;    // by proof; MvlUnkn: anything but Sat
  mvl approx;  // by over-approximation; MvlUnkn: anything but Sat
  bool satisfiable;
};

TEST_F(EntryTest, SatisfiabilityByProofAndByOverApproximation) {
  const std::vector<sat_row> rows = {
      {"x -> node{y}", mvl::MvlTrue, mvl::MvlTrue, true},
      {"x -> node{y} * x -> node{z}", mvl::MvlFalse, mvl::MvlFalse, false},
      {"emp & x > 1 & x < 0", mvl::MvlFalse, mvl::MvlFalse, false},
      // By proof only a counter-model by heap size shows a model, and ls(x, y)
      // may be empty.
      {"ls(x, y)", mvl::MvlUnkn, mvl::MvlTrue, true},
      {"x -> node{y} * ls(y, null)", mvl::MvlTrue, mvl::MvlTrue, true},
      // No finite model: never Sat.
      {"inf(x)", mvl::MvlUnkn, mvl::MvlUnkn, false},
      {"x -> node{y} * inf(y)", mvl::MvlUnkn, mvl::MvlUnkn, false},
      // Satisfiable only through an inductive case: never Unsat.
      {"ls(x, y) & x != y", mvl::MvlUnkn, mvl::MvlUnkn, true},
  };
  for (const sat_row& r : rows) {
    SCOPED_TRACE(r.formula);
    cast::formula f = formula_of(r.formula);
    mvl a = prover::check_unsat_approx(f, src.prog);
    mvl i = prover::check_unsat_indt(false, f, src.prog);
    // Soundness first: never the answer the formula contradicts.
    EXPECT_NE(a, r.satisfiable ? mvl::MvlFalse : mvl::MvlTrue);
    EXPECT_NE(i, r.satisfiable ? mvl::MvlFalse : mvl::MvlTrue);
    if (r.approx != mvl::MvlUnkn) {
      EXPECT_EQ(a, r.approx);
    }
    if (r.indt != mvl::MvlUnkn) {
      EXPECT_EQ(i, r.indt);
    }
  }
}

TEST_F(EntryTest, StatisticsFollowOnlyAValidProof) {
  globals::print_proof_stats = true;
  proof::goal g = mk_goal(src.prog, src.ents[valid_pure]);
  proof::prover_state ps = proof::mk_prover_state(src.prog, g);
  {
    scripted_io io("", true);
    prover::dump_proof_info(ps, proof::mk_ptree_search_unkn(g));
    prover::dump_proof_info(
        ps, proof::mk_proof_tree_search(g, {}, proof::PtInvalid{}, proof::heuristic_source::Human));
    EXPECT_EQ(io.out(), "");
  }
  proof::proof_tree valid = prover::prove_one_goal(ps, g);
  ASSERT_TRUE(proof::is_valid_ptree(valid));
  scripted_io io("", true);
  prover::dump_proof_info(ps, valid);
  EXPECT_EQ(io.out(),
            "\n ==> FAILURE ANALYSIS STATS:\n      - Num Excl-Mid: 0\n"
            "      - Num Gen-Left-Weaken: 0\n      - Num Gen-Left-Uninst: 0\n");
}

TEST_F(EntryTest, MutualInductionModeAnnouncesItselfWithoutALineBreak) {
  globals::mutual_induction = true;
  globals::failure_analysis = false;
  scripted_io io("", false);
  EXPECT_EQ(check(valid_pure), mvl::MvlTrue);
  EXPECT_EQ(io.out().rfind("AA", 0), 0u) << io.out();
  EXPECT_EQ(io.out().find("!!! AA"), std::string::npos);
  EXPECT_EQ(io.out().find("AA\n"), std::string::npos);
}

}  // namespace
