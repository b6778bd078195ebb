/*
 * Spells core types for the program exports and writes one announced program file after the text
 * has been built.
 */
#include "frontend/export_file.h"

#include <string>

#include "core/cast/printers.h"
#include "core/debug.h"
#include "core/file_write.h"
#include "core/globals.h"
#include "core/lib.h"

namespace export_file {

// A data type is spelled by its own name and a type variable by TVar_ and its number, so tvar 3
// gives TVar_3.
std::string pr_typ(const globals::typ& t) {
  switch (t.kind) {
    case globals::typ_kind::Int:
      return "int";
    case globals::typ_kind::Bool:
      return "bool";
    case globals::typ_kind::TUnk:
      return "TUnk";
    case globals::typ_kind::Void:
      return "void";
    case globals::typ_kind::Null:
      return "null";
    case globals::typ_kind::TData:
      return t.data_name;
    case globals::typ_kind::TVar:
      return "TVar_" + std::to_string(t.tvar);
  }
  // Reached only for a kind outside the listed enumerators, which gives the empty text.
  return "";
}

void write_prog(const std::string& file, const std::string& no_file_msg,
                const std::string& start_msg, const std::string& done_msg,
                const std::function<std::string()>& make_text) {
  // The name is trimmed before the blank test, so "  " is rejected and " out.smt " writes out.smt.
  const std::string name = lib::trim(file);
  if (name.empty()) globals::error(no_file_msg);
  debug::pprint(start_msg + name + "...");
  // make_text runs only after the name has been accepted.
  file_write::write_whole(name, make_text() + "\n");
  debug::pprint(done_msg);
}

}  // namespace export_file
