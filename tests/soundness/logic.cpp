/*
 * Reads the text of the input language into the syntax trees declared in the header, prints those
 * trees back as text, collects the free variables of formulas and infers a type for every variable
 * and predicate parameter. The lexer turns the whole text into tokens that end in an End token. A
 * recursive-descent Parser walks those tokens with one token of lookahead, plus a bounded scan to
 * recognise parenthesised formulas. The printers follow the same grammar the Parser accepts. Type
 * inference puts every parameter, case variable and entailment variable into one union-find keyed
 * by strings, so a use anywhere in the program constrains the others, and results are read only
 * after every formula has been visited.
 */
#include "logic.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <set>

namespace soundness {

// Builds a binary node with the operands moved in as kids[0] and kids[1], the layout that the
// printer and the oracle's conversion read back.
Term Term::add(Term a, Term b) {
  Term t;
  t.kind = Kind::Add;
  t.kids = {std::move(a), std::move(b)};
  return t;
}

Term Term::sub(Term a, Term b) {
  Term t;
  t.kind = Kind::Sub;
  t.kids = {std::move(a), std::move(b)};
  return t;
}

// Structural equality compares the kind and every field, including fields that kind leaves at
// their defaults, so terms built through the factories are equal exactly when their trees match.
bool Term::operator==(const Term& o) const {
  return kind == o.kind && name == o.name && num == o.num && kids == o.kids;
}

// Linear search that returns the first declaration with that name, or nullptr when none matches.
const DataDecl* Program::data(const std::string& n) const {
  for (const auto& d : datas)
    if (d.name == n) return &d;
  return nullptr;
}

const PredDef* Program::pred(const std::string& n) const {
  for (const auto& d : preds)
    if (d.name == n) return &d;
  return nullptr;
}

// ---------------------------------------------------------------- reading

namespace {

// One lexical unit: `value` is filled only for numbers, and `line` records where the token began
// so that error messages can cite it.
struct Token {
  enum class Kind { Ident, Number, Punct, End };
  Kind kind = Kind::End;
  std::string text;
  long value = 0;
  int line = 0;
};

// Splits the whole text into tokens up front and always ends with an End token carrying the last
// line number, so the Parser can look ahead without bounds checks.
std::vector<Token> lex(const std::string& s) {
  std::vector<Token> out;
  size_t i = 0;
  int line = 1;
  // Multi-character symbols come before their one-character prefixes, so the first match in this
  // order is the longest one: `->` is tried before `-`, and `<=` before `<`.
  static const char* puncts[] = {"->", "|-", ":=", "\\/", "!=", "<=", ">=", "<", ">", "=", "*",
                                 "&",  "(",  ")",  "{",   "}",  ",",  ";",  ".", ":", "+", "-"};
  while (i < s.size()) {
    char c = s[i];
    // The line is counted before whitespace is skipped, so every newline outside a block comment,
    // including the one that ends a line comment, advances the count.
    if (c == '\n') ++line;
    if (std::isspace(static_cast<unsigned char>(c))) { ++i; continue; }
    // A line comment stops at the newline without consuming it, which leaves that newline to be
    // counted above.
    if (s.compare(i, 2, "//") == 0) {
      while (i < s.size() && s[i] != '\n') ++i;
      continue;
    }
    if (s.compare(i, 2, "/*") == 0) {
      size_t e = s.find("*/", i + 2);
      if (e == std::string::npos) throw SyntaxError("unterminated comment");
      line += static_cast<int>(std::count(s.begin() + static_cast<long>(i), s.begin() + static_cast<long>(e), '\n'));
      i = e + 2;
      continue;
    }
    Token t;
    t.line = line;
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      size_t j = i;
      // After the first character, identifiers may also contain primes, as in `x'`.
      while (j < s.size() && (std::isalnum(static_cast<unsigned char>(s[j])) || s[j] == '_' || s[j] == '\''))
        ++j;
      t.kind = Token::Kind::Ident;
      t.text = s.substr(i, j - i);
      i = j;
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      size_t j = i;
      while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
      t.kind = Token::Kind::Number;
      t.text = s.substr(i, j - i);
      t.value = std::stol(t.text);
      i = j;
    } else {
      bool found = false;
      for (const char* p : puncts) {
        size_t n = std::char_traits<char>::length(p);
        if (s.compare(i, n, p) == 0) {
          t.kind = Token::Kind::Punct;
          t.text = p;
          i += n;
          found = true;
          break;
        }
      }
      // Any character that starts no symbol, name or number ends lexing, and the message gives its
      // line.
      if (!found) throw SyntaxError("line " + std::to_string(line) + ": unexpected character '" + c + "'");
    }
    out.push_back(t);
  }
  Token end;
  end.line = line;
  out.push_back(end);
  return out;
}

// Recursive-descent reader over the token list. `pos_` is the only cursor, and each grammar rule
// either advances it past what it read or throws SyntaxError.
class Parser {
 public:
  explicit Parser(const std::string& text) : toks_(lex(text)) {}

