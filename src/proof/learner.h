// The client of the external learning script that ranks rules for a goal.
//
// The script ("QueryRule.py", run by "python") is a child process started at
// the first query of the run and kept until the run ends. A query is one
// message on its standard input (the goal profile, or the absolute path of a
// query file holding it) followed by one answer line on its standard output.
// Every failure of a query is fatal: no fallback to the built-in heuristics.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/cast/types.h"
#include "proof/profile.h"
#include "proof/types.h"
#include "pure/process.h"

namespace learner {

// A meta rule and the script's confidence in it.
using rule_prediction = std::pair<meta_rule, double>;

inline const std::string query_rule_file = "query_rule.xml";
inline const std::string query_pred_file = "query_pred.xml";

// The script's process record: not started ("ML", "python", dummy pid) until
// the first query, then the running child for the rest of the run.
process::process& query_process();

// The argument array of the script, element 0 included:
// "python" "QueryRule.py" "-i" ["-m" ml_engine] ["-t" "5" unless interactive].
std::vector<std::string> mk_server_args();
// Starts the script unless it was started already; a started script is
// neither checked nor restarted.
void start_server();
// The text and a line break on the child's standard input.
void send_input(const process::process& p, std::string_view text);

// The text after the first `open` and before the last `close`, trimmed.
// Throws globals::Failure when a marker is missing or the last `close`
// starts before the end of the first `open`.
std::string extract_string(std::string_view text, std::string_view open, std::string_view close);

// The answer "... Output rule: ((id,confidence);...)" read from the script.
// Malformed predictions are fatal; an output that ends before the answer
// throws globals::Failure.
std::vector<rule_prediction> read_output_rule(const process::process& p);
// The answer "... Output pred: (left right)": the two integer codes.
// Every malformed or missing answer is fatal.
std::pair<int64_t, int64_t> read_output_heap_pos(const process::process& p);

// Which meta rules to try on the goal, best first, at most ml_top_rules of
// them; prints the result line.
std::vector<rule_prediction> query_rule(const cast::program& prog, const proof::goal& g);
// Where in the left and right heaps the meta rule should work; prints the
// result line.
std::pair<heap_pos, heap_pos> query_heap_pos(const cast::program& prog, const proof::goal& g,
                                             meta_rule mr);

}  // namespace learner
