// Reading one source file into an input program.
//
// `parse_program` runs a top-down reader of our own over the lazily scanned
// token stream: one function per grammar entry, and the entry `term` as one
// table of thirteen precedence levels (see parser.cpp). Errors:
// - a lexical or grammar error throws globals::FatalError with the
//   "Syntax error!" report (message, file, line and column);
// - a term of the wrong kind throws globals::FatalError with the
//   "syntax error: position: ..." message of get_exp / get_form;
// - nesting deeper than `max_nesting` is a grammar error, never a stack
//   overflow.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/globals.h"
#include "frontend/syntax/iast.h"
#include "frontend/syntax/lexer.h"

namespace parser {

// The value of every rule of the entry `term`: a bare variable, an
// expression or a formula (exactly one is set), with its source range.
struct untyped_term {
  std::optional<globals::var> ut_var;
  std::optional<iast::exp> ut_exp;
  std::optional<iast::formula> ut_form;
  globals::pos ut_pos;
};

// The position of a location of the reader (the same range).
inline globals::pos get_pos(const lexer::location& loc) {
  return loc;
}

untyped_term create_var(globals::var v, const globals::pos& p);
untyped_term create_exp(iast::exp e);
untyped_term create_form(iast::formula f);

// A bare variable becomes the variable expression; a formula is an error.
iast::exp get_exp(const untyped_term& t);
// A bare variable becomes a boolean variable; an expression is an error.
iast::formula get_form(const untyped_term& t);

// The built-in data types that stand for points-to atoms written without a
// type name: "node_" n with the n fields "field_" n "_" i, each pointing to the
// type itself.
std::string mk_str_default_data(int64_t n);
std::vector<std::pair<globals::typ, std::string>> mk_data_fields(
    std::vector<std::pair<globals::typ, std::string>> acc, int64_t i, int64_t n,
    const std::string& name);
// Appends the built-in type `name` with n fields to `builtins` unless a
// definition of that name is already there.
void update_builtin_data_defn(std::vector<iast::data_defn>& builtins, const std::string& name,
                              int64_t n);

// How deeply terms may nest (parentheses, prefix operators, chains of
// operators): deeper input is refused with a syntax error.
inline constexpr int max_nesting = 1000;

// Reads the text of one file. `file_name` becomes the program's name and the
// file of every position. Each file starts with no built-in data types: the
// program lists those that its own points-to atoms registered.
iast::program parse_program(std::string_view file_name, std::string_view text,
                            const lexer::warning_sink& warn = lexer::warn_to_stderr);

// The largest source file read, in bytes: past it (an endless device or pipe,
// a file that keeps growing) the run ends with an error naming the file
// instead of running out of memory.
inline int64_t max_source_bytes = int64_t{1} << 30;

// The whole text of the named file. A regular file or a pipe is read up to
// `max_source_bytes`; anything else (a device such as /dev/zero, a socket)
// is refused without reading, and so is a longer text: both with a fatal
// error naming the file. A file that cannot be opened or read throws
// globals::Failure.
std::string read_source(const std::string& file_name);

// Reads the named file and parses it. A file that cannot be read throws
// globals::Failure.
iast::program parse_file(const std::string& file_name,
                         const lexer::warning_sink& warn = lexer::warn_to_stderr);

}  // namespace parser
