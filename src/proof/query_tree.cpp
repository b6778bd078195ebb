/*
 * Reads proof trees and rules, and builds new ones, without mutating the ones it is given. A
 * tree's status variant decides its validity and whether it carries a proof core. That core tree
 * is walked recursively to look for induction evidence and to gather the theorems used. Changes
 * are made by copying into new shared nodes, so older trees and rules that share structure keep
 * their values. Heuristic sources are merged so that a single learner-chosen part marks the whole
 * result as ML.
 */
#include "proof/query_tree.h"

#include <memory>
#include <variant>

#include "core/lib.h"
#include "core/visit.h"
#include "proof/stats.h"

namespace proof {

namespace {

// The eight rule kinds whose records carry a heur field. get_rule_heur and update_rule_heur branch
// on this at compile time, so any kind added here must have that field.
template <class T>
constexpr bool has_heur_v =
    std::is_same_v<T, rule_star_data> || std::is_same_v<T, rule_star_view> ||
    std::is_same_v<T, rule_view_left> || std::is_same_v<T, rule_view_right> ||
    std::is_same_v<T, rule_induction> || std::is_same_v<T, rule_hypothesis> ||
    std::is_same_v<T, rule_theorem> || std::is_same_v<T, rule_excl_mid>;

}  // namespace

proof_tree_core core_of_status(const ptree_status& st) {
  // PtInvalid and PtUnknown carry no core and give an empty one, which update_ptree_backjump and
  // check_good_inductive_ptree test before use.
  return std::visit(lib::overloaded{[](const PtValid& v) { return v.core; },
                                    [](const PtInfer& i) { return i.core; },
                                    [](const PtInvalid&) { return proof_tree_core{}; },
                                    [](const PtUnknown&) { return proof_tree_core{}; }},
                    st);
}

const ptree_status& get_ptree_status(const proof_tree& pt) {
  // Every node alternative has a status field, so the generic lambda needs no per-type branch. The
  // returned reference lives only as long as pt's node does.
  return std::visit([](const auto& n) -> const ptree_status& { return n.status; }, pt->v);
}

globals::mvl get_ptree_validity(const proof_tree& pt) {
  return std::visit(lib::overloaded{[](const PtValid&) { return globals::mvl::MvlTrue; },
                                    [](const PtInvalid&) { return globals::mvl::MvlFalse; },
                                    [](const PtUnknown&) { return globals::mvl::MvlUnkn; },
                                    [](const PtInfer&) { return globals::mvl::MvlInfer; }},
                    get_ptree_status(pt));
}

bool is_valid_ptree(const proof_tree& pt) {
  return std::holds_alternative<PtValid>(get_ptree_status(pt));
}

proof_tree update_ptree_backjump(const proof_tree& pt, const std::pair<int64_t, rule>& bj) {
  const ptree_status& st = get_ptree_status(pt);
  proof_tree_core core = core_of_status(st);
  // An empty core, from an invalid or unknown status, returns the same tree pointer unchanged.
  if (!core) return pt;
  // The core node is copied and only the copy is marked, so other trees that share the old core
  // keep their back-jump mark.
  auto marked = std::make_shared<proof_tree_core_node>(*core);
  marked->core_backjump = bj;
  ptree_status new_st;
  // Only valid and inferred statuses get this far, so the status kind is kept and only its core is
  // swapped.
  if (std::holds_alternative<PtValid>(st))
    new_st = PtValid{marked};
  else
    new_st = PtInfer{marked};
  // The tree node is copied as well and receives the new status; pt itself is not changed.
  auto node = std::make_shared<proof_tree_node>(*pt);
  std::visit([&](auto& n) { n.status = new_st; }, node->v);
  return node;
}

heuristic_source get_ptree_heur(const proof_tree& pt) {
  return std::visit([](const auto& n) { return n.heur; }, pt->v);
}

heuristic_source get_rule_heur(const rule& r) {
  return std::visit(
      [](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (has_heur_v<T>)
          return x.heur;
        else
          return heuristic_source::Human;
      },
      r->v);
}

rule update_rule_heur(heuristic_source h, const rule& r) {
  return std::visit(
      [&](const auto& x) -> rule {
        using T = std::decay_t<decltype(x)>;
        if constexpr (has_heur_v<T>) {
          // The record is copied, its source is set, and it is wrapped in a new rule node. Kinds
          // without a heur field return the same rule pointer.
          T copy = x;
          copy.heur = h;
          return std::make_shared<const rule_node>(
              rule_node{rule_node::variant_t(std::move(copy))});
        } else {
          return r;
        }
      },
      r->v);
}

heuristic_source get_rules_heur(const std::vector<rule>& rs) {
  // Returns ML as soon as one rule is ML; an empty list gives Human.
  for (const auto& r : rs)
    if (get_rule_heur(r) == heuristic_source::ML) return heuristic_source::ML;
  return heuristic_source::Human;
}

heuristic_source combine_heurs(const std::vector<heuristic_source>& hs) {
  // The same rule as get_rules_heur, applied to plain sources.
  for (auto h : hs)
    if (h == heuristic_source::ML) return heuristic_source::ML;
  return heuristic_source::Human;
}

std::pair<heap_pos, heap_pos> get_rule_heap_pos(const std::vector<cast::view_defn>& vds,
                                              const goal& g, const rule& r) {
  // Left atoms are placed using the left side's statistics and right atoms using the right side's,
  // so each position is relative to its own side.
  auto left = [&](const cast::heap_atom& ha) { return get_heap_pos(vds, g->lhs_stats, ha); };
  auto right = [&](const cast::heap_atom& ha) { return get_heap_pos(vds, g->rhs_stats, ha); };
  constexpr heap_pos unkn = heap_pos::HpUnkn;
  return std::visit(
      [&](const auto& x) -> std::pair<heap_pos, heap_pos> {
        using T = std::decay_t<decltype(x)>;
        // Example: StarData and StarView give both positions. ViewLeft and Induction give only the
        // left one, with HpUnkn on the right, and ViewRight the reverse. The static_assert forces
        // every other alternative to be listed.
        if constexpr (std::is_same_v<T, rule_star_data>)
          return {left(cast::HData{x.lhs_data}), right(cast::HData{x.rhs_data})};
        else if constexpr (std::is_same_v<T, rule_star_view>)
          return {left(cast::HView{x.lhs_view}), right(cast::HView{x.rhs_view})};
        else if constexpr (std::is_same_v<T, rule_view_left> || std::is_same_v<T, rule_induction>)
          return {left(cast::HView{x.view}), unkn};
        else if constexpr (std::is_same_v<T, rule_view_right>)
          return {unkn, right(cast::HView{x.view})};
        else {
          static_assert(
              lib::is_one_of<T, rule_hypothesis, rule_theorem, rule_excl_mid, rule_pure_entail,
                             rule_equal_left, rule_exists_left, rule_exists_right, rule_emp_left,
                             rule_emp_right, rule_drop_left, rule_drop_right, rule_gen_left,
                             rule_unfold_relation, rule_false_left, rule_infer_relation,
                             rule_infer_entail>);
          return {unkn, unkn};
        }
      },
      r->v);
}

bool is_induction_ptc(const proof_tree_core& c) {
  // A Hypo node anywhere means the proof used an induction hypothesis. A Theorem node decides by
  // its lemma's origin alone, and its sub-cores are not visited.
  if (kind_of(c->rule) == rule_kind::Hypo) return true;
  if (const auto* th = std::get_if<rule_theorem>(&c->rule->v)) return th->theorem.origin == cast::lemma_origin::Synthesised;
  for (const auto& sub : c->child_cores)
    if (is_induction_ptc(sub)) return true;
  return false;
}

bool check_good_inductive_ptree(const proof_tree& pt) {
  proof_tree_core core = core_of_status(get_ptree_status(pt));
  return core && is_induction_ptc(core);
}

std::vector<theorem> collect(std::vector<theorem> acc, const proof_tree_core& c) {
  // Prepends, so theorems visited later come first: a root Theorem A with one child Theorem B
  // yields B, A.
  if (const auto* th = std::get_if<rule_theorem>(&c->rule->v)) acc.insert(acc.begin(), th->theorem);
  for (const auto& sub : c->child_cores) acc = collect(std::move(acc), sub);
  return acc;
}

std::vector<theorem> collect_used_theorems(const proof_tree& pt) {
  const auto* valid = std::get_if<PtValid>(&get_ptree_status(pt));
  // Inferred, invalid and unknown trees give an empty list.
  if (!valid) return {};
  // lib::dedup drops duplicates by name only.
  return lib::dedup([](const theorem& a, const theorem& b) { return a.name == b.name; },
                    collect({}, valid->core));
}

void reset_pstate_timeout(prover_state& ps, double t) {
  ps.limit->restart(t);
}

}  // namespace proof
