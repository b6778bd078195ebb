// The prover's share of a command's statistics: its counts, printed in three
// places of the "-dd" block. The counts are the command's totals (see
// proof/counters.h), which the driver owns.
#pragma once

#include <string>
#include <vector>

#include "proof/counters.h"

namespace prover {

// The timings (after the simplifier's).
void append_time_stats(const proof::command_counters& c, std::vector<std::string>& lines);
// Goals, rule applications, ill-founded proofs and capped unifications
// (after the solver's).
void append_search_stats(const proof::command_counters& c, std::vector<std::string>& lines);
// The rule applications by kind (the block's last lines).
void append_rule_stats(const proof::command_counters& c, std::vector<std::string>& lines);

}  // namespace prover
