/*
 * Builds the record of each rule kind from a goal and the splits, unfold cases or unifications
 * that matched it. It also computes the flags stored with each record: how argument lists compare,
 * whether unfolded cases meet atoms of the other side, and whether an application is trivial.
 * Every builder sets the source to Human, and update_rule_heur changes it afterwards. mk_rule
 * wraps a record into a shared immutable rule. The tests at the end read kinds and flags back;
 * is_rule_trivial is gated by the global trivial_rule_check flag.
 */
#include "proof/rules.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "core/cast/builders.h"
#include "core/cast/compare.h"
#include "core/cast/defn_queries.h"
#include "core/cast/formula_tests.h"
#include "core/cast/traverse.h"
#include "core/cast/vars.h"
#include "core/globals.h"
#include "proof/splits.h"
#include "proof/stats.h"

namespace proof {

namespace {

using globals::proof_mode;

// Pairs of expressions at the same positions (the shorter list decides).
template <class F>
void each_position(const std::vector<cast::exp>& a, const std::vector<cast::exp>& b, F&& f) {
  // Extra expressions of the longer list are ignored, so lists of different lengths are compared
  // only on their common prefix.
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) f(a[i], b[i]);
}

struct arg_facts {
  // num_same counts the equal positions. all_match starts true and only a mismatch can clear it,
  // so two empty lists give 0 and true.
  int64_t num_same = 0;
  bool all_match = true;
};

// Positions whose two expressions are equal, and whether every position is
// equal or has an existentially bound variable on the right.
arg_facts compare_args(const std::vector<cast::exp>& ls, const std::vector<cast::exp>& rs,
                       const std::vector<var>& rhs_evars) {
  arg_facts r;
  // Example: left x, y, z against right x, u, w with u existential gives num_same 1. Position two
  // passes because u is existential; position three clears all_match.
  each_position(ls, rs, [&](const cast::exp& l, const cast::exp& e) {
    if (cast::eq_exp(l, e)) {
      ++r.num_same;
    } else {
      auto* v = cast::as<cast::Var>(e);
      if (!v || !cast::mem_vs(v->v, rhs_evars)) r.all_match = false;
    }
  });
  return r;
}

pure_form mk_args_equal(const std::vector<cast::exp>& ls, const std::vector<cast::exp>& rs,
                        const std::vector<qvar>& rhs_qvars) {
  std::vector<pure_form> eqs;
  each_position(ls, rs, [&](const cast::exp& l, const cast::exp& r) {
    eqs.push_back(cast::mk_eq_exp(l, r));
  });
  return close_split_qvars_pf(rhs_qvars, cast::mk_pconj(eqs));
}

std::vector<cast::exp> root_and_args(const data_form& df) {
  // The root goes first, so comparing two such lists matches root against root and then argument
  // against argument.
  std::vector<cast::exp> r{df->root};
  r.insert(r.end(), df->args.begin(), df->args.end());
  return r;
}

// (some free variable outside the groups, some free variable inside them)
std::pair<bool, bool> free_and_bound(const std::vector<var>& fvs, const std::vector<var>& qvs) {
  // Example: free variables x and u with only u quantified give (true, true); with neither
  // quantified, (true, false); an empty list gives (false, false).
  bool has_free =
      std::any_of(fvs.begin(), fvs.end(), [&](const var& v) { return !cast::mem_vs(v, qvs); });
  bool has_bound =
      std::any_of(fvs.begin(), fvs.end(), [&](const var& v) { return cast::mem_vs(v, qvs); });
  return {has_free, has_bound};
}

template <class P>
bool exists_pair(const std::vector<data_form>& a, const std::vector<data_form>& b, P&& p) {
  // Stops at the first pair that satisfies p; an empty list on either side gives false.
  for (const auto& x : a)
    for (const auto& y : b)
      if (p(x, y)) return true;
  return false;
}

// The same over the points-to atoms of a heap, walked in place: listing the
// atoms of a long left side for every rule was a copy per goal.
template <class P>
bool exists_pair_hf(const heap_form& hf, const std::vector<data_form>& b, P&& p) {
  if (!hf) return false;
  // Only atom and star nodes hold points-to atoms, so any other heap variant gives false.
  if (const auto* a = std::get_if<cast::HAtom>(&hf->v)) return exists_pair(a->dfs, b, p);
  if (const auto* st = std::get_if<cast::HStar>(&hf->v))
    return exists_pair_hf(st->lhs, b, p) || exists_pair_hf(st->rhs, b, p);
  return false;
}

// Every inductive case has a data atom that meets an atom of `rhs_datas`
// (true when there is no inductive case).
template <class P>
bool inductive_cases_meet(const std::vector<unfold_case>& cases,
                          const std::vector<data_form>& rhs_datas, P&& meets) {
  // Base cases pass without a check, so a list of base cases only, or an empty list, gives true.
  return std::all_of(cases.begin(), cases.end(), [&](const unfold_case& c) {
    return c.base_case || exists_pair(cast::collect_data_form(c.case_form), rhs_datas, meets);
  });
}

bool roots_match(const data_form& a, const data_form& b) {
  return cast::eq_exp(a->root, b->root);
}
bool share_args(const data_form& a, const data_form& b) {
  return cast::is_common_args_df(a, b);
}

}  // namespace

