// Goal and derivation ranking: which of the derivations computed in advance
// is tried first, which are kept at all, and in which order a derivation's
// subgoals are proved.
//
// None of these comparisons is an ordering (a Valid derivation wins against
// another Valid one in both directions, for instance), so every sort here is
// the stable merge sort of lib, which only ever asks "may x stay before y".
//
// A goal's criteria ask the rule choosers and the planner, which cost far
// more than the comparison itself. Neither the goals nor the state change
// while a list is sorted, so each goal's values are computed at most once per
// sort and remembered in a ranker that lives only as long as that sort. The
// memo is keyed by the goal node itself (and holds it), never by the goal's
// identifier: a subgoal copied with its rule cache keeps the identifier of
// the goal it was copied from.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/debug.h"
#include "core/globals.h"
#include "core/lib.h"
#include "core/visit.h"
#include "proof/proof.h"
#include "prover/rules/rules.h"
#include "prover/search/search.h"
#include "prover/unify/planner.h"

namespace prover {

namespace {

using proof::priority;
using proof::rule_kind;

// What the criteria of one goal need, each part filled when first asked.
struct goal_profile {
  explicit goal_profile(goal g) : g(std::move(g)) {}
  goal g;  // keeps the node alive, so its address cannot be reused as a key
  std::optional<std::vector<proof::rule_star_view>> star_views;
  std::optional<std::vector<proof::rule_star_data>> star_datas;
  std::optional<int64_t> num_hypos_theorems;
  std::optional<std::vector<int64_t>> same_args;
  std::optional<int64_t> plan_length;
  std::optional<derivation> hooked;
};

// "more -> High": the goal with the greater value is preferred.
std::optional<priority> more_high(int64_t a, int64_t b) {
  if (a > b) return priority::PrioHigh;
  if (a < b) return priority::PrioLow;
  return std::nullopt;
}
std::optional<priority> more_low(int64_t a, int64_t b) {
  return more_high(b, a);
}

int64_t to_int(size_t n) {
  return static_cast<int64_t>(n);
}

enum class drv_class { Valid, Invalid, Unknown, Infer, Goals, Backjump };

drv_class classify(const derivation& d) {
  return std::visit(
      lib::overloaded{
          [](const proof::DrvStatus& s) {
            switch (s.status) {
              case globals::mvl::MvlTrue:
                return drv_class::Valid;
              case globals::mvl::MvlFalse:
                return drv_class::Invalid;
              case globals::mvl::MvlUnkn:
                return drv_class::Unknown;
              case globals::mvl::MvlInfer:
                return drv_class::Infer;
            }
            return drv_class::Unknown;
          },
          [](const proof::DrvGoals&) { return drv_class::Goals; },
          [](const proof::DrvBackjump&) { return drv_class::Backjump; }},
      d.kind);
}

bool is_trivial_star_rule(const proof::rule& r) {
  if (const auto* sd = std::get_if<proof::rule_star_data>(&r->v)) return sd->trivial;
  if (const auto* sv = std::get_if<proof::rule_star_view>(&r->v)) return sv->trivial;
  return false;
}

// Only the first element of a list whose head is a trivial matching step;
// otherwise, unless interactive, at most the threshold's number of elements,
// after every hypothesis that closes the goal: wherever the ranking puts such
// a hypothesis, it is tried first and never cut.
template <class T, class RuleOf>
std::vector<T> keep_best(const prover_state& ps, const std::vector<T>& l, RuleOf&& rule_of) {
  if (l.empty()) return l;
  if (is_trivial_star_rule(rule_of(l.front()))) return {l.front()};
  if (ps.interactive) return l;
  const int64_t keep = ps.threshold.max_ranked_candidates;
  std::vector<T> best = to_int(l.size()) >= keep ? lib::first_nth(keep, l) : l;
  std::vector<T> out;
  for (const T& x : l)
    if (is_closing_hypothesis(rule_of(x))) out.push_back(x);
  if (out.empty()) return best;
  for (const T& x : best)
    if (!is_closing_hypothesis(rule_of(x))) out.push_back(x);
  return out;
}

// Comparisons of goals and derivations sharing one memo of goal profiles.
class ranker {
 public:
  explicit ranker(prover_state& ps) : ps_(ps) {}

  priority compare_goal(const goal& g1, const goal& g2) {
    return debug::trace_2("compare_goal", proof::pr_g, proof::pr_g, proof::pr_prio, g1, g2,
                          [&] { return compare_goal_x(g1, g2); });
  }

