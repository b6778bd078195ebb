/*
 * Picks the rules the search may apply to a goal and thins them out. Axiom and normalisation
 * choosers are asked in a fixed order and the first that yields anything wins. Spatial choosers
 * are asked one kind at a time, and a trivial rule or a mode-specific condition can cut the list
 * short and skip refinement. The other functions drop duplicate, useless and redundant rules, keep
 * important theorems, group rules into priority clusters with rule::compare_rule, and filter
 * derivations by status or by their subgoals.
 */
#include "core/cast/cast.h"
#include "core/globals.h"
#include "core/globals_settings.h"
#include "proof/proof.h"
#include "prover/rules/rules.h"
#include "prover/search/search.h"

namespace prover {

namespace {

// Null when the rule is of another kind, so callers test the pointer before reading the record.
template <class R>
const R* record_of(const proof::rule& r) {
  return std::get_if<R>(&r->v);
}

// The earliest trivial rule in list order wins, so the order of the choosers decides between two
// trivial rules.
std::optional<proof::rule> first_trivial(const rules_t& rs) {
  for (const proof::rule& r : rs)
    if (proof::is_rule_trivial(r)) return r;
  return std::nullopt;
}

void append(rules_t& acc, const rules_t& more) { acc.insert(acc.end(), more.begin(), more.end()); }

// The spatial choice proper; a returned list marked `alone` skips refinement.
struct spatial_choice {
  rules_t rules;
  bool alone;
};

spatial_choice choose_spatial(prover_state& ps, const goal& g) {
  // Asked only in one mode: most goals need not walk their whole trace.
  auto used_has = [&](proof::rule_kind k) {
    for (const proof::trace_item& ti : g->trace)
      if (proof::kind_of(ti.rule) == k) return true;
    return false;
  };
  rules_t acc;
  rules_t sd = rule::choose_rule_star_data(ps, g, false);
  if (auto t = first_trivial(sd)) return {{*t}, true};
  rules_t sv = rule::choose_rule_star_view(ps, g, false);
  if (auto t = first_trivial(sv)) return {{*t}, true};
  append(acc, sd);
  append(acc, sv);
  // In prove mode with a matching plan, only the star rules are offered; theorems, unfoldings,
  // induction and hypotheses are not even chosen.
  if (proof::is_pmode_prove(g) && !g->matching_plan.empty()) return {acc, true};

  rules_t th = rule::choose_rule_theorem(ps, g);
  // Theorems alone, only when both sides have at least theorem_size_limit heap atoms.
  if (!th.empty() && g->lhs_stats->num_hatoms >= globals::theorem_size_limit &&
      g->rhs_stats->num_hatoms >= globals::theorem_size_limit)
    return {th, true};
  append(acc, th);

  rules_t vl = rule::choose_rule_view_left(ps, g);
  if (auto t = first_trivial(vl)) return {{*t}, true};
  append(acc, vl);

  rules_t vr = rule::choose_rule_view_right(ps, g);
  // For large goals, right unfoldings whose record has lhs_data_match_root are returned alone;
  // when there are none, every right unfolding joins the list.
  if (ps.threshold.large_goal) {
    rules_t matching;
    for (const proof::rule& r : vr)
      if (const auto* rec = record_of<proof::rule_view_right>(r); rec && rec->lhs_data_match_root)
        matching.push_back(r);
    if (!matching.empty()) return {matching, true};
  }
  append(acc, vr);

  rules_t ind = rule::choose_rule_induction(ps, g);
  // When verifying an inductive lemma, the first induction on the path is forced by returning it
  // alone.
  if (!ind.empty() && g->mode == globals::proof_mode::PrfVerifyIndtLemma &&
      !used_has(proof::rule_kind::Induction))
    return {ind, true};
  append(acc, ind);

  rules_t hp = rule::choose_rule_hypothesis(ps, g);
  // Exactly one hypothesis, with no hypothesis yet on the trace, is returned alone in the same
  // mode.
  if (hp.size() == 1 && g->mode == globals::proof_mode::PrfVerifyIndtLemma &&
      !used_has(proof::rule_kind::Hypo))
    return {hp, true};
  append(acc, hp);

  append(acc, rule::choose_rule_gen_left(ps, g));
  return {acc, false};
}

}  // namespace

std::optional<proof::rule> choose_axiom_rules(prover_state& ps, const goal& g) {
  // Only the first rule of the first non-empty chooser is returned, so false_left outranks
  // pure_entail and infer_relation.
  for (auto chooser : {rule::choose_rule_false_left, rule::choose_rule_pure_entail,
                       rule::choose_rule_infer_relation}) {
    rules_t rs = chooser(ps, g);
    if (!rs.empty()) return rs.front();
  }
  return std::nullopt;
}

rules_t choose_normalize_rules(prover_state& ps, const goal& g) {
  // Unlike the axioms, the whole list of the first non-empty chooser is returned.
  for (auto chooser :
       {rule::choose_rule_unfold_relation, rule::choose_rule_emp_left, rule::choose_rule_emp_right,
        rule::choose_rule_exists_left, rule::choose_rule_exists_right,
        rule::choose_rule_equal_left, rule::choose_rule_drop_left,
        rule::choose_rule_drop_right}) {
    rules_t rs = chooser(ps, g);
    if (!rs.empty()) return rs;
  }
  return {};
}

rules_t choose_spatial_rules(prover_state& ps, const goal& g) {
  spatial_choice c = choose_spatial(ps, g);
  if (c.alone) return c.rules;
  return refine_spatial_rules(g, c.rules);
}

// A star-data rule whose two roots are syntactically equal is returned alone, the first such in
// list order; otherwise the list is unchanged.
rules_t refine_spatial_rules(const goal&, const rules_t& rules) {
  for (const proof::rule& r : rules)
    if (const auto* sd = record_of<proof::rule_star_data>(r);
        sd && cast::eq_exp(sd->lhs_data->root, sd->rhs_data->root))
      return {r};
  return rules;
}

namespace {

bool is_important_theorem(const goal& g, const proof::rule_theorem& rt) {
  const proof::theorem& th = rt.theorem;
  // Only synthesised lemmas count. Left case: with gl=3, gr=2, tl=1, tr=2 the goal is not smaller
  // on the left but the theorem is, so it is not important; otherwise it is important when the two
  // right sides share a view name.
  if (th.origin != cast::lemma_origin::Synthesised) return false;
  const int64_t gl = g->lhs_stats->num_hatoms, gr = g->rhs_stats->num_hatoms;
  const int64_t tl = th.lhs_stats->num_hatoms, tr = th.rhs_stats->num_hatoms;
  if (rt.left) {
    if (gl >= gr && tl < tr) return false;
    return !globals::intersect_ss(th.rhs_stats->view_names, g->rhs_stats->view_names).empty();
  }
  if (gl <= gr && tl > tr) return false;
  return !globals::intersect_ss(g->lhs_stats->view_names, th.lhs_stats->view_names).empty();
}

}  // namespace

// A star rule with the same name and same arguments keeps every rule; otherwise only the important
// theorems are kept, or every rule when there are none.
rules_t choose_rule_important(prover_state&, const goal& g, const rules_t& rules) {
  for (const proof::rule& r : rules) {
    if (const auto* sd = record_of<proof::rule_star_data>(r);
        sd && sd->same_name && sd->has_same_args)
      return rules;
    if (const auto* sv = record_of<proof::rule_star_view>(r);
        sv && sv->same_name && sv->has_same_args)
      return rules;
  }
  rules_t important;
  for (const proof::rule& r : rules)
    if (const auto* th = record_of<proof::rule_theorem>(r); th && is_important_theorem(g, *th))
      important.push_back(r);
  return important.empty() ? rules : important;
}

bool is_closing_hypothesis(const proof::rule& r) {
  const auto* h = std::get_if<proof::rule_hypothesis>(&r->v);
  // The hypothesis closes the goal when it has substitutions and leaves an empty residue heap.
  return h != nullptr && h->residue_hf && !h->ssts.empty() && cast::is_emp_hf(h->residue_hf);
}

rules_t remove_useless_rules(prover_state& ps, const goal& g, const rules_t& rules) {
  rules_t distinct;
  // Keeps the first rule of each equivalent group; the usefulness test below is still given the
  // full list, duplicates included.
  for (const proof::rule& r : rules) {
    bool seen = false;
    for (const proof::rule& d : distinct)
      if (rule::check_equiv_rules(d, r)) {
        seen = true;
        break;
      }
    if (!seen) distinct.push_back(r);
  }
  rules_t kept;
  for (const proof::rule& r : distinct)
    if (!rule::is_rule_useless(ps, g, rules, r)) kept.push_back(r);
  rules_t thv;
  for (const proof::rule& r : kept)
    if (proof::is_rule_theorem(r) || proof::is_rule_view_left(r)) thv.push_back(r);
  // At most three theorems and left unfoldings leave the list as is. With four theorems and one
  // star-data rule, the star-data rule is dropped.
  if (thv.size() <= 3) return kept;
  // Many theorems and left unfoldings crowd out every other kind, but not a
  // hypothesis that closes the goal: theorems learned earlier on the path
  // would otherwise hide the very cycle the induction was made for.
  rules_t out;
  for (const proof::rule& r : kept)
    if (proof::is_rule_theorem(r) || proof::is_rule_view_left(r) || is_closing_hypothesis(r))
      out.push_back(r);
  return out;
}

rules_t remove_redundant_rules(prover_state& ps, const goal&, const rules_t& rules) {
  const auto& vdefns = ps.prog.prog_view_defns;
  auto has_kind_on = [&](proof::rule_kind k, const cast::view_form& v) {
    for (const proof::rule& r : rules) {
      if (proof::kind_of(r) != k) continue;
      const cast::view_form& w = k == proof::rule_kind::Induction
                                     ? std::get<proof::rule_induction>(r->v).view
                                     : std::get<proof::rule_view_left>(r->v).view;
      // Instances are the same when compare_vf returns 0.
      if (cast::compare_vf(w, v) == 0) return true;
    }
    return false;
  };
  rules_t kept;
  for (const proof::rule& r : rules) {
    if (const auto* vl = record_of<proof::rule_view_left>(r)) {
      // A left unfolding of a directly recursive predicate gives way to an induction on the same
      // instance; an induction on an indirectly recursive one gives way to a left unfolding on it.
      if (cast::is_recur_direct(cast::get_view_recur_type(vdefns, vl->view)) &&
          has_kind_on(proof::rule_kind::Induction, vl->view))
        continue;
    } else if (const auto* in = record_of<proof::rule_induction>(r)) {
      if (cast::is_recur_indirect_vf(vdefns, in->view) &&
          has_kind_on(proof::rule_kind::ViewLeft, in->view))
        continue;
    }
    kept.push_back(r);
  }
  return kept;
}

// Each rule is compared with the front of each cluster in turn. Equal puts it at the front of that
// cluster, higher opens a new cluster before it, and lower against every cluster opens one at the
// end. For a, then b higher than a, then c equal to b: [a], then [b],[a], then [c,b],[a].
std::vector<rules_t> reorder_cluster_rules(prover_state& ps, const goal& g, const rules_t& rules) {
  std::vector<rules_t> clusters;
  for (const proof::rule& r : rules) {
    bool placed = false;
    for (size_t i = 0; i < clusters.size() && !placed; ++i) {
      // Every cluster is created holding one rule, so this cannot be reached by the code above.
      if (clusters[i].empty()) globals::error("reorder_cluster_rules: not expect empty cluster");
      switch (rule::compare_rule(ps, g, r, clusters[i].front())) {
        case proof::priority::PrioEqual:
          clusters[i].insert(clusters[i].begin(), r);
          placed = true;
          break;
        case proof::priority::PrioHigh:
          clusters.insert(clusters.begin() + static_cast<std::ptrdiff_t>(i), rules_t{r});
          placed = true;
          break;
        case proof::priority::PrioLow:
          break;
      }
    }
    if (!placed) clusters.push_back(rules_t{r});
  }
  return clusters;
}

std::optional<proof::rule> detect_trivial_rules(prover_state&, const goal&,
                                                const rules_t& rules) {
  return first_trivial(rules);
}

std::vector<derivation> remove_useless_derivations(prover_state& ps, const goal&,
                                                   const std::vector<derivation>& drvs) {
  std::vector<derivation> kept;
  for (const derivation& d : drvs) {
    bool keep = std::visit(
        [&](const auto& k) -> bool {
          using K = std::decay_t<decltype(k)>;
          if constexpr (std::is_same_v<K, proof::DrvStatus>) {
            // Status derivations stay only when true or inferred; goal derivations go when any
            // subgoal is useless; backjumps always stay.
            return k.status == globals::mvl::MvlTrue || k.status == globals::mvl::MvlInfer;
          } else if constexpr (std::is_same_v<K, proof::DrvGoals>) {
            for (const goal& sg : k.goals)
              if (is_goal_useless(ps, sg)) return false;
            return true;
          } else {
            static_assert(std::is_same_v<K, proof::DrvBackjump>);
            return true;
          }
        },
        d.kind);
    if (keep) kept.push_back(d);
  }
  return kept;
}

}  // namespace prover
