#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "core/cast/cast.h"
#include "core/debug.h"
#include "core/globals.h"
#include "proof/proof.h"
#include "prover/induction/induction.h"
#include "prover/rules/rules.h"
#include "prover/unify/unify.h"
#include "pure/normalize.h"
#include "pure/puretp.h"

namespace rule {

// The completion of a heap match whose bindings leave some variable of the
// source's left side open: the match itself, then the match extended by each
// way the instantiated right side fixes those variables against the goal's
// right side. Theorem application completes its matches the same way.
std::vector<unify::unification> complete_unification(
    const cast::program& prog, const cast::formula& src_lhs, const cast::formula& src_rhs,
    const cast::formula& goal_rhs, const unify::unification& u, bool without_inductive_vars);

namespace {

// A depth-first search for distinct atoms beside the match that the context
// atoms can stand for, the most determined context atom first; bounded, since
// a context of many cells of one kind could be paired in very many ways.
class context_matcher {
 public:
  context_matcher(const cast::program& prog, const goal& g, const cast::formula& src_lhs,
                  const cast::pure_form& facts, const unify::unification& u,
                  std::vector<cast::heap_atom> atoms, std::vector<cast::heap_atom> beside,
                  cast::vars bindable, bool without_inductive_vars)
      : prog_(prog),
        g_(g),
        src_lhs_(src_lhs),
        facts_(facts),
        u_(u),
        atoms_(std::move(atoms)),
        beside_(std::move(beside)),
        bindable_(std::move(bindable)),
        without_inductive_vars_(without_inductive_vars),
        used_(beside_.size(), false) {}

  std::optional<unify::unification> run() {
    if (!search(0, unify::mk_usubst())) return std::nullopt;
    return found_;
  }

  // Whether the context facts hold under the match's bindings.
  static bool facts_hold(const goal& g, const cast::pure_form& facts,
                         const unify::unification& w) {
    cast::pure_form inst = cast::subst_pf(w.correct_ssts, facts);
    if (cast::is_true_pf(inst)) return true;
    cast::vars open = cast::diff_vs(cast::fv_pf(inst), cast::fv(g->lhs));
    return puretp::check_imply(g->encoded_lhs.whole(), cast::mk_pexists(open, inst)) ==
           globals::mvl::MvlTrue;
  }

 private:
  static constexpr int64_t kMaxSteps = 400;
  const cast::program& prog_;
  const goal& g_;
  const cast::formula& src_lhs_;
  const cast::pure_form& facts_;
  const unify::unification& u_;
  std::vector<cast::heap_atom> atoms_;
  std::vector<cast::heap_atom> beside_;
  cast::vars bindable_;
  bool without_inductive_vars_;
  std::vector<bool> used_;
  std::vector<bool> placed_ = std::vector<bool>(atoms_.size(), false);
  std::vector<unify::atom_pair> pairs_;
  std::optional<unify::unification> found_;
  int64_t steps_ = 0;

  bool complete(const unify::usubst& s) {
    unify::unification w = unify::mk_unification(s, pairs_, {});
    if (!unify::fits(w, g_->encoded_lhs.whole())) return false;
    unify::unification ext = u_;
    ext.correct_ssts.insert(ext.correct_ssts.end(), s.correct_ssts.begin(),
                            s.correct_ssts.end());
    // New bindings may fix variables that the left side's pure part held
    // only for some value.
    if (!s.correct_ssts.empty() && !unify::unify_pure(g_->mode, prog_, src_lhs_, g_->lhs, ext))
      return false;
    if (!facts_hold(g_, facts_, ext)) return false;
    found_ = std::move(ext);
    return true;
  }

