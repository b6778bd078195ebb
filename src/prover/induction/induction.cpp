#include "prover/induction/induction.h"

#include <algorithm>
#include <string>
#include <variant>

#include "core/cast/cast.h"
#include "core/debug.h"
#include "core/globals.h"
#include "infer/absorbed.h"
#include "proof/proof.h"
#include "prover/unify/unify.h"
#include "pure/normalize.h"
#include "pure/puretp.h"

namespace induction {

namespace {

bool is_base(const cast::formula& f) {
  return cast::is<cast::FBase>(f);
}

bool has_views(const cast::formula& f) {
  return !cast::collect_view_form(f).empty();
}

// Two variables made equal on a side: such a goal is better served by
// substituting first than by an induction or a recorded lemma.
bool equates_vars(const cast::formula& f) {
  return !normalize::collect_substs_var_var_from_equal(f).empty();
}

bool has_emp_either(const cast::formula& a, const cast::formula& b) {
  return cast::has_emp_f(a) || cast::has_emp_f(b);
}

// Some points-to atom of `a` and some of `b` sit on the same root: the cell
// is meant to be matched, not reasoned about inductively.
bool share_data_root(const cast::formula& a, const cast::formula& b) {
  auto da = cast::collect_data_form(a);
  auto db = cast::collect_data_form(b);
  for (const auto& x : da)
    for (const auto& y : db)
      if (cast::eq_exp(x->root, y->root)) return true;
  return false;
}

// The first rule of a proof: the root's when it is an application, otherwise
// the rule of the first application among the root's attempts.
std::optional<proof::rule> first_rule_of(const proof::proof_tree& pt) {
  if (const auto* d = std::get_if<proof::PtDerive>(&pt->v)) return d->rule;
  const auto& s = std::get<proof::PtSearch>(pt->v);
  for (const proof::proof_tree& t : s.sub_trees)
    if (const auto* d = std::get_if<proof::PtDerive>(&t->v)) return d->rule;
  return std::nullopt;
}

// Rules that close or merely tidy a goal, or match and unfold without any
// induction: a proof that starts with one of them proves nothing a later goal
// could not prove again by the same step.
bool is_shallow_first_rule(const proof::rule& r) {
  using K = proof::rule_kind;
  switch (proof::kind_of(r)) {
    case K::PureEntail:
    case K::FalseLeft:
    case K::EqualLeft:
    case K::ExistsLeft:
    case K::ExistsRight:
    case K::EmpLeft:
    case K::EmpRight:
    case K::DropRight:
    case K::StarData:
    case K::StarView:
    case K::ViewLeft:
    case K::ViewRight:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::optional<cast::pure_form> analyze_fail_unf(globals::proof_mode, const cast::program&,
                                                const cast::formula& source,
                                                const cast::formula& target,
                                                const cast::formula& conclusion,
                                                const unify::unification& u) {
  auto pr_res = [](const std::optional<cast::pure_form>& r) {
    return r ? "Some " + cast::pr_pf(*r) : std::string("None");
  };
  return debug::trace_3(
      "analyze_fail_unf", cast::pr_f, cast::pr_f, unify::pr_unf, pr_res, source, target, u,
      [&]() -> std::optional<cast::pure_form> {
        cast::formula s1 = cast::subst_f(u.correct_ssts, source);
        if (!is_base(s1) || !is_base(target)) return std::nullopt;
        // Only the source's own variables that no binding fixed may be
        // chosen freely. A variable of the goal, on either side, is the
        // goal's: the condition must hold for its value, or a case split on
        // the condition would let the source be applied where it does not.
        cast::vars qvs;
        const cast::vars goal_vars = cast::union_vs(cast::fv(target), cast::fv(conclusion));
        for (const cast::var& v : cast::fv(source)) {
          bool bound = false;
          for (const auto& b : u.correct_ssts) bound = bound || cast::eq_var(b.first, v);
          if (!bound && !cast::mem_vs(v, goal_vars)) qvs.push_back(v);
        }
        qvs = cast::intersect_vs(cast::fv(s1), qvs);
        cast::pure_form closed = cast::mk_pexists(qvs, cast::extract_pf(s1));
        cast::pure_form pushed = normalize::push_qvars_inward_pf(closed);
        cast::pure_form tpf = cast::extract_pf(target);
        std::vector<cast::pure_form> missing;
        for (const cast::pure_form& c : cast::collect_pure_conjuncts_pf(pushed))
          if (puretp::check_imply_slice_lhs(tpf, c) != globals::mvl::MvlTrue) missing.push_back(c);
        cast::pure_form mc = normalize::simplify_all_pf(cast::mk_pconj(missing));
        if (puretp::check_sat(mc) == globals::mvl::MvlFalse) return std::nullopt;
        return mc;
      });
}

bool check_decrease_trace(const proof::trace_list& trace) {
  for (const proof::trace_item& it : trace) {
    if (proof::kind_of(it.rule) == proof::rule_kind::StarData) return true;
    if (proof::kind_of(it.rule) == proof::rule_kind::Induction) return false;
  }
  return false;
}

bool check_decreasing_condition(const globals::strategy& strategy, const proof::goal& g,
                                const unify::unification& u) {
  if (strategy.mutual_induction) return true;
  for (const cast::heap_atom& a : u.residue)
    if (cast::is_hatom_df(a)) return true;
  return check_decrease_trace(g->trace);
}

bool check_potential_hypothesis(const proof::prover_state&, const proof::goal& g) {
  return infer_failures::absorbing(
      "check_potential_hypothesis",
      [&] {
        if (!is_base(g->lhs)) return false;
        if (g->mode == globals::proof_mode::ProveUnsat) return true;
        if (!has_views(g->lhs)) return false;
        if (has_emp_either(g->lhs, g->rhs)) return false;
        if (share_data_root(g->rhs, g->lhs)) return false;
        if (equates_vars(g->lhs)) return false;
        return true;
      },
      [] { return false; });
}

bool check_potential_mutual_hypothesis(const proof::prover_state&, const proof::goal& g) {
  return infer_failures::absorbing(
      "check_potential_mutual_hypothesis",
      [&] {
        if (!is_base(g->lhs)) return false;
        if (!has_views(g->lhs)) return false;
        if (has_emp_either(g->lhs, g->rhs)) return false;
        if (cast::collect_hatom(g->lhs).size() < cast::collect_hatom(g->rhs).size()) return false;
        if (cast::check_syntax_equiv(g->lhs, g->rhs)) return false;
        return true;
      },
      [] { return false; });
}

bool check_potential_mutual_lemma(const proof::prover_state& ps, const cast::lemma& lm,
                                  const proof::proof_tree& pt) {
  const cast::formula& ll = lm.lm_lhs;
  const cast::formula& lr = lm.lm_rhs;
  auto mutual_theorems = std::count_if(ps.theorems.begin(), ps.theorems.end(),
                                       [](const proof::theorem& t) {
                                         return t.origin == cast::lemma_origin::MutualInduction;
                                       });
  if (mutual_theorems >= globals::induction_size_limit) return false;
  // Most proved goals have no instance on the left: asked first, since the
  // falsity test compares every cell's address.
  if (!is_base(ll) || !has_views(ll) || cast::is_false_f(ll)) return false;
  std::vector<std::string> lnames, rnames;
  for (const auto& v : cast::collect_view_form(ll)) lnames.push_back(v->name);
  for (const auto& v : cast::collect_view_form(lr)) rnames.push_back(v->name);
  bool same_preds = globals::subset_ss(lnames, rnames);
  if (auto r = first_rule_of(pt); r && is_shallow_first_rule(*r) && same_preds) return false;
  if (equates_vars(ll)) return false;
  if (has_emp_either(ll, lr)) return false;
  if (share_data_root(ll, lr)) return false;
  std::string lname = cast::create_formula_name(ll);
  std::string rname = cast::create_formula_name(lr);
  for (const proof::theorem& t : ps.theorems)
    if (t.lhs_name == lname && t.rhs_name == rname) return false;
  if (same_preds && !proof::check_good_inductive_ptree(pt)) return false;
  return true;
}

bool check_potential_counter_theorem(const proof::counter_theorem& ct) {
  const cast::formula& cl = ct.lhs;
  const cast::formula& cr = ct.rhs;
  if (!is_base(cl) || !has_views(cl) || cast::is_false_f(cl)) return false;
  if (equates_vars(cl)) return false;
  if (has_emp_either(cl, cr)) return false;
  if (share_data_root(cl, cr)) return false;
  return true;
}

}  // namespace induction
