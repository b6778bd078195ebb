// Theorems: the lemmas of the input and those the search proved or
// synthesised on the way. A theorem applies on the left (its left side is
// found in the goal's left side and replaced by its right side) or on the
// right (its right side is found in the goal's right side and replaced by its
// left side, so what remains to be shown becomes the theorem's premise).
#include <string>

#include "core/cast/cast.h"
#include "core/debug.h"
#include "proof/proof.h"
#include "prover/induction/induction.h"
#include "prover/rules/rules.h"
#include "prover/unify/unify.h"
#include "pure/normalize.h"
#include "pure/puretp.h"

namespace rule {

namespace {

using unify::unification;

bool binds_all(const cast::subst& s, const cast::vars& vs) {
  for (const cast::var& v : vs) {
    bool bound = false;
    for (const auto& [x, _] : s)
      if (cast::eq_var(x, v)) bound = true;
    if (!bound) return false;
  }
  return true;
}

// A match of the theorem's left side may leave some of its variables unbound
// (they occur only in its right side). The goal's right side often says what
// they must be: matching the instantiated right side of the theorem against
// it proposes bindings, each giving one more candidate beside the bare match.
std::vector<unification> complete_unification(const cast::program& prog, const cast::formula& src,
                                              const cast::formula& src_rhs,
                                              const cast::formula& goal_rhs, const unification& u,
                                              bool without_inductive_vars) {
  if (binds_all(u.correct_ssts, cast::fv(src))) return {u};
  cast::formula inst = cast::subst_f(u.correct_ssts, src_rhs);
  cast::formula inst_open = normalize::remove_all_qvars(inst);
  cast::formula rhs_open = normalize::remove_all_qvars(goal_rhs);
  // Bindings that mention quantified variables of either side would leak
  // them out of their scope.
  cast::vars visible = cast::fv(goal_rhs);
  for (const cast::var& v : cast::fv(inst))
    if (!cast::mem_vs(v, visible)) visible.push_back(v);
  std::vector<cast::subst> extra;
  for (const unification& w : unify::get_unf_success(
           unify::unify_heap(prog, inst_open, rhs_open, without_inductive_vars))) {
    cast::subst kept;
    for (const auto& binding : w.correct_ssts) {
      if (!cast::mem_vs(binding.first, visible)) continue;
      if (!cast::subset_vs(cast::fv_exp(binding.second), visible)) continue;
      kept.push_back(binding);
    }
    if (!kept.empty()) extra.push_back(std::move(kept));
  }
  extra = cast::dedup_sstss(extra);
  std::vector<unification> out{u};
  for (const cast::subst& s : extra) {
    unification c = u;
    c.correct_ssts.insert(c.correct_ssts.end(), s.begin(), s.end());
    out.push_back(std::move(c));
  }
  return out;
}

std::vector<cast::view_form> views_of(const proof::formula_stats& fs) {
  return fs->views;
}

std::vector<cast::view_defn> defns_of(const cast::program& prog,
                                      const std::vector<cast::view_form>& vfs) {
  return cast::collect_view_defn_vfs(prog.prog_view_defns, vfs);
}

bool related_defns(const std::vector<cast::view_defn>& a, const std::vector<cast::view_defn>& b) {
  return lib::exists_pair(
      [](const cast::view_defn& x, const cast::view_defn& y) {
        return cast::check_recur_vdefn(x, y);
      },
      a, b);
}

bool is_base_formula(const cast::formula& f) {
  return cast::is<cast::FBase>(f);
}

// A lemma proved in this search from the hypotheses of some goals proves
// nothing outside the scope of those goals.
bool in_scope(const goal& g, const proof::theorem& th) {
  for (int64_t id : th.open_hypotheses) {
    bool held = false;
    for (const proof::hypothesis& h : g->hypotheses) held = held || h.hypothesis_id == id;
    if (!held) return false;
  }
  return true;
}

bool has_context(const proof::theorem& th) {
  return !th.context.empty() || !cast::is_true_pf(th.context_facts);
}

// The rules of one theorem applied on the left side of the goal.
rules_t apply_theorem_left(prover_state& ps, const goal& g, const proof::theorem& th) {
  const cast::program& prog = ps.prog;
  rules_t thm_rules, em_rules;
  if (!in_scope(g, th)) return thm_rules;
  std::vector<unification> unfs;
  const bool without_inductive_vars = ps.ctx->strategy.unify_without_inductive_vars;
  for (const unification& u :
       unify::get_unf_success(unify::unify_heap(prog, th.lhs, g->lhs, without_inductive_vars))) {
    auto cs = complete_unification(prog, th.lhs, th.rhs, g->rhs, u, without_inductive_vars);
    unfs.insert(unfs.end(), cs.begin(), cs.end());
  }
  for (const unification& u : unfs) {
    if (!unify::fits(u, g->encoded_lhs.whole())) continue;
    if (unify::unify_pure(g->mode, prog, th.lhs, g->lhs, u)) {
      if (auto c = match_context(prog, g, th.lhs, th.context, th.context_facts, u,
                                 without_inductive_vars))
        thm_rules.push_back(proof::mk_rule(proof::mk_rule_theorem(th, *c, true)));
      continue;
    }
    // The heap matches but a pure premise of the theorem is not known: split
    // on it, so that one case can apply the theorem.
    std::optional<cast::pure_form> mc =
        induction::analyze_fail_unf(g->mode, prog, th.lhs, g->lhs, g->rhs, u);
    if (!mc) continue;
    if (puretp::check_consistency(g->encoded_lhs.whole(), *mc) == globals::mvl::MvlFalse) continue;
    if (proof::has_unprocessed_unplanned_excl_mid(g)) continue;
    proof::rule seed = proof::mk_rule(proof::mk_rule_theorem(th, u, true));
    em_rules.push_back(proof::mk_rule(proof::mk_rule_excl_mid(*mc, {seed})));
  }
  thm_rules.insert(thm_rules.end(), em_rules.begin(), em_rules.end());
  return thm_rules;
}

// The rules of one theorem applied on the right side of the goal.
rules_t apply_theorem_right(prover_state& ps, const goal& g, const proof::theorem& th) {
  auto base = [](const cast::formula& f) {
    const auto& [qs, hf, pf] = cast::extract_components_f(f);
    (void)qs;
    return cast::mk_fbase(hf, pf);
  };
  rules_t out;
  // On the right the lemma's instance is only promised, so nothing shows
  // that the context its proof needs lies beside it.
  if (has_context(th) || !th.open_hypotheses.empty()) return out;
  cast::formula src = base(th.rhs);
  cast::formula tgt = base(g->rhs);
  // The lemma only promises that some value of a variable quantified in its
  // conclusion exists, not that it is the one the goal names: a match that
  // binds such a variable would prove, say, ls(a, b) |- ls(a, c) * ls(c, b)
  // for every c from ls(x, y) |- exists z. ls(x, z) * ls(z, y).
  const cast::vars bound_in_rhs = th.rhs_stats->qvars;
  for (const unification& u : unify::get_unf_success(
           unify::unify_heap(ps.prog, src, tgt, ps.ctx->strategy.unify_without_inductive_vars))) {
    bool picks_witness = false;
    for (const auto& binding : u.correct_ssts)
      if (cast::mem_vs(binding.first, bound_in_rhs)) picks_witness = true;
    // Replaced atoms of the right side must be the lemma's own atoms: what
    // is known of the left side says nothing of the right side's witnesses.
    if (!picks_witness && unify::fits(u, cast::mk_true(globals::no_pos())))
      out.push_back(proof::mk_rule(proof::mk_rule_theorem(th, u, false)));
  }
  return out;
}

rules_t choose_theorems(prover_state& ps, const goal& g) {
  if (!is_base_formula(g->lhs)) return {};
  if (!ps.rule_filter.enabled(proof::rule_kind::Theorem)) return {};
  if (!globals::use_lemma) return {};
  if (g->rule_cache) return g->rule_cache->cached_theorem_rules;

  // A theorem used on one side is not undone by using it on the other.
  std::vector<std::string> lused, rused;
  // Without theorems the deep trace of a long side need not be walked.
  if (!ps.theorems.empty()) {
    for (const proof::trace_item& it : g->trace) {
      const auto* rt = std::get_if<proof::rule_theorem>(&it.rule->v);
      if (!rt) continue;
      const std::string& name = rt->theorem.name;
      if (rt->left) {
        if (!globals::mem_ss(name, lused)) lused.push_back(name);
      } else if (!globals::mem_ss(name, lused) && !globals::mem_ss(name, rused)) {
        rused.push_back(name);
      }
    }
  }

  const cast::program& prog = ps.prog;
  std::vector<cast::view_form> goal_views = views_of(g->lhs_stats);
  std::vector<cast::view_form> rviews = views_of(g->rhs_stats);
  goal_views.insert(goal_views.end(), rviews.begin(), rviews.end());
  std::vector<cast::view_defn> gv = defns_of(prog, goal_views);
  std::vector<cast::view_defn> glv = defns_of(prog, views_of(g->lhs_stats));

  std::vector<proof::theorem> left_cands, right_cands;
  // The state's list may grow while rules are applied; work on this copy.
  const std::vector<proof::theorem> theorems = ps.theorems;
  for (const proof::theorem& th : theorems) {
    auto tlv = defns_of(prog, views_of(th.lhs_stats));
    auto trv = defns_of(prog, views_of(th.rhs_stats));
    if (!globals::mem_ss(th.name, rused) && related_defns(gv, trv)) left_cands.push_back(th);
    if (!ps.ctx->strategy.mutual_induction && !globals::mem_ss(th.name, lused) &&
        related_defns(glv, tlv))
      right_cands.push_back(th);
  }

  rules_t left_rules;
  for (const proof::theorem& th : left_cands) {
    // Under mutual induction a few lemma applications are enough choice.
    if (ps.ctx->strategy.mutual_induction && left_rules.size() >= 3) return left_rules;
    rules_t rs = apply_theorem_left(ps, g, th);
    left_rules.insert(left_rules.end(), rs.begin(), rs.end());
  }
  rules_t right_rules;
  for (const proof::theorem& th : right_cands) {
    rules_t rs = apply_theorem_right(ps, g, th);
    right_rules.insert(right_rules.end(), rs.begin(), rs.end());
  }
  left_rules.insert(left_rules.end(), right_rules.begin(), right_rules.end());
  return left_rules;
}

int64_t num_hatoms(const proof::formula_stats& fs) {
  return fs->num_hatoms;
}

}  // namespace

rules_t choose_rule_theorem(prover_state& ps, const goal& g) {
  return debug::trace_1("choose_rule_theorem", proof::pr_g, proof::pr_rules, g,
                        [&]() -> rules_t { return choose_theorems(ps, g); });
}

derivation process_rule_theorem(prover_state& ps, const goal& g, const proof::rule_theorem& r) {
  return debug::trace_2(
      "process_rule_theorem", proof::pr_g, proof::pr_rth, proof::prid_derivation, g, r,
      [&]() -> derivation {
        const cast::program& prog = ps.prog;
        const proof::theorem& th = r.theorem;
        proof::rule rl = proof::mk_rule(r);
        proof::goal_node ng = prepare_new_goal(g);
        if (r.left) {
          // Made here or carried by a case split, the rule stands for the
          // lemma's proof only within its scope and beside its context.
          unification u{r.ssts, {}, cast::collect_hatom_hf(r.residue_hf), {}};
          std::optional<unification> c =
              in_scope(g, th) ? match_context(prog, g, th.lhs, th.context, th.context_facts, u,
                                              ps.ctx->strategy.unify_without_inductive_vars)
                              : std::nullopt;
          if (!c) return proof::mk_derivation_unknown(rl, g);
          // Nor where its premise, under the bindings as completed, does not
          // follow from this goal's left side: the rule may have been chosen
          // for a parent whose case split it now finishes.
          if (!premise_holds(g, th.lhs, c->correct_ssts, cast::mk_true(globals::no_pos())))
            return proof::mk_derivation_unknown(rl, g);
          cast::formula rhs_fresh = cast::rename_all_qvars(th.rhs);
          cast::formula rhs_marked = cast::change_origin(cast::heap_org::HorgTheorem, rhs_fresh);
          cast::formula rp = cast::subst_f(c->correct_ssts, rhs_marked);
          cast::formula f = cast::mk_hstar_f_hf(rp, r.residue_hf);
          f = cast::mk_hstar_f_pf(f, cast::extract_pf(g->lhs));
          if (const auto* e = cast::as<cast::FExists>(f)) f = e->body;
          ng.lhs = normalize::simplify_all(f);
          // Only the atoms the latest application consumed are remembered.
          ng.theorem_hatoms = cast::collect_hatom(cast::subst_f(c->correct_ssts, th.lhs));
          ng.lhs_derived_groups =
              proof::update_derived_groups(g->lhs_derived_groups, {}, cast::collect_hatom(rp));
          return proof::mk_derivation_goals(
              rl, g, {finalize_new_goal_update_lhs(prog, ps.ctx->strategy, g, std::move(ng), rl)});
        }
        cast::formula lhs_fresh = cast::rename_all_qvars(th.lhs);
        cast::formula lhs_marked = cast::change_origin(cast::heap_org::HorgTheorem, lhs_fresh);
        cast::formula lp = cast::subst_f(r.ssts, lhs_marked);
        // The matched right atoms are replaced: only the residue stays.
        const auto& [qs, hf, pf] = cast::extract_components_f(g->rhs);
        (void)hf;
        // The variables of neither side.
        cast::vars extra =
            cast::diff_vs(cast::diff_vs(cast::fv(lp), g->lhs_stats->fvs()), g->rhs_stats->fvs());
        cast::formula body = cast::mk_hstar_f_pf(cast::mk_hstar_f_hf(lp, r.residue_hf), pf);
        ng.rhs = normalize::simplify_all(cast::mk_fexists(extra, cast::mk_qform(qs, body)));
        return proof::mk_derivation_goals(
            rl, g, {finalize_new_goal_update_rhs(prog, ps.ctx->strategy, g, std::move(ng), rl)});
      });
}

bool is_rule_theorem_useless(const goal& g, const proof::rule_theorem& r) {
  const proof::theorem& th = r.theorem;
  const bool left = r.left;
  // A lemma whose result shares no predicate with what is to be shown (or,
  // on the right, whose premise shares none with what is known) leads away
  // from the goal.
  if (left && globals::intersect_ss(th.rhs_stats->view_names, g->rhs_stats->view_names).empty())
    return true;
  if (!left && globals::intersect_ss(th.lhs_stats->view_names, g->lhs_stats->view_names).empty())
    return true;

  int64_t same_name = 0;
  for (const proof::rule& ur : proof::collect_used_spatial_rules(g)) {
    const auto* ut = std::get_if<proof::rule_theorem>(&ur->v);
    if (!ut) continue;
    // Applying a lemma and then its converse on the same side goes round.
    if (ut->left == left && proof::is_reverse_theorem(ut->theorem, th)) return true;
    if (ut->theorem.name == th.name) ++same_name;
  }

  const int64_t tl = num_hatoms(th.lhs_stats);
  const int64_t tr = num_hatoms(th.rhs_stats);
  // A lemma made from a mutual-induction goal, used often, that only grows
  // the side it is applied to.
  if (same_name > 3 && th.origin == cast::lemma_origin::MutualInduction) {
    if (left && tl < tr) return true;
    if (!left && tl > tr) return true;
  }
  // After several lemma steps, one that makes the larger side larger still.
  const int64_t gl = num_hatoms(g->lhs_stats);
  const int64_t gr = num_hatoms(g->rhs_stats);
  if (g->trace_stats.num_theorem > 2) {  // the trace's Theorem count
    if (left && gl > gr && tl < tr) return true;
    if (!left && gl < gr && tl > tr) return true;
  }
  return r.ssts.empty();
}

}  // namespace rule
