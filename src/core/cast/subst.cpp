/*
 * Rebuilds core expressions, pure formulas, heap formulas and formulas under a substitution
 * (variable to expression) or a renaming (variable to variable), and renames bound and free
 * variables to fresh names. One set of templates (map_exps, map_pf, map_df, map_vf, map_ha,
 * map_hf, map_f) walks each node kind, and overloads of map_exp, narrow and base_pf pick
 * substitution or renaming behaviour by the map's type. At each quantifier the map loses its pairs
 * for the bound variables, and apart_from renames a bound variable that a remaining replacement
 * would capture, drawing from the global fresh-name supply. The fresh-renaming functions instead
 * thread a caller's counter cell, and the order of their recursive calls fixes which fresh name
 * each variable receives.
 */
#include "core/cast/subst.h"

#include <string>
#include <type_traits>
#include <variant>

#include "core/cast/builders.h"
#include "core/cast/compare.h"
#include "core/cast/defaults.h"
#include "core/cast/printers.h"
#include "core/debug.h"
#include "core/globals.h"
#include "core/visit.h"

namespace cast {

namespace {

// Wraps one variant alternative in a new immutable shared node; rebuilt nodes come from this or
// from builders such as mk_bin_op and mk_pneg, and no input node is modified.
template <class Node, class Alt>
std::shared_ptr<const Node> make(Alt&& alt) {
  return std::make_shared<const Node>(std::forward<Alt>(alt));
}

// True when the left side of some pair is named twice. It serves substitutions and renamings alike
// because only the first components are collected and handed to check_dup_vs.
template <class First>
bool names_repeat(const std::vector<std::pair<var, First>>& pairs) {
  vars olds;
  olds.reserve(pairs.size());
  for (const auto& pr : pairs) olds.push_back(pr.first);
  return check_dup_vs(olds);
}

// Substitution and renaming rebuild formulas alike: they differ only in what
// becomes of an expression, in how a quantifier narrows the map, and in the
// entry used for the pure part of a formula base.
exp map_exp(const subst& s, const exp& e) {
  // Substitution replaces a variable by an expression; the renaming overload below only swaps one
  // variable name for another.
  return subst_exp(s, e);
}
exp map_exp(const renaming& r, const exp& e) {
  return rename_var_exp(r, e);
}
// Drops the pairs for variables a quantifier binds, so the bound occurrences inside its body are
// not replaced.
subst narrow(const subst& s, const vars& vs) {
  return filter_substs(s, vs);
}
renaming narrow(const renaming& r, const vars& vs) {
  return filter_renamings(r, vs);
}
// For substitution the pure part of a base goes through the traced subst_pf; for renaming it goes
// straight to rename_var_pf. Both end in map_pf.
pure_form base_pf(const subst& s, const pure_form& pf) {
  return subst_pf(s, pf);  // traced
}
pure_form base_pf(const renaming& r, const pure_form& pf) {
  return rename_var_pf(r, pf);
}

// The variables a pair's replacement brings along.
vars range_vars(const std::pair<var, exp>& pr) {
  // For a substitution pair, the free variables of the replacing expression; for a renaming pair,
  // the single target variable.
  return fv_exp(pr.second);
}
vars range_vars(const std::pair<var, var>& pr) {
  return {pr.second};
}

vars free_in(const pure_form& pf) {
  return fv_pf_x(pf);
}
vars free_in(const formula& f) {
  return fv_x(f);
}

// The bound variables among `bound` that a replacement would put under the
// quantifier: named by the replacement of a variable free in the body.
template <class Map, class Body>
vars captured(const Map& inner, const vars& bound, const Body& body) {
  // The cheap test comes first: the bound variables that occur in any replacement at all. With
  // none, capture is impossible and the body's free variables are never computed.
  vars hit;
  for (const auto& pr : inner)
    for (const var& v : range_vars(pr))
      if (mem_vs(v, bound) && !mem_vs(v, hit)) hit.push_back(v);
  if (hit.empty()) return hit;
  const vars free = free_in(body);
  vars out;
  // Only replacements that will fire count, those for variables free in the body. Example: inner =
  // {x -> y + 1}, bound = [y]: hit = [y]; if x is free in the body the result is [y], otherwise it
  // is empty and nothing gets renamed.
  for (const auto& pr : inner) {
    if (!mem_vs(pr.first, free)) continue;
    for (const var& v : range_vars(pr))
      if (mem_vs(v, hit) && !mem_vs(v, out)) out.push_back(v);
  }
  return out;
}

// A quantifier's bound list and body ready for `inner`: a bound variable that
// a replacement names is renamed fresh first, so that what replaces a free
// variable stays free. Without a clash both come back as they are.
template <class Map, class Body>
std::pair<vars, Body> apart_from(const Map& inner, const vars& bound, const Body& body) {
  const vars hit = captured(inner, bound, body);
  // With no clash the same bound list and body come back, so bound names stay stable when no
  // renaming is needed.
  if (hit.empty()) return {bound, body};
  vars fresh = bound;
  renaming r;
  // Only clashing variables get a fresh name, drawn from the global supply rather than a caller's
  // counter; the others keep their names and their place in the list.
  for (var& v : fresh)
    if (mem_vs(v, hit)) {
      var nv = globals::fresh_var(v);
      r.emplace_back(v, nv);
      v = nv;
    }
  // The body type picks the renamer: pure quantifiers have pure bodies, formula quantifiers have
  // formula bodies.
  if constexpr (std::is_same_v<Body, pure_form>)
    return {fresh, rename_var_pf(r, body)};
  else
    return {fresh, rename_var_f(r, body)};
}

template <class Map>
std::vector<exp> map_exps(const Map& m, const std::vector<exp>& es) {
  std::vector<exp> out;
  out.reserve(es.size());
  for (const auto& e : es) out.push_back(map_exp(m, e));
  return out;
}

template <class Map>
pure_form map_pf(const Map& m, const pure_form& pf) {
  return std::visit(
      [&](const auto& n) -> pure_form {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, BConst>) {
          // A constant holds no variables, so the input node itself is shared.
          return pf;
        } else if constexpr (std::is_same_v<N, BinRel>) {
          auto lhs = map_exp(m, n.lhs);
          auto rhs = map_exp(m, n.rhs);
          return make<pure_form_node>(BinRel{n.rel, lhs, rhs, n.pos});
        } else if constexpr (std::is_same_v<N, PRel>) {
          // A relation atom keeps its name and position; only its arguments are mapped.
          return make<pure_form_node>(PRel{rform{n.rf.name, map_exps(m, n.rf.args), n.rf.pos}});
        } else if constexpr (std::is_same_v<N, PNeg>) {
          return mk_pneg(map_pf(m, n.body), n.pos);
        } else if constexpr (std::is_same_v<N, PConj> || std::is_same_v<N, PDisj>) {
          std::vector<pure_form> ms;
          ms.reserve(n.members.size());
          for (const auto& x : n.members) ms.push_back(map_pf(m, x));
          return make<pure_form_node>(N{std::move(ms), n.pos});
        } else {
          static_assert(lib::is_one_of<N, PForall, PExists>);
          // The map is narrowed by the original bound list before apart_from, so no pair can name
          // the fresh names introduced there. The narrowed map is then applied to the already
          // renamed body.
          auto inner = narrow(m, n.vars);
          auto [bound, body] = apart_from(inner, n.vars, n.body);
          return make<pure_form_node>(N{std::move(bound), map_pf(inner, body), n.pos});
        }
      },
      pf->v);
}

template <class Map>
data_form map_df(const Map& m, const data_form& df) {
  // Root and arguments are mapped, while name, position and origin are copied; the trailing
  // optional is left empty instead of being taken from the source node.
  auto root = map_exp(m, df->root);
  auto args = map_exps(m, df->args);
  return std::make_shared<const data_form_node>(
      data_form_node{root, df->name, std::move(args), df->pos, df->org, std::nullopt});
}

template <class Map>
view_form map_vf(const Map& m, const view_form& vf) {
  // Name, position, origin, tag and unfolded_from are carried over; only the arguments are mapped,
  // and the optional slot is again left empty.
  return std::make_shared<const view_form_node>(view_form_node{
      vf->name, map_exps(m, vf->args), vf->pos, vf->org, std::nullopt, vf->tag, vf->unfolded_from});
}

template <class Map>
heap_atom map_ha(const Map& m, const heap_atom& ha) {
  // A heap atom that is not HData is read as HView.
  if (auto* d = as<HData>(ha)) return HData{map_df(m, d->df)};
  return HView{map_vf(m, std::get<HView>(ha).vf)};
}

template <class Map>
heap_form map_hf(const Map& m, const heap_form& hf) {
  return std::visit(
      [&](const auto& n) -> heap_form {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, HEmp>) {
          // An empty heap holds no variables and is shared unchanged.
          return hf;
        } else if constexpr (std::is_same_v<N, HAtom>) {
          std::vector<data_form> dfs;
          dfs.reserve(n.dfs.size());
          for (const auto& df : n.dfs) dfs.push_back(map_df(m, df));
          std::vector<view_form> vfs;
          vfs.reserve(n.vfs.size());
          for (const auto& vf : n.vfs) vfs.push_back(map_vf(m, vf));
          return make<heap_form_node>(HAtom{std::move(dfs), std::move(vfs), n.pos});
        } else {
          static_assert(lib::is_one_of<N, HStar, HWand>);
          // Both operands use the same map: no binder sits between them, so there is nothing to
          // narrow.
          auto rhs = map_hf(m, n.rhs);
          auto lhs = map_hf(m, n.lhs);
          return make<heap_form_node>(N{lhs, rhs, n.pos});
        }
      },
      hf->v);
}