rule mk_rule(rule_node::variant_t record) {
  // The node is const, so a rule is changed only by building a new one, as update_rule_heur does.
  return std::make_shared<const rule_node>(rule_node{std::move(record)});
}

bool is_trivial_star_data(const goal& g, const data_split& ls, const data_split& rs) {
  const data_form& ldf = ls.data_atom;
  const data_form& rdf = rs.data_atom;
  // Equal roots are enough on their own, in every mode.
  if (cast::eq_exp(ldf->root, rdf->root)) return true;
  // Otherwise the split is trivial only in InferLhs mode, and only when all of these hold: the
  // sides share no free heap variable, the trace has fewer than 5 items, the goal has at most 6
  // relation variables, neither atom comes from the input, and both sides keep other atoms after
  // the split.
  return g->mode == proof_mode::InferLhs &&
         !cast::intersected_vs(g->lhs_stats->fhvs(), g->rhs_stats->fhvs()) && g->trace.size() < 5 &&
         g->goal_stats.num_rform_vars <= 6 && ldf->org != cast::heap_org::HorgInput &&
         rdf->org != cast::heap_org::HorgInput && !ls.rest.no_atoms() && !rs.rest.no_atoms();
}

bool is_trivial_star_view(const goal& g, const view_split& ls, const view_split& rs) {
  const view_form& lvf = ls.view_atom;
  const view_form& rvf = rs.view_atom;
  const formula_stats& R = g->rhs_stats;
  bool lrest_emp = ls.rest.no_atoms();
  bool rrest_emp = rs.rest.no_atoms();
  // A compare_vf result of 0 means the two view atoms compare equal. That counts only when the
  // right side has more than one heap atom.
  if (cast::compare_vf(lvf, rvf) == 0 && R->num_hatoms > 1) return true;
  if (lvf->name == rvf->name && lrest_emp && rrest_emp) return true;
  // In InferRhs mode the split is also trivial when the right side has no free heap variable and
  // no data atom, and both sides keep other atoms.
  return g->mode == proof_mode::InferRhs && R->fhvs().empty() && R->num_datas == 0 && !lrest_emp &&
         !rrest_emp;
}

