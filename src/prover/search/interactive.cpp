// The user's choice of the next candidate of a goal in interactive mode.
//
// The listing and the prompt go through the debug printers and obey their
// mute switch; the answer is read from standard input whatever that switch
// says. When standard input has ended the goal is quit: asking again could
// only loop.
#include <charconv>
#include <cstdint>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "core/debug.h"
#include "core/input.h"
#include "core/interrupt.h"
#include "core/lib.h"
#include "proof/proof.h"
#include "prover/search/search.h"

namespace prover {

namespace {

std::string pr_candidate(const candidate_action& a) {
  if (const auto* r = std::get_if<CandRule>(&a)) return proof::pr_rule(r->rule);
  return proof::prid_derivation(std::get<CandDerivation>(a).drv);
}

std::string pr_candidates(const std::string& kind, const std::vector<candidate_action>& actions) {
  if (actions.empty()) return "[no " + kind + "]";
  std::string s;
  for (size_t i = 0; i < actions.size(); ++i) {
    if (i > 0) s += "\n";
    s += " [" + std::to_string(i + 1) + "] " + pr_candidate(actions[i]);
  }
  return s;
}

std::string pr_msg(const std::string& heading, const std::string& value) {
  return debug::format_msg(heading + "\n", value);
}

// A whole decimal integer, an optional sign first.
std::optional<int64_t> parse_int(const std::string& s) {
  size_t start = (!s.empty() && s[0] == '+') ? 1 : 0;
  if (start == s.size()) return std::nullopt;
  int64_t k = 0;
  const char* first = s.data() + start;
  const char* last = s.data() + s.size();
  auto [p, ec] = std::from_chars(first, last, k);
  if (ec != std::errc() || p != last) return std::nullopt;
  return k;
}

selection select_one_action(const std::string& kind, const std::vector<candidate_action>& actions) {
  const size_t n = actions.size();
  std::string options = n == 0   ? "[a/q]"
                        : n == 1 ? "[1/a/q]"
                                 : "[1.." + std::to_string(n) + "/a/q]";
  while (true) {
    // A user's answers can keep a search without time limit going; a stop
    // signal takes effect at the next question, or while one is awaited.
    interrupt::check();
    debug::print("$$$ Choose a " + kind + " " + options + ": ");
    std::cout.flush();
    std::optional<std::string> line = input::read_line();
    if (!line) return SelQuit{};
    std::string answer = lib::uppercase(lib::trim(*line));
    if (answer == "Q") return SelQuit{};
    if (answer == "A") return SelAutomatic{actions};
    if (std::optional<int64_t> k = parse_int(answer); k && *k >= 1 && static_cast<uint64_t>(*k) <= n) {
      size_t chosen = static_cast<size_t>(*k - 1);
      std::vector<candidate_action> rest;
      rest.reserve(n - 1);
      for (size_t i = 0; i < n; ++i)
        if (i != chosen) rest.push_back(actions[i]);
      return SelChosen{actions[chosen], std::move(rest)};
    }
    debug::pprint("Invalid derivation id. Please try again!");
  }
}

}  // namespace

selection select_candidate_action(prover_state& ps, const goal& g,
                                  const std::vector<candidate_action>& actions) {
  bool any_rule = false;
  for (const candidate_action& a : actions) any_rule = any_rule || std::holds_alternative<CandRule>(a);
  const std::string kind = any_rule ? "rule" : "derivation";
  if (!ps.interactive) {
    if (actions.empty()) return SelAutomatic{};
    return SelChosen{actions.front(),
                     std::vector<candidate_action>(actions.begin() + 1, actions.end())};
  }
  debug::fprintln(ps.interactive, pr_msg("PROVING ENTAILMENT GOAL: ", proof::pr_g(g)));
  debug::fprintln(ps.interactive, pr_msg("CANDIDATE " + lib::uppercase(kind) + " : ",
                                         pr_candidates(kind, actions)));
  return select_one_action(kind, actions);
}

}  // namespace prover