template <class Map>
formula map_f(const Map& m, const formula& f) {
  return std::visit(
      [&](const auto& n) -> formula {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, FBase>) {
          // The pure and heap parts of a base use the same map; the pure part goes through
          // base_pf, so substitution into it is traced.
          auto pf = base_pf(m, n.pf);
          auto hf = map_hf(m, n.hf);
          return make<formula_node>(FBase{hf, pf, n.pos});
        } else {
          static_assert(lib::is_one_of<N, FExists, FForall>);
          auto inner = narrow(m, n.vars);
          auto [bound, body] = apart_from(inner, n.vars, n.body);
          return make<formula_node>(N{std::move(bound), map_f(inner, body), n.pos});
        }
      },
      f->v);
}

// The pairs whose variable is not among `vs`, in order.
template <class Pairs>
Pairs without_vars(const Pairs& pairs, const vars& vs) {
  Pairs out;
  for (const auto& pr : pairs)
    if (!mem_vs(pr.first, vs)) out.push_back(pr);
  return out;
}

}  // namespace

// ---- substitution ----------------------------------------------------------

void proof_check_consistency_subst(const subst& s) {
  // Outside consistency mode a repeated variable is not reported, and the first pair for it wins.
  if (!globals::mode_consistent) return;
  if (names_repeat(s)) globals::error("debug: inconsistent substitution: " + pr_substs(s));
}

