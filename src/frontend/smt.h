// Export of a core program as SMT-LIB text in its separation-logic dialect:
// data structures become sorts and field functions, predicates functions
// returning a heap ("Space"), and each entailment check a pair of assertions
// and a "(check-sat)" inside its own push/pop scope.
//
// The dump_ functions only build text; a construct the dialect cannot express
// is a fatal error (globals::FatalError).
#pragma once

#include <string>
#include <vector>

#include "core/cast/types.h"

namespace smt {

std::string dump_typ(const globals::typ& t);
std::string dump_var(const cast::var& v);
// "(?x int) (?y node)": the declarations of quantified or parameter variables.
std::string dump_var_defns(const std::vector<cast::var>& vs);
std::string dump_bin_op(cast::bin_op op);
std::string dump_lterm(const cast::lterm& lt);
std::string dump_func(cast::func f);
std::string dump_exp(const cast::exp& e);
std::string dump_exps(const std::vector<cast::exp>& es);
std::string dump_brel(cast::bin_rel r);
std::string dump_rf(const cast::rform& rf);
std::string dump_pf(const cast::pure_form& pf);
std::string dump_df(const cast::data_form& df);
std::string dump_vf(const cast::view_form& vf);
std::string dump_ha(const cast::heap_atom& ha);
std::string dump_hf(const cast::heap_form& hf);
std::string dump_f(const cast::formula& f);
std::string dump_ddefn(const cast::data_defn& dd);
std::string dump_vdefn(const cast::view_defn& vd);
// The scoped check of one entailment: push, the two assertions, check-sat, pop.
std::string dump_entail(const cast::entailment& ent);
// An entailment check with its heading; any other command is refused.
std::string dump_command(const cast::command& cmd);
// Whether a command is written at all: only entailment checks have a form;
// the others (expectations, inference, ...) are left out of the file.
bool has_form(const cast::command& cmd);
// Data definitions, predicate definitions and the commands that have a form,
// the three sections separated by an empty line.
std::string dump_prog(const cast::program& prog);

// Writes dump_prog and a line break to `file` (blanks around the name are
// ignored). The whole text is built before the file is touched, so a refused
// construct leaves an existing file as it was.
void export_prog(const cast::program& prog, const std::string& file);

}  // namespace smt
