// The records of the proof model: goals and their statistics, traces, the 21
// kinds of rule application, derivations, proof trees and their cores,
// hypotheses, theorems, inference records, splits, and the states of one
// search or one inference command.
//
// Representation
// - Goals, rules, proof trees, proof-tree cores and formula statistics are
//   immutable nodes shared through std::shared_ptr<const ..._node>, like the
//   core language; the public names (`goal`, `rule`, `proof_tree`,
//   `proof_tree_core`, `formula_stats`) are those pointers. A changed record
//   is a copy with some fields replaced, never an update in place.
// - The smaller records (splits, trace items, hypotheses, theorems, rule
//   records, ...) are plain structs held by value.
// - Alternatives are std::variant values whose alternatives are declared in
//   the order of the model's constructors; enumerations likewise.
// - Only the prover state and the inference state have fields that change
//   during a search (marked below); both are plain structs owned by the
//   search and passed by reference.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "core/cast/types.h"
#include "core/globals.h"
#include "proof/context.h"
#include "proof/unification.h"
#include "pure/normalize.h"

namespace proof {

using cast::data_form;
using cast::formula;
using cast::heap_atom;
using cast::heap_form;
using cast::pure_form;
using cast::qvar;
using cast::view_form;
using globals::mvl;
using globals::proof_mode;
using globals::var;

struct rule_node;
using rule = std::shared_ptr<const rule_node>;
struct goal_node;
using goal = std::shared_ptr<const goal_node>;
struct formula_stats_node;
using formula_stats = std::shared_ptr<const formula_stats_node>;
struct proof_tree_node;
using proof_tree = std::shared_ptr<const proof_tree_node>;
struct proof_tree_core_node;
using proof_tree_core = std::shared_ptr<const proof_tree_core_node>;

// A plan of the planner: unifications of one side's atoms onto the other's;
// the empty list means that there is no plan.
using plan = std::vector<unify::unification>;

// ---- small enumerations ----------------------------------------------------

// The answer of every comparison of two goals or two rules.
enum class priority : uint8_t { PrioHigh, PrioLow, PrioEqual };

// The answer of the same comparison with its operands swapped.
inline priority neg_prio(priority p) {
  switch (p) {
    case priority::PrioHigh:
      return priority::PrioLow;
    case priority::PrioLow:
      return priority::PrioHigh;
    case priority::PrioEqual:
      break;
  }
  return priority::PrioEqual;
}

// Who chose a rule or a tree node: the built-in heuristics or the learner.
enum class heuristic_source : uint8_t { Human, ML };

// Where a heap atom lies in the chains of its formula.
enum class heap_pos : uint8_t { HpHead, HpTail, HpHdtl, HpUnkn };

// The grouping of rule kinds for statistics and learning.
enum class meta_rule : uint8_t {
  MrStarData,
  MrStarView,
  MrViewLeft,
  MrViewRight,
  MrInduction,
  MrHypothesis,
  MrTheorem,
  MrExclMid,
  MrGenLeft,
  MrNormalize,
  MrAxiom,
  MrUnknown
};

// The kinds of rule application, in the order of rule_node's alternatives;
// the first seven handle heap atoms.
enum class rule_kind : uint8_t {
  StarData,
  StarView,
  ViewLeft,
  ViewRight,
  Induction,
  Hypo,
  Theorem,
  ExclMid,
  PureEntail,
  EqualLeft,
  ExistsLeft,
  ExistsRight,
  EmpLeft,
  EmpRight,
  DropLeft,
  DropRight,
  GenLeft,
  UnfoldRelation,
  FalseLeft,
  InferRel,
  InferEnt
};
inline constexpr size_t rule_kind_count = static_cast<size_t>(rule_kind::InferEnt) + 1;

// ---- splits ----------------------------------------------------------------

// What remains of a side's base when one atom is taken out: its heap without
// the atom, and its pure part unchanged. A side of n atoms has n splits and
// most are never taken, so a split may build its heap on first use; whether
// that heap has atoms left is known without building it.
class split_rest {
 public:
  split_rest() = default;
  // The heaps of one base, each without one of its data atoms: built on
  // first use and shared by all the splits of that base, which then cost no
  // allocation of their own.
  struct data_rests {
    heap_form whole;
    // By data atom; grows to the rests asked for. A deque, so that a rest
    // already handed out stays where it is when the table grows.
    std::deque<std::optional<heap_form>> built;
  };
  split_rest(heap_form hf, pure_form pf);
  split_rest(std::shared_ptr<data_rests> rests, size_t index, size_t atoms_left,
             size_t datas_left, pure_form pf);
  const heap_form& heap() const;
  const pure_form& pure() const { return pf_; }
  // No points-to atom and no predicate instance left.
  bool no_atoms() const;
  // No points-to atom left.
  bool no_datas() const;