exp subst_var(const subst& s, const var& v, const pos& p) {
  proof_check_consistency_subst(s);
  // The first pair whose variable matches by eq_var decides; its replacement takes the
  // occurrence's position p in place of its own outer one.
  for (const auto& [x, e] : s)
    if (eq_var(x, v)) return update_pos_exp(e, p);
  return make<exp_node>(Var{v, p});
}

exp subst_exp(const subst& s, const exp& e) {
  return std::visit(
      [&](const auto& n) -> exp {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, NullConst> || std::is_same_v<N, IConst>) {
          return e;
        } else if constexpr (std::is_same_v<N, Var>) {
          return subst_var(s, n.v, n.pos);
        } else if constexpr (std::is_same_v<N, LTerm>) {
          const pos& p = n.pos;
          // A linear term stores variables, not expressions, so it cannot hold arbitrary
          // replacements and is rebuilt as nested additions. Example: 2*x + 3 under {x -> y}
          // becomes Add(Add(0, Mul(2, y)), 3) built through mk_bin_op; coefficients and the final
          // addition carry no position.
          exp sum = make<exp_node>(IConst{0, p});
          for (const auto& t : n.lt.terms) {
            auto coef = make<exp_node>(IConst{t.coef, globals::no_pos()});
            auto repl = subst_var(s, t.v, p);
            auto prod = mk_bin_op(bin_op::Mul, coef, repl, p);
            sum = mk_bin_op(bin_op::Add, sum, prod, p);
          }
          return mk_bin_op(bin_op::Add, sum, make<exp_node>(IConst{n.lt.constant, p}),
                           globals::no_pos());
        } else if constexpr (std::is_same_v<N, Func>) {
          return make<exp_node>(Func{n.fn, subst_exps(s, n.args), n.pos});
        } else {
          static_assert(lib::is_one_of<N, BinOp>);
          auto lhs = subst_exp(s, n.lhs);
          auto rhs = subst_exp(s, n.rhs);
          return mk_bin_op(n.op, lhs, rhs, n.pos);
        }
      },
      e->v);
}

