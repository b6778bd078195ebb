#include <algorithm>

#include "core/cast/cast.h"
#include "core/debug.h"
#include "core/globals.h"
#include "core/globals_settings.h"
#include "core/interrupt.h"
#include "core/lib.h"
#include "core/lib_time.h"
#include "core/memory_budget.h"
#include "proof/counters.h"
#include "proof/proof.h"
#include "proof/xml.h"
#include "prover/countermodel/countermodel.h"
#include "prover/induction/induction.h"
#include "prover/lemma/lemma.h"
#include "prover/rules/rules.h"
#include "prover/search/search.h"
#include "prover/unify/unify.h"
#include "pure/normalize.h"
#include "pure/puretp.h"

namespace prover {

namespace {

// An interactive message; its value's text is built only when it is shown.
template <class F>
void imsg(const prover_state& ps, const std::string& msg, F&& value) {
  if (!ps.interactive) return;
  debug::fhprintln(
      ps.interactive, msg + "\n", [](const std::string& s) { return s; }, value());
}

const proof::ptree_status& status_of(const proof_tree& t) {
  return proof::get_ptree_status(t);
}

// Restores the state's interactive flag on every way out of a loop step.
class interactive_guard {
 public:
  explicit interactive_guard(prover_state& ps) : ps_(ps), saved_(ps.interactive) {}
  ~interactive_guard() { ps_.interactive = saved_; }
  interactive_guard(const interactive_guard&) = delete;
  interactive_guard& operator=(const interactive_guard&) = delete;

