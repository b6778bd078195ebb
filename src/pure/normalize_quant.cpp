// Quantifier passes: pushing quantifiers inward, renaming shadowing bound
// variables, merging nested quantifiers, eliminating existential variables
// fixed by equalities, dropping unused bound variables, and stripping.
#include "core/cast/cast.h"
#include "core/debug.h"
#include "core/visit.h"
#include "pure/normalize.h"
#include "pure/normalize_raw.h"

namespace normalize {

using namespace cast;
namespace R = raw;

// ---- pushing quantifiers inward --------------------------------------------

static bool mentions(const pure_form& m, const vars& vs) {
  // True when any free variable of m is among vs.
  return intersected_vs(fv_pf(m), vs);
}

static void split_mentioning(const std::vector<pure_form>& ms, const vars& vs,
                             std::vector<pure_form>& with, std::vector<pure_form>& without) {
  for (const auto& m : ms) (mentions(m, vs) ? with : without).push_back(m);
}

static vars concat(const vars& a, const vars& b) {
  vars r = a;
  r.insert(r.end(), b.begin(), b.end());
  return r;
}

// Pushes a forall over an already processed body. Over a conjunction, each member gets its own
// forall at the member's position. Over a disjunction, members that mention none of vs move
// outside: `forall x. (P(x) \/ Q)` becomes `(forall x. P(x)) \/ Q`. Members that mention any of vs
// stay together under all of vs, and the quantifier disappears when no member mentions them. A
// directly nested forall is merged with duplicates removed, and pushing continues with the inner
// body and position.
static pure_form push_forall(const vars& vs, const pure_form& b, const pos& p) {
  if (auto* c = as<PConj>(b)) {
    std::vector<pure_form> ms;
    for (const auto& m : c->members) ms.push_back(R::pforall(vs, m, pos_of_pf(m)));
    return R::pconj(std::move(ms), c->pos);
  }
  if (auto* d = as<PDisj>(b)) {
    std::vector<pure_form> with, without;
    split_mentioning(d->members, vs, with, without);
    if (with.empty()) return R::pdisj(without, p);
    if (without.empty()) return R::pforall(vs, R::pdisj(with, p), p);
    std::vector<pure_form> ms{R::pforall(vs, R::pdisj(with, p), p)};
    ms.insert(ms.end(), without.begin(), without.end());
    return R::pdisj(std::move(ms), p);
  }
  if (auto* q = as<PForall>(b)) return push_forall(dedup_vs(concat(vs, q->vars)), q->body, q->pos);
  return R::pforall(vs, b, p);
}

// The dual of push_forall. Exists is distributed over disjunction members through mk_pexists, and
// over a conjunction the members that do not mention vs are moved outside. Nested exists are
// merged the same way.
static pure_form push_exists(const vars& vs, const pure_form& b, const pos& p) {
  if (auto* c = as<PConj>(b)) {
    std::vector<pure_form> with, without;
    split_mentioning(c->members, vs, with, without);
    if (with.empty()) return R::pconj(without, p);
    if (without.empty()) return R::pexists(vs, R::pconj(with, p), p);
    std::vector<pure_form> ms{R::pexists(vs, R::pconj(with, p), p)};
    ms.insert(ms.end(), without.begin(), without.end());
    return R::pconj(std::move(ms), p);
  }
  if (auto* d = as<PDisj>(b)) {
    std::vector<pure_form> ms;
    for (const auto& m : d->members) ms.push_back(mk_pexists(vs, m, pos_of_pf(m)));
    return R::pdisj(std::move(ms), d->pos);
  }
  if (auto* q = as<PExists>(b)) return push_exists(dedup_vs(concat(vs, q->vars)), q->body, q->pos);
  return mk_pexists(vs, b, p);
}

// Works bottom-up: children are pushed first, and then the quantifier is pushed over the result.
static pure_form push_pf(const pure_form& pf) {
  return std::visit(
      [&](const auto& n) -> pure_form {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, PNeg>) {
          return mk_pneg(push_pf(n.body), n.pos);
        } else if constexpr (std::is_same_v<N, PConj> || std::is_same_v<N, PDisj>) {
          std::vector<pure_form> ms;
          for (const auto& m : n.members) ms.push_back(push_pf(m));
          return std::make_shared<const pure_form_node>(N{std::move(ms), n.pos});
        } else if constexpr (std::is_same_v<N, PForall>) {
          return push_forall(n.vars, push_pf(n.body), n.pos);
        } else if constexpr (std::is_same_v<N, PExists>) {
          return push_exists(n.vars, push_pf(n.body), n.pos);
        } else {
          static_assert(lib::is_one_of<N, BConst, BinRel, PRel>);
          return pf;
        }
      },
      pf->v);
}

