/*
 * Finds a goal's plans, which are lists of heap unifications between the atoms of its two sides.
 * Each finder returns an empty plan at once when the left side has more heap atoms than the
 * planner's size limit, or when the atom counts don't fit. find_unifying_plan lets the left side
 * have fewer atoms than the right. The precise and matching finders need equal counts of each kind
 * and unify in opposite directions. Every plan is printed by pr_out under debug tracing.
 */
#include "prover/unify/planner.h"

#include "core/cast/cast.h"
#include "core/debug.h"
#include "core/globals.h"
#include "core/lib_print.h"
#include "proof/print.h"
#include "prover/unify/unify.h"

namespace planner {

namespace {

// Predicate instances, then points-to atoms, each in the statistics' order.
std::vector<cast::heap_atom> atoms_of(const proof::formula_stats& s) {
  std::vector<cast::heap_atom> r;
  r.reserve(s->views.size() + s->datas().size());
  for (const auto& vf : s->views) r.push_back(cast::mk_hatom_vf(vf));
  for (const auto& df : s->datas()) r.push_back(cast::mk_hatom_df(df));
  return r;
}

bool too_large(const proof::goal& g) {
  // Only the left side is measured against the limit.
  return g->lhs_stats->num_hatoms > globals::planner_size_limit;
}

bool same_shape(const proof::goal& g) {
  return g->lhs_stats->num_datas == g->rhs_stats->num_datas &&
         g->lhs_stats->num_views == g->rhs_stats->num_views;
}

bool uses_only(const std::vector<std::string>& names, const std::vector<std::string>& allowed) {
  for (const auto& n : names)
    if (!globals::mem_ss(n, allowed)) return false;
  return true;
}

template <class F>
proof::plan traced(const char* name, const proof::goal& g, F&& body) {
  return debug::trace_1(name, proof::pr_g, pr_out, g, body);
}

}  // namespace

proof::plan find_unifying_plan(const cast::program& prog, const proof::goal& g,
                               bool without_inductive_vars) {
  return traced("find_unifying_plan", g, [&]() -> proof::plan {
    if (too_large(g)) return {};
    const auto& l = g->lhs_stats;
    const auto& r = g->rhs_stats;
    // The left side may not have more atoms of either kind than the right; for example, two
    // points-to atoms against one gives an empty plan.
    if (l->num_datas > r->num_datas || l->num_views > r->num_views) return {};
    // Every data and predicate name on the left must also occur on the right.
    if (!uses_only(l->data_names, r->data_names) || !uses_only(l->view_names, r->view_names))
      return {};
    auto unfs = unify::unify_hatoms(prog, atoms_of(l), atoms_of(r), {}, l->fvs(), unify::usubst{},
                                    without_inductive_vars);
    proof::plan p;
    // Only complete unifications are kept: those with no conflicting substitutions and no
    // left-over atoms.
    for (auto& u : unfs)
      if (u.conflict_ssts.empty() && u.residue.empty()) p.push_back(std::move(u));
    return p;
  });
}

proof::plan find_precise_unifying_plan(const cast::program& prog, const proof::goal& g,
                                       bool without_inductive_vars) {
  return traced("find_precise_unifying_plan", g, [&]() -> proof::plan {
    if (too_large(g) || !same_shape(g)) return {};
    const auto& l = g->lhs_stats;
    // heap_fvs: the free variables of the side's heap part, existential ones
    // included
    auto unfs = unify::unify_hatoms(prog, atoms_of(l), atoms_of(g->rhs_stats), {}, l->heap_fvs(),
                                    unify::usubst{}, without_inductive_vars);
    return unify::get_unf_success(unfs);
  });
}

proof::plan find_matching_plan(const cast::program& prog, const proof::goal& g,
                               bool without_inductive_vars) {
  return traced("find_matching_plan", g, [&]() -> proof::plan {
    if (too_large(g) || !same_shape(g)) return {};
    // The right side's atoms are the ones matched, onto the left side's.
    const auto& r = g->rhs_stats;
    auto unfs = unify::unify_hatoms(prog, atoms_of(r), atoms_of(g->lhs_stats), {}, r->heap_fvs(),
                                    unify::usubst{}, without_inductive_vars);
    return unify::get_unf_success(unfs);
  });
}

std::string pr_out(const proof::plan& p) {
  // An empty plan prints as "[]" instead of an empty item list.
  if (p.empty()) return "[]";
  return lib::pr_items(unify::pr_unf, p, {.bullet = "  #"});
}

}  // namespace planner
