// Export of a core program in the input syntax of the Cyclist prover, as two
// files beside the source: NAME.tst with the entailments to prove and
// NAME.defs with the inductive definitions. Existentially bound variables get
// no quantifier; each of their occurrences is marked with a prime.
//
// Functions that write variables take the existential variables in scope
// (compared by name). A construct without a form in this syntax is a fatal
// error (globals::FatalError).
#pragma once

#include <string>
#include <vector>

#include "core/cast/types.h"

namespace cyclist {

using evars = std::vector<cast::var>;

std::string dump_var(const evars& ex, const cast::var& v);
std::string dump_vars(const evars& ex, const std::vector<cast::var>& vs);  // joined by ","
std::string dump_lterm(const evars& ex, const cast::lterm& lt);
std::string dump_exp(const evars& ex, const cast::exp& e);
std::string dump_exps(const evars& ex, const std::vector<cast::exp>& es);  // joined by ","
std::string dump_brel(cast::bin_rel r);
std::string dump_rf(const evars& ex, const cast::rform& rf);
std::string dump_pf(const evars& ex, const cast::pure_form& pf);
std::string dump_df(const evars& ex, const cast::data_form& df);
std::string dump_vf(const evars& ex, const cast::view_form& vf);
std::string dump_ha(const evars& ex, const cast::heap_atom& ha);
std::string dump_hf(const evars& ex, const cast::heap_form& hf);
std::string dump_f(const evars& ex, const cast::formula& f);
std::string dump_vdefn(const cast::view_defn& vd);
std::string dump_entail(const cast::entailment& ent);  // lhs " |- " rhs

// The text of the ".tst" file: the entailment checks, other commands skipped.
std::string dump_all_entails(const cast::program& prog);
// The text of the ".defs" file: the predicate definitions.
std::string dump_all_vdefns(const cast::program& prog);

// The two file names: the program's name followed by ".tst" and ".defs".
std::string tst_file_name(const cast::program& prog);
std::string defs_file_name(const cast::program& prog);

// Writes both files, each text followed by a line break. Both texts are built
// before either file is touched, so a refused construct leaves both files as
// they were.
void export_prog(const cast::program& prog);

}  // namespace cyclist