 private:
  prover_state& ps_;
  bool saved_;
};

// The back-jump mark carried by a successful tree, if any.
std::optional<std::pair<int64_t, proof::rule>> backjump_of(const proof_tree& t) {
  proof::proof_tree_core c = proof::core_of_status(status_of(t));
  if (c == nullptr) return std::nullopt;
  return c->core_backjump;
}

// Whether the target goal's left side implies the generalised left side of
// a back-jump (the core of the goal that jumped, its one premise the
// generalised goal): the generalised heap is the target's, instance for
// instance (the same tags), up to the variables that replaced some
// arguments, and the target's pure part implies the rest.
bool generalises(prover_state& ps, const goal& target, const proof::proof_tree_core& jumped) {
  if (jumped->child_cores.size() != 1) return false;
  const goal& general = jumped->child_cores.front()->goal;
  // A name of the generalisation that the target's left side does not know
  // may stand for anything, unless the conclusion speaks of it.
  cast::vars open = cast::diff_vs(cast::fv(general->lhs), cast::fv(target->lhs));
  if (cast::intersected_vs(open, cast::fv(target->rhs))) return false;
  // The generalised goal keeps what the goal that jumped knew besides its
  // sides: the atoms consumed on the way, and what the instances its latest
  // lemma consumed guarantee. Both came from steps below the target, which
  // the target's models need not have taken. Consumption only appends to
  // the list, so as many consumed atoms as the target's are the target's own;
  // the guarantees must hold at the target, below.
  if (general->consumed_hatoms.size() != target->consumed_hatoms.size()) return false;
  std::vector<cast::pure_form> guarantees;
  for (const cast::heap_atom& a : general->theorem_hatoms)
    if (const auto* v = std::get_if<cast::HView>(&a)) {
      cast::pure_form inv = normalize::encode_view_inv_vf(ps.prog.prog_view_defns, v->vf);
      if (!cast::is_true_pf(inv)) guarantees.push_back(inv);
    }
  for (const unify::unification& w : unify::get_unf_success(unify::unify_heap(
           ps.prog, general->lhs, target->lhs, ps.ctx->strategy.unify_without_inductive_vars))) {
    if (!w.residue.empty()) continue;
    bool same_instances = true;
    for (const auto& [own, tag] : proof::mk_matched_tags(w)) same_instances &= own == tag;
    if (!same_instances || !unify::fits(w, target->encoded_lhs.whole())) continue;
    if (!unify::unify_pure(general->mode, ps.prog, general->lhs, target->lhs, w)) continue;
    if (guarantees.empty()) return true;
    // The guarantees together with the generalised pure part, for some value
    // of the names the target does not know.
    std::vector<cast::pure_form> all = guarantees;
    all.push_back(cast::extract_pf(general->lhs));
    cast::pure_form claim = cast::subst_pf(w.correct_ssts, cast::mk_pconj(all));
    cast::vars unknown = cast::diff_vs(
        cast::diff_vs(cast::fv_pf(claim), cast::fv(target->lhs)), cast::fv(target->rhs));
    if (puretp::check_imply(rule::invariant_assumption(ps.prog, target),
                            cast::mk_pexists(unknown, claim)) == globals::mvl::MvlTrue)
      return true;
  }
  return false;
}

// The proof of the target of a back-jump: the target generalised to the
// premise of the goal that jumped, whose proof is the premise's.
proof_tree proof_by_generalisation(const goal& target, const proof_tree& marked) {
  const auto& jumped = std::get<proof::PtValid>(status_of(marked)).core;
  proof::proof_tree_core core = proof::mk_proof_tree_core(
      target, jumped->rule, jumped->child_cores, {}, jumped->core_hypotheses);
  return proof::mk_proof_tree_derive(target, jumped->rule, {marked}, proof::PtValid{core},
                                     proof::get_ptree_heur(marked));
}

std::vector<proof::hypothesis> collect_mutual_hypos(const prover_state& ps, const goal& g,
                                                    const std::vector<proof::proof_tree_core>& cs) {
  std::vector<proof::hypothesis> hs;
  if (!ps.ctx->strategy.mutual_induction || g->mode != globals::proof_mode::ProveEntail) return hs;
  for (const auto& c : cs)
    for (const auto& h : c->core_hypotheses) {
      bool seen = std::any_of(hs.begin(), hs.end(), [&](const proof::hypothesis& x) {
        return x.hypothesis_id == h.hypothesis_id;
      });
      if (!seen) hs.push_back(h);
    }
  return hs;
}

// Assumptions joined by identifier; `keep_first` keeps the first of equal
// ones, otherwise the last.
std::vector<proof::infer_assumption> join_assumptions(const std::vector<proof::infer_assumption>& a,
                                                      const std::vector<proof::infer_assumption>& b,
                                                      bool keep_first) {
  std::vector<proof::infer_assumption> all = a;
  all.insert(all.end(), b.begin(), b.end());
  auto same = [](const proof::infer_assumption& x, const proof::infer_assumption& y) {
    return x.ia_id == y.ia_id;
  };
  if (keep_first) return lib::dedup(same, all);
  std::vector<proof::infer_assumption> out;
  for (size_t i = 0; i < all.size(); ++i) {
    bool later = false;
    for (size_t j = i + 1; j < all.size() && !later; ++j) later = same(all[i], all[j]);
    if (!later) out.push_back(all[i]);
  }
  return out;
}

// A spatial step that picks one of several ways to go on: what it leaves
// may fail where the goal holds. Trivial steps, unfoldings of the left side
// and inductions keep every model.
bool is_choice_rule(const proof::rule& r) {
  if (proof::is_rule_trivial(r)) return false;
  switch (proof::kind_of(r)) {
    case proof::rule_kind::StarData:
    case proof::rule_kind::StarView:
    case proof::rule_kind::ViewRight:
    case proof::rule_kind::Hypo:
    case proof::rule_kind::Theorem:
      return true;
    default:
      return false;
  }
}

// A choice can leave a subgoal that no longer holds, and the search below it
// can be long before it gives up. Once the search below such a subgoal has
// taken a few dozen goals, a small counter-model is looked for; when one is
// found the subgoal is given up: every goal below it then answers unknown
// at once, until the search is back at the choice. Most subgoals of a
// choice are settled before the look would pay for itself.
constexpr int64_t kGoalsBeforeLook = 40;

class choice_scope {
 public:
  choice_scope(const prover_state& ps, const goal& sg) : choices_(ps.ctx->open_choices) {
    choices_.push_back({sg, ps.ctx->counters->goals});
  }
  ~choice_scope() { choices_.pop_back(); }
  choice_scope(const choice_scope&) = delete;
  choice_scope& operator=(const choice_scope&) = delete;