 private:
  bool built() const {
    return index_ < rests_->built.size() && rests_->built[index_].has_value();
  }
  std::shared_ptr<data_rests> rests_;
  size_t index_ = 0;
  // Meaningful while the heap is not built: only a lazy rest has them.
  size_t atoms_left_ = 0;
  size_t datas_left_ = 0;
  pure_form pf_;
};

// A side with one predicate instance replaced by one case of its definition.
struct unfold_case {
  view_form view_atom;
  formula base;  // the quantifier-free part the instance lies in
  int64_t case_id;
  formula case_form;  // the instantiated case under the side's quantifiers
  bool base_case;
  formula unfolded;  // the whole side after the replacement, simplified
  int64_t num_datas;
  int64_t num_views;
};

struct data_split {
  data_form data_atom;
  split_rest rest;
  std::vector<qvar> qvars;  // the groups above the atom, innermost first
  formula base;
};

struct view_split {
  view_form view_atom;
  split_rest rest;
  cast::view_recur_type recur_type;
  std::vector<qvar> qvars;  // innermost first
  std::vector<unfold_case> unfold_cases;
  formula base;
};

// ---- statistics ----------------------------------------------------------------

// What the search asks of one side of a goal. A long left side loses one
// cell per step, and every goal on the proof path keeps its statistics: the
// parts that list every atom or variable are built when first asked for, so
// that a goal that never asks costs neither their time nor their memory.
class formula_stats_node {
 public:
  formula_stats_node() = default;
  explicit formula_stats_node(formula f) : f_(std::move(f)) {}

  std::vector<var> qvars;
  bool is_emp = true;  // no points-to atom and no predicate instance
  bool has_datas = false;
  bool has_views = false;
  bool has_recur_views = false;
  bool has_direct_recur_views = false;
  bool has_int_arg_views = false;
  bool has_unk_rforms = false;
  bool has_known_rforms = false;
  int64_t num_rforms = 0;
  int64_t num_datas = 0;
  int64_t num_views = 0;
  int64_t num_indirect_views = 0;
  int64_t num_hatoms = 0;
  std::vector<cast::rform> rforms;
  std::vector<view_form> views;
  std::vector<cast::rform> all_rforms;
  std::vector<std::string> data_names;  // sorted, decreasing
  std::vector<std::string> view_names;
  std::vector<view_split> view_splits;  // sorted, decreasing
  std::vector<pure_form> pure_conjuncts;
  // (quantifier groups outermost first, heap part, pure part)
  std::tuple<std::vector<qvar>, heap_form, pure_form> components;

  // Built on first use, from the formula the statistics describe.
  const std::vector<var>& fvs() const { return vars().fvs; }
  const std::vector<var>& fhvs() const { return vars().fhvs; }
  // The variables of the heap part, bound ones included.
  const std::vector<var>& heap_fvs() const { return vars().heap_fvs; }
  const std::vector<var>& heap_qvars() const { return vars().heap_qvars; }
  const std::vector<heap_atom>& hatoms() const;
  const std::vector<data_split>& data_splits() const;  // sorted, decreasing
  const std::vector<data_form>& datas() const;         // in the splits' order
  // The atoms no atom links to, those that link to no atom, and those that
  // are both, each in the order of hatoms().
  struct chain_ends {
    std::vector<heap_atom> heads;
    std::vector<heap_atom> tails;
    std::vector<heap_atom> hdtls;
  };
  const chain_ends& chains(const std::vector<cast::view_defn>& vds) const;

