// The normalisation rules: each rewrites one or both sides of a goal into a
// simpler equivalent (or, for the drop rules, one that is no harder to prove)
// and yields exactly one subgoal. They run before any spatial rule, so the
// spatial choosers see goals without defined relations, emp atoms, left
// existentials, variable aliases on the left heap or redundant pure facts.
#include <algorithm>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "core/cast/cast.h"
#include "core/debug.h"
#include "core/globals_settings.h"
#include "core/lib_lazy.h"
#include "proof/proof.h"
#include "prover/rules/rules.h"
#include "pure/normalize.h"
#include "pure/puretp.h"

namespace rule {

namespace {

rules_t one(proof::rule_node::variant_t record) {
  return {proof::mk_rule(std::move(record))};
}

// The instances of relations that have a body (known or a template).
std::vector<cast::rform> defined_rforms(const cast::program& prog, const cast::formula& f) {
  std::vector<cast::rform> kept;
  for (const cast::rform& rf : cast::collect_rform(f)) {
    for (const cast::rel_defn& rd : prog.prog_rel_defns) {
      if (rd.rel_name != rf.name) continue;
      if (!std::holds_alternative<cast::RelUnknown>(rd.rel_body)) kept.push_back(rf);
      break;  // the first definition of a name is the one that counts
    }
  }
  return kept;
}

// Whether some substitution binds a variable existentially quantified in
// the formula (at any level of its leading existential quantifiers).
bool need_norm_exists(const cast::formula& f, const cast::subst& ssts) {
  const cast::formula* cur = &f;
  while (const auto* q = cast::as<cast::FExists>(*cur)) {
    for (const auto& [v, e] : ssts)
      if (cast::mem_vs(v, q->vars)) return true;
    cur = &q->body;
  }
  return false;
}

// Every variable bound by a quantifier of the formula, once per binding.
void collect_bound_pf(const cast::pure_form& pf, cast::vars& acc) {
  std::visit(
      [&](const auto& n) {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, cast::PExists> || std::is_same_v<N, cast::PForall>) {
          acc.insert(acc.end(), n.vars.begin(), n.vars.end());
          collect_bound_pf(n.body, acc);
        } else if constexpr (std::is_same_v<N, cast::PNeg>) {
          collect_bound_pf(n.body, acc);
        } else if constexpr (std::is_same_v<N, cast::PConj> || std::is_same_v<N, cast::PDisj>) {
          for (const cast::pure_form& m : n.members) collect_bound_pf(m, acc);
        }
      },
      pf->v);
}

void collect_bound(const cast::formula& f, cast::vars& acc) {
  std::visit(
      [&](const auto& n) {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, cast::FBase>) {
          collect_bound_pf(n.pf, acc);
        } else {
          acc.insert(acc.end(), n.vars.begin(), n.vars.end());
          collect_bound(n.body, acc);
        }
      },
      f->v);
}

// Removing the left side's quantifiers frees their variables. When one of
// them has the name of a variable free elsewhere in the goal, or two
// quantifiers bind the same name, that would identify variables the goal
// keeps apart (x->node{y} & (exists b. a>b & b>0) |- a>b would become
// valid), so the bound variables are first given fresh names.
cast::formula unclash_left_qvars(const goal& g) {
  cast::vars bound;
  collect_bound(g->lhs, bound);
  cast::vars used = cast::fv(g->lhs);
  for (const cast::var& v : cast::fv(g->rhs)) used.push_back(v);
  for (const cast::var& v : cast::fv_has(g->consumed_hatoms)) used.push_back(v);
  for (const cast::var& v : cast::fv_has(g->theorem_hatoms)) used.push_back(v);
  bool clash = cast::check_dup_vs(bound) || cast::intersected_vs(bound, used);
  return clash ? cast::rename_all_qvars(g->lhs) : g->lhs;
}

