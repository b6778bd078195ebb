// The rule priority matrix: the dispatch of compare_rule by the first rule's
// kind (the row) and the second rule's kind (the column). The cells on and
// above the diagonal hold criteria and are in the row files beside this one;
// a cell below it is a mirror, which asks the cell across the diagonal with
// the two records exchanged and negates its answer. So for every pair of
// distinct kinds compare(a, b) is the negation of compare(b, a), and a new
// criterion is written once.
#include <cstddef>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <variant>

#include "core/cast/defn_queries.h"
#include "core/cast/traverse.h"
#include "core/cast/vars.h"
#include "core/debug.h"
#include "core/globals.h"
#include "proof/print.h"
#include "proof/query_rules.h"
#include "prover/rules/priority/cells.h"
#include "prover/rules/rules.h"

namespace rule {

namespace prio {

bool infer_mode(const goal& g) { return proof::is_pmode_infer(g); }

bool plan_nonempty(const goal& g) { return !g->unifying_plan.empty(); }

bool both_unfolded(const rule_star_data& r) {
  return r.lhs_data->org == cast::heap_org::HorgUnfold &&
         r.rhs_data->org == cast::heap_org::HorgUnfold;
}

bool some_input(const rule_star_data& r) {
  return r.lhs_data->org == cast::heap_org::HorgInput ||
         r.rhs_data->org == cast::heap_org::HorgInput;
}

bool none_input(const rule_star_data& r) { return !some_input(r); }

bool is_fresh(const proof::theorem& th) { return th.origin == cast::lemma_origin::Synthesised; }

cast::view_recur_type recur_type(const prover_state& ps, const cast::view_form& vf) {
  return cast::get_view_recur_type(ps.prog.prog_view_defns, vf);
}

cast::view_recur_direction recur_direction(const prover_state& ps, const cast::view_form& vf) {
  return cast::get_view_recur_direction(ps.prog.prog_view_defns, vf);
}

bool args_hidden_on_rhs(const goal& g, const cast::view_form& vf) {
  return cast::subset_vs(cast::fv_vf(vf), g->rhs_stats->qvars);  // exists_vars
}

bool recent_induction_and_hypo_seed(const goal& g, const rule_excl_mid& em) {
  return proof::is_recent_rule_induction_without_hypothesis(g) && !em.seed.hypo_seeds.empty();
}

int64_t num_hatoms_of(const cast::formula& f) {
  return static_cast<int64_t>(cast::collect_hatom(f).size());
}

}  // namespace prio

// ---- dispatch ----------------------------------------------------------------------------

namespace {

// The kinds of the matrix in its order, and the name under which each row
// reports a second rule of a kind outside the matrix.
using matrix_kinds =
    std::tuple<rule_star_data, rule_star_view, rule_view_left, rule_view_right, rule_induction,
               rule_hypothesis, rule_theorem, rule_excl_mid, rule_gen_left>;
constexpr std::string_view row_names[] = {
    "compare_star_data",  "compare_star_view", "compare_view_left",
    "compare_view_right", "compare_induction", "compare_hypothesis",
    "compare_theorem",    "compare_excl_mid",  "compare_gen_left"};
static_assert(std::size(row_names) == std::tuple_size_v<matrix_kinds>);

// The place of a record type in the matrix; -1 for the kinds outside it.
template <class R, size_t I = 0>
constexpr int order_of() {
  if constexpr (I == std::tuple_size_v<matrix_kinds>)
    return -1;
  else if constexpr (std::is_same_v<R, std::tuple_element_t<I, matrix_kinds>>)
    return static_cast<int>(I);
  else
    return order_of<R, I + 1>();
}

template <class A, class B>
priority cell(prover_state& ps, const goal& g, const A& r1, const B& r2) {
  if constexpr (order_of<A>() <= order_of<B>())
    return criteria_cell(ps, g, r1, r2);
  else
    return proof::neg_prio(criteria_cell(ps, g, r2, r1));
}

template <class A>
priority row(prover_state& ps, const goal& g, const A& r1, const proof::rule& r2) {
  return std::visit(
      [&](const auto& b) -> priority {
        using B = std::decay_t<decltype(b)>;
        if constexpr (order_of<B>() < 0)
          globals::herror(
              std::string(row_names[order_of<A>()]) + ": not expect rule:", proof::pr_rule, r2);
        else
          return cell(ps, g, r1, b);
      },
      r2->v);
}

priority compare_rule_x(prover_state& ps, const goal& g, const proof::rule& r1,
                        const proof::rule& r2) {
  return std::visit(
      [&](const auto& a) -> priority {
        using A = std::decay_t<decltype(a)>;
        if constexpr (order_of<A>() < 0)
          globals::herror("compare_rule: not expect rule:", proof::pr_rule, r1);
        else
          return row(ps, g, a, r2);
      },
      r1->v);
}

}  // namespace

priority compare_rule(prover_state& ps, const goal& g, const proof::rule& r1,
                      const proof::rule& r2) {
  return debug::trace_2("compare_rule", proof::pr_rule, proof::pr_rule, proof::pr_prio, r1, r2,
                        [&] { return compare_rule_x(ps, g, r1, r2); });
}

}  // namespace rule
