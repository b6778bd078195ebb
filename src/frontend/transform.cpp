/*
 * Translates a parsed input program (iast) into the core program (cast). Each formula goes through
 * trans_form_aux and trans_form_x, which return a form_result carrying exactly one of three
 * shapes: a full formula, a heap part or a pure part. Each connective checks the shapes it gets
 * and combines them, and trans_formula and trans_form_pure then turn the final shape into what
 * their caller needs. trans_prog drives the whole run: predicate definitions split into views and
 * relations, then commands, lemmas and data definitions. The state shared with other code is the
 * entailment id counter taken by trans_entail and debug::trace, which changes how quantifier
 * chains are walked.
 */
#include "frontend/transform.h"

#include <type_traits>
#include <utility>
#include <vector>

#include "core/cast/builders.h"
#include "core/cast/formula_ops.h"
#include "core/cast/printers.h"
#include "core/cast/traverse.h"
#include "core/debug.h"
#include "core/globals.h"
#include "core/visit.h"
#include "frontend/iast_ops.h"
#include "frontend/syntax/iast_print.h"

namespace transform {

namespace {

// Reports the whole offending input formula rather than the sub-formula whose shape was wrong.
[[noreturn]] void fail_not_sh(const iast::formula& f) {
  globals::error("trans_form_aux: not a symbolic-heap formula: " + iast::pr_f(f));
}

// The three builders each fill one field and leave the other two empty, so every form_result made
// in this file has exactly one shape set.
form_result mk_form(cast::formula f) {
  return form_result{std::move(f), std::nullopt, std::nullopt};
}
form_result mk_heap(cast::heap_form h) {
  return form_result{std::nullopt, std::move(h), std::nullopt};
}
form_result mk_pure(cast::pure_form p) {
  return form_result{std::nullopt, std::nullopt, std::move(p)};
}

std::vector<cast::exp> trans_exps(const std::vector<iast::exp>& es) {
  std::vector<cast::exp> r;
  r.reserve(es.size());
  for (const auto& e : es) r.push_back(trans_exp(e));
  return r;
}

// v in front of the variables of an existing quantifier of the same kind: the
// nested quantifiers become one, the outer variable first.
template <class Q>
std::vector<globals::var> prepend(const globals::var& v, const Q& q) {
  // Example: v = x and q.vars = [y, z] give [x, y, z], so the outer variable comes first.
  std::vector<globals::var> vs;
  vs.reserve(q.vars.size() + 1);
  vs.push_back(v);
  vs.insert(vs.end(), q.vars.begin(), q.vars.end());
  return vs;
}

// Forall and Exists: FQ/PQ the raw quantifier nodes, the builders for the
// other shapes.
template <class FQ, class PQ, class FBuild, class PBuild>
form_result trans_quantifier(const globals::var& v, const form_result& body, const globals::pos& p,
                             FBuild mk_fq, PBuild mk_pq) {
  // A full formula gains an outer quantifier of the same kind by merging into it; any other top
  // gets a new one-variable quantifier.
  if (body.form) {
    if (const auto* q = cast::as<FQ>(*body.form))
      return mk_form(
          std::make_shared<const cast::formula_node>(FQ{prepend(v, *q), q->body, q->pos}));
    return mk_form(mk_fq(std::vector<globals::var>{v}, *body.form, p));
  }
  // A heap part cannot carry a quantifier itself, so it is wrapped as a formula at p first, and
  // the result is a full formula, not a heap.
  if (body.heap)
    return mk_form(mk_fq(std::vector<globals::var>{v}, cast::mk_fheap(*body.heap, p), p));
  // Reached only when both form and heap are empty, so the pure field is present; a pure body
  // stays pure under the quantifier.
  if (const auto* q = cast::as<PQ>(*body.pure))
    return mk_pure(
        std::make_shared<const cast::pure_form_node>(PQ{prepend(v, *q), q->body, q->pos}));
  return mk_pure(mk_pq(std::vector<globals::var>{v}, *body.pure, p));
}

form_result trans_forall(const globals::var& v, const form_result& g, const globals::pos& p) {
  return trans_quantifier<cast::FForall, cast::PForall>(
      v, g, p,
      [](const std::vector<globals::var>& vs, const cast::formula& b, const globals::pos& q) {
        return cast::mk_fforall(vs, b, q);
      },
      [](const std::vector<globals::var>& vs, const cast::pure_form& b, const globals::pos& q) {
        return cast::mk_pforall(vs, b, q);
      });
}

form_result trans_exists(const globals::var& v, const form_result& g, const globals::pos& p) {
  return trans_quantifier<cast::FExists, cast::PExists>(
      v, g, p,
      [](const std::vector<globals::var>& vs, const cast::formula& b, const globals::pos& q) {
        return cast::mk_fexists(vs, b, q);
      },
      [](const std::vector<globals::var>& vs, const cast::pure_form& b, const globals::pos& q) {
        return cast::mk_pexists(vs, b, q);
      });
}

// Whether the top of r is a quantifier of the kind of `forall`, of the
// formula or of the pure formula.
bool tops_with(const form_result& r, bool forall) {
  // A heap part never has a quantifier at its top, so it gives false.
  if (r.form)
    return forall ? cast::as<cast::FForall>(*r.form) != nullptr
                  : cast::as<cast::FExists>(*r.form) != nullptr;
  if (r.pure)
    return forall ? cast::as<cast::PForall>(*r.pure) != nullptr
                  : cast::as<cast::PExists>(*r.pure) != nullptr;
  return false;
}

// The variables of `outer` (innermost first) put in front of those of the
// quantifier at the top of r, which tops_with has found.
template <class FQ, class PQ>
form_result prepend_all(const form_result& r, const std::vector<globals::var>& outer) {
  // outer is gathered from the inside out, so it is reversed here: pending [b, a] on top of a
  // quantifier over [c] gives [a, b, c].
  auto merged = [&](const auto& q) {
    std::vector<globals::var> vs(outer.rbegin(), outer.rend());
    vs.insert(vs.end(), q.vars.begin(), q.vars.end());
    return vs;
  };
  if (r.form) {
    // Not checked for null: the caller runs tops_with first, which found an FQ or PQ at the top.
    const auto* q = cast::as<FQ>(*r.form);
    return mk_form(std::make_shared<const cast::formula_node>(FQ{merged(*q), q->body, q->pos}));
  }
  const auto* q = cast::as<PQ>(*r.pure);
  return mk_pure(std::make_shared<const cast::pure_form_node>(PQ{merged(*q), q->body, q->pos}));
}

form_result trans_form_x(const iast::program& prog, const iast::formula& f);

// A chain of quantifiers, translated as the nested steps would do it one by
// one (the body first, then each quantifier from the inside out), but in a
// loop and with each run of quantifiers of one kind merged in one go:
// normalisation makes chains as long as the number of anonymous variables.
// With tracing on, every step goes through the traced translation.
form_result trans_quantifier_chain(const iast::program& prog, const iast::formula& f) {
  // Precondition: f is a Forall or Exists node, otherwise std::get on the first pass throws.
  std::vector<iast::formula> chain;
  iast::formula cur = f;
  // With tracing off, this follows the whole chain down to the first node that is not a
  // quantifier. With tracing on, it takes one node only, and the body, which may itself be a
  // quantifier, is translated by the traced recursive call below.
  do {
    chain.push_back(cur);
    if (const auto* fa = std::get_if<iast::Forall>(&cur->v)) {
      cur = fa->body;
    } else {
      cur = std::get<iast::Exists>(cur->v).body;
    }
  } while (!debug::trace && (std::holds_alternative<iast::Forall>(cur->v) ||
                             std::holds_alternative<iast::Exists>(cur->v)));
  form_result r = trans_form_aux(prog, cur);
  // Variables held back until the run of one kind ends, so the top quantifier is rebuilt once per
  // run instead of once per variable.
  std::vector<globals::var> pending;  // to go in front of the top quantifier
  bool pending_forall = false;
  auto flush = [&] {
    if (pending.empty()) return;
    r = pending_forall ? prepend_all<cast::FForall, cast::PForall>(r, pending)
                       : prepend_all<cast::FExists, cast::PExists>(r, pending);
    pending.clear();
  };
  // Walks from the innermost quantifier outwards. Trace for forall a. forall b. forall c. P with P
  // pure and not quantified: c makes a new PForall [c]; b finds a forall at the top and starts
  // pending [b]; a joins it as [b, a]; the last flush gives PForall [a, b, c].
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const auto* fa = std::get_if<iast::Forall>(&(*it)->v);
    const bool forall = fa != nullptr;
    const globals::var& v = forall ? fa->v : std::get<iast::Exists>((*it)->v).v;
    // Same kind as the run being gathered: only record the variable.
    if (!pending.empty() && pending_forall == forall) {
      pending.push_back(v);
      continue;
    }
    // A change of kind ends the current run. After the flush the top is that run's quantifier, so
    // tops_with is false for the new kind.
    flush();
    if (tops_with(r, forall)) {
      pending.push_back(v);
      pending_forall = forall;
      continue;
    }
    // Nothing to merge with, so a one-variable quantifier is built here. A later variable of the
    // same kind then sees it through tops_with.
    r = forall ? trans_forall(v, r, iast::pos_of_f(*it)) : trans_exists(v, r, iast::pos_of_f(*it));
  }
  flush();
  return r;
}

form_result trans_form_x(const iast::program& prog, const iast::formula& f) {
  const globals::pos& p = iast::pos_of_f(f);
  return std::visit(
      [&](const auto& n) -> form_result {
        using T = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<T, iast::BVar>) {
          globals::error("trans_form_aux: handle BVar later: " + iast::pr_f(f));
        } else if constexpr (std::is_same_v<T, iast::BConst>) {
          // Boolean constants and relations between expressions are always pure parts.
          return mk_pure(cast::mk_bconst(n.value, p));
        } else if constexpr (std::is_same_v<T, iast::BinRel>) {
          // The right operand is translated before the left one. The same order is used for Conj,
          // BinOp, entailments, lemmas and ProcessTwo.
          cast::exp e2 = trans_exp(n.right);
          cast::exp e1 = trans_exp(n.left);
          return mk_pure(cast::mk_bin_rel(trans_bin_rel(n.rel), e1, e2, p, true));
        } else if constexpr (std::is_same_v<T, iast::Neg>) {
          // Negation applies only to pure parts; a heap or a full formula under it stops with an
          // error.
          form_result g = trans_form_aux(prog, n.f);
          if (!g.pure) fail_not_sh(f);
          return mk_pure(cast::mk_pneg(*g.pure, p));
        } else if constexpr (std::is_same_v<T, iast::Conj>) {
          // The right conjunct must be pure, while the left one sets the shape of the result.
          form_result g2 = trans_form_aux(prog, n.right);
          if (!g2.pure) fail_not_sh(f);
          form_result g1 = trans_form_aux(prog, n.left);
          // A full formula on the left is accepted only as a base formula: its pure part is
          // conjoined with the right side and its heap part is kept. Any quantified formula stops
          // with an error.
          if (g1.form) {
            const auto* b = cast::as<cast::FBase>(*g1.form);
            if (b == nullptr) fail_not_sh(f);
            return mk_form(cast::mk_fbase(b->hf, cast::mk_pconj({b->pf, *g2.pure}, p), p));
          }
          // A heap on the left and a pure part on the right become one base formula.
          if (g1.heap) return mk_form(cast::mk_fbase(*g1.heap, *g2.pure, p));
          return mk_pure(cast::mk_pconj({*g1.pure, *g2.pure}, p));
        } else if constexpr (std::is_same_v<T, iast::Disj>) {
          // Disjunction is allowed only between two pure parts, and both sides are translated
          // before the check.
          form_result g1 = trans_form_aux(prog, n.left);
          form_result g2 = trans_form_aux(prog, n.right);
          if (!g1.pure || !g2.pure) fail_not_sh(f);
          return mk_pure(cast::mk_pdisj({*g1.pure, *g2.pure}, p));
        } else if constexpr (std::is_same_v<T, iast::Emp>) {
          return mk_heap(cast::mk_hemp(p));
        } else if constexpr (std::is_same_v<T, iast::Data>) {
          return mk_heap(trans_form_data(n.df));
        } else if constexpr (std::is_same_v<T, iast::Dataf>) {
          globals::error("trans_form_aux: not expect Dataf");
        } else if constexpr (std::is_same_v<T, iast::Pred>) {
          // Whether a predicate use becomes a heap or a pure part depends on its definition, as
          // trans_form_pred decides.
          pred_result r = trans_form_pred(prog, n.pf);
          if (const auto* h = std::get_if<cast::heap_form>(&r)) return mk_heap(*h);
          return mk_pure(std::get<cast::pure_form>(r));
        } else if constexpr (std::is_same_v<T, iast::Star>) {
          // Separating conjunction and wand take heaps on both sides. A pure or full formula on
          // either side stops with an error.
          form_result g1 = trans_form_aux(prog, n.left);
          form_result g2 = trans_form_aux(prog, n.right);
          if (!g1.heap || !g2.heap)
            globals::error("trans_form_aux_star: not a symbolic-heap formula: " + iast::pr_f(f));
          return mk_heap(cast::mk_hstar(*g1.heap, *g2.heap, p));
        } else if constexpr (std::is_same_v<T, iast::Wand>) {
          form_result g1 = trans_form_aux(prog, n.left);
          form_result g2 = trans_form_aux(prog, n.right);
          if (!g1.heap || !g2.heap) fail_not_sh(f);
          return mk_heap(cast::mk_hwand(*g1.heap, *g2.heap, p));
        } else {
          // Every other alternative of the variant is a quantifier; the chain walker handles the
          // node together with any quantifiers nested directly under it.
          static_assert(std::is_same_v<T, iast::Forall> || std::is_same_v<T, iast::Exists>);
          return trans_quantifier_chain(prog, f);
        }
      },
      f->v);
}

