/*
 * Case splits on a pure condition: processing turns each planned case into a subgoal whose left
 * side gains that case's condition, and a usefulness test prunes splits before they are tried. The
 * test checks the proof mode first, then the seed that proposed the split (unfoldings on the right
 * side, or induction hypotheses), reading the goal's statistics and trace.
 */
#include <string>
#include <variant>

#include "core/cast/cast.h"
#include "core/debug.h"
#include "core/globals.h"
#include "proof/proof.h"
#include "prover/rules/rules.h"
#include "pure/normalize.h"

namespace rule {

namespace {

// The distinct names of the left predicate instances that share a variable
// with `j`.
std::vector<std::string> sharing_view_names(const goal& g, const cast::view_form& j) {
  // Both variable sets are deduplicated before the intersection test, and each name is kept once
  // even when several instances carry it.
  cast::vars jv = cast::dedup_vs(cast::fv_exps(j->args));
  std::vector<std::string> names;
  for (const cast::view_form& w : g->lhs_stats->views) {
    cast::vars wv = cast::dedup_vs(cast::fv_exps(w->args));
    if (cast::intersected_vs(wv, jv) && !globals::mem_ss(w->name, names))
      names.push_back(w->name);
  }
  return names;
}

bool shares_no_var(const cast::heap_atom& a, const cast::vars& vs) {
  return !cast::intersected_vs(cast::fv_ha(a), vs);
}

}  // namespace

derivation process_rule_excluded_middle(prover_state& ps, const goal& g,
                                        const proof::rule_excl_mid& r) {
  return debug::trace_2(
      "process_rule_excluded_middle", proof::pr_g, proof::pr_rem, proof::prid_derivation, g, r,
      [&] {
        const cast::program& prog = ps.prog;
        std::vector<goal> subgoals;
        for (const proof::excl_mid_case& c : r.cases) {
          cast::pure_form cond = c.cond;
          // A condition that mentions an unknown relation has its quantified variables removed
          // before it joins the left side.
          if (cast::has_unk_rform_pf(prog.prog_rel_defns, cond))
            cond = normalize::remove_all_qvars_pf(cond);
          proof::goal_node ng = prepare_new_goal(g);
          ng.lhs = cast::mk_hstar_f_pf(g->lhs, cond);
          // The case starts from the rules it was planned with.
          ng.rules = c.rules;
          // Each subgoal records a copy of the rule narrowed to its own case, so its trace shows
          // which branch it lies in.
          proof::rule_excl_mid one = r;
          one.cases = {c};
          subgoals.push_back(finalize_new_goal_update_lhs(prog, ps.ctx->strategy, g, std::move(ng),
                                                          proof::mk_rule(one)));
        }
        return proof::mk_derivation_goals(proof::mk_rule(r), g, subgoals);
      });
}

bool is_rule_excl_mid_useless(prover_state& ps, const goal& g, const proof::rule_excl_mid& r) {
  using M = globals::proof_mode;
  const cast::pure_form& cond = r.cond;
  // The split was seeded by right unfoldings or by hypotheses.
  const auto& vrs = r.seed.view_right_seeds;
  const auto& hps = r.seed.hypo_seeds;

  // Any induction step already used on this goal that began with an inductive case, rather than a
  // base case, makes the split useless.
  for (const proof::rule& u : proof::collect_used_spatial_rules(g)) {
    const auto* ind = std::get_if<proof::rule_induction>(&u->v);
    if (ind && !ind->cases.empty() && !ind->cases.front().base_case) return true;
  }

  if (proof::is_pmode_infer(g)) {
    if (g->lhs_stats->is_emp || g->rhs_stats->is_emp || !vrs.empty()) return true;
    if (cast::has_qvars_pf(cond)) {
      for (const globals::typ& t : cast::collect_typ_pf(cond))
        if (cast::is_ptr_typ(t)) return true;
    }
    // Wide means some left instance has four or more arguments. Disconnected means some atom on
    // either side shares no variable with the other side. Disconnection alone is tolerated; wide
    // and disconnected together, or wide at inference level zero, is not.
    bool wide = false;
    for (const cast::view_form& v : g->lhs_stats->views)
      if (v->args.size() >= 4) wide = true;
    bool disconnected = false;
    for (const cast::heap_atom& a : g->lhs_stats->hatoms())
      if (shares_no_var(a, g->rhs_stats->fvs())) disconnected = true;
    for (const cast::heap_atom& a : g->rhs_stats->hatoms())
      if (shares_no_var(a, g->lhs_stats->fvs())) disconnected = true;
    if (disconnected && wide) return true;
    if (g->infer_level == 0 && wide) return true;
    if (g->mode == M::InferLhs) {
      cast::vars rvs = cast::fv_rfs(proof::collect_rform_goal(g));
      if (!cast::intersected_vs(rvs, cast::fv_pf(cond))) return true;
      // Two heaps that share no variable cannot be related by the split.
      if (!proof::share_heap_vars(g->lhs_stats, g->rhs_stats)) return true;
    }
  }

  if (proof::is_pmode_prove(g)) {
    if (!cast::intersected_vs(g->lhs_stats->fvs(), g->rhs_stats->fvs())) return true;
    if (!hps.empty() && !proof::is_latest_spatial_rule_induction(g)) return true;
    if (proof::is_latest_spatial_rule_gen_left(g)) return true;
    // In proving, only a split on a single conjunct is kept.
    if (cast::collect_pure_conjuncts_pf(cond).size() > 1) return true;
  }

  if (!vrs.empty()) {
    if (!hps.empty()) globals::error("is_rule_emid_useless: expect 1 kind of seed rule");
    // A right-unfolding seed gets at most one split on the path, and only for a predicate whose
    // definition has an empty base case.
    if (g->trace_stats.num_excl_mid_view_right_seeded >= 1) return true;
    const cast::view_defn& vd =
        cast::find_view_defn(ps.prog.prog_view_defns, vrs.front().view->name);
    if (!vd.vd_empty_base_case) return true;
    const cast::view_form& j = vrs.front().view;
    // The split is worth it only when every left instance sharing a variable with the unfolded one
    // has its name, and some inductive case met no left cell. If no left instance shares a
    // variable with it, the list is empty, so the split is useless.
    bool single_family = globals::eq_ss(sharing_view_names(g, j), {j->name});
    bool unmatched_inductive = false;
    for (const proof::rule_view_right& v : vrs)
      // An inductive case none of whose cells meets a left cell by root or
      // arguments.
      if (!v.case_.base_case && !v.lhs_data_share_args && !v.lhs_data_match_root)
        unmatched_inductive = true;
    return !(single_family && unmatched_inductive);
  }
  if (!hps.empty()) {
    // Each hypothesis seeds at most one split on the path.
    if (globals::mem_ints(hps.front().hypothesis.hypothesis_id,
                          g->trace_stats.excl_mid_seed_hypo_ids))
      return true;
    if (g->mode == M::InferLhs && cast::is_emp_hf(hps.front().residue_hf))
      return true;
  }
  return false;
}

}  // namespace rule