  // A statement must start with data, pred, lemma, checkentail or expect, and anything else is a
  // SyntaxError at that token. Results are kept in the order they were read within each kind.
  Program program() {
    Program p;
    while (!at_end()) {
      if (accept("data")) {
        p.datas.push_back(data());
      } else if (accept("pred")) {
        p.preds.push_back(pred());
      } else if (accept("lemma")) {
        Lemma l;
        l.name = ident();
        expect(":");
        l.ent.lhs = formula();
        expect("|-");
        l.ent.rhs = formula();
        expect(";");
        p.lemmas.push_back(std::move(l));
      } else if (accept("checkentail")) {
        Entailment e;
        e.lhs = formula();
        expect("|-");
        e.rhs = formula();
        expect(";");
        p.checks.push_back(std::move(e));
      } else if (accept("expect")) {
        while (!at_end() && !is(";")) ++pos_;
        expect(";");
      } else {
        fail("a declaration or a command");
      }
    }
    return p;
  }

  // Reads a single formula and requires it to use up the input. This Parser has no data declared,
  // so a cell written with named fields is a SyntaxError here.
  Formula lone_formula() {
    Formula f = formula();
    if (!at_end()) fail("the end of the formula");
    return f;
  }

 private:
  std::vector<Token> toks_;
  size_t pos_ = 0;
  std::vector<DataDecl> datas_;  // declared so far, for cells with named fields

  // Lookahead past the end returns the final End token and never reads beyond the vector.
  const Token& peek(size_t k = 0) const { return toks_[std::min(pos_ + k, toks_.size() - 1)]; }
  bool at_end() const { return peek().kind == Token::Kind::End; }
  bool is(const std::string& s, size_t k = 0) const {
    const Token& t = peek(k);
    // Only identifier and punctuation tokens can match a keyword or symbol; End and Number tokens
    // never do.
    return t.kind != Token::Kind::End && t.kind != Token::Kind::Number && t.text == s;
  }
  bool accept(const std::string& s) {
    if (!is(s)) return false;
    ++pos_;
    return true;
  }
  [[noreturn]] void fail(const std::string& wanted) const {
    const Token& t = peek();
    throw SyntaxError("line " + std::to_string(t.line) + ": expected " + wanted + ", found '" +
                      (t.kind == Token::Kind::End ? std::string("end of input") : t.text) + "'");
  }
  void expect(const std::string& s) {
    if (!accept(s)) fail("'" + s + "'");
  }
  std::string ident() {
    if (peek().kind != Token::Kind::Ident) fail("a name");
    return toks_[pos_++].text;
  }

  // Reads `NAME { type field; ... }` with an optional trailing `;`, adding one entry to both
  // parallel vectors per line. The declaration is also remembered so that later cells can name its
  // fields, which means only declarations earlier in the text are visible to them.
  DataDecl data() {
    DataDecl d;
    d.name = ident();
    expect("{");
    while (!accept("}")) {
      d.field_types.push_back(ident());
      d.field_names.push_back(ident());
      expect(";");
    }
    accept(";");
    datas_.push_back(d);
    return d;
  }