rule_star_data mk_rule_star_data(const goal& g, const data_split& ls, const data_split& rs) {
  const data_form& ldf = ls.data_atom;
  const data_form& rdf = rs.data_atom;
  // vr holds every quantified variable of the right split and evars only the existential ones.
  // Arguments are matched against evars, but freeness is judged against vr.
  std::vector<var> vr = cast::vars_of_qvars(rs.qvars);
  std::vector<var> evars = cast::get_exists_vars(rs.qvars);

  bool same_root = cast::eq_exp(ldf->root, rdf->root);
  bool same_name = ldf->name == rdf->name;
  auto largs = root_and_args(ldf);
  auto rargs = root_and_args(rdf);
  // Different names or arities make the argument equality the constant false. Different names also
  // give num_same 0 and all_match false.
  pure_form args_equal = (same_name && ldf->args.size() == rdf->args.size())
                             ? mk_args_equal(largs, rargs, rs.qvars)
                             : cast::mk_bconst(false);
  arg_facts facts = same_name ? compare_args(largs, rargs, evars) : arg_facts{0, false};
  auto [rhs_has_free_vars, rhs_has_qvars] = free_and_bound(cast::fv_df(rdf), vr);

  bool trivial = is_trivial_star_data(g, ls, rs);
  // This is aggregate initialisation, so the values must follow rule_star_data's declared field
  // order. That order differs from rule_star_view's, which is filled in further down.
  return {ldf,
          ls.rest,
          ls.qvars,
          rdf,
          rs.rest,
          rs.qvars,
          args_equal,
          facts.all_match,
          facts.num_same > 0,
          facts.num_same,
          same_name,
          same_root,
          rhs_has_free_vars,
          rhs_has_qvars,
          heuristic_source::Human,
          trivial};
}

rule_star_view mk_rule_star_view(const goal& g, const view_split& ls, const view_split& rs) {
  const view_form& lvf = ls.view_atom;
  const view_form& rvf = rs.view_atom;
  std::vector<var> vr = cast::vars_of_qvars(rs.qvars);
  std::vector<var> evars = cast::get_exists_vars(rs.qvars);

  bool same_name = lvf->name == rvf->name;
  // View atoms have no separate root, so only their argument lists are compared.
  pure_form args_equal = (same_name && lvf->args.size() == rvf->args.size())
                             ? mk_args_equal(lvf->args, rvf->args, rs.qvars)
                             : cast::mk_bconst(false);
  arg_facts facts = same_name ? compare_args(lvf->args, rvf->args, evars) : arg_facts{0, false};
  auto [rhs_has_free_vars, rhs_has_qvars] =
      free_and_bound(cast::dedup_vs(cast::fv_exps(rvf->args)), vr);

  bool trivial = is_trivial_star_view(g, ls, rs);
  return {lvf,
          ls.rest,
          ls.qvars,
          rvf,
          rs.rest,
          rs.qvars,
          args_equal,
          facts.all_match,
          rhs_has_free_vars,
          rhs_has_qvars,
          facts.num_same > 0,
          facts.num_same,
          same_name,
          heuristic_source::Human,
          trivial};
}

rule_view_left mk_rule_view_left(const goal& g, const view_split& vs,
                                 const std::vector<unfold_case>& cases) {
  const auto& D = g->rhs_stats->datas();
  // match_root and share ask whether each inductive case has a data atom with the same root as, or
  // sharing arguments with, a data atom on the right side.
  bool match_root = inductive_cases_meet(cases, D, roots_match);
  bool share = inductive_cases_meet(cases, D, share_args);
  bool trivial;
  // With no recursion the unfolding is trivial, and with direct recursion it is not. Otherwise
  // each case must be pure or hold a data atom with the same root as one on the right.
  if (cast::is<cast::VrtNone>(vs.recur_type)) {
    trivial = true;
  } else if (cast::is_recur_direct(vs.recur_type)) {
    trivial = false;
  } else {
    trivial = std::all_of(cases.begin(), cases.end(), [&](const unfold_case& c) {
      return cast::is_pure_f(c.case_form) ||
             exists_pair(cast::collect_data_form(c.case_form), D,
                         [](const data_form& a, const data_form& b) {
                           return cast::is_same_root_df(a, b);
                         });
    });
  }
  return {vs.view_atom, cases, match_root, share, heuristic_source::Human, trivial};
}

