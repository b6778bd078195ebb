#include "frontend/talvenor.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>

#include "core/cast/builders.h"
#include "core/cast/defaults.h"
#include "core/cast/traverse.h"
#include "core/cast/unfold.h"
#include "core/cast/vars.h"
#include "core/checked_int.h"
#include "core/debug.h"
#include "core/globals.h"
#include "core/globals_report.h"
#include "core/globals_settings.h"
#include "core/interrupt.h"
#include "core/memory_budget.h"
#include "core/lib.h"
#include "core/release.h"
#include "frontend/arguments.h"
#include "frontend/cyclist.h"
#include "frontend/iast_normalize.h"
#include "frontend/mirvo.h"
#include "frontend/pipeline.h"
#include "frontend/smt.h"
#include "frontend/syntax/iast_print.h"
#include "frontend/syntax/parser.h"
#include "frontend/transform.h"
#include "frontend/transform_defn.h"
#include "frontend/typeinfer.h"
#include "proof/print.h"
#include "proof/trees.h"
#include "proof/xml.h"
#include "prover/prover.h"
#include "prover/rules/rules.h"
#include "prover/stats.h"
#include "prover/unify/unify.h"
#include "infer/absorbed.h"
#include "pure/normalize.h"
#include "pure/puretp.h"
#include "pure/z3bin.h"

namespace talvenor {

last_check_t last_check;
double total_time = 0.0;
proof::command_counters command_counts;

namespace {

// Stops the solver child when it runs. Never throws: it runs on every way out.
// The solver link is stopped directly rather than through the prover in use:
// every pure prover kind talks to the same child, so it goes in every case.
void stop_all_provers() noexcept {
  try {
    z3bin::stop_prover();
  } catch (...) {
  }
}

std::string id_text(const std::string& s) {
  return s;
}

std::string frame(const std::string& rule_line, const std::string& title, const std::string& text) {
  return rule_line + "\n" + title + "\n" + rule_line + "\n\n" + text + "\n\n";
}

void print_frame(const std::string& framed) {
  debug::detail::print_line(framed);
}

// The front end after parsing: normalisation, type inference (with the "-pt"
// printout), translation into the core language and normalisation of the
// predicate definitions. These are the steps of pipeline::typed_program and
// pipeline::core_program, taken one by one so that each tree is freed as soon
// as the next one is built: on a large input the trees are most of the
// memory, and holding the parsed, the typed and the core tree at once
// doubled the peak.
cast::program front_end_after_parse(iast::program iprog, const std::string& file) {
  (void)file;
  iast::program normalized = iast::normalize_prog(iprog);
  iprog = {};
  iast::program typed = typeinfer::infer_type_program(std::move(normalized));
  if (globals::print_typed_program) {
    print_frame(frame_typed_program(iast::pr_program(typed, true)));
    throw EndRun{0};
  }
  cast::program core = transform::trans_prog(typed);
  typed = {};
  return transform::normalize_prog(core);
}

// The run after the environment check and the defaults.
void run(const std::vector<std::string>& argv) {
  const std::string prog_name = argv.empty() ? std::string("talvenor") : argv[0];
  arguments::parse(argv, set_source_file, usage_header(prog_name));
  std::vector<cast::program> progs;
  // A copy: the list is a setting, writable from anywhere.
  const std::vector<std::string> files = globals::source_files;
  for (const auto& f : files) {
    interrupt::check();
    progs.push_back(parse_one_file(f));
  }
  interrupt::check();
  debug::dhprint("Using pure prover: ", id_text, puretp::pr_prover(puretp::prover));
  for (const auto& p : progs) process_program(p);
}

// Whether `name` can be executed as the solver is: looked up through PATH,
// with the same default search path as execvp when PATH is unset.
bool found_in_path(const std::string& name) {
  const char* env = std::getenv("PATH");
  std::string path = env != nullptr ? env : "/bin:/usr/bin";
  size_t start = 0;
  while (true) {
    size_t colon = path.find(':', start);
    std::string dir =
        path.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    std::string file = (dir.empty() ? std::string(".") : dir) + "/" + name;
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(file.c_str(), X_OK) == 0)
      return true;
    if (colon == std::string::npos) return false;
    start = colon + 1;
  }
}

// Whether standard output is a pipe whose reader has gone (the user piped
// the results into a program that quit early, such as head).
bool reader_has_gone() {
  struct stat st {};
  if (::fstat(STDOUT_FILENO, &st) != 0 || !S_ISFIFO(st.st_mode)) return false;
  pollfd p{STDOUT_FILENO, POLLOUT, 0};
  return ::poll(&p, 1, 0) == 1 && (p.revents & POLLERR) != 0;
}

// Results that never reached their reader are no success: the final flush
// is checked, and a write that failed earlier in the run is found through
// the stream's error state. A reader that quit early is the one write
// failure that is not reported: the run ends as SIGPIPE would have ended it.
int finish_output(int status) {
  std::cout.flush();
  errno = 0;
  const bool flush_failed = std::fflush(stdout) != 0;
  const int err = errno;
  if (!flush_failed && !std::cout.bad() && !std::ferror(stdout)) return status;
  if (err == EPIPE || reader_has_gone()) interrupt::die_by_signal(SIGPIPE);
  std::string why = flush_failed && err != 0 ? std::strerror(err) : "write error";
  std::cerr << "Error: cannot write the results to standard output: " << why << "\n"
            << std::flush;
  return 1;
}

}  // namespace

