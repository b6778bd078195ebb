// The rule priority matrix: the dispatch of compare_rule by the first rule's
// kind (the row) and the second rule's kind (the column), and the mirror cells
// below the diagonal. A mirror asks the cell across the diagonal with the two
// records exchanged and negates its answer, so for every pair of kinds
// compare(a, b) is the negation of compare(b, a) whenever one of them is a
// mirror. The cells holding criteria are in the row files beside this one.
#include <string>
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

// ---- mirror cells -------------------------------------------------------------------------

priority compare_star_view_vs_star_data(prover_state& ps, const goal& g, const rule_star_view& r1,
    const rule_star_data& r2) {
  return proof::neg_prio(compare_star_data_vs_star_view(ps, g, r2, r1));
}

priority compare_view_left_vs_star_data(prover_state& ps, const goal& g, const rule_view_left& r1,
    const rule_star_data& r2) {
  return proof::neg_prio(compare_star_data_vs_view_left(ps, g, r2, r1));
}

priority compare_view_left_vs_star_view(prover_state& ps, const goal& g, const rule_view_left& r1,
    const rule_star_view& r2) {
  return proof::neg_prio(compare_star_view_vs_view_left(ps, g, r2, r1));
}

priority compare_view_right_vs_star_data(prover_state& ps, const goal& g, const rule_view_right& r1,
    const rule_star_data& r2) {
  return proof::neg_prio(compare_star_data_vs_view_right(ps, g, r2, r1));
}

priority compare_view_right_vs_star_view(prover_state& ps, const goal& g, const rule_view_right& r1,
    const rule_star_view& r2) {
  return proof::neg_prio(compare_star_view_vs_view_right(ps, g, r2, r1));
}

priority compare_view_right_vs_view_left(prover_state& ps, const goal& g, const rule_view_right& r1,
    const rule_view_left& r2) {
  return proof::neg_prio(compare_view_left_vs_view_right(ps, g, r2, r1));
}

priority compare_induction_vs_star_data(prover_state& ps, const goal& g, const rule_induction& r1,
    const rule_star_data& r2) {
  return proof::neg_prio(compare_star_data_vs_induction(ps, g, r2, r1));
}

priority compare_induction_vs_star_view(prover_state& ps, const goal& g, const rule_induction& r1,
    const rule_star_view& r2) {
  return proof::neg_prio(compare_star_view_vs_induction(ps, g, r2, r1));
}

priority compare_induction_vs_view_left(prover_state& ps, const goal& g, const rule_induction& r1,
    const rule_view_left& r2) {
  return proof::neg_prio(compare_view_left_vs_induction(ps, g, r2, r1));
}

priority compare_induction_vs_view_right(prover_state& ps, const goal& g, const rule_induction& r1,
    const rule_view_right& r2) {
  return proof::neg_prio(compare_view_right_vs_induction(ps, g, r2, r1));
}

priority compare_hypothesis_vs_star_data(prover_state& ps, const goal& g, const rule_hypothesis& r1,
    const rule_star_data& r2) {
  return proof::neg_prio(compare_star_data_vs_hypothesis(ps, g, r2, r1));
}

priority compare_hypothesis_vs_star_view(prover_state& ps, const goal& g, const rule_hypothesis& r1,
    const rule_star_view& r2) {
  return proof::neg_prio(compare_star_view_vs_hypothesis(ps, g, r2, r1));
}

priority compare_hypothesis_vs_view_left(prover_state& ps, const goal& g, const rule_hypothesis& r1,
    const rule_view_left& r2) {
  return proof::neg_prio(compare_view_left_vs_hypothesis(ps, g, r2, r1));
}

priority compare_hypothesis_vs_view_right(prover_state& ps, const goal& g, const rule_hypothesis& r1,
    const rule_view_right& r2) {
  return proof::neg_prio(compare_view_right_vs_hypothesis(ps, g, r2, r1));
}

