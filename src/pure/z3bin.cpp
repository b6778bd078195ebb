// The connection to the one long-lived Z3 process.
//
// One query is one exchange: the whole script is written while the answer is
// read (a script larger than the pipe buffer cannot deadlock against a
// solver that answers as it reads). The solver echoes a numbered begin
// marker before the answer and a numbered end marker after it; whatever it
// prints outside the bracket of the exchange being read is thrown away, so a
// line that comes late, however late, never answers a later query. A bracket
// that holds two status lines has such a late line inside it: the query is
// asked again.
//
// A solver that died, stopped reading, hung past the exchange bound, flooded
// its output or answered without a status line gives MvlUnkn for that query
// and is killed; the next query starts a new one. Failures that keep coming
// (a broken installation, a solver that hangs after each start) end the run
// with an error. The proof search's time limits are never checked inside an
// exchange; only a stop signal ends one early, and the solver is then killed
// with the run.
#include "pure/z3bin.h"

#include <time.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <tuple>
#include <type_traits>
#include <unordered_set>
#include <variant>

#include "core/cast/builders.h"
#include "core/cast/defaults.h"
#include "core/cast/traverse.h"
#include "core/cast/vars.h"
#include "core/debug.h"
#include "core/lib_list.h"
#include "core/lib_print.h"
#include "core/lib_time.h"
#include "pure/normalize_raw.h"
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
  std::string text;       // trimmed lines between the markers, then the line "Z3EOF"
  bool complete = false;  // the end marker of this exchange was read
  int status_lines = 0;
  bool foreign_marker = false;  // a marker of another exchange inside the bracket
  bool failed = false;          // no usable answer: the solver has been stopped
};

bool is_status_line(const std::string& lowered) {
  return lowered == "sat" || lowered == "unsat" || lowered == "unknown";
}

bool is_marker_line(const std::string& line) {
  return line.rfind("Z3BEGIN", 0) == 0 || line.rfind(Z3EOF, 0) == 0;
}

// Exchanges are numbered over the whole run, across restarts of the solver,
// so that no answer can ever be taken for that of another exchange.
int64_t exchange_seq = 0;

// The health of the connection.
int64_t failed_count = 0;
int failures_in_row = 0;        // failed exchanges not yet forgiven
int answers_since_failure = 0;  // answers in a row since the last failure
int answers_between = 0;        // answers among the failures not yet forgiven
bool all_fresh = true;          // each of those failures was a new solver's first exchange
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
  if (a.status_lines > 1 || a.foreign_marker) return "answers out of step with the queries";
  return "an answer without a status";
}

void note_success() {
  if (failures_in_row == 0) return;
  ++answers_between;
  if (++answers_since_failure < max_failed_exchanges) return;
  failures_in_row = 0;
  answers_since_failure = 0;
  answers_between = 0;
  all_fresh = true;
}

// A failure or two is one bad query each: the next one gets a new solver.
// Failures that keep coming, whether right after each start or after an
// answer or two, mean a solver that does not work.
void note_failure(bool fresh, const std::string& reason) {
  ++failures_in_row;
  answers_since_failure = 0;
  all_fresh = all_fresh && fresh;
  if (failures_in_row >= max_failed_exchanges) {
    std::string how = std::to_string(failures_in_row) + " times";
    if (answers_between > 0)
      how += " with only " + std::to_string(answers_between) + " answer" +
             (answers_between == 1 ? "" : "s") + " in between";
    else
      how += all_fresh ? " in a row right after starting" : " in a row";
    globals::error("Z3 does not work: it failed " + how + " (" + reason + ")");
  }
  if (fresh && !failure_reported) {
    failure_reported = true;
    std::cout.flush();
    std::cerr << "Warning: Z3 failed right after starting (" << reason
              << "); its queries are answered Unknown\n"
              << std::flush;
  }
}

// Reads and throws away what the solver prints until it has been quiet for
// `seconds`: late lines of exchanges that are over. False when the solver
// has gone or keeps printing.
bool resync(double seconds) {
  const double give_up = lib::get_time() + 1.0 + 4 * seconds;
  while (true) {
    process::exchange_result r = process::exchange(
        solver_proc(), {},
        [](const std::string&) {
          ++discarded_lines;
          return true;
        },
        {seconds, max_answer_bytes});
    if (r.timed_out) return true;
    if (!r.done || lib::get_time() > give_up) return false;
  }
}

