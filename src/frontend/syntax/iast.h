// The input syntax tree: what the parser builds from one source file.
//
// Representation
// - Expressions and formulas are immutable nodes shared through
//   std::shared_ptr<const ..._node>; `exp` and `formula` are those pointers.
//   A node holds a std::variant `v` whose alternatives are in the tree's
//   constructor order (never reorder them).
// - Formulas mix pure and spatial parts; points-to atoms may still name their
//   fields (`Dataf`) until normalisation turns them into positional ones.
// - A quantifier binds one variable; a list of bound variables is a nest of
//   quantifiers, the first variable outermost.
// - Records (entailments, lemmas, definitions, programs) are plain structs
//   with the tree's field names; commands and results are plain variants.
// - Build values through the mk_ builders below.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/globals.h"

namespace iast {

using globals::pos;
using globals::typ;
using globals::var;

enum class bin_op : uint8_t { Add, Sub, Mul, Div };
enum class func : uint8_t { Max, Min, Abs };
enum class bin_rel : uint8_t { Lt, Le, Gt, Ge, Eq, Ne };

// What the parser records about a predicate definition's recursion: VrtNone
// when no case holds a heap atom, VrtSelf when some case does, VrtUnkn for a
// predicate whose body is to be inferred. Nothing in the tree reads it.
enum class view_recur_type : uint8_t { VrtNone, VrtSelf, VrtUnkn };

// ---- expressions -------------------------------------------------------------

struct exp_node;
using exp = std::shared_ptr<const exp_node>;

struct NullConst {
  globals::pos pos;
};
struct Var {
  var v;
  globals::pos pos;
};
struct IConst {
  int64_t value;
  globals::pos pos;
};
struct Func {
  func fn;
  std::vector<exp> args;
  globals::pos pos;
};
struct BinOp {
  bin_op op;
  exp left;
  exp right;
  globals::pos pos;
};

struct exp_node {
  std::variant<NullConst, Var, IConst, Func, BinOp> v;
};

// ---- formulas ----------------------------------------------------------------

struct formula_node;
using formula = std::shared_ptr<const formula_node>;

// A points-to atom with positional arguments, one per field in declaration
// order.
struct data_form {
  exp root;
  std::string name;
  std::vector<exp> args;
  globals::pos pos;
};

// A points-to atom with named fields, in the order written.
struct dataf_form {
  exp root;
  std::string name;
  std::vector<std::pair<std::string, exp>> fields;
  globals::pos pos;
};

// A predicate instance.
struct pred_form {
  std::string name;
  std::vector<exp> args;
  globals::pos pos;
};

struct BVar {
  var v;
  globals::pos pos;
};
struct BConst {
  bool value;
  globals::pos pos;
};
struct BinRel {
  bin_rel rel;
  exp left;
  exp right;
  globals::pos pos;
};
struct Neg {
  formula f;
  globals::pos pos;
};
struct Conj {
  formula left;
  formula right;
  globals::pos pos;
};
struct Disj {
  formula left;
  formula right;
  globals::pos pos;
};
struct Emp {
  globals::pos pos;
};
struct Data {
  data_form df;
};
struct Dataf {
  dataf_form dff;
};
struct Pred {
  pred_form pf;
};
struct Star {
  formula left;
  formula right;
  globals::pos pos;
};
struct Wand {
  formula left;
  formula right;
  globals::pos pos;
};
struct Forall {
  var v;
  formula body;
  globals::pos pos;
};
struct Exists {
  var v;
  formula body;
  globals::pos pos;
};

struct formula_node {
  std::variant<BVar, BConst, BinRel, Neg, Conj, Disj, Emp, Data, Dataf, Pred, Star, Wand, Forall,
               Exists>
      v;
};

// ---- records -----------------------------------------------------------------

struct entailment {
  formula ent_lhs;
  formula ent_rhs;
  globals::proof_mode ent_mode;
  globals::pos ent_pos;
};

struct lemma {
  std::string lm_name;
  bool lm_unsafe;
  bool lm_inferred;
  formula lm_lhs;
  formula lm_rhs;
  globals::pos lm_pos;
};

struct data_defn {
  std::string dd_name;
  std::vector<std::pair<typ, std::string>> dd_fields;  // (field type, field name)
  globals::pos dd_pos;
};

struct pred_defn {
  std::string pd_name;
  std::vector<var> pd_params;
  std::optional<std::vector<formula>> pd_cases;  // absent: to be inferred
  view_recur_type pd_recur_type;
  std::optional<formula> pd_invariant;
  globals::pos pd_pos;
};

// ---- commands and programs ---------------------------------------------------

struct MvlResult {
  globals::mvl value;
};
struct BoolResult {
  bool value;
};
using result = std::variant<MvlResult, BoolResult>;

struct CheckEntail {
  entailment ent;
};
struct CheckSat {
  formula f;
  globals::sat_solver solver;
};
struct InferEntail {
  entailment ent;  // its ent_mode holds the inference mode chosen in the source
};
struct InferRels {
  globals::infer_rels_typ kind;
  std::vector<entailment> ents;
};
struct InferLemma {
  entailment ent;
  std::vector<globals::lemma_typ> kinds;
};
struct Expect {
  result res;
};
struct Process {
  formula f;
};
struct ProcessTwo {
  formula f1;
  formula f2;
};
using command = std::variant<CheckEntail, CheckSat, InferEntail, InferRels, InferLemma, Expect,
                             Process, ProcessTwo>;

struct program {
  std::string prog_name;
  std::vector<data_defn> prog_data_defns;
  std::vector<pred_defn> prog_pred_defns;
  std::vector<lemma> prog_lemmas;
  std::vector<command> prog_commands;
  globals::pos prog_pos;
};

// A renaming of one variable: (old, new).
using renaming = std::pair<var, var>;

// ---- builders ----------------------------------------------------------------

var mk_var(std::string name, typ t);

exp mk_null(const pos& p);
exp mk_exp_var(var v, const pos& p);
exp mk_iconst(int64_t value, const pos& p);
exp mk_func(func fn, std::vector<exp> args, const pos& p);
exp mk_bin_op(bin_op op, exp left, exp right, const pos& p);

formula mk_true(const pos& p);
formula mk_false(const pos& p);
formula mk_bconst(bool value, const pos& p);
formula mk_bvar(var v, const pos& p);
formula mk_bin_rel(bin_rel rel, exp left, exp right, const pos& p);
formula mk_neg(formula f, const pos& p);
formula mk_conj(formula left, formula right, const pos& p);
formula mk_disj(formula left, formula right, const pos& p);
// One quantifier per variable, the first variable outermost, each carrying
// `p`; no variable gives the body itself.
formula mk_exists(const std::vector<var>& vs, formula body, const pos& p);
formula mk_forall(const std::vector<var>& vs, formula body, const pos& p);
formula mk_pred(std::string name, std::vector<exp> args, const pos& p);
formula mk_data(exp root, std::string name, std::vector<exp> args, const pos& p);
formula mk_dataf(exp root, std::string name, std::vector<std::pair<std::string, exp>> fields,
                 const pos& p);
formula mk_emp(const pos& p);
formula mk_star(formula left, formula right, const pos& p);
formula mk_wand(formula left, formula right, const pos& p);

entailment mk_entailment(formula lhs, formula rhs, const pos& p,
                         globals::proof_mode mode = globals::proof_mode::ProveEntail);
data_defn mk_data_defn(std::string name, std::vector<std::pair<typ, std::string>> fields,
                       const pos& p);
pred_defn mk_pred_defn(std::string name, std::vector<var> params,
                       std::optional<std::vector<formula>> cases, view_recur_type recur,
                       const pos& p);
// The argument order (lhs, rhs before the flags) differs from the field order.
lemma mk_lemma(std::string name, formula lhs, formula rhs, bool unsafe, bool inferred,
               const pos& p);
InferRels mk_infer_rels(globals::infer_rels_typ kind, std::vector<entailment> ents);
command mk_expect_mvl(globals::mvl value);
program mk_program();

// ---- queries -----------------------------------------------------------------

const pos& pos_of_exp(const exp& e);
const pos& pos_of_f(const formula& f);

// The heap atoms of a formula (emp, points-to atoms, predicate instances),
// those under negations and quantifiers included, in the reverse of their
// left-to-right order.
std::vector<formula> collect_predicates(const formula& f);

}  // namespace iast