  // The atom to place next: the one with the fewest variables still open
  // under the bindings so far (a predicate instance first, whose arguments
  // fix the addresses of cells).
  size_t most_determined(const unify::usubst& s) const {
    size_t best = atoms_.size();
    std::pair<int64_t, int> best_key{0, 0};
    for (size_t k = 0; k < atoms_.size(); ++k) {
      if (placed_[k]) continue;
      int64_t open = 0;
      for (const cast::var& v : cast::fv_has({atoms_[k]}))
        if (cast::mem_vs(v, bindable_)) {
          bool bound = false;
          for (const auto& [x, e] : s.correct_ssts) bound = bound || cast::eq_var(x, v);
          open += bound ? 0 : 1;
        }
      std::pair<int64_t, int> key{open, std::holds_alternative<cast::HData>(atoms_[k]) ? 1 : 0};
      if (best == atoms_.size() || key < best_key) {
        best = k;
        best_key = key;
      }
    }
    return best;
  }

  bool search(size_t depth, const unify::usubst& s) {
    if (depth == atoms_.size()) return complete(s);
    const size_t i = most_determined(s);
    const cast::heap_atom& a = atoms_[i];
    placed_[i] = true;
    bool ok = false;
    for (size_t j = 0; j < beside_.size() && !ok && steps_ <= kMaxSteps; ++j) {
      if (used_[j] || !cast::is_hatom_same_type(a, beside_[j])) continue;
      ++steps_;
      for (const unify::usubst& t :
           unify::unify_hatom(prog_, a, beside_[j], bindable_, s, without_inductive_vars_)) {
        if (!t.conflict_ssts.empty()) continue;
        used_[j] = true;
        pairs_.emplace_back(a, beside_[j]);
        ok = search(depth + 1, t);
        pairs_.pop_back();
        used_[j] = false;
        if (ok || steps_ > kMaxSteps) break;
      }
    }
    placed_[i] = false;
    return ok;
  }
};

}  // namespace

std::optional<unify::unification> match_context(const cast::program& prog, const goal& g,
                                                const cast::formula& src_lhs,
                                                const std::vector<cast::heap_atom>& context,
                                                const cast::pure_form& facts,
                                                const unify::unification& u,
                                                bool without_inductive_vars) {
  if (context.empty())
    return context_matcher::facts_hold(g, facts, u) ? std::optional(u) : std::nullopt;
  // The context's variables that the match left free may be bound now.
  cast::formula ctx =
      cast::mk_fbase(cast::mk_hstar_hatoms(context), cast::mk_true(globals::no_pos()));
  cast::vars bindable;
  for (const cast::var& v : cast::fv(ctx)) {
    bool bound = false;
    for (const auto& [x, e] : u.correct_ssts) bound = bound || cast::eq_var(x, v);
    if (!bound) bindable.push_back(v);
  }
  std::vector<cast::heap_atom> all = cast::collect_hatom(cast::subst_f(u.correct_ssts, ctx));
  // A cell whose address nothing else names can be put at a fresh address
  // in any model: it is always there beside the match, and need not be
  // found.
  auto occurrences = [&](const cast::var& v) {
    int64_t n = cast::mem_vs(v, cast::fv(src_lhs)) || cast::mem_vs(v, cast::fv_pf(facts)) ? 1 : 0;
    for (const cast::heap_atom& a : all)
      n += cast::mem_vs(v, cast::fv_has({a})) ? 1 : 0;
    return n;
  };
  // A predicate instance is there as the empty heap when a case of its
  // definition without heap holds for some value of the variables that
  // nothing else names: in every model of the goal, if the goal's facts say
  // so.
  auto empty_in_every_model = [&](const cast::view_form& vf) {
    cast::vars own;
    for (const cast::var& v : cast::fv_exps(vf->args))
      if (cast::mem_vs(v, bindable) && occurrences(v) == 1) own.push_back(v);
    const cast::view_defn& vd = cast::find_view_defn(prog.prog_view_defns, vf->name);
    cast::subst params = cast::mk_param_subst(vd.vd_params, vf->args);
    for (const cast::view_defn_case& c : vd.vd_cases) {
      const auto* b = cast::as<cast::FBase>(c.vdc_form);
      if (b == nullptr || !cast::is_emp_hf(b->hf)) continue;
      cast::pure_form base = cast::mk_pexists(own, cast::subst_pf(params, b->pf));
      if (puretp::check_imply(g->encoded_lhs.whole(), base) == globals::mvl::MvlTrue) return true;
    }
    return false;
  };
  std::vector<cast::heap_atom> atoms;
  for (const cast::heap_atom& a : all) {
    if (const auto* d = std::get_if<cast::HData>(&a))
      if (const auto* r = cast::as<cast::Var>(d->df->root))
        if (cast::mem_vs(r->v, bindable) && occurrences(r->v) == 1) continue;
    if (const auto* v = std::get_if<cast::HView>(&a))
      if (empty_in_every_model(v->vf)) continue;
    atoms.push_back(a);
  }
  std::vector<cast::heap_atom> beside = g->consumed_hatoms;
  beside.insert(beside.end(), u.residue.begin(), u.residue.end());
  context_matcher m(prog, g, src_lhs, facts, u, std::move(atoms), std::move(beside),
                    std::move(bindable), without_inductive_vars);
  return m.run();
}

bool premise_holds(const goal& g, const cast::formula& src_lhs, const cast::subst& sigma,
                   const cast::pure_form& assumed) {
  cast::pure_form inst = cast::extract_pf(cast::subst_f(sigma, src_lhs));
  if (cast::is_true_pf(inst)) return true;
  const cast::vars goal_vars = cast::union_vs(cast::fv(g->lhs), cast::fv(g->rhs));
  cast::vars open;
  for (const cast::var& v : cast::fv(src_lhs)) {
    bool bound = false;
    for (const auto& b : sigma) bound = bound || cast::eq_var(b.first, v);
    if (!bound && !cast::mem_vs(v, goal_vars)) open.push_back(v);
  }
  cast::pure_form claim = cast::mk_pexists(cast::intersect_vs(cast::fv_pf(inst), open), inst);
  cast::pure_form known = g->encoded_lhs.whole();
  if (!cast::is_true_pf(assumed)) known = cast::mk_pconj({known, assumed});
  return puretp::check_imply(known, claim) == globals::mvl::MvlTrue;
}

bool is_hypothesis_decreasing(const goal& g, const proof::hypothesis& h,
                              const unify::unification& u) {
  bool on_path = false;
  for (const proof::trace_item& it : g->trace)
    if (const auto* ind = std::get_if<proof::rule_induction>(&it.rule->v))
      on_path = on_path || ind->goal_id == h.hypothesis_id;
  if (!on_path) return true;
  for (const auto& [src, tgt] : u.source_target_pairs) {
    const auto* s = std::get_if<cast::HView>(&src);
    const auto* t = std::get_if<cast::HView>(&tgt);
    if (!s || !t || s->vf->tag == 0) continue;
    for (auto a = t->vf->unfolded_from; a != nullptr; a = a->unfolded_from)
      if (a->tag == s->vf->tag) return true;
  }
  return false;
}

namespace {

// More conflicting argument positions than this and the near match is too
// far from the goal to be worth un-instantiating.
constexpr int64_t kMaxConflicts = 3;

cast::renaming reverse_renaming(const cast::renaming& rn) {
  cast::renaming rev;
  rev.reserve(rn.size());
  for (const auto& [a, b] : rn) rev.emplace_back(b, a);
  return rev;
}

// `f` with its pure part replaced, quantifiers and heap kept.
cast::formula with_pure_part(const cast::formula& f, const cast::pure_form& pf) {
  auto [qvs, hf, old_pf] = cast::extract_components_f(f);
  return cast::mk_qform(qvs, cast::mk_fbase(hf, pf));
}

std::vector<cast::exp> atom_args(const cast::heap_atom& a) {
  if (const auto* d = std::get_if<cast::HData>(&a)) {
    std::vector<cast::exp> es{d->df->root};
    es.insert(es.end(), d->df->args.begin(), d->df->args.end());
    return es;
  }
  return std::get<cast::HView>(a).vf->args;
}

cast::heap_atom with_args(const cast::heap_atom& a, std::vector<cast::exp> es) {
  if (const auto* d = std::get_if<cast::HData>(&a)) {
    cast::exp root = es.front();
    es.erase(es.begin());
    auto n = std::make_shared<cast::data_form_node>(*d->df);
    n->root = root;
    n->args = std::move(es);
    n->text.reset();
    return cast::HData{n};
  }
  auto n = std::make_shared<cast::view_form_node>(*std::get<cast::HView>(a).vf);
  n->args = std::move(es);
  n->text.reset();
  return cast::HView{n};
}

// The variable a conflicting expression is generalised to, one per
// expression within one unification.
class conflict_vars {
 public:
  globals::var fresh_conflict_var(const globals::var& v, const cast::exp& t) {
    for (const auto& [e, x] : memo_)
      if (cast::eq_exp(e, t)) return x;
    globals::var x = globals::fresh_var(v);
    memo_.emplace_back(t, x);
    return x;
  }