  // Reads `NAME(p, q: T) := case \/ case ;`. A parameter without `: T` keeps an empty type for
  // inference to fill, and an empty parameter list is allowed.
  PredDef pred() {
    PredDef d;
    d.name = ident();
    expect("(");
    if (!accept(")")) {
      do {
        Param p;
        p.name = ident();
        if (accept(":")) p.type = ident();
        d.params.push_back(p);
      } while (accept(","));
      expect(")");
    }
    expect(":=");
    do d.cases.push_back(formula());
    while (accept("\\/"));
    expect(";");
    return d;
  }

  // Accepts three forms: an explicit `(exists ...)` binder, a parenthesised formula, or a chain of
  // items joined by `*` or `&` in any mixture. Each item is sorted by kind into atoms or pure
  // atoms.
  Formula formula() {
    // Two tokens of lookahead tell `(exists` apart from a parenthesised term or formula.
    if (is("(") && is("exists", 1)) {
      expect("(");
      expect("exists");
      Formula f;
      std::vector<std::string> vs;
      do {
        vs.push_back(ident());
        // A variable's type annotation is read and discarded, because inference recomputes the
        // types.
        if (accept(":")) ident();
      } while (accept(","));
      expect(".");
      f = formula();
      expect(")");
      // A nested binder is flattened: `(exists x. (exists y. F))` gives a formula that binds x,
      // then y.
      vs.insert(vs.end(), f.exists.begin(), f.exists.end());
      f.exists = vs;
      return f;
    }
    // Parentheses that only group a term, as in `(x + 1) = y`, fall through to the item parser.
    if (is("(") && paren_formula_ahead()) {
      expect("(");
      Formula f = formula();
      expect(")");
      return f;
    }
    Formula f;
    // `emp` and `true` add nothing, so `emp * x -> node{y}` yields a single atom.
    do item(f);
    while (accept("*") || accept("&"));
    return f;
  }

  // Whether the parenthesis at the cursor opens a formula rather than a term:
  // it does when a spatial atom, a relation or `emp` comes before it closes.
  bool paren_formula_ahead() const {
    // Depth counts only parentheses, and a `)` that brings it back to zero closes the opening one.
    // Example: `(x -> node{y}) * P(y)` reaches `->` first and answers true, while `(a - b) < c`
    // closes at depth zero before `<` and answers false.
    int depth = 0;
    for (size_t k = 0; pos_ + k < toks_.size(); ++k) {
      const Token& t = peek(k);
      if (t.kind == Token::Kind::End) return false;
      if (t.kind != Token::Kind::Punct && t.kind != Token::Kind::Ident) continue;
      if (t.text == "(") ++depth;
      if (t.text == ")" && --depth == 0) return false;
      if (t.text == "->" || t.text == "emp" || t.text == "=" || t.text == "!=" || t.text == "<" ||
          t.text == "<=" || t.text == ">" || t.text == ">=" || t.text == "*" || t.text == "&")
        return true;
    }
    return false;
  }