 private:
  std::vector<proof::open_choice>& choices_;
};

// Whether the goal lies below a subgoal of a choice that a counter-model has
// refuted; looks, outermost first, below the choices whose search has gone
// on long enough.
bool below_refuted_choice(const prover_state& ps) {
  for (proof::open_choice& c : ps.ctx->open_choices) {
    if (c.refuted) return true;
    if (!c.looked && ps.ctx->counters->goals - c.first_goal >= kGoalsBeforeLook) {
      c.looked = true;
      c.refuted = is_subgoal_refuted(ps, c.subgoal);
      if (c.refuted) return true;
    }
  }
  return false;
}

bool is_success(const proof_tree& t) {
  const proof::ptree_status& st = status_of(t);
  return std::holds_alternative<proof::PtValid>(st) || std::holds_alternative<proof::PtInfer>(st);
}

// Whether a failed attempt is kept whole: only the full proof outputs and
// the interactive listing read below a failed attempt's root. Everything else
// asks a failure for its goal, rule, status and heuristic, so a long search
// need not hold every tree it gave up on.
bool keeps_failed_attempts(const prover_state& ps) {
  return globals::latex_full_output || globals::xml_output || globals::proof_profile ||
         globals::interactive || ps.interactive;
}

proof_tree candidate_loop(prover_state& ps, const goal& g, std::vector<candidate_action> actions,
                          proof::heuristic_source h) {
  std::vector<proof_tree> attempts;
  const bool keep_whole = keeps_failed_attempts(ps);
  // Restored only when the loop ends: automatic mode, once chosen, lasts for
  // the goal's remaining attempts too.
  interactive_guard guard(ps);
  while (true) {
    selection s = select_candidate_action(ps, g, actions);
    if (std::holds_alternative<SelQuit>(s))
      return proof::mk_proof_tree_search(g, attempts, proof::PtUnknown{}, h);
    candidate_action chosen = CandRule{nullptr};
    std::vector<candidate_action> rest;
    if (auto* a = std::get_if<SelAutomatic>(&s)) {
      if (a->rest.empty()) return disprove_one_goal(ps, g, attempts);
      ps.interactive = false;
      chosen = a->rest.front();
      rest.assign(a->rest.begin() + 1, a->rest.end());
    } else {
      auto& c = std::get<SelChosen>(s);
      chosen = c.chosen;
      rest = c.rest;
    }
    proof::rule r;
    derivation d;
    if (auto* cr = std::get_if<CandRule>(&chosen)) {
      // A search past its time limit applies no further rule: every later
      // attempt would end unknown at its first goal anyway.
      if (auto t = check_goal_timeout(ps, g)) {
        attempts.push_back(*t);
        return proof::mk_proof_tree_search(g, attempts, proof::PtUnknown{}, h);
      }
      r = cr->rule;
      d = process_one_rule(ps, g, r);
    } else {
      d = std::get<CandDerivation>(chosen).drv;
      r = d.rule;
    }
    proof_tree t = process_one_derivation(ps, d);
    if (!keep_whole && !is_success(t)) t = proof::mk_ptree_root_only(t);
    attempts.push_back(t);
    const proof::ptree_status& st = status_of(t);
    if (globals::proof_profile && (std::holds_alternative<proof::PtInvalid>(st) ||
                                   std::holds_alternative<proof::PtUnknown>(st)))
      xml::export_negative_goal_rule(ps.prog, g, r);
    if (is_success(t)) return proof::mk_proof_tree_search(g, attempts, st, h);
    if (std::holds_alternative<proof::PtInvalid>(st) && proof::is_rule_trivial(r)) return t;
    actions = std::move(rest);
  }
}

}  // namespace

std::optional<proof_tree> check_goal_timeout(const prover_state& ps, const goal& g) {
  // The state's own deadline ends this goal, and so does a shared one (that
  // of an enclosing lemma template).
  interrupt::check();
  if (ps.limit->expired() || ps.ctx->budget.expired()) return proof::mk_ptree_search_unkn(g);
  if (ps.goal_limit > 0 && ps.ctx->counters->goals - ps.goals_before > ps.goal_limit)
    return proof::mk_ptree_search_unkn(g);
  if (lib::memory_budget_spent()) return proof::mk_ptree_search_unkn(g);
  if (!ps.ctx->open_choices.empty() && below_refuted_choice(ps)) return proof::mk_ptree_search_unkn(g);
  return std::nullopt;
}

proof_tree prove_one_goal(prover_state& ps, const goal& g) {
  ++ps.ctx->counters->goals;
  proof_tree t = [&]() -> proof_tree {
    if (auto t0 = check_goal_timeout(ps, g)) return *t0;
    if (auto ax = choose_axiom_rules(ps, g)) return process_axiom_rule(ps, g, *ax);
    if (auto t1 = detect_unproductive_goal_early(ps, g)) return *t1;
    rules_t rules = g->rules;
    if (rules.empty()) rules = choose_normalize_rules(ps, g);
    if (rules.empty()) rules = choose_spatial_rules(ps, g);
    imsg(ps, "GOAL ENTAILMENT: ", [&] { return proof::pr_g(g); });
    imsg(ps, "ALL POSSIBLE RULES: ", [&] { return proof::pr_rules(rules); });
    if (auto tr = detect_trivial_rules(ps, g, rules)) {
      imsg(ps, "FOUND A TRIVIAL RULE: ", [&] { return proof::pr_rules({*tr}); });
      return process_candidate_rules(ps, g, {*tr});
    }
    if (!noneed_infer_lemma(ps.prog, g, ps.ctx->strategy.unify_without_inductive_vars)) {
      std::vector<cast::lemma> lemmas = infer_lemma_by_need(ps, g, rules);
      if (!lemmas.empty()) {
        goal g2 = update_inferred_lemmas_mode_need(ps, lemmas, g);
        return prove_one_goal(ps, g2);
      }
    }
    return process_spatial_rules(ps, g, rules);
  }();
  // A tree that only carries a back-jump to an ancestor is no proof of this
  // goal: nothing is recorded from it.
  if (!backjump_of(t)) update_mutual_hypotheses(ps, g, t);
  return t;
}

proof_tree process_candidate_rules(prover_state& ps, const goal& g, const rules_t& rules) {
  std::vector<candidate_action> actions;
  for (const proof::rule& r : rules) actions.push_back(CandRule{r});
  return candidate_loop(ps, g, std::move(actions), proof::get_rules_heur(rules));
}

proof_tree process_candidate_derivations(prover_state& ps, const goal& g,
                                         const std::vector<derivation>& drvs) {
  std::vector<candidate_action> actions;
  std::vector<proof::heuristic_source> hs;
  for (const derivation& d : drvs) {
    actions.push_back(CandDerivation{d});
    hs.push_back(d.heur);
  }
  return candidate_loop(ps, g, std::move(actions), proof::combine_heurs(hs));
}

proof_tree process_one_derivation(prover_state& ps, const derivation& d) {
  return std::visit(
      [&](const auto& k) -> proof_tree {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, proof::DrvStatus>) {
          switch (k.status) {
            case globals::mvl::MvlTrue:
            case globals::mvl::MvlInfer:
              return process_axiom_goal(ps, d.goal, d.rule, k.status);
            case globals::mvl::MvlFalse:
              return proof::mk_proof_tree_derive(d.goal, d.rule, {}, proof::PtInvalid{}, d.heur);
            case globals::mvl::MvlUnkn:
              return proof::mk_proof_tree_derive(d.goal, d.rule, {}, proof::PtUnknown{}, d.heur);
          }
          globals::error("process_one_derivation: unknown status");
        } else if constexpr (std::is_same_v<K, proof::DrvGoals>) {
          return process_conjunctive_subgoals(ps, d.goal, d.rule, k.goals);
        } else {
          static_assert(std::is_same_v<K, proof::DrvBackjump>);
          proof_tree t = process_conjunctive_subgoals(ps, d.goal, d.rule, k.goals);
          return proof::update_ptree_backjump(t, {k.target, d.rule});
        }
      },
      d.kind);
}

