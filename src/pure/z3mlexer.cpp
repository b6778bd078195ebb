/*
 * Splits a solver answer into tokens. All state is held in a lexbuf whose pos each call advances
 * past the token it returns. tokenizer gives the strict tokens: strings and quoted symbols first,
 * then the longest of the keyword, punctuation, Z3EOF, numeral, decimal and identifier matches.
 * skip_token is the lenient reading for text that is only stepped over. Both readers share
 * read_str and read_quoted_symbol, and errors are thrown, never returned as tokens.
 */
#include "pure/z3mlexer.h"

#include <array>
#include <charconv>
#include <utility>

namespace z3mlexer {

namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_ident_start(char c) {
  return is_letter(c) || c == '_' || c == '!';
}
// The dot continues a name too: the solver prints names such as a.b without
// quotes.
bool is_ident_char(char c) {
  return is_ident_start(c) || is_digit(c) || c == '.';
}
bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// A keyword standing alone also matches as an identifier of the same length; it is offered first,
// so the keyword wins that tie. "Integer", being longer, wins over "Int".
constexpr std::array<std::pair<std::string_view, tok_kind>, 9> keywords{{
    {"model", tok_kind::MODEL},
    {"sat", tok_kind::SAT},
    {"unsat", tok_kind::UNSAT},
    {"unknown", tok_kind::UNKNOWN},
    {"error", tok_kind::ERROR},
    {"define-fun", tok_kind::DEFINE_FUN},
    {"to_int", tok_kind::TO_INT},
    {"Int", tok_kind::INT},
    {"Real", tok_kind::REAL},
}};

// ok tells whether c is punctuation. The END returned with ok false is only a placeholder that the
// caller drops.
tok_kind punct_kind(char c, bool& ok) {
  ok = true;
  switch (c) {
    case '(':
      return tok_kind::LPAREN;
    case ')':
      return tok_kind::RPAREN;
    case '*':
      return tok_kind::STAR;
    case '/':
      return tok_kind::SLASH;
    case '-':
      return tok_kind::MINUS;
    default:
      ok = false;
      return tok_kind::END;
  }
}

void skip_blanks(lexbuf& lb) {
  while (lb.pos < lb.text.size() && is_blank(lb.text[lb.pos])) ++lb.pos;
}

// A quoted symbol |...| starting at lb.pos: its inner text.
token read_quoted_symbol(lexbuf& lb) {
  // The first bar after the opening one closes the symbol, so its text cannot hold a bar, and "||"
  // gives an IDENT with empty text.
  size_t close = lb.text.find('|', lb.pos + 1);
  if (close == std::string::npos)
    throw globals::Failure("z3mlexer: quoted symbol is not terminated");
  token t{tok_kind::IDENT, 0, 0.0, lb.text.substr(lb.pos + 1, close - lb.pos - 1)};
  lb.pos = close + 1;
  return t;
}

}  // namespace

token read_str(std::string& buf, lexbuf& lb) {
  const std::string& s = lb.text;
  while (true) {
    if (lb.pos >= s.size()) throw SyntaxError("String is not terminated");
    char c = s[lb.pos];
    if (c == '"') {
      ++lb.pos;
      return token{tok_kind::STRING, 0, 0.0, buf};
    }
    if (c == '\\') {
      if (lb.pos + 1 >= s.size()) throw SyntaxError("Illegal string character: \\");
      char e = s[lb.pos + 1];
      char r;
      switch (e) {
        case '/':
          r = '/';
          break;
        case '\\':
          r = '\\';
          break;
        case 'b':
          r = '\b';
          break;
        case 'f':
          r = '\f';
          break;
        case 'n':
          r = '\n';
          break;
        case 'r':
          r = '\r';
          break;
        case 't':
          r = '\t';
          break;
        // Any other escaped character throws SyntaxError, a double quote or u included.
        default:
          throw SyntaxError("Illegal string character: \\");
      }
      buf += r;
      lb.pos += 2;
      continue;
    }
    // Plain text is copied in one run up to the next quote or backslash.
    size_t end = lb.pos;
    while (end < s.size() && s[end] != '"' && s[end] != '\\') ++end;
    buf.append(s, lb.pos, end - lb.pos);
    lb.pos = end;
  }
}