  priority compare_conjunctive_goals(const std::vector<goal>& gs1, const std::vector<goal>& gs2) {
    size_t i = 0;
    for (;; ++i) {
      bool end1 = i >= gs1.size(), end2 = i >= gs2.size();
      if (end1 && end2) return priority::PrioEqual;
      if (end1) return priority::PrioHigh;
      if (end2) return priority::PrioLow;
      priority p = compare_goal(gs1[i], gs2[i]);
      if (p != priority::PrioEqual) return p;
    }
  }

  priority compare_derivation(const derivation& d1, const derivation& d2) {
    return debug::trace_2("compare_derivation", proof::prid_derivation, proof::prid_derivation,
                          proof::pr_prio, d1, d2, [&] { return compare_derivation_x(d1, d2); });
  }

 private:
  goal_profile& profile(const goal& g) {
    auto it = memo_.find(g.get());
    if (it == memo_.end()) it = memo_.emplace(g.get(), goal_profile(g)).first;
    return it->second;
  }

  const std::vector<proof::rule_star_view>& star_views(goal_profile& p) {
    if (!p.star_views) p.star_views = rule::choose_all_rule_star_view(ps_, p.g);
    return *p.star_views;
  }
  const std::vector<proof::rule_star_data>& star_datas(goal_profile& p) {
    if (!p.star_datas) p.star_datas = rule::choose_all_rule_star_data(ps_, p.g);
    return *p.star_datas;
  }
  int64_t num_trivial_star_views(goal_profile& p) {
    const auto& rs = star_views(p);
    return lib::count([](const proof::rule_star_view& r) { return r.trivial; }, rs);
  }
  int64_t num_trivial_star_datas(goal_profile& p) {
    const auto& rs = star_datas(p);
    return lib::count([](const proof::rule_star_data& r) { return r.trivial; }, rs);
  }
  int64_t num_star_views_match_args(goal_profile& p) {
    const auto& rs = star_views(p);
    // all_args_match: the matched instances' arguments all agree
    return lib::count(
        [](const proof::rule_star_view& r) { return r.all_args_match && r.rhs_has_free_vars; }, rs);
  }
  int64_t num_hypos_theorems(goal_profile& p) {
    if (!p.num_hypos_theorems) {
      rules_t hs = rule::choose_rule_hypothesis(ps_, p.g);
      rules_t ts = rule::choose_rule_theorem(ps_, p.g);
      auto is_kind = [](rule_kind k) {
        return [k](const proof::rule& r) { return proof::kind_of(r) == k; };
      };
      p.num_hypos_theorems =
          lib::count(is_kind(rule_kind::Hypo), hs) + lib::count(is_kind(rule_kind::Theorem), ts);
    }
    return *p.num_hypos_theorems;
  }
  int64_t num_star_rules(goal_profile& p) {
    // the StarView rules are asked for first, as in the criteria above
    int64_t nv = to_int(star_views(p).size());
    return nv + to_int(star_datas(p).size());
  }
  // The numbers of equal arguments of every matching step, greatest first.
  const std::vector<int64_t>& same_args(goal_profile& p) {
    if (!p.same_args) {
      std::vector<int64_t> ns;
      // num_same_args: the number of equal arguments
      for (const auto& r : star_datas(p)) ns.push_back(r.num_same_args);
      for (const auto& r : star_views(p)) ns.push_back(r.num_same_args);
      p.same_args = lib::sortd([](int64_t a, int64_t b) { return globals::compare_int(a, b); }, ns);
    }
    return *p.same_args;
  }
  int64_t plan_length(goal_profile& p) {
    if (!p.plan_length)
      p.plan_length = to_int(
          planner::find_unifying_plan(ps_.prog, p.g, ps_.ctx->strategy.unify_without_inductive_vars)
              .size());
    return *p.plan_length;
  }
  const derivation& hooked_derivation(goal_profile& p) {
    if (!p.hooked) p.hooked = process_one_rule(ps_, p.g, p.g->rules.front());
    return *p.hooked;
  }

  std::optional<priority> compare_hooked_rules(goal_profile& p1, goal_profile& p2) {
    size_t c1 = p1.g->rules.size(), c2 = p2.g->rules.size();
    if (c1 == 0 && c2 == 0) return std::nullopt;
    if (c1 == 0) return priority::PrioLow;
    if (c2 == 0) return priority::PrioHigh;
    if (c1 == 1 && c2 == 1) {
      const derivation& d1 = hooked_derivation(p1);
      const derivation& d2 = hooked_derivation(p2);
      priority r = compare_derivation(d1, d2);
      if (r == priority::PrioEqual) return std::nullopt;
      return r;
    }
    if (c1 == 1) return priority::PrioHigh;
    if (c2 == 1) return priority::PrioLow;
    return std::nullopt;
  }

