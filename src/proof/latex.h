// Proof trees as LaTeX documents for the ebproof package: the proof core of a
// valid proof, or the whole search tree with its failed and abandoned
// branches. Every writer returns text; only the two export functions touch
// the file system, and they write a finished document in one go.
#pragma once

#include <string>
#include <vector>

#include "core/cast/types.h"
#include "proof/types.h"

namespace latex {

// Output file names, set by the command-line options and read at every
// export; empty until an option names a file.
inline std::string latex_core_file;
inline std::string latex_full_file;

// ---- identifiers -------------------------------------------------------------

// The name only; "_" followed by letters or digits becomes a subscript:
// x_1 is written x_{1}, a_b_c gives a_{b}_{c}, x_ stays x_.
std::string dump_var(const globals::var& v);
// Predicate and relation names: every "_" becomes "\_".
std::string dump_name(const std::string& name);

template <class P, class T>
std::string dump_list(P&& pr, const std::vector<T>& l, const std::string& sep = ", ") {
  std::string out;
  bool first = true;
  for (const auto& x : l) {
    if (!first) out += sep;
    out += pr(x);
    first = false;
  }
  return out;
}

// ---- expressions and formulas ----------------------------------------------------

std::string dump_lterm(const cast::lterm& lt);
std::string dump_exp(const cast::exp& e);
// Joined by ", "; one blank for no expression.
std::string dump_exps(const std::vector<cast::exp>& es);
std::string dump_rf(const cast::rform& rf);
std::string dump_pf(const cast::pure_form& pf);
std::string dump_df(const cast::data_form& df);
std::string dump_vf(const cast::view_form& vf);
std::string dump_hf(const cast::heap_form& hf);
std::string dump_f(const cast::formula& f);

// ---- goals, rules and trees -------------------------------------------------------

std::string dump_g(const proof::goal& g);
// The inference label: the rule's name, with its main formula in math mode
// for the kinds that have one.
std::string dump_rule(const proof::rule& r);
// The document of the proof core of a valid tree, or of its status alone.
std::string dump_ptree_core(const proof::proof_tree& t);
// The document of the whole search tree, whatever its status.
std::string dump_ptree(const proof::proof_tree& t);

// ---- files ---------------------------------------------------------------------------

// Writes the core document to `file`, or to latex_core_file when `file` is
// empty. A missing name is a fatal error; a file that cannot be written
// throws globals::Failure.
void export_ptcore(const std::string& file, const proof::proof_tree& t);
inline void export_ptcore(const proof::proof_tree& t) {
  export_ptcore(std::string(), t);
}
// Writes the full document to latex_full_file.
void export_ptree(const proof::proof_tree& t);

}  // namespace latex
