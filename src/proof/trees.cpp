/*
 * Constructs derivations, proof trees and proof-tree cores, and sets up the prover's and the
 * inferrer's starting state. A core node adds up its children's statistics and then counts its own
 * rule on top. mk_prover_state turns every lemma of the program into a theorem, starts a deadline
 * on the search context's budget according to the goal's mode, and derives search limits from the
 * size of the goal. Computing those limits also writes the global goal_recursion_kind, so each
 * prover state built changes that global for later code.
 */
#include "proof/trees.h"

#include <algorithm>
#include <memory>

#include "core/cast/defn_queries.h"
#include "core/globals.h"
#include "core/lib_time.h"
#include "proof/rules.h"
#include "proof/theorems.h"

namespace proof {

namespace {

derivation mk_derivation_status(mvl m, const rule& r, const goal& g, heuristic_source heur) {
  return {DrvStatus{m}, heur, r, g};
}

// Only the four inference modes count; every other mode is treated as proving.
bool is_inference_mode(proof_mode m) {
  switch (m) {
    case proof_mode::InferAll:
    case proof_mode::InferBasic:
    case proof_mode::InferRhs:
    case proof_mode::InferLhs:
      return true;
    default:
      return false;
  }
}

// Each mode has its own timeout global; ProveEntail, ProveUnsat and any mode not listed fall
// through to prove_timeout.
double mode_timeout(proof_mode m) {
  switch (m) {
    case proof_mode::InferBasic:
      return globals::infer_basic_timeout;
    case proof_mode::InferAll:
    case proof_mode::InferRhs:
    case proof_mode::InferLhs:
      return globals::infer_timeout;
    case proof_mode::PrfVerifyIndtLemma:
      return globals::verify_indt_lemma_timeout;
    case proof_mode::ProveVerifyLemma:
      return globals::verify_lemma_timeout;
    case proof_mode::ProveEntail:
    case proof_mode::ProveUnsat:
      break;
  }
  return globals::prove_timeout;
}

}  // namespace

derivation mk_derivation_goals(const rule& r, const goal& g, const std::vector<goal>& subgoals,
                               heuristic_source heur) {
  return {DrvGoals{subgoals}, heur, r, g};
}
derivation mk_derivation_valid(const rule& r, const goal& g, heuristic_source heur) {
  return mk_derivation_status(mvl::MvlTrue, r, g, heur);
}
derivation mk_derivation_invalid(const rule& r, const goal& g, heuristic_source heur) {
  return mk_derivation_status(mvl::MvlFalse, r, g, heur);
}
derivation mk_derivation_unknown(const rule& r, const goal& g, heuristic_source heur) {
  return mk_derivation_status(mvl::MvlUnkn, r, g, heur);
}
derivation mk_derivation_infer(const rule& r, const goal& g, heuristic_source heur) {
  return mk_derivation_status(mvl::MvlInfer, r, g, heur);
}
derivation mk_derivation_backjump(int64_t target, const rule& r, const goal& g,
                                  const std::vector<goal>& subgoals, heuristic_source heur) {
  return {DrvBackjump{subgoals, target}, heur, r, g};
}

proof_tree mk_proof_tree_search(const goal& g, const std::vector<proof_tree>& sub_trees,
                                const ptree_status& status, heuristic_source heur) {
  return std::make_shared<const proof_tree_node>(
      proof_tree_node{PtSearch{g, sub_trees, heur, status}});
}

proof_tree mk_ptree_search_unkn(const goal& g, const std::vector<proof_tree>& sub_trees,
                                heuristic_source heur) {
  return mk_proof_tree_search(g, sub_trees, PtUnknown{}, heur);
}

proof_tree mk_proof_tree_derive(const goal& g, const rule& r,
                                const std::vector<proof_tree>& sub_trees,
                                const ptree_status& status, heuristic_source heur) {
  return std::make_shared<const proof_tree_node>(
      proof_tree_node{PtDerive{g, r, sub_trees, heur, status}});
}

proof_tree mk_ptree_root_only(const proof_tree& t) {
  return std::visit(
      [&](const auto& n) -> proof_tree {
        // A node that has no children is returned as the same shared node. Otherwise a copy of the
        // node is made without its children, and shrink_to_fit releases the vector's storage.
        if (n.sub_trees.empty()) return t;
        auto root = n;
        root.sub_trees.clear();
        root.sub_trees.shrink_to_fit();
        return std::make_shared<const proof_tree_node>(proof_tree_node{std::move(root)});
      },
      t->v);
}

proof_tree_core mk_proof_tree_core(const goal& g, const rule& r,
                                   const std::vector<proof_tree_core>& sub_cores,
                                   const std::vector<infer_assumption>& assumptions,
                                   const std::vector<hypothesis>& hypotheses) {
  // Counts and sizes are added up over the children, and width and height take the children's
  // maximum. With zero defaults, children of height 1 and 3 and size 1 and 5 give this node height
  // 4 and size 7.
  proof_tree_stats s;
  for (const proof_tree_core& c : sub_cores) {
    const proof_tree_stats& t = c->stats;
    s.num_rule_star_data += t.num_rule_star_data;
    s.num_rule_star_view += t.num_rule_star_view;
    s.num_rule_view_left += t.num_rule_view_left;
    s.num_rule_view_right += t.num_rule_view_right;
    s.num_rule_induction += t.num_rule_induction;
    s.num_rule_hypothesis += t.num_rule_hypothesis;
    s.num_rule_theorem += t.num_rule_theorem;
    s.num_rule_excl_mid += t.num_rule_excl_mid;
    s.proof_tree_size += t.proof_tree_size;
    s.proof_tree_width = std::max(s.proof_tree_width, t.proof_tree_width);
    s.proof_tree_height = std::max(s.proof_tree_height, t.proof_tree_height);
  }
  // Rules outside the eight listed meta-rules add to size and height but to no rule count.
  switch (get_meta_rule(r)) {
    case meta_rule::MrStarData:
      ++s.num_rule_star_data;
      break;
    case meta_rule::MrStarView:
      ++s.num_rule_star_view;
      break;
    case meta_rule::MrViewLeft:
      ++s.num_rule_view_left;
      break;
    case meta_rule::MrViewRight:
      ++s.num_rule_view_right;
      break;
    case meta_rule::MrInduction:
      ++s.num_rule_induction;
      break;
    case meta_rule::MrHypothesis:
      ++s.num_rule_hypothesis;
      break;
    case meta_rule::MrTheorem:
      ++s.num_rule_theorem;
      break;
    case meta_rule::MrExclMid:
      ++s.num_rule_excl_mid;
      break;
    default:
      break;
  }
  // The width is the largest number of children of any single node in the subtree, this node
  // included.
  s.proof_tree_width = std::max(static_cast<int64_t>(sub_cores.size()), s.proof_tree_width);
  s.proof_tree_height += 1;
  s.proof_tree_size += 1;
  return std::make_shared<const proof_tree_core_node>(
      proof_tree_core_node{g, r, s, hypotheses, assumptions, sub_cores, std::nullopt});
}

void iter_ptcore(const ptcore_visitor& v, const proof_tree_core& c) {
  // A visitor that returns true from visit_core skips this core's rule, its goal and its whole
  // subtree. Otherwise the walk is preorder: rule, then goal, then the children.
  if (v.visit_core && v.visit_core(c)) return;
  iter_rule(v.visit_rule, c->rule);
  iter_goal(v.visit_goal, c->goal);
  for (const proof_tree_core& sub : c->child_cores) iter_ptcore(v, sub);
}

prover_threshold mk_prover_threshold(const cast::program& prog, const goal& g) {
  const formula_stats& L = g->lhs_stats;
  const formula_stats& R = g->rhs_stats;
  bool mutual = false;
  // One view with mutual recursion, on either side, sets the recursion kind to 2; otherwise it is
  // 1.
  for (const auto* views : {&L->views, &R->views})
    for (const view_form& v : *views)
      if (cast::is<cast::VrtMutual>(cast::get_view_recur_type(prog.prog_view_defns, v)))
        mutual = true;
  globals::goal_recursion_kind = mutual ? 2 : 1;

  // `n` counts heap atoms on both sides and `m` counts views on the left only. For 3 and 2 atoms,
  // n is 5, the right-view limit is max(16, base), and large_goal stays false because it needs n
  // above 10.
  const int64_t n = L->num_hatoms + R->num_hatoms;
  const int64_t m = L->num_views;
  prover_threshold t;
  t.max_ranked_candidates = globals::max_ranked_candidates;
  t.large_goal = n > 10;
  t.max_gen_left_trace_length = globals::max_gen_left_trace_length;
  t.min_trace_consistency = globals::min_trace_consistency;
  t.max_num_hypothesis = globals::max_num_hypothesis;
  t.max_num_view_right = std::max(3 * n + 1, globals::max_num_view_right_base);
  // Inference allows a deeper derivation and longer traces, such as max(26, base) for n = 5, but
  // only one uninstantiated step. Proving scales induction and left views by `m` instead of `n`.
  if (is_inference_mode(g->mode)) {
    t.max_derived_depth = 3;
    t.max_trace_length = std::max(5 * n + 1, globals::max_trace_length_base);
    t.max_uninst_trace_length = 1;
    t.max_num_induction = std::max(2 * n + 1, globals::max_num_induction_base);
    t.max_num_view_left = std::max(2 * n + 1, globals::max_num_view_left_base);
  } else {
    t.max_derived_depth = 2;
    t.max_trace_length = std::max(3 * n + 1, globals::max_trace_length_base);
    t.max_uninst_trace_length = 3;
    t.max_num_induction = std::max(3 * m + 1, globals::max_num_induction_base);
    t.max_num_view_left = std::max(3 * m + 1, globals::max_num_view_left_base);
  }
  return t;
}

prover_state mk_prover_state(const cast::program& prog, const goal& g, bool interactive,
                             std::shared_ptr<search_context> ctx) {
  std::vector<theorem> theorems;
  for (const cast::lemma& lm : prog.prog_lemmas)
    theorems.push_back(mk_theorem_from_lemma(prog, lm));
  // A context passed in is reused. Only when none is given is a new one created, and the deadline
  // then draws on that context's budget.
  if (ctx == nullptr) ctx = mk_search_context();
  auto limit = std::make_shared<deadline_scope>(ctx->budget, mode_timeout(g->mode), true);
  prover_threshold threshold = mk_prover_threshold(prog, g);
  rule_filter filter;
  // The theorems come from the lemmas; the three collections after them start empty and both
  // counters start at zero.
  return {prog,
          threshold,
          filter,
          std::move(ctx),
          std::move(limit),
          interactive,
          std::move(theorems),
          {},
          {},
          {},
          0,
          0};
}

infer_state mk_infer_state(proof_mode mode, globals::constr_typ constr_kind,
                           const cast::program& prog, const std::vector<var>& lvars,
                           const std::vector<var>& rvars, bool partial, bool interactive,
                           std::shared_ptr<search_context> ctx) {
  if (ctx == nullptr) ctx = mk_search_context();
  // The current time is taken when the state is built, so it records when the inference started.
  return {prog, std::move(ctx), mode, constr_kind, partial, lib::get_time(), interactive, {},
          {},   lvars,          rvars};
}

}  // namespace proof