pure_form push_qvars_inward_pf(const pure_form& pf) {
  return debug::trace_1("push_qvars_inward_pf", R::ppf, R::ppf, pf, [&] { return push_pf(pf); });
}

// Handles heap-level quantifiers. Variables free in the heap part of the pushed body stay in an
// outer binder with the original position, and the rest go in an inner binder placed directly over
// the body. For example, with vars [x, y] and only x in the heap part, the result is `exists x.
// (exists y. body)`. The pure part of each base is pushed separately.
static formula push_f(const formula& f) {
  if (auto* b = as<FBase>(f)) return R::fbase(b->hf, push_qvars_inward_pf(b->pf), b->pos);
  const bool ex = is<FExists>(f);
  const vars& vs = ex ? as<FExists>(f)->vars : as<FForall>(f)->vars;
  const formula& body = ex ? as<FExists>(f)->body : as<FForall>(f)->body;
  const pos& p = ex ? as<FExists>(f)->pos : as<FForall>(f)->pos;
  formula b2 = push_f(body);
  vars hvs = fv_hf(extract_hf(b2));
  vars heap, others;
  for (const auto& v : vs) (mem_vs(v, hvs) ? heap : others).push_back(v);
  formula inner = ex ? mk_fexists(others, b2) : mk_fforall(others, b2);
  if (heap.empty()) return inner;
  return ex ? R::fexists(heap, inner, p) : R::fforall(heap, inner, p);
}

formula push_qvars_inward(const formula& f) {
  return debug::trace_1("push_qvars_inward", R::pf_, R::pf_, f, [&] { return push_f(f); });
}

// ---- unshadowing ------------------------------------------------------------------

std::pair<vars, renaming> create_unshadowing_renaming(const vars& qvs, const vars& used) {
  // Every variable already in used gets a fresh name, and its pair is recorded in the renaming.
  // Fresh names are listed before kept ones, so variable order can change: qvs [x, y] with used
  // [x] gives ([x', y], [(x, x')]).
  vars fresh, kept;
  renaming rn;
  for (const auto& v : qvs) {
    if (mem_vs(v, used)) {
      var nv = globals::fresh_var(v);
      fresh.push_back(nv);
      rn.emplace_back(v, nv);
    } else {
      kept.push_back(v);
    }
  }
  return {concat(fresh, kept), rn};
}

pure_form rename_shadowing_var_pf(const vars& used, const pure_form& pf) {
  return std::visit(
      [&](const auto& n) -> pure_form {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, PNeg>) {
          return mk_pneg(rename_shadowing_var_pf(used, n.body), n.pos);
        } else if constexpr (std::is_same_v<N, PConj> || std::is_same_v<N, PDisj>) {
          std::vector<pure_form> ms;
          for (const auto& m : n.members) ms.push_back(rename_shadowing_var_pf(used, m));
          return std::make_shared<const pure_form_node>(N{std::move(ms), n.pos});
        } else if constexpr (std::is_same_v<N, PForall> || std::is_same_v<N, PExists>) {
          // The body is renamed before the recursive walk, so inner quantifiers check against the
          // new names. used grows only downward, so sibling quantifiers are never renamed against
          // each other.
          auto [nvs, rn] = create_unshadowing_renaming(n.vars, used);
          pure_form body = rename_var_pf(rn, n.body);
          pure_form b2 = rename_shadowing_var_pf(concat(nvs, used), body);
          return std::make_shared<const pure_form_node>(N{nvs, b2, n.pos});
        } else {
          static_assert(lib::is_one_of<N, BConst, BinRel, PRel>);
          return pf;
        }
      },
      pf->v);
}