// One exchange: the script framed by the markers of a new number. Lines
// before this exchange's begin marker belong to no query and are thrown away.
std::pair<process::exchange_result, answer> exchange_once(const std::string& script) {
  const int64_t n = ++exchange_seq;
  const std::string begin = begin_marker(n);
  const std::string end = end_marker(n);
  answer a;
  bool inside = false;
  bool first = true;
  process::exchange_result r = process::exchange(
      solver_proc(), mk_exchange_script(script, n),
      [&](const std::string& raw) {
        std::string line = lib::trim(raw);
        if (!inside) {
          if (line == begin)
            inside = true;
          else
            ++discarded_lines;
          return false;
        }
        if (!first) a.text += '\n';
        first = false;
        if (line == end) {
          a.text += Z3EOF;
          return true;
        }
        a.text += line;
        if (is_marker_line(line))
          a.foreign_marker = true;
        else if (is_status_line(lib::lowercase(line)))
          ++a.status_lines;
        return false;
      },
      {exchange_seconds, max_answer_bytes});
  a.complete = r.done && !r.write_failed;
  return {r, a};
}

// Writes the script and reads the answer. An answer with a line of another
// exchange in it is asked again; a broken exchange stops the solver, so that
// the next query starts a new one.
answer ask(const std::string& script) {
  const bool fresh = solver_proc().proc_pid == process::dummy_pid;
  start_prover();
  answer a;
  process::exchange_result r;
  try {
    for (int resends = 0;; ++resends) {
      std::tie(r, a) = exchange_once(script);
      const bool out_of_step = a.complete && (a.status_lines > 1 || a.foreign_marker);
      if (!out_of_step || resends >= max_resends) break;
      debug::dhprint("Z3: answer out of step, asking again: ", lib::pr_id, a.text);
      if (!resync(resync_seconds * (1 << resends))) break;
    }
  } catch (const process::ProcessError&) {
    r = {};
    r.write_failed = true;
    a.complete = false;
  } catch (...) {
    // A stop signal: the solver is out of step and goes now.
    stop_prover();
    throw;
  }
  a.failed = !a.complete || a.status_lines != 1 || a.foreign_marker;
  if (a.failed) {
    ++failed_count;
    stop_prover();
    note_failure(fresh, failure_reason(r, a));
  } else {
    note_success();
  }
  return a;
}

}  // namespace

int64_t failed_queries() {
  return failed_count;
}