token tokenizer(lexbuf& lb) {
  skip_blanks(lb);
  const std::string& s = lb.text;
  const size_t p = lb.pos;
  // The end of the text is an END with empty text; the word Z3EOF is an END too, but it keeps its
  // text.
  if (p >= s.size()) return token{tok_kind::END, 0, 0.0, ""};
  const char c = s[p];

  // Strings and quoted symbols are read before the longest-match race, because their contents are
  // not tokens.
  if (c == '"') {
    ++lb.pos;
    std::string buf;
    buf.reserve(20);
    return read_str(buf, lb);
  }
  if (c == '|') return read_quoted_symbol(lb);

  // Candidate lengths of each kind at this position; the longest wins, the
  // earlier kind on a tie.
  size_t best_len = 0;
  tok_kind best = tok_kind::END;
  auto offer = [&](size_t len, tok_kind k) {
    // The comparison is strictly greater, so a later kind never displaces an earlier one of equal
    // length.
    if (len > best_len) {
      best_len = len;
      best = k;
    }
  };
  std::string_view rest(s.data() + p, s.size() - p);
  for (const auto& [w, k] : keywords)
    if (rest.substr(0, w.size()) == w) offer(w.size(), k);
  bool is_punct = false;
  tok_kind pk = punct_kind(c, is_punct);
  if (is_punct) offer(1, pk);
  // Z3EOF is offered after keywords and punctuation but before identifiers, so it beats the
  // identifier of the same length, while Z3EOFx stays an identifier.
  if (rest.substr(0, 5) == "Z3EOF") offer(5, tok_kind::END);
  size_t digits = 0;
  while (digits < rest.size() && is_digit(rest[digits])) ++digits;
  if (digits > 0) offer(digits, tok_kind::NUMERAL);
  // A decimal needs a point and at least one digit on either side of it: 12.5, 12. and .5 match,
  // but a lone point does not.
  if (digits < rest.size() && rest[digits] == '.') {
    size_t frac = digits + 1;
    while (frac < rest.size() && is_digit(rest[frac])) ++frac;
    if (digits > 0 || frac > digits + 1) offer(frac, tok_kind::DECIMAL);
  }
  if (is_ident_start(c)) {
    size_t n = 1;
    while (n < rest.size() && is_ident_char(rest[n])) ++n;
    offer(n, tok_kind::IDENT);
  }
  // Reached by a character such as # or a lone point, which no kind matches.
  if (best_len == 0) {
    throw globals::Failure(std::string("z3mlexer: illegal character: ") + c);
  }

  std::string matched(rest.substr(0, best_len));
  lb.pos = p + best_len;
  token t{best, 0, 0.0, matched};
  if (best == tok_kind::NUMERAL) {
    // A numeral past INT64_MAX makes from_chars report result_out_of_range, which throws here.
    auto [ptr, ec] = std::from_chars(matched.data(), matched.data() + matched.size(), t.num);
    if (ec != std::errc() || ptr != matched.data() + matched.size())
      throw globals::Failure("z3mlexer: numeral too large: " + matched);
  } else if (best == tok_kind::DECIMAL) {
    // from_chars wants digits on both sides of the point.
    std::string norm = matched;
    // For example, .5 becomes 0.5 and 12. becomes 12.0.
    if (norm.front() == '.') norm.insert(norm.begin(), '0');
    if (norm.back() == '.') norm.push_back('0');
    auto [ptr, ec] = std::from_chars(norm.data(), norm.data() + norm.size(), t.dec);
    if (ec != std::errc() || ptr != norm.data() + norm.size())
      throw globals::Failure("z3mlexer: bad decimal: " + matched);
  }
  return t;
}

token skip_token(lexbuf& lb) {
  skip_blanks(lb);
  const std::string& s = lb.text;
  if (lb.pos >= s.size()) return token{tok_kind::END, 0, 0.0, ""};
  char c = s[lb.pos];
  if (c == '(') {
    ++lb.pos;
    return token{tok_kind::LPAREN, 0, 0.0, "("};
  }
  if (c == ')') {
    ++lb.pos;
    return token{tok_kind::RPAREN, 0, 0.0, ")"};
  }
  if (c == '"') {
    ++lb.pos;
    std::string buf;
    return read_str(buf, lb);
  }
  if (c == '|') return read_quoted_symbol(lb);
  size_t end = lb.pos;
  // The run stops at a blank, a parenthesis, a quote or a bar, so "Int)" yields OTHER "Int" and
  // leaves the parenthesis for the next call.
  while (end < s.size() && !is_blank(s[end]) && s[end] != '(' && s[end] != ')' && s[end] != '"' &&
         s[end] != '|')
    ++end;
  token t{tok_kind::OTHER, 0, 0.0, s.substr(lb.pos, end - lb.pos)};
  lb.pos = end;
  return t;
}

// END prints as end even when it came from the word Z3EOF, and string text is put back between
// quotes without escaping.
std::string pr_token(const token& t) {
  switch (t.kind) {
    case tok_kind::END:
      return "end";
    case tok_kind::STRING:
      return "\"" + t.text + "\"";
    default:
      return t.text;
  }
}

}  // namespace z3mlexer