std::string pr_heap(const cast::heap_form& h) {
  return cast::pr_heap_form(h);
}
std::string pr_pure(const cast::pure_form& p) {
  return cast::pr_pure_form(p);
}
std::string pr_cformula(const cast::formula& f) {
  return cast::pr_formula(f);
}

}  // namespace

// Prints all three fields, with the empty ones through lib::pr_opt; this is the result printer
// used when tracing trans_form_aux.
std::string pr_res(const form_result& r) {
  return "(Form: " + lib::pr_opt(pr_cformula, r.form) + "; " +
         "Heap: " + lib::pr_opt(pr_heap, r.heap) + "; " + "Pure: " + lib::pr_opt(pr_pure, r.pure) +
         ")";
}

std::string pr_pred_form(const pred_result& r) {
  if (const auto* h = std::get_if<cast::heap_form>(&r)) return cast::pr_heap_form(*h);
  return cast::pr_pure_form(std::get<cast::pure_form>(r));
}

// Div and any value not listed in the switch map to Div.
cast::bin_op trans_bin_op(iast::bin_op op) {
  switch (op) {
    case iast::bin_op::Add:
      return cast::bin_op::Add;
    case iast::bin_op::Sub:
      return cast::bin_op::Sub;
    case iast::bin_op::Mul:
      return cast::bin_op::Mul;
    case iast::bin_op::Div:
      break;
  }
  return cast::bin_op::Div;
}