void reset_health() {
  failures_in_row = 0;
  answers_since_failure = 0;
  answers_between = 0;
  all_fresh = true;
  failure_reported = false;
  discarded_lines = 0;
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

namespace {

// The variable a disequality's side names, when the side is a variable.
const std::string* side_var(const cast::exp& e) {
  const auto* v = cast::as<cast::Var>(e);
  return v == nullptr ? nullptr : &v->v.name;
}

bool simple_side(const cast::exp& e) {
  return cast::is<cast::Var>(e) || cast::is<cast::NullConst>(e) || cast::is<cast::IConst>(e);
}

}  // namespace

std::vector<cast::pure_form> drop_free_disequalities(const std::vector<cast::pure_form>& pfs) {
  // Every sort of a query is Int, so a variable met only as a side of
  // top-level disequalities can always take a value of its own, and those
  // disequalities then hold whatever the rest of the query says. Left out,
  // they change no answer; a long left side's encoding is mostly such
  // pairs, and the solver's work on them grew with their square.
  std::vector<cast::pure_form> conjuncts;
  for (const auto& pf : pfs)
    for (const auto& c : cast::collect_pure_conjuncts_pf(pf)) conjuncts.push_back(c);
  std::vector<bool> diseq(conjuncts.size(), false);
  std::unordered_set<std::string> used;
  for (size_t i = 0; i < conjuncts.size(); ++i) {
    const auto* b = cast::as<cast::BinRel>(conjuncts[i]);
    const std::string* l = b ? side_var(b->lhs) : nullptr;
    const std::string* r = b ? side_var(b->rhs) : nullptr;
    // x != x is false: its variable is not free to choose.
    diseq[i] = b != nullptr && b->rel == cast::bin_rel::Ne && simple_side(b->lhs) &&
               simple_side(b->rhs) && (l == nullptr || r == nullptr || *l != *r);
    if (!diseq[i])
      for (const auto& v : cast::fv_pf_x(conjuncts[i])) used.insert(v.name);
  }
  auto free_side = [&](const cast::exp& e) {
    const std::string* n = side_var(e);
    return n != nullptr && used.count(*n) == 0;
  };
  std::vector<cast::pure_form> kept;
  bool dropped = false;
  for (size_t i = 0; i < conjuncts.size(); ++i) {
    if (diseq[i]) {
      const auto* b = cast::as<cast::BinRel>(conjuncts[i]);
      if (free_side(b->lhs) || free_side(b->rhs)) {
        dropped = true;
        continue;
      }
    }
    kept.push_back(conjuncts[i]);
  }
  return dropped ? kept : pfs;
}

namespace {

globals::mvl ask_sat(const std::vector<cast::pure_form>& pfs) {
  std::string script = mk_sat_script(drop_free_disequalities(pfs));
  answer a = ask(script);
  // A status read before the solver failed is not its answer to this query.
  if (a.failed) return globals::mvl::MvlUnkn;
  return parse_sat_status(a.text);
}

// ---- quotients without a value ----------------------------------------------------
//
// The language's x / 0 has no value: an atom with such a quotient is neither
// true nor false, and a conjunction, disjunction or negation over it is true
// or false only when its other members decide it. The solver's own "div" by
// 0 is a value of its choice. Read its way, a query could be satisfied only
// through a quotient the language does not have (a wrong Sat, a wrong
// Invalid), or an implication could hold only through an atom of its right
// side that has no truth value where its left side holds (a wrong Valid).
// Hence:
// - unsat in the solver's reading is unsat: what is true in the language is
//   true whatever value the solver picks for a quotient by 0;
// - sat stands only with a model in which no divisor is 0;
// - lhs -> rhs is valid only when, besides, no model of lhs that gives the
//   divisors of its top-level atoms non-zero values (as it must where those
//   atoms hold) makes a divisor of rhs 0;
// anything else is Unknown. A query without a division asks once, as before.

struct divisors {
  std::vector<cast::exp> exps;           // each divisor that is no non-zero constant, once
  std::unordered_set<std::string> seen;  // their solver texts, which are unambiguous
  bool bound = false;  // some divisor mentions a quantified variable: no guard can name it
};

bool mentions(const cast::exp& e, const std::vector<std::string>& names) {
  for (const auto& v : cast::fv_exp(e))
    for (const auto& n : names)
      if (v.name == n) return true;
  return false;
}

void collect_divisors(const cast::exp& e, const std::vector<std::string>& bound, divisors& out) {
  if (const auto* b = cast::as<cast::BinOp>(e)) {
    collect_divisors(b->lhs, bound, out);
    collect_divisors(b->rhs, bound, out);
    if (b->op != cast::bin_op::Div) return;
    if (const auto* c = cast::as<cast::IConst>(b->rhs); c != nullptr && c->value != 0) return;
    if (mentions(b->rhs, bound)) {
      out.bound = true;
      return;
    }
    if (out.seen.insert(trans_exp(b->rhs)).second) out.exps.push_back(b->rhs);
  } else if (const auto* f = cast::as<cast::Func>(e)) {
    for (const auto& a : f->args) collect_divisors(a, bound, out);
  }
}

void collect_divisors(const cast::pure_form& pf, std::vector<std::string>& bound, divisors& out) {
  std::visit(
      [&](const auto& n) {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, cast::BinRel>) {
          collect_divisors(n.lhs, bound, out);
          collect_divisors(n.rhs, bound, out);
        } else if constexpr (std::is_same_v<N, cast::PRel>) {
          for (const auto& a : n.rf.args) collect_divisors(a, bound, out);
        } else if constexpr (std::is_same_v<N, cast::PNeg>) {
          collect_divisors(n.body, bound, out);
        } else if constexpr (std::is_same_v<N, cast::PConj> || std::is_same_v<N, cast::PDisj>) {
          for (const auto& m : n.members) collect_divisors(m, bound, out);
        } else if constexpr (std::is_same_v<N, cast::PForall> || std::is_same_v<N, cast::PExists>) {
          const size_t depth = bound.size();
          for (const auto& v : n.vars) bound.push_back(v.name);
          collect_divisors(n.body, bound, out);
          bound.resize(depth);
        } else {
          static_assert(std::is_same_v<N, cast::BConst>);
        }
      },
      pf->v);
}

divisors divisors_of(const std::vector<cast::pure_form>& pfs) {
  divisors out;
  std::vector<std::string> bound;
  for (const auto& pf : pfs) collect_divisors(pf, bound, out);
  return out;
}

// Every divisor compared with 0 by `rel` (raw nodes: the builders would fold
// and reorder).
std::vector<cast::pure_form> compared_with_zero(const divisors& ds, cast::bin_rel rel) {
  std::vector<cast::pure_form> ms;
  for (const auto& d : ds.exps)
    ms.push_back(normalize::raw::binrel(rel, d, cast::mk_iconst(0), globals::no_pos()));
  return ms;
}

cast::pure_form all_defined(const divisors& ds) {
  return normalize::raw::pconj(compared_with_zero(ds, cast::bin_rel::Ne), globals::no_pos());
}

cast::pure_form some_zero(const divisors& ds) {
  return normalize::raw::pdisj(compared_with_zero(ds, cast::bin_rel::Eq), globals::no_pos());
}

globals::mvl status_of(globals::mvl r) {
  return r;
}
globals::mvl status_of(const std::pair<globals::mvl, z3m::model>& r) {
  return r.first;
}

// Asks `ask_one` (a satisfiability query, with or without a model) so that
// a Sat rests on a model where every quotient has a value, and anything
// but that or an unsat in the solver's own reading is Unknown.
template <class Ask>
auto ask_with_quotients_defined(const std::vector<cast::pure_form>& pfs, Ask&& ask_one) {
  using answer_t = decltype(ask_one(pfs));
  const divisors ds = divisors_of(pfs);
  if (ds.exps.empty() && !ds.bound) return ask_one(pfs);
  if (!ds.bound) {
    std::vector<cast::pure_form> defined = pfs;
    defined.push_back(all_defined(ds));
    answer_t r = ask_one(defined);
    if (status_of(r) == globals::mvl::MvlTrue) return r;
  }
  const globals::mvl s =
      ask_sat(pfs) == globals::mvl::MvlFalse ? globals::mvl::MvlFalse : globals::mvl::MvlUnkn;
  if constexpr (std::is_same_v<answer_t, globals::mvl>)
    return s;
  else
    return answer_t{s, {}};
}

}  // namespace

