// The formulas of the input language that the soundness sweep generates and
// judges: symbolic heaps with points-to cells, predicate atoms, linear integer
// side conditions and existentials, with their own reader and printer. Kept
// apart from the prover on purpose: the sweep is an independent judge, so a
// misreading shared with the prover could not hide a wrong answer.
#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace soundness {

struct SyntaxError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// An integer expression: a variable, a constant, null, a sum or a difference.
struct Term {
  enum class Kind { Var, Num, Null, Add, Sub };
  Kind kind = Kind::Num;
  std::string name;  // Var
  long num = 0;      // Num
  std::vector<Term> kids;  // Add, Sub: exactly two

  static Term var(std::string n) { Term t; t.kind = Kind::Var; t.name = std::move(n); return t; }
  static Term number(long v) { Term t; t.kind = Kind::Num; t.num = v; return t; }
  static Term null() { Term t; t.kind = Kind::Null; return t; }
  static Term add(Term a, Term b);
  static Term sub(Term a, Term b);
  bool is_var() const { return kind == Kind::Var; }
  bool operator==(const Term& o) const;
};

enum class Rel { Eq, Ne, Lt, Le, Gt, Ge };

struct PureAtom {
  Term lhs;
  Rel rel = Rel::Eq;
  Term rhs;
  bool operator==(const PureAtom& o) const { return lhs == o.lhs && rel == o.rel && rhs == o.rhs; }
};

// A spatial atom: `args[0] -> name{args[1..]}` for a cell, `name(args)` for a
// predicate.
struct Atom {
  bool cell = false;
  std::string name;
  std::vector<Term> args;
  bool operator==(const Atom& o) const { return cell == o.cell && name == o.name && args == o.args; }
};

// exists vars. atom * ... * atom & pure & ... & pure
struct Formula {
  std::vector<std::string> exists;
  std::vector<Atom> atoms;
  std::vector<PureAtom> pure;
};

struct DataDecl {
  std::string name;
  std::vector<std::string> field_types;  // a data name or "int"
  std::vector<std::string> field_names;
};

struct Param {
  std::string name;
  std::string type;  // empty when left to inference
};

struct PredDef {
  std::string name;
  std::vector<Param> params;
  std::vector<Formula> cases;
};

struct Entailment {
  Formula lhs, rhs;
};

// `lemma NAME: lhs |- rhs;` — a claim the prover may use without proof.
struct Lemma {
  std::string name;
  Entailment ent;
};

struct Program {
  std::vector<DataDecl> datas;
  std::vector<PredDef> preds;
  std::vector<Lemma> lemmas;
  std::vector<Entailment> checks;

  const DataDecl* data(const std::string& name) const;
  const PredDef* pred(const std::string& name) const;
};

// Reads data declarations, predicate definitions, lemmas and `checkentail` commands;
// `expect` commands and comments are skipped. Anything else is a SyntaxError.
Program parse_program(const std::string& text);
// One side of an entailment, over the declarations of `prog`.
Formula parse_formula(const std::string& text);

std::string print(const Term& t);
std::string print(const PureAtom& p);
std::string print(const Atom& a);
std::string print(const Formula& f);
std::string print(const PredDef& d);
std::string print(const DataDecl& d);
std::string print_entailment(const Entailment& e);
std::string print(const Lemma& l);
std::string print_program(const Program& p);

// The variables of a formula that are not bound by its quantifier, in order
// of first occurrence.
std::vector<std::string> free_vars(const Formula& f);
// The free variables of both sides, left side first.
std::vector<std::string> free_vars(const Entailment& e);

// Types: "int", a data name, or "ptr" for a pointer whose data is unknown.
// Inferred over the whole program (a predicate's parameters from their uses in
// every definition) together with one entailment; a variable that nothing
// types is taken as a pointer.
struct TypeInfo {
  std::map<std::string, std::vector<std::string>> params;  // predicate -> parameter types
  // predicate -> case index -> type of every variable of the case
  std::map<std::string, std::vector<std::map<std::string, std::string>>> case_vars;
  std::map<std::string, std::string> free, lhs_exists, rhs_exists;
};
TypeInfo infer_types(const Program& prog, const Entailment* e = nullptr);

}  // namespace soundness