proof_tree process_axiom_goal(prover_state&, const goal& g, const proof::rule& r,
                              globals::mvl status) {
  proof::proof_tree_core core = proof::mk_proof_tree_core(g, r, {}, g->infer_assumptions);
  if (status == globals::mvl::MvlTrue)
    return proof::mk_proof_tree_derive(g, r, {}, proof::PtValid{core});
  if (status == globals::mvl::MvlInfer)
    return proof::mk_proof_tree_derive(g, r, {}, proof::PtInfer{core});
  globals::herror("process_axiom_goal: not expect status: ", globals::pr_mvl, status);
}

proof_tree process_conjunctive_subgoals(prover_state& ps, const goal& g, const proof::rule& r,
                                        const std::vector<goal>& subgoals) {
  std::vector<goal> sorted = lib::sorti(
      [](const goal& a, const goal& b) { return cast::compare_form_by_size(a->lhs, b->lhs); },
      subgoals);
  // What the subgoals add up to: the first refuted or unknown one decides;
  // otherwise they are all proved, under assumptions when one needed some.
  enum class outcome { Proved, Refuted, Unknown, ProvedUnderAssumptions };
  outcome result = outcome::Proved;
  std::vector<proof_tree> trees;
  std::vector<proof::proof_tree_core> cores;
  std::vector<proof::infer_assumption> assums;
  std::optional<proof_tree> marked;
  for (const goal& sg : sorted) {
    std::vector<proof::infer_assumption> joined =
        join_assumptions(sg->infer_assumptions, assums, true);
    std::vector<proof::hypothesis> mh = collect_mutual_hypos(ps, g, cores);
    // A subgoal that gains nothing here is proved as it is: a copy at every
    // level kept a second goal alive along the whole path of a deep proof.
    goal sgc = sg;
    if (!assums.empty() || joined.size() != sg->infer_assumptions.size() || !mh.empty()) {
      proof::goal_node copy = *sg;
      copy.infer_assumptions = std::move(joined);
      copy.hypotheses.insert(copy.hypotheses.end(), mh.begin(), mh.end());
      sgc = std::make_shared<const proof::goal_node>(std::move(copy));
    }
    proof_tree t = [&] {
      if (!is_choice_rule(r) || !ps.ctx->prune_refuted_subgoals) return prove_one_goal(ps, sgc);
      choice_scope scope(ps, sgc);
      return prove_one_goal(ps, sgc);
    }();
    trees.push_back(t);
    const proof::ptree_status& st = status_of(t);
    if (std::holds_alternative<proof::PtInvalid>(st)) {
      result = outcome::Refuted;
      break;
    }
    if (std::holds_alternative<proof::PtUnknown>(st)) {
      result = outcome::Unknown;
      break;
    }
    if (const auto* inf = std::get_if<proof::PtInfer>(&st)) {
      result = outcome::ProvedUnderAssumptions;
      cores.push_back(inf->core);
      assums = join_assumptions(assums, inf->core->core_assumptions, false);
      continue;
    }
    const auto& v = std::get<proof::PtValid>(st);
    if (v.core->core_backjump) {
      marked = t;
      break;
    }
    cores.push_back(v.core);
    assums = join_assumptions(assums, v.core->core_assumptions, false);
    if (!assums.empty()) result = outcome::ProvedUnderAssumptions;
  }

  if (marked) {
    // The back-jumping proof stands for the proof of the goal it targets
    // when the target's left side implies the generalised left side and
    // both prove the same right side. Until the mark reaches its target it
    // is carried up unchanged, and no goal on the way counts as proved by it
    // (its siblings were never proved).
    const auto& core = std::get<proof::PtValid>(status_of(*marked)).core;
    if (core->core_backjump->first != g->id) return *marked;
    if (cast::check_syntax_equiv(core->goal->rhs, g->rhs) && generalises(ps, g, core))
      return proof_by_generalisation(g, *marked);
    result = outcome::Unknown;
  }

  std::vector<proof::heuristic_source> hs{proof::get_rule_heur(r)};
  for (const proof_tree& t : trees) hs.push_back(proof::get_ptree_heur(t));
  proof::heuristic_source h = proof::combine_heurs(hs);
  proof::ptree_status status = proof::PtUnknown{};
  switch (result) {
    case outcome::Proved: {
      std::vector<proof::hypothesis> hyps;
      if (ps.ctx->strategy.mutual_induction && proof::is_rule_induction(r) &&
          induction::check_potential_mutual_hypothesis(ps, g))
        hyps.push_back(proof::mk_hypothesis(ps.prog, g));
      std::vector<proof::hypothesis> mh = collect_mutual_hypos(ps, g, cores);
      hyps.insert(hyps.end(), mh.begin(), mh.end());
      status = proof::PtValid{proof::mk_proof_tree_core(g, r, cores, {}, hyps)};
      break;
    }
    case outcome::Refuted:
      status = proof::PtInvalid{};
      break;
    case outcome::Unknown:
      status = proof::PtUnknown{};
      break;
    case outcome::ProvedUnderAssumptions:
      status = proof::PtInfer{proof::mk_proof_tree_core(g, r, cores, assums, {})};
      break;
  }
  return proof::mk_proof_tree_derive(g, r, trees, status, h);
}

