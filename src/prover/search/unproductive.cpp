// Goals not worth pursuing.
//
// Unfolding and re-applying rules over inductive predicates can go on without
// end; these tests cut such paths with fixed limits. `is_unproductive_goal`
// runs before the spatial rules of a goal are chosen; `is_goal_useless` is the
// cheaper test made on each subgoal of a candidate applied in advance.
//
// In interactive mode each limit that fires is put to the user, who may let
// the goal go on (the later tests still run) or stop it.
#include <iostream>
#include <string>
#include <vector>

#include "core/cast/cast.h"
#include "core/debug.h"
#include "core/globals.h"
#include "core/globals_settings.h"
#include "core/input.h"
#include "core/interrupt.h"
#include "core/lib.h"
#include "proof/proof.h"
#include "prover/search/search.h"
#include "pure/normalize.h"
#include "pure/puretp.h"

namespace prover {

namespace {

bool is_base_formula(const cast::formula& f) {
  return std::holds_alternative<cast::FBase>(f->v);
}

bool is_forall_formula(const cast::formula& f) {
  return std::holds_alternative<cast::FForall>(f->v);
}

// The answer of the yes/no question; at the end of standard input the goal is
// stopped ("n"), so a closed input can never keep the search asking.
std::string ask_continue() {
  interrupt::check();
  try {
    return debug::ask_decision("Do you want to continue processing this goal?", {"y", "n"});
  } catch (const globals::Failure&) {
    if (!input::ended()) throw;
    return "n";
  }
}

// True: the goal is unproductive for `reason`. False: the user lets the goal
// go on, and the next test runs.
bool decide(const std::string& reason, const prover_state& ps, const goal& g) {
  if (!ps.interactive) return true;
  debug::hprint("Unproductive goal detected: ", proof::pr_g, g);
  debug::hprint("Unproductive reason: ", [](const std::string& s) { return s; }, reason);
  std::string answer = lib::uppercase(ask_continue());
  return answer == "N";
}

// Over the newest eight heap-handling steps of the trace the total number of
// heap atoms never went down.
bool is_size_increasing_consecutively(const goal& g) {
  constexpr size_t steps = 8;
  std::vector<int64_t> sizes;
  for (const proof::trace_item& ti : g->trace) {
    if (!proof::is_rule_handle_heap_atom(ti.rule)) continue;
    sizes.push_back(ti.total_size);
    if (sizes.size() == steps) break;
  }
  if (sizes.size() < steps) return false;
  for (size_t i = 0; i + 1 < sizes.size(); ++i)
    if (sizes[i] < sizes[i + 1]) return false;
  return true;
}

bool is_unproductive_goal_x(prover_state& ps, const goal& g) {
  if (!is_base_formula(g->lhs)) return false;
  const proof::prover_threshold& th = ps.threshold;
  const proof::trace_stats& ts = g->trace_stats;
  const bool infer_mode = proof::is_pmode_infer(g);

  if (infer_mode && cast::has_unk_rform_pf(ps.prog.prog_rel_defns, cast::extract_pf(g->lhs)) &&
      ts.num_excl_mid_unknown_unplanned > globals::rule_useless_limit &&
      decide("detect unproductive goal by unplanned unknown excl-mid", ps, g))
    return true;

  const cast::pure_form encoded_rhs = normalize::encode_formula(ps.prog, g->rhs);

  if (ts.trace_length > th.max_trace_length &&
      decide("detect unproductive goal by max-trace-length", ps, g))
    return true;
  if (ts.num_induction > th.max_num_induction &&
      decide("detect unproductive goal by max-num-induction", ps, g))
    return true;
  if (ts.num_view_left > th.max_num_view_left &&
      decide("detect unproductive goal by max-num-view-left", ps, g))
    return true;
  if (ts.num_view_right > th.max_num_view_right &&
      decide("detect unproductive goal by max-num-view-right", ps, g))
    return true;
  if (ts.num_hypothesis > th.max_num_hypothesis &&
      decide("detect unproductive goal by max-num-hypothesis", ps, g))
    return true;
  if (!infer_mode && ts.trace_length >= th.min_trace_consistency &&
      puretp::check_consistency(g->encoded_lhs.for_sat_with({encoded_rhs}), encoded_rhs) == globals::mvl::MvlFalse &&
      decide("detect unproductive goal by inconsitent LHS, RHS", ps, g))
    return true;
  if (is_size_increasing_consecutively(g) &&
      decide("detect unproductive goal by size increase consecutively", ps, g))
    return true;
  return false;
}

bool is_goal_useless_x(const goal& g) {
  if (is_forall_formula(g->lhs)) return true;
  const proof::formula_stats& ls = g->lhs_stats;
  const proof::formula_stats& rs = g->rhs_stats;
  if (proof::is_pmode_infer(g)) {
    if (ls->has_datas && rs->is_emp) return true;
    if (proof::is_latest_spatial_rule_view_right(g)) {
      cast::pure_form rhs_pf = cast::extract_pf(g->rhs);
      cast::pure_form f = cast::mk_pconj({g->encoded_lhs.for_sat_with({rhs_pf}), rhs_pf});
      if (puretp::check_sat(f) == globals::mvl::MvlFalse) return true;
    }
    return false;
  }
  // heap_qvars: the right side's existential heap variables
  if (!rs->fhvs().empty() && rs->heap_qvars().empty() && !ls->fhvs().empty() &&
      (proof::is_latest_spatial_rule_star_data(g) || proof::is_latest_spatial_rule_star_view(g)) &&
      cast::disjoint_vs(ls->fhvs(), rs->fhvs()))
    return true;
  for (const proof::trace_item& ti : g->trace)
    if (cast::check_syntax_equiv(ti.lhs, g->lhs) && cast::check_syntax_equiv(ti.rhs, g->rhs))
      return true;
  if (proof::is_latest_spatial_rule_view_right(g) && !proof::is_latest_spatial_rule_trivial(g) &&
      !rs->has_views && ls->num_hatoms > rs->num_hatoms)
    return true;
  return false;
}

}  // namespace

std::optional<proof_tree> detect_unproductive_goal_early(prover_state& ps, const goal& g) {
  return debug::trace_1(
      "detect_unproductive_goal_early", proof::pr_g,
      [](const std::optional<proof_tree>& r) { return lib::pr_opt(proof::pr_ptree, r); }, g,
      [&]() -> std::optional<proof_tree> {
        if (proof::is_pmode_infer(g) &&
            g->trace_stats.trace_length > globals::max_infer_trace_length)
          return proof::mk_ptree_search_unkn(g);
        if (is_unproductive_goal(ps, g)) return proof::mk_ptree_search_unkn(g);
        return std::nullopt;
      });
}

bool is_unproductive_goal(prover_state& ps, const goal& g) {
  return debug::trace_1("is_unproductive_goal", proof::pr_g, lib::pr_bool, g,
                        [&] { return is_unproductive_goal_x(ps, g); });
}

bool is_goal_useless(prover_state&, const goal& g) {
  return debug::trace_1("is_goal_useless", proof::pr_g, lib::pr_bool, g,
                        [&] { return is_goal_useless_x(g); });
}

}  // namespace prover