  // Reads one conjunct into `f`, and the order of the tests matters: a name followed by `(` is a
  // predicate atom, a name followed by `->` is a cell, and anything else must be a relation
  // between two terms.
  void item(Formula& f) {
    if (accept("emp")) return;
    if (accept("true")) return;
    if (peek().kind == Token::Kind::Ident && is("(", 1) && peek().text != "null") {
      Atom a;
      a.name = ident();
      expect("(");
      if (!accept(")")) {
        do a.args.push_back(term());
        while (accept(","));
        expect(")");
      }
      f.atoms.push_back(std::move(a));
      return;
    }
    if (peek().kind == Token::Kind::Ident && is("->", 1)) {
      Atom a;
      a.cell = true;
      std::string addr = ident();
      // The address becomes the first argument, and both `null` and `nil` turn into the Null term.
      a.args.push_back(addr == "null" || addr == "nil" ? Term::null() : Term::var(addr));
      expect("->");
      a.name = ident();
      expect("{");
      std::vector<std::pair<std::string, Term>> named;
      std::vector<Term> plain;
      if (!accept("}")) {
        do {
          // A field counts as named when a name is followed by `:`; otherwise the argument is
          // positional.
          if (peek().kind == Token::Kind::Ident && is(":", 1)) {
            std::string field = ident();
            expect(":");
            named.emplace_back(field, term());
          } else {
            plain.push_back(term());
          }
        } while (accept(","));
        expect("}");
      }
      // Named fields are put into declaration order. They must match the declaration's field count
      // and cannot be mixed with positional ones, and the last declaration of that data name in
      // `datas_` is used. Example: with `data node { int v; node n; }`, the cell `x -> node{n: y,
      // v: 3}` gets the args x, 3, y.
      if (!named.empty()) {
        const DataDecl* d = nullptr;
        for (const auto& x : datas_)
          if (x.name == a.name) d = &x;
        if (!d || !plain.empty() || named.size() != d->field_names.size())
          throw SyntaxError("named fields of '" + a.name + "' do not match its declaration");
        plain.resize(named.size());
        for (auto& [field, t] : named) {
          auto it = std::find(d->field_names.begin(), d->field_names.end(), field);
          if (it == d->field_names.end()) throw SyntaxError("no field '" + field + "' in " + a.name);
          plain[static_cast<size_t>(it - d->field_names.begin())] = t;
        }
      }
      // Positional fields are kept as written, and their count is not checked against any
      // declaration here.
      for (auto& t : plain) a.args.push_back(std::move(t));
      f.atoms.push_back(std::move(a));
      return;
    }
    // A pure atom is a term, then one of six relation tokens, then another term.
    PureAtom p;
    p.lhs = term();
    static const std::pair<const char*, Rel> rels[] = {{"=", Rel::Eq},  {"!=", Rel::Ne}, {"<", Rel::Lt},
                                                       {"<=", Rel::Le}, {">", Rel::Gt},  {">=", Rel::Ge}};
    bool found = false;
    for (const auto& [s, r] : rels)
      if (accept(s)) {
        p.rel = r;
        found = true;
        break;
      }
    if (!found) fail("a relation");
    p.rhs = term();
    f.pure.push_back(std::move(p));
  }

  // Sums and differences group to the left, so `a - b + c` means `(a - b) + c`.
  Term term() {
    Term t = primary();
    for (;;) {
      if (accept("+")) t = Term::add(std::move(t), primary());
      else if (accept("-")) t = Term::sub(std::move(t), primary());
      else return t;
    }
  }

  Term primary() {
    if (accept("(")) {
      Term t = term();
      expect(")");
      return t;
    }
    // Unary minus is read as zero minus the operand, so `-3` becomes `0 - 3` rather than a
    // negative constant.
    if (accept("-")) return Term::sub(Term::number(0), primary());
    if (peek().kind == Token::Kind::Number) return Term::number(toks_[pos_++].value);
    // `null` and `nil` are Null inside terms as well; any other name is a variable.
    if (accept("null") || accept("nil")) return Term::null();
    return Term::var(ident());
  }
};

}  // namespace

// Each call builds a fresh Parser, so data declared in one text is not seen while reading another.
Program parse_program(const std::string& text) { return Parser(text).program(); }

Formula parse_formula(const std::string& text) { return Parser(text).lone_formula(); }

// ---------------------------------------------------------------- printing

std::string print(const Term& t) {
  // Negative constants print as `0 - k`, which reads back as a difference rather than as the same
  // constant.
  switch (t.kind) {
    case Term::Kind::Var: return t.name;
    case Term::Kind::Num: return t.num < 0 ? "0 - " + std::to_string(-t.num) : std::to_string(t.num);
    case Term::Kind::Null: return "null";
    case Term::Kind::Add:
    case Term::Kind::Sub: {
      const Term& r = t.kids[1];
      // Only the right operand needs parentheses, because the Parser groups to the left. `a - (b +
      // c)` keeps its grouping, while `(a - b) + c` prints as `a - b + c`. A negative constant on
      // the right is wrapped as well, giving `a - (0 - 3)`.
      bool compound = r.kind == Term::Kind::Add || r.kind == Term::Kind::Sub || (r.kind == Term::Kind::Num && r.num < 0);
      std::string rs = compound ? "(" + print(r) + ")" : print(r);
      return print(t.kids[0]) + (t.kind == Term::Kind::Add ? " + " : " - ") + rs;
    }
  }
  return "?";
}

std::string print(const PureAtom& p) {
  static const char* names[] = {"=", "!=", "<", "<=", ">", ">="};
  // The table follows the order of the Rel enumerators, which index it.
  return print(p.lhs) + " " + names[static_cast<int>(p.rel)] + " " + print(p.rhs);
}

