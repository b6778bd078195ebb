// What candidate relation bodies are worth: cheap structural filters first,
// then a proof of the entailment with the bodies in place.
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
#include "proof/print.h"
#include "proof/query_rules.h"
#include "proof/query_tree.h"
#include "proof/theorems.h"
#include "proof/trees.h"
#include "prover/relation/infer_entail.h"
#include "prover/relation/relation.h"
#include "prover/rules/rules.h"
#include "prover/search/search.h"
#include "pure/normalize.h"
#include "pure/puretp.h"

namespace prover {

using cast::data_form;
using cast::entailment;
using cast::exp;
using cast::formula;
using cast::heap_atom;
using cast::program;
using cast::rel_defn;
using cast::view_form;
using globals::constr_typ;
using globals::proof_mode;
using globals::var;
using vars = std::vector<var>;

namespace {

// True for the two modes that infer one side of the entailment, InferLhs and InferRhs; these are
// the modes that run the view-rule filters in verify_relations_x.
bool is_infer_lhs_rhs(proof_mode m) {
  return m == proof_mode::InferLhs || m == proof_mode::InferRhs;
}

// ---- base-case refutation ------------------------------------------------------------

std::vector<formula> base_cases(const program& prog, const formula& f, bool drop_heap_exists) {
  // Unfolds the views in f with unfold_all_vform and keeps only the results that no longer hold
  // any view form. Each kept case is simplified; the heap existentials are dropped only when
  // drop_heap_exists is set, which the caller does for the left side alone.
  std::vector<formula> res;
  for (const formula& c : cast::unfold_all_vform(prog.prog_view_defns, 2, f)) {
    // A case that still holds a view is not a base case, so it is skipped.
    if (!cast::collect_view_form(c).empty()) continue;
    formula d = drop_heap_exists ? normalize::remove_all_heap_exists_vars(c) : c;
    res.push_back(normalize::simplify_all(d));
  }
  return res;
}

// A left points-to atom cannot be matched by a right one when their structure
// names differ, or when some position holds two different non-constant
// expressions whose right one is fixed by the right case's free variables.
bool mismatch_data(const data_form& l, const data_form& r, const vars& rhs_fvs) {
  if (l->name != r->name) return true;
  // Positions are compared with the root first and then the fields, up to the shorter list. For
  // example, l = node(x, 1) and r = node(y, 2) with y free on the right: position 0 has x against
  // y, both non-constant and unequal, y lies in rhs_fvs, so the pair mismatches. Constants at a
  // position never count as a mismatch.
  std::vector<exp> les{l->root};
  les.insert(les.end(), l->args.begin(), l->args.end());
  std::vector<exp> res{r->root};
  res.insert(res.end(), r->args.begin(), r->args.end());
  size_t n = std::min(les.size(), res.size());
  for (size_t i = 0; i < n; ++i) {
    if (cast::is_const_exp(les[i]) || cast::is_const_exp(res[i])) continue;
    if (cast::eq_exp(les[i], res[i])) continue;
    if (cast::subset_vs(cast::fv_exp(res[i]), rhs_fvs)) return true;
  }
  return false;
}

// A left base case refutes a right one in two ways: it has more points-to atoms than the right, or
// some right atom is mismatched by every left atom.
bool refuted_pair(const program& prog, const formula& l0, const formula& r0) {
  auto [l, r] = normalize::simplify_all_lhs_rhs(prog, l0, r0);
  std::vector<data_form> ldfs = cast::collect_data_form(l);
  std::vector<data_form> rdfs = cast::collect_data_form(r);
  if (ldfs.size() > rdfs.size()) return true;
  vars rfvs = cast::fv(r);
  for (const data_form& rd : rdfs) {
    // all stays true when ldfs is empty, so a right case with any points-to atom refutes a left
    // case that has none.
    bool all = true;
    for (const data_form& ld : ldfs)
      if (!mismatch_data(ld, rd, rfvs)) {
        all = false;
        break;
      }
    if (all) {
      debug::dhprint("UNMATCH DATA RHS: ", cast::pr_df, rd);
      return true;
    }
  }
  return false;
}

// ---- statistics read by the filters ----------------------------------------------------

int64_t num_constr_args(constr_typ ct, const view_form& vf) {
  // Counts the arguments of vf that check_constr_exp accepts for ct. The counts feed the
  // n_max/n_min range used in the InferRhs early exit.
  int64_t n = 0;
  for (const exp& e : vf->args)
    if (cast::check_constr_exp(ct, e)) ++n;
  return n;
}

// True when two views at distinct indices have equivalent free-variable sets. An empty list or a
// single view gives false.
bool same_arg_vars(const std::vector<view_form>& vfs) {
  for (size_t i = 0; i < vfs.size(); ++i)
    for (size_t j = i + 1; j < vfs.size(); ++j)
      if (cast::equiv_vs(cast::fv_vf(vfs[i]), cast::fv_vf(vfs[j]))) return true;
  return false;
}

// True when some argument expression occurs twice in vf, as in P(x, y, x).
bool has_dup_args(const view_form& vf) {
  for (size_t i = 0; i < vf->args.size(); ++i)
    for (size_t j = i + 1; j < vf->args.size(); ++j)
      if (cast::eq_exp(vf->args[i], vf->args[j])) return true;
  return false;
}

// Keeps the variables whose type check_typ_constr accepts for ct, in their original order.
vars filter_constr_vars(constr_typ ct, const vars& vs) {
  return lib::filter([&](const var& v) { return globals::check_typ_constr(ct, v.type); }, vs);
}

std::vector<heap_atom> concat_atoms(const std::vector<heap_atom>& a,
                                    const std::vector<heap_atom>& b) {
  std::vector<heap_atom> r = a;
  r.insert(r.end(), b.begin(), b.end());
  return r;
}

// Copies the goal node with only its mode changed and wraps the copy as a new const node. g itself
// is left as it is.
proof::goal with_mode(const proof::goal& g, proof_mode m) {
  proof::goal_node n = *g;
  n.mode = m;
  return std::make_shared<const proof::goal_node>(std::move(n));
}

// Declared ahead so that the traced public wrapper below can call it before its definition.
bool check_potential_infer_lemma_x(const program& prog, const formula& lhs, const formula& rhs);

}  // namespace

// Traced wrapper. True means some pair of base cases is not refuted, so the lemma is still a
// candidate.
bool check_potential_infer_lemma(const program& prog, const formula& lhs, const formula& rhs) {
  return debug::trace_2("check_potential_infer_lemma", cast::pr_f, cast::pr_f, lib::pr_bool, lhs,
                        rhs, [&] { return check_potential_infer_lemma_x(prog, lhs, rhs); });
}

namespace {

bool check_potential_infer_lemma_x(const program& prog, const formula& lhs, const formula& rhs) {
  std::vector<formula> lhss = base_cases(prog, lhs, true);
  // Right-side variables absent from the left are existentially bound before unfolding, so the
  // right base cases keep them quantified. For example, lhs P(x) and rhs Q(x,y) give exists y.
  // Q(x,y).
  vars rqvs = cast::diff_vs(cast::fv(rhs), cast::fv(lhs));
  formula rq = rqvs.empty() ? rhs : cast::mk_fexists(rqvs, rhs);
  std::vector<formula> rhss = base_cases(prog, rq, false);
  debug::dhprint("CHECK POTENTIAL: LHSS: ", cast::pr_fs, lhss);
  debug::dhprint("CHECK POTENTIAL: RHSS: ", cast::pr_fs, rhss);
  // Any surviving pair accepts the lemma. The result is false only when every pair is refuted, and
  // also when either list of base cases is empty.
  for (const formula& r : rhss)
    for (const formula& l : lhss)
      if (!refuted_pair(prog, l, r)) return true;
  return false;
}

}  // namespace

// Proves g from a fresh prover state that shares ps's program and context, then passes the tree
// through require_well_founded.
proof::proof_tree verify_valid_lemma(const proof::prover_state& ps, const proof::goal& g) {
  // The lemma is proved in the normal mode. The proof shares the check's
  // context (its deadlines and open choices), so the mode changes there; the
  // check goes on in lemma synthesis after the proof, also when it ends by a
  // failure. That is not a return to the mode before: what the normal mode
  // switched off and lemma synthesis does not switch on (early synthesis)
  // stays off, for the rest of the check and the checks after it.
  globals::strategy& strategy = ps.ctx->strategy;
  strategy.enable_mode_check_entail_normal();
  proof::proof_tree t;
  try {
    proof::prover_state fresh = proof::mk_prover_state(ps.prog, g, false, ps.ctx);
    t = require_well_founded(fresh, prove_one_goal(fresh, g));
  } catch (...) {
    strategy.enable_mode_lemma_synthesis();
    throw;
  }
  strategy.enable_mode_lemma_synthesis();
  return t;
}

namespace {

// Judges the candidate bodies rds in a fixed order: cheap stops first, then structural filters per
// mode, then one or two proofs. Every return carries the kept infer_entails, whether inference
// continues, and a message.
proof::verify_ifent verify_relations_x(proof::infer_state& st, const program& prog,
                                       const proof::goal& g, const std::vector<rel_defn>& rds) {
  debug::dhprint(" +++ VERIFY RELATIONS: ", cast::pr_rdefns, rds);
  // The program with rds in place of their relations; the goal's entailment is rebuilt and
  // simplified under these bodies.
  const program vprog = cast::replace_prog_rdefns(prog, rds, true);
  const entailment ent =
      normalize::simplify_all_ent(vprog, cast::mk_entailment(g->lhs, g->rhs, g->mode));
  debug::dhprint(" ==> entail inferred: ", cast::pr_ent, ent);

  auto verdict = [&](bool flag, std::vector<proof::infer_entail> ifents, bool cont,
                     const std::string& msg) {
    // An entailment is put at the front of st.failed only when the verdict keeps nothing and
    // stops. The flag is false for an entailment already found in failed, so it is not added a
    // second time.
    if (flag && ifents.empty() && !cont) st.failed.insert(st.failed.begin(), ent);
    return proof::mk_verify_ifent(ifents, cont, msg);
  };
  auto stop = [&](const std::string& msg) { return verdict(true, {}, false, msg); };
  auto cont = [&](const std::string& msg) { return verdict(true, {}, true, msg); };

  if (!need_infer_more_entail(st)) return stop("no need more lemma");
  if (!is_feasible_relations(g->mode, rds)) return stop("infeasible relation");
  puretp::reset_cache();
  // A syntactically equivalent entailment already in st.failed stops at once, without proving
  // anything.
  for (const entailment& f : st.failed)
    if (cast::check_syntax_equiv_ent(ent, f))
      return verdict(false, {}, false, "failed entailment encountered before");

  // v is proved in ProveVerifyLemma mode. v4 is the same goal in PrfVerifyIndtLemma mode and is
  // proved only on some InferRhs paths below.
  const proof::goal v = proof::mk_goal_of_entail(vprog, ent, proof_mode::ProveVerifyLemma);
  proof::prover_state vps = proof::mk_prover_state(vprog, v, false, st.ctx);
  const proof::goal v4 = with_mode(v, proof_mode::PrfVerifyIndtLemma);
  debug::dhprint(" ==> verify new goal: ", proof::pr_g, v);

  const proof::formula_stats& ls = v->lhs_stats;
  const proof::formula_stats& rs = v->rhs_stats;
  const proof_mode mode = g->mode;
  const constr_typ ct = st.constr_kind;

  // For InferLhs and InferRhs only, three cases each stop inference: an inductive view-right whose
  // left data shares the root, a trivial view-right, or a view-left whose inductive cases match
  // the root.
  if (is_infer_lhs_rhs(mode)) {
    const std::vector<proof::rule> vrs = rule::choose_rule_view_right(vps, v);
    for (const proof::rule& r : vrs)
      if (const auto* vr = std::get_if<proof::rule_view_right>(&r->v))
        if (!vr->case_.base_case && vr->lhs_data_match_root)
          return stop("infer lhs/rhs: indt view-right has data same root");
    for (const proof::rule& r : vrs)
      if (const auto* vr = std::get_if<proof::rule_view_right>(&r->v))
        if (vr->trivial) return stop("infer lhs/rhs: rule view-right trivial");
    for (const proof::rule& r : rule::choose_rule_view_left(vps, v))
      if (const auto* vl = std::get_if<proof::rule_view_left>(&r->v))
        if (vl->inductive_cases_match_root)
          return stop("infer lhs/rhs: view-left has data same root");
  }

  const std::vector<heap_atom> all_atoms = concat_atoms(ls->hatoms(), rs->hatoms());
  // This check applies when neither side has points-to atoms and there are more than two heap
  // atoms. A variable occurring in every atom then stops inference; for example, P(x,y) * Q(x) |-
  // R(x,z) has x in all three atoms.
  if (!ls->has_datas && !rs->has_datas && all_atoms.size() > 2) {
    for (const var& x : cast::union_vs(ls->fvs(), rs->fvs())) {
      bool everywhere = true;
      for (const heap_atom& ha : all_atoms)
        if (!cast::mem_vs(x, cast::fv_ha(ha))) {
          everywhere = false;
          break;
        }
      if (everywhere) return stop("infer lhs/rhs: var appear in all non-data hatoms");
    }
  }

  // Same-named views of equal arity stop inference when their constraint-typed arguments agree
  // position by position; other positions may differ. A pair with no constraint-typed argument at
  // all also counts as the same.
  for (const view_form& lv : ls->views)
    for (const view_form& rv : rs->views) {
      if (lv->name != rv->name || lv->args.size() != rv->args.size()) continue;
      bool same = true;
      for (size_t i = 0; i < lv->args.size() && same; ++i)
        if (cast::check_constr_exp(ct, lv->args[i]) && !cast::eq_exp(lv->args[i], rv->args[i]))
          same = false;
      if (same) return stop("view has same args of inferred constr");
    }

  // The base-case refutation runs only when the goal holds at most one relation instance.
  if (proof::collect_rform_goal(g).size() <= 1 &&
      !check_potential_infer_lemma(vprog, v->lhs, v->rhs))
    return stop("check potential lemma by base case unfolding");

  debug::dhprint(" --> new goal: ", proof::pr_g, v);
  if (same_arg_vars(ls->views)) return stop("lviews of same vars");
  if (same_arg_vars(rs->views)) return stop("rviews of same vars");

  // n_max and n_min span the constraint-argument counts over all views of both sides. With no
  // views, both stay 0.
  int64_t n_max = 0, n_min = 0;
  bool first = true;
  for (const auto* side : {&ls->views, &rs->views})
    for (const view_form& vf : *side) {
      int64_t n = num_constr_args(ct, vf);
      n_max = first ? n : std::max(n_max, n);
      n_min = first ? n : std::min(n_min, n);
      first = false;
    }
  // connected holds when the left has at most one heap atom, or when some two left atoms share a
  // free variable.
  bool connected = ls->hatoms().size() <= 1;
  for (size_t i = 0; i < ls->hatoms().size() && !connected; ++i)
    for (size_t j = i + 1; j < ls->hatoms().size() && !connected; ++j)
      if (cast::intersected_vs(cast::fv_ha(ls->hatoms()[i]), cast::fv_ha(ls->hatoms()[j])))
        connected = true;
  // c0 carries no proof tree. It is what the InferRhs early exit keeps before any proof is run.
  const proof::infer_entail c0 = proof::mk_infer_entail(std::nullopt, rds, g, ent);
  // common_hvars holds when every free heap variable of the right also occurs on the left.
  const bool common_hvars = cast::subset_vs(rs->fhvs(), ls->fhvs());

  // Checks before proving. InferAll and InferBasic continue without keeping anything when heap
  // variables are not common. InferRhs stops instead, or keeps c0 when some right atom shares no
  // variable with the left and every constraint count lies in 2..3. InferLhs stops on a right view
  // with a repeated argument.
  switch (mode) {
    case proof_mode::InferAll:
    case proof_mode::InferBasic:
      if (!common_hvars) return cont("infer basic/all: uncommon hvars lhs/rhs");
      break;
    case proof_mode::InferRhs: {
      if (!common_hvars) return stop("infer rhs: uncommon heap vars lhs, rhs");
      bool unshared = false;
      for (const heap_atom& ha : rs->hatoms())
        if (!cast::intersected_vs(cast::fv_ha(ha), ls->fvs())) unshared = true;
      if (unshared && n_max <= 3 && n_min > 1)
        return verdict(true, {c0}, true, "infer rhs: uninstantiated hvars rhs");
      break;
    }
    case proof_mode::InferLhs:
      for (const view_form& vf : rs->views)
        if (has_dup_args(vf)) return stop("infer lhs: duplicated var rhs");
      if (!common_hvars && !ls->has_datas && !rs->has_datas)
        return cont("infer lhs: non-data lhs && uncommon heap vars lhs, rhs");
      break;
    default:
      globals::herror("verify_relation: incorrect mode: ", globals::pr_proof_mode, mode);
  }

  // The first proof. good asks for a good inductive tree, while valid asks only for a valid one.
  const proof::proof_tree t = verify_valid_lemma(vps, v);
  const bool good = proof::check_good_inductive_ptree(t);
  const bool valid = proof::is_valid_ptree(t);
  proof::infer_entail c = proof::mk_infer_entail(t, rds, g, ent);
  c.good_lemma_tree = good;
  debug::dhprint(" --> ptree: ", proof::pr_ptree, t);
  debug::dhprint(" --> IFENT: ", proof::pr_infer_entail, c);

  // InferAll keeps c only with a good inductive tree, and InferBasic keeps it with any valid tree.
  // Both return with continue off once c is kept.
  switch (mode) {
    case proof_mode::InferAll:
      if (!good) return cont("infer all: invalid induction ptree");
      return verdict(true, {c}, false, "infer all: GOOD!");
    case proof_mode::InferBasic:
      if (!valid) return cont("infer basic: invalid ptree");
      return verdict(true, {c}, false, "infer basic: GOOD!");
    case proof_mode::InferLhs: {
      // Each non-good InferLhs branch continues without keeping c; the three messages only tell
      // the cases apart.
      if (!good && !ls->has_datas) return cont("infer lhs: non-data lhs && invalid induction ptree");
      if (!good && !connected)
        return cont("infer lhs: has-data && unconnected lhs && invalid induction ptree");
      if (!good)
        return cont(
            "infer lhs: has-data && unconnected lhs && invalid induction ptree && but too early "
            "to stop");
      // With a good tree, the left side is encoded as arithmetic. It is rejected when puretp finds
      // it unsatisfiable or with a unique model for one variable.
      const cast::pure_form enc = normalize::encode_formula(vprog, v->lhs, constr_typ::CstArith);
      if (puretp::unsat_or_has_unique_model_one_var(enc, nullptr, constr_typ::CstArith))
        return cont("infer lhs: unsat or has unique arith model");
      return verdict(true, {c}, false, "infer lhs: GOOD!");
    }
    default:
      break;
  }

  // InferRhs
  const vars xs = filter_constr_vars(ct, rs->qvars);
  const vars fs = filter_constr_vars(ct, cast::fv_has(all_atoms));
  // Copies c with good_lemma_tree overwritten, leaving c itself unchanged.
  auto with_good = [&](bool flag) {
    proof::infer_entail r = c;
    r.good_lemma_tree = flag;
    return r;
  };
  // An invalid tree stops inference unless the right has constraint-typed existential variables.
  if (!valid && xs.empty()) return stop("infer rhs: invalid ptree");
  // At inference level at most 1, a non-good tree is not final. Non-arithmetic kinds keep c and
  // continue. Arithmetic kinds require a valid first tree and a good inductive tree from v4 to
  // keep c marked good; otherwise they stop.
  if (g->infer_level <= 1 && !good) {
    if (ct != constr_typ::CstArith)
      return verdict(true, {c}, true, "infer rhs: invalid induction ptree but too early to stop");
    if (valid && proof::check_good_inductive_ptree(verify_valid_lemma(vps, v4)))
      return verdict(true, {with_good(true)}, true,
                     "infer rhs: valid induction ptree with arithmetic constr");
    return stop("infer rhs: invalid induction ptree with arithmetic constr");
  }
  if (!good && rs->has_datas) return stop("infer rhs: invalid induction ptree with data in rhs");
  // Past this point, any body that is not an equality definition stops inference.
  for (const rel_defn& rd : rds)
    if (!cast::is_equality_rdefn(rd))
      return stop("infer rhs: not an induction ptree: non equality rdefn");
  // With at most one view name, a non-good tree keeps c and continues when some constraint-typed
  // left variable is missing on the right.
  if (!good && v->goal_stats.num_view_names <= 1) {
    const vars lf = filter_constr_vars(ct, ls->fvs());
    const vars rf = filter_constr_vars(ct, rs->fvs());
    if (!cast::subset_vs(lf, rf))
      return verdict(true, {c}, true, "infer rhs: invalid induction ptree: uninstantiated lvars");
  }
  // A non-good tree stops when all of a right atom's constraint-typed variables occur on the left.
  // This also holds, vacuously, for an atom that has none.
  if (!good)
    for (const heap_atom& ha : rs->hatoms())
      if (cast::subset_vs(cast::intersect_vs(cast::fv_ha(ha), fs), ls->fvs()))
        return stop("infer rhs: not an induction ptree: duplicated rha");
  // isolated_var holds when some constraint-typed heap variable occurs in exactly one heap atom
  // across both sides. For example, P(x,n) |- Q(x,m) makes both n and m isolated, given they are
  // constraint-typed.
  bool isolated_var = false;
  for (const var& x : fs) {
    int64_t n = 0;
    for (const heap_atom& ha : all_atoms)
      if (cast::mem_vs(x, cast::fv_ha(ha))) ++n;
    if (n == 1) isolated_var = true;
  }
  // isolated_atom holds when some right atom shares no constraint-typed heap variable with the
  // left.
  bool isolated_atom = false;
  for (const heap_atom& ha : rs->hatoms())
    if (cast::intersect_vs(cast::intersect_vs(cast::fv_ha(ha), fs), ls->fvs()).empty())
      isolated_atom = true;
  const bool many_atoms = ls->num_hatoms > 1 || rs->num_hatoms > 1;
  if (!good && many_atoms && isolated_var && !isolated_atom && xs.empty())
    return stop("infer rhs: not an induction tree: isolated vs or rha");
  if (good && many_atoms && isolated_var)
    return verdict(true, {c}, true, "infer rhs: induction tree: isolated vs");
  // Two same-named right views with an equal argument at the same index stop inference, as in
  // Q(x,y) * Q(x,z).
  for (size_t i = 0; i < rs->views.size(); ++i)
    for (size_t j = i + 1; j < rs->views.size(); ++j) {
      const view_form& a = rs->views[i];
      const view_form& b = rs->views[j];
      if (a->name != b->name) continue;
      for (size_t k = 0; k < std::min(a->args.size(), b->args.size()); ++k)
        if (cast::eq_exp(a->args[k], b->args[k]))
          return stop("infer rhs: has view containing the same arg at the same index");
    }
  // The last step proves v4 from its own state. A good inductive tree, or a goal with no data
  // names and more than two heap atoms, keeps c marked good; otherwise c is kept marked not good.
  // Both cases continue.
  proof::prover_state v4ps = proof::mk_prover_state(vprog, v4, false, st.ctx);
  const proof::proof_tree t4 = verify_valid_lemma(v4ps, v4);
  if (proof::check_good_inductive_ptree(t4) ||
      (v->goal_stats.num_data_names == 0 && v->goal_stats.num_hatoms > 2))
    return verdict(true, {with_good(true)}, true, "infer rhs: GOOD (induction ptree_verify)");
  return verdict(true, {with_good(false)}, true, "infer rhs: GOOD (not induction ptree)");
}

}  // namespace

// Traced wrapper of verify_relations_x. It also prints whether inference continues, together with
// the verdict's message.
proof::verify_ifent verify_relations(proof::infer_state& st, const program& prog,
                                     const proof::goal& g, const std::vector<rel_defn>& rds) {
  proof::verify_ifent vif = debug::trace_3(
      "verify_relations", proof::pr_infer_state, proof::pr_g, cast::pr_rdefns,
      proof::pr_verify_ifent, st, g, rds, [&] { return verify_relations_x(st, prog, g, rds); });
  debug::dhprint(" ==> Verify relation: ", [](const std::string& s) { return s; },
                 std::string(vif.continue_flag ? "=====> CONTINUE INFER: "
                                               : "~~~~~> STOP INFER: ") +
                     vif.msg);
  return vif;
}

}  // namespace prover
