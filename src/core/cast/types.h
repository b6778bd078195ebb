// The core logic language: every value the prover reasons about.
//
// Representation
// - Expressions, pure formulas, points-to atoms, predicate instances, heap
//   formulas and formulas are immutable nodes shared through
//   std::shared_ptr<const ..._node>; the public names (`exp`, `pure_form`,
//   `data_form`, `view_form`, `heap_form`, `formula`) are those pointers.
//   A node is never changed after it is built, so sub-trees are shared freely.
// - A node with several constructors holds a std::variant `v` whose
//   alternatives are declared in the language's constructor order: orderings
//   rank constructors by that order, so never reorder them.
// - Every such node carries `text`, the memo of its default printed form
//   (both print flags off). The printer fills it on first use; it holds
//   exactly what an uncached print gives. The program is single-threaded.
// - Lists are std::vector; positions are globals::pos and never take part in
//   any equality or ordering.
// - Small sum types without sub-trees of their own (heap atoms, quantifier
//   groups, relation bodies, commands, results, ...) are plain std::variant
//   values; records (entailments, lemmas, definitions, programs) are plain
//   structs with the language's field names.
// - There is no operator== on any of these types: each equality the language
//   defines is its own named function (eq_var, eq_exp_basic, eq_exp, eq_pf, ...).
// - Build values through the mk_ builders (builders.h), which keep the
//   normal shapes; construct nodes directly only where a raw shape is meant.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/globals.h"