std::string print(const Atom& a) {
  std::string s;
  if (a.cell) {
    // A cell prints its address first, then its fields from args[1] onwards.
    s = print(a.args[0]) + " -> " + a.name + "{";
    for (size_t i = 1; i < a.args.size(); ++i) s += (i > 1 ? ", " : "") + print(a.args[i]);
    return s + "}";
  }
  s = a.name + "(";
  for (size_t i = 0; i < a.args.size(); ++i) s += (i ? ", " : "") + print(a.args[i]);
  return s + ")";
}

// Spatial atoms are joined by `*`, or written `emp` when there are none, and each pure atom
// follows after `&`. A binder wraps the whole body in the parentheses the Parser expects.
std::string print(const Formula& f) {
  std::string body;
  for (size_t i = 0; i < f.atoms.size(); ++i) body += (i ? " * " : "") + print(f.atoms[i]);
  if (f.atoms.empty()) body = "emp";
  for (const auto& p : f.pure) body += " & " + print(p);
  if (f.exists.empty()) return body;
  std::string vs;
  for (size_t i = 0; i < f.exists.size(); ++i) vs += (i ? ", " : "") + f.exists[i];
  return "(exists " + vs + ". " + body + ")";
}

std::string print(const PredDef& d) {
  std::string s = "pred " + d.name + "(";
  for (size_t i = 0; i < d.params.size(); ++i)
    s += (i ? ", " : "") + d.params[i].name + (d.params[i].type.empty() ? "" : ": " + d.params[i].type);
  s += ") := ";
  for (size_t i = 0; i < d.cases.size(); ++i) s += (i ? " \\/ " : "") + print(d.cases[i]);
  return s + ";";
}

std::string print(const DataDecl& d) {
  std::string s = "data " + d.name + " {";
  // Field types and field names are read in parallel by index.
  for (size_t i = 0; i < d.field_types.size(); ++i) s += " " + d.field_types[i] + " " + d.field_names[i] + ";";
  return s + " };";
}

std::string print_entailment(const Entailment& e) { return print(e.lhs) + " |- " + print(e.rhs); }

std::string print(const Lemma& l) { return "lemma " + l.name + ": " + print_entailment(l.ent) + ";"; }

// Output is grouped by kind, so text that interleaved declarations and commands comes back
// regrouped.
std::string print_program(const Program& p) {
  std::string s;
  for (const auto& d : p.datas) s += print(d) + "\n";
  for (const auto& d : p.preds) s += print(d) + "\n";
  for (const auto& l : p.lemmas) s += print(l) + "\n";
  for (const auto& e : p.checks) s += "checkentail " + print_entailment(e) + ";\n";
  return s;
}

// ---------------------------------------------------------------- variables

namespace {

// Appends each variable of `t` that is not yet in `out`, depth first and left operand before
// right, which keeps first-occurrence order.
void term_vars(const Term& t, std::vector<std::string>& out) {
  if (t.kind == Term::Kind::Var) {
    if (std::find(out.begin(), out.end(), t.name) == out.end()) out.push_back(t.name);
  }
  for (const auto& k : t.kids) term_vars(k, out);
}

}  // namespace

// Variables are collected over all spatial atoms first and then over the pure atoms, so a variable
// used in both takes its atom position; bound names are removed only at the end.
std::vector<std::string> free_vars(const Formula& f) {
  std::vector<std::string> all;
  for (const auto& a : f.atoms)
    for (const auto& t : a.args) term_vars(t, all);
  for (const auto& p : f.pure) {
    term_vars(p.lhs, all);
    term_vars(p.rhs, all);
  }
  std::vector<std::string> out;
  for (const auto& v : all)
    if (std::find(f.exists.begin(), f.exists.end(), v) == f.exists.end()) out.push_back(v);
  return out;
}

// Free variables of the left side keep their positions, and those of the right side are appended
// only if new. The oracle numbers stack variables in this order.
std::vector<std::string> free_vars(const Entailment& e) {
  std::vector<std::string> out = free_vars(e.lhs);
  for (const auto& v : free_vars(e.rhs))
    if (std::find(out.begin(), out.end(), v) == out.end()) out.push_back(v);
  return out;
}

