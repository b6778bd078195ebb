// Random small entailments over families of inductive predicates. Many are
// built to be valid (the left side is the right side with predicates unfolded,
// segments split, frames and facts added; the right side generalised) and a
// share of those are then disturbed by one small change, so that the prover
// meets near misses as well as plain random pairs.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "logic.h"

namespace soundness {

struct Fragment {
  std::string name;
  std::string header;  // data and predicate declarations
  Program prog;        // the header, read
  TypeInfo types;      // of the header's predicates
  // Free variable names by type ("int" or a data name), in order of use.
  std::map<std::string, std::vector<std::string>> names;
  std::vector<std::string> preds;  // predicates used in random atoms
  std::vector<std::string> cells;  // data used in random cells
  // Predicates of the same parameter types that one may be swapped for.
  std::vector<std::vector<std::string>> siblings;
  // Backward links of doubly linked chains, by predicate or data name: the
  // argument that names the last node (-1: the root itself) and the one that
  // names the node before the first.
  std::map<std::string, std::pair<int, int>> back_links;
};

// Every fragment, in a fixed order.
const std::vector<Fragment>& fragments();
const Fragment* find_fragment(const std::string& name);

struct GeneratedCheck {
  std::string fragment;
  long index = 0;
  Entailment ent;
  std::string how;  // the construction, e.g. "unfold, frame, generalise; mutated: swap arguments"
  // Built only by steps that keep validity: the entailment is valid.
  bool valid_by_construction = false;
  std::string program;  // the whole program text with the one `checkentail`
};

// The `index`-th check of `frag` for `seed`: the same inputs always give the
// same check.
GeneratedCheck generate(const Fragment& frag, uint64_t seed, long index);

}  // namespace soundness