 private:
  struct var_lists {
    std::vector<var> fvs;
    std::vector<var> fhvs;
    std::vector<var> heap_fvs;
    std::vector<var> heap_qvars;
  };
  struct data_lists {
    std::vector<data_split> splits;
    std::vector<data_form> datas;
  };
  const var_lists& vars() const;

  formula f_;
  mutable std::optional<var_lists> vars_;
  mutable std::optional<std::vector<heap_atom>> hatoms_;
  mutable std::optional<data_lists> datas_;
  mutable std::optional<chain_ends> chains_;
};

struct goal_stats {
  int64_t num_rform_vars;
  int64_t num_rform_names;
  std::vector<std::string> view_names;
  std::vector<std::string> data_names;
  int64_t num_view_names;
  int64_t num_data_names;
  int64_t num_hatoms;
  int64_t num_indirect_views;
  bool share_view_names;
  bool differ_view_names;
};

// One rule application on the way to a goal.
struct trace_item {
  proof::rule rule;
  formula lhs;  // the sides of the goal the rule was applied to
  formula rhs;
  int64_t lhs_size;
  int64_t rhs_size;
  int64_t total_size;
};

struct trace_stats {
  int64_t trace_length = 0;
  int64_t num_star_data = 0;
  int64_t num_star_view = 0;
  int64_t num_view_left = 0;
  int64_t num_view_right = 0;
  int64_t num_induction = 0;
  int64_t num_hypothesis = 0;
  int64_t num_theorem = 0;
  int64_t num_drop_left = 0;
  int64_t num_drop_right = 0;
  int64_t num_excl_mid_view_right_seeded = 0;
  int64_t num_excl_mid_unknown_unplanned = 0;
  int64_t num_excl_mid_single_other = 0;
  std::vector<int64_t> excl_mid_seed_hypo_ids;
};

// The steps that led to a goal, newest first. A subgoal adds one cell in
// front of its parent's list and shares the rest: copying the whole trace
// into every goal made each step of a deep proof cost its depth.
class trace_list {
  struct cell {
    trace_item item;
    mutable std::shared_ptr<const cell> next;  // mutable: see ~trace_list
    size_t size;
    bool unplanned_excl_mid;  // this step or an older one
  };

 public:
  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = trace_item;
    using difference_type = std::ptrdiff_t;
    using pointer = const trace_item*;
    using reference = const trace_item&;
    iterator() = default;
    explicit iterator(const cell* c) : c_(c) {}
    reference operator*() const { return c_->item; }
    pointer operator->() const { return &c_->item; }
    iterator& operator++() {
      c_ = c_->next.get();
      return *this;
    }
    iterator operator++(int) {
      iterator old = *this;
      ++*this;
      return old;
    }
    bool operator==(const iterator& o) const { return c_ == o.c_; }
    bool operator!=(const iterator& o) const { return c_ != o.c_; }

   private:
    const cell* c_ = nullptr;
  };
  using const_iterator = iterator;

  trace_list() = default;
  trace_list(std::initializer_list<trace_item> newest_first)
      : trace_list(std::vector<trace_item>(newest_first)) {}
  trace_list(const std::vector<trace_item>& newest_first);  // NOLINT: a trace is its steps
  trace_list(const trace_list&) = default;
  trace_list(trace_list&&) noexcept = default;
  // By value, so that the replaced steps go through the destructor below.
  trace_list& operator=(trace_list other) noexcept {
    head_.swap(other.head_);
    return *this;
  }
  ~trace_list();

  // Puts `item` in front, as the newest step; other lists sharing the older
  // steps are not changed.
  void push_front(trace_item item);

