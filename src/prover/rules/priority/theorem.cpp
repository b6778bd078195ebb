// Priority row of Theorem: applying a lemma to one side of the goal. Between
// two theorem applications the one with more consistent bindings and the
// smaller growth of the heap goes first; for one-atom theorems the kinds of
// predicate instances the application leaves behind decide.
#include <algorithm>
#include <string>
#include <vector>

#include "core/cast/defn_queries.h"
#include "core/cast/traverse.h"
#include "proof/query_rules.h"
#include "prover/rules/priority/cells.h"

namespace rule {

using namespace prio;

namespace {

// Heap growth of the application: what the theorem adds on the side it
// rewrites.
int64_t growth(const rule_theorem& r) {
  const int64_t l = r.theorem.lhs_stats->num_hatoms, rr = r.theorem.rhs_stats->num_hatoms;
  return r.left ? rr - l : l - rr;
}

bool one_atom_each_side(const proof::theorem& th) {
  return th.lhs_stats->num_hatoms == 1 && th.rhs_stats->num_hatoms == 1;
}

// The predicate instances that the application leaves in the goal: those the
// theorem brings in, those of the unmatched residue and those of the goal
// side it does not touch.
std::vector<cast::view_form> left_behind(const goal& g, const rule_theorem& r) {
  const proof::formula_stats& brought = r.left ? r.theorem.rhs_stats : r.theorem.lhs_stats;
  const proof::formula_stats& other = r.left ? g->rhs_stats : g->lhs_stats;
  std::vector<cast::view_form> vs = brought->views;
  for (const auto& v : cast::collect_view_form_hf(r.residue_hf)) vs.push_back(v);
  for (const auto& v : other->views) vs.push_back(v);
  return vs;
}

int64_t num_names(const std::vector<cast::view_form>& vs) {
  std::vector<std::string> names;
  for (const auto& v : vs)
    if (std::find(names.begin(), names.end(), v->name) == names.end()) names.push_back(v->name);
  return static_cast<int64_t>(names.size());
}

}  // namespace

priority compare_theorem_vs_theorem(prover_state& ps, const goal& g, const rule_theorem& r1,
                                    const rule_theorem& r2) {
  if (r1.left == r2.left) {
    if (r1.num_ssts > r2.num_ssts) return High;
    if (r1.num_ssts < r2.num_ssts) return Low;
  }
  if (r1.theorem.name == r2.theorem.name &&
      r1.theorem.lhs_stats->num_datas < r1.theorem.rhs_stats->num_datas) {
    if (r1.left && !r2.left) return Low;
    if (r2.left && !r1.left) return High;
  }
  const int64_t s1 = growth(r1), s2 = growth(r2);
  if (s1 < s2) return High;
  if (s1 > s2) return Low;
  if (!one_atom_each_side(r1.theorem) || !one_atom_each_side(r2.theorem)) return Equal;
  auto more_lhs_vars = [](const proof::theorem& th) {
    return th.lhs_stats->fvs().size() > th.rhs_stats->fvs().size();  // free_vars
  };
  if (r1.left && more_lhs_vars(r1.theorem)) return High;
  if (r2.left && more_lhs_vars(r2.theorem)) return Low;
  const auto vs1 = left_behind(g, r1);
  const auto vs2 = left_behind(g, r2);
  const int64_t n1 = num_names(vs1), n2 = num_names(vs2);
  if (n1 < n2) return High;
  if (n1 > n2) return Low;
  const auto& vds = ps.prog.prog_view_defns;
  auto count = [](const std::vector<cast::view_form>& vs, auto pred) {
    return static_cast<int64_t>(std::count_if(vs.begin(), vs.end(), pred));
  };
  auto null_term = [&](const cast::view_form& v) { return cast::is_null_terminate_vf(vds, v); };
  const int64_t t1 = count(vs1, null_term), t2 = count(vs2, null_term);
  if (t1 < t2) return High;
  if (t1 > t2) return Low;
  auto head = [&](const cast::view_form& v) {
    return recur_direction(ps, v) == cast::view_recur_direction::VrdHead;
  };
  const int64_t k1 = count(vs1, head), k2 = count(vs2, head);
  if (k1 > k2) return High;
  if (k1 < k2) return Low;
  if (r1.left && !r2.left) return High;
  if (r2.left && !r1.left) return Low;
  return Equal;
}

priority compare_theorem_vs_excl_mid(prover_state&, const goal& g, const rule_theorem&,
                                     const rule_excl_mid& r2) {
  if (recent_induction_and_hypo_seed(g, r2)) return Low;
  return Equal;
}

priority compare_theorem_vs_gen_left(prover_state&, const goal&, const rule_theorem&,
                                     const rule_gen_left&) {
  return High;
}

}  // namespace rule