  static constexpr int num_criteria = 13;

  // The criterion numbered i (from 0): an answer when it tells the goals apart.
  std::optional<priority> criterion(int i, goal_profile& p1, goal_profile& p2) {
    const goal& g1 = p1.g;
    const goal& g2 = p2.g;
    switch (i) {
      case 0: {  // "compare #datas in lhs, rhs"
        int64_t d1 = g1->lhs_stats->num_datas - g1->rhs_stats->num_datas;
        int64_t d2 = g2->lhs_stats->num_datas - g2->rhs_stats->num_datas;
        if (d1 >= 0 && d2 < 0) return priority::PrioHigh;
        if (d1 < 0 && d2 >= 0) return priority::PrioLow;
        return std::nullopt;
      }
      case 1: {  // "compare #rule-star-view trivial"
        int64_t a = num_trivial_star_views(p1);
        return more_high(a, num_trivial_star_views(p2));
      }
      case 2:  // "compare #view names"
        return more_low(g1->goal_stats.num_view_names, g2->goal_stats.num_view_names);
      case 3:  // "compare #conjuncts unproved"
        return more_low(to_int(g1->unproved_rhs.size()), to_int(g2->unproved_rhs.size()));
      case 4: {  // "compare #rule-star-data trivial"
        int64_t a = num_trivial_star_datas(p1);
        return more_high(a, num_trivial_star_datas(p2));
      }
      case 5: {  // "compare #rule-star-view match args"
        int64_t a = num_star_views_match_args(p1);
        return more_high(a, num_star_views_match_args(p2));
      }
      case 6: {  // "compare #rules hypos & theorems"
        int64_t a = num_hypos_theorems(p1);
        return more_high(a, num_hypos_theorems(p2));
      }
      case 7: {  // "icompare #rules-star-view-data"
        if (!proof::is_pmode_infer(g1) || !proof::is_pmode_infer(g2)) return std::nullopt;
        int64_t a = num_star_rules(p1);
        return more_high(a, num_star_rules(p2));
      }
      case 8:  // "compare #right-datas-views"
        return more_low(g1->rhs_stats->num_datas + g1->rhs_stats->num_views,
                        g2->rhs_stats->num_datas + g2->rhs_stats->num_views);
      case 9:  // "compare #left-datas-views"
        return more_low(g1->lhs_stats->num_datas + g1->lhs_stats->num_views,
                        g2->lhs_stats->num_datas + g2->lhs_stats->num_views);
      case 10:  // "compare hooked rule"
        return compare_hooked_rules(p1, p2);
      case 11: {  // "compare #args common"
        const std::vector<int64_t>& a = same_args(p1);
        const std::vector<int64_t>& b = same_args(p2);
        int c = lib::compare([](int64_t x, int64_t y) { return globals::compare_int(x, y); }, a, b);
        if (c > 0) return priority::PrioHigh;
        if (c < 0) return priority::PrioLow;
        return std::nullopt;
      }
      case 12: {  // "compare unifying plan"
        int64_t a = plan_length(p1);
        return more_high(a, plan_length(p2));
      }
      default:
        return std::nullopt;
    }
  }

  priority compare_goal_x(const goal& g1, const goal& g2) {
    goal_profile& p1 = profile(g1);
    goal_profile& p2 = profile(g2);
    for (int i = 0; i < num_criteria; ++i)
      if (std::optional<priority> r = criterion(i, p1, p2)) return *r;
    return priority::PrioEqual;
  }

  priority compare_derivation_x(const derivation& d1, const derivation& d2) {
    using enum drv_class;
    const priority H = priority::PrioHigh, L = priority::PrioLow, E = priority::PrioEqual;
    drv_class k1 = classify(d1), k2 = classify(d2);
    auto t1 = [&] { return proof::is_rule_trivial(d1.rule) ? H : L; };
    auto t2 = [&] { return proof::is_rule_trivial(d2.rule) ? L : H; };
    switch (k1) {
      case Valid:
        return H;
      case Invalid:
        return (k2 == Valid || k2 == Infer) ? L : t1();
      case Unknown:
        switch (k2) {
          case Invalid:
            return t2();
          case Unknown:
            return E;
          case Goals:
          case Backjump:
            return H;
          default:
            return L;
        }
      case Infer:
        return k2 == Valid ? L : H;
      case Goals:
        switch (k2) {
          case Invalid:
            return t2();
          case Goals:
            return compare_conjunctive_goals(std::get<proof::DrvGoals>(d1.kind).goals,
                                             std::get<proof::DrvGoals>(d2.kind).goals);
          case Backjump:
            return H;
          default:
            return L;
        }
      case Backjump:
        switch (k2) {
          case Invalid:
            return t2();
          case Backjump:
            return E;
          default:
            return L;
        }
    }
    return E;
  }

