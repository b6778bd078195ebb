// The exact check of a formula on one finite heap: every way of placing its
// atoms on the cells is tried, so a model the unfolding proposes is believed
// only when the formula really holds of it.
#pragma once

#include <cstdint>
#include <map>

#include "core/cast/types.h"
#include "prover/countermodel/budget.h"
#include "prover/countermodel/countermodel.h"
#include "prover/countermodel/evaluator.h"

namespace prover::countermodel {

using cell = model_cell;
using heap_t = std::map<int64_t, cell>;

// Whether the formula holds of exactly this heap under the valuation
// (existential variables chosen freely); Undet when the budget ran out or a
// construct is outside what is checked.
tv check_on_heap(const cast::program& prog, budget& b, const formula& f, const heap_t& heap,
                 const env_t& env);

}  // namespace prover::countermodel