rule_view_right mk_rule_view_right(const goal& g, const view_form& vf, const unfold_case& c) {
  const formula_stats& L = g->lhs_stats;
  auto case_datas = cast::collect_data_form(c.case_form);
  // Component 1 of the left side's statistics is its heap part, which exists_pair_hf walks in
  // place.
  const heap_form& lhf = std::get<1>(L->components);
  // Unlike the view-left checks, points-to atoms must also agree on their name here.
  bool match_root = exists_pair_hf(lhf, case_datas, [](const data_form& a, const data_form& b) {
    return a->name == b->name && cast::eq_exp(a->root, b->root);
  });
  bool share = exists_pair_hf(lhf, case_datas, [](const data_form& a, const data_form& b) {
    return a->name == b->name && cast::is_common_args_df(a, b);
  });
  // The trivial flag of a view-right application is always false, so is_rule_trivial never counts
  // one as trivial.
  return {vf,
          c,
          match_root,
          share,
          L->num_datas,
          c.num_datas,
          L->num_views,
          c.num_views,
          heuristic_source::Human,
          false};
}

rule_induction mk_rule_induction(const cast::program& prog, const goal& g, const view_split& vs,
                                 const std::vector<unfold_case>& cases) {
  const auto& vds = prog.prog_view_defns;
  const view_form& vf = vs.view_atom;
  const auto& D = g->rhs_stats->datas();
  const auto& W = g->rhs_stats->views;

  // The position of the unfolded view within the left side, taken from the left side's statistics.
  heap_pos pos = get_heap_pos(vds, g->lhs_stats, cast::HView{vf});
  bool match_root = inductive_cases_meet(cases, D, roots_match);
  bool share = inductive_cases_meet(cases, D, share_args);
  bool indirect = std::any_of(
      W.begin(), W.end(), [&](const view_form& w) { return cast::is_recur_indirect_vf(vds, w); });
  std::vector<cast::exp> roots = cast::get_view_root(vds, vf);
  bool same_root_arg = false;
  bool same_arg = false;
  // Compares the view, position by position, with right-side views of the same name. Example: left
  // ls(x, y) with root x against right ls(x, z) sets both same_arg and same_root_arg; against
  // right ls(w, y) it sets only same_arg.
  for (const view_form& w : W) {
    if (w->name != vf->name) continue;
    each_position(w->args, vf->args, [&](const cast::exp& a, const cast::exp& b) {
      if (!cast::eq_exp(a, b)) return;
      same_arg = true;
      if (cast::mem_exps(b, roots)) same_root_arg = true;
    });
  }
  std::vector<var> view_vars = cast::dedup_vs(cast::fv_exps(vf->args));

  bool unfold_trivial;
  if (cast::is<cast::VrtNone>(vs.recur_type)) {
    unfold_trivial = true;
  } else if (std::any_of(vf->args.begin(), vf->args.end(),
                         [](const cast::exp& e) { return cast::is_int_exp(e); })) {
    unfold_trivial = false;
  } else {
    unfold_trivial = std::all_of(cases.begin(), cases.end(), [&](const unfold_case& c) {
      return cast::is_pure_f(c.case_form) ||
             exists_pair(cast::collect_data_form(c.case_form), D,
                         [](const data_form& a, const data_form& b) {
                           return a->name == b->name && cast::eq_exp(a->root, b->root);
                         });
    });
  }
  return {g->id,      vf,    pos,      cases,     same_root_arg,           same_arg,
          match_root, share, indirect, view_vars, heuristic_source::Human, unfold_trivial};
}

matched_tags mk_matched_tags(const unify::unification& unf) {
  matched_tags out;
  // Only pairs whose source and target are both view atoms give a tag pair; pairs of data atoms
  // are skipped.
  for (const auto& [src, tgt] : unf.source_target_pairs) {
    const auto* s = std::get_if<cast::HView>(&src);
    const auto* t = std::get_if<cast::HView>(&tgt);
    if (s && t) out.emplace_back(s->vf->tag, t->vf->tag);
  }
  return out;
}