// Ne and any value not listed in the switch map to Ne.
cast::bin_rel trans_bin_rel(iast::bin_rel rel) {
  switch (rel) {
    case iast::bin_rel::Lt:
      return cast::bin_rel::Lt;
    case iast::bin_rel::Le:
      return cast::bin_rel::Le;
    case iast::bin_rel::Gt:
      return cast::bin_rel::Gt;
    case iast::bin_rel::Ge:
      return cast::bin_rel::Ge;
    case iast::bin_rel::Eq:
      return cast::bin_rel::Eq;
    case iast::bin_rel::Ne:
      break;
  }
  return cast::bin_rel::Ne;
}

// Abs and any value not listed in the switch map to Abs.
cast::func trans_func(iast::func f) {
  switch (f) {
    case iast::func::Max:
      return cast::func::Max;
    case iast::func::Min:
      return cast::func::Min;
    case iast::func::Abs:
      break;
  }
  return cast::func::Abs;
}

// Expression translation keeps each node's own position and does not trace.
cast::exp trans_exp(const iast::exp& e) {
  return std::visit(
      [&](const auto& n) -> cast::exp {
        using T = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<T, iast::NullConst>) {
          return cast::mk_null(n.pos);
        } else if constexpr (std::is_same_v<T, iast::Var>) {
          return cast::mk_exp_var(trans_var(n.v), n.pos);
        } else if constexpr (std::is_same_v<T, iast::IConst>) {
          return cast::mk_iconst(n.value, n.pos);
        } else if constexpr (std::is_same_v<T, iast::Func>) {
          return cast::mk_func(trans_func(n.fn), trans_exps(n.args), n.pos);
        } else {
          static_assert(lib::is_one_of<T, iast::BinOp>);
          cast::exp r = trans_exp(n.right);
          cast::exp l = trans_exp(n.left);
          return cast::mk_bin_op(trans_bin_op(n.op), l, r, n.pos);
        }
      },
      e->v);
}