bool is_const_true(const cast::pure_form& pf) {
  const auto* b = cast::as<cast::BConst>(pf);
  return b != nullptr && b->value;
}

// For the drop rules: which pure conjuncts of a right base formula the
// assumption implies, and the base formula of the others.
struct right_partition {
  cast::formula base;
  std::vector<cast::pure_form> dropped;
};

right_partition partition_right(const cast::FBase& b, lib::lazy<cast::pure_form>& assumption) {
  std::vector<cast::pure_form> kept, dropped;
  for (const cast::pure_form& c : cast::collect_pure_conjuncts_pf(b.pf)) {
    // Anything implies true; the assumption is built only for a conjunct
    // that needs it.
    if (is_const_true(c) ||
        puretp::check_imply_slice_lhs(assumption.get(), c) == globals::mvl::MvlTrue)
      dropped.push_back(c);
    else
      kept.push_back(c);
  }
  return {cast::mk_fbase(b.hf, cast::mk_pconj(kept)), std::move(dropped)};
}

}  // namespace

bool can_remove_pf(const cast::pure_form& pf) {
  if (cast::is<cast::PExists>(pf)) return true;
  const std::vector<cast::pure_form>* members = nullptr;
  if (const auto* c = cast::as<cast::PConj>(pf)) members = &c->members;
  if (const auto* d = cast::as<cast::PDisj>(pf)) members = &d->members;
  if (members == nullptr) return false;
  for (const cast::pure_form& m : *members)
    if (can_remove_pf(m)) return true;
  return false;
}

// ---- choosers ---------------------------------------------------------------------

rules_t choose_rule_unfold_relation(prover_state& ps, const goal& g) {
  std::vector<cast::rform> lrfs = defined_rforms(ps.prog, g->lhs);
  std::vector<cast::rform> rrfs = defined_rforms(ps.prog, g->rhs);
  if (lrfs.empty() && rrfs.empty()) return {};
  return one(proof::mk_rule_unfold_relation(lrfs, rrfs));
}

rules_t choose_rule_emp_left(prover_state&, const goal& g) {
  if (!cast::has_emp_f(g->lhs) || cast::is_pure_f(g->lhs)) return {};
  return one(proof::mk_rule_emp_left(g->lhs));
}

rules_t choose_rule_emp_right(prover_state&, const goal& g) {
  if (!cast::has_emp_f(g->rhs) || cast::is_pure_f(g->rhs)) return {};
  return one(proof::mk_rule_emp_right(g->rhs));
}

rules_t choose_rule_exists_left(prover_state&, const goal& g) {
  const cast::formula& f = g->lhs;
  bool fires = false;
  if (cast::is<cast::FExists>(f))
    fires = true;
  else if (const auto* b = cast::as<cast::FBase>(f))
    fires = can_remove_pf(b->pf);
  if (!fires) return {};
  return one(proof::mk_rule_exists_left(g->lhs));
}

rules_t choose_rule_exists_right(prover_state&, const goal& g) {
  cast::subst ssts = normalize::collect_substs_from_equal(g->rhs);
  if (!need_norm_exists(g->rhs, ssts)) return {};
  return one(proof::mk_rule_exists_right(g->rhs));
}

rules_t choose_rule_equal_left(prover_state&, const goal& g) {
  cast::subst ssts = normalize::collect_substs_var_var_from_equal(g->lhs);
  if (ssts.empty()) return {};
  cast::vars heap_vars = cast::fv_hf(cast::extract_hf(g->lhs));
  for (const auto& [v, e] : ssts) {
    if (cast::mem_vs(v, heap_vars) && cast::is<cast::Var>(e))
      return one(proof::mk_rule_equal_left(g->lhs));
  }
  return {};
}

