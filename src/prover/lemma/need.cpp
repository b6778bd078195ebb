// Lemma synthesis for a goal the search is stuck on: whether a lemma is
// wanted at all, which templates matter, in which order they are tried.

#include <string>
#include <variant>
#include <vector>

#include "core/cast/cast.h"
#include "core/debug.h"
#include "core/globals.h"
#include "core/lib_list.h"
#include "proof/proof.h"
#include "prover/lemma/lemma.h"
#include "prover/rules/rules.h"
#include "prover/search/search.h"
#include "prover/unify/planner.h"

namespace prover {

using cast::formula;
using cast::lemma;
using cast::lemma_template;
using globals::lemma_typ;
using globals::proof_mode;

namespace {

// View forms of the left side, then of the right; duplicates are kept.
std::vector<cast::view_form> views_of_both(const goal& g) {
  std::vector<cast::view_form> vfs = cast::collect_view_form(g->lhs);
  for (const auto& vf : cast::collect_view_form(g->rhs)) vfs.push_back(vf);
  return vfs;
}

// A candidate that already makes progress on the heap: no lemma is needed.
bool makes_heap_progress(const cast::program& prog, const proof::rule& r) {
  using proof::rule_induction;
  using proof::rule_star_data;
  using proof::rule_view_left;
  // A star-data rule counts as progress only when both points-to atoms have the same root.
  if (const auto* sd = std::get_if<rule_star_data>(&r->v)) return sd->same_root;
  // A tail-recursive predicate counts when its inductive cases share arguments, and a
  // head-recursive one when they match the root. Any other recursion direction never counts.
  auto unfolds_matching = [&](const cast::view_form& vf, bool match_root, bool share_args) {
    auto dir = cast::get_view_recur_direction(prog.prog_view_defns, vf);
    return (dir == cast::view_recur_direction::VrdTail && share_args) ||
           (dir == cast::view_recur_direction::VrdHead && match_root);
  };
  if (const auto* vl = std::get_if<rule_view_left>(&r->v))
    return unfolds_matching(vl->view, vl->inductive_cases_match_root,
                            vl->inductive_cases_share_args);
  if (const auto* ind = std::get_if<rule_induction>(&r->v))
    return unfolds_matching(ind->view, ind->inductive_cases_match_root,
                            ind->inductive_cases_share_args);
  // Every other rule kind gives no heap progress.
  return false;
}

// Number of distinct recursion directions of the predicate instances of both
// sides.
int64_t num_recur_directions(const cast::program& prog, const lemma_template& t) {
  // Collects distinct directions by a linear scan. For example, a left side with two
  // head-recursive instances and a right side with one tail-recursive instance gives 2.
  std::vector<cast::view_recur_direction> dirs;
  auto add = [&](const formula& f) {
    for (const auto& vf : cast::collect_view_form(f)) {
      auto d = cast::get_view_recur_direction(prog.prog_view_defns, vf);
      bool seen = false;
      for (auto x : dirs) seen = seen || x == d;
      if (!seen) dirs.push_back(d);
    }
  };
  add(t.lmt_lhs);
  add(t.lmt_rhs);
  return static_cast<int64_t>(dirs.size());
}

// The smaller value is preferred.
proof::priority by_smaller(int64_t a, int64_t b) {
  if (a < b) return proof::priority::PrioHigh;
  if (a > b) return proof::priority::PrioLow;
  return proof::priority::PrioEqual;
}

// A convert template ranks above any other kind. Two converts compare by fewer recursion
// directions, then by strictly fewer variables on both sides, then by total variable count. For
// example, (2,3) against (3,2) falls through to totals 5 and 5, which is equal. Different
// non-convert kinds are equal. Templates of the same kind compare by directions, and two combines
// then tie.
proof::priority compare_lemma_template_prio(const cast::program& prog,
                                            const lemma_template& t1,
                                            const lemma_template& t2) {
  using P = proof::priority;
  const lemma_typ k1 = t1.lmt_kind, k2 = t2.lmt_kind;
  const int64_t d1 = num_recur_directions(prog, t1), d2 = num_recur_directions(prog, t2);
  if (k1 == lemma_typ::LemmaConvert && k2 == lemma_typ::LemmaConvert) {
    if (P p = by_smaller(d1, d2); p != P::PrioEqual) return p;
    int64_t l1 = static_cast<int64_t>(cast::av(t1.lmt_lhs).size());
    int64_t r1 = static_cast<int64_t>(cast::av(t1.lmt_rhs).size());
    int64_t l2 = static_cast<int64_t>(cast::av(t2.lmt_lhs).size());
    int64_t r2 = static_cast<int64_t>(cast::av(t2.lmt_rhs).size());
    if (l1 < l2 && r1 < r2) return P::PrioHigh;
    if (l1 > l2 && r1 > r2) return P::PrioLow;
    return by_smaller(l1 + r1, l2 + r2);
  }
  if (k1 == lemma_typ::LemmaConvert) return P::PrioHigh;
  if (k2 == lemma_typ::LemmaConvert) return P::PrioLow;
  if (k1 != k2) return P::PrioEqual;
  if (P p = by_smaller(d1, d2); p != P::PrioEqual) return p;
  if (k1 == lemma_typ::LemmaCombine) return P::PrioEqual;
  // split against split: more points-to atoms on the right first
  auto s1 = proof::mk_formula_stats(prog, t1.lmt_rhs);
  auto s2 = proof::mk_formula_stats(prog, t2.lmt_rhs);
  // The arguments are swapped so that more points-to atoms on the right side is preferred.
  return by_smaller(s2->num_datas, s1->num_datas);
}

// Restores the state's interactive flag however the synthesis ends.
struct interactive_off {
  prover_state& ps;
  bool saved;
  // The flag is saved before being cleared, so the destructor restores the earlier value even if
  // synthesis throws.
  explicit interactive_off(prover_state& p) : ps(p), saved(p.interactive) { ps.interactive = false; }
  ~interactive_off() { ps.interactive = saved; }
  interactive_off(const interactive_off&) = delete;
  interactive_off& operator=(const interactive_off&) = delete;
};

// The test is on the lemma's name containing "convert" and on unequal variable counts on its two
// sides.
bool has_convert_with_uneven_vars(const std::vector<lemma>& lms) {
  for (const auto& lm : lms)
    if (lm.lm_name.find("convert") != std::string::npos &&
        cast::av(lm.lm_lhs).size() != cast::av(lm.lm_rhs).size())
      return true;
  return false;
}

}  // namespace

// A lemma is wanted early when the strategy asks for it, when any predicate instance on either
// side has an integer constant argument, or when more than one predicate name appears and both
// sides reach the theorem size limit in heap atoms.
bool need_infer_lemma_early(prover_state& ps, const goal& g) {
  if (ps.ctx->strategy.lemma_synthesis_early) return true;
  for (const auto& vf : views_of_both(g))
    if (cast::has_int_const_arg_vf(vf)) return true;
  return g->goal_stats.num_view_names > 1 &&
         g->lhs_stats->num_hatoms >= globals::theorem_size_limit &&
         g->rhs_stats->num_hatoms >= globals::theorem_size_limit;
}

bool noneed_infer_lemma(const cast::program& prog, const goal& g, bool without_inductive_vars) {
  // With no matching plan, predicates on both sides and no free heap variables on the right, a
  // lemma may be needed.
  if (g->matching_plan.empty() && g->lhs_stats->num_views >= 1 && g->rhs_stats->num_views >= 1 &&
      g->rhs_stats->fhvs().empty())
    return false;
  // Stays true when the left side has no predicate instances at all.
  bool simple_left = true;
  for (const auto& vf : g->lhs_stats->views) {
    if (!cast::is_recur_direct(cast::get_view_recur_type(prog.prog_view_defns, vf)) ||
        cast::has_const_arg_vf(vf)) {
      simple_left = false;
      break;
    }
  }
  if (simple_left) {
    auto [qvs, hf, pf] = cast::extract_components_f(g->lhs);
    // A simple left side with a true pure part, at most one predicate name and at most 10 heap
    // atoms needs no lemma.
    if (cast::is_true_pf(pf) && g->goal_stats.num_view_names <= 1 &&
        g->goal_stats.num_hatoms <= 10)
      return true;
  }
  // Otherwise no lemma is needed exactly when a unifying plan exists.
  return !planner::find_unifying_plan(prog, g, without_inductive_vars).empty();
}

bool need_infer_lemma(prover_state& ps, const goal& g, const rules_t& rules) {
  const proof_mode m = g->mode;
  // Only the lemma-verification and entailment modes qualify, and only after the goal has timed
  // out.
  if (!(m == proof_mode::PrfVerifyIndtLemma || m == proof_mode::ProveVerifyLemma ||
        m == proof_mode::ProveEntail) ||
      !g->after_timeout)
    return false;
  // A theorem rule that is not useless can already be applied, so no lemma is needed.
  for (const auto& r : rules)
    if (std::holds_alternative<proof::rule_theorem>(r->v) &&
        !rule::is_rule_useless(ps, g, rules, r))
      return false;
  if (!g->matching_plan.empty()) return false;
  for (const auto& r : rules)
    if (makes_heap_progress(ps.prog, r)) return false;
  return true;
}

std::vector<lemma_template> choose_lemma_template_important(
    const prover_state&, const goal&, const std::vector<lemma_template>& tmpls) {
  std::vector<lemma_template> converts;
  for (const auto& t : tmpls)
    if (t.lmt_kind == lemma_typ::LemmaConvert) converts.push_back(t);
  // With more than 5 templates and at most 2 converts, only the converts are kept, which may leave
  // none.
  if (tmpls.size() > 5 && converts.size() <= 2) return converts;
  return tmpls;
}

int compare_lemma_template(const cast::program& prog, const goal&, const lemma_template& t1,
                           const lemma_template& t2) {
  switch (compare_lemma_template_prio(prog, t1, t2)) {
    case proof::priority::PrioHigh:
      return 1;
    case proof::priority::PrioLow:
      return -1;
    case proof::priority::PrioEqual:
      return 0;
  }
  // Reached only for a value outside the three enumerators.
  return 0;
}

// Templates are gathered as convert, combine, split, filtered, sorted by preference and grouped
// into clusters of equal rank. Clusters are tried in order, and the first cluster yielding lemmas
// ends the search. The one exception is when there are at most 2 templates and a convert lemma has
// uneven variable counts; then later clusters are tried too and their lemmas accumulate.
std::vector<lemma> infer_lemma_by_need(prover_state& ps, const goal& g, const rules_t& rules) {
  if (!need_infer_lemma(ps, g, rules)) return {};
  // Template inference runs non-interactively; the guard restores the flag on every return path.
  interactive_off guard(ps);
  std::vector<lemma_template> splits = create_lemma_template_split(ps, g->lhs, g->rhs);
  std::vector<lemma_template> combines = create_lemma_template_combine(ps, g->lhs, g->rhs);
  std::vector<lemma_template> converts = create_lemma_template_convert(ps, g->lhs, g->rhs);
  std::vector<lemma_template> tmpls = converts;
  tmpls.insert(tmpls.end(), combines.begin(), combines.end());
  tmpls.insert(tmpls.end(), splits.begin(), splits.end());
  if (tmpls.empty()) return {};
  debug::dprint("===> START INFER LEMMA BY NEED!");
  debug::dhprint("GOAL ENTAILMENT: ", proof::pr_g, g);
  debug::dhprint("ALL LEMMA TEMPLATES:\n", cast::pr_lmts, tmpls);
  tmpls = choose_lemma_template_important(ps, g, tmpls);
  debug::dhprint("LEMMA TEMPLATES AFTER CHOOSING IMPORTANT:\n", cast::pr_lmts, tmpls);
  auto cmp = [&](const lemma_template& a, const lemma_template& b) {
    return compare_lemma_template(ps.prog, g, a, b);
  };
  // lib::sortd is used because compare_lemma_template is not a strict ordering.
  tmpls = lib::sortd(cmp, tmpls);
  debug::dhprint("LEMMA TEMPLATES AFTER REORDERING:\n", cast::pr_lmts, tmpls);
  std::vector<std::vector<lemma_template>> clusters = lib::cluster(cmp, tmpls);
  debug::dhprint("LEMMA TEMPLATES AFTER CLUSTERING:\n", cast::pr_lmtss, clusters);
  const size_t total = tmpls.size();
  std::vector<lemma> found;
  for (const auto& cl : clusters) {
    std::vector<lemma> lms;
    for (const auto& t : cl) {
      std::vector<lemma> r = infer_one_lemma_template(ps, g, t);
      lms.insert(lms.end(), r.begin(), r.end());
    }
    if (lms.empty()) continue;
    // go_on is computed from this cluster's lemmas only, before they are added to found.
    bool go_on = total <= 2 && has_convert_with_uneven_vars(lms);
    found.insert(found.end(), lms.begin(), lms.end());
    if (!go_on) break;
  }
  if (!found.empty()) debug::dhprint("LEMMAS INFERRED BY NEED: \n", cast::pr_lms, found);
  return found;
}

}  // namespace prover
