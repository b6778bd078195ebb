// The reference semantics that judges the prover's answers: whether a stack
// and heap satisfy a side of an entailment (exact), and a bounded search for a
// counter-model (sound: every model it returns is checked on both sides).
//
// Values are integers, null is 0, every other value may be a location. A
// heap is a finite set of cells, each at a distinct non-null location.
// Predicates are read as least fixed points: only finite unfoldings count.
//
// Deciding s,h |= F is exact, with no range of values sampled: F's atoms are
// matched against the cells of h (a cell fixes the values of the variables at
// its address and fields), an equation with one unknown fixes that unknown,
// and what is left when every cell is used is a conjunction of constraints
// `u - v op c` and `u op c` over the remaining unknowns, pointer or integer
// alike (null is the constant 0), which is decided over all the integers. A
// constraint of any other shape over two or more unknowns (u + v = c, say)
// raises OracleInexact instead of a guess. The generator never builds one: its
// integer terms are a variable plus or minus a constant, and a sum of two
// variables only of free ones, whose values the stack gives.
//
// Finding a counter-model is bounded: heaps of at most `max_cells` cells,
// locations up to renaming, integers in a small range around the constants
// (around each constant, and around sums and differences of two, when the
// constants are far apart). It may miss a counter-model beyond the bound,
// never report a false one.
//
// Values are mathematical integers: the evaluator computes in 128 bits and
// checks every sum and product, so constants near 2^62 added past 2^63 keep
// their true value; a result beyond 127 bits raises OracleInexact rather than
// wrap.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "logic.h"

namespace soundness {

// The integers of models and of the evaluator.
__extension__ typedef __int128 Int;

std::string to_string(Int v);
// A decimal integer, optionally signed; nothing when it is not one or does
// not fit.
std::optional<Int> parse_int(const std::string& text);

struct Cell {
  Int loc = 0;
  std::string data;
  std::vector<Int> fields;
};

struct Model {
  std::map<std::string, Int> stack;
  std::vector<Cell> heap;
};

// "stack: a=1, b=0; heap: 1 -> node{0}, 2 -> vnode{1, 5}", the stack in the
// given order (names missing from `order` follow in name order).
std::string print_model(const Model& m, const std::vector<std::string>& order = {});
// Reads the text after "Counter-model: " in that form; nothing when the text
// is not such a model.
std::optional<Model> parse_model(const std::string& text);

// A side condition outside the shapes the evaluator decides exactly: a linear
// constraint over unknowns that is not a difference `u - v op c` or a bound
// `u op c`, or a value beyond 127 bits. The generator never produces one; a
// hand-written input may.
struct OracleInexact : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// Definitions the evaluator cannot read: an unknown predicate or data, a wrong
// number of arguments, or a cycle of unfoldings that allocate nothing (which
// would make the search run forever).
struct OracleUnsupported : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct SearchBounds {
  int max_cells = 5;          // cells of the left side's heaps
  long max_models = 60000;    // distinct models of the left side tried
  long max_candidates = 2000000;  // partial assignments visited while building them
};

struct CounterModelSearch {
  bool found = false;
  Model model;            // when found: satisfies the left side, not the right
  long models_tried = 0;
  bool budget_hit = false;  // the bounds cut the search short
};

class Oracle {
 public:
  // Throws OracleUnsupported.
  Oracle(const Program& prog, const Entailment& e);
  ~Oracle();
  Oracle(const Oracle&) = delete;
  Oracle& operator=(const Oracle&) = delete;

  // Whether s,h satisfies the left (side 0) or right (side 1) formula, its
  // existentials (and those of every unfolding) ranging over all integers.
  // Free variables of the entailment missing from the stack are an error
  // (std::invalid_argument), as are cells of undeclared data or with a wrong
  // number of fields. Throws OracleInexact.
  bool holds(const Model& m, int side) const;

  // Models of the left side with at most `max_cells` cells, smallest heaps
  // first, checked against the right side until one falsifies it.
  // Throws OracleInexact.
  CounterModelSearch find_counter_model(const SearchBounds& b = {}) const;

  // Whether `m` is a counter-model: it satisfies the left side and not the
  // right. Free variables that `m` leaves out are searched for (null, the
  // heap's locations, the stack's values, a fresh location, small integers);
  // the completed model is stored in `completed`.
  bool is_counter_model(const Model& m, Model* completed = nullptr) const;

  // Whether the left side has a model with at most `b.max_cells` cells.
  bool left_satisfiable(const SearchBounds& b) const;

  // The models of the left side that the search tries (for testing the
  // search itself: each must satisfy the left side).
  std::vector<Model> left_models(const SearchBounds& b) const;

  const std::vector<std::string>& free_vars() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace soundness