priority compare_hypothesis_vs_induction(prover_state& ps, const goal& g, const rule_hypothesis& r1,
    const rule_induction& r2) {
  return proof::neg_prio(compare_induction_vs_hypothesis(ps, g, r2, r1));
}

priority compare_theorem_vs_star_data(prover_state& ps, const goal& g, const rule_theorem& r1,
    const rule_star_data& r2) {
  return proof::neg_prio(compare_star_data_vs_theorem(ps, g, r2, r1));
}

priority compare_theorem_vs_star_view(prover_state& ps, const goal& g, const rule_theorem& r1,
    const rule_star_view& r2) {
  return proof::neg_prio(compare_star_view_vs_theorem(ps, g, r2, r1));
}

priority compare_theorem_vs_view_left(prover_state& ps, const goal& g, const rule_theorem& r1,
    const rule_view_left& r2) {
  return proof::neg_prio(compare_view_left_vs_theorem(ps, g, r2, r1));
}

priority compare_theorem_vs_view_right(prover_state& ps, const goal& g, const rule_theorem& r1,
    const rule_view_right& r2) {
  return proof::neg_prio(compare_view_right_vs_theorem(ps, g, r2, r1));
}

priority compare_theorem_vs_induction(prover_state& ps, const goal& g, const rule_theorem& r1,
    const rule_induction& r2) {
  return proof::neg_prio(compare_induction_vs_theorem(ps, g, r2, r1));
}

priority compare_theorem_vs_hypothesis(prover_state& ps, const goal& g, const rule_theorem& r1,
    const rule_hypothesis& r2) {
  return proof::neg_prio(compare_hypothesis_vs_theorem(ps, g, r2, r1));
}

priority compare_excl_mid_vs_star_data(prover_state& ps, const goal& g, const rule_excl_mid& r1,
    const rule_star_data& r2) {
  return proof::neg_prio(compare_star_data_vs_excl_mid(ps, g, r2, r1));
}

priority compare_excl_mid_vs_star_view(prover_state& ps, const goal& g, const rule_excl_mid& r1,
    const rule_star_view& r2) {
  return proof::neg_prio(compare_star_view_vs_excl_mid(ps, g, r2, r1));
}

priority compare_excl_mid_vs_view_left(prover_state& ps, const goal& g, const rule_excl_mid& r1,
    const rule_view_left& r2) {
  return proof::neg_prio(compare_view_left_vs_excl_mid(ps, g, r2, r1));
}

priority compare_excl_mid_vs_view_right(prover_state& ps, const goal& g, const rule_excl_mid& r1,
    const rule_view_right& r2) {
  return proof::neg_prio(compare_view_right_vs_excl_mid(ps, g, r2, r1));
}

priority compare_excl_mid_vs_induction(prover_state& ps, const goal& g, const rule_excl_mid& r1,
    const rule_induction& r2) {
  return proof::neg_prio(compare_induction_vs_excl_mid(ps, g, r2, r1));
}

priority compare_excl_mid_vs_hypothesis(prover_state& ps, const goal& g, const rule_excl_mid& r1,
    const rule_hypothesis& r2) {
  return proof::neg_prio(compare_hypothesis_vs_excl_mid(ps, g, r2, r1));
}

priority compare_excl_mid_vs_theorem(prover_state& ps, const goal& g, const rule_excl_mid& r1,
    const rule_theorem& r2) {
  return proof::neg_prio(compare_theorem_vs_excl_mid(ps, g, r2, r1));
}

priority compare_gen_left_vs_star_data(prover_state& ps, const goal& g, const rule_gen_left& r1,
    const rule_star_data& r2) {
  return proof::neg_prio(compare_star_data_vs_gen_left(ps, g, r2, r1));
}

priority compare_gen_left_vs_star_view(prover_state& ps, const goal& g, const rule_gen_left& r1,
    const rule_star_view& r2) {
  return proof::neg_prio(compare_star_view_vs_gen_left(ps, g, r2, r1));
}

