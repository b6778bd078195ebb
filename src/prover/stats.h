// The prover's share of a command's statistics: one object, reset before each
// command and printed, in three places of the "-dd" block, by the prover
// itself.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "proof/types.h"

namespace prover {

// What one command's search did.
struct search_counters {
  int64_t goals = 0;          // goals the recursion was asked to prove
  int64_t rules_applied = 0;  // rule applications (derivations made)
  // The same applications by kind (rule::rule_kind_name gives the names).
  std::array<int64_t, proof::rule_kind_count> rules_applied_by_kind{};
  // Valid trees given up because their induction was not well-founded.
  int64_t ill_founded_proofs = 0;
  // The model behind an Invalid answer, printed (pr_counter_model) so that
  // the answer can be checked by hand.
  std::string counter_model;
};

struct command_stats {
  search_counters search;
  // Seconds. Nothing times heap unification; the line keeps its place.
  double unify_heap_time = 0.0;
  // Seconds of completed lemma inferences, by kind: convert, split, combine.
  std::array<double, 3> lemma_runtime{};
  // Unifications whose enumeration reached unify::max_orderings and stopped
  // early.
  int64_t capped_enumerations = 0;
  // Orderings of argument pairs enumerated, over all unifications (for
  // measurements; nothing reads it in the search).
  int64_t orderings_enumerated = 0;
};

// The current command's statistics.
command_stats& stats();

void reset_stats();
// The timings (after the simplifier's).
void append_time_stats(std::vector<std::string>& lines);
// Goals, rule applications, ill-founded proofs and capped unifications
// (after the solver's).
void append_search_stats(std::vector<std::string>& lines);
// The rule applications by kind (the block's last lines).
void append_rule_stats(std::vector<std::string>& lines);

}  // namespace prover