formula rename_shadowing_var(const vars& used, const formula& f) {
  if (auto* b = as<FBase>(f))
    return R::fbase(b->hf, rename_shadowing_var_pf(concat(used, av_hf(b->hf)), b->pf), b->pos);
  return std::visit(
      [&](const auto& n) -> formula {
        using N = std::decay_t<decltype(n)>;
        // Base formulas return at the first check; this branch exists only so the visit covers
        // every alternative.
        if constexpr (std::is_same_v<N, FBase>) {
          return f;
        } else {
          static_assert(lib::is_one_of<N, FExists, FForall>);
          auto [nvs, rn] = create_unshadowing_renaming(n.vars, used);
          formula body = rename_var_f(rn, n.body);
          formula b2 = rename_shadowing_var(concat(nvs, used), body);
          return std::make_shared<const formula_node>(N{nvs, b2, n.pos});
        }
      },
      f->v);
}

entailment rename_shadowing_var_ent(const entailment& ent) {
  entailment r = ent;
  // The left side is renamed only against its own enclosing binders. The right side is then
  // renamed against every variable of the renamed left side, so its bound names cannot collide
  // with names on the left.
  r.ent_lhs = rename_shadowing_var({}, ent.ent_lhs);
  r.ent_rhs = rename_shadowing_var(av(r.ent_lhs), ent.ent_rhs);
  return r;
}

view_defn rename_shadowing_var_vdefn(const view_defn& vd) {
  view_defn r = vd;
  vars used = vd.vd_params;
  std::vector<view_defn_case> cases;
  // Each case is renamed against the parameters and against all variables of the earlier renamed
  // cases, so bound names differ across cases.
  for (const auto& c : vd.vd_cases) {
    view_defn_case nc = c;
    nc.vdc_form = rename_shadowing_var(used, c.vdc_form);
    used = dedup_vs(concat(used, av(nc.vdc_form)));
    // Inserting at the front leaves the rebuilt list with the cases in reverse order.
    cases.insert(cases.begin(), nc);
  }
  r.vd_cases = std::move(cases);
  return r;
}

// ---- merging nested quantifiers -----------------------------------------------------

static pure_form combine_pf(const pure_form& pf) {
  // Merges directly nested quantifiers of the same kind: `forall x. forall y. P` becomes `forall
  // x,y. P`. The walk is bottom-up, so whole chains collapse. Variable lists are concatenated
  // without removing duplicates, and quantifiers of different kinds are never merged.
  return std::visit(
      [&](const auto& n) -> pure_form {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, PNeg>) {
          return mk_pneg(combine_pf(n.body), n.pos);
        } else if constexpr (std::is_same_v<N, PConj> || std::is_same_v<N, PDisj>) {
          std::vector<pure_form> ms;
          for (const auto& m : n.members) ms.push_back(combine_pf(m));
          return std::make_shared<const pure_form_node>(N{std::move(ms), n.pos});
        } else if constexpr (std::is_same_v<N, PForall> || std::is_same_v<N, PExists>) {
          pure_form b = combine_pf(n.body);
          if (auto* inner = as<N>(b))
            return std::make_shared<const pure_form_node>(
                N{concat(n.vars, inner->vars), inner->body, n.pos});
          return std::make_shared<const pure_form_node>(N{n.vars, b, n.pos});
        } else {
          static_assert(lib::is_one_of<N, BConst, BinRel, PRel>);
          return pf;
        }
      },
      pf->v);
}