// Every recursive formula step goes through this wrapper, so each nested translation appears in
// the trace with its input and result.
form_result trans_form_aux(const iast::program& prog, const iast::formula& f) {
  return debug::trace_1("trans_form_aux", iast::pr_f, pr_res, f,
                        [&] { return trans_form_x(prog, f); });
}

// A data atom becomes a heap part with one data atom and no predicate atoms.
cast::heap_form trans_form_data(const iast::data_form& df) {
  cast::exp root = trans_exp(df.root);
  std::vector<cast::exp> args = trans_exps(df.args);
  cast::data_form atom = cast::mk_data_form(root, df.name, std::move(args), df.pos);
  return cast::mk_hform({atom}, {}, df.pos);
}

pred_result trans_form_pred(const iast::program& prog, const iast::pred_form& pf) {
  // The definition is looked up by name in the input program, so this works on predicates defined
  // anywhere in it, even those translated later.
  const iast::pred_defn& d = iast::find_pred_defn(prog.prog_pred_defns, pf.name);
  std::vector<cast::exp> args = trans_exps(pf.args);
  // A VrtSelf definition gives a heap part with one predicate atom; any other kind gives a pure
  // relation atom.
  if (d.pd_recur_type == iast::view_recur_type::VrtSelf)
    return cast::mk_hform({}, {cast::mk_view_form(pf.name, std::move(args), pf.pos)}, pf.pos);
  return cast::mk_prel(cast::mk_rform(pf.name, std::move(args), pf.pos));
}

