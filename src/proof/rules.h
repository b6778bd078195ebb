// Rule applications: the builders of the 21 kinds of rule record, with the
// tests that the comparators and pruners of the search read precomputed
// (argument matches, recursion facts, triviality), and the meta-rule
// grouping of kinds.
#pragma once

#include <optional>
#include <vector>

#include "core/cast/types.h"
#include "proof/types.h"
#include "proof/unification.h"

namespace proof {

// A record wrapped in its kind.
rule mk_rule(rule_node::variant_t record);

rule_star_data mk_rule_star_data(const goal& g, const data_split& ls, const data_split& rs);
// The `trivial` flag of the two records, without building them.
bool is_trivial_star_data(const goal& g, const data_split& ls, const data_split& rs);
bool is_trivial_star_view(const goal& g, const view_split& ls, const view_split& rs);
rule_star_view mk_rule_star_view(const goal& g, const view_split& ls, const view_split& rs);
rule_view_left mk_rule_view_left(const goal& g, const view_split& vs,
                                 const std::vector<unfold_case>& cases);
rule_view_right mk_rule_view_right(const goal& g, const view_form& vf, const unfold_case& c);
rule_induction mk_rule_induction(const cast::program& prog, const goal& g, const view_split& vs,
                                 const std::vector<unfold_case>& cases);
// The tags of the predicate instances a unification paired.
matched_tags mk_matched_tags(const unify::unification& unf);
rule_hypothesis mk_rule_hypothesis(const hypothesis& hp, const unify::unification& unf,
                                   const std::vector<infer_assumption>& iassums = {});
rule_theorem mk_rule_theorem(const theorem& th, const unify::unification& unf, bool left);
rule_excl_mid mk_rule_excl_mid(const pure_form& cond, const std::vector<rule>& seeds,
                               std::optional<int64_t> based_hypo = std::nullopt);
rule_gen_left mk_rule_gen_left(const formula& lhs, bool weaken_pure,
                               std::optional<int64_t> backjump = std::nullopt,
                               std::optional<int64_t> based_hypo = std::nullopt);
rule_pure_entail mk_rule_pure_entail(const pure_form& lhs, const pure_form& rhs, mvl status);
rule_infer_relation mk_rule_infer_relation(const formula& lhs, const formula& rhs,
                                           const std::vector<heap_atom>& consumed,
                                           const infer_assumption& assumption);
// The right side is false.
rule_infer_relation mk_rule_infer_relation_false(const formula& lhs,
                                                 const std::vector<heap_atom>& consumed,
                                                 const infer_assumption& assumption);
rule_infer_entail mk_rule_infer_entail(const goal& g, const std::vector<cast::rel_defn>& relations,
                                       const cast::entailment& ent);
rule_equal_left mk_rule_equal_left(const formula& lhs);
rule_exists_left mk_rule_exists_left(const formula& lhs);
rule_exists_right mk_rule_exists_right(const formula& rhs);
rule_emp_left mk_rule_emp_left(const formula& lhs);
rule_emp_right mk_rule_emp_right(const formula& rhs);
rule_false_left mk_rule_false_left(const formula& lhs);
rule_drop_left mk_rule_drop_left(const formula& lhs, const pure_form& dropped);
rule_drop_right mk_rule_drop_right(const formula& rhs, const pure_form& dropped);
rule_unfold_relation mk_rule_unfold_relation(const std::vector<cast::rform>& lhs_rforms,
                                             const std::vector<cast::rform>& rhs_rforms);

// Always false while the setting trivial_rule_check is off.
bool is_rule_trivial(const rule& r);
bool is_unplanned_excl_mid_case(const excl_mid_case& c);
// The seven kinds StarData to Theorem.
bool is_rule_handle_heap_atom(const rule& r);
bool is_excl_mid_seed_rule_hypo(const rule_excl_mid& r);
bool is_excl_mid_seed_rule_view_right(const rule_excl_mid& r);
meta_rule get_meta_rule(const rule& r);

}  // namespace proof
