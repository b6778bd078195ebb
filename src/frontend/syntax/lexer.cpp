/*
 * Turns source text into located tokens one at a time: each call to Lexer::next skips blanks,
 * newlines and comments, then dispatches on the next one to three bytes to a fixed symbol or to
 * the scanners for numbers, identifiers and strings. The cursor `cur_` holds the byte offset, line
 * number and line-start offset from which every position is made, and each scanner moves it past
 * what it reads. Malformed input throws a LocatedError through fail, while odd but accepted input
 * is reported through warn to the optional warning sink. Constructing a Lexer reserves the text's
 * underscore-bearing words with globals before any token is read.
 */
#include "frontend/syntax/lexer.h"

#include <algorithm>
#include <array>
#include <iostream>
#include <limits>
#include <string_view>
#include <unordered_map>

namespace lexer {

namespace {

// The keyword lookup: one hash probe per identifier. Built once.
const std::unordered_map<std::string_view, token::kind>& keywords() {
  // The map is allocated once and never destroyed, so it stays usable during static destruction;
  // 100 buckets are reserved up front. Its keys are the string views of token::keyword_table, so
  // lookups copy nothing.
  static const auto* table = [] {
    auto* m = new std::unordered_map<std::string_view, token::kind>(100);
    for (const auto& e : token::keyword_table) m->emplace(e.text, e.k);
    return m;
  }();
  return *table;
}

}  // namespace

bool is_keyword(std::string_view text) {
  return keywords().count(text) != 0;
}

namespace {

bool is_digit(int c) {
  return c >= '0' && c <= '9';
}
bool is_hex(int c) {
  return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool is_oct(int c) {
  return c >= '0' && c <= '7';
}
bool is_bin(int c) {
  return c == '0' || c == '1';
}
bool is_letter(int c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
int digit_value(int c) {
  // Meaningful only for a byte that is_hex accepts; any other byte falls through to the upper-case
  // formula.
  if (is_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

}  // namespace

bool is_ident_start(unsigned char c) {
  // Besides letters and '_', bytes 223 to 246 and 248 upward may start an identifier.
  // is_ident_char also admits 192 to 214 and 216 to 222, but only after the first character.
  // Digits never start one, so a leading digit always goes to scan_int.
  return is_letter(c) || c == '_' || (c >= 223 && c <= 246) || c >= 248;
}

bool is_ident_char(unsigned char c) {
  return is_letter(c) || is_digit(c) || c == '_' || (c >= 192 && c <= 214) ||
         (c >= 216 && c <= 246) || c >= 248;
}

// Used for the IllegalCharacter message: a printable byte shows as itself, the listed control
// characters as their C-style escapes, and any other byte as a backslash followed by three decimal
// digits.
std::string escape_char(unsigned char c) {
  switch (c) {
    case '\'':
      return "\\'";
    case '\\':
      return "\\\\";
    case '\n':
      return "\\n";
    case '\t':
      return "\\t";
    case '\r':
      return "\\r";
    case '\b':
      return "\\b";
    default:
      break;
  }
  if (c >= 32 && c <= 126) return std::string(1, static_cast<char>(c));
  char buf[8];
  buf[0] = '\\';
  // Hundreds, tens and units in turn, so byte 7 gives "\007" and byte 200 gives "\200".
  buf[1] = static_cast<char>('0' + c / 100);
  buf[2] = static_cast<char>('0' + (c / 10) % 10);
  buf[3] = static_cast<char>('0' + c % 10);
  return std::string(buf, 4);
}

std::string error_message(const error& e) {
  switch (e.k) {
    case error_kind::CommentNotTerminated:
      return "Comment not terminated";
    case error_kind::StringNotTerminated:
      return "String literal not terminated";
    case error_kind::CommentStart:
      return "this is the start of a comment";
    case error_kind::CommentNotEnd:
      return "this is not the end of a comment";
    case error_kind::IllegalCharacter:
      return "Illegal character (" + e.arg + ")";
    case error_kind::IllegalEscape:
      return "Illegal backslash escape in string or character (" + e.arg + ")";
    case error_kind::LiteralOverflow:
      return "Integer literal exceeds the range of representable integers of type " + e.arg;
  }
  // Reached only for a value outside the listed kinds, which gives an empty message.
  return {};
}

std::string pr_location(const location& loc) {
  return "File: " + loc.start.file_name() + ". Line/Column: " + globals::pr_pos(loc);
}

void warn_to_stderr(const std::string& line) {
  std::cerr << line << '\n';
  std::cerr.flush();
}

Lexer::Lexer(std::string_view text, std::string_view file_name, warning_sink warn)
    : text_(text), file_(file_name), warn_(std::move(warn)) {
  // Positions hold 32-bit offsets.
  if (text.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
    globals::error(std::string(file_name) + ": longer than " +
                   std::to_string(std::numeric_limits<int32_t>::max()) +
                   " bytes, the most a source file may have");
  // last_ starts as an empty location at the beginning of the text, so an unterminated comment
  // before the first token still has a start to report.
  last_ = loc_of(cur_, cur_);
  // This runs before any token is scanned, because scanning "_" already mints a name.
  reserve_names_of(text);
}

// The reader mints names while it reads (`_` becomes anon_n, a shadowing
// quantifier's variable is renamed): none may equal a name written anywhere
// in the text, even after it. Every run of name characters counts, comments
// too: a number counted needlessly only moves the next name further on.
void Lexer::reserve_names_of(std::string_view text) {
  globals::name_reservation met;
  size_t i = 0;
  while (i < text.size()) {
    if (!is_ident_char(static_cast<unsigned char>(text[i]))) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < text.size() && is_ident_char(static_cast<unsigned char>(text[j]))) ++j;
    const std::string_view word = text.substr(i, j - i);
    // Only runs containing '_' are recorded; a run without one is never reserved. A run begins at
    // any identifier character, so a digit-led run such as "1_000" counts too.
    if (word.find('_') != std::string_view::npos) met.add(word);
    i = j;
  }
  globals::reserve_names(met);
}

globals::lexpos Lexer::mk_pos(const point& p) const {
  // The casts narrow to 32 bits; the constructor's length check bounds the offsets of the text
  // itself.
  return globals::lexpos{file_, static_cast<int32_t>(p.line), static_cast<int32_t>(p.line_start),
                         static_cast<int32_t>(p.offset)};
}

location Lexer::loc_of(const point& a, const point& b) const {
  return {mk_pos(a), mk_pos(b)};
}

void Lexer::fail(error e, const location& loc) const {
  // Throws instead of returning, so on that path no code after a call to fail runs.
  throw LocatedError(error_message(e), loc);
}

void Lexer::warn(error e, const location& loc) const {
  // With no sink the warning is dropped silently; otherwise the line reads "Warning: File: <name>.
  // Line/Column: <pos>: <message>".
  if (warn_) warn_("Warning: " + pr_location(loc) + ": " + error_message(e));
}

int Lexer::peek(int64_t ahead) const {
  // `ahead` is relative to the cursor and may be negative. Anything outside the text reads as -1,
  // and bytes are returned as unsigned so that values of 128 and above stay positive and never
  // collide with -1.
  int64_t i = cur_.offset + ahead;
  if (i < 0 || i >= static_cast<int64_t>(text_.size())) return -1;
  return static_cast<unsigned char>(text_[static_cast<size_t>(i)]);
}

bool Lexer::at_newline(int64_t at, int64_t* len) const {
  // "\r\n" is one newline of length 2 and a lone '\r' one of length 1, so both line-ending styles
  // give the same line numbers; `len` is written only when the result is true.
  int c = peek(at);
  if (c == '\n') {
    *len = 1;
    return true;
  }
  if (c == '\r') {
    *len = peek(at + 1) == '\n' ? 2 : 1;
    return true;
  }
  return false;
}

void Lexer::newline(int64_t len) {
  cur_.offset += len;
  cur_.line += 1;
  // Columns are measured from line_start, so it must move to the first byte of the new line.
  cur_.line_start = cur_.offset;
}

located_token Lexer::symbol(const point& start, int64_t len, token::kind k) {
  // The token spans from `start` to the byte after the symbol.
  cur_.offset += len;
  return {token::mk_const(k), loc_of(start, cur_)};
}

void Lexer::block_comment() {
  // Nested comments: the depth counts the "/*" still open inside this one.
  comment_depth_ = 0;
  for (;;) {
    int c = peek();
    int64_t nl = 0;
    // The unterminated-comment error spans from the start of the last token returned before the
    // comment to the end of the input.
    if (c < 0) fail({error_kind::CommentNotTerminated, {}}, {last_.start, mk_pos(cur_)});
    if (c == '*' && peek(1) == '/') {
      cur_.offset += 2;
      if (comment_depth_ == 0) return;
      --comment_depth_;
    } else if (c == '/' && peek(1) == '*') {
      cur_.offset += 2;
      ++comment_depth_;
    } else if (at_newline(0, &nl)) {
      // Newlines inside a comment still advance the line count, so positions after the comment
      // stay correct.
      newline(nl);
    } else {
      cur_.offset += 1;
    }
  }
}

located_token Lexer::scan_int(const point& start) {
  int64_t i = 0;
  int base = 10;
  auto digit_ok = [&](int c) {
    switch (base) {
      case 16:
        return is_hex(c);
      case 8:
        return is_oct(c);
      case 2:
        return is_bin(c);
      default:
        return is_digit(c);
    }
  };
  // A base prefix counts only when a digit of that base follows it: "0x1F" is hex, while "0x" or
  // "0o9" scans as decimal 0 and leaves the letter for the next token.
  if (peek(0) == '0') {
    int p = peek(1);
    int d = peek(2);
    if ((p == 'x' || p == 'X') && is_hex(d)) base = 16;
    if ((p == 'o' || p == 'O') && is_oct(d)) base = 8;
    if ((p == 'b' || p == 'B') && is_bin(d)) base = 2;
  }
  if (base != 10) i = 2;
  while (digit_ok(peek(i)) || peek(i) == '_') ++i;
  std::string text(text_.substr(static_cast<size_t>(cur_.offset), static_cast<size_t>(i)));
  int suffix = peek(i);
  const char* type_name = "int";
  // The suffix is consumed but only chooses the type name for the overflow message. The token's
  // value is the same with or without it, and its text leaves the suffix out.
  if (suffix == 'l' || suffix == 'L' || suffix == 'n') {
    type_name = suffix == 'l' ? "int32" : suffix == 'L' ? "int64" : "nativeint";
    ++i;
  }
  cur_.offset += i;
  location loc = loc_of(start, cur_);
  // Decimal literals go up to 2^62 - 1, the other bases up to 2^63 - 1; a
  // literal past its limit is an error at its location. Integers are
  // mathematical, so a literal means the number it writes: one in the upper
  // half of the other bases is that positive number, not a negative one
  // (every computation on it is checked, so none wraps).
  const uint64_t limit = base == 10 ? (uint64_t{1} << 62) - 1 : (uint64_t{1} << 63) - 1;
  uint64_t v = 0;
  for (size_t k = base == 10 ? 0 : 2; k < text.size(); ++k) {
    if (text[k] == '_') continue;
    uint64_t d = static_cast<uint64_t>(digit_value(static_cast<unsigned char>(text[k])));
    // Comparing v with (limit - d) / base before multiplying keeps v * base + d within limit and
    // never overflows uint64. With the decimal limit 4611686018427387903 and v =
    // 461168601842738790, d = 4 fails because (limit - 4) / 10 = 461168601842738789 < v, while d =
    // 3 passes and makes v exactly the limit.
    if (v > (limit - d) / static_cast<uint64_t>(base)) {
      fail({error_kind::LiteralOverflow, type_name}, loc);
    }
    v = v * static_cast<uint64_t>(base) + d;
  }
  // Both limits are below 2^63, so the cast to int64_t keeps the value positive.
  return {token::mk_int(static_cast<int64_t>(v), std::move(text)), loc};
}

located_token Lexer::scan_ident(const point& start) {
  // next() has already checked the first character, so scanning starts at index 1.
  int64_t i = 1;
  while (peek(i) >= 0 && is_ident_char(static_cast<unsigned char>(peek(i)))) ++i;
  // At most one trailing quote joins the word, so "x'" is a single identifier; a second quote then
  // reaches next(), which rejects it.
  if (peek(i) == '\'') ++i;
  // A dot joins the next segment to the same word only when an identifier-start character follows
  // it, so "a.b.c" is one word while "a.1" and "a." stop before the dot. Segments after a dot take
  // no quote.
  while (peek(i) == '.' && peek(i + 1) >= 0 &&
         is_ident_start(static_cast<unsigned char>(peek(i + 1)))) {
    i += 2;
    while (peek(i) >= 0 && is_ident_char(static_cast<unsigned char>(peek(i)))) ++i;
  }
  std::string_view word = text_.substr(static_cast<size_t>(cur_.offset), static_cast<size_t>(i));
  cur_.offset += i;
  location loc = loc_of(start, cur_);
  // Each lone "_" is replaced by the name globals::fresh_var_anonym_name returns, which is asked
  // for again on every occurrence.
  if (word == "_") return {token::mk_id(globals::fresh_var_anonym_name()), loc};
  const auto& kw = keywords();
  auto it = kw.find(word);
  // Keywords are matched against the whole word, dotted segments included, so a dotted word is a
  // keyword only if the table holds that exact text.
  if (it != kw.end()) return {token::mk_const(it->second), loc};
  return {token::mk_id(std::string(word)), loc};
}

located_token Lexer::scan_string(const point& start) {
  cur_.offset += 1;  // the opening quote
  // `written` keeps the text between the quotes as it appears, and `evaluated` keeps the string it
  // denotes; the quotes themselves are in neither.
  std::string written;
  std::string evaluated;
  for (;;) {
    int c = peek();
    int64_t nl = 0;
    if (c < 0) fail({error_kind::StringNotTerminated, {}}, loc_of(start, cur_));
    if (c == '"') {
      cur_.offset += 1;
      return {token::mk_string(std::move(evaluated), std::move(written)), loc_of(start, cur_)};
    }
    // A backslash before a newline continues the line: the newline and the blanks and tabs after
    // it go into `written` only. line_start follows the skipped blanks, so columns on the
    // continued line count from its first non-blank byte.
    if (c == '\\' && at_newline(1, &nl)) {
      written.append(text_.substr(static_cast<size_t>(cur_.offset), static_cast<size_t>(1 + nl)));
      newline(1 + nl);
      while (peek() == ' ' || peek() == '\t') {
        written.push_back(static_cast<char>(peek()));
        cur_.offset += 1;
        cur_.line_start = cur_.offset;
      }
      continue;
    }
    // If the backslash is the last byte of the input, this branch is skipped: the backslash is
    // stored as plain text and the next pass reports the unterminated string.
    if (c == '\\' && peek(1) >= 0) {
      int e = peek(1);
      int64_t len = 2;
      char value = 0;
      bool known = true;
      switch (e) {
        case '\\':
        case '"':
        case '\'':
        case ' ':
          value = static_cast<char>(e);
          break;
        case 'n':
          value = '\n';
          break;
        case 't':
          value = '\t';
          break;
        case 'b':
          value = '\b';
          break;
        case 'r':
          value = '\r';
          break;
        default:
          // A decimal escape needs exactly three digits and a \x escape exactly two hex digits, so
          // "\065" and "\x41" both give byte 65; anything shorter falls to the unknown case.
          if (is_digit(e) && is_digit(peek(2)) && is_digit(peek(3))) {
            value = static_cast<char>((e - '0') * 100 + (peek(2) - '0') * 10 + (peek(3) - '0'));
            len = 4;
          } else if (e == 'x' && is_hex(peek(2)) && is_hex(peek(3))) {
            value = static_cast<char>(digit_value(peek(2)) * 16 + digit_value(peek(3)));
            len = 4;
          } else {
            known = false;
          }
      }
      std::string_view piece =
          text_.substr(static_cast<size_t>(cur_.offset), static_cast<size_t>(len));
      written.append(piece);
      // An unknown escape is only warned about: both of its characters stay in `evaluated`, and
      // scanning continues after them.
      if (known) {
        evaluated.push_back(value);
        cur_.offset += len;
      } else {
        point here = cur_;
        point after = cur_;
        after.offset += 2;
        warn({error_kind::IllegalEscape, std::string(1, static_cast<char>(e))},
             loc_of(here, after));
        // The escape is kept as written; a newline after the backslash has
        // been handled above, so the second character is plain text here.
        evaluated.append(piece);
        cur_.offset += 2;
      }
      continue;
    }
    // A raw newline inside a string is allowed; it is kept in both forms and counted as a line.
    if (at_newline(0, &nl)) {
      std::string_view piece =
          text_.substr(static_cast<size_t>(cur_.offset), static_cast<size_t>(nl));
      written.append(piece);
      evaluated.append(piece);
      newline(nl);
      continue;
    }
    written.push_back(static_cast<char>(c));
    evaluated.push_back(static_cast<char>(c));
    cur_.offset += 1;
  }
}

located_token Lexer::next() {
  located_token t = [&]() -> located_token {
    using token::kind;
    for (;;) {
      point start = cur_;
      int c = peek();
      int64_t nl = 0;
      // At the end of the text every call returns EOF and still moves offset and line_start one
      // step, so the EOF token spans one position and repeated calls keep returning EOF.
      if (c < 0) {
        cur_.offset += 1;
        cur_.line_start += 1;
        return {token::mk_const(kind::EOF_), loc_of(start, cur_)};
      }
      if (at_newline(0, &nl)) {
        newline(nl);
        continue;
      }
      int c1 = peek(1);
      int c2 = peek(2);
      switch (c) {
        case ' ':
        case '\t':
        case '\f':
          cur_.offset += 1;
          continue;
        case '\'':
          // No token starts with a quote. A quote followed by a backslash is an illegal escape
          // over three bytes, and any other quote falls through to the illegal-character error;
          // quotes are accepted only at the end of an identifier.
          if (c1 == '\\' && c2 >= 0) {
            point end = cur_;
            end.offset += 3;
            fail({error_kind::IllegalEscape, std::string(1, static_cast<char>(c2))},
                 loc_of(start, end));
          }
          break;
        case '/':
          if (c1 == '*' && c2 == '/') {
            point end = cur_;
            end.offset += 3;
            warn({error_kind::CommentStart, {}}, loc_of(start, end));
            cur_.offset += 3;
            block_comment();
            continue;
          }
          if (c1 == '*') {
            cur_.offset += 2;
            block_comment();
            continue;
          }
          if (c1 == '/') {
            cur_.offset += 2;
            while (peek() >= 0 && !at_newline(0, &nl)) cur_.offset += 1;
            if (peek() >= 0) {
              newline(nl);
            } else {
              cur_.line += 1;
              cur_.line_start = cur_.offset;
            }
            continue;
          }
          // "/\" is checked before the single '/', which means division.
          if (c1 == '\\') return symbol(start, 2, kind::METAAND);
          return symbol(start, 1, kind::DIV);
        case '*':
          if (c1 == '/') {
            point end = cur_;
            end.offset += 2;
            warn({error_kind::CommentNotEnd, {}}, loc_of(start, end));
            cur_.offset += 2;
            point from = start;
            from.offset -= 1;
            return {token::mk_const(kind::STAR), loc_of(from, cur_)};
          }
          return symbol(start, 1, kind::STAR);
        case '"':
          return scan_string(start);
        case '@':
          if (c1 == 'P') return symbol(start, 2, kind::AT_P);
          if (c1 == 'S') return symbol(start, 2, kind::AT_S);
          if (c1 == 'U') return symbol(start, 2, kind::AT_U);
          break;
        case '&':
          return c1 == '&' ? symbol(start, 2, kind::ANDAND) : symbol(start, 1, kind::AND);
        case '|':
          if (c1 == '-') return symbol(start, 2, kind::DERIVE);
          if (c1 == '|') return symbol(start, 2, kind::OROR);
          return symbol(start, 1, kind::OR);
        case '\\':
          if (c1 == '/') return symbol(start, 2, kind::METAOR);
          if (c1 == '*') return symbol(start, 2, kind::MULT);
          break;
        case '{':
          return symbol(start, 1, kind::OBRACE);
        case '}':
          return symbol(start, 1, kind::CBRACE);
        case '(':
          return symbol(start, 1, kind::OPAREN);
        case ')':
          return symbol(start, 1, kind::CPAREN);
        case '[':
          return symbol(start, 1, kind::OSQUARE);
        case ']':
          return symbol(start, 1, kind::CSQUARE);
        case ':':
          if (c1 == ':') return symbol(start, 2, kind::COLONCOLON);
          if (c1 == '=') return symbol(start, 2, kind::COLONEQ);
          return symbol(start, 1, kind::COLON);
        case '-':
          // The longest match is tried first: "--*", then "->", then '-'. A "--" not followed by
          // '*' gives two MINUS tokens.
          if (c1 == '-' && c2 == '*') return symbol(start, 3, kind::WAND);
          if (c1 == '>') return symbol(start, 2, kind::ARROW);
          return symbol(start, 1, kind::MINUS);
        case '.':
          return c1 == '.' ? symbol(start, 2, kind::DOTDOT) : symbol(start, 1, kind::DOT);
        case ',':
          return symbol(start, 1, kind::COMMA);
        case ';':
          return symbol(start, 1, kind::SEMICOLON);
        case '=':
          return c1 == '=' ? symbol(start, 2, kind::EQEQ) : symbol(start, 1, kind::EQ);
        case '!':
          return c1 == '=' ? symbol(start, 2, kind::NE) : symbol(start, 1, kind::NOT);
        case '<':
          return c1 == '=' ? symbol(start, 2, kind::LE) : symbol(start, 1, kind::LT);
        case '>':
          return c1 == '=' ? symbol(start, 2, kind::GE) : symbol(start, 1, kind::GT);
        case '+':
          return symbol(start, 1, kind::PLUS);
        case '?':
          return symbol(start, 1, kind::QUESTION);
        default:
          // Only bytes that no case above made into a token reach the error below, including an
          // '@' not followed by P, S or U and a '\' not followed by '/' or '*'.
          if (is_digit(c)) return scan_int(start);
          if (is_ident_start(static_cast<unsigned char>(c))) return scan_ident(start);
          break;
      }
      point end = cur_;
      end.offset += 1;
      fail({error_kind::IllegalCharacter, escape_char(static_cast<unsigned char>(c))},
           loc_of(start, end));
    }
  }();
  // last_ keeps the location of the token just returned; an unterminated comment on the next call
  // reports from its start.
  last_ = t.loc;
  return t;
}

}  // namespace lexer
