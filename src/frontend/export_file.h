// What the three program writers share: the spellings they have in common,
// joining printed parts, the layout of a whole program, and the announced
// writing of one program file.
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

// Types as the program exports spell them: "int", "bool", "node", "TVar_3".
std::string pr_typ(const globals::typ& t);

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
// leaves an existing file as it was; the file itself is replaced as
// `file_write::write_whole` does.
void write_prog(const std::string& file, const std::string& no_file_msg,
                const std::string& start_msg, const std::string& done_msg,
                const std::function<std::string()>& make_text);

}  // namespace export_file
