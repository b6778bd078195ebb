// Unfolding a predicate instance by the cases of its definition, on the left
// (one subgoal per case: all must hold) or on the right (one case chosen per
// rule), with the excluded-middle splits that inference adds on the right.
#include <string>
#include <utility>
#include <vector>

#include "core/cast/builders.h"
#include "core/cast/defaults.h"
#include "core/cast/defn_queries.h"
#include "core/cast/formula_tests.h"
#include "core/cast/traverse.h"
#include "core/cast/vars.h"
#include "core/debug.h"
#include "core/lib_print.h"
#include "core/globals.h"
#include "proof/proof.h"
#include "prover/rules/rules.h"
#include "pure/normalize.h"
#include "pure/puretp.h"

namespace rule {

namespace {

using globals::mvl;
using globals::proof_mode;

bool unplanned_excl_mid_overflow(const goal& g) {
  return g->trace_stats.num_excl_mid_unknown_unplanned > globals::rule_useless_limit;
}

cast::vars view_vars(const cast::view_form& vf) {
  return cast::dedup_vs(cast::fv_exps(vf->args));
}

// The last three spatial rules unfolded inductively or applied a hypothesis:
// the path keeps going round the same loop.
bool closing_pattern(const goal& g) {
  std::vector<proof::rule> last = proof::get_latest_spatial_rules(g, 3);
  if (last.size() != 3) return false;
  for (const proof::rule& r : last) {
    bool closing = proof::is_rule_view_left_inductive_case(r) ||
                   proof::is_rule_induction_inductive_case(r) || proof::is_rule_hypothesis(r);
    if (!closing) return false;
  }
  return true;
}

// The distinct names of the left side's predicate instances that share a
// variable with `vf` are exactly vf's name.
bool left_views_sharing_are_own_kind(const goal& g, const cast::view_form& vf) {
  cast::vars vs = view_vars(vf);
  globals::strings names;
  for (const cast::view_form& w : g->lhs_stats->views)
    if (cast::intersected_vs(view_vars(w), vs)) names.push_back(w->name);
  return globals::eq_ss(names, {vf->name});
}

// Excluded-middle splits on the instance's own conditions, for conditions
// about right-side variables that the left side neither decides nor refutes.
rules_t excl_mid_rules(prover_state& ps, const goal& g, const cast::pure_form& lhs_enc,
                       const cast::view_form& vf, const rules_t& seeds) {
  rules_t res;
  const cast::vars& rfvs = g->rhs_stats->fvs();
  for (const cast::pure_form& cond : cast::get_excl_mid_cases(ps.prog.prog_view_defns, vf)) {
    cast::vars cvs = cast::fv_pf(cond);
    if (cvs.empty() || !cast::subset_vs(cvs, rfvs)) continue;
    if (puretp::check_imply(lhs_enc, cond) == mvl::MvlTrue) continue;
    if (puretp::check_sat(cast::mk_pconj({lhs_enc, cond})) == mvl::MvlFalse) continue;
    res.push_back(proof::mk_rule(proof::mk_rule_excl_mid(cond, seeds)));
  }
  return res;
}

}  // namespace

rules_t choose_rule_view_left(prover_state& ps, const goal& g) {
  return debug::trace_1("choose_rule_view_left", proof::pr_g, proof::pr_rules, g, [&]() -> rules_t {
    if (!cast::is<cast::FBase>(g->lhs)) return {};
    if (!ps.rule_filter.enabled(proof::rule_kind::ViewLeft)) return {};
    rules_t res;
    for (const proof::view_split& vs : g->lhs_stats->view_splits)
      res.push_back(proof::mk_rule(proof::mk_rule_view_left(g, vs, vs.unfold_cases)));
    return res;
  });
}

rules_t choose_rule_view_right(prover_state& ps, const goal& g) {
  return debug::trace_1("choose_rule_view_right", proof::pr_g, proof::pr_rules, g, [&]() -> rules_t {
    if (!ps.rule_filter.enabled(proof::rule_kind::ViewRight)) return {};
    const cast::program& prog = ps.prog;
    const auto& vds = prog.prog_view_defns;
    normalize::lhs_encoding lhs_enc = g->plain_lhs.get();
    if (!lhs_enc.is_plain_of(prog, g->lhs)) lhs_enc = normalize::lhs_encoding::plain(prog, g->lhs);
    rules_t res;
    for (const proof::view_split& vs : g->rhs_stats->view_splits) {
      const cast::view_form& vf = vs.view_atom;
      std::vector<proof::rule_view_right> recs;
      for (const proof::unfold_case& c : vs.unfold_cases) {
        // A case that cannot hold together with the left side is no way to
        // prove it: both encodings over-approximate, so unsatisfiable means
        // impossible.
        cast::pure_form case_enc = normalize::encode_formula(prog, c.unfolded);
        cast::pure_form both = cast::mk_pconj({lhs_enc.for_sat_with({case_enc}), case_enc});
        if (puretp::check_sat(both) == mvl::MvlFalse) continue;
        recs.push_back(proof::mk_rule_view_right(g, vf, c));
      }
      // A single possible case involves no choice: unfolding into it only
      // loses something when a recursive predicate is unfolded for ever or
      // an integer argument still has to be found.
      if (recs.size() == 1) {
        bool some_dropped = recs.size() < vs.unfold_cases.size();
        bool direct = cast::is_recur_direct(cast::get_view_recur_type(vds, vf));
        if (!cast::has_int_arg_vf(vf) && (!direct || some_dropped)) recs.front().trivial = true;
      }
      rules_t vrs;
      for (const proof::rule_view_right& r : recs) vrs.push_back(proof::mk_rule(r));
      res.insert(res.end(), vrs.begin(), vrs.end());
      if (proof::is_pmode_infer(g)) {
        rules_t ems = excl_mid_rules(ps, g, lhs_enc.whole(), vf, vrs);
        res.insert(res.end(), ems.begin(), ems.end());
      }
    }
    return res;
  });
}

derivation process_rule_view_left(prover_state& ps, const goal& g, const proof::rule_view_left& r) {
  return debug::trace_2(
      "process_rule_view_left", proof::pr_g, proof::pr_rvl, proof::prid_derivation, g, r, [&] {
        std::vector<goal> subs;
        for (const proof::unfold_case& c : r.cases) {
          proof::goal_node ng = prepare_new_goal(g);
          ng.lhs = normalize::simplify_all(c.unfolded);
          ng.lhs_derived_groups = proof::update_derived_groups(
              g->lhs_derived_groups, {cast::HView{r.view}}, cast::collect_hatom(c.case_form));
          // The subgoal's trace names the one case it stands for.
          proof::rule_view_left one = r;
          one.cases = {c};
          subs.push_back(finalize_new_goal_update_lhs(ps.prog, ps.ctx->strategy, g, std::move(ng),
                                                      proof::mk_rule(one)));
        }
        return proof::mk_derivation_goals(proof::mk_rule(r), g, subs);
      });
}

derivation process_rule_view_right(prover_state& ps, const goal& g,
                                   const proof::rule_view_right& r) {
  return debug::trace_2(
      "process_rule_view_right", proof::pr_g, proof::pr_rvr, proof::prid_derivation, g, r, [&] {
        proof::goal_node ng = prepare_new_goal(g);
        // The case's side was simplified when the case was built.
        ng.rhs = r.case_.unfolded;  // case_: "case"
        ng.rhs_derived_groups = proof::update_derived_groups(
            g->rhs_derived_groups, {cast::HView{r.view}}, cast::collect_hatom(r.case_.case_form));
        goal sub = finalize_new_goal_update_rhs(ps.prog, ps.ctx->strategy, g, std::move(ng),
                                                proof::mk_rule(r));
        return proof::mk_derivation_goals(proof::mk_rule(r), g, {sub});
      });
}

bool is_rule_view_left_useless(prover_state& ps, const goal& g, const proof::rule_view_left& r) {
  return debug::trace_2(
      "is_rule_view_left_useless", proof::pr_g, proof::pr_rvl, lib::pr_bool, g, r, [&]() -> bool {
        if (g->mode == proof_mode::ProveUnsat) return false;
        const cast::view_form& vf = r.view;
        if (proof::has_derived_group_contain_hatom(ps, g->lhs_derived_groups, cast::HView{vf}))
          return true;
        if (ps.ctx->strategy.mutual_induction) {
          cast::vars vs = view_vars(vf);
          if (!vs.empty() && !cast::intersected_vs(vs, g->rhs_stats->fvs())) return true;
        }
        if (proof::is_pmode_infer(g)) return unplanned_excl_mid_overflow(g);
        if (g->lhs_stats->num_datas > 0 && g->rhs_stats->num_hatoms == 0) return true;
        if (vf->org == cast::heap_org::HorgHypo && g->trace_stats.trace_length > 5) return true;
        return closing_pattern(g);
      });
}

bool is_rule_view_right_useless(prover_state& ps, const goal& g,
                                const proof::rule_view_right& r) {
  const cast::view_form& vf = r.view;
  const proof::unfold_case& c = r.case_;
  if (proof::has_derived_group_contain_hatom(ps, g->rhs_derived_groups, cast::HView{vf}))
    return true;
  if (unplanned_excl_mid_overflow(g)) return true;
  std::vector<proof::rule> latest = proof::get_latest_spatial_rules(g, 1);
  if (!latest.empty()) {
    const proof::rule& l = latest.front();
    if (proof::is_pmode_infer(g) && proof::is_rule_view_right_inductive_case(l)) return true;
    if (const auto* em = std::get_if<proof::rule_excl_mid>(&l->v))
      if (em->cases.size() == 1 && em->cases.front().unplanned) return true;
  }
  if (proof::is_pmode_prove(g)) {
    if (g->lhs_stats->num_hatoms == 0 && g->rhs_stats->num_datas > 0) return true;
    if (g->trace_stats.trace_length >= ps.threshold.min_trace_consistency) {
      cast::pure_form inv = normalize::encode_view_inv_f(ps.prog.prog_view_defns, c.case_form);
      if (puretp::check_imply(g->encoded_lhs.whole(), inv) == mvl::MvlFalse) return true;
    }
    // Against an empty left heap, an empty base case is the only way the
    // instance can hold: matching nothing on the left is then no sign of a
    // wrong turn.
    bool empty_against_empty =
        g->lhs_stats->num_hatoms == 0 && c.base_case && c.num_datas == 0 && c.num_views == 0;
    if (!empty_against_empty && !r.lhs_data_match_root && !r.lhs_data_share_args &&
        !left_views_sharing_are_own_kind(g, vf))
      return true;
    std::vector<proof::rule> last = proof::get_latest_spatial_rules(g, 3);
    if (last.size() == 3) {
      bool all_inductive = true;
      for (const proof::rule& l : last)
        if (!proof::is_rule_view_right_inductive_case(l)) all_inductive = false;
      if (all_inductive) return true;
    }
    return false;
  }
  return g->trace_stats.trace_length == 0 &&
         g->lhs_stats->num_hatoms < g->rhs_stats->num_hatoms;
}

}  // namespace rule
