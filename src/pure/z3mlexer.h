// Tokens of the solver's answers to model queries.
//
// At each position the longest match wins; between matches of equal length
// the earlier kind below wins, so "sat" is a keyword, "satx" an identifier
// and "Z3EOF" the end. A "-" is always a token of its own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/errors.h"

namespace z3mlexer {

enum class tok_kind : uint8_t {
  // keywords
  MODEL,
  SAT,
  UNSAT,
  UNKNOWN,
  ERROR,
  DEFINE_FUN,
  TO_INT,
  INT,
  REAL,
  // punctuation
  LPAREN,
  RPAREN,
  STAR,
  SLASH,
  MINUS,
  // the word "Z3EOF" or the end of the text
  END,
  NUMERAL,
  DECIMAL,
  IDENT,
  STRING,
  // any other run of symbol characters; only given by `skip_token`
  OTHER,
};

struct token {
  tok_kind kind = tok_kind::END;
  int64_t num = 0;   // NUMERAL
  double dec = 0.0;  // DECIMAL
  std::string text;  // IDENT, STRING, OTHER: the value; otherwise the matched text
};

// The text being read and the position reached.
struct lexbuf {
  std::string text;
  size_t pos = 0;
  explicit lexbuf(std::string t) : text(std::move(t)) {}
};

// An unterminated string or a bad escape in one.
class SyntaxError : public globals::SystemError {
 public:
  using globals::SystemError::SystemError;
};

// The next token. A character that starts no token and a numeral too large
// for an integer throw globals::Failure.
token tokenizer(lexbuf& lb);

// The rest of a string whose opening double quote has been read, collected
// in `buf`: the STRING token once the closing quote is read.
token read_str(std::string& buf, lexbuf& lb);

// A lenient reading used to step over model entries that are not read (the
// relations and functions the solver lists besides the variables): "(" and
// ")", strings, quoted symbols (as IDENT), the end of the text (END), and
// any other run of characters up to a blank, a parenthesis or a quote (OTHER).
token skip_token(lexbuf& lb);

std::string pr_token(const token& t);

}  // namespace z3mlexer
