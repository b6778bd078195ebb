/*
 * Adds one check's counters into another and keeps the command totals in a file-static pointer.
 * Each counting_scope saves the pointer it replaces and puts it back when it ends, so nested
 * scopes must end in reverse order.
 */
#include "proof/counters.h"

namespace proof {

namespace {
// Set only by a counting_scope, which the driver opens for each command.
command_counters* current_totals = nullptr;
}  // namespace

search_counters& search_counters::operator+=(const search_counters& other) {
  goals += other.goals;
  rules_applied += other.rules_applied;
  for (size_t k = 0; k < rules_applied_by_kind.size(); ++k)
    rules_applied_by_kind[k] += other.rules_applied_by_kind[k];
  ill_founded_proofs += other.ill_founded_proofs;
  // An empty model from `other` keeps the one already held.
  if (!other.counter_model.empty()) counter_model = other.counter_model;
  for (size_t k = 0; k < lemma_runtime.size(); ++k) lemma_runtime[k] += other.lemma_runtime[k];
  return *this;
}

command_counters* counted() {
  return current_totals;
}

counting_scope::counting_scope(command_counters& totals) : outer_(current_totals) {
  current_totals = &totals;
}

counting_scope::~counting_scope() {
  current_totals = outer_;
}

}  // namespace proof
