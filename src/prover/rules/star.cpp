// Matching a points-to atom or a predicate instance of the left side with one
// of the same name on the right: which pairs are proposed, the subgoal a match
// leaves, and when a match cannot help where the goal stands.
#include <string>
#include <utility>
#include <vector>

#include "core/cast/builders.h"
#include "core/cast/defaults.h"
#include "core/cast/formula_tests.h"
#include "core/cast/printers.h"
#include "core/cast/traverse.h"
#include "core/debug.h"
#include "core/globals.h"
#include "proof/proof.h"
#include "prover/rules/rules.h"
#include "pure/normalize.h"

namespace rule {

namespace {

using globals::proof_mode;

// Too many unplanned excluded-middle splits on the path.
bool unplanned_excl_mid_overflow(const goal& g) {
  return g->trace_stats.num_excl_mid_unknown_unplanned > globals::rule_useless_limit;
}

// Pairs every left split with every right split of the same name, left atoms
// outer. A trivial match ends the choice at once and comes back alone when
// `alone` says so: it is the match to make, and building the other candidates
// (each reads the goal's statistics) would be wasted.
template <class Split, class Mk, class Trivial, class Name, class Alone>
rules_t pair_splits(const goal& g, const std::vector<Split>& ls, const std::vector<Split>& rs,
                    Mk&& mk, Trivial&& trivial, Name&& name, Alone&& alone) {
  // The first trivial match is found before any record is built: a long
  // left side has a split per cell, and building the records before it made
  // each goal quadratic.
  if (alone())
    for (const Split& l : ls)
      for (const Split& r : rs)
        if (name(l) == name(r) && trivial(g, l, r)) return {proof::mk_rule(mk(g, l, r))};
  rules_t res;
  for (const Split& l : ls) {
    for (const Split& r : rs) {
      if (name(l) != name(r)) continue;
      auto rec = mk(g, l, r);
      proof::rule ru = proof::mk_rule(rec);
      if (rec.trivial && alone()) return {ru};
      res.push_back(std::move(ru));
    }
  }
  return res;
}

// The subgoal of a match: the left atom consumed, the left rest as the new
// left side, the right rest with the equalities `eqs` as the new right side.
template <class Rec>
goal match_subgoal(prover_state& ps, const goal& g, const Rec& r, const cast::heap_atom& lha,
                   const cast::heap_atom& rha, const cast::pure_form& eqs) {
  const cast::program& prog = ps.prog;
  proof::goal_node ng = prepare_new_goal(g);
  ng.lhs = proof::close_split_qvars(r.lhs_qvars, cast::mk_fbase(r.lhs_rest.heap(), r.lhs_rest.pure()));
  cast::formula rhs = proof::close_split_qvars(
      r.rhs_qvars,
      cast::mk_hstar_f_pf(cast::mk_fbase(r.rhs_rest.heap(), r.rhs_rest.pure()), eqs));
  // Inference keeps the equalities: they name what the inferred relations
  // must relate.
  ng.rhs = normalize::simplify_all(rhs, nullptr, proof::is_pmode_infer(g));
  ng.lhs_derived_groups = proof::remove_derived_groups(g->lhs_derived_groups, lha);
  ng.rhs_derived_groups = proof::remove_derived_groups(g->rhs_derived_groups, rha);
  ng.consumed_hatoms.push_back(lha);
  return finalize_new_goal_update_all(prog, ps.ctx->strategy, g, std::move(ng), proof::mk_rule(r));
}

}  // namespace

rules_t choose_rule_star_data(prover_state& ps, const goal& g, bool all_candidates) {
  return debug::trace_1("choose_rule_star_data", proof::pr_g, proof::pr_rules, g, [&]() -> rules_t {
    if (!cast::is<cast::FBase>(g->lhs)) return {};
    if (!ps.rule_filter.enabled(proof::rule_kind::StarData)) return {};
    if (g->rule_cache && !all_candidates) return g->rule_cache->cached_star_data_rules;
    const auto& rsplits = g->rhs_stats->data_splits();
    if (rsplits.empty() || g->lhs_stats->num_datas == 0) return {};
    // Outside left inference a match is trivial exactly when the roots are
    // equal: the match pair_splits would find first is found without
    // building every left split.
    if (!all_candidates && g->mode != proof_mode::InferLhs) {
      auto partner = [&](const cast::data_form& l) -> const proof::data_split* {
        for (const proof::data_split& r : rsplits)
          if (r.data_atom->name == l->name && cast::eq_exp(r.data_atom->root, l->root)) return &r;
        return nullptr;
      };
      auto l = proof::first_sorted_data_split(
          g->lhs, [&](const cast::data_form& d) { return partner(d) != nullptr; });
      if (l) return {proof::mk_rule(proof::mk_rule_star_data(g, *l, *partner(l->data_atom)))};
    }
    return pair_splits(
        g, g->lhs_stats->data_splits(), g->rhs_stats->data_splits(), proof::mk_rule_star_data,
        proof::is_trivial_star_data,
        [](const proof::data_split& s) -> const std::string& { return s.data_atom->name; },
        [&] { return !all_candidates; });
  });
}

rules_t choose_rule_star_view(prover_state& ps, const goal& g, bool all_candidates) {
  return debug::trace_1("choose_rule_star_view", proof::pr_g, proof::pr_rules, g, [&]() -> rules_t {
    if (!cast::is<cast::FBase>(g->lhs)) return {};
    if (!ps.rule_filter.enabled(proof::rule_kind::StarView)) return {};
    if (g->rule_cache && !all_candidates) return g->rule_cache->cached_star_view_rules;
    // Inferring the right side, a trivial match is the only sensible step
    // even when every candidate is asked for.
    bool alone = g->mode == proof_mode::InferRhs || !all_candidates;
    return pair_splits(
        g, g->lhs_stats->view_splits, g->rhs_stats->view_splits, proof::mk_rule_star_view,
        proof::is_trivial_star_view,
        [](const proof::view_split& s) -> const std::string& { return s.view_atom->name; },
        [&] { return alone; });
  });
}

std::vector<proof::rule_star_data> choose_all_rule_star_data(prover_state& ps, const goal& g) {
  std::vector<proof::rule_star_data> res;
  for (const proof::rule& r : choose_rule_star_data(ps, g, true))
    res.push_back(std::get<proof::rule_star_data>(r->v));
  return res;
}

std::vector<proof::rule_star_view> choose_all_rule_star_view(prover_state& ps, const goal& g) {
  std::vector<proof::rule_star_view> res;
  for (const proof::rule& r : choose_rule_star_view(ps, g, true))
    res.push_back(std::get<proof::rule_star_view>(r->v));
  return res;
}

derivation process_rule_star_data(prover_state& ps, const goal& g, const proof::rule_star_data& r) {
  return debug::trace_2(
      "process_rule_star_data", proof::pr_g, proof::pr_rsd, proof::prid_derivation, g, r, [&] {
        const cast::data_form& ld = r.lhs_data;
        const cast::data_form& rd = r.rhs_data;
        if (ld->name != rd->name)
          globals::error("rule star data: unmatched data type: " + cast::pr_data_form(ld) +
                         " -- " + cast::pr_data_form(rd));
        cast::pure_form eqs = cast::mk_eq_el(ld->args, rd->args);
        if (!cast::eq_exp(ld->root, rd->root))
          eqs = cast::mk_pconj({cast::mk_eq_exp(ld->root, rd->root), eqs});
        goal sub = match_subgoal(ps, g, r, cast::HData{ld}, cast::HData{rd}, eqs);
        return proof::mk_derivation_goals(proof::mk_rule(r), g, {sub});
      });
}

derivation process_rule_star_view(prover_state& ps, const goal& g, const proof::rule_star_view& r) {
  return debug::trace_2(
      "process_rule_star_view", proof::pr_g, proof::pr_rsv, proof::prid_derivation, g, r, [&] {
        const cast::view_form& lv = r.lhs_view;
        const cast::view_form& rv = r.rhs_view;
        if (lv->name != rv->name)
          globals::error("rule star view: unmatched view type: " + cast::pr_view_form(lv) +
                         " -- " + cast::pr_view_form(rv));
        cast::pure_form eqs = cast::mk_eq_el(lv->args, rv->args);
        goal sub = match_subgoal(ps, g, r, cast::HView{lv}, cast::HView{rv}, eqs);
        return proof::mk_derivation_goals(proof::mk_rule(r), g, {sub});
      });
}

bool is_rule_star_data_useless(const goal& g, const proof::rule_star_data& r) {
  if (r.lhs_data->name != r.rhs_data->name) return true;
  switch (g->mode) {
    case proof_mode::InferBasic:
      if (unplanned_excl_mid_overflow(g)) return true;
      return r.rhs_has_free_vars && !r.has_same_args;
    case proof_mode::InferAll:
    case proof_mode::InferRhs:
    case proof_mode::InferLhs:
      return unplanned_excl_mid_overflow(g);
    default: {
      // A match that leaves one side's rest without heap while the other
      // still has cells cannot be completed.
      bool lrest_emp = r.lhs_rest.no_atoms();
      bool rrest_emp = r.rhs_rest.no_atoms();
      if (lrest_emp && !r.rhs_rest.no_datas()) return true;
      if (rrest_emp && !r.lhs_rest.no_datas()) return true;
      return !r.has_same_args && !r.rhs_has_qvars;
    }
  }
}

bool is_rule_star_view_useless(const goal& g, const proof::rule_star_view& r) {
  if (r.lhs_view->name != r.rhs_view->name) return true;
  switch (g->mode) {
    case proof_mode::InferBasic:
      if (unplanned_excl_mid_overflow(g)) return true;
      return r.rhs_has_free_vars && !r.has_same_args;
    case proof_mode::InferRhs:
    case proof_mode::InferLhs:
      if (unplanned_excl_mid_overflow(g)) return true;
      return !r.has_same_args;
    case proof_mode::PrfVerifyIndtLemma:
      return proof::is_latest_spatial_rule_induction(g);
    default: {
      bool lrest_emp = r.lhs_rest.no_atoms();
      bool rrest_emp = r.rhs_rest.no_atoms();
      if (lrest_emp && !rrest_emp) return true;
      if (rrest_emp && !lrest_emp) return true;
      // The right instance still has to cover cells the left side owns
      // outside its own instance: unfold first.
      if (g->rhs_stats->num_views == 1 && g->lhs_stats->num_datas > g->rhs_stats->num_datas)
        return true;
      return !r.has_same_args && !r.rhs_has_qvars;
    }
  }
}

}  // namespace rule