pure_form combine_qvars_pf(const pure_form& pf) {
  return debug::trace_1("combine_qvars", R::ppf, R::ppf, pf, [&] { return combine_pf(pf); });
}

static formula combine_f(const formula& f) {
  return std::visit(
      [&](const auto& n) -> formula {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, FBase>) {
          // The heap part is kept, and only the pure part is combined at the pure level.
          return R::fbase(n.hf, combine_qvars_pf(n.pf), n.pos);
        } else {
          static_assert(lib::is_one_of<N, FExists, FForall>);
          formula b = combine_f(n.body);
          if (auto* inner = as<N>(b))
            return std::make_shared<const formula_node>(
                N{concat(n.vars, inner->vars), inner->body, n.pos});
          return std::make_shared<const formula_node>(N{n.vars, b, n.pos});
        }
      },
      f->v);
}

formula combine_qvars(const formula& f) {
  return debug::trace_1("combine_qvars", R::pf_, R::pf_, f, [&] { return combine_f(f); });
}

// ---- existential variables fixed by equalities ------------------------------------------

// The last pair of the substitution that binds one of vs; a pair whose
// expression mentions its own variable would not eliminate it, and one whose
// expression mentions a variable bound inside the body would be captured
// there: both are passed.
static std::optional<std::pair<var, exp>> last_candidate(const subst& ssts, const vars& vs,
                                                         const vars& bound) {
  std::optional<std::pair<var, exp>> r;
  for (const auto& s : ssts) {
    const vars evs = fv_exp(s.second);
    // A later matching pair replaces an earlier one, so the last match wins.
    if (mem_vs(s.first, vs) && !mem_vs(s.first, evs) && !intersected_vs(evs, bound)) r = s;
  }
  return r;
}

static vars bound_in(const pure_form& pf) {
  vars r;
  R::bound_vars_pf(pf, r);
  return r;
}

static vars bound_in(const formula& f) {
  vars r;
  R::bound_vars_f(f, r);
  return r;
}

// Removes double negations and eliminates existentials fixed by equalities in the simplified body.
// If the pair (x, e) binds x here and passes last_candidate, every x in the body becomes e and x
// leaves the binder. For example, vars [x, y] leave rest [y]. The remaining binder is then
// processed again until no candidate is left or no variable remains.
static pure_form elim_pf(const pure_form& pf) {
  return std::visit(
      [&](const auto& n) -> pure_form {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, PNeg>) {
          pure_form b = elim_pf(n.body);
          if (auto* inner = as<PNeg>(b)) return inner->body;
          return mk_pneg(b, n.pos);
        } else if constexpr (std::is_same_v<N, PConj> || std::is_same_v<N, PDisj>) {
          std::vector<pure_form> ms;
          for (const auto& m : n.members) ms.push_back(elim_pf(m));
          return std::make_shared<const pure_form_node>(N{std::move(ms), n.pos});
        } else if constexpr (std::is_same_v<N, PForall>) {
          return R::pforall(n.vars, elim_pf(n.body), n.pos);
        } else if constexpr (std::is_same_v<N, PExists>) {
          pure_form b = elim_pf(n.body);
          auto cand = last_candidate(collect_substs_from_equal_pf(b), n.vars, bound_in(b));
          if (!cand) return R::pexists(n.vars, b, n.pos);
          vars rest = diff_vs(n.vars, {cand->first});
          // Only one variable is substituted per round, because later candidates are recomputed
          // from the substituted body.
          pure_form b2 = subst_pf({*cand}, b);
          if (rest.empty()) return b2;
          return elim_pf(R::pexists(rest, b2, n.pos));
        } else {
          static_assert(lib::is_one_of<N, BConst, BinRel, PRel>);
          return pf;
        }
      },
      pf->v);
}

