/*
 * Implements the diagnostic printers declared in the header. Each gated printer checks `mute`, and
 * `debug` or `debug_deep` where named, before it hands text to `print_line` (which flushes) or
 * `print_raw` (which does not). `rpprint` and `rsprint` skip the mute check. Tracing draws call
 * identifiers from a counter and keeps the open traced calls on `call_stack`. `traced_call` pushes
 * in its constructor and pops in its destructor, so a body that throws still leaves the stack and
 * `trace_active` as they were.
 */
#include "core/debug.h"

#include <iostream>
#include <optional>
#include <regex>

#include "core/errors.h"
#include "core/input.h"
#include "core/lib_list.h"

namespace debug {

bool has_newline(std::string_view s) {
  return s.find('\n') != std::string_view::npos;
}

// The break goes in only when `text` itself spans lines: "Res:" with "a\nb" gives "Res:\na\nb",
// but with "x" it gives "Res:x".
std::string format_msg(std::string_view msg, std::string_view text) {
  std::string r(msg);
  if (has_newline(text)) r += '\n';
  r += text;
  return r;
}

double get_time() {
  return lib::get_time();
}

namespace detail {
void print_line(std::string_view s) {
  std::cout << s << '\n';
  std::cout.flush();
}
void print_raw(std::string_view s) {
  std::cout << s;
}
}  // namespace detail

using detail::print_line;
using detail::print_raw;

namespace {
std::string concat(const std::vector<std::string>& ss) {
  std::string r;
  for (const auto& s : ss) r += s;
  return r;
}
}  // namespace

void print(std::string_view s) {
  if (!mute) print_raw(s);
}
void println(std::string_view s) {
  if (!mute) print_line(s);
}
void eprint(std::string_view s) {
  if (!mute) print_line(s);
}
void pprint(std::string_view s) {
  if (!mute) print_line("\n!!! " + std::string(s));
}
// Prints when either debug switch is on; `pprint` tests `mute` once more on the way.
void dprint(std::string_view s) {
  if ((debug || debug_deep) && !mute) pprint(s);
}
void ddprint(std::string_view s) {
  if (debug_deep && !mute) pprint(s);
}
void sprint(const std::vector<std::string>& ss) {
  if (!mute) print_line("\n!!! " + concat(ss));
}
void dsprint(const std::vector<std::string>& ss) {
  if (debug_deep && !mute) sprint(ss);
}

void rpprint(std::string_view s) {
  print_line("\n" + std::string(s));
}
void rsprint(const std::vector<std::string>& ss) {
  print_line("\n" + concat(ss));
}

void fprint(bool flag, std::string_view s) {
  if (flag && !mute) print_raw("\n$$$ >> " + std::string(s));
}
void fprintln(bool flag, std::string_view s) {
  if (flag && !mute) print_line("\n$$$ >> " + std::string(s));
}

std::string ask_decision(std::string_view question, const std::vector<std::string>& options) {
  std::string opts;
  for (size_t i = 0; i < options.size(); ++i) {
    if (i > 0) opts += '/';
    opts += options[i];
  }
  // Repeats until the trimmed line equals an option exactly. Options {"y","n"} show as "[y/n]".
  // End of input becomes a Failure, so a closed stdin cannot loop forever.
  while (true) {
    std::cout << "\n$$$>>> " << question << " [" << opts << "]: ";
    std::cout.flush();
    std::optional<std::string> line = input::read_line();
    if (!line) throw globals::Failure("End_of_file");
    std::string answer = lib::trim(*line);
    for (const auto& o : options)
      if (o == answer) return o;
    print_line("\n>>> Choose again!");
  }
}

// Pre-increment, so the first identifier is 1.
int64_t new_proc_call_id() {
  return ++proc_call_id_counter;
}

// A stack of {1, 3} gives "@1@3".
std::string pr_call_stack() {
  std::string r;
  for (int64_t id : call_stack) r += "@" + std::to_string(id);
  return r;
}

namespace detail {

// An empty filter never matches. `match_continuous` pins the match to the first character but not
// the last, so "fresh" matches "fresh_var_name".
bool trace_matches(std::string_view name) {
  if (trace_regex.empty()) return false;
  // The filter changes only while options are read; compile it once per text.
  static std::string compiled_text;
  static std::optional<std::regex> compiled;
  if (!compiled || compiled_text != trace_regex) {
    try {
      compiled.emplace(trace_regex);
    } catch (const std::regex_error& e) {
      // Reset before throwing so the next call compiles again instead of using a regex for some
      // other text.
      compiled.reset();
      throw globals::Failure("invalid trace filter " + trace_regex + ": " + e.what());
    }
    compiled_text = trace_regex;
  }
  return std::regex_search(name.begin(), name.end(), *compiled,
                           std::regex_constants::match_continuous);
}

traced_call::traced_call(std::string_view name, const std::function<std::string()>& inputs) {
  int64_t id = new_proc_call_id();
  call_stack.push_back(id);
  header_ = std::string(name) + "#" + std::to_string(id) + " : " + pr_call_stack();
  if (!mute) {
    print_line("\n\n");
    print_line(std::string(44, '~'));
  }
  // Saved so that a nested traced call hands back the outer call's state.
  saved_active_ = trace_active;
  trace_active = true;
  if (!mute) {
    // If building the input text throws, the constructor fails and the destructor never runs. The
    // push and the flag must therefore be undone here.
    try {
      print_line(">>> " + header_ + "\n" + inputs());
    } catch (...) {
      trace_active = saved_active_;
      call_stack.pop_back();
      throw;
    }
  }
}

traced_call::~traced_call() {
  trace_active = saved_active_;
  call_stack.pop_back();
}

// `seconds` prints with three decimals: 1.23456 shows as "1.235".
void traced_call::finish(const std::string& result, bool print_time, double seconds) {
  if (mute) return;
  print_line(std::string(18, '>'));
  print_line(">>> " + header_);
  print_line("### Result: " + result);
  if (print_time) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3f", seconds);
    print_line(std::string("### Time spent: ") + buf + " (s)");
  }
}

}  // namespace detail
}  // namespace debug
