/*
 * Decides how a goal's rules are tried and builds the tree for a goal whose attempts all failed.
 * process_spatial_rules narrows the spatial rules, using the learner's answer or
 * choose_rule_important. It then hands them either to process_spatial_rules_learning, which
 * filters by heap position, or to process_spatial_rules_heuristics, which prunes, clusters and may
 * apply the rules up front as derivations. process_one_rule is the single place a rule is applied:
 * it counts the rule in the shared search counters and sends it to its processor.
 * disprove_one_goal turns failed attempts into an inferred, invalid or unknown tree.
 */
#include <algorithm>

#include "core/cast/cast.h"
#include "core/debug.h"
#include "core/globals.h"
#include "core/globals_settings.h"
#include "core/lib_print.h"
#include "proof/counters.h"
#include "proof/learner.h"
#include "proof/proof.h"
#include "prover/rules/rules.h"
#include "prover/search/search.h"
#include "pure/normalize.h"
#include "pure/puretp.h"

namespace prover {

namespace {

// An interactive message: shown only to a user steering the search. The
// value's text is built only then: building the texts of goals and rules for
// nothing costs a search a noticeable share of its time.
template <class F>
void imsg(const prover_state& ps, const std::string& msg, F&& value) {
  // Returning before value() is called means a non-interactive search never builds the message
  // text at all.
  if (!ps.interactive) return;
  debug::fhprintln(
      ps.interactive, msg, [](const std::string& s) { return s; }, value());
}

// Each alternative of the rule variant goes to its own processor; the visitor's return type forces
// every branch to yield a derivation.
derivation apply_rule(prover_state& ps, const goal& g, const proof::rule& r) {
  return std::visit(
      [&](const auto& rec) -> derivation {
        using R = std::decay_t<decltype(rec)>;
        if constexpr (std::is_same_v<R, proof::rule_star_data>)
          return rule::process_rule_star_data(ps, g, rec);
        else if constexpr (std::is_same_v<R, proof::rule_star_view>)
          return rule::process_rule_star_view(ps, g, rec);
        else if constexpr (std::is_same_v<R, proof::rule_view_left>)
          return rule::process_rule_view_left(ps, g, rec);
        else if constexpr (std::is_same_v<R, proof::rule_view_right>)
          return rule::process_rule_view_right(ps, g, rec);
        else if constexpr (std::is_same_v<R, proof::rule_induction>)
          return rule::process_rule_induction(ps, g, rec);
        else if constexpr (std::is_same_v<R, proof::rule_hypothesis>)
          return rule::process_rule_hypothesis(ps, g, rec);
        else if constexpr (std::is_same_v<R, proof::rule_theorem>)
          return rule::process_rule_theorem(ps, g, rec);
        else if constexpr (std::is_same_v<R, proof::rule_excl_mid>)
          return rule::process_rule_excluded_middle(ps, g, rec);
        else if constexpr (std::is_same_v<R, proof::rule_pure_entail>)
          return rule::process_rule_pure_entail(ps, g, rec);
        else if constexpr (std::is_same_v<R, proof::rule_equal_left>)
          return rule::process_rule_equal_left(ps, g, rec);
        else if constexpr (std::is_same_v<R, proof::rule_exists_left>)
          return rule::process_rule_exists_left(ps, g, rec);
        else if constexpr (std::is_same_v<R, proof::rule_exists_right>)
          return rule::process_rule_exists_right(ps, g, rec);
        else if constexpr (std::is_same_v<R, proof::rule_emp_left>)
          return rule::process_rule_emp_left(ps, g, rec);
        else if constexpr (std::is_same_v<R, proof::rule_emp_right>)
          return rule::process_rule_emp_right(ps, g, rec);
        else if constexpr (std::is_same_v<R, proof::rule_drop_left>)
          return rule::process_rule_drop_left(ps, g, rec);
        else if constexpr (std::is_same_v<R, proof::rule_drop_right>)
          return rule::process_rule_drop_right(ps, g, rec);
        else if constexpr (std::is_same_v<R, proof::rule_gen_left>)
          return rule::process_rule_gen_left(ps, g, rec);
        else if constexpr (std::is_same_v<R, proof::rule_unfold_relation>)
          return rule::process_rule_unfold_relation(ps, g, rec);
        else if constexpr (std::is_same_v<R, proof::rule_false_left>)
          return rule::process_rule_false_left(ps, g, rec);
        else if constexpr (std::is_same_v<R, proof::rule_infer_relation>)
          return rule::process_rule_infer_relation(ps, g, rec);
        else {
          // Only rule_infer_entail can reach this branch; an alternative added to the variant
          // without its own branch above stops compilation here.
          static_assert(std::is_same_v<R, proof::rule_infer_entail>);
          globals::herror("process_one_rule: not expect: ", proof::pr_rule, r);
        }
      },
      r->v);
}

// Every model of the side's heap holds at least one cell: a points-to atom,
// or a predicate instance whose definition has no model smaller than a cell.
bool heap_never_empty(const cast::program& prog, const proof::formula_stats& fs) {
  // A points-to atom always takes a cell, so one on this side settles it without looking up any
  // definition.
  if (fs->num_datas > 0) return true;
  for (const cast::view_form& v : fs->views) {
    // A predicate whose definition allows an empty model, such as one with an emp base case, has a
    // minimum size of 0 and does not count; one instance with minimum 1 or more is enough.
    const cast::view_defn& vd = cast::find_view_defn(prog.prog_view_defns, v->name);
    if (vd.vd_min_size >= 1) return true;
  }
  return false;
}

// A goal with exactly one empty heap is invalid when the other side's heap
// can never be empty and the empty side is satisfiable (for a left side with
// a heap, shown by a model built from base cases).
bool has_countermodel_by_heap_size(const prover_state& ps, const goal& g) {
  // The left side is empty and the right side always needs a cell, so any model of the left
  // refutes the goal. With no heap on the left, a satisfiable pure encoding is taken as that
  // model.
  if (g->lhs_stats->is_emp) {
    if (!heap_never_empty(ps.prog, g->rhs_stats)) return false;
    return puretp::check_sat(normalize::encode_formula(ps.prog, g->lhs)) == globals::mvl::MvlTrue;
  }
  // The right side is the empty one here, so the left must hold a cell. Its encoding
  // over-approximates the predicate instances, so a base-case witness is needed, and the search's
  // budget bounds how long that takes.
  if (!heap_never_empty(ps.prog, g->lhs_stats)) return false;
  return has_base_case_witness(ps.prog, g->lhs, &ps.ctx->budget);
}

bool in_classes(const std::vector<proof::meta_rule>& classes, proof::meta_rule m) {
  return std::find(classes.begin(), classes.end(), m) != classes.end();
}

}  // namespace

// The kind's enum value indexes the per-kind counter array. The heuristic is set after the
// processor runs, so the derivation always carries the rule's own heuristic source.
derivation process_one_rule(prover_state& ps, const goal& g, const proof::rule& r) {
  proof::search_counters& counts = *ps.ctx->counters;
  ++counts.rules_applied;
  ++counts.rules_applied_by_kind[static_cast<size_t>(proof::kind_of(r))];
  derivation d = apply_rule(ps, g, r);
  d.heur = proof::get_rule_heur(r);
  return d;
}

// An axiom rule yields one derivation, which still goes through the shared candidate processing as
// a one-element list.
proof_tree process_axiom_rule(prover_state& ps, const goal& g, const proof::rule& r) {
  imsg(ps, "AXIOM RULE:\n", [&] { return proof::pr_rule(r); });
  derivation d = process_one_rule(ps, g, r);
  return process_candidate_derivations(ps, g, {d});
}

proof_tree process_spatial_rules(prover_state& ps, const goal& g, const rules_t& rules) {
  imsg(ps, "PROCESS SPATIAL RULES: ", [&] { return proof::pr_rules(rules); });
  std::vector<proof::meta_rule> classes;
  rules_t chosen;
  // With one rule or none there is nothing to choose between, so the learner is not queried.
  if (globals::ml && rules.size() > 1) {
    std::vector<learner::rule_prediction> answer = learner::query_rule(ps.prog, g);
    if (globals::ml_hybrid) {
      std::vector<proof::meta_rule> confident;
      // Only classes at or above the hybrid threshold count. If none qualify, the heuristic choice
      // below is used and classes stays empty, so the heap-position filter is skipped.
      for (const auto& [m, conf] : answer)
        if (conf >= globals::ml_hybrid_confidence) confident.push_back(m);
      // With no answer there is no largest confidence: the line shows none.
      std::string max_text;
      if (!answer.empty()) {
        // The maximum is taken over every answer rather than trusting the first entry, because the
        // answer's order is not relied on.
        double mx = answer.front().second;
        for (const auto& p : answer) mx = std::max(mx, p.second);
        max_text = lib::pr_float(mx);
      }
      debug::pprint("Hybrid mode: max confident: " + max_text +
                    (confident.empty() ? ":  ---> use HM" : ":  ---> use ML"));
      if (!confident.empty()) {
        for (const proof::rule& r : rules)
          if (in_classes(confident, proof::get_meta_rule(r)))
            chosen.push_back(proof::update_rule_heur(proof::heuristic_source::ML, r));
        imsg(ps, "RULES AFTER LEARNING CLASS (ML HYBRID MODE): ", [&] {
          return proof::pr_rules(chosen);
        });
        classes = confident;
      } else {
        chosen = choose_rule_important(ps, g, rules);
        imsg(ps, "RULES AFTER CHOOSING IMPORTANT (ML HYBRID MODE): ", [&] {
          return proof::pr_rules(chosen);
        });
      }
    } else {
      // In plain ML mode every class the learner named is kept, whatever its confidence. An empty
      // answer leaves no rule at all for the heuristic path.
      for (const auto& p : answer) classes.push_back(p.first);
      rules_t kept;
      for (const proof::rule& r : rules)
        if (in_classes(classes, proof::get_meta_rule(r))) kept.push_back(r);
      imsg(ps, "RULES AFTER LEARNING CLASS: ", [&] { return proof::pr_rules(kept); });
      for (const proof::rule& r : kept)
        chosen.push_back(proof::update_rule_heur(proof::heuristic_source::ML, r));
    }
  } else {
    chosen = choose_rule_important(ps, g, rules);
    imsg(ps, "RULES AFTER CHOOSING IMPORTANT: ", [&] { return proof::pr_rules(chosen); });
  }
  debug::ddhprint("Process spatial rules: ", proof::pr_rules, chosen);
  // The learner's heap positions are consulted only when it named classes and the all-in-one
  // switch is on; otherwise the chosen rules go through the heuristic pruning.
  if (!classes.empty() && globals::ml_all_in_one)
    return process_spatial_rules_learning(ps, g, chosen, classes);
  return process_spatial_rules_heuristics(ps, g, chosen);
}

proof_tree process_spatial_rules_learning(prover_state& ps, const goal& g, const rules_t& rules,
                                          const std::vector<proof::meta_rule>& classes) {
  // There is one position pair per class. A rule survives if its left and right positions both
  // match any pair, and survivors keep the order of rules.
  std::vector<std::pair<proof::heap_pos, proof::heap_pos>> positions;
  for (proof::meta_rule m : classes) positions.push_back(learner::query_heap_pos(ps.prog, g, m));
  rules_t kept;
  for (const proof::rule& r : rules) {
    auto hp = proof::get_rule_heap_pos(ps.prog.prog_view_defns, g, r);
    for (const auto& p : positions)
      if (p.first == hp.first && p.second == hp.second) {
        kept.push_back(r);
        break;
      }
  }
  imsg(ps, "RULES AFTER LEARNING PREDICATE: ", [&] { return proof::pr_rules(kept); });
  return process_candidate_rules(ps, g, kept);
}

proof_tree process_spatial_rules_heuristics(prover_state& ps, const goal& g, const rules_t& rules) {
  // The order matters: useless rules go first, then redundancy is judged among the rest, then the
  // survivors are clustered. Flattening the clusters gives the order used for the decisions below.
  rules_t rules1 = remove_useless_rules(ps, g, rules);
  imsg(ps, "RULES AFTER REMOVING USELESS: ", [&] { return proof::pr_rules(rules1); });
  rules_t rules2 = remove_redundant_rules(ps, g, rules1);
  imsg(ps, "RULES AFTER REMOVING REDUNDANT: ", [&] { return proof::pr_rules(rules2); });
  std::vector<rules_t> clusters = reorder_cluster_rules(ps, g, rules2);
  imsg(ps, "REORDER CLUSTER RULES: ", [&] { return proof::pr_ruless(clusters); });
  rules_t flat;
  for (const rules_t& c : clusters) flat.insert(flat.end(), c.begin(), c.end());
  debug::ddhprint("Process spatial rules (2): ", proof::pr_rules, flat);

  // In infer mode rules are always pre-processed. Otherwise they are skipped when every rule is a
  // theorem of one name, when there is at most one rule, or when there are too many rules and none
  // is a theorem. For example, three rules all from theorem t are skipped; adding one from theorem
  // u makes them pre-processed.
  bool preprocess;
  // An empty list starts as not all theorems; it then falls to the at-most-one-rule case and is
  // skipped.
  bool all_theorems = !flat.empty();
  std::vector<std::string> names;
  for (const proof::rule& r : flat) {
    if (const auto* th = std::get_if<proof::rule_theorem>(&r->v)) {
      if (std::find(names.begin(), names.end(), th->theorem.name) == names.end())
        names.push_back(th->theorem.name);
    } else {
      all_theorems = false;
    }
  }
  bool any_theorem = std::any_of(flat.begin(), flat.end(),
                                 [](const proof::rule& r) { return proof::is_rule_theorem(r); });
  if (proof::is_pmode_infer(g))
    preprocess = true;
  else if (all_theorems && names.size() == 1)
    preprocess = false;
  else if (flat.size() <= 1)
    preprocess = false;
  else if (static_cast<int64_t>(flat.size()) > globals::preprocess_size_limit && !any_theorem)
    preprocess = false;
  else
    preprocess = true;

  // Without pre-processing the rules are not applied here: only low-priority rules are removed,
  // and process_candidate_rules applies the rest.
  if (!preprocess) {
    imsg(ps, "SKIP PRE-PROCESSING RULES", [] { return std::string(); });
    return process_candidate_rules(ps, g, remove_low_priority_rules(ps, g, flat));
  }
  imsg(ps, "START PRE-PROCESSING RULES", [] { return std::string(); });
  std::vector<derivation> all;
  // Each cluster is applied, pruned, pre-processed and reordered on its own, then appended.
  // Cluster order therefore decides the overall order, and low-priority removal sees every
  // derivation together.
  for (const rules_t& c : clusters) {
    std::vector<derivation> drvs;
    for (const proof::rule& r : c) drvs.push_back(process_one_rule(ps, g, r));
    imsg(ps, "RULES AFTER PROCESS ONE RULES: ", [&] { return proof::pr_rule_drvs(drvs); });
    drvs = remove_useless_derivations(ps, g, drvs);
    imsg(ps,
         "RULES AFTER REMOVING USELESS DERIVATIONS: ", [&] { return proof::pr_rule_drvs(drvs); });
    for (derivation& d : drvs) d = preprocess_derivation(ps, d);
    imsg(ps, "RULES AFTER PREPROCESS DERIVATIONS: ", [&] { return proof::pr_rule_drvs(drvs); });
    drvs = reorder_derivations(ps, g, drvs);
    imsg(ps, "RULES AFTER REORDERING DERIVATIONS: ", [&] { return proof::pr_rule_drvs(drvs); });
    all.insert(all.end(), drvs.begin(), drvs.end());
  }
  all = remove_low_priority_derivations(ps, g, all);
  imsg(ps,
       "RULES AFTER REMOVING LOW-PRIORITY DERIVATIONS: ", [&] { return proof::pr_rule_drvs(all); });
  return process_candidate_derivations(ps, g, all);
}

proof_tree disprove_one_goal(prover_state& ps, const goal& g,
                             const std::vector<proof_tree>& attempts) {
  // The failed tree's heuristic source combines those of all its attempts; with no attempts it is
  // combine_heurs of an empty list.
  std::vector<proof::heuristic_source> hs;
  for (const proof_tree& t : attempts) hs.push_back(proof::get_ptree_heur(t));
  proof::heuristic_source h = proof::combine_heurs(hs);
  // In infer mode, with an excluded-middle step still unplanned, the goal is not given up. An
  // assumption that the left side is false goes first among its assumptions, and the tree is
  // marked inferred with a core built on that assumption.
  if (proof::is_pmode_infer(g) && g->has_unplanned_excl_mid) {
    proof::infer_assumption a =
        proof::mk_infer_assumption_false(g->lhs, g->consumed_hatoms, g->trace);
    proof::goal_node ng = *g;
    ng.infer_assumptions.insert(ng.infer_assumptions.begin(), a);
    goal g2 = std::make_shared<const proof::goal_node>(std::move(ng));
    proof::rule r =
        proof::mk_rule(proof::mk_rule_infer_relation_false(g->lhs, g->consumed_hatoms, a));
    proof::proof_tree_core core = proof::mk_proof_tree_core(g2, r, {}, g2->infer_assumptions);
    return proof::mk_proof_tree_search(g2, attempts, proof::PtInfer{core}, h);
  }
  // Only a goal with exactly one empty heap is refuted, and only when that is
  // a real counter-model: the other side cannot be empty and the side with
  // the empty heap has a model. The candidates tried were pruned
  // by heuristics, so their failure alone proves nothing.
  if (g->lhs_stats->is_emp != g->rhs_stats->is_emp && has_countermodel_by_heap_size(ps, g))
    return proof::mk_proof_tree_search(g, attempts, proof::PtInvalid{}, h);
  // Every other failure proves nothing, so the goal stays unknown and keeps its attempts for the
  // record.
  return proof::mk_proof_tree_search(g, attempts, proof::PtUnknown{}, h);
}

}  // namespace prover