pure_form simplify_exists_var_by_equal_pf(const pure_form& pf) {
  return debug::trace_1("simplify_exists_var_by_equal_pf", R::ppf, R::ppf, pf,
                        [&] { return simplify_tauto_contra_pf(elim_pf(pf)); });
}

static formula elim_f(const formula& f) {
  if (auto* b = as<FBase>(f))
    return R::fbase(b->hf, simplify_exists_var_by_equal_pf(b->pf), b->pos);
  if (auto* q = as<FForall>(f)) return R::fforall(q->vars, elim_f(q->body), q->pos);
  // Any formula that is neither a base nor a forall is taken to be an exists.
  auto* q = as<FExists>(f);
  formula b = elim_f(q->body);
  auto cand = last_candidate(collect_substs_from_equal(b), q->vars, bound_in(b));
  if (!cand) return R::fexists(q->vars, b, q->pos);
  vars rest = diff_vs(q->vars, {cand->first});
  // The substitution covers the whole formula, heap part included, not only the pure part.
  formula b2 = subst_f({*cand}, b);
  if (rest.empty()) return b2;
  return elim_f(R::fexists(rest, b2, q->pos));
}

formula simplify_exists_var_by_equal(const formula& f) {
  return debug::trace_1("simplify_exists_var_by_equal", R::pf_, R::pf_, f,
                        [&] { return simplify_tauto_contra(elim_f(f)); });
}

static pure_form unused_pf(const pure_form& pf) {
  return std::visit(
      [&](const auto& n) -> pure_form {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, PNeg>) {
          return mk_pneg(unused_pf(n.body), n.pos);
        } else if constexpr (std::is_same_v<N, PConj> || std::is_same_v<N, PDisj>) {
          std::vector<pure_form> ms;
          for (const auto& m : n.members) ms.push_back(unused_pf(m));
          return std::make_shared<const pure_form_node>(N{std::move(ms), n.pos});
        } else if constexpr (std::is_same_v<N, PForall> || std::is_same_v<N, PExists>) {
          pure_form b = unused_pf(n.body);
          // Bound variables that are not free in the processed body are dropped, and the
          // quantifier goes away when none are left. For example, `exists x,y. y > 0` becomes
          // `exists y. y > 0`.
          vars kept = intersect_vs(n.vars, fv_pf(b));
          if (kept.empty()) return b;
          return std::make_shared<const pure_form_node>(N{kept, b, n.pos});
        } else {
          static_assert(lib::is_one_of<N, BConst, BinRel, PRel>);
          return pf;
        }
      },
      pf->v);
}

pure_form simplify_unused_quantifiers_pf(const pure_form& pf) {
  return debug::trace_1("simplify_unused_quantifiers_pf", R::ppf, R::ppf, pf,
                        [&] { return unused_pf(pf); });
}

pure_form simplify_quantifiers_pf(const pure_form& pf) {
  return debug::trace_1("simplify_quantifiers_pf_x", R::ppf, R::ppf, pf, [&] {
    // Unused variables are dropped before equality elimination, so last_candidate only sees
    // variables that occur in the body.
    return simplify_exists_var_by_equal_pf(simplify_unused_quantifiers_pf(pf));
  });
}

// ---- stripping ------------------------------------------------------------------------

formula remove_all_heap_exists_vars(const formula& f) {
  // Strips a single outermost heap exists; any exists nested directly below it stays.
  if (auto* q = as<FExists>(f)) return q->body;
  return f;
}

