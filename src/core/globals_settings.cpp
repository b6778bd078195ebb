/*
 * Keeps the process-wide settings and the strategy switches in step. reset_settings and the
 * strategy copies are generated from the two X-macro lists in the header, so a setting or switch
 * added to a list is reset and copied with no change here. Each global mode setter reads the
 * switches into a strategy, applies that strategy's mode method and writes the switches back, so
 * each mode has one definition for both. apply_edition_defaults adds an edition's mode on top of
 * the defaults.
 */
#include "core/globals_settings.h"

#include "core/debug.h"
#include "core/release.h"

namespace globals {

void reset_settings() {
// Each default expression is evaluated again, so memory_budget_mb calls
// lib::half_physical_memory_mb anew rather than keeping the start-up value.
#define TALVENOR_RESET_SETTING(type, name, dflt) name = dflt;
  TALVENOR_SETTINGS(TALVENOR_RESET_SETTING)
#undef TALVENOR_RESET_SETTING
}

// A mode sets only the switches it names, so the order of calls matters:
// enable_mode_mutual_induction followed by this one leaves mutual_induction true and makes
// lemma_synthesis true as well.
void strategy::enable_mode_lemma_synthesis() {
  check_unsat_lhs = true;
  lemma_synthesis = true;
  lemma_convert = true;
  lemma_combine = true;
  lemma_split = true;
  print_proof_stats = false;
  unify_without_inductive_vars = false;
}

void strategy::enable_mode_lemma_synthesis_early() {
  check_unsat_lhs = true;
  lemma_synthesis_early = true;
  lemma_synthesis = true;
  lemma_convert = true;
  lemma_combine = true;
  lemma_split = true;
  print_proof_stats = false;
  unify_without_inductive_vars = false;
}

void strategy::enable_mode_mutual_induction() {
  mutual_induction = true;
  trivial_rule_check = true;
  lemma_synthesis_early = false;
  lemma_synthesis = false;
  failure_analysis = false;
  failure_hypothesis_check = false;
  unify_without_inductive_vars = false;
  failure_rule_check = false;
}

// Unlike the combined mode below it, this mode turns mutual_induction off.
void strategy::enable_mode_failure_learning() {
  check_unsat_lhs = true;
  failure_analysis = true;
  trivial_rule_check = true;
  print_proof_stats = true;
  failure_learning = true;
  failure_hypothesis_check = true;
  failure_rule_check = true;
  unify_without_inductive_vars = true;
  mutual_induction = false;
}

void strategy::enable_mode_mutual_induction_with_failure_analysis() {
  mutual_induction = true;
  check_unsat_lhs = true;
  failure_analysis = true;
  trivial_rule_check = true;
  print_proof_stats = true;
  failure_learning = true;
  failure_hypothesis_check = true;
  failure_rule_check = true;
  unify_without_inductive_vars = true;
}

void strategy::enable_mode_check_unsat() {
  check_unsat_lhs = true;
  unify_without_inductive_vars = true;
  failure_hypothesis_check = true;
  lemma_synthesis = false;
  lemma_synthesis_early = false;
}

void strategy::enable_mode_check_entail_normal() {
  check_unsat_lhs = false;
  lemma_synthesis = false;
  lemma_synthesis_early = false;
  print_proof_stats = false;
  unify_without_inductive_vars = false;
}

void strategy::enable_mode_verify_lemma() {
  mutual_induction = false;
  check_unsat_lhs = false;
  lemma_synthesis_early = false;
  lemma_synthesis = false;
  print_proof_stats = false;
  failure_hypothesis_check = false;
  unify_without_inductive_vars = false;
}

strategy strategy::from_settings() {
  strategy s;
// Only the switches in TALVENOR_STRATEGY_SWITCHES are copied; other settings, such as use_lemma or
// the time limits, are never read or written through a strategy.
#define TALVENOR_READ_SWITCH(name) s.name = globals::name;
  TALVENOR_STRATEGY_SWITCHES(TALVENOR_READ_SWITCH)
#undef TALVENOR_READ_SWITCH
  return s;
}

void strategy::to_settings() const {
#define TALVENOR_WRITE_SWITCH(name) globals::name = name;
  TALVENOR_STRATEGY_SWITCHES(TALVENOR_WRITE_SWITCH)
#undef TALVENOR_WRITE_SWITCH
}

namespace {

// One body serves all eight mode setters: the member pointer picks the strategy method, which runs
// on a copy that is then written back whole.
template <void (strategy::*Mode)()>
void enable_on_settings() {
  strategy s = strategy::from_settings();
  (s.*Mode)();
  s.to_settings();
}

}  // namespace

void enable_mode_lemma_synthesis() {
  enable_on_settings<&strategy::enable_mode_lemma_synthesis>();
}
void enable_mode_lemma_synthesis_early() {
  enable_on_settings<&strategy::enable_mode_lemma_synthesis_early>();
}
void enable_mode_mutual_induction() {
  enable_on_settings<&strategy::enable_mode_mutual_induction>();
}
void enable_mode_failure_learning() {
  enable_on_settings<&strategy::enable_mode_failure_learning>();
}
void enable_mode_mutual_induction_with_failure_analysis() {
  enable_on_settings<&strategy::enable_mode_mutual_induction_with_failure_analysis>();
}
void enable_mode_check_unsat() {
  enable_on_settings<&strategy::enable_mode_check_unsat>();
}
void enable_mode_check_entail_normal() {
  enable_on_settings<&strategy::enable_mode_check_entail_normal>();
}
void enable_mode_verify_lemma() {
  enable_on_settings<&strategy::enable_mode_verify_lemma>();
}

void apply_edition_defaults() {
  switch (release::edition) {
    case release::edition_kind::MutualInduction:
      // The mute flag is set before the mode, and the Plain edition leaves every setting at its
      // default.
      debug::mute = true;
      enable_mode_mutual_induction();
      break;
    case release::edition_kind::LemmaSynthesis:
      debug::mute = true;
      enable_mode_lemma_synthesis();
      break;
    case release::edition_kind::Plain:
      break;
  }
}

}  // namespace globals