std::vector<exp> subst_exps(const subst& s, const std::vector<exp>& es) {
  return map_exps(s, es);
}

pure_form subst_pf(const subst& s, const pure_form& pf) {
  // Gives the same result as subst_pf_x; the wrapper passes printers for the map, the argument and
  // the result to debug::trace_2 under the name subst_pf.
  return debug::trace_2(
      "subst_pf", [](const subst& x) { return pr_substs(x); },
      [](const pure_form& x) { return pr_pf(x); }, [](const pure_form& r) { return pr_pf(r); }, s,
      pf, [&] { return subst_pf_x(s, pf); });
}

pure_form subst_pf_x(const subst& s, const pure_form& pf) {
  return map_pf(s, pf);
}

data_form subst_df(const subst& s, const data_form& df) {
  return map_df(s, df);
}

view_form subst_vf(const subst& s, const view_form& vf) {
  return map_vf(s, vf);
}

heap_atom subst_ha(const subst& s, const heap_atom& ha) {
  return map_ha(s, ha);
}

heap_form subst_hf(const subst& s, const heap_form& hf) {
  return map_hf(s, hf);
}

formula subst_f(const subst& s, const formula& f) {
  // Gives the same result as subst_x, traced under the name subst with printers for the map, the
  // formula and the result.
  return debug::trace_2(
      "subst", [](const subst& x) { return pr_substs(x); },
      [](const formula& x) { return pr_f(x); }, [](const formula& r) { return pr_f(r); }, s, f,
      [&] { return subst_x(s, f); });
}

formula subst_x(const subst& s, const formula& f) {
  return map_f(s, f);
}

// Keeps the remaining pairs in order and drops every pair for a listed variable, duplicates
// included.
subst filter_substs(const subst& s, const vars& vs) {
  return without_vars(s, vs);
}

// ---- renaming ----------------------------------------------------------------

void proof_check_consistency_renaming(const renaming& r) {
  if (!globals::mode_consistent) return;
  if (names_repeat(r))
    globals::error("proof_check_consistency: inconsistent renaming: " + pr_renamings(r));
}

var rename_var(const renaming& r, const var& v) {
  proof_check_consistency_renaming(r);
  // A variable with no pair maps to itself; as with substitution, the first matching pair decides.
  for (const auto& [x, y] : r)
    if (eq_var(x, v)) return y;
  return v;
}

