// The reader of the input language.
//
// Reading rules that every function below keeps:
// - Alternatives are chosen by looking at (never consuming) the next one to
//   three tokens; once a rule's leading tokens are consumed, a later mismatch
//   is a syntax error and nothing is tried again.
// - A rule's action runs when the rule is complete, in reading order; of two
//   terms in one rule the right one is unwrapped first.
// - A rule's location runs from its first token to its last; an infix or
//   postfix rule starts where its left operand's text starts.
//
// The entry `term` is a table of thirteen levels, loosest first. Reading at
// level k reads one prefix form of level k or tighter (`read_prefix`), then
// applies infix and postfix rules of level k or tighter for as long as the
// next token allows (`read_term`); the right operand of an infix rule of
// level j, and the operand of a prefix operator of level j, is read at j + 1.
#include "frontend/syntax/parser.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "frontend/syntax/iast_print.h"

namespace parser {

using globals::pos;
using token::kind;

// ---- term results -------------------------------------------------------------

untyped_term create_var(globals::var v, const pos& p) {
  // An untyped term holds exactly one of a variable, an expression or a formula, plus a position.
  // A variable stays undecided until get_exp or get_form turns it into whichever the surrounding
  // rule needs.
  return untyped_term{std::move(v), std::nullopt, std::nullopt, p};
}

untyped_term create_exp(iast::exp e) {
  // The position is taken from the expression itself, so the term and its expression always report
  // the same range.
  pos p = iast::pos_of_exp(e);
  return untyped_term{std::nullopt, std::move(e), std::nullopt, p};
}

untyped_term create_form(iast::formula f) {
  pos p = iast::pos_of_f(f);
  return untyped_term{std::nullopt, std::nullopt, std::move(f), p};
}

// A variable becomes a variable expression at the term's own position, and an expression is
// returned as is. Only a formula is refused, with a FatalError that prints the position and the
// formula.
iast::exp get_exp(const untyped_term& t) {
  if (t.ut_var) return iast::mk_exp_var(*t.ut_var, t.ut_pos);
  if (t.ut_exp) return *t.ut_exp;
  // Reached only when neither a variable nor an expression is set, so the formula is assumed
  // present and is dereferenced without a check.
  throw globals::FatalError(
      "syntax error: position: " + globals::pr_pos(t.ut_pos) +
      ": expect var or exp but found formula: " + iast::pr_formula(*t.ut_form));
}

// The mirror of get_exp: a variable becomes a boolean-variable formula (mk_bvar), and an
// expression is refused.
iast::formula get_form(const untyped_term& t) {
  if (t.ut_var) return iast::mk_bvar(*t.ut_var, t.ut_pos);
  if (t.ut_form) return *t.ut_form;
  throw globals::FatalError("syntax error: position: " + globals::pr_pos(t.ut_pos) +
                            ": expect formula but found exp: " + iast::pr_exp(*t.ut_exp));
}

// ---- built-in data types ---------------------------------------------------------

std::string mk_str_default_data(int64_t n) {
  // The built-in data type for points-to atoms with n values, e.g. n = 2 gives "node_2".
  return "node_" + std::to_string(n);
}

// Appends fields i to n to acc, each typed as the data type `name` itself. For example, i = 1, n =
// 2 and name "node_2" add field_2_1 and field_2_2, both of type node_2. When i > n, acc comes back
// unchanged.
std::vector<std::pair<globals::typ, std::string>> mk_data_fields(
    std::vector<std::pair<globals::typ, std::string>> acc, int64_t i, int64_t n,
    const std::string& name) {
  for (; i <= n; ++i) {
    acc.emplace_back(globals::typ_data(name),
                     "field_" + std::to_string(n) + "_" + std::to_string(i));
  }
  return acc;
}

// Adds the definition for `name` only if no built-in of that name is already recorded, so each
// node_n appears once however many atoms use it. The definition has no source position.
void update_builtin_data_defn(std::vector<iast::data_defn>& builtins, const std::string& name,
                              int64_t n) {
  for (const auto& d : builtins) {
    if (d.dd_name == name) return;
  }
  builtins.push_back(iast::mk_data_defn(name, mk_data_fields({}, 1, n, name), globals::no_pos()));
}

// ---- the reader -------------------------------------------------------------------

namespace {

// The thirteen levels of `term`, loosest first (level 8 has no name).
enum level : int {
  // Numbering starts at 1 so that 0 is free to mean "no infix or postfix rule" in infix_level. A
  // larger number binds tighter.
  L_ADD_FORM = 1,  // "addictive formula": OR, AND
  L_MUL_FORM,      // "multiplicative formula": WAND, STAR
  L_NOT,           // "not": prefix NOT
  L_PURE_REL,      // "pure relation": NE EQ GE GT LE LT
  L_ADD_EXP,       // "addictive exp": MINUS, PLUS
  L_MUL_EXP,       // "multiplicative exp": DIV, MULT
  L_UNARY,         // "unary exp": prefix MINUS
  L_PRED,          // predicate instance
  L_RECURSIVE,     // "recursive": quantifiers, parentheses
  L_HEAP_REL,      // "heap relation": postfix ARROW ...
  L_FUNC,          // "predefined function": abs, min, max
  L_SIMPLE_EXP,    // "simple exp": variable, literal, null
  L_SIMPLE_FORM,   // "simple formula": emp, false, true
};

// The level of the infix or postfix rule a token starts, or 0.
int infix_level(kind k) {
  // MINUS is listed here only as the infix subtraction. A MINUS at the start of a term is taken
  // first by read_prefix as negation, so it never reaches this table there.
  switch (k) {
    case kind::OR:
    case kind::AND:
      return L_ADD_FORM;
    case kind::WAND:
    case kind::STAR:
      return L_MUL_FORM;
    case kind::NE:
    case kind::EQ:
    case kind::GE:
    case kind::GT:
    case kind::LE:
    case kind::LT:
      return L_PURE_REL;
    case kind::MINUS:
    case kind::PLUS:
      return L_ADD_EXP;
    case kind::DIV:
    case kind::MULT:
      return L_MUL_EXP;
    case kind::ARROW:
      return L_HEAP_REL;
    default:
      return 0;
  }
}

// A term read so far: its value, where its text starts (parentheses
// included) and the depth of the tree it built.
struct term_val {
  // The term's value; its own position may be narrower than the text, as after parentheses.
  untyped_term ut;
  // Where the text starts, parentheses included; infix and postfix rules start their span here.
  globals::lexpos start;
  // Nesting depth of the built tree, checked against max_nesting by finish.
  int depth;
};

// Where a symbol was expected, for the wording of grammar errors.
struct context {
  // When this is empty, expected() leaves out the " after ..." part of its message.
  const char* after;  // the symbol after which it is read ("" at a rule's start)
  const char* entry;  // the entry being read
};

// Reads a whole program from one file's text, pulling tokens lazily through a keyword filter over
// the lexer. One reader is used for one parse and then discarded.
class Reader {
 public:
  // Members are built in declaration order, so lex_ exists before tokens_ captures `this` to call
  // lex_.next().
  Reader(std::string_view file_name, std::string_view text, const lexer::warning_sink& warn)
      : lex_(text, file_name, warn),
        filter_(token::filter::mk(lexer::is_keyword)),
        tokens_(token::filter::filter(filter_, [this] { return lex_.next(); })) {}
  // The token stream refers to this reader's lexer.
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  iast::program program();