priority compare_gen_left_vs_view_left(prover_state& ps, const goal& g, const rule_gen_left& r1,
    const rule_view_left& r2) {
  return proof::neg_prio(compare_view_left_vs_gen_left(ps, g, r2, r1));
}

priority compare_gen_left_vs_view_right(prover_state& ps, const goal& g, const rule_gen_left& r1,
    const rule_view_right& r2) {
  return proof::neg_prio(compare_view_right_vs_gen_left(ps, g, r2, r1));
}

priority compare_gen_left_vs_induction(prover_state& ps, const goal& g, const rule_gen_left& r1,
    const rule_induction& r2) {
  return proof::neg_prio(compare_induction_vs_gen_left(ps, g, r2, r1));
}

priority compare_gen_left_vs_hypothesis(prover_state& ps, const goal& g, const rule_gen_left& r1,
    const rule_hypothesis& r2) {
  return proof::neg_prio(compare_hypothesis_vs_gen_left(ps, g, r2, r1));
}

priority compare_gen_left_vs_theorem(prover_state& ps, const goal& g, const rule_gen_left& r1,
    const rule_theorem& r2) {
  return proof::neg_prio(compare_theorem_vs_gen_left(ps, g, r2, r1));
}

priority compare_gen_left_vs_excl_mid(prover_state& ps, const goal& g, const rule_gen_left& r1,
    const rule_excl_mid& r2) {
  return proof::neg_prio(compare_excl_mid_vs_gen_left(ps, g, r2, r1));
}

// ---- rows ------------------------------------------------------------------------------

priority compare_star_data_vs_other_rule(prover_state& ps, const goal& g, const rule_star_data& r1,
    const proof::rule& r2) {
  switch (proof::kind_of(r2)) {
    case proof::rule_kind::StarData:
      return compare_star_data_vs_star_data(ps, g, r1, std::get<proof::rule_star_data>(r2->v));
    case proof::rule_kind::StarView:
      return compare_star_data_vs_star_view(ps, g, r1, std::get<proof::rule_star_view>(r2->v));
    case proof::rule_kind::ViewLeft:
      return compare_star_data_vs_view_left(ps, g, r1, std::get<proof::rule_view_left>(r2->v));
    case proof::rule_kind::ViewRight:
      return compare_star_data_vs_view_right(ps, g, r1, std::get<proof::rule_view_right>(r2->v));
    case proof::rule_kind::Induction:
      return compare_star_data_vs_induction(ps, g, r1, std::get<proof::rule_induction>(r2->v));
    case proof::rule_kind::Hypo:
      return compare_star_data_vs_hypothesis(ps, g, r1, std::get<proof::rule_hypothesis>(r2->v));
    case proof::rule_kind::Theorem:
      return compare_star_data_vs_theorem(ps, g, r1, std::get<proof::rule_theorem>(r2->v));
    case proof::rule_kind::ExclMid:
      return compare_star_data_vs_excl_mid(ps, g, r1, std::get<proof::rule_excl_mid>(r2->v));
    case proof::rule_kind::GenLeft:
      return compare_star_data_vs_gen_left(ps, g, r1, std::get<proof::rule_gen_left>(r2->v));
    default:
      globals::herror("compare_star_data: not expect rule:", proof::pr_rule, r2);
  }
}