rules_t choose_rule_drop_left(prover_state& ps, const goal& g) {
  if (g->trace_stats.num_drop_left >= globals::drop_left_limit) return {};
  if (g->mode == globals::proof_mode::InferBasic) return {};
  if (g->mode == globals::proof_mode::ProveUnsat) return {};
  const auto* b = cast::as<cast::FBase>(g->lhs);
  if (b == nullptr) return {};

  bool infer = proof::is_pmode_infer(g);
  // Asked only of a conjunct that the right side does not mention.
  lib::lazy<cast::vars> heap_vars([&] { return cast::fv_hf(b->hf); });
  const cast::vars& rhs_vars = g->rhs_stats->fvs();
  std::vector<cast::pure_form> conjuncts = cast::collect_pure_conjuncts_pf(b->pf);
  // Nothing to drop: the atoms of a long left side need not be listed. Not
  // so when the encoding below is made at once (traced, or an instance that
  // may take fresh names): it must still be made.
  auto is_data = [](const cast::heap_atom& a) { return std::holds_alternative<cast::HData>(a); };
  if (!debug::trace && g->lhs_stats->num_views == 0 &&
      std::all_of(g->consumed_hatoms.begin(), g->consumed_hatoms.end(), is_data) &&
      std::all_of(conjuncts.begin(), conjuncts.end(), is_const_true))
    return {};

  cast::formula kept = cast::mk_fbase(b->hf, cast::mk_bconst(true), b->pos);
  std::vector<cast::pure_form> dropped;
  std::vector<cast::heap_atom> atoms = cast::collect_hatom_hf(b->hf);
  atoms.insert(atoms.end(), g->consumed_hatoms.begin(), g->consumed_hatoms.end());
  // The encoding is quadratic in the atoms, and most goals have no conjunct
  // that needs it; the kept conjuncts join it in the order they were kept.
  std::vector<cast::pure_form> kept_conjuncts;
  // Points-to atoms have no invariant to simplify, so no fresh name is taken
  // whenever their encoding is made: it can wait for a conjunct that needs it.
  const bool only_data = std::all_of(atoms.begin(), atoms.end(), is_data);
  std::optional<normalize::lhs_encoding> heap;
  if (debug::trace || !only_data) heap = normalize::lhs_encoding::of_atoms(ps.prog, atoms);
  lib::lazy<cast::pure_form> assumption([&] {
    if (!heap) heap = normalize::lhs_encoding::of_atoms(ps.prog, atoms);
    cast::pure_form a = heap->whole();
    for (const cast::pure_form& c : kept_conjuncts) a = cast::mk_pconj({a, c});
    return a;
  });

  auto keep = [&](const cast::pure_form& c) {
    kept = cast::mk_hstar_f_pf(kept, c);
    if (assumption.made())
      assumption.get() = cast::mk_pconj({assumption.get(), c});
    else
      kept_conjuncts.push_back(c);
  };
  // A conjunct whose variables nothing else mentions constrains nothing the
  // goal is about.
  auto isolated = [&](const cast::pure_form& c) {
    cast::vars cv = cast::fv_pf(c);
    if (cast::intersected_vs(cv, rhs_vars) || cast::intersected_vs(cv, heap_vars.get()))
      return false;
    for (const cast::pure_form& other : conjuncts) {
      if (cast::eq_pf(other, c)) continue;
      if (cast::intersected_vs(cv, cast::fv_pf(other))) return false;
    }
    return true;
  };

  for (const cast::pure_form& c : conjuncts) {
    if (is_const_true(c)) continue;
    if (infer && cast::is_rform_pf(c)) {
      keep(c);
    } else if (isolated(c)) {
      dropped.push_back(c);
    } else if (puretp::check_imply_slice_lhs(assumption.get(), c) == globals::mvl::MvlTrue) {
      dropped.push_back(c);
    } else {
      keep(c);
    }
  }
  if (dropped.empty()) return {};
  return one(proof::mk_rule_drop_left(kept, cast::mk_pconj(dropped)));
}

