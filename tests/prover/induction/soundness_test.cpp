// Whole searches over entailments whose validity is known by hand: the
// induction hypotheses must prove what follows by induction and must never
// prove what does not, whatever induction mode is on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/debug.h"
#include "prover/program_fixture.h"
#include "prover/prover.h"

namespace {

using program_fixture::induction_tests::SearchTest;

// Segments that forbid cycles (x != y in the step), so that a segment's end
// is never one of its cells; p and q recurse without consuming a cell.
const char* kPrograms = R"(
pred pls(x, y) := emp & x = y \/ (exists u. x -> node{u} * pls(u, y) & x != y);
pred plsn(x, y, n) := emp & x = y & n = 0 \/ (exists u. x -> node{u} * plsn(u, y, n - 1) & n > 0 & x != y);
pred els(x, y) := emp & x = y \/ (exists u. x -> node{u} * ols(u, y) & x != y);
pred ols(x, y) := (exists u. x -> node{u} * els(u, y) & x != y);
pred p(x) := emp & x = null \/ p(x);
pred q(x, y) := emp & x = y \/ (exists z. q(x, z) * q(z, y));
pred w(x, y) := emp & x = y \/ (exists z. w(x, z) * z -> node{y});
pred lsv(x, y, v) := emp & x = y \/ (exists u. x -> node{u} * lsv(u, y, v) & x != y & v > 0);
)";

enum class mode { Edition, FailureAnalysis, NoMutual };

class InductionSoundness : public SearchTest, public ::testing::WithParamInterface<mode> {
 protected:
  globals::mvl check(const std::string& entailment) {
    globals::apply_edition_defaults();
    debug::mute = true;
    switch (GetParam()) {
      case mode::Edition:
        break;
      case mode::FailureAnalysis:
        globals::enable_mode_failure_learning();
        break;
      case mode::NoMutual:
        globals::mutual_induction = false;
        break;
    }
    puretp::reset_cache();
    cast::program prog = program(std::string(kPrograms) + "checkentail " + entailment + ";");
    return prover::check_entailment(prog, entailments(prog).at(0));
  }
};

TEST_P(InductionSoundness, InvalidEntailmentsAreNeverValid) {
  const std::vector<const char*> invalid = {
      // A circular use of the hypothesis would close the inductive case.
      "pls(x, y) |- pls(y, x)",
      "p(x) |- x -> node{null}",
      "q(x, y) * x -> node{y} |- q(x, y)",
      "q(x, y) |- pls(y, x) * x -> node{y}",
      "w(x, y) |- pls(y, x)",
      // The end of the first segment may be a cell of the second.
      "pls(x, y) * pls(y, z) |- pls(x, z)",
      "pls(x, y) * y -> node{z} |- pls(x, z)",
      // Parity and length.
      "els(x, y) |- ols(x, y)",
      "pls(x, y) |- els(x, y)",
      "ols(x, y) * ols(y, z) |- ols(x, z)",
      "els(x, y) * ols(y, null) |- els(x, null)",
      "plsn(x, y, n) * y -> node{null} |- plsn(x, null, n)",
      "plsn(x, y, n) |- plsn(x, y, n + 1)",
      "plsn(x, y, n) & n > 2 |- plsn(x, y, 3)",
      "plsn(x, y, n) * plsn(y, null, m) |- plsn(x, null, m)",
      // Near matches whose missing pure condition a weakening could drop.
      "pls(x, y) * pls(y, null) & x != null |- pls(y, x)",
      "lsv(x, y, v) * lsv(y, null, u) |- lsv(x, null, v)",
      "lsv(x, y, v) * lsv(y, null, v) & v > 3 |- lsv(x, null, 4)",
      "pls(x, y) * pls(a, b) |- pls(y, x) * pls(a, b)",
      "pls(x, y) * pls(y, null) |- pls(x, y)",
  };
  for (const char* e : invalid) EXPECT_NE(check(e), globals::mvl::MvlTrue) << e;
}

TEST_P(InductionSoundness, InductiveEntailmentsAreValid) {
  const std::vector<const char*> valid = {
      "pls(x, y) * pls(y, null) |- pls(x, null)",
      "pls(x, y) * y -> node{null} |- pls(x, null)",
      "pls(x, y) * y -> node{z} * z -> node{w} |- pls(x, z) * z -> node{w}",
      "plsn(x, y, n) * plsn(y, null, m) |- plsn(x, null, m + n)",
      "els(x, y) * els(y, null) |- els(x, null)",
      "lsv(x, y, v) * lsv(y, null, v) |- lsv(x, null, v)",
  };
  for (const char* e : valid) EXPECT_EQ(check(e), globals::mvl::MvlTrue) << e;
}

INSTANTIATE_TEST_SUITE_P(Modes, InductionSoundness,
                         ::testing::Values(mode::Edition, mode::FailureAnalysis, mode::NoMutual));

}  // namespace