// ---- start-up ----------------------------------------------------------------------

void check_environment() {
  if (!found_in_path("z3")) globals::error("Z3 not found!\n");
}

void config_default_option() {
  globals::apply_edition_defaults();
}

std::string usage_header(const std::string& prog_name) {
  if (release::edition == release::edition_kind::Plain)
    return prog_name + " [options] <source files>";
  return std::string(release::banner()) + "Usage: " + prog_name + " [options] <source files>\n";
}

void set_source_file(const std::string& file) {
  globals::source_files.insert(globals::source_files.begin(), file);
}

int main(const std::vector<std::string>& argv) {
  interrupt::install_handlers();
  int status = 0;
  int stop_signal = 0;
  try {
    check_environment();
    config_default_option();
    run(argv);
  } catch (const EndRun& e) {
    status = e.status;
  } catch (const arguments::CommandLineError& e) {
    std::cout.flush();
    std::cerr << e.message() << std::flush;
    status = 2;
  } catch (const interrupt::Interrupted& e) {
    stop_signal = e.signal;
  } catch (...) {
    status = globals::report_uncaught(std::current_exception(), std::cerr);
  }
  stop_all_provers();
  // A stop signal that came after the last safe point is honoured too.
  if (stop_signal == 0) stop_signal = interrupt::pending_signal();
  if (stop_signal != 0) {
    std::cout.flush();
    interrupt::die_by_signal(stop_signal);
  }
  return finish_output(status);
}

// ---- the front end of one file ---------------------------------------------------

std::string frame_parsed_program(const std::string& text) {
  return frame(std::string(44, '='), "=========      Parsed Program      =========", text);
}
std::string frame_typed_program(const std::string& text) {
  return frame(std::string(43, '='), "=========      Typed Program      =========", text);
}
std::string frame_final_program(const std::string& text) {
  return frame(std::string(43, '='), "=========      Final Program      =========", text);
}
std::string frame_final_program_detail(const std::string& text) {
  return frame(std::string(54, '='),
               "=========      Final Program In Details      =========", text);
}
std::string frame_core_program_detail(const std::string& text) {
  return frame(std::string(54, '='),
               "=========       Core Program In Details      =========", text);
}

cast::program parse_one_file(const std::string& file) {
  globals::current_source_file = file;
  iast::program iprog = parser::parse_file(file);
  if (globals::print_input_program) {
    print_frame(frame_parsed_program(iast::pr_program(iprog, false)));
    throw EndRun{0};
  }
  cast::program prog = front_end_after_parse(std::move(iprog), file);
  if (globals::print_core_program) {
    print_frame(frame_final_program(cast::pr_program(prog, false, false)));
    throw EndRun{0};
  }
  if (globals::print_core_program_detail) {
    print_frame(frame_final_program_detail(cast::pr_program(prog, false, true)));
    throw EndRun{0};
  }
  if (debug::debug) print_frame(frame_core_program_detail(cast::pr_program(prog, false, true)));
  return prog;
}

// ---- programs and commands ------------------------------------------------------

void process_program(const cast::program& prog) {
  if (globals::export_mirvo) {
    mirvo::export_prog(prog, arguments::mirvo_file);
    throw EndRun{0};
  }
  if (globals::export_smt) {
    smt::export_prog(prog, arguments::smt_file);
    throw EndRun{0};
  }
  if (globals::export_cyclist) {
    cyclist::export_prog(prog);
    throw EndRun{0};
  }
  if (globals::proof_profile) xml::clean_profile_files(prog);
  for (const auto& cmd : prog.prog_commands) process_command(prog, cmd);
}

