// Tokens of the input language and their printed forms.
//
// The order of the kinds is fixed: keywords first, then symbols, then the end
// of input, then the three tokens that carry a payload.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

#include "core/errors.h"
#include "core/globals.h"

namespace token {

enum class kind : uint8_t {
  // keywords
  FALSE,
  TRUE,
  UNKNOWN,
  VALID,
  INVALID,
  CHECKENTAIL,
  CHECKSAT,
  PROCESSTWO,
  INFERENTAIL,
  INFERRELS,
  INFERLEMMA,
  EXPECT,
  PROCESS,
  WEAK,
  STRONG,
  APPROX,
  INDT,
  LHS,
  RHS,
  ALL,
  BASIC,
  SPLIT,
  COMBINE,
  CONVERT,
  INT,
  BOOL,
  VOID,
  DATA,
  PRED,
  LEMMA,
  EMP,
  NULL_,
  FORALL,
  EXISTS,
  MAX,
  MIN,
  ABS,
  // symbols
  METAAND,
  METAOR,
  AND,
  ANDAND,
  OR,
  OROR,
  NOT,
  DERIVE,
  STAR,
  WAND,
  QUESTION,
  SEMICOLON,
  COMMA,
  DOT,
  DOTDOT,
  COLON,
  COLONCOLON,
  ARROW,
  LT,
  GT,
  LE,
  GE,
  EQ,
  EQEQ,
  NE,
  COLONEQ,
  PLUS,
  MINUS,
  DIV,
  MULT,
  OBRACE,
  CBRACE,
  OPAREN,
  CPAREN,
  OSQUARE,
  CSQUARE,
  AT_P,
  AT_S,
  AT_U,
  EOF_,
  // with a payload
  ID,
  INT_LITER,
  STRING_LITER,
};

inline constexpr int num_kinds = static_cast<int>(kind::STRING_LITER) + 1;

// One token. `text` is the identifier of an ID and the source text of a
// literal (an integer literal without its type suffix, a string literal as
// written between the quotes); `value` is an integer literal's value and
// `str_value` a string literal's contents with its escapes resolved.
struct token {
  kind k = kind::EOF_;
  std::string text;
  int64_t value = 0;
  std::string str_value;
};

inline token mk_const(kind k) {
  return token{k, {}, 0, {}};
}
inline token mk_id(std::string name) {
  return token{kind::ID, std::move(name), 0, {}};
}
inline token mk_int(int64_t v, std::string text) {
  return token{kind::INT_LITER, std::move(text), v, {}};
}
inline token mk_string(std::string evaluated, std::string written) {
  return token{kind::STRING_LITER, std::move(written), 0, std::move(evaluated)};
}

// The printed form of a constant kind: its source text ("" for the end of
// input; the kind's name for the three payload kinds).
std::string_view kind_text(kind k);

// The kind's name as grammar errors show it: "SEMICOLON", "ID _",
// "INT_LITER (_, _)", ...
std::string_view kind_name(kind k);

// The printed form of a token: the source text of a keyword or symbol, ""
// for the end of input, the identifier, or the literal as written.
std::string to_string(const token& t);

// The token's string: "" for every constant token, the identifier, or the
// literal's source text.
std::string extract_string(const token& t);

// Tokens are matched by kind, never by keyword text.
inline bool match_keyword(std::string_view, const token&) {
  return false;
}

// Writes the token's printed form (`to_string`).
void print(std::ostream& os, const token& t);

// A token with the source range it was read from.
struct located_token {
  token tok;
  globals::pos loc;
};

// The filter between the lexer and the reader: every token the reader sees
// passes through the filter's transformer, which is the identity until
// `define_filter` replaces it. The keyword set is fixed (the table below), so
// asking the filter to add or remove a keyword changes nothing.
namespace filter {

// Yields the next token on each call; after the end of the input, EOF again.
using stream = std::function<located_token()>;
using transformer = std::function<stream(stream)>;
using keyword_pred = std::function<bool(std::string_view)>;

struct token_filter {
  // Given at creation and kept for whoever defines a transformer; the filter
  // itself never asks it.
  keyword_pred is_keyword;
  transformer transform;
};

token_filter mk(keyword_pred is_keyword);
// The stream as the current transformer makes it.
stream filter(const token_filter& f, stream s);
// Replaces the transformer t by g(t).
void define_filter(token_filter& f, const std::function<transformer(transformer)>& g);
void keyword_added(token_filter& f, std::string_view keyword);
void keyword_removed(token_filter& f, std::string_view keyword);

}  // namespace filter

// The error of the token module: a message, shown unchanged. Nothing in the
// module raises it; the reader's own errors carry a location
// (lexer::LocatedError).
namespace error {

class E : public globals::SystemError {
 public:
  using globals::SystemError::SystemError;
};

std::string to_string(const E& e);
void print(std::ostream& os, const E& e);

}  // namespace error

// The keyword table: (keyword text, token kind) in its fixed order.
struct keyword_entry {
  std::string_view text;
  kind k;
};
inline constexpr keyword_entry keyword_table[] = {
    {"checkentail", kind::CHECKENTAIL},
    {"checksat", kind::CHECKSAT},
    {"inferlemma", kind::INFERLEMMA},
    {"inferentail", kind::INFERENTAIL},
    {"inferrels", kind::INFERRELS},
    {"expect", kind::EXPECT},
    {"process", kind::PROCESS},
    {"processtwo", kind::PROCESSTWO},
    {"strong", kind::STRONG},
    {"weak", kind::WEAK},
    {"basic", kind::BASIC},
    {"approx", kind::APPROX},
    {"indt", kind::INDT},
    {"lhs", kind::LHS},
    {"rhs", kind::RHS},
    {"all", kind::ALL},
    {"split", kind::SPLIT},
    {"combine", kind::COMBINE},
    {"convert", kind::CONVERT},
    {"pred", kind::PRED},
    {"data", kind::DATA},
    {"lemma", kind::LEMMA},
    {"emp", kind::EMP},
    {"exists", kind::EXISTS},
    {"false", kind::FALSE},
    {"forall", kind::FORALL},
    {"bool", kind::BOOL},
    {"void", kind::VOID},
    {"int", kind::INT},
    {"null", kind::NULL_},
    {"nil", kind::NULL_},
    {"true", kind::TRUE},
    {"false", kind::FALSE},
    {"unknown", kind::UNKNOWN},
    {"valid", kind::VALID},
    {"invalid", kind::INVALID},
    {"max", kind::MAX},
    {"min", kind::MIN},
    {"abs", kind::ABS},
};

}  // namespace token
