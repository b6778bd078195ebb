// The prover's share of a command's statistics: reset before each command
// and printed, in three places of the "-dd" block, by the prover itself.
#pragma once

#include <string>
#include <vector>

namespace prover {

void reset_stats();
// The timings (after the simplifier's).
void append_time_stats(std::vector<std::string>& lines);
// Goals, rule applications, ill-founded proofs and capped unifications
// (after the solver's).
void append_search_stats(std::vector<std::string>& lines);
// The rule applications by kind (the block's last lines).
void append_rule_stats(std::vector<std::string>& lines);

}  // namespace prover