std::string pr_validity(globals::mvl m) {
  switch (m) {
    case globals::mvl::MvlTrue:
      return "Valid";
    case globals::mvl::MvlFalse:
      return "Invalid";
    case globals::mvl::MvlUnkn:
      return "Unknown";
    case globals::mvl::MvlInfer:
      return "Infer";
  }
  return "Unknown";
}

std::string pr_satisfiability(globals::mvl m) {
  switch (m) {
    case globals::mvl::MvlTrue:
      return "Sat";
    case globals::mvl::MvlFalse:
      return "Unsat";
    case globals::mvl::MvlUnkn:
      return "Unknown";
    case globals::mvl::MvlInfer:
      return "Infer";
  }
  return "Unknown";
}

// Every fold keeps an operation that would leave int64_t as written; should
// some computation on the way still meet such a number, the check ends
// without an answer rather than with one drawn from a wrong number.
namespace {
template <class Check>
globals::mvl unknown_on_overflow(Check&& check) {
  try {
    return check();
  } catch (const checked::Overflow&) {
    return globals::mvl::MvlUnkn;
  }
}

// A divisor that the command's own rewriting made 0 (the reader has already
// refused one written so) leaves a term without a value: the command gets
// no answer (nothing, which the caller prints as Unknown) and one warning
// line, and the next command runs as usual.
template <class Work>
auto unless_zero_divisor(Work&& work) -> std::optional<decltype(work())> {
  try {
    return work();
  } catch (const globals::ZeroDivisor& z) {
    std::cout.flush();
    std::cerr << "Warning: a division by 0 arose in the command (" << z.message()
              << "); its answer is Unknown\n"
              << std::flush;
    return std::nullopt;
  }
}

// The result line of a command that a zero divisor may have cut short;
// `head` ends in a line break where the result is a list.
template <class T, class Pr>
void print_result(std::string_view head, Pr&& pr, const std::optional<T>& r) {
  if (r)
    debug::rhprint(head, pr, *r);
  else
    debug::rhprint(" ==> Result: ", id_text, std::string("Unknown"));
}
}  // namespace

globals::mvl check_sat(const cast::program& prog, const cast::formula& f,
                       globals::sat_solver solver) {
  return unknown_on_overflow([&] {
    if (solver == globals::sat_solver::SatSolverAppox) return prover::check_unsat_approx(f, prog);
    return prover::check_unsat_indt(globals::interactive, f, prog);
  });
}