namespace cast {

using globals::pos;
using globals::typ;
using globals::var;

// ---- expressions and linear terms ----------------------------------------

enum class bin_op : uint8_t { Add, Sub, Mul, Div };
enum class func : uint8_t { Max, Min, Abs };

// sum of coef * v over `terms`, plus `constant`. In normal form the terms are
// ordered by ascending variable name, one per name, no zero coefficient.
struct lterm {
  struct term {
    int64_t coef;
    var v;
  };
  std::vector<term> terms;
  int64_t constant = 0;
};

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
struct LTerm {
  lterm lt;
  globals::pos pos;
};
struct Func {
  func fn;
  std::vector<exp> args;
  globals::pos pos;
};
struct BinOp {
  bin_op op;
  exp lhs;
  exp rhs;
  globals::pos pos;
};

struct exp_node {
  using variant_t = std::variant<NullConst, Var, IConst, LTerm, Func, BinOp>;
  variant_t v;
  mutable std::optional<std::string> text;
  template <class Alt>
  explicit exp_node(Alt&& alt) : v(std::forward<Alt>(alt)) {}
};

// ---- pure formulas ---------------------------------------------------------

enum class bin_rel : uint8_t { Lt, Le, Gt, Ge, Eq, Ne };

// An instance of a named relation.
struct rform {
  std::string name;
  std::vector<exp> args;
  globals::pos pos;
};

struct pure_form_node;
using pure_form = std::shared_ptr<const pure_form_node>;

struct BConst {
  bool value;
  globals::pos pos;
};
struct BinRel {
  bin_rel rel;
  exp lhs;
  exp rhs;
  globals::pos pos;
};
struct PRel {
  rform rf;  // carries the position
};
struct PNeg {
  pure_form body;
  globals::pos pos;
};
struct PConj {
  std::vector<pure_form> members;
  globals::pos pos;
};
struct PDisj {
  std::vector<pure_form> members;
  globals::pos pos;
};
struct PForall {
  std::vector<var> vars;
  pure_form body;
  globals::pos pos;
};
struct PExists {
  std::vector<var> vars;
  pure_form body;
  globals::pos pos;
};

struct pure_form_node {
  using variant_t = std::variant<BConst, BinRel, PRel, PNeg, PConj, PDisj, PForall, PExists>;
  variant_t v;
  mutable std::optional<std::string> text;
  template <class Alt>
  explicit pure_form_node(Alt&& alt) : v(std::forward<Alt>(alt)) {}
};

// ---- heap atoms and heap formulas ------------------------------------------

enum class heap_org : uint8_t { HorgInput, HorgUnfold, HorgHypo, HorgTheorem };

// root -> name{args}: args in the field order of the data definition.
struct data_form_node {
  exp root;
  std::string name;
  std::vector<exp> args;
  globals::pos pos;
  heap_org org = heap_org::HorgInput;
  mutable std::optional<std::string> text;
};
using data_form = std::shared_ptr<const data_form_node>;

// name(args): an instance of an inductive predicate.
//
// Its identity in a proof: `tag` stays the same while rules keep the
// instance (substitution, renaming, matching of other atoms), and
// `unfolded_from` is the instance whose unfolding produced it. The models
// of an instance are smaller than those of the one it was unfolded from, so
// an induction argument can follow instances by these two fields; they take
// no part in printing or comparison. 0 is "not yet identified".
struct view_form_node {
  std::string name;
  std::vector<exp> args;
  globals::pos pos;
  heap_org org = heap_org::HorgInput;
  mutable std::optional<std::string> text;
  int64_t tag = 0;
  std::shared_ptr<const view_form_node> unfolded_from;
};
using view_form = std::shared_ptr<const view_form_node>;

struct HData {
  data_form df;
};
struct HView {
  view_form vf;
};
using heap_atom = std::variant<HData, HView>;

struct heap_form_node;
using heap_form = std::shared_ptr<const heap_form_node>;

struct HEmp {
  globals::pos pos;
};
// Separating conjunction of all atoms; both lists empty is the empty heap.
struct HAtom {
  std::vector<data_form> dfs;
  std::vector<view_form> vfs;
  globals::pos pos;
};
struct HStar {
  heap_form lhs;
  heap_form rhs;
  globals::pos pos;
};
struct HWand {
  heap_form lhs;
  heap_form rhs;
  globals::pos pos;
};

struct heap_form_node {
  using variant_t = std::variant<HEmp, HAtom, HStar, HWand>;
  variant_t v;
  mutable std::optional<std::string> text;
  template <class Alt>
  explicit heap_form_node(Alt&& alt) : v(std::forward<Alt>(alt)) {}
};

// ---- formulas and quantifier groups ----------------------------------------

struct formula_node;
using formula = std::shared_ptr<const formula_node>;

struct FBase {
  heap_form hf;
  pure_form pf;
  globals::pos pos;
};
struct FExists {
  std::vector<var> vars;
  formula body;
  globals::pos pos;
};
struct FForall {
  std::vector<var> vars;
  formula body;
  globals::pos pos;
};

struct formula_node {
  using variant_t = std::variant<FBase, FExists, FForall>;
  variant_t v;
  mutable std::optional<std::string> text;
  template <class Alt>
  explicit formula_node(Alt&& alt) : v(std::forward<Alt>(alt)) {}
};

struct QExists {
  std::vector<var> vars;
};
struct QForall {
  std::vector<var> vars;
};
using qvar = std::variant<QExists, QForall>;

// Read from the left: the first pair naming a variable decides.
using subst = std::vector<std::pair<var, exp>>;
using renaming = std::vector<std::pair<var, var>>;

// ---- entailments and lemmas ------------------------------------------------

struct entailment {
  int64_t ent_id;
  formula ent_lhs;
  formula ent_rhs;
  globals::proof_mode ent_mode;
  globals::pos ent_pos;
};

struct pure_entail {
  int64_t pent_id;
  pure_form pent_lhs;
  pure_form pent_rhs;
  globals::pos pent_pos;
};

// Where a lemma (and the theorem made of it) comes from. A synthesised
// lemma's variables are fresh already: it is used without renaming.
enum class lemma_origin : uint8_t {
  Input,            // written in the input
  Synthesised,      // made by lemma synthesis
  MutualInduction,  // a goal the search proved under mutual induction
};

struct lemma {
  std::string lm_name;
  lemma_origin lm_origin;
  bool lm_unsafe;    // printed "unsafe" / "safe"
  bool lm_inferred;  // made by the prover, not read from the input
  formula lm_lhs;
  formula lm_rhs;
  globals::pos lm_pos;
};

struct counter_lemma {
  std::string clm_name;
  globals::mvl clm_status;
  formula clm_lhs;
  formula clm_rhs;
};

struct lemma_template {
  formula lmt_lhs;
  formula lmt_rhs;
  globals::lemma_typ lmt_kind;
};

// ---- definitions -------------------------------------------------------------

// Unknown coefficients of one template conjunct: one parameter coefficient per
// relation parameter, then the constant-term coefficients (none for pointer
// shapes). Made and read by the relation inference; stored here.
struct unk_coes_conj {
  std::vector<var> param_coes;
  std::vector<var> base_coes;
};
// Unknown coefficients of one relation: its name and one entry per conjunct.
struct unk_coes_rel {
  std::string rel_name;
  std::vector<unk_coes_conj> conjs;
};

struct RelUnknown {};
struct RelKnown {
  pure_form pf;
};
struct RelTemplate {
  unk_coes_rel unk_coes;
  pure_form pf;
  bool dummy = false;  // the placeholder put in place of an unknown relation
};
using rel_body = std::variant<RelUnknown, RelKnown, RelTemplate>;

struct rel_defn {
  std::string rel_name;
  std::vector<var> rel_params;
  cast::rel_body rel_body;
  globals::pos rel_pos;
};

struct data_defn {
  std::string dd_name;
  std::vector<std::pair<typ, std::string>> dd_fields;  // (type, field name), declared order
  globals::pos dd_pos;
};

struct view_defn_case {
  int64_t vdc_id;
  formula vdc_form;
  bool vdc_base;  // base case (true) or inductive case (false)
};

// An expression allocated by a predicate under a condition.
struct alloc_exp {
  pure_form cond;
  exp e;
};

enum class view_recur_direction : uint8_t { VrdNone, VrdHead, VrdTail, VrdMid, VrdMix };

struct VrtNone {};
struct VrtSelf {};
struct VrtUnkn {};
struct VrtMutual {
  std::vector<std::string> names;
};
struct VrtIndirect {
  std::vector<std::string> names;
};
struct VrtMix {
  std::vector<std::string> names;
};
using view_recur_type = std::variant<VrtNone, VrtSelf, VrtUnkn, VrtMutual, VrtIndirect, VrtMix>;

struct view_inv {
  std::optional<pure_form> inv_arith;
  std::optional<pure_form> inv_pointer;
  std::optional<pure_form> inv_all;
  std::optional<pure_form> inv_user;
};

// An inductive predicate definition. The first three fields and vd_pos are
// given; the others are facts that the front end's normalisation computes.
struct view_defn {
  std::string vd_name;
  std::vector<var> vd_params;
  std::vector<view_defn_case> vd_cases;
  std::vector<alloc_exp> vd_alloc;
  std::vector<var> vd_roots;
  std::vector<var> vd_inductive_vars;
  view_recur_direction vd_recur_direction = view_recur_direction::VrdNone;
  view_recur_type vd_recur_type = VrtNone{};
  std::vector<std::string> vd_data_names;
  bool vd_null_terminate = false;
  view_inv vd_invariant;
  int64_t vd_min_size = 0;
  std::vector<pure_form> vd_emid_cases;
  bool vd_empty_base_case = false;
  bool vd_inlineable = false;
  globals::pos vd_pos;
};

// What the translation of one predicate declaration yields.
struct PredView {
  view_defn vd;
};
struct PredRel {
  rel_defn rd;
};
using pred_defn = std::variant<PredView, PredRel>;

// ---- commands, results and programs ----------------------------------------

struct UnknownResult {};
struct MvlResult {
  globals::mvl value;
};
struct BoolResult {
  bool value;
};
using result = std::variant<UnknownResult, MvlResult, BoolResult>;

struct UnknownCommand {};
struct CheckEntail {
  entailment ent;
};
struct CheckSat {
  formula f;
  globals::sat_solver solver;
};
struct InferLemma {
  entailment ent;
  std::vector<globals::lemma_typ> kinds;
};
struct InferEntail {
  entailment ent;  // its ent_mode says what to infer
};
struct InferRels {
  globals::infer_rels_typ kind;
  std::vector<pure_entail> pents;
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
using command = std::variant<UnknownCommand, CheckEntail, CheckSat, InferLemma, InferEntail,
                             InferRels, Expect, Process, ProcessTwo>;

struct infer_solver;
struct Farkas {};
struct Iprover {};
struct Decompose {
  std::shared_ptr<const infer_solver> inner;
};
struct infer_solver {
  std::variant<Farkas, Iprover, Decompose> v;
};

struct program {
  std::string prog_name;
  std::vector<rel_defn> prog_rel_defns;
  std::vector<data_defn> prog_data_defns;
  std::vector<view_defn> prog_view_defns;
  std::vector<lemma> prog_lemmas;
  std::vector<command> prog_commands;
  globals::pos prog_pos;
};

// The relation-definition result exception; declared, never raised.
struct ERdefnss {
  std::vector<std::vector<rel_defn>> rdefnss;
};

// ---- access helpers --------------------------------------------------------

// The alternative T of a node, or nullptr: `if (auto* b = as<BinOp>(e)) ...`
template <class T, class Node>
const T* as(const std::shared_ptr<const Node>& n) {
  return std::get_if<T>(&n->v);
}
template <class T, class... Alts>
const T* as(const std::variant<Alts...>& v) {
  return std::get_if<T>(&v);
}
template <class T, class Node>
bool is(const std::shared_ptr<const Node>& n) {
  return std::holds_alternative<T>(n->v);
}
template <class T, class... Alts>
bool is(const std::variant<Alts...>& v) {
  return std::holds_alternative<T>(v);
}

}  // namespace cast