rule_hypothesis mk_rule_hypothesis(const hypothesis& hp, const unify::unification& unf,
                                   const std::vector<infer_assumption>& iassums) {
  // The unmatched residue atoms are joined into one heap by mk_hstar_hatoms.
  return {hp,
          unf.correct_ssts,
          cast::mk_hstar_hatoms(unf.residue),
          iassums,
          heuristic_source::Human,
          mk_matched_tags(unf)};
}

rule_theorem mk_rule_theorem(const theorem& th, const unify::unification& unf, bool left) {
  return {th,
          left,
          unf.correct_ssts,
          static_cast<int64_t>(unf.correct_ssts.size()),
          cast::mk_hstar_hatoms(unf.residue),
          heuristic_source::Human,
          mk_matched_tags(unf)};
}

rule_excl_mid mk_rule_excl_mid(const pure_form& cond, const std::vector<rule>& seeds,
                               std::optional<int64_t> based_hypo) {
  std::vector<excl_mid_case> cases;
  // A single lemma seed means exactly one seed, and that seed is a Hypo or a Theorem.
  bool single_lemma = seeds.size() == 1 && (kind_of(seeds.front()) == rule_kind::Hypo ||
                                            kind_of(seeds.front()) == rule_kind::Theorem);
  // The first case assumes cond with all the seeds. With a single lemma seed the negated case gets
  // no seeds and is marked unplanned; otherwise it reuses the same seeds and stays planned.
  cases.push_back({cond, seeds, false});
  if (single_lemma)
    cases.push_back({cast::mk_pneg(cond), {}, true});
  else
    cases.push_back({cast::mk_pneg(cond), seeds, false});

  excl_mid_seed seed;
  // Seeds of other kinds stay in the cases but go into none of the three seed lists.
  for (const rule& r : seeds) {
    if (auto* vr = cast::as<rule_view_right>(r))
      seed.view_right_seeds.push_back(*vr);
    else if (auto* h = cast::as<rule_hypothesis>(r))
      seed.hypo_seeds.push_back(*h);
    else if (auto* t = cast::as<rule_theorem>(r))
      seed.theorem_seeds.push_back(*t);
  }
  return {cond, std::move(seed), std::move(cases), based_hypo, heuristic_source::Human};
}

rule_gen_left mk_rule_gen_left(const formula& lhs, bool weaken_pure,
                               std::optional<int64_t> backjump, std::optional<int64_t> based_hypo) {
  // The record stores based_hypo before backjump, the reverse of the parameter order.
  return {lhs, weaken_pure, based_hypo, backjump};
}

rule_pure_entail mk_rule_pure_entail(const pure_form& lhs, const pure_form& rhs, mvl status) {
  return {lhs, rhs, status};
}

rule_infer_relation mk_rule_infer_relation(const formula& lhs, const formula& rhs,
                                           const std::vector<heap_atom>& consumed,
                                           const infer_assumption& assumption) {
  return {lhs, rhs, consumed, assumption};
}

rule_infer_relation mk_rule_infer_relation_false(const formula& lhs,
                                                 const std::vector<heap_atom>& consumed,
                                                 const infer_assumption& assumption) {
  // The right side is the pure formula false.
  return {lhs, cast::mk_fpure(cast::mk_bconst(false)), consumed, assumption};
}

rule_infer_entail mk_rule_infer_entail(const goal& g, const std::vector<cast::rel_defn>& relations,
                                       const cast::entailment& ent) {
  return {g, relations, ent};
}