  iterator begin() const { return iterator(head_.get()); }
  iterator end() const { return iterator(); }
  size_t size() const { return head_ ? head_->size : 0; }
  bool empty() const { return !head_; }
  const trace_item& front() const { return head_->item; }
  const trace_item& back() const;  // the oldest step; walks the list
  std::vector<trace_item> newest_first() const;
  std::vector<trace_item> oldest_first() const;

  // Whether some step is an excluded middle with a case nothing planned.
  bool has_unplanned_excl_mid() const { return head_ && head_->unplanned_excl_mid; }

 private:
  std::shared_ptr<const cell> head_;
};

// ---- hypotheses, theorems and assumptions -------------------------------------

struct hypothesis {
  int64_t hypothesis_id;    // the goal it was made from
  cast::renaming renaming;  // (old, fresh) for the goal's free variables
  formula lhs;
  formula rhs;
  formula_stats lhs_stats;
  formula_stats rhs_stats;
  // What the goal's proof may rely on beyond its sides, renamed with them:
  // the atoms consumed on the way to it, which lie beside its heap, and what
  // the instances an applied lemma consumed guarantee. An application must
  // find that context beside the atoms it is applied to.
  std::vector<heap_atom> context;
  pure_form context_facts;
};

struct theorem {
  std::string name;
  formula lhs;
  formula rhs;
  std::string lhs_name;
  std::string rhs_name;
  cast::lemma_origin origin;
  formula_stats lhs_stats;
  formula_stats rhs_stats;
  // For a goal proved during the search: its proof, whose hypotheses of
  // other goals (`open_hypotheses`) make it a proof only where those hold,
  // and the goal's context as for a hypothesis.
  std::shared_ptr<const proof_tree_core_node> proof;
  std::vector<int64_t> open_hypotheses;
  std::vector<heap_atom> context;
  pure_form context_facts;
};

struct counter_theorem {
  std::string name;
  formula lhs;
  formula rhs;
  mvl status;
  formula_stats lhs_stats;
  formula_stats rhs_stats;
};

struct infer_assumption {
  int64_t ia_id;
  formula lhs;
  formula rhs;
  std::vector<heap_atom> consumed;
  trace_list trace;
};

// ---- rule records ----------------------------------------------------------------

struct rule_star_data {
  data_form lhs_data;
  split_rest lhs_rest;
  std::vector<qvar> lhs_qvars;
  data_form rhs_data;
  split_rest rhs_rest;
  std::vector<qvar> rhs_qvars;
  pure_form args_equal;
  bool all_args_match;
  bool has_same_args;
  int64_t num_same_args;
  bool same_name;
  bool same_root;
  bool rhs_has_free_vars;
  bool rhs_has_qvars;
  heuristic_source heur;
  bool trivial;
};

struct rule_star_view {
  view_form lhs_view;
  split_rest lhs_rest;
  std::vector<qvar> lhs_qvars;
  view_form rhs_view;
  split_rest rhs_rest;
  std::vector<qvar> rhs_qvars;
  pure_form args_equal;
  bool all_args_match;
  bool rhs_has_free_vars;
  bool rhs_has_qvars;
  bool has_same_args;
  int64_t num_same_args;
  bool same_name;
  heuristic_source heur;
  bool trivial;
};

struct rule_view_left {
  view_form view;
  std::vector<unfold_case> cases;
  bool inductive_cases_match_root;
  bool inductive_cases_share_args;
  heuristic_source heur;
  bool trivial;
};

struct rule_view_right {
  view_form view;
  unfold_case case_;  // the case applied ("case" is taken by the language)
  bool lhs_data_match_root;
  bool lhs_data_share_args;
  int64_t num_lhs_datas;
  int64_t num_case_datas;
  int64_t num_lhs_views;
  int64_t num_case_views;
  heuristic_source heur;
  bool trivial;
};

struct rule_induction {
  int64_t goal_id;
  view_form view;
  heap_pos pos;
  std::vector<unfold_case> cases;
  bool rhs_view_same_root_arg;
  bool rhs_view_same_arg;
  bool inductive_cases_match_root;
  bool inductive_cases_share_args;
  bool rhs_has_indirect_view;
  std::vector<var> view_vars;
  heuristic_source heur;
  bool unfold_trivial;
};

