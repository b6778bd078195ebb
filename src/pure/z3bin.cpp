// The connection to the one long-lived Z3 process.
//
// One query is one exchange: the whole script is written while the answer is
// read (a script larger than the pipe buffer cannot deadlock against a
// solver that answers as it reads), up to the end-marker line. A solver that
// died, stopped reading, hung past the exchange bound, flooded its output or
// answered without a status line gives MvlUnkn for that query and is killed;
// the next query starts a new one. A solver that fails right after it was
// started keeps failing (a broken installation, a stand-in that exits): after
// a few such starts in a row the run ends with an error. The proof search's
// time limits are never checked inside an exchange; only a stop signal ends
// one early, and the solver is then killed with the run.
#include "pure/z3bin.h"

#include <time.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "core/cast/builders.h"
#include "core/cast/defaults.h"
#include "core/debug.h"
#include "core/lib_list.h"
#include "core/lib_print.h"
#include "pure/z3mlexer.h"
#include "pure/z3mparser.h"

namespace z3bin {

namespace {

// The configuration texts sent right after each start: none.
const std::vector<std::string>& config_texts() {
  static const std::vector<std::string> texts;
  return texts;
}

struct answer {
  std::string text;       // trimmed lines joined by "\n", the marker line included
  bool complete = false;  // the marker line was read
  bool has_status = false;
  bool failed = false;    // no usable answer: the solver has been stopped
};

bool is_status_line(const std::string& lowered) {
  return lowered == "sat" || lowered == "unsat" || lowered == "unknown";
}

// The health of the connection.
int64_t failed_count = 0;
int failed_starts = 0;  // solvers in a row that failed at their first query
bool failure_reported = false;

std::string failure_reason(const process::exchange_result& r, const answer& a) {
  if (r.timed_out) {
    char secs[32];
    std::snprintf(secs, sizeof secs, "%g", exchange_seconds);
    return std::string("no answer within ") + secs + " seconds";
  }
  if (r.too_large) return "an answer longer than " + std::to_string(max_answer_bytes) + " bytes";
  if (r.write_failed) return "it stopped reading its input";
  if (!a.complete) return "it ended without answering";
  return "an answer without a status";
}

// A failure of a solver that had answered before is one bad query: the next
// one gets a new solver. A new solver that fails at once is a broken one.
void note_failure(bool fresh, const std::string& reason) {
  if (!fresh) return;
  ++failed_starts;
  if (failed_starts >= max_failed_starts)
    globals::error("Z3 does not work: it failed " + std::to_string(failed_starts) +
                   " times in a row right after starting (" + reason + ")");
  if (!failure_reported) {
    failure_reported = true;
    std::cout.flush();
    std::cerr << "Warning: Z3 failed right after starting (" << reason
              << "); its queries are answered Unknown\n"
              << std::flush;
  }
}

// Writes the script and reads the answer in one exchange. A broken exchange
// stops the solver, so that the next query starts a new one.
answer ask(const std::string& script) {
  const bool fresh = solver_proc().proc_pid == process::dummy_pid;
  start_prover();
  // What the solver printed after the previous answer's end marker belongs
  // to no query: taken as the start of this answer, a stray status line
  // would decide it.
  if (solver_proc().proc_stdout) {
    size_t stray = solver_proc().proc_stdout->drain_now();
    if (stray > 0) {
      discarded_bytes += static_cast<int64_t>(stray);
      debug::dhprint("Z3: discarded output after an answer (bytes): ", lib::pr_int,
                     static_cast<int64_t>(stray));
    }
  }
  answer a;
  bool first = true;
  process::exchange_result r;
  try {
    r = process::exchange(
        solver_proc(), script,
        [&](const std::string& raw) {
          std::string line = lib::trim(raw);
          if (!first) a.text += '\n';
          a.text += line;
          first = false;
          if (is_status_line(lib::lowercase(line))) a.has_status = true;
          return line == Z3EOF;
        },
        {exchange_seconds, max_answer_bytes});
  } catch (const process::ProcessError&) {
    r = {};
    r.write_failed = true;
  } catch (...) {
    // A stop signal: the solver is out of step and goes now.
    stop_prover();
    throw;
  }
  a.complete = r.done && !r.write_failed;
  a.failed = !a.complete || !a.has_status;
  if (a.failed) {
    ++failed_count;
    stop_prover();
    note_failure(fresh, failure_reason(r, a));
  } else {
    failed_starts = 0;
  }
  return a;
}

}  // namespace

int64_t failed_queries() {
  return failed_count;
}

void reset_health() {
  failed_starts = 0;
  failure_reported = false;
  discarded_bytes = 0;
}

std::string& solver_path() {
  static std::string path = "z3";
  return path;
}

process::process& solver_proc() {
  static process::process p =
      process::mk_dummy_proc("Z3", "z3", {solver_path(), "-smt2", "-in", "-t:5000"});
  return p;
}

void start_prover() {
  process::process& p = solver_proc();
  if (p.proc_pid != process::dummy_pid) return;
  p = process::start_process(p.proc_name, solver_path(), p.proc_args);
  for (const auto& t : config_texts()) send_config(p, t);
}

void send_config(const process::process& p, const std::string& text) {
  send_input(p, text);
}

void stop_prover() {
  process::process& p = solver_proc();
  process::close_process(p);
  process::process stopped = p;
  stopped.proc_pid = process::dummy_pid;
  p = stopped;
}

void restart_prover() {
  debug::pprint("Restarting Z3 ...");
  stop_prover();
  timespec ts{0, 5'000'000};
  nanosleep(&ts, nullptr);
  start_prover();
}

void send_input(const process::process& p, const std::string& text) {
  process::send_input(p, text);
}

std::string pr_in(const process::process&) {
  return "Z3";
}

std::string read_output(const process::process& p) {
  return debug::trace_1("read_output", pr_in, lib::pr_id, p, [&] { return read_output_x(p); });
}

std::string read_output_x(const process::process& p) {
  std::string out;
  bool first = true;
  process::exchange(p, {}, [&](const std::string& raw) {
    std::string line = lib::trim(raw);
    if (!first) out += '\n';
    out += line;
    first = false;
    return line == Z3EOF;
  });
  return out;
}

std::string read_all_output(const process::process& p) {
  std::string out;
  bool first = true;
  process::exchange(p, {}, [&](const std::string& raw) {
    std::string line = lib::trim(raw);
    debug::dhprint("line: ", lib::pr_id, line);
    if (!first) out += '\n';
    out += line;
    first = false;
    return false;
  });
  return out;
}

globals::mvl parse_sat_status(const std::string& answer) {
  return debug::trace_1("parse_sat_status", lib::pr_id, globals::pr_mvl, answer,
                        [&] { return parse_sat_status_x(answer); });
}

// A rejected assertion is dropped by the solver, so the problem it decides is
// weaker than the one asked: "unsat" still holds, but "sat" says nothing.
globals::mvl parse_sat_status_x(const std::string& answer) {
  bool rejected = false;
  size_t start = 0;
  while (start <= answer.size()) {
    size_t end = answer.find('\n', start);
    if (end == std::string::npos) end = answer.size();
    std::string line =
        lib::lowercase(lib::trim(std::string_view(answer).substr(start, end - start)));
    if (line.rfind("(error", 0) == 0) rejected = true;
    if (line == "unsat") return globals::mvl::MvlFalse;
    if (line == "sat") return rejected ? globals::mvl::MvlUnkn : globals::mvl::MvlTrue;
    if (line == "unknown") return globals::mvl::MvlUnkn;
    start = end + 1;
  }
  return globals::mvl::MvlUnkn;
}

globals::mvl check_sat(const cast::pure_form& pf) {
  return check_sat_conj({pf});
}

globals::mvl check_sat_conj(const std::vector<cast::pure_form>& pfs) {
  std::string script = mk_sat_script(pfs);
  answer a = ask(script);
  // A status read before the solver failed is not its answer to this query.
  if (a.failed) return globals::mvl::MvlUnkn;
  return parse_sat_status(a.text);
}

globals::mvl check_imply(const cast::pure_form& lhs, const cast::pure_form& rhs) {
  return debug::trace_2("check_imply (z3bin)", cast::pr_pf, cast::pr_pf, globals::pr_mvl, lhs, rhs,
                        [&] {
                          cast::pure_form neg_rhs = cast::mk_pneg(rhs);
                          return globals::neg_mvl(check_sat_conj({lhs, neg_rhs}));
                        });
}

std::string pr_model(const z3m::model& m) {
  return lib::pr_list(
      [](const std::pair<globals::var, cast::exp>& p) {
        return lib::pr_pair(cast::pr_v, cast::pr_e, p);
      },
      m);
}

std::pair<globals::mvl, z3m::model> check_sat_and_get_model(const std::vector<cast::pure_form>& pfs,
                                                            const std::vector<globals::var>& vars) {
  return debug::trace_2(
      "check_sat_and_get_model", cast::pr_pfs, cast::pr_vs,
      [](const std::pair<globals::mvl, z3m::model>& r) {
        return lib::pr_pair(globals::pr_mvl, pr_model, r);
      },
      pfs, vars, [&] { return check_sat_and_get_model_x(pfs, vars); });
}

std::pair<globals::mvl, z3m::model> check_sat_and_get_model_x(
    const std::vector<cast::pure_form>& pfs, const std::vector<globals::var>& vars) {
  std::string script = mk_model_script(pfs, vars);
  answer a = ask(script);
  if (a.failed) return {globals::mvl::MvlUnkn, {}};
  try {
    z3mlexer::lexbuf lb(a.text);
    z3m::z3_res res = z3mparser::output(z3mlexer::tokenizer, lb);
    auto [status, model] = z3m::parse(vars, res);
    // The model of a problem weakened by a rejected assertion is no model of
    // the one asked.
    if (status == globals::mvl::MvlTrue && parse_sat_status_x(a.text) != globals::mvl::MvlTrue)
      return {globals::mvl::MvlUnkn, {}};
    model = lib::sortd(
        [](const std::pair<globals::var, cast::exp>& x,
           const std::pair<globals::var, cast::exp>& y) {
          return x.first.name.compare(y.first.name);
        },
        std::move(model));
    return {status, std::move(model)};
  } catch (const globals::SystemError& e) {
    debug::dhprint("check_sat_and_get_model: ", lib::pr_id, std::string(e.what()));
    return {globals::mvl::MvlUnkn, {}};
  }
}

}  // namespace z3bin