pure_form remove_all_exists_vars_pf(const pure_form& pf) {
  // Removes exists at any depth along conjunctions and disjunctions, but never under a negation or
  // a forall.
  if (auto* q = as<PExists>(pf)) return remove_all_exists_vars_pf(q->body);
  if (auto* c = as<PConj>(pf)) {
    std::vector<pure_form> ms;
    for (const auto& m : c->members) ms.push_back(remove_all_exists_vars_pf(m));
    return R::pconj(std::move(ms), c->pos);
  }
  if (auto* d = as<PDisj>(pf)) {
    std::vector<pure_form> ms;
    for (const auto& m : d->members) ms.push_back(remove_all_exists_vars_pf(m));
    return R::pdisj(std::move(ms), d->pos);
  }
  return pf;
}

// Strips the whole chain of leading heap exists, then the pure exists of the base. A forall is
// returned unchanged, along with everything under it.
formula remove_all_exists_vars(const formula& f) {
  if (auto* q = as<FExists>(f)) return remove_all_exists_vars(q->body);
  if (auto* b = as<FBase>(f)) return R::fbase(b->hf, remove_all_exists_vars_pf(b->pf), b->pos);
  return f;
}

// Removes every quantifier at any depth, negations included, so all bound variables become free.
pure_form remove_all_qvars_pf(const pure_form& pf) {
  return std::visit(
      [&](const auto& n) -> pure_form {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, PNeg>) {
          return R::pneg(remove_all_qvars_pf(n.body), n.pos);
        } else if constexpr (std::is_same_v<N, PConj> || std::is_same_v<N, PDisj>) {
          std::vector<pure_form> ms;
          for (const auto& m : n.members) ms.push_back(remove_all_qvars_pf(m));
          return std::make_shared<const pure_form_node>(N{std::move(ms), n.pos});
        } else if constexpr (std::is_same_v<N, PForall> || std::is_same_v<N, PExists>) {
          return remove_all_qvars_pf(n.body);
        } else {
          static_assert(lib::is_one_of<N, BConst, BinRel, PRel>);
          return pf;
        }
      },
      pf->v);
}

formula remove_all_qvars(const formula& f) {
  if (auto* b = as<FBase>(f)) return R::fbase(b->hf, remove_all_qvars_pf(b->pf), b->pos);
  if (auto* q = as<FExists>(f)) return remove_all_qvars(q->body);
  // A formula that is neither a base nor an exists is taken to be a forall.
  return remove_all_qvars(as<FForall>(f)->body);
}

// Removes vs from each binder in the leading chain of heap exists and drops binders left empty. It
// stops at the first node that is not an exists.
formula remove_heap_exists_vars(const formula& f, const vars& vs) {
  auto* q = as<FExists>(f);
  if (!q) return f;
  formula b = remove_heap_exists_vars(q->body, vs);
  vars kept = diff_vs(q->vars, vs);
  if (kept.empty()) return b;
  return R::fexists(kept, b, q->pos);
}

static pure_form remove_rform_ex(const vars& rvs, const pure_form& pf) {
  if (auto* q = as<PExists>(pf)) {
    pure_form b = remove_rform_ex(rvs, q->body);
    // Removes the given variables from pure exists reached through conjunctions and disjunctions,
    // dropping binders left empty.
    vars kept = diff_vs(q->vars, rvs);
    if (kept.empty()) return b;
    return R::pexists(kept, b, q->pos);
  }
  if (auto* c = as<PConj>(pf)) {
    std::vector<pure_form> ms;
    for (const auto& m : c->members) ms.push_back(remove_rform_ex(rvs, m));
    return R::pconj(std::move(ms), c->pos);
  }
  if (auto* d = as<PDisj>(pf)) {
    std::vector<pure_form> ms;
    for (const auto& m : d->members) ms.push_back(remove_rform_ex(rvs, m));
    return R::pdisj(std::move(ms), d->pos);
  }
  return pf;
}

pure_form remove_rform_exists_vars_pf(const pure_form& pf) {
  return debug::trace_1("remove_rform_exists_vars_pf", R::ppf, R::ppf, pf,
                        [&] { return remove_rform_ex(fv_rfs(collect_rform_pf(pf)), pf); });
}

}  // namespace normalize
