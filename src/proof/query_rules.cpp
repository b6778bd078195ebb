/*
 * Answers questions about rules and goals without changing them. Single rules are classified by
 * their kind or by fields of their records. The trace questions walk g->trace from the newest item
 * and stop at the first item that decides the answer. Every latest-spatial test goes through
 * get_latest_spatial_rules with n = 1, and the excluded-middle test goes through extract_head.
 * Proof-mode tests compare g->mode against fixed sets of modes, and those sets overlap.
 */
#include "proof/query_rules.h"

#include <variant>

#include "core/cast/traverse.h"
#include "core/visit.h"

namespace proof {

namespace {

// Null when the rule is of another kind, so callers test the pointer before reading any field; the
// kind test and the field access happen in one step.
template <class R>
const R* record(const rule& r) {
  return std::get_if<R>(&r->v);
}

// True also for an empty list, so an application with no cases counts as inductive.
bool no_base_case(const std::vector<unfold_case>& cases) {
  for (const auto& c : cases)
    if (c.base_case) return false;
  return true;
}

// The newest spatial rule of the goal's trace satisfies `test`.
template <class Test>
bool latest_spatial_is(const goal& g, Test&& test) {
  // With n = 1 the walk stops at the first spatial item. An empty trace, or one with no spatial
  // rule, gives false without calling test.
  std::vector<rule> latest = get_latest_spatial_rules(g, 1);
  return !latest.empty() && test(latest.front());
}

using globals::proof_mode;

// A linear scan of a short list; an empty list gives false.
bool mode_in(const goal& g, std::initializer_list<proof_mode> modes) {
  for (auto m : modes)
    if (g->mode == m) return true;
  return false;
}

}  // namespace

// ---- one rule ----------------------------------------------------------------

bool is_rule_star_data(const rule& r) {
  return kind_of(r) == rule_kind::StarData;
}
bool is_rule_star_view(const rule& r) {
  return kind_of(r) == rule_kind::StarView;
}
bool is_rule_view_left(const rule& r) {
  return kind_of(r) == rule_kind::ViewLeft;
}
bool is_rule_view_right(const rule& r) {
  return kind_of(r) == rule_kind::ViewRight;
}
bool is_rule_induction(const rule& r) {
  return kind_of(r) == rule_kind::Induction;
}
bool is_rule_hypothesis(const rule& r) {
  return kind_of(r) == rule_kind::Hypo;
}
bool is_rule_theorem(const rule& r) {
  return kind_of(r) == rule_kind::Theorem;
}

bool is_rule_induction_inductive_case(const rule& r) {
  // A null record for any other kind gives false, so a rule that is not an Induction is never an
  // inductive case.
  const auto* x = record<rule_induction>(r);
  return x && no_base_case(x->cases);
}

bool is_rule_view_left_inductive_case(const rule& r) {
  const auto* x = record<rule_view_left>(r);
  return x && no_base_case(x->cases);
}

bool is_rule_view_right_inductive_case(const rule& r) {
  const auto* x = record<rule_view_right>(r);
  // A view-right application holds a single case, so only that case's flag is read.
  return x && !x->case_.base_case;
}

bool is_rule_spatial(const rule& r) {
  // This list decides what collect_used_spatial_rules and every latest-spatial test see. It
  // includes ExclMid and GenLeft, although get_meta_rule maps GenLeft to MrUnknown.
  switch (kind_of(r)) {
    case rule_kind::StarData:
    case rule_kind::StarView:
    case rule_kind::ViewLeft:
    case rule_kind::ViewRight:
    case rule_kind::Induction:
    case rule_kind::Hypo:
    case rule_kind::Theorem:
    case rule_kind::ExclMid:
    case rule_kind::GenLeft:
      return true;
    default:
      return false;
  }
}

bool is_rule_normalization(const rule& r) {
  switch (kind_of(r)) {
    case rule_kind::EqualLeft:
    case rule_kind::ExistsLeft:
    case rule_kind::ExistsRight:
    case rule_kind::EmpLeft:
    case rule_kind::EmpRight:
    case rule_kind::DropRight:
      return true;
    default:
      return false;
  }
}

bool is_rule_axiom(const rule& r) {
  rule_kind k = kind_of(r);
  return k == rule_kind::PureEntail || k == rule_kind::FalseLeft;
}

// ---- the goal's trace ------------------------------------------------------------

std::vector<rule> collect_used_spatial_rules(const goal& g) {
  std::vector<rule> rs;
  for (const auto& ti : g->trace)
    if (is_rule_spatial(ti.rule)) rs.push_back(ti.rule);
  return rs;
}

std::vector<rule> get_latest_spatial_rules(const goal& g, int64_t n) {
  // A negative n asks for all spatial rules. With n = 0 the list is empty, because the size check
  // fires before the first item is read. Example: n = 2 on the trace StarData, EqualLeft,
  // ViewRight, Hypo gives StarData and ViewRight, and the walk stops before Hypo.
  if (n < 0) return collect_used_spatial_rules(g);
  // The newest come first: a deep trace need not be walked for them.
  std::vector<rule> rs;
  for (const auto& ti : g->trace) {
    if (static_cast<int64_t>(rs.size()) >= n) break;
    if (is_rule_spatial(ti.rule)) rs.push_back(ti.rule);
  }
  return rs;
}

bool is_latest_spatial_rule_star_data(const goal& g) {
  return latest_spatial_is(g, is_rule_star_data);
}
bool is_latest_spatial_rule_star_view(const goal& g) {
  return latest_spatial_is(g, is_rule_star_view);
}
bool is_latest_spatial_rule_view_right(const goal& g) {
  return latest_spatial_is(g, is_rule_view_right);
}
bool is_latest_spatial_rule_induction(const goal& g) {
  return latest_spatial_is(g, is_rule_induction);
}
bool is_latest_spatial_rule_hypothesis(const goal& g) {
  return latest_spatial_is(g, is_rule_hypothesis);
}
bool is_latest_spatial_rule_theorem(const goal& g) {
  return latest_spatial_is(g, is_rule_theorem);
}
bool is_latest_spatial_rule_gen_left(const goal& g) {
  return latest_spatial_is(g, [](const rule& r) { return kind_of(r) == rule_kind::GenLeft; });
}
bool is_latest_spatial_rule_excl_middle(const goal& g) {
  return latest_spatial_is(g, [](const rule& r) { return kind_of(r) == rule_kind::ExclMid; });
}

bool is_latest_spatial_rule_trivial(const goal& g) {
  // Only the four split and unfold kinds carry a trivial flag, and Induction carries
  // unfold_trivial. The static_assert turns an unlisted new alternative into a compile error
  // rather than a silent false.
  return latest_spatial_is(g, [](const rule& r) {
    return std::visit(
        [](const auto& x) {
          using T = std::decay_t<decltype(x)>;
          if constexpr (std::is_same_v<T, rule_star_data> || std::is_same_v<T, rule_star_view> ||
                        std::is_same_v<T, rule_view_left> || std::is_same_v<T, rule_view_right>)
            return x.trivial;
          else if constexpr (std::is_same_v<T, rule_induction>)
            return x.unfold_trivial;
          else {
            static_assert(
                lib::is_one_of<T, rule_view_left, rule_view_right, rule_hypothesis, rule_theorem,
                               rule_excl_mid, rule_pure_entail, rule_equal_left, rule_exists_left,
                               rule_exists_right, rule_emp_left, rule_emp_right, rule_drop_left,
                               rule_drop_right, rule_gen_left, rule_unfold_relation,
                               rule_false_left, rule_infer_relation, rule_infer_entail>);
            return false;
          }
        },
        r->v);
  });
}

bool is_recent_rule_induction_without_hypothesis(const goal& g) {
  // An Induction reached before any Hypo gives true; a trace with neither gives false.
  for (const auto& ti : g->trace) {
    rule_kind k = kind_of(ti.rule);
    if (k == rule_kind::Induction) return true;
    if (k == rule_kind::Hypo) return false;
  }
  return false;
}

bool is_recent_rule_induction_without_view_right(const goal& g) {
  for (const auto& ti : g->trace) {
    rule_kind k = kind_of(ti.rule);
    // Any item other than EqualLeft or ExistsLeft, spatial or not, ends the walk. Example:
    // EqualLeft, Induction gives true; EqualLeft, StarData, Induction gives false.
    if (k == rule_kind::EqualLeft || k == rule_kind::ExistsLeft) continue;
    return k == rule_kind::Induction;
  }
  return false;
}

bool is_theorem_applied_earlier(const goal& g, const theorem& th, bool left) {
  for (const auto& r : collect_used_spatial_rules(g)) {
    const auto* x = record<rule_theorem>(r);
    // Matching is by theorem name and side only, so two theorems that share a name are not told
    // apart.
    if (x && x->left == left && x->theorem.name == th.name) return true;
  }
  return false;
}

std::vector<rule> extract_head(const trace_list& trace, std::vector<rule> acc) {
  for (const auto& ti : trace) {
    const auto* em = record<rule_excl_mid>(ti.rule);
    // The stopping ExclMid is not appended. When the trace holds no such item, the whole trace is
    // copied.
    if (em && em->cases.size() == 1 && em->cases.front().unplanned) break;
    acc.push_back(ti.rule);
  }
  return acc;
}

bool has_unprocessed_unplanned_excl_mid(const goal& g) {
  // True when no Induction is among the rules applied since the newest ExclMid with a single
  // unplanned case. It is also true when the trace has no such ExclMid and no Induction at all.
  for (const auto& r : extract_head(g->trace))
    if (is_rule_induction(r)) return false;
  return true;
}

// ---- the goal itself ----------------------------------------------------------------

std::vector<cast::rform> collect_rform_goal(const goal& g) {
  // The result does not mark where the left part ends: the left side's instances come first, then
  // the right side's, each in collect_rform's order.
  std::vector<cast::rform> rfs = cast::collect_rform(g->lhs);
  std::vector<cast::rform> rhs = cast::collect_rform(g->rhs);
  rfs.insert(rfs.end(), rhs.begin(), rhs.end());
  return rfs;
}

bool is_split_lemma(const goal& g) {
  // Reads the heap-atom counts kept in the side statistics instead of walking the formulas; equal
  // counts give false.
  return g->lhs_stats->num_hatoms < g->rhs_stats->num_hatoms;
}

bool is_pmode_infer(const goal& g) {
  return mode_in(g, {proof_mode::InferAll, proof_mode::InferBasic, proof_mode::InferRhs,
                     proof_mode::InferLhs});
}
bool is_pmode_infer_basic(const goal& g) {
  return g->mode == proof_mode::InferBasic;
}
bool is_pmode_infer_rhs(const goal& g) {
  return g->mode == proof_mode::InferRhs;
}
bool is_pmode_infer_lhs(const goal& g) {
  return g->mode == proof_mode::InferLhs;
}
bool is_pmode_prove(const goal& g) {
  // PrfVerifyIndtLemma and ProveVerifyLemma count as prove, verify and entail modes at once, so
  // these tests are not exclusive.
  return mode_in(g, {proof_mode::PrfVerifyIndtLemma, proof_mode::ProveVerifyLemma,
                     proof_mode::ProveEntail, proof_mode::ProveUnsat});
}
bool is_pmode_verify(const goal& g) {
  return mode_in(g, {proof_mode::PrfVerifyIndtLemma, proof_mode::ProveVerifyLemma});
}
bool is_pmode_entail(const goal& g) {
  return mode_in(
      g, {proof_mode::PrfVerifyIndtLemma, proof_mode::ProveVerifyLemma, proof_mode::ProveEntail});
}
bool is_pmode_unsat(const goal& g) {
  return g->mode == proof_mode::ProveUnsat;
}

bool is_reverse_theorem(const theorem& t1, const theorem& t2) {
  // Only the side names are compared, not the bodies, so a theorem whose two sides share a name is
  // its own reverse.
  return t1.lhs_name == t2.rhs_name && t1.rhs_name == t2.lhs_name;
}

}  // namespace proof