rule_equal_left mk_rule_equal_left(const formula& lhs) {
  return {lhs};
}
rule_exists_left mk_rule_exists_left(const formula& lhs) {
  return {lhs};
}
rule_exists_right mk_rule_exists_right(const formula& rhs) {
  return {rhs};
}
rule_emp_left mk_rule_emp_left(const formula& lhs) {
  return {lhs};
}
rule_emp_right mk_rule_emp_right(const formula& rhs) {
  return {rhs};
}
rule_false_left mk_rule_false_left(const formula& lhs) {
  return {lhs};
}
rule_drop_left mk_rule_drop_left(const formula& lhs, const pure_form& dropped) {
  return {lhs, dropped};
}
rule_drop_right mk_rule_drop_right(const formula& rhs, const pure_form& dropped) {
  return {rhs, dropped};
}
rule_unfold_relation mk_rule_unfold_relation(const std::vector<cast::rform>& lhs_rforms,
                                             const std::vector<cast::rform>& rhs_rforms) {
  return {lhs_rforms, rhs_rforms};
}

bool is_rule_trivial(const rule& r) {
  // With the global check off, no rule is trivial.
  if (!globals::trivial_rule_check) return false;
  switch (kind_of(r)) {
    case rule_kind::StarData:
      // kind_of has already matched the kind, so std::get finds this alternative.
      return std::get<rule_star_data>(r->v).trivial;
    case rule_kind::StarView:
      return std::get<rule_star_view>(r->v).trivial;
    case rule_kind::ViewLeft:
      return std::get<rule_view_left>(r->v).trivial;
    case rule_kind::ViewRight:
      return std::get<rule_view_right>(r->v).trivial;
    // The normalisations, PureEntail and UnfoldRelation are always trivial. Induction, Hypo,
    // Theorem, ExclMid, GenLeft, FalseLeft and the infer kinds never are.
    case rule_kind::PureEntail:
    case rule_kind::EqualLeft:
    case rule_kind::ExistsLeft:
    case rule_kind::ExistsRight:
    case rule_kind::EmpLeft:
    case rule_kind::EmpRight:
    case rule_kind::DropLeft:
    case rule_kind::DropRight:
    case rule_kind::UnfoldRelation:
      return true;
    default:
      return false;
  }
}

bool is_unplanned_excl_mid_case(const excl_mid_case& c) {
  return c.unplanned;
}

bool is_rule_handle_heap_atom(const rule& r) {
  // Relies on the declaration order of rule_kind: every kind declared up to and including Theorem
  // counts.
  return kind_of(r) <= rule_kind::Theorem;
}

bool is_excl_mid_seed_rule_hypo(const rule_excl_mid& r) {
  return !r.seed.hypo_seeds.empty();
}

bool is_excl_mid_seed_rule_view_right(const rule_excl_mid& r) {
  return !r.seed.view_right_seeds.empty();
}

meta_rule get_meta_rule(const rule& r) {
  // Unlike is_rule_normalization and is_rule_axiom, this maps FalseLeft to MrAxiom and maps
  // DropLeft and UnfoldRelation to MrNormalize. GenLeft and the infer kinds fall through to
  // MrUnknown.
  switch (kind_of(r)) {
    case rule_kind::StarData:
      return meta_rule::MrStarData;
    case rule_kind::StarView:
      return meta_rule::MrStarView;
    case rule_kind::ViewLeft:
      return meta_rule::MrViewLeft;
    case rule_kind::ViewRight:
      return meta_rule::MrViewRight;
    case rule_kind::Induction:
      return meta_rule::MrInduction;
    case rule_kind::Hypo:
      return meta_rule::MrHypothesis;
    case rule_kind::Theorem:
      return meta_rule::MrTheorem;
    case rule_kind::ExclMid:
      return meta_rule::MrExclMid;
    case rule_kind::PureEntail:
    case rule_kind::FalseLeft:
      return meta_rule::MrAxiom;
    case rule_kind::EqualLeft:
    case rule_kind::ExistsLeft:
    case rule_kind::ExistsRight:
    case rule_kind::EmpLeft:
    case rule_kind::EmpRight:
    case rule_kind::DropLeft:
    case rule_kind::DropRight:
    case rule_kind::UnfoldRelation:
      return meta_rule::MrNormalize;
    case rule_kind::GenLeft:
    case rule_kind::InferRel:
    case rule_kind::InferEnt:
      break;
  }
  return meta_rule::MrUnknown;
}

}  // namespace proof