// ---------------------------------------------------------------- types

namespace {

// Union-find over typing slots; each class carries the most precise type seen
// ("" unknown, "ptr" a pointer of unknown data, "int", or a data name).
class TypeSolver {
 public:
  // Returns the slot for a key, creating a new singleton class with an unknown type the first time
  // the key is seen.
  int slot(const std::string& key) {
    auto it = ids_.find(key);
    if (it != ids_.end()) return it->second;
    int id = static_cast<int>(parent_.size());
    ids_[key] = id;
    parent_.push_back(id);
    type_.emplace_back();
    return id;
  }
  // Uses path halving: each node visited on the way to the root is relinked to its grandparent.
  int find(int a) {
    while (parent_[a] != a) a = parent_[a] = parent_[parent_[a]];
    return a;
  }
  // The root of the merged class is `a`, and the merge passes `a`'s type first, so on a conflict
  // the type of the first argument's class wins.
  void unite(int a, int b) {
    a = find(a);
    b = find(b);
    if (a == b) return;
    std::string t = merge(type_[a], type_[b]);
    parent_[b] = a;
    type_[a] = t;
  }
  void set(int a, const std::string& t) {
    a = find(a);
    type_[a] = merge(type_[a], t);
  }
  // A class with no type is read as a pointer of unknown data.
  std::string type(int a) {
    std::string t = type_[find(a)];
    return t.empty() ? "ptr" : t;
  }

 private:
  // A conflict keeps the first type: the prover rejects such input anyway.
  static std::string merge(const std::string& a, const std::string& b) {
    // Examples: merge("", "int") gives "int", merge("ptr", "node") gives "node", merge("ptr",
    // "int") stays "ptr", and merge("node", "ptr") stays "node".
    if (a.empty()) return b;
    if (b.empty()) return a;
    if (a == "ptr" && b != "int") return b;
    return a;
  }
  // Maps each key to its slot; parent links and types are indexed by slot, and only the type
  // entries at class roots are kept current.
  std::map<std::string, int> ids_;
  std::vector<int> parent_;
  std::vector<std::string> type_;
};

// Walks one formula and records type facts into the shared solver. `slot_of` decides which slot a
// name stands for in this scope, so the same name can mean a parameter, a case variable or an
// entailment variable.
struct Scope {
  TypeSolver& ts;
  const Program& prog;
  std::function<int(const std::string&)> slot_of;

  // A variable receives `want` unless `want` is empty. Inside a sum or difference every variable
  // is an integer whatever `want` says, and constants and null add nothing.
  void term(const Term& t, const std::string& want) {
    if (t.kind == Term::Kind::Var) {
      if (!want.empty()) ts.set(slot_of(t.name), want);
      return;
    }
    for (const auto& k : t.kids) term(k, "int");
  }
  void formula(const Formula& f) {
    for (const auto& a : f.atoms) {
      if (a.cell) {
        // A cell's address takes the cell's data type, and each field takes its declared type; a
        // field beyond the declaration, or a field of undeclared data, gets no constraint.
        term(a.args[0], a.name);
        const DataDecl* d = prog.data(a.name);
        for (size_t i = 1; i < a.args.size(); ++i)
          term(a.args[i], d && i - 1 < d->field_types.size() ? d->field_types[i - 1] : "");
      } else {
        for (size_t i = 0; i < a.args.size(); ++i) {
          const Term& t = a.args[i];
          // A variable argument joins the parameter's class, so types flow both ways between calls
          // and definitions. A null argument marks the parameter as a pointer, and any other term
          // marks it as an integer.
          if (t.kind == Term::Kind::Var) ts.unite(slot_of(t.name), ts.slot("P#" + a.name + "#" + std::to_string(i)));
          else if (t.kind == Term::Kind::Null) ts.set(ts.slot("P#" + a.name + "#" + std::to_string(i)), "ptr");
          else {
            ts.set(ts.slot("P#" + a.name + "#" + std::to_string(i)), "int");
            term(t, "int");
          }
        }
      }
    }
    for (const auto& p : f.pure) {
      // Ordering relations type both sides as integers. For = and !=, a variable facing null is a
      // pointer, two variables share a class, and a variable facing a number or an expression is
      // an integer.
      bool order = p.rel != Rel::Eq && p.rel != Rel::Ne;
      auto side = [&](const Term& t, const Term& other) {
        if (t.kind != Term::Kind::Var) return term(t, "int");
        if (order) return term(t, "int");
        if (other.kind == Term::Kind::Null) return term(t, "ptr");
        if (other.kind == Term::Kind::Var) return ts.unite(slot_of(t.name), slot_of(other.name));
        term(t, "int");
      };
      side(p.lhs, p.rhs);
      side(p.rhs, p.lhs);
    }
  }
};

}  // namespace

