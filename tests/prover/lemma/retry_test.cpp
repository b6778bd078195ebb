// The staged check's retry: an entailment that plain checking does not prove
// within the first phase's limit is proved once lemma synthesis may run.
#include <gtest/gtest.h>

#include <string>

#include "core/cast/cast.h"
#include "core/globals.h"
#include "prover/program_fixture.h"
#include "prover/prover.h"
#include "prover/search/search.h"

namespace {

using namespace program_fixture;
using namespace program_fixture::lemma_tests;
using globals::mvl;

const char* kDefs = R"(
data node { node next; };
pred lsd(x, y) := emp & x = y \/ (exists u. x -> node{u} * lsd(u, y));
)";

// Eleven consecutive segments: twelve predicate instances, so the first
// phase has the medium limit (staged_timeout_medium).
std::string chain() {
  std::string lhs = "lsd(x1, x2)";
  for (int i = 2; i <= 11; ++i)
    lhs += " * lsd(x" + std::to_string(i) + ", x" + std::to_string(i + 1) + ")";
  return "checkentail " + lhs + " |- lsd(x1, x12);";
}

// The settings of -fa --dis-fa -lms: mutual induction and failure analysis
// off, lemma synthesis on.
void options_fa_disfa_lms() {
  globals::reset_settings();
  globals::apply_edition_defaults();
  globals::enable_mode_failure_learning();
  globals::failure_analysis = false;
  globals::enable_mode_lemma_synthesis();
  // Plain checking gets nowhere on the chain however long it runs: the
  // phases before synthesis need not take their full default limits.
  globals::staged_timeout_medium = 1.0;
  globals::unsat_lhs_timeout = 1.0;
}

TEST(RetryTest, SynthesisProvesWhatPlainCheckingDoesNot) {
  options_fa_disfa_lms();
  ASSERT_FALSE(globals::mutual_induction);
  auto l = load(chain(), kDefs);

  // plain checking, as the first phase does it
  globals::enable_mode_check_entail_normal();
  globals::prove_timeout = globals::staged_timeout_medium;
  EXPECT_NE(prover::check_entail_direct(l.prog, l.ents[0].ent_lhs, l.ents[0].ent_rhs),
            mvl::MvlTrue);

  options_fa_disfa_lms();
  EXPECT_EQ(prover::check_entailment(l.prog, l.ents[0]), mvl::MvlTrue);
}

}  // namespace