 private:
  std::vector<std::pair<cast::exp, globals::var>> memo_;
};

// The conflict step: a heap match that needs some hypothesis variable to
// stand for two expressions. The hypothesis's atoms, mapped back to the goal
// that made it, get those positions replaced by fresh variables, and the
// search jumps back to that goal with the generalised heap.
std::optional<proof::rule> conflict_rule(const proof::hypothesis& h, const goal& g,
                                         const unify::unification& f) {
  cast::renaming rev = reverse_renaming(h.renaming);
  conflict_vars memo;
  int64_t count = 0;
  std::vector<cast::heap_atom> rebuilt;
  for (const auto& [src, tgt] : f.source_target_pairs) {
    std::vector<cast::exp> sargs = atom_args(src);
    std::vector<cast::exp> targs = atom_args(tgt);
    std::vector<cast::exp> out;
    for (size_t i = 0; i < sargs.size(); ++i) {
      const cast::exp& a = sargs[i];
      const auto* av = cast::as<cast::Var>(a);
      if (!av) {
        out.push_back(a);
        continue;
      }
      bool conflicting = false;
      if (i < targs.size()) {
        for (const auto& [v, t] : f.conflict_ssts)
          if (cast::eq_var(v, av->v) && cast::eq_exp(t, targs[i])) conflicting = true;
      }
      if (conflicting) {
        ++count;
        out.push_back(cast::mk_exp_var(memo.fresh_conflict_var(av->v, targs[i])));
      } else {
        out.push_back(cast::rename_var_exp(rev, a));
      }
    }
    rebuilt.push_back(with_args(src, std::move(out)));
  }
  if (count > kMaxConflicts) return std::nullopt;
  auto [qvs, hf, pf] = cast::extract_components_f(g->lhs);
  cast::formula lhs = cast::mk_qform(qvs, cast::mk_fbase(cast::mk_hform_has(rebuilt), pf));
  // hypothesis_id is the hypothesis's identifier: its goal's
  return proof::mk_rule(
      proof::mk_rule_gen_left(lhs, false, h.hypothesis_id, h.hypothesis_id));
}

// The pure-failure step: the heap matches but the hypothesis's pure part does
// not follow from the goal's.
std::vector<proof::rule> pure_failure_rules(prover_state& ps, const goal& g,
                                            const proof::hypothesis& h,
                                            const unify::unification& u) {
  using M = globals::proof_mode;
  std::vector<proof::rule> rs;
  const cast::program& prog = ps.prog;
  std::optional<cast::pure_form> mc =
      induction::analyze_fail_unf(g->mode, prog, h.lhs, g->lhs, g->rhs, u);
  if (!mc) return rs;
  if (puretp::check_consistency(g->encoded_lhs.whole(), *mc) == globals::mvl::MvlFalse) return rs;

  if (g->mode == M::InferRhs || g->mode == M::InferLhs) {
    std::vector<cast::pure_form> rels, others;
    for (const cast::pure_form& c : cast::collect_pure_conjuncts_pf(*mc))
      (cast::is_rform_pf(c) ? rels : others).push_back(c);
    if (rels.empty() && others.empty()) globals::error("choose_rule_hypothesis: empty failure");
    std::vector<proof::infer_assumption> iassums;
    if (!rels.empty()) {
      cast::formula alhs = g->mode == M::InferLhs ? cast::extract_rform(g->lhs) : g->lhs;
      iassums.push_back(
          proof::mk_infer_assumption(alhs, cast::mk_fpure(cast::mk_pconj(rels)), {}, g->trace));
    }
    proof::rule hr = proof::mk_rule(proof::mk_rule_hypothesis(h, u, iassums));
    if (!others.empty()) {
      cast::pure_form cond = rels.empty() ? *mc : cast::mk_pconj(others);
      rs.push_back(proof::mk_rule(proof::mk_rule_excl_mid(cond, {hr}, h.hypothesis_id)));
    } else {
      rs.push_back(hr);
    }
    return rs;
  }

  if (ps.ctx->strategy.failure_rule_check) {
    proof::rule hr = proof::mk_rule(proof::mk_rule_hypothesis(h, u));
    rs.push_back(proof::mk_rule(proof::mk_rule_excl_mid(*mc, {hr}, h.hypothesis_id)));
  }
  // Weaken the hypothesis: drop the conjuncts of its left side that, once
  // instantiated, are exactly what the goal failed to give.
  cast::renaming rev = reverse_renaming(h.renaming);
  std::vector<cast::pure_form> mcs = cast::collect_pure_conjuncts_pf(*mc);
  std::vector<cast::pure_form> kept, failed;
  for (const cast::pure_form& c : cast::collect_pure_conjuncts_pf(cast::extract_pf(h.lhs))) {
    cast::pure_form inst = cast::subst_pf(u.correct_ssts, c);
    bool fails = false;
    for (const cast::pure_form& m : mcs)
      if (cast::eq_pf(inst, m)) fails = true;
    (fails ? failed : kept).push_back(c);
  }
  cast::formula w = cast::rename_var_f(rev, with_pure_part(h.lhs, cast::mk_pconj(kept)));
  std::vector<cast::pure_form> d;
  for (const cast::pure_form& c : failed) d.push_back(cast::rename_var_pf(rev, c));
  if (ps.ctx->strategy.failure_hypothesis_check && !d.empty()) {
    std::vector<cast::pure_form> lkept;
    for (const cast::pure_form& c : cast::collect_pure_conjuncts_pf(cast::extract_pf(g->lhs))) {
      bool dropped = false;
      for (const cast::pure_form& x : d)
        if (cast::eq_pf(c, x)) dropped = true;
      if (!dropped) lkept.push_back(c);
    }
    cast::formula nl = with_pure_part(g->lhs, cast::mk_pconj(lkept));
    rs.push_back(
        proof::mk_rule(proof::mk_rule_gen_left(nl, true, std::nullopt, h.hypothesis_id)));
  }
  if (globals::backjump && !d.empty())
    rs.push_back(
        proof::mk_rule(proof::mk_rule_gen_left(w, true, h.hypothesis_id, h.hypothesis_id)));
  return rs;
}

std::vector<proof::rule> hypothesis_rules(prover_state& ps, const goal& g,
                                          const proof::hypothesis& h) {
  const cast::program& prog = ps.prog;
  const globals::strategy& strategy = ps.ctx->strategy;
  std::vector<unify::unification> unfs =
      unify::unify_heap(prog, h.lhs, g->lhs, strategy.unify_without_inductive_vars);
  std::vector<unify::unification> successes;
  for (const unify::unification& u : unify::get_unf_success(unfs))
    if (induction::check_decreasing_condition(strategy, g, u) && is_hypothesis_decreasing(g, h, u))
      successes.push_back(u);
  std::vector<unify::unification> failures = unify::get_unf_failure(unfs);

  std::vector<proof::rule> hypos, pure_fails, conflicts;
  for (const unify::unification& s : successes) {
    for (const unify::unification& u : complete_unification(
             prog, h.lhs, h.rhs, g->rhs, s, strategy.unify_without_inductive_vars)) {
      if (!unify::fits(u, g->encoded_lhs.whole())) continue;
      if (unify::unify_pure(g->mode, prog, h.lhs, g->lhs, u)) {
        if (auto c = match_context(prog, g, h.lhs, h.context, h.context_facts, u,
                                   strategy.unify_without_inductive_vars))
          hypos.push_back(proof::mk_rule(proof::mk_rule_hypothesis(h, *c)));
      } else {
        for (proof::rule& r : pure_failure_rules(ps, g, h, u)) pure_fails.push_back(std::move(r));
      }
    }
  }
  for (const unify::unification& f : failures)
    if (auto r = conflict_rule(h, g, f)) conflicts.push_back(std::move(*r));

  std::vector<proof::rule> rs = std::move(hypos);
  rs.insert(rs.end(), pure_fails.begin(), pure_fails.end());
  rs.insert(rs.end(), conflicts.begin(), conflicts.end());
  return rs;
}

}  // namespace

std::vector<unify::unification> complete_unification(
    const cast::program& prog, const cast::formula& src_lhs, const cast::formula& src_rhs,
    const cast::formula& goal_rhs, const unify::unification& u, bool without_inductive_vars) {
  bool all_bound = true;
  for (const globals::var& v : cast::fv(src_lhs)) {
    bool bound = false;
    for (const auto& b : u.correct_ssts)
      if (cast::eq_var(b.first, v)) bound = true;
    if (!bound) all_bound = false;
  }
  if (all_bound) return {u};

  // Variables of the source's left side that the heap did not fix may still
  // be fixed by matching the instantiated right side against the goal's.
  cast::formula inst_rhs = normalize::remove_all_qvars(cast::subst_f(u.correct_ssts, src_rhs));
  cast::formula open_rhs = normalize::remove_all_qvars(goal_rhs);
  cast::vars known = cast::union_vs(cast::fv(src_rhs), cast::fv(goal_rhs));
  std::vector<cast::subst> extra;
  for (const unify::unification& w : unify::get_unf_success(
           unify::unify_heap(prog, inst_rhs, open_rhs, without_inductive_vars))) {
    cast::subst kept;
    for (const auto& [v, e] : w.correct_ssts)
      if (cast::mem_vs(v, known) && cast::subset_vs(cast::fv_exp(e), known))
        kept.emplace_back(v, e);
    if (!kept.empty()) extra.push_back(std::move(kept));
  }
  extra = cast::dedup_sstss(extra);
  std::vector<unify::unification> r{u};
  for (const cast::subst& s : extra) {
    unify::unification c = u;
    c.correct_ssts.insert(c.correct_ssts.end(), s.begin(), s.end());
    r.push_back(std::move(c));
  }
  return r;
}

rules_t choose_rule_hypothesis(prover_state& ps, const goal& g) {
  return debug::trace_2(
      "choose_rule_hypothesis", proof::pr_gent, proof::pr_hps, proof::pr_rules, g,
      g->hypotheses, [&] {
        rules_t rs;
        if (!cast::is<cast::FBase>(g->lhs) || !ps.rule_filter.enabled(proof::rule_kind::Hypo)) return rs;
        if (g->rule_cache) return g->rule_cache->cached_hypothesis_rules;
        // A hypothesis that already seeded a case split on this path has had
        // its chance.
        std::vector<int64_t> excluded;
        for (const proof::trace_item& it : g->trace)
          if (const auto* em = std::get_if<proof::rule_excl_mid>(&it.rule->v))
            if (em->based_hypo) excluded.push_back(*em->based_hypo);
        for (const proof::hypothesis& h : g->hypotheses) {
          if (globals::mem_ints(h.hypothesis_id, excluded)) continue;
          for (proof::rule& r : hypothesis_rules(ps, g, h)) rs.push_back(std::move(r));
        }
        return rs;
      });
}

derivation process_rule_hypothesis(prover_state& ps, const goal& g,
                                   const proof::rule_hypothesis& r) {
  return debug::trace_2(
      "process_rule_hypothesis", proof::pr_g, proof::pr_rhp, proof::prid_derivation, g, r, [&] {
        const cast::program& prog = ps.prog;
        const proof::hypothesis& h = r.hypothesis;
        // Whichever way the rule was made (a case split may carry it), it
        // stands for the hypothesis's proof only where that proof's context
        // lies beside the matched atoms.
        unify::unification u{r.ssts, {}, cast::collect_hatom_hf(r.residue_hf), {}};
        std::optional<unify::unification> c =
            match_context(prog, g, h.lhs, h.context, h.context_facts, u,
                          ps.ctx->strategy.unify_without_inductive_vars);
        if (!c) return proof::mk_derivation_unknown(proof::mk_rule(r), g);
        const cast::subst& sigma = c->correct_ssts;
        // The hypothesis's premise is taken as known below: it must hold
        // here, where a case split may have carried the rule, under the
        // bindings as completed. Relation instances the rule assumes are
        // what an inference adds to the left side.
        std::vector<cast::pure_form> assumed;
        for (const proof::infer_assumption& a : r.iassums)
          assumed.push_back(cast::extract_pf(a.rhs));
        if (!premise_holds(g, h.lhs, sigma, cast::mk_pconj(assumed)))
          return proof::mk_derivation_unknown(proof::mk_rule(r), g);
        cast::formula l1 = cast::subst_f(sigma, h.lhs);
        cast::formula renamed_rhs = cast::rename_all_qvars(h.rhs);
        cast::formula r1 =
            cast::change_origin(cast::heap_org::HorgHypo, cast::subst_f(sigma, renamed_rhs));
        cast::formula f = cast::mk_hstar_f_hf(r1, r.residue_hf);
        f = cast::mk_hstar_f_pf(f, cast::extract_pf(g->lhs));
        f = cast::mk_hstar_f_pf(f, cast::extract_pf(l1));
        if (const auto* ex = cast::as<cast::FExists>(f)) f = ex->body;
        proof::goal_node ng = prepare_new_goal(g);
        ng.lhs = normalize::simplify_all(f);
        ng.lhs_derived_groups =
            proof::update_derived_groups(g->lhs_derived_groups, {}, cast::collect_hatom(r1));
        ng.infer_assumptions.insert(ng.infer_assumptions.end(), r.iassums.begin(),
                                    r.iassums.end());
        goal sub = finalize_new_goal_update_lhs(prog, ps.ctx->strategy, g, std::move(ng),
                                                proof::mk_rule(r));
        return proof::mk_derivation_goals(proof::mk_rule(r), g, {sub});
      });
}

bool is_rule_hypothesis_useless(const goal& g, const proof::rule_hypothesis& r) {
  using M = globals::proof_mode;
  if (r.ssts.empty()) return true;
  if (proof::is_pmode_infer(g)) {
    if (g->trace_stats.num_excl_mid_unknown_unplanned > globals::rule_useless_limit) return true;
    if (proof::is_latest_spatial_rule_hypothesis(g)) return true;
  }
  if (g->mode == M::PrfVerifyIndtLemma || g->mode == M::ProveVerifyLemma)
    if (proof::is_latest_spatial_rule_hypothesis(g)) return true;
  if (g->mode == M::InferLhs && cast::is_emp_hf(r.residue_hf)) return true;
  return false;
}

}  // namespace rule
