/*
 * Reads one solver answer by recursive descent, turning tokens into a z3m::z3_res. Structured
 * tokens come through the tokenizer function passed to output. Entry names, sorts and skipped
 * entries are always read with z3mlexer::skip_token on the same lexbuf, so both readers advance
 * one shared position. Numbers are combined during parsing with z3m's arithmetic, and a token
 * outside the grammar throws Error.
 */
#include "pure/z3mparser.h"

#include <string>
#include <utility>
#include <vector>

namespace z3mparser {

namespace {

using z3mlexer::tok_kind;
using z3mlexer::token;

// Holds a reference to the caller's lexbuf, which must outlive the parser.
class parser {
 public:
  parser(tokenizer_fn tok, z3mlexer::lexbuf& lb) : tok_(tok), lb_(lb) {}

  z3m::z3_res output() {
    while (true) {
      token t = next();
      switch (t.kind) {
        case tok_kind::END:
          return z3m::Z3Unknown{};
        case tok_kind::LPAREN:
          expect(tok_kind::ERROR);
          expect(tok_kind::STRING);
          expect(tok_kind::RPAREN);
          continue;
        default: {
          z3m::z3_res r = result(t);
          // Each further result costs one more level of recursion. A syntax error after a complete
          // result still throws instead of returning that result.
          output();  // what follows must fit the grammar too; it is dropped
          return r;
        }
      }
    }
  }

 private:
  tokenizer_fn tok_;
  z3mlexer::lexbuf& lb_;

  token next() { return tok_(lb_); }

  [[noreturn]] void error(const token& t) {
    throw Error("z3mparser: syntax error at " + z3mlexer::pr_token(t));
  }

  token expect(tok_kind k) {
    token t = next();
    if (t.kind != k) error(t);
    return t;
  }

  z3m::z3_res result(const token& t) {
    switch (t.kind) {
      case tok_kind::UNSAT:
        return z3m::Z3Unsat{};
      case tok_kind::UNKNOWN:
        return z3m::Z3Unknown{};
      case tok_kind::SAT:
        return z3m::Z3Sat{model()};
      default:
        error(t);
    }
  }

  std::vector<z3m::entry> model() {
    expect(tok_kind::LPAREN);
    token t = next();
    bool with_word = t.kind == tok_kind::MODEL;
    if (with_word) t = next();
    std::vector<z3m::entry> entries;
    size_t count = 0;
    while (t.kind == tok_kind::LPAREN) {
      entry(entries);
      ++count;
      t = next();
    }
    // "(model)" with no entries is an error, but "()" is an empty model.
    if (t.kind != tok_kind::RPAREN || (with_word && count == 0)) error(t);
    return entries;
  }

  // After the entry's "(": reads the rest of it, appending it when it is a
  // constant of sort Int or Real.
  void entry(std::vector<z3m::entry>& entries) {
    expect(tok_kind::DEFINE_FUN);
    // Names are read leniently: a variable may be called "sat" or "model".
    token name = z3mlexer::skip_token(lb_);
    // A quoted name arrives as IDENT with its bars removed. A string, a parenthesis or the end is
    // refused.
    if (name.kind != tok_kind::OTHER && name.kind != tok_kind::IDENT) error(name);
    expect(tok_kind::LPAREN);
    token t = z3mlexer::skip_token(lb_);
    if (t.kind != tok_kind::RPAREN) {
      // Two parentheses are open here, the entry's and the parameter list's, and t is the first
      // token inside the list. For (define-fun R ((x Int)) Bool true), skipping ends at the
      // entry's closing parenthesis.
      skip(t, 2);  // parameters: a relation or function, not a variable
      return;
    }
    token sort = z3mlexer::skip_token(lb_);
    // The sort comes from the lenient reader, so it is recognised by its text rather than as the
    // INT or REAL keyword.
    if (sort.kind != tok_kind::OTHER || (sort.text != "Int" && sort.text != "Real")) {
      // Only the entry's parenthesis is open here; a parenthesised sort raises the depth as it is
      // read.
      skip(sort, 1);
      return;
    }
    z3m::z3_val v = value(next());
    expect(tok_kind::RPAREN);
    entries.emplace_back(name.text, v);
  }

  // Steps over tokens, `t` first, until `depth` open parentheses are closed.
  void skip(token t, int depth) {
    while (true) {
      // An end of text inside an entry is a syntax error, not a silent stop.
      if (t.kind == tok_kind::END) error(t);
      if (t.kind == tok_kind::LPAREN) ++depth;
      if (t.kind == tok_kind::RPAREN && --depth == 0) return;
      t = z3mlexer::skip_token(lb_);
    }
  }

  z3m::z3_val value(const token& t) {
    switch (t.kind) {
      case tok_kind::TO_INT:
        return prim(next());
      case tok_kind::STAR: {
        z3m::z3_val a = value(next());
        z3m::z3_val b = value(next());
        // Products are folded now, so the entry stores one value.
        return z3m::z3_val_mult(a, b);
      }
      case tok_kind::LPAREN: {
        z3m::z3_val v = value(next());
        expect(tok_kind::RPAREN);
        return v;
      }
      default:
        return prim(t);
    }
  }

  z3m::z3_val prim(const token& t) {
    switch (t.kind) {
      case tok_kind::NUMERAL:
        return z3m::Z3Int{t.num};
      case tok_kind::DECIMAL:
        // A decimal becomes a fraction over 1.0; whether it is an integer is checked only when the
        // model is scaled.
        return z3m::Z3Frac{t.dec, 1.0};
      case tok_kind::SLASH: {
        // Both operands of "/" must be DECIMAL tokens; a NUMERAL there is a syntax error.
        token n = expect(tok_kind::DECIMAL);
        token d = expect(tok_kind::DECIMAL);
        return z3m::Z3Frac{n.dec, d.dec};
      }
      case tok_kind::MINUS:
        return z3m::z3_val_neg(prim(next()));
      case tok_kind::LPAREN: {
        z3m::z3_val v = prim(next());
        expect(tok_kind::RPAREN);
        return v;
      }
      default:
        error(t);
    }
  }
};

}  // namespace

z3m::z3_res output(tokenizer_fn tokenizer, z3mlexer::lexbuf& lb) {
  return parser(tokenizer, lb).output();
}

}  // namespace z3mparser