 private:
  // ---- the token stream ----
  // Tokens are scanned only when looked at; at most three are looked ahead.
  const lexer::located_token& peek(size_t k = 0) {
    while (buf_.size() - head_ <= k) buf_.push_back(tokens_());
    // Tokens from head_ on are unread. The loop pulls from the stream until at least k + 1 are
    // buffered, so peek(2) scans up to three tokens ahead.
    return buf_[head_ + k];
  }
  kind peek_kind(size_t k = 0) { return peek(k).tok.k; }
  // Consumes the next token, scanning it first if no token is buffered.
  lexer::located_token junk() {
    peek();
    lexer::located_token t = std::move(buf_[head_++]);
    // Once every buffered token has been consumed, the buffer is emptied. This stops it from
    // growing with the length of the file.
    if (head_ == buf_.size()) {
      buf_.clear();
      head_ = 0;
    }
    // Records the end of the last consumed token; span_from pairs this end with a rule's start.
    prev_end_ = t.loc.end;
    return t;
  }
  bool accept(kind k) {
    if (peek_kind() != k) return false;
    junk();
    return true;
  }
  // Errors are placed at the next, still unconsumed, token: the one that did not fit.
  [[noreturn]] void error_here(const std::string& msg) {
    throw lexer::LocatedError(msg, peek().loc);
  }
  // For example, expected("CPAREN", {"[term]", "term"}) raises "CPAREN expected after [term] (in
  // [term])" at the next token.
  [[noreturn]] void expected(const std::string& what, const context& c) {
    std::string msg = what + " expected";
    if (*c.after) msg += std::string(" after ") + c.after;
    msg += std::string(" (in [") + c.entry + "])";
    error_here(msg);
  }
  // Returns the consumed token so that callers can take its text, such as a name.
  lexer::located_token expect(kind k, const context& c) {
    if (peek_kind() != k) expected(std::string(token::kind_name(k)), c);
    return junk();
  }
  // Valid only after the rule's last token has been consumed, because prev_end_ is the end of the
  // latest consumed token.
  pos span_from(const globals::lexpos& start) const { return pos{start, prev_end_}; }

  // ---- entries ----
  iast::command command();
  iast::entailment entailment(const context& c);
  iast::lemma lemma(globals::lexpos start);
  iast::pred_defn pred_decl();
  iast::data_defn data_decl();
  globals::typ typ(const context& c);
  globals::var var(const context& c);
  std::vector<globals::var> vars(const context& c);
  // depth is only raised, never reset: it ends as the larger of its input and the deepest element.
  std::vector<iast::exp> terms(const context& c, int* depth);
  std::vector<std::pair<std::string, iast::exp>> annot_terms(const context& c, int* depth);
  std::vector<iast::formula> pred_defn_cases();
  std::vector<globals::lemma_typ> lemma_typs();

  // ---- terms ----
  term_val term(const context& c) { return read_term(L_ADD_FORM, c); }
  term_val read_term(int k, const context& c);
  term_val read_prefix(int k, const context& c);
  // One function per prefix rule, kept out of line so that the frames on the
  // recursive path stay small (nesting is bounded by `max_nesting` frames of
  // each, sanitizer builds included).
  [[gnu::noinline]] term_val prefix_not(const globals::lexpos& start);
  [[gnu::noinline]] term_val prefix_minus(const globals::lexpos& start);
  [[gnu::noinline]] term_val pred_instance(const globals::lexpos& start);
  [[gnu::noinline]] term_val parenthesised(const globals::lexpos& start);
  [[gnu::noinline]] term_val func_app(const globals::lexpos& start);
  [[gnu::noinline]] term_val simple(int k, const context& c, const globals::lexpos& start);
  [[gnu::noinline]] term_val apply_infix(int lvl, term_val left);
  [[gnu::noinline]] term_val apply_arrow(term_val left);
  // Every built term passes through here, so no tree deeper than max_nesting is returned.
  term_val finish(untyped_term ut, const globals::lexpos& start, int depth);