rules_t choose_rule_drop_right(prover_state& ps, const goal& g) {
  std::optional<right_partition> part;
  if (const auto* b = cast::as<cast::FBase>(g->rhs)) {
    normalize::lhs_encoding heap =
        normalize::lhs_encoding::of_atoms(ps.prog, cast::collect_hatom_hf(b->hf));
    lib::lazy<cast::pure_form> assumption(
        [&] { return cast::mk_pconj({g->encoded_lhs.whole(), heap.whole()}); });
    part = partition_right(*b, assumption);
  } else if (const auto* q = cast::as<cast::FExists>(g->rhs)) {
    if (const auto* qb = cast::as<cast::FBase>(q->body)) {
      // The left side may discharge a conjunct under the quantifier too,
      // when no bound variable also names a variable of the left side: the
      // implication then holds for every value of the bound variables, the
      // witnesses among them. A right unfolding leaves its case's condition
      // (a disequality of free variables) here; proved while the cells that
      // imply it are still on the left, it does not outlive them.
      normalize::lhs_encoding heap =
          normalize::lhs_encoding::of_atoms(ps.prog, cast::collect_hatom_hf(qb->hf));
      lib::lazy<cast::pure_form> assumption([&] {
        bool clash = false;
        for (const cast::var& v : cast::fv_pf(g->encoded_lhs.whole()))
          if (cast::mem_vs(v, q->vars)) clash = true;
        return clash ? heap.whole() : cast::mk_pconj({g->encoded_lhs.whole(), heap.whole()});
      });
      right_partition p = partition_right(*qb, assumption);
      p.base = cast::mk_fexists(q->vars, p.base);
      part = std::move(p);
    }
  }
  if (!part) return {};
  std::vector<cast::pure_form> dropped;
  for (const cast::pure_form& c : part->dropped)
    if (!is_const_true(c)) dropped.push_back(c);
  if (dropped.empty()) return {};
  return one(proof::mk_rule_drop_right(part->base, cast::mk_pconj(dropped)));
}

// ---- appliers ---------------------------------------------------------------------

derivation process_rule_unfold_relation(prover_state& ps, const goal& g,
                                        const proof::rule_unfold_relation& r) {
  return debug::trace_2(
      "process_rule_unfold_relation", proof::pr_g, proof::pr_rur, proof::prid_derivation, g, r,
      [&] {
        const auto& rds = ps.prog.prog_rel_defns;
        proof::rule rl = proof::mk_rule(r);
        proof::goal_node ng = prepare_new_goal(g);
        bool left = !r.lhs_rforms.empty();
        bool right = !r.rhs_rforms.empty();
        if (left) ng.lhs = cast::unfold_rform(rds, g->lhs);
        if (right) ng.rhs = cast::unfold_rform(rds, g->rhs);
        goal sub;
        if (left && right)
          sub = finalize_new_goal_update_all(ps.prog, ps.ctx->strategy, g, std::move(ng), rl);
        else if (left)
          sub = finalize_new_goal_update_lhs(ps.prog, ps.ctx->strategy, g, std::move(ng), rl);
        else if (right)
          sub = finalize_new_goal_update_rhs(ps.prog, ps.ctx->strategy, g, std::move(ng), rl);
        else
          sub = std::make_shared<const proof::goal_node>(std::move(ng));
        return proof::mk_derivation_goals(rl, g, {sub});
      });
}

derivation process_rule_emp_left(prover_state& ps, const goal& g, const proof::rule_emp_left& r) {
  return debug::trace_2(
      "process_rule_emp_left", proof::pr_g, proof::pr_reml, proof::prid_derivation, g, r, [&] {
        proof::rule rl = proof::mk_rule(r);
        proof::goal_node ng = prepare_new_goal(g);
        ng.lhs = normalize::simplify_emp(g->lhs);
        return proof::mk_derivation_goals(
            rl, g, {finalize_new_goal_update_lhs(ps.prog, ps.ctx->strategy, g, std::move(ng), rl)});
      });
}

