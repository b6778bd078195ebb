// The Z3 solver link: the SMT-LIB 2 text of pure formulas and query scripts,
// and the one long-lived solver process that answers them.
//
// Every sort is Int: booleans and pointers reach the solver as integers and
// null is 0. A name that is not a plain SMT-LIB symbol (x', été, let) is
// written quoted as |name|; a relation without arguments is its bare name. A
// name the solver would misread (a helper function's, as) is written with a
// "#" added (z3m::solver_symbol).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/cast/types.h"
#include "core/globals.h"
#include "pure/process.h"
#include "pure/z3m.h"

namespace z3bin {

// ---- SMT-LIB text -------------------------------------------------------------

std::string trans_int(int64_t n);
std::string trans_bool(bool b);
std::string trans_typ(const globals::typ& t);
std::string trans_bin_op(cast::bin_op op);
std::string trans_func(cast::func f);
// The name, quoted when it is not a plain symbol.
std::string trans_var(const globals::var& v);
std::vector<std::string> trans_vars(const std::vector<globals::var>& vs);
std::string trans_exp(const cast::exp& e);  // traced as "trans_exp (z3bin)"
std::string trans_exp_x(const cast::exp& e);
std::string trans_pf(const cast::pure_form& pf);  // traced as "trans_pf (z3bin)"
std::string trans_pf_x(const cast::pure_form& pf);
std::string define_func(cast::func f);
std::string mk_assert(const cast::pure_form& pf);
// Declarations, function definitions, relation declarations and assertions
// of the formulas; `extra` variables are declared too. Traced as "mk_input".
std::string mk_input(const std::vector<cast::pure_form>& pfs,
                     const std::vector<globals::var>& extra = {});
std::string mk_input_x(const std::vector<cast::pure_form>& pfs,
                       const std::vector<globals::var>& extra = {});

// The line that makes the solver print the end marker after its answer.
inline constexpr const char* Z3EOF = "Z3EOF";
std::string end_marker_line();
// The script of a satisfiability query of the conjunction of the formulas.
std::string mk_sat_script(const std::vector<cast::pure_form>& pfs);
// The script of a model query; every variable asked for is declared.
std::string mk_model_script(const std::vector<cast::pure_form>& pfs,
                            const std::vector<globals::var>& vars);

// The lines the solver echoes around its answer to exchange `n`: "Z3BEGIN n"
// before it and "Z3EOF n" after it.
std::string begin_marker(int64_t n);
std::string end_marker(int64_t n);
// A script of mk_sat_script or mk_model_script as exchange `n` sends it: its
// plain end-marker line replaced by the numbered one, and the begin marker
// echoed first.
std::string mk_exchange_script(const std::string& script, int64_t n);

// ---- the connection ---------------------------------------------------------------

// The program executed when the solver starts ("z3", found through PATH).
std::string& solver_path();
// The solver's record; not started until the first query.
process::process& solver_proc();

// ---- staying in step with a solver that misbehaves --------------------------------
// The solver's own time limit ("-t:5000") bounds only a healthy solver. Each
// exchange therefore has a wall-clock bound of its own and a bound on the
// size of the answer; past either the solver is killed, the query answers
// MvlUnkn (no model) and the next query starts a new solver.
inline double exchange_seconds = 10.0;
inline size_t max_answer_bytes = size_t{16} << 20;
// Failed exchanges (time-outs, garbage, deaths) after which the run ends with
// an error instead of starting a new solver for every query. Answers given in
// between forgive the failures only when there are this many in a row: a
// solver that answers once after each restart and then hangs is no working
// solver. The first failure of a solver right after its start is reported on
// standard error.
inline int max_failed_exchanges = 3;
// An answer bracket that holds more than one status line has a line of some
// earlier exchange in it: the query is asked again, up to this many times,
// once the solver has been quiet for `resync_seconds` (doubled at each
// resend), so that late lines arrive and are thrown away first.
inline int max_resends = 4;
inline double resync_seconds = 0.05;
// Lines the solver printed outside the bracket of the exchange being read
// (after an earlier answer's end marker, or late): thrown away, never read as
// an answer. Counted for the statistics; the driver resets it per command.
inline int64_t discarded_lines = 0;
// Zeroes `discarded_lines`; `append_stats` adds its line of the "-dd"
// statistics.
void reset_stats();
void append_stats(std::vector<std::string>& lines);

// Queries so far that got no usable answer (the solver died, hung, flooded,
// stopped reading, or answered without a status). Their MvlUnkn says nothing
// about the formula: a caller that compares the count before and after a
// query knows not to remember the answer or build on it.
int64_t failed_queries();
// Forgets the failures counted so far (tests; a new run).
void reset_health();

void start_prover();
void send_config(const process::process& p, const std::string& text);
void stop_prover();
void restart_prover();
void send_input(const process::process& p, const std::string& text);
// How a solver process shows in traces: always "Z3".
std::string pr_in(const process::process& p);
// The trimmed answer lines up to and including the end-marker line, joined
// by "\n"; the lines read so far when the output ends first.
std::string read_output(const process::process& p);
std::string read_output_x(const process::process& p);
std::string read_all_output(const process::process& p);

// The first line that is exactly "sat", "unsat" or "unknown" (letters in
// any case) decides; error lines never do. No such line: MvlUnkn.
globals::mvl parse_sat_status(const std::string& answer);
globals::mvl parse_sat_status_x(const std::string& answer);

globals::mvl check_sat(const cast::pure_form& pf);
globals::mvl check_sat_conj(const std::vector<cast::pure_form>& pfs);
// The conjuncts of the query without the disequalities that a variable of
// their own satisfies (a variable met nowhere else); equisatisfiable. The
// formulas themselves when there is none.
std::vector<cast::pure_form> drop_free_disequalities(const std::vector<cast::pure_form>& pfs);
// Validity of lhs -> rhs: lhs & !rhs unsatisfiable. Traced as "check_imply (z3bin)".
globals::mvl check_imply(const cast::pure_form& lhs, const cast::pure_form& rhs);
// Traced as "check_sat_and_get_model". The model is sorted by name, decreasing.
std::pair<globals::mvl, z3m::model> check_sat_and_get_model(const std::vector<cast::pure_form>& pfs,
                                                            const std::vector<globals::var>& vars);
std::pair<globals::mvl, z3m::model> check_sat_and_get_model_x(
    const std::vector<cast::pure_form>& pfs, const std::vector<globals::var>& vars);
// The pairs of a model, each "(x, 1)", joined by ", ".
std::string pr_model(const z3m::model& m);

}  // namespace z3bin