void process_command(const cast::program& prog, const cast::command& cmd) {
  using namespace cast;
  reset_stats();
  proof::counting_scope counting{command_counts};
  if (!is<Expect>(cmd)) last_check = {};
  // Every command numbers the names it mints (unfoldings, models, inferred
  // relations) in a supply of its own, started past every number the
  // program and the command end in: nothing a command before it minted is
  // still held, and the names it prints depend on its input alone.
  globals::name_supply command_names;
  globals::name_supply_scope command_scope{command_names};
  globals::name_reservation met;
  add_names_prog(met, prog);
  add_names_cmd(met, cmd);
  globals::reserve_names(met);
  debug::rhprint(
      "[+] ", [](const command& c) { return pr_cmd(c); }, cmd);
  // The reader is done: from here on a zero divisor is the command's own.
  zero_divisor_scope zero_divisors;
  if (auto* c = as<CheckEntail>(cmd)) {
    // The check numbers its variables, template unknowns and multipliers
    // in a supply of its own (see check_entailment); the predicate and
    // relation names start over here.
    globals::pred_rel_name_counter = 0;
    auto [res, secs] = lib::func::time([&] {
      return unless_zero_divisor([&] {
               return unknown_on_overflow(
                   [&] { return prover::check_entailment(prog, c->ent, globals::interactive); });
             })
          .value_or(globals::mvl::MvlUnkn);
    });
    last_check = {cmd, MvlResult{res}};
    debug::rsprint({" ==> Time: ", lib::pr_float(secs), " (s)"});
    debug::rhprint(" ==> Result: ", pr_validity, res);
    // The check's context is gone by now and has added its counters.
    if (globals::print_command_stats && !command_counts.search.counter_model.empty())
      debug::rhprint(" ==> Counter-model: ", id_text, command_counts.search.counter_model);
  } else if (auto* c = as<CheckSat>(cmd)) {
    globals::mvl res = unless_zero_divisor([&] {
                         return check_sat(prog, c->f, c->solver);
                       }).value_or(globals::mvl::MvlUnkn);
    debug::rhprint(" ==> Result: ", pr_satisfiability, res);
  } else if (auto* c = as<InferLemma>(cmd)) {
    auto [lms, secs] = lib::func::time([&] {
      return unless_zero_divisor([&] {
        return prover::synthesize_lemmas(c->kinds, prog, c->ent.ent_lhs, c->ent.ent_rhs);
      });
    });
    debug::rhprint(" ==> Time: ", lib::pr_float, secs);
    print_result(" ==> Result: ", pr_lms, lms);
  } else if (auto* c = as<InferEntail>(cmd)) {
    auto [ifents, secs] = lib::func::time([&] {
      return unless_zero_divisor([&] {
        const entailment& ent = c->ent;
        vars rel_vars = fv_rfs(collect_rform_ent(ent));
        std::vector<globals::typ> types;
        for (const auto& v : rel_vars) types.push_back(v.type);
        globals::constr_typ constr = globals::choose_infer_constr_typ(types);
        vars lhs_vars = intersect_vs(rel_vars, fhv(ent.ent_lhs));
        vars rhs_vars = intersect_vs(rel_vars, ahv(ent.ent_rhs));
        proof::infer_state st = proof::mk_infer_state(ent.ent_mode, constr, prog, lhs_vars,
                                                      rhs_vars, true, globals::interactive);
        return prover::infer_entailment(st, ent);
      });
    });
    debug::rhprint(" ==> Time: ", lib::pr_float, secs);
    print_result(" ==> Result: \n", proof::pr_infer_entails, ifents);
  } else if (auto* c = as<InferRels>(cmd)) {
    auto irs = unless_zero_divisor(
        [&] { return prover::infer_unknown_relations(c->kind, prog, c->pents); });
    print_result(" ==> Result: \n", proof::pr_infer_rdefns, irs);
  } else if (auto* c = as<Expect>(cmd)) {
    bool ok = pr_result(last_check.last_result) == pr_result(c->res);
    debug::rhprint(
        " ++ COMMAND: ", [](const command& x) { return pr_cmd(x); }, last_check.last_command);
    debug::rhprint(
        " ++ EXPECTED RESULT: ", id_text,
        std::string(ok ? " =====> OK !!!!!!!!!!!!" : " =====> ERROR ?????????????????????"));
  } else if (auto* c = as<Process>(cmd)) {
    auto fs = unless_zero_divisor([&] { return unfold_all_vform(prog.prog_view_defns, 2, c->f); });
    print_result(" ==> Result: \n", pr_fs, fs);
  } else if (auto* c = as<ProcessTwo>(cmd)) {
    auto text =
        unless_zero_divisor([&] { return prover::unify_heap_success_pr(prog, c->f1, c->f2); });
    print_result(" ==> Result: ", id_text, text);
  }
  if (globals::print_command_stats) print_command_stats();
  if (globals::print_command_options) print_command_options();
}

// ---- statistics -------------------------------------------------------------------

// Each module zeroes and prints its own cells; the driver only keeps their
// order, which the "-dd" block has always had.
void reset_stats() {
  total_time = 0.0;
  cast::reset_stats();
  normalize::reset_stats();
  puretp::reset_stats();
  z3bin::reset_stats();
  command_counts = {};
  infer_failures::reset();
  lib::reset_memory_budget();
}

void print_command_stats() {
  std::vector<std::string> lines{"   - Total time: " + lib::pr_float(total_time) + " s"};
  cast::append_stats(lines);
  normalize::append_stats(lines);
  prover::append_time_stats(command_counts, lines);
  puretp::append_stats(lines);
  z3bin::append_stats(lines);
  prover::append_search_stats(command_counts, lines);
  infer_failures::append_stats(lines);
  prover::append_rule_stats(command_counts, lines);
  std::string s = "\n   Statistics: \n";
  for (size_t i = 0; i < lines.size(); ++i) s += (i == 0 ? "" : "\n") + lines[i];
  debug::detail::print_line(s);
}

void print_command_options() {
  std::string s = "\n   Option used: \n";
  s += "   - Use infer invariant: " + lib::pr_bool(globals::use_infer_invariant) + "\n";
  s += "   - Use lemma: " + lib::pr_bool(globals::use_lemma) + "\n";
  s += "   - Use counter lemma: " + lib::pr_bool(globals::use_counter_lemma) + "\n";
  debug::detail::print_line(s);
}

}  // namespace talvenor