  lexer::Lexer lex_;
  token::filter::token_filter filter_;
  // Yields the lexer's tokens after the keyword filter built from lexer::is_keyword.
  token::filter::stream tokens_;
  std::vector<lexer::located_token> buf_;
  size_t head_ = 0;
  globals::lexpos prev_end_;
  // The node_n definitions created by points-to atoms; program() appends them after the declared
  // data types.
  std::vector<iast::data_defn> builtins_;
  // The number of read_term calls currently active.
  int nesting_ = 0;
};

std::string too_deep() {
  return "terms nested more than " + std::to_string(max_nesting) + " levels deep";
}

term_val Reader::finish(untyped_term ut, const globals::lexpos& start, int depth) {
  // The error covers the whole text of the term that grew too deep.
  if (depth > max_nesting) throw lexer::LocatedError(too_deep(), span_from(start));
  return term_val{std::move(ut), start, depth};
}

// Precedence climbing. For example, reading "a + b * c" at level 1: the prefix gives a, and PLUS
// (level 5) applies, reading its right side at level 6. There b is read, and MULT (level 6) is
// accepted, giving b * c. For "a - b - c", the right side of the first MINUS is read at level 6,
// so it stops before the second MINUS (level 5). The loop here then applies that MINUS to a - b,
// which makes the operators left-associative.
term_val Reader::read_term(int k, const context& c) {
  // Every nested read passes here, so this bounds the recursion.
  if (++nesting_ > max_nesting) error_here(too_deep());
  term_val t = read_prefix(k, c);
  for (;;) {
    int lvl = infix_level(peek_kind());
    // A looser operator than k is left to the caller's loop, which was started at a lower level.
    if (lvl == 0 || lvl < k) break;
    // ARROW is the only postfix rule; every other level here is a binary operator.
    t = lvl == L_HEAP_REL ? apply_arrow(std::move(t)) : apply_infix(lvl, std::move(t));
  }
  --nesting_;
  return t;
}

term_val Reader::apply_infix(int lvl, term_val left) {
  kind op = junk().tok.k;
  context c{token::kind_name(op).data(), "term"};
  // Reading the right operand one level tighter keeps operators of the same level out of it, which
  // is what makes chains left-associative.
  term_val right = read_term(lvl + 1, c);
  pos p = span_from(left.start);
  // A chain "a * b * c ..." is read in the loop of read_term and builds a
  // left spine as long as the chain; it is a list, not nesting, so only the
  // right operand's own nesting counts (the left one is the chain so far).
  int depth = std::max(left.depth, 1 + right.depth);
  switch (lvl) {
    case L_ADD_FORM:
    case L_MUL_FORM: {
      // The right operand is unwrapped before the left, so when both are of the wrong sort, the
      // right one is reported.
      iast::formula r = get_form(right.ut);
      iast::formula l = get_form(left.ut);
      iast::formula f;
      switch (op) {
        case kind::OR:
          f = iast::mk_disj(std::move(l), std::move(r), p);
          break;
        case kind::AND:
          f = iast::mk_conj(std::move(l), std::move(r), p);
          break;
        case kind::WAND:
          f = iast::mk_wand(std::move(l), std::move(r), p);
          break;
        // Only STAR can reach this at these two levels.
        default:
          f = iast::mk_star(std::move(l), std::move(r), p);
          break;
      }
      return finish(create_form(std::move(f)), left.start, depth);
    }
    case L_PURE_REL: {
      iast::exp r = get_exp(right.ut);
      iast::exp l = get_exp(left.ut);
      // The initial value is overwritten in every branch of the switch below.
      iast::bin_rel rel = iast::bin_rel::Lt;
      switch (op) {
        case kind::NE:
          rel = iast::bin_rel::Ne;
          break;
        case kind::EQ:
          rel = iast::bin_rel::Eq;
          break;
        case kind::GE:
          rel = iast::bin_rel::Ge;
          break;
        case kind::GT:
          rel = iast::bin_rel::Gt;
          break;
        case kind::LE:
          rel = iast::bin_rel::Le;
          break;
        default:
          rel = iast::bin_rel::Lt;
          break;
      }
      return finish(create_form(iast::mk_bin_rel(rel, std::move(l), std::move(r), p)), left.start,
                    depth);
    }
    // Covers the additive and multiplicative expression levels. In the switch below, the default
    // case is reached only by MULT.
    default: {
      iast::exp r = get_exp(right.ut);
      iast::exp l = get_exp(left.ut);
      iast::bin_op bop = iast::bin_op::Add;
      switch (op) {
        case kind::MINUS:
          bop = iast::bin_op::Sub;
          break;
        case kind::PLUS:
          bop = iast::bin_op::Add;
          break;
        case kind::DIV:
          bop = iast::bin_op::Div;
          break;
        default:
          bop = iast::bin_op::Mul;
          break;
      }
      return finish(create_exp(iast::mk_bin_op(bop, std::move(l), std::move(r), p)), left.start,
                    depth);
    }
  }
}

// The points-to atoms: root "->" followed by one of
//   "{" terms "}"                 (built-in type node_n)
//   ID "{" "}" | ID "{" annot_terms "}" | ID "{" terms "}"
//   terms                          (built-in type node_n)
term_val Reader::apply_arrow(term_val left) {
  junk();  // ARROW
  const context after_arrow{"ARROW", "term"};
  // Starts from the root's depth; terms() raises it to the deepest field value, and the atom adds
  // one.
  int depth = left.depth;
  // Used for the two forms without a type name. For example, "x -> {a, b}" gives an atom of type
  // node_2 and records the node_2 definition with field_2_1 and field_2_2.
  auto builtin_atom = [&](std::vector<iast::exp> vals) {
    pos p = span_from(left.start);
    iast::exp root = get_exp(left.ut);
    const int64_t n = static_cast<int64_t>(vals.size());
    std::string name = mk_str_default_data(n);
    update_builtin_data_defn(builtins_, name, n);
    return finish(create_form(iast::mk_data(std::move(root), std::move(name), std::move(vals), p)),
                  left.start, depth + 1);
  };
  if (peek_kind() == kind::OBRACE) {
    junk();
    std::vector<iast::exp> vals = terms({"OBRACE", "term"}, &depth);
    expect(kind::CBRACE, {"[terms]", "term"});
    return builtin_atom(std::move(vals));
  }
  // Two tokens of lookahead are needed here: an ID not followed by OBRACE starts the bare-terms
  // form, as in "x -> y, z".
  if (peek_kind() == kind::ID && peek_kind(1) == kind::OBRACE) {
    std::string name = junk().tok.text;
    junk();  // OBRACE
    // "x -> T{}" is an atom of type T with no values.
    if (accept(kind::CBRACE)) {
      pos p = span_from(left.start);
      iast::exp root = get_exp(left.ut);
      return finish(create_form(iast::mk_data(std::move(root), std::move(name), {}, p)), left.start,
                    depth + 1);
    }
    // ID COLON at the start of the body always selects field annotations, as in "x -> T{next: y}".
    // A typed variable cannot open a positional body.
    if (peek_kind() == kind::ID && peek_kind(1) == kind::COLON) {
      auto fields = annot_terms({"OBRACE", "term"}, &depth);
      expect(kind::CBRACE, {"[annot_terms]", "term"});
      pos p = span_from(left.start);
      iast::exp root = get_exp(left.ut);
      return finish(
          create_form(iast::mk_dataf(std::move(root), std::move(name), std::move(fields), p)),
          left.start, depth + 1);
    }
    std::vector<iast::exp> vals = terms({"OBRACE", "term"}, &depth);
    expect(kind::CBRACE, {"[terms]", "term"});
    pos p = span_from(left.start);
    iast::exp root = get_exp(left.ut);
    return finish(create_form(iast::mk_data(std::move(root), std::move(name), std::move(vals), p)),
                  left.start, depth + 1);
  }
  // In the bare form, for example "x -> a, b", the values run for as long as commas follow, and
  // the atom's type is node_n.
  std::vector<iast::exp> vals = terms(after_arrow, &depth);
  return builtin_atom(std::move(vals));
}

term_val Reader::read_prefix(int k, const context& c) {
  // The start is taken before anything is consumed, so prefix forms span their operator or opening
  // parenthesis.
  const globals::lexpos start = peek().loc.start;
  const kind t = peek_kind();
  // Each form is tried only when the level being read is at least as loose as the form's own
  // level. Anything else falls through to simple().
  if (k <= L_NOT && t == kind::NOT) return prefix_not(start);
  if (k <= L_UNARY && t == kind::MINUS) return prefix_minus(start);
  // An ID followed by OPAREN is a predicate instance; a lone ID is left to simple() as a variable.
  if (k <= L_PRED && t == kind::ID && peek_kind(1) == kind::OPAREN) return pred_instance(start);
  if (k <= L_RECURSIVE && t == kind::OPAREN) return parenthesised(start);
  if (k <= L_FUNC && (t == kind::ABS || t == kind::MIN || t == kind::MAX)) return func_app(start);
  return simple(k, c, start);
}

term_val Reader::prefix_not(const globals::lexpos& start) {
  junk();
  // The operand is read at the pure-relation level, so "NOT a = b" negates the whole relation,
  // while in "NOT p * q" the NOT covers only p.
  term_val operand = read_term(L_NOT + 1, {"NOT", "term"});
  pos p = span_from(start);
  iast::formula f = get_form(operand.ut);
  return finish(create_form(iast::mk_neg(std::move(f), p)), start, operand.depth + 1);
}

term_val Reader::prefix_minus(const globals::lexpos& start) {
  junk();
  // The operand is read at the predicate level, so "-a * b" becomes (0 - a) * b: the MULT is
  // applied by the caller's loop.
  term_val operand = read_term(L_UNARY + 1, {"MINUS", "term"});
  pos p = span_from(start);
  iast::exp e = get_exp(operand.ut);
  return finish(
      create_exp(iast::mk_bin_op(iast::bin_op::Sub, iast::mk_iconst(0, p), std::move(e), p)), start,
      operand.depth + 1);
}

term_val Reader::pred_instance(const globals::lexpos& start) {
  std::string name = junk().tok.text;
  junk();  // OPAREN
  std::vector<term_val> args;
  // "p()" has no arguments; otherwise, full terms are read separated by commas.
  if (peek_kind() != kind::CPAREN) {
    args.push_back(term({"OPAREN", "term"}));
    while (accept(kind::COMMA)) args.push_back(term({"COMMA", "term"}));
  }
  expect(kind::CPAREN, {args.empty() ? "OPAREN" : "[term]", "term"});
  pos p = span_from(start);
  std::vector<iast::exp> es;
  int depth = 0;
  es.reserve(args.size());
  for (const auto& a : args) {
    es.push_back(get_exp(a.ut));
    depth = std::max(depth, a.depth);
  }
  // With no arguments the depth is 1; otherwise it is one more than the deepest argument.
  return finish(create_form(iast::mk_pred(std::move(name), std::move(es), p)), start, depth + 1);
}

term_val Reader::parenthesised(const globals::lexpos& start) {
  // The token after the parenthesis decides between a quantifier and plain grouping, so it is
  // looked at before OPAREN is consumed.
  const kind q = peek_kind(1);
  junk();  // OPAREN
  if (q == kind::FORALL || q == kind::EXISTS) {
    junk();
    std::vector<globals::var> vs = vars({q == kind::FORALL ? "FORALL" : "EXISTS", "term"});
    expect(kind::DOT, {"[vars]", "term"});
    term_val body = term({"DOT", "term"});
    expect(kind::CPAREN, {"[term]", "term"});
    pos p = span_from(start);
    // One quantifier per variable, but the variables are a list: the nest
    // counts as one level.
    const int depth = body.depth + 1;
    if (depth > max_nesting) throw lexer::LocatedError(too_deep(), p);
    iast::formula f = get_form(body.ut);
    f = q == kind::FORALL ? iast::mk_forall(vs, std::move(f), p)
                          : iast::mk_exists(vs, std::move(f), p);
    return finish(create_form(std::move(f)), start, depth);
  }
  // The inner term is read at the loosest level, so any term fits between the parentheses.
  term_val inner = term({"OPAREN", "term"});
  expect(kind::CPAREN, {"[term]", "term"});
  // The value keeps its own position; only the text now starts earlier.
  inner.start = start;
  return inner;
}

term_val Reader::func_app(const globals::lexpos& start) {
  const kind t = junk().tok.k;
  const char* name = t == kind::ABS ? "ABS" : t == kind::MIN ? "MIN" : "MAX";
  expect(kind::OPAREN, {name, "term"});
  int depth = 0;
  // The argument count is not checked here: abs, min and max each accept one or more
  // comma-separated terms.
  std::vector<iast::exp> args = terms({"OPAREN", "term"}, &depth);
  expect(kind::CPAREN, {"[terms]", "term"});
  pos p = span_from(start);
  iast::func fn = t == kind::ABS   ? iast::func::Abs
                  : t == kind::MIN ? iast::func::Min
                                   : iast::func::Max;
  return finish(create_exp(iast::mk_func(fn, std::move(args), p)), start, depth + 1);
}

// Variables, integer literals and null are allowed only up to the simple-expression level. emp,
// true and false are accepted at any level.
term_val Reader::simple(int k, const context& c, const globals::lexpos& start) {
  const kind t = peek_kind();
  if (k <= L_SIMPLE_EXP) {
    if (t == kind::ID) {
      // var() also consumes an optional ": typ" annotation, so "x:int" is one variable term.
      globals::var v = var(c);
      return finish(create_var(std::move(v), span_from(start)), start, 1);
    }
    if (t == kind::INT_LITER) {
      int64_t value = junk().tok.value;
      return finish(create_exp(iast::mk_iconst(value, span_from(start))), start, 1);
    }
    if (t == kind::NULL_) {
      junk();
      return finish(create_exp(iast::mk_null(span_from(start))), start, 1);
    }
  }
  if (t == kind::EMP) {
    junk();
    return finish(create_form(iast::mk_emp(span_from(start))), start, 1);
  }
  if (t == kind::FALSE || t == kind::TRUE) {
    junk();
    return finish(create_form(iast::mk_bconst(t == kind::TRUE, span_from(start))), start, 1);
  }
  // expected() does not return, so the function has no fall-through path.
  expected("[term]", c);
}

// ---- lists of terms and variables ------------------------------------------------

std::vector<iast::exp> Reader::terms(const context& c, int* depth) {
  // One or more full terms separated by commas. The entry is right-recursive,
  // so its actions complete last-first: the values are unwrapped from the
  // last one back.
  std::vector<term_val> ts;
  ts.push_back(term(c));
  while (accept(kind::COMMA)) ts.push_back(term({"COMMA", "terms"}));
  // The vector is sized first so that it can be filled from the back.
  std::vector<iast::exp> es(ts.size());
  // "i-- > 0" visits the indices n - 1 down to 0. Because the last term is unwrapped first, a
  // formula among the terms is reported at the last offending one.
  for (size_t i = ts.size(); i-- > 0;) {
    es[i] = get_exp(ts[i].ut);
    *depth = std::max(*depth, ts[i].depth);
  }
  return es;
}

// Reads one or more "field: term" pairs separated by commas; the first field's error context is
// the caller's.
std::vector<std::pair<std::string, iast::exp>> Reader::annot_terms(const context& c, int* depth) {
  std::vector<std::pair<std::string, term_val>> ts;
  for (;;) {
    std::string field = expect(kind::ID, ts.empty() ? c : context{"COMMA", "annot_terms"}).tok.text;
    expect(kind::COLON, {"ID _", "annot_terms"});
    ts.emplace_back(std::move(field), term({"COLON", "annot_terms"}));
    if (!accept(kind::COMMA)) break;
  }
  std::vector<std::pair<std::string, iast::exp>> out(ts.size());
  for (size_t i = ts.size(); i-- > 0;) {
    out[i] = {ts[i].first, get_exp(ts[i].second.ut)};
    *depth = std::max(*depth, ts[i].second.depth);
  }
  return out;
}

// An ID is taken as a data type by name; whether such a data declaration exists is not checked
// here.
globals::typ Reader::typ(const context& c) {
  switch (peek_kind()) {
    case kind::INT:
      junk();
      return globals::typ_int();
    case kind::BOOL:
      junk();
      return globals::typ_bool();
    case kind::VOID:
      junk();
      return globals::typ_void();
    case kind::ID:
      return globals::typ_data(junk().tok.text);
    default:
      expected("[typ]", c);
  }
}

globals::var Reader::var(const context& c) {
  std::string name = expect(kind::ID, c).tok.text;
  // Without an annotation, the variable's type is typ_unk.
  if (accept(kind::COLON)) return iast::mk_var(std::move(name), typ({"COLON", "var"}));
  return iast::mk_var(std::move(name), globals::typ_unk());
}

std::vector<globals::var> Reader::vars(const context& c) {
  std::vector<globals::var> vs;
  vs.push_back(var(c));
  while (accept(kind::COMMA)) vs.push_back(var({"COMMA", "vars"}));
  return vs;
}

// ---- commands ------------------------------------------------------------------

iast::entailment Reader::entailment(const context& c) {
  // The start is peeked before the left side is read, so the entailment spans both sides.
  const globals::lexpos start = peek().loc.start;
  term_val lhs = term(c);
  expect(kind::DERIVE, {"[term]", "entailment"});
  term_val rhs = term({"DERIVE", "entailment"});
  pos p = span_from(start);
  // The right side is unwrapped first, as with infix rules.
  iast::formula r = get_form(rhs.ut);
  iast::formula l = get_form(lhs.ut);
  return iast::mk_entailment(std::move(l), std::move(r), p);
}

// Accepts "[" followed by any number of split, combine or convert, and then "]". "[]" gives an
// empty list, and repeated kinds are kept.
std::vector<globals::lemma_typ> Reader::lemma_typs() {
  expect(kind::OSQUARE, {"INFERLEMMA", "command"});
  std::vector<globals::lemma_typ> ks;
  for (;;) {
    switch (peek_kind()) {
      case kind::SPLIT:
        junk();
        ks.push_back(globals::lemma_typ::LemmaSplit);
        continue;
      case kind::COMBINE:
        junk();
        ks.push_back(globals::lemma_typ::LemmaCombine);
        continue;
      case kind::CONVERT:
        junk();
        ks.push_back(globals::lemma_typ::LemmaConvert);
        continue;
      case kind::CSQUARE:
        junk();
        return ks;
      default:
        expected("[lemma_typ] or CSQUARE", {ks.empty() ? "OSQUARE" : "[lemma_typ]", "lemma_typs"});
    }
  }
}

iast::command Reader::command() {
  // program() calls this only on one of its eight command kinds, so the default case below can
  // only be PROCESSTWO.
  const kind k = junk().tok.k;
  switch (k) {
    case kind::CHECKENTAIL: {
      iast::entailment e = entailment({"CHECKENTAIL", "command"});
      expect(kind::SEMICOLON, {"[entailment]", "command"});
      return iast::CheckEntail{std::move(e)};
    }
    case kind::CHECKSAT: {
      // Without a bracketed option, the approximating solver is used.
      globals::sat_solver solver = globals::sat_solver::SatSolverAppox;
      if (accept(kind::OSQUARE)) {
        if (accept(kind::APPROX)) {
          solver = globals::sat_solver::SatSolverAppox;
        } else if (accept(kind::INDT)) {
          solver = globals::sat_solver::SatSolverInduction;
        } else {
          expected("APPROX or INDT", {"OSQUARE", "sat_solver"});
        }
        expect(kind::CSQUARE, {"[sat_solver]", "sat_solver"});
      }
      term_val t = term({"CHECKSAT", "command"});
      expect(kind::SEMICOLON, {"[term]", "command"});
      return iast::CheckSat{get_form(t.ut), solver};
    }
    case kind::INFERENTAIL: {
      // Without a bracketed option, the mode is InferAll.
      globals::proof_mode mode = globals::proof_mode::InferAll;
      if (accept(kind::OSQUARE)) {
        if (accept(kind::LHS)) {
          mode = globals::proof_mode::InferLhs;
        } else if (accept(kind::BASIC)) {
          mode = globals::proof_mode::InferBasic;
        } else if (accept(kind::RHS)) {
          mode = globals::proof_mode::InferRhs;
        } else if (accept(kind::ALL)) {
          mode = globals::proof_mode::InferAll;
        } else {
          expected("LHS or BASIC or RHS or ALL", {"OSQUARE", "infer_entail_typ"});
        }
        expect(kind::CSQUARE, {"[infer_entail_typ]", "infer_entail_typ"});
      }
      iast::entailment e = entailment({"INFERENTAIL", "command"});
      expect(kind::SEMICOLON, {"[entailment]", "command"});
      // The mode is stored after the entailment is read, because entailment() itself does not take
      // a mode.
      e.ent_mode = mode;
      return iast::InferEntail{std::move(e)};
    }
    case kind::INFERRELS: {
      globals::infer_rels_typ kind_ = globals::infer_rels_typ::InferRelsWeak;
      if (accept(kind::OSQUARE)) {
        if (accept(kind::WEAK)) {
          kind_ = globals::infer_rels_typ::InferRelsWeak;
        } else if (accept(kind::STRONG)) {
          kind_ = globals::infer_rels_typ::InferRelsStrong;
        } else {
          expected("WEAK or STRONG", {"OSQUARE", "infer_rels_typ"});
        }
        expect(kind::CSQUARE, {"[infer_rels_typ]", "infer_rels_typ"});
      }
      std::vector<iast::entailment> es;
      // One or more entailments separated by commas, under a single relation kind.
      es.push_back(entailment({"INFERRELS", "command"}));
      while (accept(kind::COMMA)) es.push_back(entailment({"COMMA", "command"}));
      expect(kind::SEMICOLON, {"[entailment]", "command"});
      return iast::mk_infer_rels(kind_, std::move(es));
    }
    case kind::INFERLEMMA: {
      std::vector<globals::lemma_typ> ks = lemma_typs();
      iast::entailment e = entailment({"[lemma_typs]", "command"});
      expect(kind::SEMICOLON, {"[entailment]", "command"});
      return iast::InferLemma{std::move(e), std::move(ks)};
    }
    case kind::EXPECT: {
      globals::mvl v = globals::mvl::MvlUnkn;
      // The value token is only peeked here. It is consumed on the expect line below, and its kind
      // name then becomes the "after" part of a missing-semicolon error.
      switch (peek_kind()) {
        case kind::TRUE:
        case kind::VALID:
          v = globals::mvl::MvlTrue;
          break;
        case kind::FALSE:
        case kind::INVALID:
          v = globals::mvl::MvlFalse;
          break;
        case kind::UNKNOWN:
          v = globals::mvl::MvlUnkn;
          break;
        default:
          expected("TRUE or VALID or FALSE or INVALID or UNKNOWN", {"EXPECT", "command"});
      }
      expect(kind::SEMICOLON, {token::kind_name(junk().tok.k).data(), "command"});
      return iast::mk_expect_mvl(v);
    }
    case kind::PROCESS: {
      term_val t = term({"PROCESS", "command"});
      expect(kind::SEMICOLON, {"[term]", "command"});
      return iast::Process{get_form(t.ut)};
    }
    default: {  // PROCESSTWO
      // Two formulas joined by METAAND, and unwrapped second-first.
      term_val a = term({"PROCESSTWO", "command"});
      expect(kind::METAAND, {"[term]", "command"});
      term_val b = term({"METAAND", "command"});
      expect(kind::SEMICOLON, {"[term]", "command"});
      iast::formula f2 = get_form(b.ut);
      iast::formula f1 = get_form(a.ut);
      return iast::ProcessTwo{std::move(f1), std::move(f2)};
    }
  }
}

// ---- lemmas and declarations ------------------------------------------------------

iast::lemma Reader::lemma(globals::lexpos start) {
  std::string name = expect(kind::ID, {"LEMMA", "program"}).tok.text;
  bool unsafe = false;
  // "@U" marks the lemma as unsafe, while "@S" and no marker both leave it marked safe.
  if (accept(kind::AT_U)) {
    unsafe = true;
  } else if (!accept(kind::AT_S) && peek_kind() != kind::COLON) {
    expected("COLON or AT_U or AT_S", {"ID _", "lemma"});
  }
  expect(kind::COLON, {unsafe ? "AT_U" : "ID _", "lemma"});
  term_val lhs = term({"COLON", "lemma"});
  expect(kind::DERIVE, {"[term]", "lemma"});
  term_val rhs = term({"DERIVE", "lemma"});
  expect(kind::SEMICOLON, {"[term]", "lemma"});
  // start comes from program(): it is the lemma's name, not the LEMMA keyword.
  pos p = span_from(start);
  iast::formula r = get_form(rhs.ut);
  iast::formula l = get_form(lhs.ut);
  return iast::mk_lemma(std::move(name), std::move(l), std::move(r), unsafe, false, p);
}

std::vector<iast::formula> Reader::pred_defn_cases() {
  std::vector<term_val> ts;
  // The cases of a predicate definition are formulas separated by METAOR.
  ts.push_back(term({"COLONEQ", "pred_defn_cases"}));
  while (accept(kind::METAOR)) ts.push_back(term({"METAOR", "pred_defn_cases"}));
  std::vector<iast::formula> fs;
  fs.reserve(ts.size());
  for (const auto& t : ts) fs.push_back(get_form(t.ut));
  return fs;
}

iast::pred_defn Reader::pred_decl() {
  // The PRED keyword is already consumed, so the definition's span starts at its name.
  const globals::lexpos start = peek().loc.start;
  std::string name = expect(kind::ID, {"PRED", "program"}).tok.text;
  expect(kind::OPAREN, {"ID _", "pred_header"});
  std::vector<globals::var> params;
  // "p()" declares a predicate with no parameters.
  if (!accept(kind::CPAREN)) {
    for (;;) {
      std::string pname =
          expect(kind::ID, {params.empty() ? "OPAREN" : "COMMA", "pred_params"}).tok.text;
      globals::typ t = globals::typ_unk();
      if (accept(kind::COLON)) t = typ({"COLON", "pred_param"});
      params.push_back(iast::mk_var(std::move(pname), std::move(t)));
      if (!accept(kind::COMMA)) break;
    }
    expect(kind::CPAREN, {"[pred_params]", "pred_header"});
  }
  expect(kind::COLONEQ, {"[pred_header]", "pred_decl"});
  // "p(x) := ?;" declares a predicate without a body: no cases, and an unknown recursion type.
  if (accept(kind::QUESTION)) {
    expect(kind::SEMICOLON, {"QUESTION", "pred_decl"});
    return iast::mk_pred_defn(std::move(name), std::move(params), std::nullopt,
                              iast::view_recur_type::VrtUnkn, span_from(start));
  }
  std::vector<iast::formula> cases = pred_defn_cases();
  expect(kind::SEMICOLON, {"[pred_defn_cases]", "pred_decl"});
  // The definition is marked VrtSelf if collect_predicates finds anything in any case, and VrtNone
  // otherwise.
  bool has_atom = false;
  for (const auto& f : cases) {
    if (!iast::collect_predicates(f).empty()) {
      has_atom = true;
      break;
    }
  }
  return iast::mk_pred_defn(
      std::move(name), std::move(params), std::move(cases),
      has_atom ? iast::view_recur_type::VrtSelf : iast::view_recur_type::VrtNone, span_from(start));
}

// Fields are "typ name" separated by semicolons, with one or two semicolons allowed before the
// closing brace.
iast::data_defn Reader::data_decl() {
  const globals::lexpos start = peek().loc.start;
  std::string name = expect(kind::ID, {"DATA", "program"}).tok.text;
  expect(kind::OBRACE, {"ID _", "data_body"});
  std::vector<std::pair<globals::typ, std::string>> fields;
  if (!accept(kind::CBRACE)) {
    for (;;) {
      globals::typ t = typ({fields.empty() ? "OBRACE" : "SEMICOLON", "data_param"});
      std::string fname = expect(kind::ID, {"[typ]", "data_param"}).tok.text;
      fields.emplace_back(std::move(t), std::move(fname));
      // A field not followed by a semicolon must be the last one.
      if (!accept(kind::SEMICOLON)) {
        expect(kind::CBRACE, {"[data_params]", "data_body"});
        break;
      }
      // "int x; }": one trailing semicolon is allowed.
      if (accept(kind::CBRACE)) break;
      // "int x;; }": a second semicolon is allowed only right before the brace.
      if (accept(kind::SEMICOLON)) {
        expect(kind::CBRACE, {"SEMICOLON", "data_body"});
        break;
      }
      // Otherwise, another field must follow. Checking its first token here gives the message
      // "[data_params] or CBRACE" instead of typ()'s "[typ]".
      const kind nk = peek_kind();
      if (nk != kind::INT && nk != kind::BOOL && nk != kind::VOID && nk != kind::ID) {
        expected("[data_params] or CBRACE", {"SEMICOLON", "data_params"});
      }
    }
  }
  // A semicolon after the closing brace is optional.
  accept(kind::SEMICOLON);
  return iast::mk_data_defn(std::move(name), std::move(fields), span_from(start));
}

iast::program Reader::program() {
  std::vector<iast::data_defn> datas;
  std::vector<iast::pred_defn> preds;
  std::vector<iast::lemma> lemmas;
  std::vector<iast::command> cmds;
  // Names the last item read, for the wording of errors at top level; it is empty before the first
  // item.
  const char* after = "";
  for (;;) {
    switch (peek_kind()) {
      case kind::CHECKENTAIL:
      case kind::CHECKSAT:
      case kind::INFERENTAIL:
      case kind::INFERRELS:
      case kind::INFERLEMMA:
      case kind::EXPECT:
      case kind::PROCESS:
      case kind::PROCESSTWO:
        cmds.push_back(command());
        after = "[command]";
        break;
      case kind::LEMMA: {
        junk();
        // The position passed is that of the name following LEMMA.
        lemmas.push_back(lemma(peek().loc.start));
        after = "[lemma]";
        break;
      }
      case kind::PRED:
        junk();
        preds.push_back(pred_decl());
        after = "[pred_decl]";
        break;
      case kind::DATA:
        junk();
        datas.push_back(data_decl());
        after = "[data_decl]";
        break;
      case kind::EOF_: {
        iast::program p = iast::mk_program();
        // The built-in node_n types follow the declared ones, in the order the atoms first used
        // them.
        for (auto& d : builtins_) datas.push_back(std::move(d));
        p.prog_data_defns = std::move(datas);
        p.prog_pred_defns = std::move(preds);
        p.prog_lemmas = std::move(lemmas);
        p.prog_commands = std::move(cmds);
        return p;
      }
      default:
        // Any other token at top level, including a stray one after a complete item, ends the
        // parse with an error.
        expected("[program]", {after, "program"});
    }
  }
}

}  // namespace

// Runs one reader over the text and turns a lexical or grammar error into a FatalError. The text
// must stay alive for the call, since the lexer refers to it.
iast::program parse_program(std::string_view file_name, std::string_view text,
                            const lexer::warning_sink& warn) {
  iast::program p;
  try {
    Reader r(file_name, text, warn);
    p = r.program();
  } catch (const lexer::LocatedError& e) {
    // For example: "Syntax error!", "Message: CPAREN expected after [term] (in [term])",
    // "Location: File: f.ss. Line/Column: ...", each on its own line.
    throw globals::FatalError("Syntax error!\nMessage: " + e.message() +
                              "\nLocation: File: " + e.loc().start.file_name() +
                              ". Line/Column: " + globals::pr_pos(get_pos(e.loc())));
  }
  // The program takes its name from the file name given, not from anything in the text.
  p.prog_name = std::string(file_name);
  return p;
}

std::string read_source(const std::string& file_name) {
  // O_CLOEXEC keeps the descriptor from being inherited by any process started from this one.
  int fd = ::open(file_name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw globals::Failure(file_name + ": " + std::strerror(errno));
  // Closes the descriptor on every way out of the function, thrown exceptions included.
  struct fd_closer {
    int fd;
    ~fd_closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) throw globals::Failure(file_name + ": " + std::strerror(errno));
  // Opening a directory read-only succeeds on POSIX systems, so a directory has to be refused
  // here, with the same wording strerror gives for EISDIR.
  if (S_ISDIR(st.st_mode)) throw globals::Failure(file_name + ": " + std::strerror(EISDIR));
  // A device may never end (/dev/zero, a terminal): only what surely ends,
  // or is bounded below, is read.
  if (!S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode))
    globals::error(file_name + ": not a regular file");
  // Reports the size limit through globals::error, naming the file and max_source_bytes.
  const auto too_long = [&] {
    globals::error(file_name + ": longer than " + std::to_string(max_source_bytes) +
                   " bytes, the most a source file may have");
  };
  // A regular file is measured before any reading. A FIFO has no size to check, so it is bounded
  // only by the running total below.
  if (S_ISREG(st.st_mode) && st.st_size > max_source_bytes) too_long();
  std::string text;
  // Reserving the known size avoids repeated growth for regular files. Other files start empty and
  // grow chunk by chunk.
  if (S_ISREG(st.st_mode)) text.reserve(static_cast<size_t>(st.st_size));
  char chunk[65536];
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0) {
      // A read interrupted by a signal is simply retried.
      if (errno == EINTR) continue;
      throw globals::Failure(file_name + ": " + std::strerror(errno));
    }
    if (n == 0) break;
    // The total, counting the new chunk, is compared with the limit before the chunk is appended.
    // This also covers a regular file that grew after fstat.
    if (static_cast<int64_t>(text.size()) + n > max_source_bytes) too_long();
    text.append(chunk, static_cast<size_t>(n));
  }
  return text;
}

iast::program parse_file(const std::string& file_name, const lexer::warning_sink& warn) {
  // text is kept alive until parse_program returns, which the lexer's reference into it requires.
  const std::string text = read_source(file_name);
  return parse_program(file_name, text, warn);
}

}  // namespace parser