priority compare_star_view_vs_other_rule(prover_state& ps, const goal& g, const rule_star_view& r1,
    const proof::rule& r2) {
  switch (proof::kind_of(r2)) {
    case proof::rule_kind::StarData:
      return compare_star_view_vs_star_data(ps, g, r1, std::get<proof::rule_star_data>(r2->v));
    case proof::rule_kind::StarView:
      return compare_star_view_vs_star_view(ps, g, r1, std::get<proof::rule_star_view>(r2->v));
    case proof::rule_kind::ViewLeft:
      return compare_star_view_vs_view_left(ps, g, r1, std::get<proof::rule_view_left>(r2->v));
    case proof::rule_kind::ViewRight:
      return compare_star_view_vs_view_right(ps, g, r1, std::get<proof::rule_view_right>(r2->v));
    case proof::rule_kind::Induction:
      return compare_star_view_vs_induction(ps, g, r1, std::get<proof::rule_induction>(r2->v));
    case proof::rule_kind::Hypo:
      return compare_star_view_vs_hypothesis(ps, g, r1, std::get<proof::rule_hypothesis>(r2->v));
    case proof::rule_kind::Theorem:
      return compare_star_view_vs_theorem(ps, g, r1, std::get<proof::rule_theorem>(r2->v));
    case proof::rule_kind::ExclMid:
      return compare_star_view_vs_excl_mid(ps, g, r1, std::get<proof::rule_excl_mid>(r2->v));
    case proof::rule_kind::GenLeft:
      return compare_star_view_vs_gen_left(ps, g, r1, std::get<proof::rule_gen_left>(r2->v));
    default:
      globals::herror("compare_star_view: not expect rule:", proof::pr_rule, r2);
  }
}

priority compare_view_left_vs_other_rule(prover_state& ps, const goal& g, const rule_view_left& r1,
    const proof::rule& r2) {
  switch (proof::kind_of(r2)) {
    case proof::rule_kind::StarData:
      return compare_view_left_vs_star_data(ps, g, r1, std::get<proof::rule_star_data>(r2->v));
    case proof::rule_kind::StarView:
      return compare_view_left_vs_star_view(ps, g, r1, std::get<proof::rule_star_view>(r2->v));
    case proof::rule_kind::ViewLeft:
      return compare_view_left_vs_view_left(ps, g, r1, std::get<proof::rule_view_left>(r2->v));
    case proof::rule_kind::ViewRight:
      return compare_view_left_vs_view_right(ps, g, r1, std::get<proof::rule_view_right>(r2->v));
    case proof::rule_kind::Induction:
      return compare_view_left_vs_induction(ps, g, r1, std::get<proof::rule_induction>(r2->v));
    case proof::rule_kind::Hypo:
      return compare_view_left_vs_hypothesis(ps, g, r1, std::get<proof::rule_hypothesis>(r2->v));
    case proof::rule_kind::Theorem:
      return compare_view_left_vs_theorem(ps, g, r1, std::get<proof::rule_theorem>(r2->v));
    case proof::rule_kind::ExclMid:
      return compare_view_left_vs_excl_mid(ps, g, r1, std::get<proof::rule_excl_mid>(r2->v));
    case proof::rule_kind::GenLeft:
      return compare_view_left_vs_gen_left(ps, g, r1, std::get<proof::rule_gen_left>(r2->v));
    default:
      globals::herror("compare_view_left: not expect rule:", proof::pr_rule, r2);
  }
}

priority compare_view_right_vs_other_rule(prover_state& ps, const goal& g, const rule_view_right& r1,
    const proof::rule& r2) {
  switch (proof::kind_of(r2)) {
    case proof::rule_kind::StarData:
      return compare_view_right_vs_star_data(ps, g, r1, std::get<proof::rule_star_data>(r2->v));
    case proof::rule_kind::StarView:
      return compare_view_right_vs_star_view(ps, g, r1, std::get<proof::rule_star_view>(r2->v));
    case proof::rule_kind::ViewLeft:
      return compare_view_right_vs_view_left(ps, g, r1, std::get<proof::rule_view_left>(r2->v));
    case proof::rule_kind::ViewRight:
      return compare_view_right_vs_view_right(ps, g, r1, std::get<proof::rule_view_right>(r2->v));
    case proof::rule_kind::Induction:
      return compare_view_right_vs_induction(ps, g, r1, std::get<proof::rule_induction>(r2->v));
    case proof::rule_kind::Hypo:
      return compare_view_right_vs_hypothesis(ps, g, r1, std::get<proof::rule_hypothesis>(r2->v));
    case proof::rule_kind::Theorem:
      return compare_view_right_vs_theorem(ps, g, r1, std::get<proof::rule_theorem>(r2->v));
    case proof::rule_kind::ExclMid:
      return compare_view_right_vs_excl_mid(ps, g, r1, std::get<proof::rule_excl_mid>(r2->v));
    case proof::rule_kind::GenLeft:
      return compare_view_right_vs_gen_left(ps, g, r1, std::get<proof::rule_gen_left>(r2->v));
    default:
      globals::herror("compare_view_right: not expect rule:", proof::pr_rule, r2);
  }
}

