#include <cstdio>

#include "core/cast/cast.h"
#include "core/debug.h"
#include "core/globals.h"
#include "core/globals_settings.h"
#include "core/lib.h"
#include "core/lib_print.h"
#include "proof/counters.h"
#include "proof/latex.h"
#include "proof/proof.h"
#include "proof/xml.h"
#include "prover/countermodel/countermodel.h"
#include "prover/induction/induction.h"
#include "prover/lemma/lemma.h"
#include "prover/search/search.h"
#include "pure/normalize.h"
#include "pure/puretp.h"

namespace prover {

namespace {

proof_tree with_status(const proof_tree& t, const proof::ptree_status& status) {
  return std::visit(
      [&](const auto& node) -> proof_tree {
        auto copy = node;
        copy.status = status;
        return std::make_shared<const proof::proof_tree_node>(proof::proof_tree_node{copy});
      },
      t->v);
}

// Rebuilds the tree of a search whose answer still carries a back-jump mark
// as unknown: the mark never reached the goal it targets, so the tree is no
// proof of the goal it stands for.
proof_tree drop_unreached_backjump(const proof_tree& t) {
  proof::proof_tree_core core = proof::core_of_status(proof::get_ptree_status(t));
  if (core == nullptr || !core->core_backjump) return t;
  return with_status(t, proof::PtUnknown{});
}

cast::entailment unshadow_lhs(const cast::entailment& ent) {
  cast::vars rfv = cast::fv(ent.ent_rhs);
  cast::vars lfv = cast::fv(ent.ent_lhs);
  for (const globals::var& v : cast::av(ent.ent_lhs))
    if (!cast::mem_vs(v, lfv) && cast::mem_vs(v, rfv)) {
      cast::entailment e = ent;
      e.ent_lhs = cast::rename_all_qvars(ent.ent_lhs);
      return e;
    }
  return ent;
}

proof_tree prove_root(prover_state& ps, const goal& g) {
  return require_well_founded(ps, drop_unreached_backjump(prove_one_goal(ps, g)));
}

void export_proofs(const cast::program& prog, const proof_tree& pt) {
  if (globals::latex_full_output) latex::export_ptree(pt);
  if (globals::latex_output) latex::export_ptcore("", pt);
  if (globals::xml_output) xml::export_ptree(pt);
  if (globals::proof_profile) xml::export_ptree_profile(prog, pt);
}

// Classifies a lemma name: 0 convert, 1 split, 2 combine, -1 none.
int lemma_kind_of_name(const std::string& name) {
  if (name.find("convert") != std::string::npos) return 0;
  if (name.find("split") != std::string::npos) return 1;
  if (name.find("combine") != std::string::npos) return 2;
  return -1;
}

std::string pr_seconds(double s) {
  return lib::pr_float(s);
}


}  // namespace

// A witness of satisfiability: the formula with each predicate instance
// replaced by one of its base cases. When the result has no predicate
// instance left its encoding is exact, so a satisfiable encoding is a model.
bool has_base_case_witness(const cast::program& prog, const cast::formula& f,
                           proof::search_budget* budget) {
  constexpr size_t max_combinations = 64;
  auto [qvs, hf, pf] = cast::extract_components_f(f);
  for (const cast::qvar& q : qvs)
    if (std::holds_alternative<cast::QForall>(q)) return false;
  std::vector<cast::view_form> views = cast::collect_view_form_hf(hf);
  std::vector<cast::data_form> datas = cast::collect_data_form_hf(hf);
  std::vector<std::vector<cast::formula>> choices;
  for (const cast::view_form& v : views) {
    std::vector<cast::formula> bases;
    for (const cast::view_defn_case& c : cast::unfold_vform(prog.prog_view_defns, v))
      if (c.vdc_base && !cast::has_view_f(c.vdc_form)) bases.push_back(c.vdc_form);
    if (bases.empty()) return false;
    choices.push_back(std::move(bases));
  }
  std::vector<size_t> pick(choices.size(), 0);
  for (size_t n = 0; n < max_combinations; ++n) {
    if (budget != nullptr && budget->expired()) return false;
    std::vector<cast::qvar> allq = qvs;
    std::vector<cast::heap_atom> atoms;
    for (const cast::data_form& d : datas) atoms.push_back(cast::mk_hatom_df(d));
    std::vector<cast::pure_form> pures{pf};
    for (size_t i = 0; i < choices.size(); ++i) {
      auto [cq, ch, cp] = cast::extract_components_f(choices[i][pick[i]]);
      allq.insert(allq.end(), cq.begin(), cq.end());
      for (const cast::heap_atom& a : cast::collect_hatom_hf(ch)) atoms.push_back(a);
      pures.push_back(cp);
    }
    cast::formula w =
        cast::mk_qform(allq, cast::mk_fbase(cast::mk_hstar_hatoms(atoms), cast::mk_pconj(pures)));
    cast::pure_form enc = normalize::simplify_all_pf(normalize::encode_formula(prog, w), &prog);
    if (puretp::check_sat(enc) == globals::mvl::MvlTrue) return true;
    // Next combination, the last instance varying fastest.
    size_t i = choices.size();
    while (i > 0) {
      --i;
      if (++pick[i] < choices[i].size()) break;
      pick[i] = 0;
      if (i == 0) return false;
    }
    if (choices.empty()) return false;
  }
  return false;
}

namespace {}  // namespace

proof_tree require_well_founded(const prover_state& ps, const proof_tree& t) {
  proof::proof_tree_core core = proof::core_of_status(proof::get_ptree_status(t));
  if (core == nullptr || induction::check_well_founded(core)) return t;
  ++ps.ctx->counters->ill_founded_proofs;
  return with_status(t, proof::PtUnknown{});
}

// The first phase's limit in the staged check, by the number of predicate
// instances of both sides.
double staged_time_limit(int64_t num_views) {
  return num_views < 10   ? globals::staged_timeout_small
         : num_views < 20 ? globals::staged_timeout_medium
                          : globals::staged_timeout_large;
}

globals::mvl check_entailment(const cast::program& prog, const cast::entailment& ent,
                              bool interactive) {
  // The check draws every fresh name from its context's supply, which starts
  // just past the numbers the entailment and the program's definitions and
  // lemmas end in: the names it prints depend on them alone, not on the
  // commands before it, and none equals a name of the input. The supply is
  // current from here on, before the first name is drawn, and only counts
  // up: every name it handed out may still be held by a goal.
  std::shared_ptr<proof::search_context> ctx = proof::mk_search_context();
  globals::name_supply_scope check_names{ctx->names};
  globals::name_reservation met;
  cast::add_names_prog(met, prog);
  cast::add_names_ent(met, ent);
  globals::reserve_names(met);
  // Simplification drops the left side's outer quantifiers: a bound name that
  // is free on the right would be captured, so such names are made fresh.
  const cast::entailment uent_goal = unshadow_lhs(ent);
  cast::entailment sent = normalize::simplify_all_ent(prog, uent_goal);
  const cast::formula& lhs = sent.ent_lhs;
  const cast::formula& rhs = sent.ent_rhs;
  globals::proof_mode mode =
      cast::is_false_f(rhs) ? globals::proof_mode::ProveUnsat : globals::proof_mode::ProveEntail;
  goal g = proof::mk_goal(prog, lhs, rhs, mode);
  prover_state ps = proof::mk_prover_state(prog, g, interactive, ctx);
  globals::strategy& strategy = ps.ctx->strategy;
  // The mode a check ends in is the one the next command of the file starts
  // in (a staged check that proves its goal at once leaves lemma synthesis
  // off for the checks after it), so the settings take the check's strategy
  // back, however the check ends.
  struct write_back {
    const globals::strategy& s;
    ~write_back() { s.to_settings(); }
  } strategy_to_settings{strategy};
  const proof::formula_stats& L = g->lhs_stats;
  const proof::formula_stats& R = g->rhs_stats;
  // An invalid entailment can keep the search busy for a long time before
  // it gives up, so a quick look for a small counter-model comes before the
  // search. Most small valid checks are proved in a few goals, where the
  // look would cost far more than the proof: a short attempt comes first.
  // On a large entailment every goal is dear and the look, by comparison,
  // is cheap: the look comes first there. A
  // refuted entailment runs no further search, but its mode is chosen as
  // usual, so the settings the next check starts from are the same. When
  // the proof outputs are asked for, the search they record runs alone.
  const bool automatic = mode == globals::proof_mode::ProveEntail && !ps.interactive;
  const bool outputs = globals::latex_full_output || globals::latex_output || globals::xml_output ||
                       globals::proof_profile;
  // The look shares the goal's unshadowed sides, unless names were renamed:
  // the look's fresh names are then drawn here, after the goal's, and the
  // search's own names follow them.
  const cast::entailment uent = uent_goal.ent_lhs == ent.ent_lhs ? uent_goal : unshadow_lhs(ent);
  counter_model model;
  bool refuted = false;
  bool looked = !automatic || outputs;
  ps.ctx->prune_refuted_subgoals = automatic && !outputs;
  auto prove = [&](const goal& pg) {
    if (!looked) {
      looked = true;
      prover_state quick = proof::mk_prover_state(prog, pg, ps.interactive, ps.ctx);
      quick.goal_limit = kQuickAttemptGoals;
      quick.goals_before = ps.ctx->counters->goals;
      if (L->num_hatoms + R->num_hatoms <= kQuickAttemptAtoms) {
        proof_tree t = prove_root(quick, pg);
        if (proof::is_valid_ptree(t)) return t;
      }
      refuted = find_counter_model(prog, uent.ent_lhs, uent.ent_rhs, kQuickLook, false, &model);
      // The search proper goes on from the attempt's names: the root goal
      // still holds the unfoldings the attempt made.
    }
    if (refuted)
      return proof::mk_proof_tree_search(pg, {}, proof::PtInvalid{}, proof::combine_heurs({}));
    return prove_root(ps, pg);
  };
  proof_tree pt;
  if (strategy.mutual_induction && (L->num_indirect_views > 1 || !strategy.failure_analysis)) {
    strategy.enable_mode_mutual_induction();
    // The mode's announcement on the output (no line break); the editions
    // that mute the debug printers say nothing.
    debug::print("AA");
    pt = prove(g);
  } else if (strategy.failure_analysis) {
    strategy.enable_mode_failure_learning();
    pt = prove(g);
  } else if (strategy.lemma_synthesis && need_infer_lemma_early(ps, g)) {
    strategy.enable_mode_lemma_synthesis();
    proof::goal_node copy = *g;
    copy.after_timeout = true;
    pt = prove(std::make_shared<const proof::goal_node>(std::move(copy)));
  } else if (strategy.lemma_synthesis) {
    debug::hprint("CHECK ENTAILMENT NORMALLY", proof::pr_g, g);
    strategy.enable_mode_check_entail_normal();
    if (!ps.interactive) {
      proof::reset_pstate_timeout(ps, staged_time_limit(L->num_views + R->num_views));
    }
    pt = prove(g);
    strategy.enable_mode_check_unsat();
    if (!refuted && !proof::is_valid_ptree(pt)) {
      goal ug = proof::mk_unsat_goal(prog, g->lhs);
      debug::hprint("CHECK UNSAT LHS: ", proof::pr_g, ug);
      if (!ps.interactive) proof::reset_pstate_timeout(ps, globals::unsat_lhs_timeout);
      pt = prove_root(ps, ug);
    }
    if (!proof::is_valid_ptree(pt)) {
      strategy.enable_mode_lemma_synthesis();
      if (!refuted) {
        debug::pprint("Timeout when checking entailment. Start to infer lemma");
        // The names go on counting: the theorems and the root goal of the
        // searches before still hold theirs.
        proof::reset_pstate_timeout(ps, globals::prove_timeout);
        proof::goal_node copy = *g;
        copy.after_timeout = true;
        pt = prove_root(ps, std::make_shared<const proof::goal_node>(std::move(copy)));
      }
    }
  } else {
    strategy.enable_mode_check_entail_normal();
    pt = prove(g);
  }
  // Invalid is answered only with a counter-model that the exhaustive
  // checker has confirmed on both sides. Whatever else in the search
  // concludes invalidity (a failed trivial step, a heap-size argument)
  // prunes and orders the search but proves nothing: such a tree is unknown
  // until a model is found. An interactive search answers what the user's
  // choices prove, so only an automatic one looks after an unknown search.
  if (!refuted) {
    globals::mvl v = proof::get_ptree_validity(pt);
    bool look = v == globals::mvl::MvlFalse || (automatic && v == globals::mvl::MvlUnkn);
    if (look && find_counter_model(prog, uent.ent_lhs, uent.ent_rhs, kFullLook, false, &model))
      pt = with_status(pt, proof::PtInvalid{});
    else if (v == globals::mvl::MvlFalse)
      pt = with_status(pt, proof::PtUnknown{});
  }
  if (proof::get_ptree_validity(pt) == globals::mvl::MvlFalse)
    ps.ctx->counters->counter_model = pr_counter_model(model);
  dump_proof_info(ps, pt);
  return proof::get_ptree_validity(pt);
}

globals::mvl check_entail_direct(const cast::program& prog, const cast::formula& lhs,
                                 const cast::formula& rhs, bool interactive,
                                 std::shared_ptr<proof::search_context> ctx) {
  goal g = proof::mk_goal(prog, lhs, rhs, globals::proof_mode::ProveEntail);
  prover_state ps = proof::mk_prover_state(prog, g, interactive, std::move(ctx));
  return proof::get_ptree_validity(prove_root(ps, g));
}

globals::mvl check_unsat_indt(bool interactive, const cast::formula& f, const cast::program& prog) {
  cast::formula sf = normalize::simplify_all(f, &prog);
  goal g = proof::mk_goal(prog, sf, cast::mk_fpure(cast::mk_false(globals::no_pos())),
                          globals::proof_mode::ProveUnsat);
  prover_state ps = proof::mk_prover_state(prog, g, interactive);
  proof_tree pt = prove_root(ps, g);
  // Satisfiable only with a model: a search that fails to refute the
  // formula proves nothing by itself.
  if (proof::get_ptree_validity(pt) == globals::mvl::MvlFalse &&
      find_model_by_unfolding(prog, sf) != globals::mvl::MvlTrue)
    pt = with_status(pt, proof::PtUnknown{});
  export_proofs(prog, pt);
  switch (proof::get_ptree_validity(pt)) {
    case globals::mvl::MvlTrue:
      return globals::mvl::MvlFalse;
    case globals::mvl::MvlFalse:
      return globals::mvl::MvlTrue;
    case globals::mvl::MvlUnkn:
      return globals::mvl::MvlUnkn;
    case globals::mvl::MvlInfer:
      return globals::mvl::MvlInfer;
  }
  return globals::mvl::MvlUnkn;
}

globals::mvl check_unsat_approx(const cast::formula& f, const cast::program& prog) {
  cast::pure_form enc = normalize::simplify_all_pf(normalize::encode_formula(prog, f), &prog);
  globals::mvl r = puretp::check_sat(enc);
  // The encoding over-approximates the predicate instances: unsatisfiable
  // means unsatisfiable, but satisfiable needs a witness.
  if (r != globals::mvl::MvlTrue) return r;
  if (has_base_case_witness(prog, f)) return globals::mvl::MvlTrue;
  return find_model_by_unfolding(prog, f);
}

void dump_proof_info(const prover_state& ps, const proof_tree& pt) {
  export_proofs(ps.prog, pt);
  const auto* valid = std::get_if<proof::PtValid>(&proof::get_ptree_status(pt));
  if (valid == nullptr) return;
  const proof::proof_tree_core& core = valid->core;
  if (globals::print_synthesized_lemmas) {
    std::vector<cast::lemma> inferred;
    for (const proof::theorem& th : ps.theorems)
      inferred.push_back(proof::mk_lemma_from_theorem(th));
    if (!inferred.empty()) debug::rhprint(" ==> ALL LEMMAS SYNTHESIZED:\n", cast::pr_lms, inferred);
    int64_t ninf[3] = {0, 0, 0}, nused[3] = {0, 0, 0}, nuse[3] = {0, 0, 0};
    for (const cast::lemma& lm : inferred)
      if (int k = lemma_kind_of_name(lm.lm_name); k >= 0) ++ninf[k];
    std::vector<cast::lemma> used;
    for (const proof::theorem& th : proof::collect_used_theorems(pt))
      used.push_back(proof::mk_lemma_from_theorem(th));
    if (!used.empty()) debug::rhprint(" ==> LEMMAS USED IN THE VALID PROOF:\n", cast::pr_lms, used);
    for (const cast::lemma& lm : used)
      if (int k = lemma_kind_of_name(lm.lm_name); k >= 0) ++nused[k];
    proof::ptcore_visitor v;
    v.visit_core = [&](const proof::proof_tree_core& c) {
      if (const auto* th = std::get_if<proof::rule_theorem>(&c->rule->v))
        if (int k = lemma_kind_of_name(th->theorem.name); k >= 0) ++nuse[k];
      return false;
    };
    proof::iter_ptcore(v, core);
    const std::array<double, 3>& rt = ps.ctx->counters->lemma_runtime;
    std::string s = "\n ==> LEMMA SYNTHESIS STATS:\n";
    s += "   - Number of lemmas inferred: " + std::to_string(inferred.size()) + "\n";
    s += "       + Lemma-convert inferred: " + std::to_string(ninf[0]) + "\n";
    s += "       + Lemma-split inferred: " + std::to_string(ninf[1]) + "\n";
    s += "       + Lemma-combine inferred: " + std::to_string(ninf[2]) + "\n";
    s += "   - Number of lemmas used: " + std::to_string(used.size()) + "\n";
    s += "       + Lemma-convert used: " + std::to_string(nused[0]) + "\n";
    s += "       + Lemma-split used: " + std::to_string(nused[1]) + "\n";
    s += "       + Lemma-combine used: " + std::to_string(nused[2]) + "\n";
    s += "   - Number of times using lemmas: " + std::to_string(nuse[0] + nuse[1] + nuse[2]) + "\n";
    s += "       + Lemma-convert using times: " + std::to_string(nuse[0]) + "\n";
    s += "       + Lemma-split using times: " + std::to_string(nuse[1]) + "\n";
    s += "       + Lemma-combine using times: " + std::to_string(nuse[2]) + "\n";
    s += "   - Runtime (in seconds) to infer all lemmas: " + pr_seconds(rt[0] + rt[1] + rt[2]) +
         "\n";
    s += "       + Lemma-convert runtime: " + pr_seconds(rt[0]) + "\n";
    s += "       + Lemma-split runtime: " + pr_seconds(rt[1]) + "\n";
    s += "       + Lemma-combine runtime: " + pr_seconds(rt[2]) + "\n";
    debug::detail::print_raw(s + "\n");
  }
  if (ps.ctx->strategy.print_proof_stats) {
    using counts = std::tuple<int64_t, int64_t, int64_t>;
    proof::ptcore_fold_visitor<counts> fv;
    fv.visit_rule = [](const counts& acc, const proof::rule& r) -> std::optional<counts> {
      auto [e, w, u] = acc;
      if (proof::kind_of(r) == proof::rule_kind::ExclMid) return counts{e + 1, w, u};
      if (const auto* gl = std::get_if<proof::rule_gen_left>(&r->v))
        return gl->weaken_pure ? counts{e, w + 1, u} : counts{e, w, u + 1};
      return std::nullopt;
    };
    auto [e, w, u] = proof::fold_ptcore<counts>(fv, counts{0, 0, 0}, core);
    std::string s = "\n ==> FAILURE ANALYSIS STATS:\n";
    s += "      - Num Excl-Mid: " + std::to_string(e) + "\n";
    s += "      - Num Gen-Left-Weaken: " + std::to_string(w) + "\n";
    // The last count's line break ends the block.
    s += "      - Num Gen-Left-Uninst: " + std::to_string(u) + "\n";
    debug::detail::print_raw(s);
  }
}

}  // namespace prover
