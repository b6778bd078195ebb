/*
 * Tests the global settings and the mode setters. SetUp calls reset_settings, unmutes debug output
 * and then applies the edition's start-up defaults, so each test begins from that state; TearDown
 * resets again so no test leaks into the next. The mode setters share one set of global flags and
 * each overwrites flags the others set. The last one called decides a shared flag, which is why
 * the order tests exist. Each setter must also leave the settings it does not own unchanged.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/debug.h"
#include "core/globals.h"
#include "core/release.h"

namespace {

using namespace globals;

class Settings : public ::testing::Test {
 protected:
  void SetUp() override {
    // Reset comes before apply_edition_defaults so the defaults land on a known base, and mute is
    // cleared first so a true mute in the start-up test proves the defaults set it.
    reset_settings();
    debug::mute = false;
    apply_edition_defaults();
  }
  void TearDown() override {
    reset_settings();
    debug::mute = false;
  }
};

TEST_F(Settings, EditionStartUp) {
  // An assertion rather than an expectation, because every check below describes the mutual
  // induction edition and means nothing for another build.
  ASSERT_EQ(release::edition, release::edition_kind::MutualInduction);
  EXPECT_EQ(release::banner(),
            "\nTalvenor - A mutual induction prover for separation logic entailments \n\n");
  EXPECT_TRUE(debug::mute);
  EXPECT_TRUE(mutual_induction);
  EXPECT_FALSE(lemma_synthesis);
  EXPECT_TRUE(check_unsat_lhs);
  EXPECT_TRUE(backjump);
  EXPECT_TRUE(puretp_cache);
  EXPECT_TRUE(use_timeout);
  EXPECT_EQ(ml_engine, "nn");
  EXPECT_EQ(output_dir, "./output");
  // Settings the start-up leaves at their defaults.
  EXPECT_TRUE(source_files.empty());
  EXPECT_EQ(current_source_file, "");
  EXPECT_TRUE(failure_learning);
  EXPECT_TRUE(trivial_rule_check);
  EXPECT_FALSE(failure_analysis);
  EXPECT_FALSE(interactive);
  EXPECT_EQ(ml_hybrid_confidence, 0.5);
  EXPECT_EQ(ml_top_rules, 1);
  EXPECT_EQ(tp_timeout, 5);
  EXPECT_EQ(lemma_infer_timeout, 80);
  EXPECT_EQ(prove_timeout, 30000.0);
  EXPECT_EQ(infer_basic_timeout, 2.0);
  EXPECT_EQ(verify_indt_lemma_timeout, 3.0);
  EXPECT_EQ(max_trace_length_base, 20);
  EXPECT_EQ(preprocess_size_limit, 12);
  EXPECT_EQ(farkas_limit_4, 4);
}

TEST_F(Settings, OtherEditionsBanners) {
  EXPECT_EQ(release::banner(release::edition_kind::LemmaSynthesis),
            "\nKemra - A lemma-synthesis-based prover for separation logic entailments \n\n");
  EXPECT_EQ(release::banner(release::edition_kind::Plain), "");
  EXPECT_EQ(release::release, 3);
}

// In this order the mutual induction setter runs last and clears the failure-analysis flags, while
// failure_learning stays set from the first call.
TEST_F(Settings, FailureLearningThenMutualInduction) {
  enable_mode_failure_learning();
  enable_mode_mutual_induction();
  EXPECT_TRUE(failure_learning);
  EXPECT_TRUE(print_proof_stats);
  EXPECT_TRUE(check_unsat_lhs);
  EXPECT_FALSE(failure_analysis);
  EXPECT_FALSE(failure_hypothesis_check);
  EXPECT_FALSE(failure_rule_check);
  EXPECT_FALSE(unify_without_inductive_vars);
  EXPECT_TRUE(mutual_induction);
}

// Reversed, the failure learning setter runs last: it switches mutual_induction off and turns
// failure_analysis and unify_without_inductive_vars back on.
TEST_F(Settings, MutualInductionThenFailureLearning) {
  enable_mode_mutual_induction();
  enable_mode_failure_learning();
  EXPECT_FALSE(mutual_induction);
  EXPECT_TRUE(failure_analysis);
  EXPECT_TRUE(unify_without_inductive_vars);
}

TEST_F(Settings, CombinedModeSetsEverythingFailureLearningSetsPlusMutualInduction) {
  enable_mode_check_entail_normal();  // clears check_unsat_lhs and print_proof_stats
  // Cleared by hand too, so the loop below proves the combined setter switches these on itself
  // rather than finding them already true.
  failure_learning = false;
  trivial_rule_check = false;
  enable_mode_mutual_induction_with_failure_analysis();
  // Each flag is copied into b when the list is built, after the setter has run.
  for (bool b : {mutual_induction, check_unsat_lhs, failure_analysis, trivial_rule_check,
                 print_proof_stats, failure_learning, failure_hypothesis_check, failure_rule_check,
                 unify_without_inductive_vars})
    EXPECT_TRUE(b);
}

TEST_F(Settings, ModeSettersLeaveOtherSettingsAlone) {
  struct step {
    void (*setter)();
    const char* name;
  };
  // Each name is streamed into the failure messages below to tell which setter disturbed a
  // setting.
  const step steps[] = {
      {enable_mode_lemma_synthesis, "lemma_synthesis"},
      {enable_mode_lemma_synthesis_early, "lemma_synthesis_early"},
      {enable_mode_mutual_induction, "mutual_induction"},
      {enable_mode_failure_learning, "failure_learning"},
      {enable_mode_mutual_induction_with_failure_analysis, "mi_with_fa"},
      {enable_mode_check_unsat, "check_unsat"},
      {enable_mode_check_entail_normal, "check_entail_normal"},
      {enable_mode_verify_lemma, "verify_lemma"},
  };
  for (const auto& s : steps) {
    // Reset per step so no setter sees another's effects; the three settings are then moved off
    // their reset values, so an unchanged value proves the setter never wrote them.
    reset_settings();
    backjump = false;
    use_lemma = false;
    ml_engine = "svm";
    s.setter();
    EXPECT_FALSE(backjump) << s.name;
    EXPECT_FALSE(use_lemma) << s.name;
    EXPECT_EQ(ml_engine, "svm") << s.name;
  }
}

TEST_F(Settings, ModeSetterTable) {
  // A chain of setters; each step checks what it switches and one thing it leaves.
  reset_settings();
  enable_mode_lemma_synthesis_early();
  EXPECT_TRUE(lemma_synthesis_early && lemma_synthesis && lemma_convert && lemma_combine &&
              lemma_split && check_unsat_lhs);
  EXPECT_FALSE(print_proof_stats || unify_without_inductive_vars);

  enable_mode_check_unsat();
  EXPECT_TRUE(check_unsat_lhs && unify_without_inductive_vars && failure_hypothesis_check);
  EXPECT_FALSE(lemma_synthesis || lemma_synthesis_early);
  EXPECT_TRUE(lemma_convert);  // untouched

  // Set by hand because no earlier setter in the chain turns it on, and the verify-lemma setter
  // must be seen clearing it.
  mutual_induction = true;
  enable_mode_verify_lemma();
  EXPECT_FALSE(mutual_induction || check_unsat_lhs || failure_hypothesis_check ||
               unify_without_inductive_vars);

  enable_mode_lemma_synthesis();
  EXPECT_TRUE(lemma_synthesis && check_unsat_lhs);
  EXPECT_FALSE(lemma_synthesis_early);  // not touched by the plain lemma mode
}

// A false mutual_induction after reset shows reset_settings restores plain defaults and does not
// apply the edition's start-up values, which set it true.
TEST_F(Settings, ResetRestoresDefaults) {
  source_files.push_back("a.ss");
  prove_timeout = 1.0;
  ml_engine = "x";
  reset_settings();
  EXPECT_TRUE(source_files.empty());
  EXPECT_EQ(prove_timeout, 30000.0);
  EXPECT_EQ(ml_engine, "nn");
  EXPECT_FALSE(mutual_induction);
}

}  // namespace