derivation process_rule_emp_right(prover_state& ps, const goal& g,
                                  const proof::rule_emp_right& r) {
  return debug::trace_2(
      "process_rule_emp_right", proof::pr_g, proof::pr_remr, proof::prid_derivation, g, r, [&] {
        proof::rule rl = proof::mk_rule(r);
        proof::goal_node ng = prepare_new_goal(g);
        ng.rhs = normalize::simplify_emp(g->rhs);
        return proof::mk_derivation_goals(
            rl, g, {finalize_new_goal_update_rhs(ps.prog, ps.ctx->strategy, g, std::move(ng), rl)});
      });
}

derivation process_rule_exists_left(prover_state& ps, const goal& g,
                                    const proof::rule_exists_left& r) {
  return debug::trace_2(
      "process_rule_exists_left", proof::pr_g, proof::pr_rexl, proof::prid_derivation, g, r, [&] {
        proof::rule rl = proof::mk_rule(r);
        proof::goal_node ng = prepare_new_goal(g);
        ng.lhs = normalize::remove_all_exists_vars(unclash_left_qvars(g));
        return proof::mk_derivation_goals(
            rl, g, {finalize_new_goal_update_lhs(ps.prog, ps.ctx->strategy, g, std::move(ng), rl)});
      });
}

derivation process_rule_exists_right(prover_state& ps, const goal& g,
                                     const proof::rule_exists_right& r) {
  return debug::trace_2(
      "process_rule_exists_right", proof::pr_g, proof::pr_rexr, proof::prid_derivation, g, r,
      [&] {
        proof::rule rl = proof::mk_rule(r);
        proof::goal_node ng = prepare_new_goal(g);
        ng.rhs = normalize::simplify_exists_var_by_equal(g->rhs);
        return proof::mk_derivation_goals(
            rl, g, {finalize_new_goal_update_rhs(ps.prog, ps.ctx->strategy, g, std::move(ng), rl)});
      });
}

derivation process_rule_equal_left(prover_state& ps, const goal& g,
                                   const proof::rule_equal_left& r) {
  return debug::trace_1("process_rule_equal_left", proof::pr_g, proof::prid_derivation, g, [&] {
    proof::rule rl = proof::mk_rule(r);
    proof::goal_node ng = prepare_new_goal(g);
    auto [lhs, rhs] = normalize::simplify_equal_lhs_rhs(g->lhs, g->rhs);
    ng.lhs = std::move(lhs);
    ng.rhs = std::move(rhs);
    // update_all keeps the parent's goal statistics and encoded left side.
    return proof::mk_derivation_goals(
        rl, g, {finalize_new_goal_update_all(ps.prog, ps.ctx->strategy, g, std::move(ng), rl)});
  });
}

derivation process_rule_drop_left(prover_state& ps, const goal& g,
                                  const proof::rule_drop_left& r) {
  return debug::trace_2(
      "process_rule_drop_left", proof::pr_g, proof::pr_rdl, proof::prid_derivation, g, r, [&] {
        proof::rule rl = proof::mk_rule(r);
        proof::goal_node ng = prepare_new_goal(g);
        ng.lhs = r.lhs;
        return proof::mk_derivation_goals(
            rl, g, {finalize_new_goal_update_lhs(ps.prog, ps.ctx->strategy, g, std::move(ng), rl)});
      });
}

derivation process_rule_drop_right(prover_state& ps, const goal& g,
                                   const proof::rule_drop_right& r) {
  return debug::trace_2(
      "process_rule_drop_right", proof::pr_g, proof::pr_rdr, proof::prid_derivation, g, r, [&] {
        proof::rule rl = proof::mk_rule(r);
        proof::goal_node ng = prepare_new_goal(g);
        ng.rhs = r.rhs;
        return proof::mk_derivation_goals(
            rl, g, {finalize_new_goal_update_rhs(ps.prog, ps.ctx->strategy, g, std::move(ng), rl)});
      });
}

}  // namespace rule