priority compare_induction_vs_other_rule(prover_state& ps, const goal& g, const rule_induction& r1,
    const proof::rule& r2) {
  switch (proof::kind_of(r2)) {
    case proof::rule_kind::StarData:
      return compare_induction_vs_star_data(ps, g, r1, std::get<proof::rule_star_data>(r2->v));
    case proof::rule_kind::StarView:
      return compare_induction_vs_star_view(ps, g, r1, std::get<proof::rule_star_view>(r2->v));
    case proof::rule_kind::ViewLeft:
      return compare_induction_vs_view_left(ps, g, r1, std::get<proof::rule_view_left>(r2->v));
    case proof::rule_kind::ViewRight:
      return compare_induction_vs_view_right(ps, g, r1, std::get<proof::rule_view_right>(r2->v));
    case proof::rule_kind::Induction:
      return compare_induction_vs_induction(ps, g, r1, std::get<proof::rule_induction>(r2->v));
    case proof::rule_kind::Hypo:
      return compare_induction_vs_hypothesis(ps, g, r1, std::get<proof::rule_hypothesis>(r2->v));
    case proof::rule_kind::Theorem:
      return compare_induction_vs_theorem(ps, g, r1, std::get<proof::rule_theorem>(r2->v));
    case proof::rule_kind::ExclMid:
      return compare_induction_vs_excl_mid(ps, g, r1, std::get<proof::rule_excl_mid>(r2->v));
    case proof::rule_kind::GenLeft:
      return compare_induction_vs_gen_left(ps, g, r1, std::get<proof::rule_gen_left>(r2->v));
    default:
      globals::herror("compare_induction: not expect rule:", proof::pr_rule, r2);
  }
}

priority compare_hypothesis_vs_other_rule(prover_state& ps, const goal& g, const rule_hypothesis& r1,
    const proof::rule& r2) {
  switch (proof::kind_of(r2)) {
    case proof::rule_kind::StarData:
      return compare_hypothesis_vs_star_data(ps, g, r1, std::get<proof::rule_star_data>(r2->v));
    case proof::rule_kind::StarView:
      return compare_hypothesis_vs_star_view(ps, g, r1, std::get<proof::rule_star_view>(r2->v));
    case proof::rule_kind::ViewLeft:
      return compare_hypothesis_vs_view_left(ps, g, r1, std::get<proof::rule_view_left>(r2->v));
    case proof::rule_kind::ViewRight:
      return compare_hypothesis_vs_view_right(ps, g, r1, std::get<proof::rule_view_right>(r2->v));
    case proof::rule_kind::Induction:
      return compare_hypothesis_vs_induction(ps, g, r1, std::get<proof::rule_induction>(r2->v));
    case proof::rule_kind::Hypo:
      return compare_hypothesis_vs_hypothesis(ps, g, r1, std::get<proof::rule_hypothesis>(r2->v));
    case proof::rule_kind::Theorem:
      return compare_hypothesis_vs_theorem(ps, g, r1, std::get<proof::rule_theorem>(r2->v));
    case proof::rule_kind::ExclMid:
      return compare_hypothesis_vs_excl_mid(ps, g, r1, std::get<proof::rule_excl_mid>(r2->v));
    case proof::rule_kind::GenLeft:
      return compare_hypothesis_vs_gen_left(ps, g, r1, std::get<proof::rule_gen_left>(r2->v));
    default:
      globals::herror("compare_hypothesis: not expect rule:", proof::pr_rule, r2);
  }
}

