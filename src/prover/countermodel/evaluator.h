// Three-valued evaluation of expressions and pure formulas under a
// valuation of their variables, and the fragment the concrete models cover.
// Shared by the checker, the unfolding and the looks (countermodel.h).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/cast/types.h"
#include "core/globals.h"

namespace prover::countermodel {

using cast::exp;
using cast::formula;
using cast::pure_form;
using globals::var;

enum class tv : uint8_t { True, False, Undet };

using env_t = std::map<std::string, int64_t>;

// None when a variable has no value, a divisor is 0 (x / 0 has no value), or
// some intermediate value lies outside int64_t: a value that does not fit is
// never wrapped into another one, so nothing is concluded from it. Division
// truncates toward zero.
std::optional<int64_t> eval_exp(const exp& e, const env_t& env);
// Undet when some part cannot be decided by evaluation alone (an atom whose
// sides do not evaluate, overflow included, is Undet: neither a model nor a
// counter-model is ever confirmed by it).
tv eval_pf(const pure_form& pf, const env_t& env);

// Universal quantifiers, relation instances and magic wands are outside
// what is encoded and checked here.
bool outside_fragment(const std::vector<cast::qvar>& qvs, const cast::heap_form& hf,
                      const pure_form& pf);

}  // namespace prover::countermodel
