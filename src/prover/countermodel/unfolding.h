// The bounded unfolding of a formula, encoded exactly for the solver: one
// selector per case of each predicate instance, cells distinct and not null
// when active. A model of the encoding, read back as a heap and a
// valuation, is a real model of the formula.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/cast/cast.h"
#include "prover/countermodel/budget.h"
#include "prover/countermodel/checker.h"
#include "prover/countermodel/evaluator.h"

namespace prover::countermodel {

struct enc_cell {
  cast::data_form df;
  std::optional<var> flag;  // active when the flag is 1; none: always active
};

class unfolder {
 public:
  unfolder(const cast::program& prog, int64_t depth, size_t max_instances = 64)
      : prog_(prog), depth_(depth), max_instances_(max_instances) {}

  // False when the formula is outside the encoding.
  bool encode(const formula& f);

  pure_form constraint() const { return cast::mk_pconj(constraints_); }
  const std::vector<var>& selectors() const { return sels_; }
  // The selectors of the cases of each top-level instance.
  const std::vector<std::vector<var>>& top_selectors() const { return top_; }
  const std::vector<var>& case_vars() const { return case_vars_; }

  heap_t heap_of(const env_t& env) const;

 private:
  static constexpr size_t max_cells = 48;
  const cast::program& prog_;
  int64_t depth_;
  size_t max_instances_;
  std::vector<enc_cell> cells_;
  std::vector<pure_form> constraints_;
  std::vector<var> sels_;
  std::vector<std::vector<var>> top_;
  std::vector<var> case_vars_;
  size_t instances_ = 0;

  static exp one() { return cast::mk_iconst(1); }

  // Existential variables become unknowns of the encoding.
  void add_bound_vars(const std::vector<cast::qvar>& qvs);

  static pure_form guard(const std::vector<std::optional<var>>& flags, const pure_form& p);

  var fresh_selector();

  // Encodes one instance, active when `parent` is 1 (always when none).
  bool instance(const cast::view_form& vf, std::optional<var> parent, int64_t level,
                std::vector<var>* top_sels);
};

// A model of the encoding as a valuation of every variable asked for; a
// variable the solver left out is unconstrained and gets a value of its own.
// None when the encoding has no model or the budget is spent.
std::optional<env_t> solve(const pure_form& enc, const std::vector<var>& vars,
                           const std::vector<var>& selectors, budget& b);
// The variables a model of the unfolding must value: the formula's free
// ones, the case variables and the selectors.
cast::vars all_vars(const unfolder& u, const cast::vars& free);
// The valuation of the formula's free variables only: the rest of a model
// (case variables, selectors) must be found again by the checker.
env_t restrict_env(const env_t& env, const cast::vars& vs);

}  // namespace prover::countermodel
