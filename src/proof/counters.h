// What the searches count: per check, in the check's context, and per
// command, in totals that whoever runs the command owns and prints (the
// driver, under "-dd").
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "proof/types.h"

namespace proof {

// What the searches of one check did. Every search the check starts inside
// shares its context and so counts here too: the goal limits (a short
// attempt's, a choice's look for a counter-model) take differences of
// `goals` and so see the goals of the searches below them.
struct search_counters {
  int64_t goals = 0;          // goals the recursion was asked to prove
  int64_t rules_applied = 0;  // rule applications (derivations made)
  // The same applications by kind (rule::rule_kind_name gives the names).
  std::array<int64_t, rule_kind_count> rules_applied_by_kind{};
  // Valid trees given up because their induction was not well-founded.
  int64_t ill_founded_proofs = 0;
  // The model behind an Invalid answer, printed (pr_counter_model) so that
  // the answer can be checked by hand.
  std::string counter_model;
  // Seconds of completed lemma inferences, by kind: convert, split, combine.
  std::array<double, 3> lemma_runtime{};

  // Adds the counts and times; a model found replaces the one before.
  search_counters& operator+=(const search_counters& other);
};

// What one command did, over all the checks it ran.
struct command_counters {
  search_counters search;
  // Seconds. Nothing times heap unification; the line keeps its place.
  double unify_heap_time = 0.0;
  // Unifications whose enumeration reached unify::max_orderings and stopped
  // early.
  int64_t capped_enumerations = 0;
  // Orderings of argument pairs enumerated, over all unifications (for
  // measurements; nothing reads it in the search).
  int64_t orderings_enumerated = 0;
};

// The totals of the command under way: the innermost counting_scope's, or
// none when nobody counts. A check's context adds its counters to the totals
// current when the context was made, once the check is over. Heap
// unification counts here directly: it runs below the rules' planners and
// in commands outside any check, where no context reaches it, and nothing in
// the search reads what it counts.
command_counters* counted();

// Makes `totals` the current ones for the scope; the ones it replaced come
// back when it ends.
class counting_scope {
 public:
  explicit counting_scope(command_counters& totals);
  ~counting_scope();
  counting_scope(const counting_scope&) = delete;
  counting_scope& operator=(const counting_scope&) = delete;

 private:
  command_counters* outer_;
};

}  // namespace proof
