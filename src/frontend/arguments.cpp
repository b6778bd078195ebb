/*
 * Builds the program's command-line options and applies them to the global settings. `build_table`
 * makes rows of keys, an action and a help text. `flattened_options` turns them into one entry per
 * key, each with its help column already laid out, and `help_text` joins those entries into the
 * usage text. `parse` walks the words in order: words without a leading dash go to `on_file`, and
 * options run their action, taking the next word as their argument when their kind needs one. An
 * unknown option, a missing argument, a malformed number or an unlisted choice throws
 * `CommandLineError` carrying the whole help text.
 */
#include "frontend/arguments.h"

#include <charconv>
#include <iostream>
#include <string_view>
#include <system_error>

#include "core/debug.h"
#include "core/globals.h"
#include "core/globals_settings.h"
#include "core/lib.h"
#include "proof/latex.h"
#include "proof/xml.h"
#include "pure/puretp.h"

namespace arguments {

// Written by the `-mirvo` and `--smtlib` actions: the word after the option.
std::string mirvo_file;
std::string smt_file;

namespace {

// An action of kind Unit that takes no argument and only runs `f`; the Set and Clear builders
// below reuse it and change only the kind.
action unit(std::function<void()> f) {
  action a;
  a.kind = kind::Unit;
  a.run = std::move(f);
  return a;
}

// Set and Clear act on one flag; the flag is named by the lambda that writes it.
action set_true(std::function<void()> f) {
  // The kind only marks the action; `parse` runs Unit, Set and Clear alike and consumes no
  // argument for them.
  action a = unit(std::move(f));
  a.kind = kind::Set;
  return a;
}

action set_false(std::function<void()> f) {
  action a = unit(std::move(f));
  a.kind = kind::Clear;
  return a;
}

action with_string(std::function<void(const std::string&)> f) {
  action a;
  a.kind = kind::String;
  a.with_word = std::move(f);
  return a;
}

action with_int(std::function<void(int64_t)> f) {
  action a;
  a.kind = kind::Int;
  a.with_int = std::move(f);
  return a;
}

action with_float(std::function<void(double)> f) {
  action a;
  a.kind = kind::Float;
  a.with_float = std::move(f);
  return a;
}

action with_choice(std::vector<std::string> choices, std::function<void(const std::string&)> f) {
  action a;
  a.kind = kind::Choice;
  a.choices = std::move(choices);
  a.with_word = std::move(f);
  return a;
}

// The lemma kinds are checked but nothing reads them: an unknown kind is a
// command-line error.
void check_lemma_kinds(const std::string& word) {
  // The word is split at each comma and every trimmed piece must be one of these; "split, all"
  // passes piece by piece as "split" and "all", while "split,,all" or a trailing comma yields an
  // empty piece and is rejected.
  static const std::vector<std::string> known = {"convert", "split", "combine",
                                                 "all",     "dis",   "disable"};
  size_t start = 0;
  while (true) {
    size_t comma = word.find(',', start);
    std::string piece = lib::trim(std::string_view(word).substr(
        start, comma == std::string::npos ? std::string::npos : comma - start));
    bool ok = false;
    for (const auto& k : known) ok = ok || k == piece;
    if (!ok) throw CommandLineError("Error: unexpected lemma type:  " + piece + "\n");
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
}

// Turns on debugging and tracing by the regular expression; `chronological` only chooses the order
// in which input and output are printed.
void set_debug_regex(const std::string& regex, bool chronological) {
  debug::debug = true;
  debug::trace_by_regex = true;
  debug::trace_chronological = chronological;
  debug::trace_regex = regex;
}

// Rows appear in the help text in this order, and an action runs when its key is met on the
// command line, so options that write the same flag follow the last one given.
std::vector<option_row> build_table() {
  using namespace globals;
  std::vector<option_row> t;
  // Interactive mode also switches the time limit off.
  t.push_back({{"-i"},
               unit([] {
                 use_timeout = false;
                 interactive = true;
               }),
               "Mode interactive."});
  // Benchmark mode silences output and switches off every debugging flag, the synthesized-lemma
  // printing and interactive mode.
  t.push_back({{"-b"},
               unit([] {
                 debug::mute = true;
                 interactive = false;
                 print_synthesized_lemmas = false;
                 debug::debug = false;
                 debug::debug_deep = false;
                 debug::trace = false;
               }),
               "Mode running benchmarks."});
  t.push_back(
      {{"--check-unsat-lhs", "-cul"}, set_true([] { check_unsat_lhs = true; }), "Check unsat lhs"});
  t.push_back({{"--lemma", "-lm"},
               with_string(check_lemma_kinds),
               "Synthesize lemma with types are: convert, split, combine, all"});
  t.push_back({{"--lemma-synthesis", "-lms", "-lnp"},
               unit([] { enable_mode_lemma_synthesis(); }),
               "Enable proving entailment by eagerly inferring lemmas"});
  t.push_back({{"--lemma-synthesis-early", "-lme", "-lse"},
               unit([] { enable_mode_lemma_synthesis_early(); }),
               "Enable proving entailment by eagerly inferring lemmas"});
  t.push_back(
      {{"-fi"}, set_true([] { farkas_incremental = true; }), "Enable farkas infer incrementally"});
  t.push_back({{"-ff"},
               set_false([] { farkas_incremental = false; }),
               "Enable farkas infer fixed template"});
  t.push_back({{"-fa"}, unit([] { enable_mode_failure_learning(); }), "Enable failure analysis"});
  t.push_back({{"--dis-fa"},
               unit([] {
                 failure_analysis = false;
                 trivial_rule_check = true;
                 print_proof_stats = false;
                 failure_learning = false;
                 failure_hypothesis_check = false;
                 failure_rule_check = false;
               }),
               "Disable failure analysis"});
  t.push_back({{"--dis-bkj"}, unit([] { backjump = false; }), "Disable backjump"});
  t.push_back({{"-mf"},
               unit([] { enable_mode_mutual_induction_with_failure_analysis(); }),
               "Using mutual induction and failure analysis"});
  t.push_back({{"-mi"}, unit([] { enable_mode_mutual_induction(); }), "Using mutual induction"});
  t.push_back({{"-ml"}, set_true([] { ml = true; }), "Using machine learning heuristics"});
  t.push_back({{"-mla"},
               unit([] {
                 ml = true;
                 ml_all_in_one = true;
               }),
               "Using machine learning all-in-one"});
  t.push_back({{"-mlh"},
               unit([] {
                 ml = true;
                 ml_hybrid = true;
               }),
               "Using machine learning in hybrid mode: \nonly when confidence is high"});
  t.push_back({{"-mlhc"},
               with_float([](double f) { ml_hybrid_confidence = f; }),
               "Set confidence for machine learning hybrid mode"});
  t.push_back({{"-mlf"},
               unit([] {
                 ml = true;
                 ml_by_file = true;
               }),
               "Using machine learning heuristics, interaction by file"});
  t.push_back({{"-mle"},
               with_string([](const std::string& w) { ml_engine = lib::trim(w); }),
               "Machine learning engine."});
  t.push_back({{"-mlt"},
               with_int([](int64_t n) { ml_top_rules = n; }),
               "Machine learning: number of top rules."});
  t.push_back({{"--mode-consistent"},
               set_true([] { mode_consistent = true; }),
               "Check for consistency of data and flow"});
  t.push_back({{"-drc"},
               with_string([](const std::string& w) { set_debug_regex(w, true); }),
               "Debug by regular expression and print input, \noutput by chronological order"});
  t.push_back({{"-drd"},
               with_string([](const std::string& w) { set_debug_regex(w, false); }),
               "Debug by regular expression and print input, \noutput by direct order"});
  t.push_back({{"--debug", "-d"},
               unit([] {
                 // Unlike `-dd` below, this turns the command statistics and options printing off;
                 // whichever of the two comes later on the command line decides.
                 debug::trace = true;
                 debug::debug = true;
                 print_command_stats = false;
                 print_command_options = false;
               }),
               "Normal debug mode, print necessary debugging information"});
  t.push_back({{"--debug-deep", "-dd"},
               unit([] {
                 debug::trace = true;
                 debug::debug = true;
                 debug::debug_deep = true;
                 print_command_stats = true;
                 print_command_options = true;
               }),
               "Deep debug mode, print all debugging information"});
  t.push_back({{"-pi"},
               set_true([] { print_input_program = true; }),
               "Print program in intermediate language"});
  t.push_back(
      {{"-pt"}, set_true([] { print_typed_program = true; }), "Print program after type checking"});
  t.push_back({{"-pc"},
               set_true([] { print_core_program = true; }),
               "Print final program in core language"});
  t.push_back({{"-pd"},
               set_true([] { print_core_program_detail = true; }),
               "Print detail final program in core language"});
  t.push_back({{"-latex"},
               with_string([](const std::string& w) {
                 latex_output = true;
                 latex::latex_core_file = w;
               }),
               "Print proof in latex format"});
  t.push_back({{"--latex-full"},
               with_string([](const std::string& w) {
                 latex_full_output = true;
                 latex::latex_full_file = w;
               }),
               "Print proof in latex format"});
  t.push_back({{"-xml"},
               with_string([](const std::string& w) {
                 xml_output = true;
                 xml::xml_ptree_file = w;
               }),
               "Print proof in xml format"});
  t.push_back({{"-xmlp"},
               with_string([](const std::string& w) {
                 proof_profile = true;
                 xml::xml_profile_file = w;
               }),
               "Print proof in xml format"});
  t.push_back(
      {{"--dump-profile", "-dpp"}, set_true([] { proof_profile = true; }), "Print proof profile"});
  t.push_back({{"-mirvo"},
               with_string([](const std::string& w) {
                 export_mirvo = true;
                 mirvo_file = w;
               }),
               "Print program in mirvo format"});
  t.push_back(
      {{"-cyclist"}, set_true([] { export_cyclist = true; }), "Print program in cyclist format"});
  t.push_back({{"--smtlib", "-smt"},
               with_string([](const std::string& w) {
                 export_smt = true;
                 smt_file = w;
               }),
               "Print program in smt format"});
  t.push_back({{"--dis-puretp-cache"},
               set_false([] { puretp_cache = false; }),
               "Disable pure prover cache"});
  t.push_back({{"--infer-invariant"},
               set_false([] { use_infer_invariant = false; }),
               "Infer view invariant"});
  // `parse` accepts only a word listed here, so `puretp::set_prover` is called with "z3lib" or
  // "z3bin" only.
  t.push_back({{"-tp"},
               with_choice({"z3lib", "z3bin"}, [](const std::string& w) { puretp::set_prover(w); }),
               "Set prover"});
  t.push_back(
      {{"--tp-timeout"}, with_int([](int64_t n) { tp_timeout = n; }), "Set prover timeout"});
  // The help keys' action is given by `parse`, which knows the help text.
  t.push_back({{"-h", "-help", "--help"}, unit([] {}), "Display list of options"});
  return t;
}

// Must name the same keys as the help row of `build_table` and the list in `parse`, which swaps
// that row's empty action for one that prints the help.
bool is_help_key(const std::string& key) {
  return key == "-h" || key == "-help" || key == "--help";
}

// Decimal integers with an optional sign; the whole word must be the number.
bool parse_int(const std::string& w, int64_t& out) {
  // `std::from_chars` takes no leading '+', so one is dropped first. Overflow (an out-of-range
  // result), trailing text as in "12x", and a bare "+" all give false.
  std::string_view s = w;
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

// Same rules as `parse_int`; forms such as "0.5" and "1e-3" are accepted.
bool parse_float(const std::string& w, double& out) {
  std::string_view s = w;
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

}  // namespace

const std::vector<option_row>& option_table() {
  // Built once, on the first call, and shared by every later caller.
  static const std::vector<option_row> table = build_table();
  return table;
}

std::string help_column(const std::string& key, const action& act, const std::string& help) {
  // Without a help text the key is printed alone, with no padding.
  if (help.empty()) return "";
  size_t n = key.size();
  // A Choice's width also counts one plus each choice's length and one; for "-tp" that is 3 + 1 +
  // 6 + 6 = 15.
  if (act.kind == kind::Choice) {
    n += 1;
    for (const auto& c : act.choices) n += c.size() + 1;
  }
  const std::string indent = "\n" + std::string(23, ' ');
  // Keys of up to 20 characters are padded to 20, so after the two leading blanks the help starts
  // at column 22 ("-i" gets 18 blanks). Longer keys such as "--lemma-synthesis-early" (23) put the
  // help on the next line after 23 blanks.
  std::string col = n <= 20 ? std::string(20 - n, ' ') : indent;
  std::vector<std::string> lines;
  size_t start = 0;
  while (true) {
    size_t nl = help.find('\n', start);
    lines.push_back(help.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  while (!lines.empty() && lines.front().empty()) lines.erase(lines.begin());
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) col += indent;
    col += lines[i];
  }
  return col;
}

const std::vector<flat_entry>& flattened_options() {
  // One entry per key in table order, so every alias gets its own help line with the same text.
  static const std::vector<flat_entry> flat = [] {
    std::vector<flat_entry> f;
    for (const auto& row : option_table())
      for (const auto& key : row.keys)
        f.push_back({key, row.action, help_column(key, row.action, row.help)});
    return f;
  }();
  return flat;
}

std::string help_text(const std::string& usage_header) {
  // Every key's line is "  " plus key plus column, separated by line breaks, and the whole text
  // ends with two line breaks.
  std::string text = usage_header + "\n";
  bool first = true;
  for (const auto& e : flattened_options()) {
    if (!first) text += "\n";
    first = false;
    text += "  " + e.key + e.column;
  }
  return text + "\n\n";
}

void parse(const std::vector<std::string>& argv,
           const std::function<void(const std::string&)>& on_file,
           const std::string& usage_header) {
  // Built before the loop because the help actions below capture it by reference; they run only
  // inside this call, while it is alive.
  const std::string help = help_text(usage_header);
  // argv[0] names the program in error messages and is never treated as an option or a file.
  const std::string prog = argv.empty() ? std::string() : argv[0];
  // The help keys go last, each printing the help text and letting the run go on.
  std::vector<flat_entry> entries;
  // The table's help entries, whose actions do nothing, are replaced by ones that print the help
  // text and let the parsing go on.
  for (const auto& e : flattened_options())
    if (!is_help_key(e.key)) entries.push_back(e);
  for (const char* k : {"-h", "-help", "--help"}) {
    action a = unit([&help] { std::cout << help << std::flush; });
    entries.push_back({k, a, help_column(k, a, "Display list of options")});
  }
  auto reject = [&](const std::string& word) {
    return CommandLineError("\n" + prog + ": unknown option '" + word + "'\n" + help);
  };
  for (size_t i = 1; i < argv.size(); ++i) {
    const std::string& word = argv[i];
    // A word without a leading dash, the empty word included, is an input file. A lone "-" is
    // looked up as an option and rejected.
    if (word.empty() || word[0] != '-') {
      on_file(word);
      continue;
    }
    // Lookup is by exact match with no prefix abbreviation; the first entry with the key wins.
    const flat_entry* entry = nullptr;
    for (const auto& e : entries)
      if (e.key == word) {
        entry = &e;
        break;
      }
    if (entry == nullptr) throw reject(word);
    const action& a = entry->action;
    // These kinds take no argument, so the loop moves on to the next word.
    switch (a.kind) {
      case kind::Unit:
      case kind::Set:
      case kind::Clear:
        a.run();
        continue;
      default:
        break;
    }
    // An option that needs an argument may not be the last word. The next word is always consumed,
    // even when it starts with a dash: "-latex -i" writes to a file named "-i", while "-tp -i" is
    // rejected because "-i" is no listed choice.
    if (i + 1 >= argv.size()) throw reject(word);
    const std::string& arg = argv[++i];
    switch (a.kind) {
      case kind::String:
        a.with_word(arg);
        break;
      case kind::Int: {
        int64_t n = 0;
        // A word that fails `parse_int`, such as "3x" or an overflowing number, rejects the whole
        // command line with the option's name.
        if (!parse_int(arg, n)) throw reject(word);
        a.with_int(n);
        break;
      }
      case kind::Float: {
        double f = 0;
        if (!parse_float(arg, f)) throw reject(word);
        a.with_float(f);
        break;
      }
      case kind::Choice: {
        bool ok = false;
        // Choices match exactly and are case-sensitive; "Z3bin" is rejected.
        for (const auto& c : a.choices) ok = ok || c == arg;
        if (!ok) throw reject(word);
        a.with_word(arg);
        break;
      }
      default:
        break;
    }
  }
}

}  // namespace arguments