// The tags of the predicate instances a hypothesis or lemma was matched on:
// (the instance of its own side, the goal's instance it stands for).
using matched_tags = std::vector<std::pair<int64_t, int64_t>>;

struct rule_hypothesis {
  proof::hypothesis hypothesis;
  cast::subst ssts;
  heap_form residue_hf;
  std::vector<infer_assumption> iassums;
  heuristic_source heur;
  proof::matched_tags matched;
};

struct rule_theorem {
  proof::theorem theorem;
  bool left;  // applied to the left side
  cast::subst ssts;
  int64_t num_ssts;
  heap_form residue_hf;
  heuristic_source heur;
  proof::matched_tags matched;
};

struct excl_mid_case {
  pure_form cond;
  std::vector<proof::rule> rules;
  bool unplanned;
};

// The records of the rules that produced an excluded-middle condition.
struct excl_mid_seed {
  std::vector<rule_view_right> view_right_seeds;
  std::vector<rule_hypothesis> hypo_seeds;
  std::vector<rule_theorem> theorem_seeds;
};

struct rule_excl_mid {
  pure_form cond;
  excl_mid_seed seed;
  std::vector<excl_mid_case> cases;
  std::optional<int64_t> based_hypo;
  heuristic_source heur;
};

struct rule_pure_entail {
  pure_form lhs;
  pure_form rhs;
  mvl status;
};

struct rule_equal_left {
  formula lhs;
};
struct rule_exists_left {
  formula lhs;
};
struct rule_exists_right {
  formula rhs;
};
struct rule_emp_left {
  formula lhs;
};
struct rule_emp_right {
  formula rhs;
};

struct rule_drop_left {
  formula lhs;
  pure_form dropped;
};
struct rule_drop_right {
  formula rhs;
  pure_form dropped;
};

struct rule_gen_left {
  formula lhs;
  bool weaken_pure;
  std::optional<int64_t> based_hypo;
  std::optional<int64_t> backjump;
};

struct rule_unfold_relation {
  std::vector<cast::rform> lhs_rforms;
  std::vector<cast::rform> rhs_rforms;
};

struct rule_false_left {
  formula lhs;
};

struct rule_infer_relation {
  formula lhs;
  formula rhs;
  std::vector<heap_atom> consumed;
  infer_assumption assumption;
};

struct rule_infer_entail {
  goal goal_origin;
  std::vector<cast::rel_defn> relations;
  cast::entailment entail_inferred;
};

struct rule_node {
  using variant_t =
      std::variant<rule_star_data, rule_star_view, rule_view_left, rule_view_right, rule_induction,
                   rule_hypothesis, rule_theorem, rule_excl_mid, rule_pure_entail, rule_equal_left,
                   rule_exists_left, rule_exists_right, rule_emp_left, rule_emp_right,
                   rule_drop_left, rule_drop_right, rule_gen_left, rule_unfold_relation,
                   rule_false_left, rule_infer_relation, rule_infer_entail>;
  variant_t v;
};

// ---- goals -----------------------------------------------------------------------

// A goal's list of consumed atoms, oldest first, read as a vector. A subgoal
// shares its parent's list and copies it only to add to it: a long left side
// consumes a cell per step, and every goal on the proof path held a copy.
class atom_list {
 public:
  atom_list() = default;
  atom_list(std::vector<heap_atom> atoms)  // NOLINT: a list is its atoms
      : v_(std::make_shared<const std::vector<heap_atom>>(std::move(atoms))) {}
  atom_list(std::initializer_list<heap_atom> atoms) : atom_list(std::vector<heap_atom>(atoms)) {}
  operator const std::vector<heap_atom>&() const { return get(); }  // NOLINT
  const std::vector<heap_atom>& get() const { return v_ ? *v_ : none(); }
  std::vector<heap_atom>::const_iterator begin() const { return get().begin(); }
  std::vector<heap_atom>::const_iterator end() const { return get().end(); }
  size_t size() const { return get().size(); }
  bool empty() const { return get().empty(); }
  const heap_atom& back() const { return get().back(); }
  const heap_atom& operator[](size_t i) const { return get()[i]; }
  void push_back(heap_atom a) {
    std::vector<heap_atom> more;
    more.reserve(size() + 1);
    more = get();
    more.push_back(std::move(a));
    v_ = std::make_shared<const std::vector<heap_atom>>(std::move(more));
  }