  prover_state& ps_;
  std::unordered_map<const proof::goal_node*, goal_profile> memo_;
};

// Three-way answers for lib's sorts: `before` is the value for PrioHigh.
int sort_order(priority p, int high) {
  switch (p) {
    case priority::PrioHigh:
      return high;
    case priority::PrioLow:
      return -high;
    case priority::PrioEqual:
      return 0;
  }
  return 0;
}

}  // namespace

priority compare_goal(prover_state& ps, const goal& g1, const goal& g2) {
  ranker rk(ps);
  return rk.compare_goal(g1, g2);
}

priority compare_conjunctive_goals(prover_state& ps, const std::vector<goal>& gs1,
                                   const std::vector<goal>& gs2) {
  ranker rk(ps);
  return rk.compare_conjunctive_goals(gs1, gs2);
}

// The preferred goal comes last: derivations compare their subgoal lists
// from the front, so they are told apart by their weakest subgoals first.
std::vector<goal> reorder_goals(prover_state& ps, const std::vector<goal>& gs) {
  return debug::trace_1("reorder_goals", proof::pr_gs, proof::pr_gs, gs, [&] {
    ranker rk(ps);
    return lib::sorti(
        [&](const goal& a, const goal& b) { return sort_order(rk.compare_goal(a, b), 1); }, gs);
  });
}

derivation preprocess_derivation(prover_state& ps, const derivation& d) {
  const auto* dg = std::get_if<proof::DrvGoals>(&d.kind);
  if (!dg) return d;
  std::vector<goal> ordered = reorder_goals(ps, dg->goals);
  std::vector<goal> cached;
  cached.reserve(ordered.size());
  for (const goal& sg : ordered) {
    proof::spatial_rule_cache rc;
    rc.cached_star_data_rules = rule::choose_rule_star_data(ps, sg);
    rc.cached_star_view_rules = rule::choose_rule_star_view(ps, sg);
    rc.cached_hypothesis_rules = rule::choose_rule_hypothesis(ps, sg);
    rc.cached_theorem_rules = rule::choose_rule_theorem(ps, sg);
    auto node = std::make_shared<proof::goal_node>(*sg);
    node->rule_cache = std::move(rc);
    cached.push_back(std::move(node));
  }
  derivation r = d;
  r.kind = proof::DrvGoals{std::move(cached)};
  return r;
}

priority compare_derivation(prover_state& ps, const derivation& d1, const derivation& d2) {
  ranker rk(ps);
  return rk.compare_derivation(d1, d2);
}

// The preferred derivation comes first.
std::vector<derivation> reorder_derivations(prover_state& ps, const goal& g,
                                            const std::vector<derivation>& drvs) {
  return debug::trace_2(
      "reorder_derivations", proof::pr_g, proof::pr_rule_drvs, proof::pr_rule_drvs, g, drvs, [&] {
        ranker rk(ps);
        return lib::sorti(
            [&](const derivation& a, const derivation& b) {
              return sort_order(rk.compare_derivation(a, b), -1);
            },
            drvs);
      });
}

std::vector<derivation> remove_low_priority_derivations(prover_state& ps, const goal& g,
                                                        const std::vector<derivation>& drvs) {
  return debug::trace_2("remove_low_priority_derivations", proof::pr_g, proof::pr_rule_drvs,
                        proof::pr_rule_drvs, g, drvs, [&] {
                          return keep_best(ps, drvs,
                                           [](const derivation& d) -> const proof::rule& {
                                             return d.rule;
                                           });
                        });
}

rules_t remove_low_priority_rules(prover_state& ps, const goal& g, const rules_t& rules) {
  return debug::trace_2("remove_low_priority_rules", proof::pr_g, proof::pr_rules, proof::pr_rules,
                        g, rules, [&] {
                          return keep_best(ps, rules,
                                           [](const proof::rule& r) -> const proof::rule& {
                                             return r;
                                           });
                        });
}

}  // namespace prover
