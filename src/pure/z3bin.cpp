// The connection to the one long-lived Z3 process.
//
// One query is one exchange: the whole script is written while the answer is
// read (a script larger than the pipe buffer cannot deadlock against a
// solver that answers as it reads), up to the end-marker line. A solver that
// died, stopped reading or answered without a status line gives MvlUnkn for
// that query and is replaced by a new one at the next query. Time limits are
// never checked inside an exchange: it always ends with the stream in step.
#include "pure/z3bin.h"

#include <time.h>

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
};

bool is_status_line(const std::string& lowered) {
  return lowered == "sat" || lowered == "unsat" || lowered == "unknown";
}

// Writes the script and reads the answer in one exchange. A broken exchange
// stops the solver, so that the next query starts a new one.
answer ask(const std::string& script) {
  start_prover();
  answer a;
  bool first = true;
  process::exchange_result r;
  try {
    r = process::exchange(solver_proc(), script, [&](const std::string& raw) {
      std::string line = lib::trim(raw);
      if (!first) a.text += '\n';
      a.text += line;
      first = false;
      if (is_status_line(lib::lowercase(line))) a.has_status = true;
      return line == Z3EOF;
    });
  } catch (const globals::SystemError&) {
    r = {};
  }
  a.complete = r.done && !r.write_failed;
  if (!a.complete || !a.has_status) stop_prover();
  return a;
}

}  // namespace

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

std::string read_output(const process::process& p) {
  return debug::trace_1(
      "read_output", [](const process::process&) { return std::string("Z3"); }, lib::pr_id, p,
      [&] { return read_output_x(p); });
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
  if (!a.complete) return {globals::mvl::MvlUnkn, {}};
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
