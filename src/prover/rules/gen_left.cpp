// Generalising the left side: a goal that resists may follow from a more
// general one, which an induction hypothesis can then close. Two
// generalisations are offered, the cheaper first: forgetting pure facts that
// tie no heap cell to the right side, and forgetting the constants that heap
// atoms carry in their arguments.
#include <string>

#include "core/cast/cast.h"
#include "core/debug.h"
#include "proof/proof.h"
#include "prover/rules/rules.h"

namespace rule {

namespace {

// (new expression, replaced)
std::pair<cast::exp, bool> uninst_exp(const cast::exp& e, const globals::typ& t) {
  if (cast::is<cast::NullConst>(e)) {
    cast::var v = cast::mk_var(globals::fresh_var_new_name(), t);
    return {cast::mk_exp_var(v), true};
  }
  if (cast::is<cast::IConst>(e)) {
    cast::var v = cast::mk_var(globals::fresh_var_new_name(), globals::typ_int());
    return {cast::mk_exp_var(v), true};
  }
  return {e, false};
}

// The arguments paired with their declared types, each through uninst_exp.
// (new arguments, changed, replaced-argument count)
std::tuple<std::vector<cast::exp>, bool, int64_t> uninst_args(
    const std::vector<cast::exp>& args, const std::vector<globals::typ>& typs) {
  std::vector<cast::exp> out;
  bool changed = false;
  int64_t count = 0;
  for (size_t i = 0; i < args.size(); ++i) {
    // An argument without a declared type (a malformed atom) is left alone.
    if (i >= typs.size()) {
      out.push_back(args[i]);
      continue;
    }
    auto [e, replaced] = uninst_exp(args[i], typs[i]);
    out.push_back(e);
    if (replaced) {
      changed = true;
      ++count;
    }
  }
  return {out, changed, count};
}

// The root is the cell's address: replacing it would describe another cell.
std::tuple<cast::data_form, bool, int64_t> uninst_df(const cast::program& prog,
                                                     const cast::data_form& df) {
  const cast::data_defn& dd = cast::find_data_defn(prog.prog_data_defns, df->name);
  std::vector<globals::typ> typs;
  for (const auto& [t, _] : dd.dd_fields) typs.push_back(t);
  auto [args, changed, count] = uninst_args(df->args, typs);
  if (!changed) return {df, false, 0};
  auto n = std::make_shared<cast::data_form_node>(*df);
  n->args = std::move(args);
  n->text.reset();
  return {n, true, count};
}

std::tuple<cast::view_form, bool, int64_t> uninst_vf(const cast::program& prog,
                                                     const cast::view_form& vf) {
  const cast::view_defn& vd = cast::find_view_defn(prog.prog_view_defns, vf->name);
  std::vector<globals::typ> typs;
  for (const cast::var& p : vd.vd_params) typs.push_back(p.type);
  auto [args, changed, count] = uninst_args(vf->args, typs);
  if (!changed) return {vf, false, 0};
  auto n = std::make_shared<cast::view_form_node>(*vf);
  n->args = std::move(args);
  n->text.reset();
  return {n, true, count};
}

bool all_in(const cast::vars& vs, const cast::vars& pool) {
  return cast::subset_vs(vs, pool);
}

}  // namespace

std::pair<cast::pure_form, bool> weaken_pf(const cast::pure_form& pf,
                                           const proof::formula_stats& lstats,
                                           const proof::formula_stats& rstats) {
  std::vector<cast::pure_form> conjs = cast::collect_pure_conjuncts_pf(pf);

  // First: facts about variables that neither the left heap nor the right
  // side can see constrain nothing that matters to the proof.
  std::vector<cast::pure_form> kept;
  for (const cast::pure_form& c : conjs) {
    bool visible = true;
    for (const cast::var& v : cast::fv_pf(c))
      if (!cast::mem_vs(v, lstats->fhvs()) && !cast::mem_vs(v, rstats->fvs())) visible = false;
    if (visible) kept.push_back(c);
  }
  if (kept.size() < conjs.size()) return {cast::mk_pconj(kept), true};

  // Second: facts that only speak about the arguments of one instance that
  // an unfolding produced are what made the instance specific; the right
  // side does not ask for them.
  kept.clear();
  for (const cast::pure_form& c : conjs) {
    cast::vars cvs = cast::fv_pf(c);
    bool keep = cvs.empty() || cast::intersected_vs(cvs, rstats->fvs());
    if (!keep) {
      bool within_unfolded = false;
      for (const cast::view_form& vf : lstats->views) {
        if (vf->org != cast::heap_org::HorgUnfold) continue;
        if (all_in(cvs, cast::fv_exps(vf->args))) within_unfolded = true;
      }
      keep = !within_unfolded;
    }
    if (keep) kept.push_back(c);
  }
  if (kept.size() < conjs.size()) return {cast::mk_pconj(kept), true};
  return {pf, false};
}

std::tuple<cast::heap_form, bool, int64_t> uninst_hf(const cast::program& prog,
                                                     const cast::heap_form& hf) {
  if (cast::is<cast::HEmp>(hf)) return {hf, false, 0};
  if (const auto* a = cast::as<cast::HAtom>(hf)) {
    std::vector<cast::data_form> dfs;
    std::vector<cast::view_form> vfs;
    bool changed = false;
    int64_t count = 0;
    for (const cast::data_form& df : a->dfs) {
      auto [ndf, c, n] = uninst_df(prog, df);
      dfs.push_back(ndf);
      changed = changed || c;
      count += n;
    }
    for (const cast::view_form& vf : a->vfs) {
      auto [nvf, c, n] = uninst_vf(prog, vf);
      vfs.push_back(nvf);
      changed = changed || c;
      count += n;
    }
    if (!changed) return {hf, false, 0};
    return {cast::mk_hform(std::move(dfs), std::move(vfs), a->pos), true, count};
  }
  if (const auto* s = cast::as<cast::HStar>(hf)) {
    auto [l, lc, ln] = uninst_hf(prog, s->lhs);
    auto [r, rc, rn] = uninst_hf(prog, s->rhs);
    if (!lc && !rc) return {hf, false, 0};
    return {cast::mk_hstar(l, r, s->pos), true, ln + rn};
  }
  globals::error("choose_rule_gen_left: handle HWand later");
}

rules_t choose_rule_gen_left(prover_state& ps, const goal& g) {
  return debug::trace_1(
      "choose_rule_gen_left", proof::pr_gc, proof::pr_rules, g, [&]() -> rules_t {
        if (!ps.rule_filter.enabled(proof::rule_kind::GenLeft)) return {};
        if (!ps.ctx->strategy.failure_hypothesis_check) return {};
        if (!g->lhs_stats->has_direct_recur_views) return {};
        if (g->mode == globals::proof_mode::ProveUnsat &&
            g->trace_stats.trace_length > ps.threshold.max_trace_length)
          return {};
        const auto& [qs, hf, pf] = g->lhs_stats->components;
        auto [npf, weakened] = weaken_pf(pf, g->lhs_stats, g->rhs_stats);
        if (weakened) {
          cast::formula lhs = cast::mk_qform(qs, cast::mk_fbase(hf, npf));
          return {proof::mk_rule(proof::mk_rule_gen_left(lhs, true))};
        }
        auto [nhf, changed, count] = uninst_hf(ps.prog, hf);
        if (changed && count <= 3) {
          cast::formula lhs = cast::mk_qform(qs, cast::mk_fbase(nhf, pf));
          return {proof::mk_rule(proof::mk_rule_gen_left(lhs, false))};
        }
        return {};
      });
}

derivation process_rule_gen_left(prover_state& ps, const goal& g, const proof::rule_gen_left& r) {
  return debug::trace_2(
      "process_rule_gen_left", proof::pr_g, proof::pr_rgl, proof::prid_derivation, g, r,
      [&]() -> derivation {
        proof::rule rl = proof::mk_rule(r);
        proof::goal_node ng = prepare_new_goal(g);
        ng.lhs = r.lhs;
        goal sub = finalize_new_goal_update_lhs(ps.prog, ps.ctx->strategy, g, std::move(ng), rl);
        // A jump to the goal itself is no jump: the subgoal is simply proved.
        if (r.backjump && *r.backjump != g->id)
          return proof::mk_derivation_backjump(*r.backjump, rl, g, {sub});
        return proof::mk_derivation_goals(rl, g, {sub});
      });
}

bool is_rule_gen_left_useless(prover_state& ps, const goal& g, const proof::rule_gen_left& r) {
  if (!ps.ctx->strategy.failure_hypothesis_check) return true;
  if (g->after_timeout) return true;
  // Inference and lemma verification must not change the goal they report on.
  if (g->mode != globals::proof_mode::ProveEntail && g->mode != globals::proof_mode::ProveUnsat)
    return true;
  const int64_t len = g->trace_stats.trace_length;
  if (len > ps.threshold.max_gen_left_trace_length) {
    for (const proof::trace_item& it : g->trace)
      if (proof::kind_of(it.rule) == proof::rule_kind::GenLeft) return true;
  }
  if (!r.weaken_pure && len > ps.threshold.max_uninst_trace_length) return true;
  return false;
}

}  // namespace rule
