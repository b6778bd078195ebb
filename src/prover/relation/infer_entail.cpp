// Entailment inference: search in an inference mode, solve the pure
// obligations the search left open for the unknown relations, verify each
// candidate, and deepen a candidate that verification wants refined.
#include "prover/relation/infer_entail.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/cast/cast.h"
#include "core/debug.h"
#include "core/globals.h"
#include "core/lib.h"
#include "proof/goals.h"
#include "proof/lemma_names.h"
#include "proof/print.h"
#include "proof/query_rules.h"
#include "proof/query_tree.h"
#include "proof/rules.h"
#include "proof/theorems.h"
#include "proof/trees.h"
#include "prover/lemma/lemma.h"
#include "prover/prover.h"
#include "prover/relation/relation.h"
#include "prover/rules/rules.h"
#include "prover/search/search.h"
#include "pure/normalize.h"
#include "pure/puretp.h"

namespace prover {

using cast::entailment;
using cast::formula;
using cast::program;
using cast::pure_entail;
using cast::pure_form;
using cast::rel_defn;
using cast::rform;
using globals::constr_typ;
using globals::proof_mode;
using globals::var;
using proof::infer_entail;
using vars = std::vector<var>;

namespace {

// Rebuilds the goal as an entailment in the goal's own mode, so that the deepened goal can be
// simplified, recorded as failed or handed to a proof rule.
entailment goal_entail(const proof::goal& g) {
  return cast::mk_entailment(g->lhs, g->rhs, g->mode);
}

// Only the literal constant false counts; a right side that is merely unsatisfiable passes.
bool is_const_false(const pure_form& pf) {
  const auto* b = cast::as<cast::BConst>(pf);
  return b != nullptr && !b->value;
}

// Keeps the top-level conjuncts that `check_constr_pf` accepts for `ct` and drops the rest, so a
// side can only get weaker here.
pure_form keep_constr_conjuncts(constr_typ ct, const pure_form& pf) {
  std::vector<pure_form> kept;
  for (const pure_form& c : cast::collect_pure_conjuncts_pf(pf))
    if (cast::check_constr_pf(ct, c)) kept.push_back(c);
  return cast::mk_pconj(kept);
}

std::string pr_pents(const std::vector<pure_entail>& ps) {
  return cast::pr_pents(ps);
}

// One pure entailment per inference assumption, in the assumptions' order.
std::vector<pure_entail> pure_entails_of(const proof::infer_state& st, const program& prog,
                                         const std::vector<proof::infer_assumption>& as) {
  std::vector<pure_entail> res;
  for (const auto& a : as) res.push_back(proof::mk_pure_infer_assum(st, prog, a));
  return res;
}

// Verification of one answer, deepened when the verdict asks for it.
std::vector<infer_entail> verify_and_deepen(proof::infer_state& st, const program& prog,
                                            const proof::goal& g, const proof::infer_rdefn& ans) {
  // A verdict with `continue_flag` set hands its entailments to one level of deepening as `prev`;
  // otherwise they are the result as they stand.
  proof::verify_ifent vif = verify_relations(st, prog, g, ans.rdefns);
  if (vif.continue_flag) return infer_one_goal_incr(st, prog, g, ans, vif.ifents);
  return vif.ifents;
}

// Solving all obligations of a search that succeeded under assumptions. The
// pool for partial solving is left in `pool`.
std::vector<infer_entail> solve_full(proof::infer_state& st, const program& prog,
                                     const proof::goal& g,
                                     const std::vector<proof::infer_assumption>& as,
                                     std::vector<pure_entail>& pool) {
  // The obligations are narrowed step by step before solving: existentials of relation atoms
  // removed, filtered by constraint kind, reduced to relation atoms for arithmetic, and small ones
  // kept as the core.
  const constr_typ ct = st.constr_kind;
  debug::dprint("################### SOLVE FUL RELATIONS");
  debug::dhprint("INFER-ASSUMPTION: ", [](const auto& x) { return proof::pr_iass(x); }, as);
  std::vector<pure_entail> pents = pure_entails_of(st, prog, as);
  debug::dhprint("CONSTR: ", globals::pr_constr, ct);

  std::vector<pure_entail> unq;
  // An obligation whose right side still has quantified variables once the relation atoms'
  // existentials are gone is dropped whole, not weakened.
  for (const pure_entail& p : pents) {
    pure_form rhs = normalize::remove_rform_exists_vars_pf(p.pent_rhs);
    if (cast::has_qvars_pf(rhs)) continue;
    pure_entail q = p;
    q.pent_rhs = rhs;
    unq.push_back(q);
  }
  debug::dhprint("IPENTS AFTER REMOVE RFORM QVARS & DISJ: ", pr_pents, unq);

  for (pure_entail& p : unq) {
    p.pent_lhs = keep_constr_conjuncts(ct, p.pent_lhs);
    p.pent_rhs = keep_constr_conjuncts(ct, p.pent_rhs);
  }
  debug::dhprint("IPENTS: FILTER BY CONSTR (" + globals::pr_constr(ct) + "): ", pr_pents, unq);

  // For arithmetic, an obligation with relation atoms on both sides keeps only those atoms; one
  // with none on a side stays as filtered.
  if (ct == constr_typ::CstArith) {
    for (pure_entail& p : unq) {
      std::vector<rform> lr = cast::collect_rform_pf(p.pent_lhs);
      std::vector<rform> rr = cast::collect_rform_pf(p.pent_rhs);
      if (lr.empty() || rr.empty()) continue;
      p.pent_lhs = cast::mk_pconj_rfs(lr);
      p.pent_rhs = cast::mk_pconj_rfs(rr);
    }
    debug::dhprint("IPENTS: REFINE FOR ARITH: ", pr_pents, unq);
  }

  // Core obligations have a right side other than false, at most two relation atoms on the left
  // and at most one on the right.
  std::vector<pure_entail> core;
  for (const pure_entail& p : unq)
    if (!is_const_false(p.pent_rhs) && cast::collect_rform_pf(p.pent_lhs).size() <= 2 &&
        cast::collect_rform_pf(p.pent_rhs).size() <= 1)
      core.push_back(p);
  debug::dhprint("IPENTS CORE: ", pr_pents, core);

  // An extra obligation built from the goal itself: for InferBasic, the encoded left side entails
  // true; for InferLhs over arithmetic, the encoded left side entails the encoded right, with true
  // standing in when the right has quantified variables.
  std::optional<pure_entail> extra;
  if (g->mode == proof_mode::InferBasic) {
    pure_form l = normalize::encode_formula(prog, g->lhs, ct);
    extra = cast::mk_pure_entail(l, cast::mk_true(globals::no_pos()));
  } else if (g->mode == proof_mode::InferLhs && ct == constr_typ::CstArith) {
    pure_form l = normalize::encode_formula(prog, g->lhs, ct);
    pure_form r = normalize::encode_formula(prog, g->rhs, ct);
    if (cast::has_qvars_pf(r)) r = cast::mk_true(globals::no_pos());
    extra = cast::mk_pure_entail(l, r);
  }
  std::vector<pure_entail> all = core;
  if (extra) all.push_back(*extra);
  debug::dhprint("IPENTS WITH INV: ", pr_pents, all);
  // The pool keeps the extra obligation too, for partial solving when every full answer fails.
  pool = all;

  // With an extra obligation and at most eight in all, everything is tried first and then the core
  // alone; above eight the core goes first. Example: four core plus the extra gives five, so `all`
  // is tried first.
  std::vector<std::vector<pure_entail>> groups;
  if (!extra) groups = {all};
  else if (all.size() <= 8) groups = {all, core};
  else groups = {core, all};

  std::vector<proof::infer_rdefn> answers;
  for (const auto& grp : groups) {
    // The limit is compared with the size of `all` for every group, so when `all` exceeds
    // `infer_goal_limit` no group is solved and the result is empty.
    if (static_cast<int64_t>(all.size()) > globals::infer_goal_limit) continue;
    answers = solve_relation_constraints(st, prog, g, grp);
    debug::dhprint("INFERRED RELATION: ", proof::pr_infer_rdefns, answers);
    // Only the first group that yields any answer is used; the other group is not tried even if
    // none of its answers verifies.
    if (!answers.empty()) break;
  }
  // Answers are verified in the solver's order and the first one that yields entailments wins.
  for (const proof::infer_rdefn& ans : answers) {
    std::vector<infer_entail> r = verify_and_deepen(st, prog, g, ans);
    if (!r.empty()) return r;
  }
  return {};
}

// True when any known body of the answer contains a disequality.
bool has_neq_known_body(const proof::infer_rdefn& ans) {
  for (const rel_defn& rd : ans.rdefns)
    if (const auto* k = std::get_if<cast::RelKnown>(&rd.rel_body))
      if (cast::has_neq_pf(k->pf)) return true;
  return false;
}

// One obligation at a time, the most promising first.
std::vector<infer_entail> solve_partial(proof::infer_state& st, const program& prog,
                                        const proof::goal& g, const std::vector<pure_entail>& pool) {
  // Obligations are solved one at a time, from the most promising, until one answer verifies or
  // the state holds enough inferred entailments.
  debug::dprint(">>>>>>>>>>>>>>>>>> START SOLVING PARTIAL RELATIONS");
  debug::dhprint("PARTIAL: ALL PURE ENTAILS TO BE INFERRED: ", pr_pents, pool);
  std::vector<pure_entail> ps;
  // Obligations with a disjunction on either side are skipped; a right side with quantified
  // variables loses all its existentials.
  for (const pure_entail& p : pool) {
    if (cast::has_pdisj_pf(p.pent_lhs) || cast::has_pdisj_pf(p.pent_rhs)) continue;
    pure_entail q = p;
    if (cast::has_qvars_pf(q.pent_rhs)) q.pent_rhs = normalize::remove_all_exists_vars_pf(q.pent_rhs);
    ps.push_back(q);
  }
  debug::dhprint("IPENTS: FILTER BY VARS AND CONSTR: ", pr_pents, ps);
  const int64_t limit = globals::infer_one_goal_limit;
  // Over the limit, obligations whose right side is definitely unsatisfiable are dropped, unless
  // that would drop them all.
  if (static_cast<int64_t>(ps.size()) > limit) {
    std::vector<pure_entail> sat = lib::filter(
        [](const pure_entail& p) { return puretp::check_sat(p.pent_rhs) != globals::mvl::MvlFalse; },
        ps);
    if (!sat.empty()) ps = sat;
  }
  debug::dhprint("IPENTS: FILTER FALSE RHS: ", pr_pents, ps);
  // Sorted by their unknown relation atoms, deduplicated, and cut to the first `limit`.
  ps = lib::sortd(cast::compare_pent_by_unk_rform, ps);
  ps = lib::first_nth(limit, cast::dedup_pents(ps));
  debug::dhprint("IPENTS: REORDER AND SELECT HIGH PRIORITY: ", pr_pents, ps);

  std::vector<proof::infer_rdefn> tried;
  std::vector<infer_entail> res;
  for (const pure_entail& p : ps) {
    // Checked before each obligation, so the loop stops once `st.ifents` has reached
    // `max_inferred_entailments`.
    if (!need_infer_more_entail(st)) break;
    debug::dhprint(" # SOLVE 1 PURE ENTAIL: ", cast::pr_pent, p);
    std::vector<proof::infer_rdefn> answers = solve_relation_constraints(st, prog, g, {p});
    debug::dhprint("INFERRED RELATION (OF 1 PENT): ", proof::pr_infer_rdefns, answers);
    // Answers whose bodies contain a disequality are not verified in partial solving.
    answers = lib::exclude(has_neq_known_body, answers);
    debug::dhprint("PARTIAL SOLVING: INFERRED RELATION FILTERED: ", proof::pr_infer_rdefns,
                   answers);
    // `tried` spans all obligations, so an answer equivalent to one verified for an earlier
    // obligation is not verified again.
    for (const proof::infer_rdefn& ans : answers) {
      bool seen = false;
      for (const auto& t : tried)
        if (proof::check_equiv_infer_rdefn(ans, t)) seen = true;
      if (seen) continue;
      tried.push_back(ans);
      res = verify_and_deepen(st, prog, g, ans);
      if (!res.empty()) break;
    }
    if (!res.empty()) break;
  }
  // Results whose relation definitions are equivalent to an earlier result's are dropped, keeping
  // the first.
  std::vector<infer_entail> out;
  for (const infer_entail& ie : res) {
    bool dup = false;
    for (const infer_entail& o : out)
      if (proof::check_equiv_rdefns(ie.relations, o.relations)) dup = true;
    if (!dup) out.push_back(ie);
  }
  return out;
}

// Fresh unknown relations over groups of variables: pointers and integers
// apart when both kinds are inferred, otherwise one group. A group without
// variables gives no relation.
std::vector<rel_defn> fresh_relations(constr_typ ct, const vars& vs) {
  // Example: with `CstAll` and variables x (integer) and p (pointer), this gives two relations,
  // one over x and one over p; under other kinds it gives one over both. Under `CstAll` variables
  // of neither kind are left out.
  std::vector<vars> groups;
  if (ct == constr_typ::CstAll) {
    groups.push_back(lib::filter([](const var& v) { return cast::is_int_var(v); }, vs));
    groups.push_back(lib::filter([](const var& v) { return cast::is_ptr_var(v); }, vs));
  } else {
    groups.push_back(vs);
  }
  std::vector<rel_defn> rds;
  for (const vars& grp : groups) {
    if (grp.empty()) continue;
    // Each relation gets a newly minted name from `globals::fresh_rel_name`.
    rds.push_back(cast::mk_rel_defn_unknown(globals::fresh_rel_name(), grp));
  }
  return rds;
}

// Each relation applied to its own parameters, all conjoined, for adding to a side of the goal.
pure_form instances_of(const std::vector<rel_defn>& rds) {
  std::vector<rform> rfs;
  for (const rel_defn& rd : rds) {
    std::vector<cast::exp> args;
    for (const var& v : rd.rel_params) args.push_back(cast::mk_exp_var(v));
    rfs.push_back(cast::mk_rform(rd.rel_name, args));
  }
  return cast::mk_pconj_rfs(rfs);
}

}  // namespace

namespace {

std::vector<infer_entail> infer_one_goal_x(proof::infer_state& st, const program& prog,
                                           const proof::goal& g) {
  debug::dhprint("+++ INFER ONE GOAL: ", proof::pr_g, g);
  debug::dhprint("INFER LEVEL: ", lib::pr_int, g->infer_level);
  // The search runs on a state of its own; the assumptions it could not discharge are read back
  // from `ps.infer_assums`.
  proof::prover_state ps = proof::mk_prover_state(prog, g, st.interactive, st.ctx);
  const proof::proof_tree pt = require_well_founded(ps, prove_one_goal(ps, g));
  // Cleared after the first search, so every later search with this state, nested ones included,
  // runs non-interactively.
  st.interactive = false;
  debug::dhprint("ALL IASS: ", [](const auto& x) { return proof::pr_iass(x, "  # "); },
                 ps.infer_assums);

  std::vector<infer_entail> full;
  std::vector<pure_entail> pool;
  // Only a search that ended in the inference status is solved in full, from its core assumptions;
  // otherwise the pool for partial solving is every assumption collected.
  if (const auto* inf = std::get_if<proof::PtInfer>(&proof::get_ptree_status(pt))) {
    full = solve_full(st, prog, g, inf->core->core_assumptions, pool);
  } else {
    pool = pure_entails_of(st, prog, ps.infer_assums);
  }
  // Partial solving runs only when full solving gave nothing and the state allows it.
  if (!full.empty() || !st.partial) return full;
  return solve_partial(st, prog, g, pool);
}

std::vector<infer_entail> infer_one_goal_incr_x(proof::infer_state& st, const program& prog,
                                                const proof::goal& g,
                                                const proof::infer_rdefn& ans,
                                                const std::vector<infer_entail>& prev) {
  debug::dhprint("+++ INFER STATE: ", proof::pr_infer_state, st);
  debug::dhprint("+++ INFER INCREMENTAL: PREVIOUS IFENTS: ", proof::pr_infer_entails, prev);
  debug::dhprint("+++ INFER INCREMENTAL: GOAL: ", proof::pr_g, g);
  debug::dhprint("+++ INFER INCREMENTAL: IFENTS: ", proof::pr_infer_entails, prev);
  const proof_mode mode = g->mode;
  // For InferAll, InferBasic and InferLhs deepening happens only when verification gave nothing;
  // for InferRhs only when it gave something.
  if ((mode == proof_mode::InferAll || mode == proof_mode::InferBasic ||
       mode == proof_mode::InferLhs) &&
      !prev.empty())
    return prev;
  if (mode == proof_mode::InferRhs && prev.empty()) return prev;
  // Stops past infer level 3 or once enough entailments are inferred.
  if (!need_infer_one_goal_incr(st, g)) return prev;

  // The deepened goal is a copy of g one infer level down; the original goal is left as is.
  proof::goal_node copy_node = *g;
  copy_node.infer_level = g->infer_level + 1;
  const proof::goal g1 = std::make_shared<const proof::goal_node>(std::move(copy_node));
  const constr_typ ct = st.constr_kind;
  debug::dhprint("+++ CURRENT INFER LEVEL : ", lib::pr_int, g1->infer_level);
  debug::dhprint("+++ CONSTR : ", globals::pr_constr, ct);

  // Relation variables: the free variables of the goal's relation atoms whose type the constraint
  // kind covers.
  const std::vector<rform> rfs = proof::collect_rform_goal(g1);
  const vars rvars = lib::filter([&](const var& v) { return globals::check_typ_constr(ct, v.type); },
                                 cast::fv_rfs(rfs));
  // The goal is simplified with the answer's bodies in place of the unknowns.
  const program aprog = cast::replace_prog_rdefns(prog, ans.rdefns, true);
  const entailment sent = normalize::simplify_all_ent(aprog, goal_entail(g1));

  // Each new goal is a child of g1 whose rule records the answer and the simplified entailment.
  auto new_goal = [&](const program& nprog, const formula& lhs, const formula& rhs) {
    proof::goal_node n = rule::prepare_new_goal(g1);
    n.lhs = lhs;
    n.rhs = rhs;
    proof::rule r = proof::mk_rule(proof::mk_rule_infer_entail(g1, ans.rdefns, sent));
    return rule::finalize_new_goal_update_all(nprog, st.ctx->strategy, g1, std::move(n), r);
  };
  auto good_only = [](const std::vector<infer_entail>& ies) {
    return lib::filter([](const infer_entail& ie) { return ie.good_lemma_tree; }, ies);
  };

  std::vector<infer_entail> news;
  // InferLhs: fresh relations over the relation variables that are free in the simplified
  // entailment are conjoined into its left side.
  if (mode == proof_mode::InferLhs) {
    const vars vs = cast::intersect_vs(rvars, cast::fhv_ent(sent));
    const std::vector<rel_defn> rds = fresh_relations(ct, vs);
    const program nprog = cast::insert_prog_rdefns(prog, rds);
    const formula lhs = cast::mk_hstar_f_pf(sent.ent_lhs, instances_of(rds));
    news = good_only(infer_one_goal(st, nprog, new_goal(nprog, lhs, sent.ent_rhs)));
  } else if (mode == proof_mode::InferRhs) {
    const vars vs = cast::intersect_vs(rvars, cast::ahv_ent(sent));
    // InferRhs: when the left side already has every such variable free, nothing is added and
    // `prev` is returned.
    if (cast::subset_vs(vs, cast::fv(sent.ent_lhs))) return prev;
    const std::vector<rel_defn> rds = fresh_relations(ct, vs);
    const program nprog = cast::insert_prog_rdefns(prog, rds);
    const formula rhs = cast::mk_hstar_inject_pf(sent.ent_rhs, instances_of(rds));
    std::vector<infer_entail> r = infer_one_goal(st, nprog, new_goal(nprog, g1->lhs, rhs));
    // When the deeper inference yields nothing, the good entailments of `prev` are kept instead.
    // Other modes leave `news` empty.
    news = good_only(r.empty() ? prev : r);
  }

  // Results over the fresh relations are restated over the goal's own
  // relation when there is exactly one to restate them over.
  std::vector<infer_entail> lifted;
  const std::vector<rform> g1_rfs = proof::collect_rform_goal(g1);
  // Restating needs one relation atom in g1 and one definition in the answer with the same name.
  const bool liftable = g1_rfs.size() == 1 && ans.rdefns.size() == 1 &&
                        ans.rdefns[0].rel_name == g1_rfs[0].name;
  for (const infer_entail& r : news) {
    if (!liftable) {
      lifted.push_back(r);
      continue;
    }
    const rform& inst = g1_rfs[0];
    const rel_defn& d = ans.rdefns[0];
    cast::subst sst;
    // Maps each argument of the atom that is a plain variable to the parameter at its position;
    // other arguments are left out of the substitution.
    for (size_t i = 0; i < inst.args.size() && i < d.rel_params.size(); ++i)
      if (const auto* x = cast::as<cast::Var>(inst.args[i]))
        sst.emplace_back(x->v, cast::mk_exp_var(d.rel_params[i]));
    const pure_form i_body = cast::unfold_rform_rf(ans.rdefns, inst);
    const pure_form r_body = cast::unfold_rform_rfs(r.relations, proof::collect_rform_goal(r.goal_origin));
    // The new body conjoins the answer's body at the atom with the deeper result's bodies at its
    // goal's atoms, simplified, then moved onto the definition's parameters.
    const pure_form body = cast::subst_pf(sst, normalize::simplify_all_pf(cast::mk_pconj({i_body, r_body})));
    const std::vector<rel_defn> nrds{
        cast::mk_rel_defn(d.rel_name, d.rel_params, cast::RelKnown{body}, d.rel_pos)};
    debug::dhprint("NRDS: ", cast::pr_rdefns, nrds);
    // An infeasible restated body leaves the deeper result as it was.
    if (is_feasible_relations(mode, nrds)) {
      const program p = cast::replace_prog_rdefns(prog, nrds);
      infer_entail n = proof::mk_infer_entail(r.proof_tree, nrds, g1,
                                              normalize::simplify_all_ent(p, goal_entail(g1)));
      n.good_lemma_tree = r.good_lemma_tree;
      lifted.push_back(n);
    } else {
      lifted.push_back(r);
    }
  }
  debug::dhprint("##### UPDATING INFERRED: ENTAILS ", cast::pr_ents,
                 lib::map([](const infer_entail& ie) { return ie.entail_inferred; }, lifted));

  // With no results, the simplified goal goes to the front of `st.failed` unless a syntactically
  // equivalent entailment is there already.
  if (lifted.empty()) {
    const entailment failed = normalize::simplify_all_ent(prog, goal_entail(g1));
    bool known = false;
    for (const entailment& f : st.failed)
      if (cast::check_syntax_equiv_ent(failed, f)) known = true;
    if (!known) st.failed.insert(st.failed.begin(), failed);
  }
  // These appends are what `need_infer_more_entail` counts.
  for (const infer_entail& ie : lifted) st.ifents.push_back(ie.entail_inferred);
  return lifted;
}

std::vector<infer_entail> infer_entailment_x(proof::infer_state& st, const program& prog,
                                             const entailment& ent) {
  // The goal takes the state's mode, not the mode written in the entailment.
  const entailment sent = normalize::simplify_all_ent(prog, ent);
  const proof::goal g = proof::mk_goal_of_entail(prog, sent, st.mode);
  std::vector<cast::lemma> lemmas;
  // Lemmas are synthesized only when the strategy allows it and a side has more than one heap
  // atom; they are added to a copy of the program, not to `prog`.
  if (st.ctx->strategy.lemma_synthesis &&
      (g->lhs_stats->num_hatoms > 1 || g->rhs_stats->num_hatoms > 1)) {
    proof::prover_state ps = proof::mk_prover_state(prog, g, false, st.ctx);
    lemmas = infer_lemma_convert(ps, g->lhs, g->rhs);
  }
  program lprog = prog;
  lprog.prog_lemmas.insert(lprog.prog_lemmas.end(), lemmas.begin(), lemmas.end());
  std::vector<infer_entail> res = infer_one_goal(st, lprog, g);
  debug::dhprint("+++++++ INFERRED ENTAILS: ", cast::pr_ents,
                 lib::map([](const infer_entail& ie) { return ie.entail_inferred; }, res));
  return res;
}

}  // namespace

std::vector<infer_entail> infer_one_goal(proof::infer_state& st, const program& prog,
                                         const proof::goal& g) {
  return debug::trace_2("infer_one_goal", proof::pr_g, proof::pr_infer_state,
                        proof::pr_infer_entails, g, st,
                        [&] { return infer_one_goal_x(st, prog, g); });
}

std::vector<infer_entail> infer_one_goal_incr(proof::infer_state& st, const program& prog,
                                              const proof::goal& g, const proof::infer_rdefn& ans,
                                              const std::vector<infer_entail>& prev) {
  return debug::trace_4("infer_one_goal_incr", proof::pr_g, proof::pr_infer_state,
                        proof::pr_infer_rdefn, proof::pr_infer_entails, proof::pr_infer_entails,
                        g, st, ans, prev,
                        [&] { return infer_one_goal_incr_x(st, prog, g, ans, prev); });
}

std::vector<infer_entail> infer_entailment(proof::infer_state& st, const program& prog,
                                           const entailment& ent) {
  return debug::trace_2("infer_entailment", cast::pr_ent, proof::pr_infer_state,
                        proof::pr_infer_entails, ent, st,
                        [&] { return infer_entailment_x(st, prog, ent); });
}

// Uses a copy of the state's program, since the state itself is passed on and changed.
std::vector<infer_entail> infer_entailment(proof::infer_state& st, const entailment& ent) {
  const program prog = st.prog;
  return infer_entailment(st, prog, ent);
}

}  // namespace prover
