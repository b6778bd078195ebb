// The lexer of the input language: a longest-match scanner that turns the
// characters of one source file into located tokens, produced one at a time as
// the parser asks for them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/errors.h"
#include "core/globals.h"
#include "frontend/syntax/token.h"

namespace lexer {

// A location: the source range of a piece of text. Both ends carry the file.
using location = globals::pos;

// The lexer's errors and warnings, in this order.
enum class error_kind : uint8_t {
  CommentNotTerminated,
  StringNotTerminated,
  CommentStart,   // warning only
  CommentNotEnd,  // warning only
  IllegalCharacter,
  IllegalEscape,
  LiteralOverflow,
};

struct error {
  error_kind k;
  // IllegalCharacter: the character; IllegalEscape: the escaped text;
  // LiteralOverflow: the integer type name.
  std::string arg;
};

// The message of a lexer error, e.g. "Illegal character (\\')".
std::string error_message(const error& e);

// A character escaped as in a character literal of the input's own syntax:
// apostrophe and backslash preceded by a backslash, \n \t \r \b, printable
// characters as themselves, every other byte as a backslash and three digits.
std::string escape_char(unsigned char c);

// An error raised together with the location at which it happened, by the
// lexer (lexical errors) and by the parser (grammar errors). The parse entry
// turns it into the "Syntax error!" report; it never leaves the reader.
class LocatedError : public globals::SystemError {
 public:
  LocatedError(std::string msg, location loc) : globals::SystemError(std::move(msg)), loc_(loc) {}
  const location& loc() const { return loc_; }

 private:
  location loc_;
};

// How a location is shown in warnings: "File: f.ss. Line/Column: 3:4-3:6".
std::string pr_location(const location& loc);

// Receives each warning line (without its final line break).
using warning_sink = std::function<void(const std::string&)>;

// Writes the warning and a line break on standard error and flushes.
void warn_to_stderr(const std::string& line);

using located_token = token::located_token;

// Whether the text is a keyword of the fixed table.
bool is_keyword(std::string_view text);

// One token stream over the whole text of one file. The text must outlive
// the stream. Tokens are scanned on request; after the end of the input every
// request yields EOF again.
class Lexer {
 public:
  Lexer(std::string_view text, std::string_view file_name, warning_sink warn = warn_to_stderr);

  // Scans and returns the next token (blanks and comments skipped).
  located_token next();

 private:
  static void reserve_names_of(std::string_view text);
  struct point {
    int64_t line = 1;
    int64_t line_start = 0;
    int64_t offset = 0;
  };

  globals::lexpos mk_pos(const point& p) const;
  location loc_of(const point& a, const point& b) const;
  [[noreturn]] void fail(error e, const location& loc) const;
  void warn(error e, const location& loc) const;

  int peek(int64_t ahead = 0) const;
  bool at_newline(int64_t at, int64_t* len) const;
  void newline(int64_t len);
  void block_comment();
  located_token scan_int(const point& start);
  located_token scan_ident(const point& start);
  located_token scan_string(const point& start);
  located_token symbol(const point& start, int64_t len, token::kind k);

  std::string_view text_;
  globals::iname file_;
  warning_sink warn_;
  point cur_;
  location last_;  // the previous token's location
  int comment_depth_ = 0;
};

// Whether the byte may start an identifier, and whether it may continue one.
bool is_ident_start(unsigned char c);
bool is_ident_char(unsigned char c);

}  // namespace lexer
