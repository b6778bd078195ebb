// The command line: the option table, its help text and the parser that
// applies the options in the order they are given.
//
// Keys are matched whole ("-lms" is one key, never "-l" "-m" "-s"), so the
// parser is a small table-driven one of our own.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/errors.h"

namespace arguments {

// What an option does with its key (and, for some kinds, the next word).
enum class kind : uint8_t {
  Unit,    // no argument: run an operation
  Set,     // set a flag to true
  Clear,   // set a flag to false
  String,  // call an operation with the next word
  Int,     // store the next word, an integer, in a setting
  Float,   // store the next word, a float, in a setting
  Choice,  // the next word must be one of `choices`; call an operation with it
};

struct action {
  arguments::kind kind = kind::Unit;
  std::function<void()> run;                          // Unit, Set, Clear
  std::function<void(const std::string&)> with_word;  // String, Choice
  std::function<void(int64_t)> with_int;              // Int
  std::function<void(double)> with_float;             // Float
  std::vector<std::string> choices;                   // Choice
};

// One row: its keys (the first is the main one, the others synonyms), its
// action shared by all keys, and its help text.
struct option_row {
  std::vector<std::string> keys;
  arguments::action action;
  std::string help;
};

// One entry per key, in table order and, within a row, in key order.
struct flat_entry {
  std::string key;
  arguments::action action;
  std::string column;  // the help column text of the key
};

// The whole option table, built once, in help-text order.
const std::vector<option_row>& option_table();
const std::vector<flat_entry>& flattened_options();

// The text printed after the key in the help: padding, then the help lines.
std::string help_column(const std::string& key, const action& act, const std::string& help);
// The usage header, a line break, one line per key, two line breaks.
std::string help_text(const std::string& usage_header);

// A command line that cannot be accepted. `text` is written as is on standard
// error and the run ends with status 2.
class CommandLineError : public globals::SystemError {
 public:
  using globals::SystemError::SystemError;
};

// Applies the options of `argv` (from its second word on) in order and hands
// every other word to `on_file`. The help keys write the help text on
// standard output and parsing goes on. Throws CommandLineError for a rejected
// command line.
void parse(const std::vector<std::string>& argv,
           const std::function<void(const std::string&)>& on_file, const std::string& usage_header);

// ---- output file names -------------------------------------------------------
// Set by the export options and read by the driver, which hands them to the
// exporters; the proof writers (latex, xml) keep their own file names.
extern std::string mirvo_file;
extern std::string smt_file;

}  // namespace arguments