globals::mvl check_sat_conj(const std::vector<cast::pure_form>& pfs) {
  return ask_with_quotients_defined(pfs, ask_sat);
}

globals::mvl check_imply(const cast::pure_form& lhs, const cast::pure_form& rhs) {
  return debug::trace_2(
      "check_imply (z3bin)", cast::pr_pf, cast::pr_pf, globals::pr_mvl, lhs, rhs, [&] {
        cast::pure_form neg_rhs = cast::mk_pneg(rhs);
        globals::mvl r = globals::neg_mvl(check_sat_conj({lhs, neg_rhs}));
        if (r != globals::mvl::MvlTrue) return r;
        const divisors ds = divisors_of({rhs});
        if (ds.exps.empty() && !ds.bound) return r;
        if (ds.bound) return globals::mvl::MvlUnkn;
        // The top-level atoms of lhs hold only where their divisors are not 0.
        std::vector<cast::pure_form> atoms;
        for (const auto& c : cast::collect_pure_conjuncts_pf(lhs))
          if (cast::is<cast::BinRel>(c) || cast::is<cast::PRel>(c)) atoms.push_back(c);
        std::vector<cast::pure_form> guard{lhs};
        if (divisors da = divisors_of(atoms); !da.exps.empty()) guard.push_back(all_defined(da));
        guard.push_back(some_zero(ds));
        return ask_sat(guard) == globals::mvl::MvlFalse ? r : globals::mvl::MvlUnkn;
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

namespace {
std::pair<globals::mvl, z3m::model> ask_model(const std::vector<cast::pure_form>& pfs,
                                              const std::vector<globals::var>& vars);
}  // namespace

std::pair<globals::mvl, z3m::model> check_sat_and_get_model_x(
    const std::vector<cast::pure_form>& pfs, const std::vector<globals::var>& vars) {
  // A model is taken only where every quotient has a value.
  return ask_with_quotients_defined(
      pfs, [&](const std::vector<cast::pure_form>& q) { return ask_model(q, vars); });
}

namespace {
std::pair<globals::mvl, z3m::model> ask_model(const std::vector<cast::pure_form>& pfs,
                                              const std::vector<globals::var>& vars) {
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
}  // namespace

void reset_stats() {
  discarded_lines = 0;
}

void append_stats(std::vector<std::string>& lines) {
  lines.push_back("   - Z3 stray lines discarded: " + lib::pr_int(discarded_lines));
}

}  // namespace z3bin
