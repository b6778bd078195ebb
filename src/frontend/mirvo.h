// Export of a core program in the input syntax of the Mirvo entailment
// checker: data declarations, predicates over a distinguished "self" pointer
// (the first parameter) and one "checkentail" line per entailment check.
//
// The dump_ functions only build text; a construct without a form in this
// syntax is a fatal error (globals::FatalError).
#pragma once

#include <string>
#include <vector>

#include "core/cast/types.h"

namespace mirvo {

std::string dump_typ(const globals::typ& t);
// The name; "len" and "par" are reserved there and get "_nv" appended.
std::string dump_var(const cast::var& v);
std::string dump_bin_op(cast::bin_op op);
std::string dump_lterm(const cast::lterm& lt);
std::string dump_func(cast::func f);
std::string dump_exp(const cast::exp& e);
std::string dump_exps(const std::vector<cast::exp>& es);  // joined by ", "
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
std::string dump_entail(const cast::entailment& ent);  // lhs " |- " rhs
// "checkentail ...." for an entailment check; any other command is refused.
std::string dump_command(const cast::command& cmd);
// Whether a command is written at all: only entailment checks have a form;
// the others (expectations, inference, ...) are left out of the file.
bool has_form(const cast::command& cmd);
std::string dump_prog(const cast::program& prog);

// Writes dump_prog and a line break to `file` (blanks around the name are
// ignored). The whole text is built before the file is touched, so a refused
// construct leaves an existing file as it was.
void export_prog(const cast::program& prog, const std::string& file);

}  // namespace mirvo