constexpr size_t kCounterTheoremsKept = 256;

void update_mutual_hypotheses(prover_state& ps, const goal& g, const proof_tree& pt) {
  if (!ps.ctx->strategy.mutual_induction) return;
  const proof::ptree_status& st = status_of(pt);
  if (const auto* v = std::get_if<proof::PtValid>(&st)) {
    std::string name = "ent_" + std::to_string(g->id);
    cast::lemma lm = cast::mk_lemma(name, g->lhs, g->rhs, true, cast::lemma_origin::MutualInduction);
    if (!induction::check_potential_mutual_lemma(ps, lm, pt)) return;
    // The theorem keeps its proof: applying it is going through that proof
    // again, which the check of the whole proof follows.
    std::optional<proof::theorem> th = proof::mk_theorem_of_goal(ps.prog, name, g);
    if (!th) return;
    th->proof = v->core;
    th->open_hypotheses = induction::open_hypotheses(v->core);
    ps.theorems.push_back(std::move(*th));
  } else if (std::holds_alternative<proof::PtInvalid>(st) ||
             std::holds_alternative<proof::PtUnknown>(st)) {
    globals::mvl m = std::holds_alternative<proof::PtInvalid>(st) ? globals::mvl::MvlFalse
                                                                  : globals::mvl::MvlUnkn;
    proof::counter_theorem ct = proof::mk_counter_theorem(
        ps.prog, "Goal(" + std::to_string(g->id) + ")", g->lhs, g->rhs, m);
    if (induction::check_potential_counter_theorem(ct)) {
      // A long search fails at thousands of goals and each failure keeps its
      // formulas: only the most recent failures are kept.
      if (ps.counter_theorems.size() >= kCounterTheoremsKept)
        ps.counter_theorems.erase(ps.counter_theorems.begin());
      ps.counter_theorems.push_back(ct);
    }
  }
}

goal update_inferred_lemmas_mode_need(prover_state& ps, const std::vector<cast::lemma>& lemmas,
                                      const goal& g) {
  debug::hprint("LEMMAS: ", cast::pr_lms, lemmas);
  std::vector<proof::theorem> ths;
  for (const cast::lemma& lm : lemmas) ths.push_back(proof::mk_theorem_from_lemma(ps.prog, lm));
  debug::hprint("THEOREMS: ", proof::pr_ths, ths);
  ps.theorems.insert(ps.theorems.end(), ths.begin(), ths.end());
  proof::goal_node copy = *g;
  copy.rule_cache.reset();
  return std::make_shared<const proof::goal_node>(std::move(copy));
}

}  // namespace prover