exp rename_var_exp(const renaming& r, const exp& e) {
  return std::visit(
      [&](const auto& n) -> exp {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, NullConst> || std::is_same_v<N, IConst>) {
          return e;
        } else if constexpr (std::is_same_v<N, Var>) {
          return make<exp_node>(Var{rename_var(r, n.v), n.pos});
        } else if constexpr (std::is_same_v<N, LTerm>) {
          // A renaming yields a variable for each variable, so a linear term keeps its shape and
          // coefficients, unlike substitution, which expands it into additions.
          lterm lt = n.lt;
          for (auto& t : lt.terms) t.v = rename_var(r, t.v);
          return make<exp_node>(LTerm{std::move(lt), n.pos});
        } else if constexpr (std::is_same_v<N, Func>) {
          return make<exp_node>(Func{n.fn, rename_var_exps(r, n.args), n.pos});
        } else {
          static_assert(lib::is_one_of<N, BinOp>);
          auto lhs = rename_var_exp(r, n.lhs);
          auto rhs = rename_var_exp(r, n.rhs);
          return make<exp_node>(BinOp{n.op, lhs, rhs, n.pos});
        }
      },
      e->v);
}

std::vector<exp> rename_var_exps(const renaming& r, const std::vector<exp>& es) {
  return map_exps(r, es);
}

pure_form rename_var_pf(const renaming& r, const pure_form& pf) {
  return map_pf(r, pf);
}

data_form rename_var_df(const renaming& r, const data_form& df) {
  return map_df(r, df);
}

view_form rename_var_vf(const renaming& r, const view_form& vf) {
  return map_vf(r, vf);
}

heap_atom rename_var_ha(const renaming& r, const heap_atom& ha) {
  return map_ha(r, ha);
}

heap_form rename_var_hf(const renaming& r, const heap_form& hf) {
  return map_hf(r, hf);
}

formula rename_var_f(const renaming& r, const formula& f) {
  return map_f(r, f);
}

renaming filter_renamings(const renaming& r, const vars& vs) {
  return without_vars(r, vs);
}

// ---- fresh renaming ------------------------------------------------------------

namespace {

// One fresh copy per variable, drawn in list order.
std::pair<vars, renaming> fresh_copies(const vars& vs, int64_t& c) {
  // Each listed variable, duplicates included, gets its own fresh name from c, in list order, and
  // a matching pair in the returned renaming.
  vars fresh;
  renaming r;
  fresh.reserve(vs.size());
  r.reserve(vs.size());
  for (const auto& v : vs) {
    var nv = globals::fresh_var(v, c);
    fresh.push_back(nv);
    r.emplace_back(v, nv);
  }
  return {std::move(fresh), std::move(r)};
}

}  // namespace

pure_form rename_all_qvars_pf(const pure_form& pf, int64_t& c) {
  return std::visit(
      [&](const auto& n) -> pure_form {
        using N = std::decay_t<decltype(n)>;
        // Atoms hold no binders, so they come back unchanged.
        if constexpr (std::is_same_v<N, BConst> || std::is_same_v<N, BinRel> ||
                      std::is_same_v<N, PRel>) {
          return pf;
        } else if constexpr (std::is_same_v<N, PNeg>) {
          return mk_pneg(rename_all_qvars_pf(n.body, c), n.pos);
        } else if constexpr (std::is_same_v<N, PConj> || std::is_same_v<N, PDisj>) {
          std::vector<pure_form> ms;
          ms.reserve(n.members.size());
          for (const auto& m : n.members) ms.push_back(rename_all_qvars_pf(m, c));
          return make<pure_form_node>(N{std::move(ms), n.pos});
        } else {
          static_assert(lib::is_one_of<N, PRel, PForall, PExists>);
          // Outer quantifier first: its fresh names are drawn before the body's.
          auto [fresh, r] = fresh_copies(n.vars, c);
          // The body is renamed after the fresh names above are drawn, and r is then applied to
          // the renamed body, where the outer bound names still occur free.
          auto body = rename_all_qvars_pf(n.body, c);
          return make<pure_form_node>(N{std::move(fresh), rename_var_pf(r, body), n.pos});
        }
      },
      pf->v);
}