 private:
  static const std::vector<heap_atom>& none() {
    static const std::vector<heap_atom> empty;
    return empty;
  }
  std::shared_ptr<const std::vector<heap_atom>> v_;
};

// Heap atoms derived (by unfolding, lemma or hypothesis application) from the
// atoms of an earlier group; depth counts the derivation steps, at least 1.
struct derived_group {
  std::vector<heap_atom> atoms;
  int64_t depth;
};

struct spatial_rule_cache {
  std::vector<rule> cached_star_data_rules;
  std::vector<rule> cached_star_view_rules;
  std::vector<rule> cached_hypothesis_rules;
  std::vector<rule> cached_theorem_rules;
};

struct goal_node {
  int64_t id;
  formula lhs;
  formula rhs;
  atom_list consumed_hatoms;
  atom_list theorem_hatoms;
  proof_mode mode;
  bool after_timeout;
  int64_t infer_level;
  trace_list trace;
  proof::trace_stats trace_stats;
  normalize::lhs_encoding encoded_lhs;
  // The left side's own encoding, without the consumed atoms: kept for the
  // subgoals that share the side (see lhs_encoding::is_plain_of).
  normalize::lhs_encoding::recent plain_lhs;
  std::vector<derived_group> lhs_derived_groups;
  std::vector<derived_group> rhs_derived_groups;
  formula_stats lhs_stats;
  formula_stats rhs_stats;
  proof::goal_stats goal_stats;
  plan matching_plan;
  bool has_unplanned_excl_mid;
  std::vector<pure_form> unproved_rhs;
  std::optional<spatial_rule_cache> rule_cache;
  plan unifying_plan;
  std::vector<rule> rules;
  std::vector<infer_assumption> infer_assumptions;
  std::vector<hypothesis> hypotheses;
};

// ---- derivations -------------------------------------------------------------------

struct DrvStatus {
  mvl status;
};
struct DrvGoals {
  std::vector<goal> goals;
};
struct DrvBackjump {
  std::vector<goal> goals;
  int64_t target;  // identifier of the earlier goal to jump back to
};
using derivation_kind = std::variant<DrvStatus, DrvGoals, DrvBackjump>;

struct derivation {
  derivation_kind kind;
  heuristic_source heur;
  proof::rule rule;
  proof::goal goal;
};

// ---- proof trees and cores ------------------------------------------------------------

struct proof_tree_stats {
  int64_t num_rule_star_data = 0;
  int64_t num_rule_star_view = 0;
  int64_t num_rule_view_left = 0;
  int64_t num_rule_view_right = 0;
  int64_t num_rule_induction = 0;
  int64_t num_rule_hypothesis = 0;
  int64_t num_rule_theorem = 0;
  int64_t num_rule_excl_mid = 0;
  int64_t proof_tree_width = 0;
  int64_t proof_tree_height = 0;
  int64_t proof_tree_size = 0;
};

struct PtValid {
  proof_tree_core core;
};
struct PtInvalid {};
struct PtUnknown {};
struct PtInfer {
  proof_tree_core core;
};
using ptree_status = std::variant<PtValid, PtInvalid, PtUnknown, PtInfer>;

// The attempts made on a goal.
struct PtSearch {
  proof::goal goal;
  std::vector<proof_tree> sub_trees;
  heuristic_source heur;
  ptree_status status;
};
// One rule application and the trees of its subgoals.
struct PtDerive {
  proof::goal goal;
  proof::rule rule;
  std::vector<proof_tree> sub_trees;
  heuristic_source heur;
  ptree_status status;
};

struct proof_tree_node {
  using variant_t = std::variant<PtSearch, PtDerive>;
  variant_t v;
};

