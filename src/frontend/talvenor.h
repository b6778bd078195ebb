// The driver: start-up, the front end of every source file, and the loop that
// runs each command and prints its result lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/cast/types.h"
#include "core/errors.h"
#include "core/globals.h"
#include "proof/counters.h"

namespace talvenor {

// What an Expect command judges: the last entailment check and its result.
struct last_check_t {
  cast::command last_command = cast::UnknownCommand{};
  cast::result last_result = cast::UnknownResult{};
};
extern last_check_t last_check;

// Seconds; zeroed before each command and never added to.
extern double total_time;
// What the current command's searches counted; zeroed before each command
// and current while it runs (proof::counting_scope).
extern proof::command_counters command_counts;

// A normal early end of the run (a stage printout or an export): `main` stops
// the solver and ends with the carried status.
struct EndRun {
  int status = 0;
};

// The whole run; returns the process's exit status.
int main(const std::vector<std::string>& argv);

// Throws a fatal error "Z3 not found!\n" when no program named z3 can be
// started through the search path.
void check_environment();
// The defaults of the edition this program is built as (release::edition).
void config_default_option();
// The usage header of this edition for the given invocation name.
std::string usage_header(const std::string& prog_name);
// Handler of every non-option word: puts the name in front of source_files.
void set_source_file(const std::string& file);
cast::program parse_one_file(const std::string& file);
void process_program(const cast::program& prog);
void process_command(const cast::program& prog, const cast::command& cmd);
globals::mvl check_sat(const cast::program& prog, const cast::formula& f,
                       globals::sat_solver solver);

std::string pr_validity(globals::mvl m);
std::string pr_satisfiability(globals::mvl m);

void reset_stats();
void print_command_stats();
void print_command_options();

// The stage frames: rule line, title line, rule line, an empty line, the text,
// two line breaks (the caller adds the final line break).
std::string frame_parsed_program(const std::string& text);
std::string frame_typed_program(const std::string& text);
std::string frame_final_program(const std::string& text);
std::string frame_final_program_detail(const std::string& text);
std::string frame_core_program_detail(const std::string& text);

}  // namespace talvenor