formula rename_all_qvars(const formula& f, int64_t& c) {
  // Gives the same result as rename_all_qvars_x, traced with printers for the argument and the
  // result; the recursion below re-enters through this wrapper.
  return debug::trace_1(
      "rename_all_qvars", [](const formula& x) { return pr_f(x); },
      [](const formula& x) { return pr_f(x); }, f, [&] { return rename_all_qvars_x(f, c); });
}

formula rename_all_qvars_x(const formula& f, int64_t& c) {
  return std::visit(
      [&](const auto& n) -> formula {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, FBase>) {
          // Only the pure part of a base can hold quantifiers here, so the heap part is shared as
          // it is.
          return make<formula_node>(FBase{n.hf, rename_all_qvars_pf(n.pf, c), n.pos});
        } else {
          static_assert(lib::is_one_of<N, FExists, FForall>);
          // Inner quantifiers first: the body's fresh names are drawn before ours.
          auto body = rename_all_qvars(n.body, c);
          // r is applied after the body's own quantifiers were renamed, so those inner fresh names
          // are never hit by r.
          auto [fresh, r] = fresh_copies(n.vars, c);
          return make<formula_node>(N{std::move(fresh), rename_var_f(r, body), n.pos});
        }
      },
      f->v);
}

std::pair<formula, renaming> rename_all_var(const formula& f, int64_t& c) {
  // Bound variables are renamed first, then the free variables of the result, in the order fv
  // gives them; the returned renaming maps each original free name to its fresh copy.
  auto g = rename_all_qvars(f, c);
  auto [fresh, r] = fresh_copies(fv(g), c);
  return {rename_var_f(r, g), r};
}

namespace {

// Both sides renamed apart: the right side's bound variables first, then the
// left's, then the free variables of both (the left side's first).
template <class Form, class Qvars, class Free, class Rename>
std::tuple<Form, Form, renaming> rename_sides(const Form& lhs, const Form& rhs, int64_t& c,
                                              Qvars&& qvars, Free&& free, Rename&& rename) {
  // The order of these two calls decides which side's bound names are drawn from c first.
  auto rhs1 = qvars(rhs, c);
  auto lhs1 = qvars(lhs, c);
  // The union of both sides' free variables, left side's order first and without duplicates, so a
  // variable shared by the two sides gets one fresh name used on both.
  vars fvs = free(lhs1);
  for (const auto& v : free(rhs1))
    if (!mem_vs(v, fvs)) fvs.push_back(v);
  auto [fresh, r] = fresh_copies(fvs, c);
  auto lhs2 = rename(r, lhs1);
  auto rhs2 = rename(r, rhs1);
  return {lhs2, rhs2, r};
}

}  // namespace

std::tuple<formula, formula, renaming> rename_all_var_entail(const formula& lhs, const formula& rhs,
                                                             int64_t& c) {
  // Formula sides: quantifiers renamed by rename_all_qvars, free variables from fv, applied with
  // rename_var_f.
  return rename_sides(
      lhs, rhs, c, [](const formula& f, int64_t& k) { return rename_all_qvars(f, k); },
      [](const formula& f) { return fv(f); }, rename_var_f);
}

std::tuple<pure_form, pure_form, renaming> rename_all_var_entail_pure(const pure_form& lhs,
                                                                      const pure_form& rhs,
                                                                      int64_t& c) {
  // Pure sides: quantifiers renamed by rename_all_qvars_pf, free variables from fv_pf, applied
  // with rename_var_pf.
  return rename_sides(
      lhs, rhs, c, [](const pure_form& f, int64_t& k) { return rename_all_qvars_pf(f, k); },
      [](const pure_form& f) { return fv_pf(f); }, rename_var_pf);
}

}  // namespace cast