// Whatever shape the translation returns becomes a full formula, and heap or pure parts are
// wrapped at f's position.
cast::formula trans_formula(const iast::program& prog, const iast::formula& f) {
  return debug::trace_1("trans_formula", iast::pr_f, pr_cformula, f, [&]() -> cast::formula {
    form_result r = trans_form_aux(prog, f);
    if (r.form) return *r.form;
    const globals::pos& p = iast::pos_of_f(f);
    if (r.heap) return cast::mk_fheap(*r.heap, p);
    return cast::mk_fpure(*r.pure, p);
  });
}

// Used where only a pure part is allowed; a heap or a full formula stops with an error.
cast::pure_form trans_form_pure(const iast::program& prog, const iast::formula& f) {
  return debug::trace_1("trans_form_pure", iast::pr_f, pr_pure, f, [&]() -> cast::pure_form {
    form_result r = trans_form_aux(prog, f);
    if (!r.pure) globals::error("trans_formula: not a pure formula: " + iast::pr_f(f));
    return *r.pure;
  });
}

cast::data_defn trans_data_defn(const iast::data_defn& d) {
  return cast::data_defn{d.dd_name, d.dd_fields, d.dd_pos};
}

cast::pred_defn trans_pred_defn(const iast::program& prog, const iast::pred_defn& d) {
  return debug::trace_1(
      "trans_pred_defn", iast::pr_pd, cast::pr_pred_defn, d, [&]() -> cast::pred_defn {
        // With no cases, the definition becomes a relation with an unknown body.
        if (!d.pd_cases)
          return cast::PredRel{
              cast::rel_defn{d.pd_name, d.pd_params, cast::RelUnknown{}, d.pd_pos}};
        bool has_heap = false;
        // A case counts as having heap when collect_predicates finds anything in it. One such case
        // is enough to make the whole definition a view.
        for (const auto& c : *d.pd_cases)
          if (!iast::collect_predicates(c).empty()) has_heap = true;
        std::vector<cast::formula> cases;
        cases.reserve(d.pd_cases->size());
        for (const auto& c : *d.pd_cases) cases.push_back(trans_formula(prog, c));
        std::optional<cast::pure_form> inv;
        // The invariant is translated in both branches, so a non-pure invariant stops with an
        // error even where the definition becomes a relation that does not use it.
        if (d.pd_invariant) inv = trans_form_pure(prog, *d.pd_invariant);
        // No heap in any case: the relation's body is the disjunction of the pure parts of all
        // cases, without a position.
        if (!has_heap) {
          std::vector<cast::pure_form> pfs;
          pfs.reserve(cases.size());
          for (const auto& c : cases) pfs.push_back(cast::extract_pf(c));
          return cast::PredRel{cast::rel_defn{
              d.pd_name, d.pd_params, cast::RelKnown{cast::mk_pdisj(pfs, globals::no_pos())},
              globals::no_pos()}};
        }
        cast::view_defn vd;
        vd.vd_name = d.pd_name;
        vd.vd_params = d.pd_params;
        // The cases keep the input order and are moved out of cases, which is not used after this.
        for (auto& c : cases) vd.vd_cases.push_back(cast::view_defn_case{-1, std::move(c), true});
        vd.vd_invariant.inv_user = std::move(inv);
        vd.vd_pos = d.pd_pos;
        return cast::PredView{std::move(vd)};
      });
}

