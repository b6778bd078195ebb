// The work budget of a search for concrete models, shared by the unfolding,
// the checker and the looks.
#pragma once

#include <cstdint>

namespace prover::countermodel {

// Thrown nowhere: the budget is a plain counter that ends the search with
// "unknown". It counts work, never seconds: what a look finds depends on the
// input alone, not on how busy the machine is.
struct budget {
  int64_t steps = 0;
  int64_t max_steps = 200000;
  int64_t queries = 0;
  int64_t max_queries = 400;
  bool one_query_models = false;
  bool exhausted() const { return steps > max_steps || queries > max_queries; }
};

inline budget mk_budget(int64_t max_steps) {
  budget b;
  b.max_steps = max_steps;
  return b;
}

}  // namespace prover::countermodel
