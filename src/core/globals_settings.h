// The global settings: process-wide values with fixed defaults, written by the
// command-line options and by the mode setters, read anywhere.
//
// Every setting is listed once below with its type and default; the list
// both defines the variables and restores the defaults.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lib {
int64_t half_physical_memory_mb();
}

namespace globals {

#define TALVENOR_SETTINGS(X)                    \
  /* sources and files */                       \
  X(std::string, current_source_file, "")       \
  X(std::vector<std::string>, source_files, {}) \
  X(std::string, output_dir, "./output")        \
  /* proof strategy */                          \
  X(bool, use_lemma, true)                      \
  X(bool, failure_learning, true)               \
  X(bool, failure_hypothesis_check, false)      \
  X(bool, unify_without_inductive_vars, false)  \
  X(bool, failure_rule_check, false)            \
  X(bool, mutual_induction, false)              \
  X(bool, check_unsat_lhs, true)                \
  X(bool, failure_analysis, false)              \
  X(bool, backjump, true)                       \
  X(bool, trivial_rule_check, true)             \
  X(bool, use_counter_lemma, false)             \
  X(bool, use_infer_invariant, true)            \
  X(bool, mode_consistent, false)               \
  X(bool, lemma_synthesis, false)               \
  X(bool, lemma_synthesis_early, false)         \
  X(bool, lemma_convert, true)                  \
  X(bool, lemma_combine, true)                  \
  X(bool, lemma_split, true)                    \
  X(bool, farkas_incremental, true)             \
  X(bool, puretp_cache, true)                   \
  X(bool, use_timeout, true)                    \
  X(bool, interactive, false)                   \
  /* machine-learning guidance */               \
  X(bool, ml, false)                            \
  X(bool, ml_all_in_one, false)                 \
  X(bool, ml_hybrid, false)                     \
  X(double, ml_hybrid_confidence, 0.5)          \
  X(bool, ml_by_file, false)                    \
  X(std::string, ml_engine, "nn")               \
  X(int64_t, ml_top_rules, 1)                   \
  /* output, printing and export */             \
  X(bool, print_command_stats, false)           \
  X(bool, print_command_options, false)         \
  X(bool, print_input_program, false)           \
  X(bool, print_typed_program, false)           \
  X(bool, print_core_program, false)            \
  X(bool, print_core_program_detail, false)     \
  X(bool, print_synthesized_lemmas, false)      \
  X(bool, print_proof_stats, false)             \
  X(bool, latex_output, false)                  \
  X(bool, latex_full_output, false)             \
  X(bool, xml_output, false)                    \
  X(bool, proof_profile, false)                 \
  X(bool, export_mirvo, false)                  \
  X(bool, export_cyclist, false)                \
  X(bool, export_smt, false)                    \
  /* time limits (seconds) */                   \
  X(int64_t, tp_timeout, 5)                     \
  X(int64_t, lemma_infer_timeout, 80)           \
  X(double, prove_timeout, 30000.0)             \
  /* megabytes a command's search may hold */   \
  X(int64_t, memory_budget_mb, lib::half_physical_memory_mb()) \
  X(double, infer_basic_timeout, 2.0)           \
  X(double, infer_timeout, 2.0)                 \
  X(double, verify_lemma_timeout, 3.0)          \
  X(double, verify_indt_lemma_timeout, 3.0)     \
  /* the staged check's first phase, by the  */ \
  /* number of predicate instances: under 10, */ \
  /* under 20, and more                       */ \
  X(double, staged_timeout_small, 15.0)         \
  X(double, staged_timeout_medium, 20.0)        \
  X(double, staged_timeout_large, 30.0)         \
  /* the staged check's unsat-lhs phase       */ \
  X(double, unsat_lhs_timeout, 5.0)             \
  /* one lemma template: convert, the others  */ \
  X(double, lemma_convert_timeout, 60.0)        \
  /* search limits */                           \
  X(int64_t, goal_recursion_kind, 2)            \
  X(int64_t, max_trace_length_base, 20)         \
  X(int64_t, rule_useless_limit, 5)             \
  X(int64_t, min_trace_consistency, 8)          \
  X(int64_t, max_gen_left_trace_length, 5)      \
  X(int64_t, planner_size_limit, 6)             \
  X(int64_t, max_ranked_candidates, 3)          \
  X(int64_t, max_num_induction_base, 5)         \
  X(int64_t, max_num_view_left_base, 5)         \
  X(int64_t, max_num_view_right_base, 5)        \
  X(int64_t, max_num_hypothesis, 3)             \
  X(int64_t, induction_size_limit, 20)          \
  X(int64_t, preprocess_size_limit, 12)         \
  X(int64_t, infer_goal_limit, 10)              \
  X(int64_t, infer_one_goal_limit, 8)           \
  X(int64_t, theorem_size_limit, 8)             \
  X(int64_t, lemma_constr_limit, 5)             \
  X(int64_t, max_inferred_entailments, 1)       \
  X(int64_t, max_infer_trace_length, 8)         \
  X(int64_t, drop_left_limit, 6)                \
  X(int64_t, farkas_iter_limit, 5)              \
  X(int64_t, farkas_limit_4, 4)

#define TALVENOR_DEFINE_SETTING(type, name, dflt) inline type name = dflt;
TALVENOR_SETTINGS(TALVENOR_DEFINE_SETTING)
#undef TALVENOR_DEFINE_SETTING

// Gives every setting its default again (the state at program start).
void reset_settings();

// ---- the strategy: the switches the modes set together -----------------------------
// A check copies them when it starts and changes its copy when it changes its
// mode; the settings hold the user's choice.
#define TALVENOR_STRATEGY_SWITCHES(X) \
  X(check_unsat_lhs)                  \
  X(lemma_synthesis)                  \
  X(lemma_synthesis_early)            \
  X(lemma_convert)                    \
  X(lemma_combine)                    \
  X(lemma_split)                      \
  X(print_proof_stats)                \
  X(unify_without_inductive_vars)     \
  X(mutual_induction)                 \
  X(trivial_rule_check)               \
  X(failure_analysis)                 \
  X(failure_hypothesis_check)         \
  X(failure_learning)                 \
  X(failure_rule_check)

struct strategy {
#define TALVENOR_DECLARE_SWITCH(name) bool name = false;
  TALVENOR_STRATEGY_SWITCHES(TALVENOR_DECLARE_SWITCH)
#undef TALVENOR_DECLARE_SWITCH

  // The switches as the settings have them now.
  static strategy from_settings();
  void to_settings() const;

  // Each mode switches a group at once and leaves the others as they are.
  void enable_mode_lemma_synthesis();
  void enable_mode_lemma_synthesis_early();
  void enable_mode_mutual_induction();
  void enable_mode_failure_learning();
  void enable_mode_mutual_induction_with_failure_analysis();
  void enable_mode_check_unsat();
  void enable_mode_check_entail_normal();
  void enable_mode_verify_lemma();
};

// ---- mode setters: the same modes, on the settings (the user's choice) -------------
void enable_mode_lemma_synthesis();
void enable_mode_lemma_synthesis_early();
void enable_mode_mutual_induction();
void enable_mode_failure_learning();
void enable_mode_mutual_induction_with_failure_analysis();
void enable_mode_check_unsat();
void enable_mode_check_entail_normal();
void enable_mode_verify_lemma();

// The start-up defaults of the edition this program is built as (release.h):
// the mutual-induction edition mutes output and enables mutual induction.
// The driver calls it once, before reading the options.
void apply_edition_defaults();

}  // namespace globals