// Each call takes a new entailment id, so the same input entailment translated twice gets two ids.
cast::entailment trans_entail(const iast::program& prog, const iast::entailment& e) {
  cast::formula rhs = trans_formula(prog, e.ent_rhs);
  cast::formula lhs = trans_formula(prog, e.ent_lhs);
  int64_t id = globals::new_entail_id();
  return cast::entailment{id, std::move(lhs), std::move(rhs), e.ent_mode, e.ent_pos};
}

cast::lemma trans_lemma(const iast::program& prog, const iast::lemma& l) {
  cast::formula rhs = trans_formula(prog, l.lm_rhs);
  cast::formula lhs = trans_formula(prog, l.lm_lhs);
  return cast::lemma{l.lm_name,      cast::lemma_origin::Input, l.lm_unsafe, l.lm_inferred,
                     std::move(lhs), std::move(rhs),            l.lm_pos};
}

// A result that is not an MvlResult is read as a BoolResult.
cast::result trans_result(const iast::result& r) {
  if (const auto* m = std::get_if<iast::MvlResult>(&r)) return cast::MvlResult{m->value};
  return cast::BoolResult{std::get<iast::BoolResult>(r).value};
}

cast::command trans_command(const iast::program& prog, const iast::command& c) {
  return std::visit(
      [&](const auto& n) -> cast::command {
        using T = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<T, iast::CheckEntail>) {
          return cast::CheckEntail{trans_entail(prog, n.ent)};
        } else if constexpr (std::is_same_v<T, iast::CheckSat>) {
          return cast::CheckSat{trans_formula(prog, n.f), n.solver};
        } else if constexpr (std::is_same_v<T, iast::InferEntail>) {
          return cast::InferEntail{trans_entail(prog, n.ent)};
        } else if constexpr (std::is_same_v<T, iast::InferRels>) {
          std::vector<cast::pure_entail> pents;
          pents.reserve(n.ents.size());
          for (const auto& e : n.ents) {
            cast::entailment ce = trans_entail(prog, e);
            // Each entailment of an InferRels must translate to a pure one. Its id is taken before
            // this check, and the pure sides are then rebuilt as a pure entailment without a
            // position.
            if (!cast::is_pure_entail(ce))
              globals::herror(
                  "inferrels: expect pure entailments: ",
                  [](const cast::entailment& x) { return cast::pr_entailment(x); }, ce);
            cast::pure_form lhs = cast::extract_pf(ce.ent_lhs);
            cast::pure_form rhs = cast::extract_pf(ce.ent_rhs);
            pents.push_back(cast::mk_pure_entail(lhs, rhs, globals::no_pos()));
          }
          return cast::InferRels{n.kind, std::move(pents)};
        } else if constexpr (std::is_same_v<T, iast::InferLemma>) {
          return cast::InferLemma{trans_entail(prog, n.ent), n.kinds};
        } else if constexpr (std::is_same_v<T, iast::Expect>) {
          return cast::Expect{trans_result(n.res)};
        } else if constexpr (std::is_same_v<T, iast::Process>) {
          return cast::Process{trans_formula(prog, n.f)};
        } else {
          static_assert(lib::is_one_of<T, iast::ProcessTwo>);
          cast::formula f2 = trans_formula(prog, n.f2);
          cast::formula f1 = trans_formula(prog, n.f1);
          return cast::ProcessTwo{std::move(f1), std::move(f2)};
        }
      },
      c);
}

cast::program trans_prog(const iast::program& prog) {
  cast::program r;
  r.prog_name = prog.prog_name;
  // Views and relations keep their input order within each list. All definitions are translated
  // against the full input program, which is needed for predicate lookups.
  for (const auto& d : prog.prog_pred_defns) {
    cast::pred_defn pd = trans_pred_defn(prog, d);
    if (auto* v = std::get_if<cast::PredView>(&pd)) {
      r.prog_view_defns.push_back(std::move(v->vd));
    } else {
      r.prog_rel_defns.push_back(std::move(std::get<cast::PredRel>(pd).rd));
    }
  }
  // Commands, lemmas and data definitions are translated one to one, in input order.
  for (const auto& c : prog.prog_commands) r.prog_commands.push_back(trans_command(prog, c));
  for (const auto& l : prog.prog_lemmas) r.prog_lemmas.push_back(trans_lemma(prog, l));
  for (const auto& d : prog.prog_data_defns) r.prog_data_defns.push_back(trans_data_defn(d));
  r.prog_pos = prog.prog_pos;
  return r;
}

}  // namespace transform
