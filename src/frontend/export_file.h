// What the three program writers share: the spellings they have in common,
// joining printed parts, the layout of a whole program, and putting a
// finished text into a file without ever leaving a half-written one.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/cast/types.h"

namespace export_file {

// The printed elements joined by `sep`; the empty text for no element.
template <class T, class P>
std::string join(const std::vector<T>& l, const std::string& sep, P&& pr) {
  std::string out;
  bool first = true;
  for (const auto& x : l) {
    if (!first) out += sep;
    out += pr(x);
    first = false;
  }
  return out;
}

// Decimal digits of |n|, without a sign; correct for the least int64_t too.
std::string pr_magnitude(int64_t n);

// Spellings the writers agree on: "int", "node", "TVar_3"; "+", "-", "*",
// "/"; "max", "min", "abs"; "<", "<=", ">", ">=", "=", "!=".
std::string pr_typ(const globals::typ& t);
std::string pr_bin_op(cast::bin_op op);
std::string pr_brel(cast::bin_rel r);

// A linear term in infix form: "x + 2 \* y - 3", "-x", "5" (a lone
// constant). `pr_var` writes a variable.
template <class PV>
std::string pr_lterm_infix(const cast::lterm& lt, PV&& pr_var) {
  if (lt.terms.empty()) return std::to_string(lt.constant);
  std::string out;
  bool first = true;
  for (const auto& t : lt.terms) {
    const bool neg = t.coef < 0;
    if (first)
      out += neg ? "-" : "";
    else
      out += neg ? " - " : " + ";
    const bool unit = t.coef == 1 || t.coef == -1;
    out += unit ? pr_var(t.v) : pr_magnitude(t.coef) + " \\* " + pr_var(t.v);
    first = false;
  }
  if (lt.constant > 0) out += " + " + std::to_string(lt.constant);
  if (lt.constant < 0) out += " - " + pr_magnitude(lt.constant);
  return out;
}

// Data definitions, predicate definitions and the commands that have a form,
// each section joined by an empty line and the sections separated by one.
// Built in file order, so the first refused construct in the file is the one
// reported.
template <class PD, class PV, class HasForm, class PC>
std::string pr_prog_sections(const cast::program& prog, PD&& pr_ddefn, PV&& pr_vdefn,
                             HasForm&& has_form, PC&& pr_command) {
  std::string ddefns = join(prog.prog_data_defns, "\n\n", pr_ddefn);
  std::string vdefns = join(prog.prog_view_defns, "\n\n", pr_vdefn);
  std::vector<cast::command> cmds;
  for (const auto& c : prog.prog_commands)
    if (has_form(c)) cmds.push_back(c);
  std::string commands = join(cmds, "\n\n", pr_command);
  return ddefns + "\n\n" + vdefns + "\n\n" + commands;
}

// Writes `make_text()` and a line break to `file` (blanks around the name are
// ignored), announcing the start (`start_msg` followed by the name and "...")
// and the end (`done_msg`). A blank name is a fatal error with `no_file_msg`.
// The text is built before the file is touched, so a refused construct
// leaves an existing file as it was.
void write_prog(const std::string& file, const std::string& no_file_msg,
                const std::string& start_msg, const std::string& done_msg,
                const std::function<std::string()>& make_text);

// Replaces the content of `path` by `text`. The text goes to a new file in the
// same folder first, which is then renamed over the target, so the target
// holds either its old content or the whole new one. A new file gets
// permissions 0666 before the file-creation mask; an existing one keeps its
// permissions, and a symbolic link is written through. A target that is no
// regular file (a device, a pipe) is written in place.
//
// Nothing is destroyed: a target that is one of the run's source files (the
// same file, whatever its name) is refused with a fatal error; an existing
// target the user may not write is refused as a shell redirection would
// refuse it, even when the folder would let it be replaced; the temporary
// file never outlives the call (a stop signal included). Throws
// globals::Failure with "path: reason" when a file cannot be written.
void write_whole(const std::string& path, const std::string& text);

// The same for several files at once, all or none: every text is written to
// its temporary file before any target is touched, and when one of them
// cannot be written (or a rename fails) every target keeps its old content.
void write_all_or_none(const std::vector<std::pair<std::string, std::string>>& files);

}  // namespace export_file