// Declared parameter types are set before any use is seen, so in a conflict they win over types
// inferred from uses.
TypeInfo infer_types(const Program& prog, const Entailment* e) {
  TypeSolver ts;
  for (const auto& d : prog.preds)
    for (size_t i = 0; i < d.params.size(); ++i) {
      int s = ts.slot("P#" + d.name + "#" + std::to_string(i));
      if (!d.params[i].type.empty()) ts.set(s, d.params[i].type);
    }
  auto case_key = [](const std::string& pred, size_t c, const std::string& v) {
    return "C#" + pred + "#" + std::to_string(c) + "#" + v;
  };
  for (const auto& d : prog.preds)
    for (size_t c = 0; c < d.cases.size(); ++c) {
      // Inside case c a parameter name maps to the parameter's slot unless the case's binder
      // declares it again; every other name gets a slot private to that case.
      Scope sc{ts, prog, [&, c](const std::string& v) {
                 for (size_t i = 0; i < d.params.size(); ++i)
                   if (d.params[i].name == v &&
                       std::find(d.cases[c].exists.begin(), d.cases[c].exists.end(), v) == d.cases[c].exists.end())
                     return ts.slot("P#" + d.name + "#" + std::to_string(i));
                 return ts.slot(case_key(d.name, c, v));
               }};
      sc.formula(d.cases[c]);
    }
  if (e) {
    // Existentials of the entailment get one slot per side, tagged L or R. All other names share
    // one E slot, so a free variable is typed by both sides together.
    auto side_scope = [&](const Formula& f, const std::string& tag) {
      return Scope{ts, prog, [&f, &ts, tag](const std::string& v) {
                     if (std::find(f.exists.begin(), f.exists.end(), v) != f.exists.end())
                       return ts.slot(tag + "#" + v);
                     return ts.slot("E#" + v);
                   }};
    };
    side_scope(e->lhs, "L").formula(e->lhs);
    side_scope(e->rhs, "R").formula(e->rhs);
  }
  TypeInfo info;
  for (const auto& d : prog.preds) {
    auto& ps = info.params[d.name];
    for (size_t i = 0; i < d.params.size(); ++i) ps.push_back(ts.type(ts.slot("P#" + d.name + "#" + std::to_string(i))));
    auto& cs = info.case_vars[d.name];
    for (size_t c = 0; c < d.cases.size(); ++c) {
      std::map<std::string, std::string> m;
      for (size_t i = 0; i < d.params.size(); ++i) m[d.params[i].name] = ps[i];
      // Takes the free variables of the case body with the binder cleared, which includes the
      // existentials. A parameter keeps the parameter type unless a binder shadows it.
      for (const auto& v : free_vars(Formula{{}, d.cases[c].atoms, d.cases[c].pure}))
        if (!m.count(v) || std::find(d.cases[c].exists.begin(), d.cases[c].exists.end(), v) != d.cases[c].exists.end())
          m[v] = ts.type(ts.slot(case_key(d.name, c, v)));
      cs.push_back(m);
    }
  }
  if (e) {
    // These reads come after all constraints are recorded, so any variable that nothing typed
    // comes out as "ptr".
    for (const auto& v : free_vars(*e)) info.free[v] = ts.type(ts.slot("E#" + v));
    for (const auto& v : e->lhs.exists) info.lhs_exists[v] = ts.type(ts.slot("L#" + v));
    for (const auto& v : e->rhs.exists) info.rhs_exists[v] = ts.type(ts.slot("R#" + v));
  }
  return info;
}

}  // namespace soundness
