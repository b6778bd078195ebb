// Pruning over all rule kinds: which spatial candidates cannot help where
// the goal stands, and which candidates are the same step twice. Each kind's
// own test lives with the kind; this is the dispatch.
#include <string>

#include "core/cast/cast.h"
#include "core/debug.h"
#include "core/visit.h"
#include "proof/proof.h"
#include "prover/rules/rules.h"

namespace rule {

bool is_rule_equal_left_useless(const proof::rule_equal_left&) {
  return false;
}

bool is_rule_exists_left_useless(const proof::rule_exists_left&) {
  return false;
}

bool is_rule_exists_right_useless(const proof::rule_exists_right&) {
  return false;
}

bool is_rule_useless(prover_state& ps, const goal& g, const rules_t& candidates,
                     const proof::rule& r) {
  return debug::trace_2(
      "is_rule_useless", proof::pr_g, proof::pr_rule, lib::pr_bool, g, r, [&]() -> bool {
        return std::visit(
            [&](const auto& rec) -> bool {
              using T = std::decay_t<decltype(rec)>;
              if constexpr (std::is_same_v<T, proof::rule_star_data>)
                return is_rule_star_data_useless(g, rec);
              else if constexpr (std::is_same_v<T, proof::rule_star_view>)
                return is_rule_star_view_useless(g, rec);
              else if constexpr (std::is_same_v<T, proof::rule_view_left>)
                return is_rule_view_left_useless(ps, g, rec);
              else if constexpr (std::is_same_v<T, proof::rule_view_right>)
                return is_rule_view_right_useless(ps, g, rec);
              else if constexpr (std::is_same_v<T, proof::rule_induction>)
                return is_rule_induction_useless(ps, g, candidates, rec);
              else if constexpr (std::is_same_v<T, proof::rule_hypothesis>)
                return is_rule_hypothesis_useless(g, rec);
              else if constexpr (std::is_same_v<T, proof::rule_theorem>)
                return is_rule_theorem_useless(g, rec);
              else if constexpr (std::is_same_v<T, proof::rule_excl_mid>)
                return is_rule_excl_mid_useless(ps, g, rec);
              else if constexpr (std::is_same_v<T, proof::rule_gen_left>)
                return is_rule_gen_left_useless(ps, g, rec);
              else if constexpr (std::is_same_v<T, proof::rule_equal_left>)
                return is_rule_equal_left_useless(rec);
              else if constexpr (std::is_same_v<T, proof::rule_exists_left>)
                return is_rule_exists_left_useless(rec);
              else if constexpr (std::is_same_v<T, proof::rule_exists_right>)
                return is_rule_exists_right_useless(rec);
              else {
                // The other axioms, normalisations and inference steps only
                // ever help.
                static_assert(lib::is_one_of<T, proof::rule_pure_entail,
                                             proof::rule_emp_left, proof::rule_emp_right,
                                             proof::rule_drop_left, proof::rule_drop_right,
                                             proof::rule_unfold_relation, proof::rule_false_left,
                                             proof::rule_infer_relation, proof::rule_infer_entail>);
                return false;
              }
            },
            r->v);
      });
}

// Only generalisations are merged: two of them that give the same left side
// are one step. Two equal rules of any other kind both stay.
bool check_equiv_rules(const proof::rule& r1, const proof::rule& r2) {
  const auto* g1 = std::get_if<proof::rule_gen_left>(&r1->v);
  const auto* g2 = std::get_if<proof::rule_gen_left>(&r2->v);
  if (!g1 || !g2) return false;
  return cast::check_syntax_equiv(g1->lhs, g2->lhs);
}

}  // namespace rule