priority compare_theorem_vs_other_rule(prover_state& ps, const goal& g, const rule_theorem& r1,
    const proof::rule& r2) {
  switch (proof::kind_of(r2)) {
    case proof::rule_kind::StarData:
      return compare_theorem_vs_star_data(ps, g, r1, std::get<proof::rule_star_data>(r2->v));
    case proof::rule_kind::StarView:
      return compare_theorem_vs_star_view(ps, g, r1, std::get<proof::rule_star_view>(r2->v));
    case proof::rule_kind::ViewLeft:
      return compare_theorem_vs_view_left(ps, g, r1, std::get<proof::rule_view_left>(r2->v));
    case proof::rule_kind::ViewRight:
      return compare_theorem_vs_view_right(ps, g, r1, std::get<proof::rule_view_right>(r2->v));
    case proof::rule_kind::Induction:
      return compare_theorem_vs_induction(ps, g, r1, std::get<proof::rule_induction>(r2->v));
    case proof::rule_kind::Hypo:
      return compare_theorem_vs_hypothesis(ps, g, r1, std::get<proof::rule_hypothesis>(r2->v));
    case proof::rule_kind::Theorem:
      return compare_theorem_vs_theorem(ps, g, r1, std::get<proof::rule_theorem>(r2->v));
    case proof::rule_kind::ExclMid:
      return compare_theorem_vs_excl_mid(ps, g, r1, std::get<proof::rule_excl_mid>(r2->v));
    case proof::rule_kind::GenLeft:
      return compare_theorem_vs_gen_left(ps, g, r1, std::get<proof::rule_gen_left>(r2->v));
    default:
      globals::herror("compare_theorem: not expect rule:", proof::pr_rule, r2);
  }
}

priority compare_excl_mid_vs_other_rule(prover_state& ps, const goal& g, const rule_excl_mid& r1,
    const proof::rule& r2) {
  switch (proof::kind_of(r2)) {
    case proof::rule_kind::StarData:
      return compare_excl_mid_vs_star_data(ps, g, r1, std::get<proof::rule_star_data>(r2->v));
    case proof::rule_kind::StarView:
      return compare_excl_mid_vs_star_view(ps, g, r1, std::get<proof::rule_star_view>(r2->v));
    case proof::rule_kind::ViewLeft:
      return compare_excl_mid_vs_view_left(ps, g, r1, std::get<proof::rule_view_left>(r2->v));
    case proof::rule_kind::ViewRight:
      return compare_excl_mid_vs_view_right(ps, g, r1, std::get<proof::rule_view_right>(r2->v));
    case proof::rule_kind::Induction:
      return compare_excl_mid_vs_induction(ps, g, r1, std::get<proof::rule_induction>(r2->v));
    case proof::rule_kind::Hypo:
      return compare_excl_mid_vs_hypothesis(ps, g, r1, std::get<proof::rule_hypothesis>(r2->v));
    case proof::rule_kind::Theorem:
      return compare_excl_mid_vs_theorem(ps, g, r1, std::get<proof::rule_theorem>(r2->v));
    case proof::rule_kind::ExclMid:
      return compare_excl_mid_vs_excl_mid(ps, g, r1, std::get<proof::rule_excl_mid>(r2->v));
    case proof::rule_kind::GenLeft:
      return compare_excl_mid_vs_gen_left(ps, g, r1, std::get<proof::rule_gen_left>(r2->v));
    default:
      globals::herror("compare_excl_mid: not expect rule:", proof::pr_rule, r2);
  }
}

