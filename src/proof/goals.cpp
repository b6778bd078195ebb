#include "proof/goals.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "core/cast/builders.h"
#include "core/cast/compare.h"
#include "core/cast/traverse.h"
#include "core/globals.h"
#include "proof/failure.h"
#include "proof/stats.h"
#include "pure/normalize.h"

namespace proof {

namespace {

bool group_has(const derived_group& g, const heap_atom& ha) {
  return std::any_of(g.atoms.begin(), g.atoms.end(),
                     [&](const heap_atom& a) { return cast::eq_hatom(a, ha); });
}

}  // namespace

goal mk_goal(const cast::program& prog, const formula& lhs0, const formula& rhs, proof_mode mode) {
  // A search may start on names its supply has not counted past (a lemma
  // template's, say): the names it mints must not meet them.
  globals::name_reservation met;
  cast::add_names_prog(met, prog);
  cast::add_names_f(met, lhs0);
  cast::add_names_f(met, rhs);
  globals::names().reserve_vars(met);
  // Each instance of the left side is followed through the proof by its tag.
  formula lhs = cast::identify_instances(lhs0);
  formula_stats rhs_stats = mk_formula_stats(prog, rhs);
  formula_stats lhs_stats = mk_formula_stats(prog, lhs);
  auto g = std::make_shared<goal_node>();
  g->goal_stats = mk_goal_stats(prog, lhs_stats, rhs_stats);
  // The left side is encoded once, for both uses. Encoding a relation's
  // definition draws fresh names, and every name drawn later follows them:
  // when any were drawn the goal's encoding is made on its own, after the
  // check, so that it and the names after it stay what they are.
  const int64_t names_before = globals::names().vars;
  g->unproved_rhs = failure::find_unproved_conjuncts(prog, lhs, rhs, g->encoded_lhs);
  if (globals::names().vars != names_before)
    g->encoded_lhs = normalize::lhs_encoding::plain(prog, lhs);
  g->plain_lhs = normalize::lhs_encoding::recent(g->encoded_lhs);
  g->trace_stats = mk_trace_stats(prog, {});
  g->id = globals::new_entail_id();
  g->lhs = lhs;
  g->rhs = rhs;
  g->mode = mode;
  g->after_timeout = false;
  g->infer_level = 0;
  g->lhs_stats = std::move(lhs_stats);
  g->rhs_stats = std::move(rhs_stats);
  g->has_unplanned_excl_mid = false;
  return g;
}

goal mk_unsat_goal(const cast::program& prog, const formula& f) {
  return mk_goal(prog, f, cast::mk_fpure(cast::mk_bconst(false)), proof_mode::ProveUnsat);
}

goal mk_goal_of_entail(const cast::program& prog, const cast::entailment& ent, proof_mode mode) {
  return mk_goal(prog, ent.ent_lhs, ent.ent_rhs, mode);
}

std::vector<derived_group> remove_derived_groups(const std::vector<derived_group>& groups,
                                                 const heap_atom& ha) {
  std::vector<derived_group> r;
  for (const derived_group& g : groups)
    if (!group_has(g, ha)) r.push_back(g);
  return r;
}

std::vector<derived_group> update_derived_groups(const std::vector<derived_group>& groups,
                                                 const std::vector<heap_atom>& used,
                                                 const std::vector<heap_atom>& derived) {
  if (derived.empty()) return groups;
  std::vector<derived_group> matched;
  std::vector<derived_group> rest = groups;
  for (const heap_atom& u : used) {
    std::vector<derived_group> others;
    for (derived_group& g : rest) {
      if (group_has(g, u))
        matched.push_back(std::move(g));
      else
        others.push_back(std::move(g));
    }
    rest = std::move(others);
  }
  std::vector<derived_group> r;
  if (matched.empty()) {
    r.push_back({derived, 1});
  } else {
    for (derived_group& g : matched) {
      g.atoms.insert(g.atoms.end(), derived.begin(), derived.end());
      g.depth += 1;
      r.push_back(std::move(g));
    }
  }
  r.insert(r.end(), std::make_move_iterator(rest.begin()), std::make_move_iterator(rest.end()));
  return r;
}

bool has_derived_group_contain_hatom(const prover_state& ps,
                                     const std::vector<derived_group>& groups,
                                     const heap_atom& ha) {
  return std::any_of(groups.begin(), groups.end(), [&](const derived_group& g) {
    return g.depth > ps.threshold.max_derived_depth && group_has(g, ha);
  });
}

}  // namespace proof