struct proof_tree_core_node {
  proof::goal goal;
  proof::rule rule;
  proof_tree_stats stats;
  std::vector<hypothesis> core_hypotheses;
  std::vector<infer_assumption> core_assumptions;
  std::vector<proof_tree_core> child_cores;
  std::optional<std::pair<int64_t, proof::rule>> core_backjump;
};

// ---- states and limits of a search -------------------------------------------------------

struct prover_threshold {
  // Candidates of one ranked list tried beyond the closing hypotheses.
  int64_t max_ranked_candidates;
  int64_t max_derived_depth;
  bool large_goal;
  int64_t max_trace_length;
  // Trace lengths past which a generalisation by uninstantiating arguments,
  // or any generalisation on a path that already generalised, is useless.
  int64_t max_uninst_trace_length;
  int64_t max_gen_left_trace_length;
  int64_t min_trace_consistency;
  int64_t max_num_induction;
  int64_t max_num_hypothesis;
  int64_t max_num_view_left;
  int64_t max_num_view_right;
};

// Per-kind switches of the rule choosers; a chooser whose kind is switched
// off gives no rule. Every kind starts switched on. Only the choosers of
// StarData, StarView, ViewLeft, ViewRight, Induction, Hypo, Theorem and
// GenLeft look at their switch.
struct rule_filter {
  bool enabled(rule_kind k) const { return !off_[static_cast<size_t>(k)]; }
  void set_enabled(rule_kind k, bool on) { off_[static_cast<size_t>(k)] = !on; }

 private:
  std::bitset<rule_kind_count> off_;
};

struct prover_state {
  cast::program prog;
  prover_threshold threshold;
  proof::rule_filter rule_filter;
  // The check's context, shared with the searches it starts inside, and
  // this search's own deadline in its budget (restarted by a new limit).
  std::shared_ptr<search_context> ctx;
  std::shared_ptr<deadline_scope> limit;
  bool interactive;                               // mutable
  std::vector<theorem> theorems;                  // mutable, only grows
  std::vector<std::string> attempted_lemmas;      // mutable, only grows
  std::vector<infer_assumption> infer_assums;     // mutable, only grows
  std::vector<counter_theorem> counter_theorems;  // mutable, only grows
  // A search that may visit at most this many goals, counted from
  // `goals_before` (none when 0): a short attempt before a longer one.
  int64_t goal_limit = 0;
  int64_t goals_before = 0;
};

struct infer_state {
  cast::program prog;
  std::shared_ptr<search_context> ctx;
  proof_mode mode;  // which side to infer
  globals::constr_typ constr_kind;
  bool partial;  // partial solving allowed
  double start_time;
  bool interactive;                      // mutable
  std::vector<cast::entailment> ifents;  // mutable: inferred so far, appended to
  std::vector<cast::entailment> failed;  // mutable: failed inferences, prepended to
  std::vector<var> lvars;
  std::vector<var> rvars;
};

// ---- inference results -----------------------------------------------------------------

struct infer_entail {
  std::optional<proof::proof_tree> proof_tree;
  bool good_lemma_tree;
  std::vector<cast::rel_defn> relations;
  goal goal_origin;
  cast::entailment entail_inferred;
};

struct infer_rdefn {
  std::vector<cast::rel_defn> rdefns;
  cast::infer_solver solver;
};

struct verify_ifent {
  std::vector<infer_entail> ifents;
  bool continue_flag;
  std::string msg;
};

// ---- access ------------------------------------------------------------------------------

// The kinds are numbered as the alternatives are declared; a rule added to
// one and not the other is a compile error here.
static_assert(std::variant_size_v<rule_node::variant_t> == rule_kind_count);
static_assert(std::is_same_v<std::variant_alternative_t<static_cast<size_t>(rule_kind::InferEnt),
                                                        rule_node::variant_t>,
                             rule_infer_entail>);

inline rule_kind kind_of(const rule& r) {
  return static_cast<rule_kind>(r->v.index());
}

}  // namespace proof