priority compare_gen_left_vs_other_rule(prover_state& ps, const goal& g, const rule_gen_left& r1,
    const proof::rule& r2) {
  switch (proof::kind_of(r2)) {
    case proof::rule_kind::StarData:
      return compare_gen_left_vs_star_data(ps, g, r1, std::get<proof::rule_star_data>(r2->v));
    case proof::rule_kind::StarView:
      return compare_gen_left_vs_star_view(ps, g, r1, std::get<proof::rule_star_view>(r2->v));
    case proof::rule_kind::ViewLeft:
      return compare_gen_left_vs_view_left(ps, g, r1, std::get<proof::rule_view_left>(r2->v));
    case proof::rule_kind::ViewRight:
      return compare_gen_left_vs_view_right(ps, g, r1, std::get<proof::rule_view_right>(r2->v));
    case proof::rule_kind::Induction:
      return compare_gen_left_vs_induction(ps, g, r1, std::get<proof::rule_induction>(r2->v));
    case proof::rule_kind::Hypo:
      return compare_gen_left_vs_hypothesis(ps, g, r1, std::get<proof::rule_hypothesis>(r2->v));
    case proof::rule_kind::Theorem:
      return compare_gen_left_vs_theorem(ps, g, r1, std::get<proof::rule_theorem>(r2->v));
    case proof::rule_kind::ExclMid:
      return compare_gen_left_vs_excl_mid(ps, g, r1, std::get<proof::rule_excl_mid>(r2->v));
    case proof::rule_kind::GenLeft:
      return compare_gen_left_vs_gen_left(ps, g, r1, std::get<proof::rule_gen_left>(r2->v));
    default:
      globals::herror("compare_gen_left: not expect rule:", proof::pr_rule, r2);
  }
}

// ---- entry ------------------------------------------------------------------------------

namespace {

priority compare_rule_x(prover_state& ps, const goal& g, const proof::rule& r1,
                        const proof::rule& r2) {
  switch (proof::kind_of(r1)) {
    case proof::rule_kind::StarData:
      return compare_star_data_vs_other_rule(ps, g, std::get<proof::rule_star_data>(r1->v), r2);
    case proof::rule_kind::StarView:
      return compare_star_view_vs_other_rule(ps, g, std::get<proof::rule_star_view>(r1->v), r2);
    case proof::rule_kind::ViewLeft:
      return compare_view_left_vs_other_rule(ps, g, std::get<proof::rule_view_left>(r1->v), r2);
    case proof::rule_kind::ViewRight:
      return compare_view_right_vs_other_rule(ps, g, std::get<proof::rule_view_right>(r1->v), r2);
    case proof::rule_kind::Induction:
      return compare_induction_vs_other_rule(ps, g, std::get<proof::rule_induction>(r1->v), r2);
    case proof::rule_kind::Hypo:
      return compare_hypothesis_vs_other_rule(ps, g, std::get<proof::rule_hypothesis>(r1->v), r2);
    case proof::rule_kind::Theorem:
      return compare_theorem_vs_other_rule(ps, g, std::get<proof::rule_theorem>(r1->v), r2);
    case proof::rule_kind::ExclMid:
      return compare_excl_mid_vs_other_rule(ps, g, std::get<proof::rule_excl_mid>(r1->v), r2);
    case proof::rule_kind::GenLeft:
      return compare_gen_left_vs_other_rule(ps, g, std::get<proof::rule_gen_left>(r1->v), r2);
    default:
      globals::herror("compare_rule: not expect rule:", proof::pr_rule, r1);
  }
}

}  // namespace

priority compare_rule(prover_state& ps, const goal& g, const proof::rule& r1,
                      const proof::rule& r2) {
  return debug::trace_2("compare_rule", proof::pr_rule, proof::pr_rule, proof::pr_prio, r1, r2,
                        [&] { return compare_rule_x(ps, g, r1, r2); });
}

}  // namespace rule
