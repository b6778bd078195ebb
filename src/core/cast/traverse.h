// Generic walks over the core language and the small operations that take
// formulas apart: structural map, iteration and fold; occurrence counts; the
// origin marks of heap atoms; collectors of atoms, conjuncts, relation
// instances and types; extraction of the parts of a formula and injection of
// a pure formula into one; quantifier groups; pairwise equalities.
//
// Function values. A walk takes one function value per kind of node, always in
// the order of the parameter lists below, and applies it to a node before the
// node's children. Its answer is optional:
// - map:  std::nullopt descends; a value replaces the node and is not walked;
// - iter: false descends; true skips the node's children;
// - fold: std::nullopt descends with the accumulator unchanged; a value is the
//   new accumulator and the children are not visited.
// An empty std::function never answers.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <tuple>
#include <type_traits>
#include <variant>
#include <vector>

#include "core/cast/types.h"
#include "core/cast/vars.h"
#include "core/visit.h"

namespace cast {

// ---- function values -------------------------------------------------------

template <class T>
using map_fn = std::function<std::optional<T>(const T&)>;
using map_e_fn = map_fn<exp>;
using map_pf_fn = map_fn<pure_form>;
using map_hf_fn = map_fn<heap_form>;
using map_vf_fn = map_fn<view_form>;
using map_df_fn = map_fn<data_form>;
using map_f_fn = map_fn<formula>;

template <class T>
using iter_fn = std::function<bool(const T&)>;

template <class A, class T>
using fold_fn = std::function<std::optional<A>(const A&, const T&)>;

// ---- map -------------------------------------------------------------------

exp map_e(const map_e_fn& fe, const exp& e);
pure_form map_p(const map_pf_fn& fp, const map_e_fn& fe, const pure_form& pf);
heap_form map_h(const map_hf_fn& fh, const map_vf_fn& fv, const map_df_fn& fd, const map_e_fn& fe,
                const heap_form& hf);
formula map_f(const map_f_fn& ff, const map_hf_fn& fh, const map_vf_fn& fv, const map_df_fn& fd,
              const map_pf_fn& fp, const map_e_fn& fe, const formula& f);

// ---- iteration ---------------------------------------------------------------

void iter_e(const iter_fn<exp>& fe, const exp& e);
void iter_p(const iter_fn<pure_form>& fp, const iter_fn<exp>& fe, const pure_form& pf);
void iter_h(const iter_fn<heap_form>& fh, const iter_fn<exp>& fe, const heap_form& hf);
void iter_f(const iter_fn<formula>& ff, const iter_fn<heap_form>& fh, const iter_fn<pure_form>& fp,
            const iter_fn<exp>& fe, const formula& f);

// ---- fold --------------------------------------------------------------------
// The accumulator type is taken from the initial accumulator. The variable
// lists of quantifiers are never given to the variable function value.

namespace detail {
template <class A, class T>
using fold_arg = std::type_identity_t<fold_fn<A, T>>;

template <class A, class T>
std::optional<A> ask(const fold_fn<A, T>& fn, const A& acc, const T& x) {
  if (!fn) return std::nullopt;
  return fn(acc, x);
}
}  // namespace detail

template <class A>
A fold_v(const detail::fold_arg<A, var>& fv, const A& acc, const var& v) {
  if (auto r = detail::ask(fv, acc, v)) return *r;
  return acc;
}

template <class A>
A fold_e(const detail::fold_arg<A, exp>& fe, const detail::fold_arg<A, var>& fv, const A& acc,
         const exp& e) {
  if (auto r = detail::ask(fe, acc, e)) return *r;
  return std::visit(
      [&](const auto& n) -> A {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, Var>) {
          return fold_v<A>(fv, acc, n.v);
        } else if constexpr (std::is_same_v<N, LTerm>) {
          A a = acc;
          for (const auto& t : n.lt.terms) a = fold_v<A>(fv, a, t.v);
          return a;
        } else if constexpr (std::is_same_v<N, Func>) {
          A a = acc;
          for (const auto& x : n.args) a = fold_e<A>(fe, fv, a, x);
          return a;
        } else if constexpr (std::is_same_v<N, BinOp>) {
          A a = fold_e<A>(fe, fv, acc, n.lhs);
          return fold_e<A>(fe, fv, a, n.rhs);
        } else {
          static_assert(lib::is_one_of<N, NullConst, IConst>);
          return acc;
        }
      },
      e->v);
}

template <class A>
A fold_p(const detail::fold_arg<A, pure_form>& fp, const detail::fold_arg<A, exp>& fe,
         const detail::fold_arg<A, var>& fv, const A& acc, const pure_form& pf) {
  if (auto r = detail::ask(fp, acc, pf)) return *r;
  return std::visit(
      [&](const auto& n) -> A {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, BinRel>) {
          A a = fold_e<A>(fe, fv, acc, n.lhs);
          return fold_e<A>(fe, fv, a, n.rhs);
        } else if constexpr (std::is_same_v<N, PRel>) {
          A a = acc;
          for (const auto& x : n.rf.args) a = fold_e<A>(fe, fv, a, x);
          return a;
        } else if constexpr (std::is_same_v<N, PNeg>) {
          return fold_p<A>(fp, fe, fv, acc, n.body);
        } else if constexpr (std::is_same_v<N, PConj> || std::is_same_v<N, PDisj>) {
          A a = acc;
          for (const auto& m : n.members) a = fold_p<A>(fp, fe, fv, a, m);
          return a;
        } else if constexpr (std::is_same_v<N, PForall> || std::is_same_v<N, PExists>) {
          return fold_p<A>(fp, fe, fv, acc, n.body);
        } else {
          static_assert(lib::is_one_of<N, BConst>);
          return acc;
        }
      },
      pf->v);
}

template <class A>
A fold_h(const detail::fold_arg<A, heap_form>& fh, const detail::fold_arg<A, exp>& fe,
         const detail::fold_arg<A, var>& fv, const A& acc, const heap_form& hf) {
  if (auto r = detail::ask(fh, acc, hf)) return *r;
  return std::visit(
      [&](const auto& n) -> A {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, HAtom>) {
          A a = acc;
          for (const auto& df : n.dfs) {
            a = fold_e<A>(fe, fv, a, df->root);
            for (const auto& x : df->args) a = fold_e<A>(fe, fv, a, x);
          }
          for (const auto& vf : n.vfs)
            for (const auto& x : vf->args) a = fold_e<A>(fe, fv, a, x);
          return a;
        } else if constexpr (std::is_same_v<N, HStar> || std::is_same_v<N, HWand>) {
          A a = fold_h<A>(fh, fe, fv, acc, n.lhs);
          return fold_h<A>(fh, fe, fv, a, n.rhs);
        } else {
          static_assert(lib::is_one_of<N, HEmp>);
          return acc;
        }
      },
      hf->v);
}

template <class A>
A fold_f(const detail::fold_arg<A, formula>& ff, const detail::fold_arg<A, heap_form>& fh,
         const detail::fold_arg<A, pure_form>& fp, const detail::fold_arg<A, exp>& fe,
         const detail::fold_arg<A, var>& fv, const A& acc, const formula& f) {
  if (auto r = detail::ask(ff, acc, f)) return *r;
  return std::visit(
      [&](const auto& n) -> A {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, FBase>) {
          A a = fold_h<A>(fh, fe, fv, acc, n.hf);
          return fold_p<A>(fp, fe, fv, a, n.pf);
        } else {
          static_assert(lib::is_one_of<N, FExists, FForall>);
          return fold_f<A>(ff, fh, fp, fe, fv, acc, n.body);
        }
      },
      f->v);
}

// ---- occurrences and origins -------------------------------------------------

int64_t count_var_occurrence_pf(const pure_form& pf, const var& v);
int64_t count_var_occurrence_hf(const heap_form& hf, const var& v);

// The atoms get the new origin and, being new to the proof, no identity.
heap_form change_origin_hf(heap_org org, const heap_form& hf);
formula change_origin(heap_org org, const formula& f);

// ---- identities of predicate instances --------------------------------------

// A tag never given before (counting up from 1).
int64_t new_instance_tag();
// Every predicate instance of `f` with a tag of its own, unfolded from `from`.
formula mark_unfolded(const formula& f, const view_form& from);
// Every predicate instance of `f` that has no tag yet given one; `f` itself
// when all have one.
formula identify_instances(const formula& f);
heap_org get_origin_hatom(const heap_atom& ha);

// ---- collectors ----------------------------------------------------------------

std::vector<pure_form> collect_pure_atom_pf(const pure_form& pf);
std::vector<pure_form> collect_pure_conjuncts_pf(const pure_form& pf);
std::vector<pure_form> collect_pure_conjuncts(const formula& f);
std::vector<pure_form> collect_pure_conjuncts_ent(const entailment& ent);
std::vector<pure_form> collect_pure_conjuncts_pent(const pure_entail& pent);

std::vector<view_form> collect_view_form_hf(const heap_form& hf);
std::vector<view_form> collect_view_form(const formula& f);
std::vector<data_form> collect_data_form_hf(const heap_form& hf);
std::vector<data_form> collect_data_form(const formula& f);
std::vector<heap_atom> collect_hatom_hf(const heap_form& hf);
std::vector<heap_atom> collect_hatom(const formula& f);
std::vector<heap_atom> collect_hatom_ent(const entailment& ent);

std::vector<rform> collect_rform_pf(const pure_form& pf);
std::vector<rform> collect_rform(const formula& f);
std::vector<rform> collect_rform_fs(const std::vector<formula>& fs);
std::vector<rform> collect_rform_ent(const entailment& ent);
std::vector<rform> collect_rform_pent(const pure_entail& pent);
formula extract_rform(const formula& f);

std::vector<typ> collect_typ_pf(const pure_form& pf);
std::vector<typ> collect_typ_df(const data_form& df);
std::vector<typ> collect_typ_vf(const view_form& vf);
std::vector<typ> collect_typ_hf(const heap_form& hf);
std::vector<typ> collect_typ_ha(const heap_atom& ha);
std::vector<typ> collect_typ_has(const std::vector<heap_atom>& has);
std::vector<typ> collect_typ_hfs(const std::vector<heap_form>& hfs);

// ---- extraction and injection ------------------------------------------------

pure_form extract_pf(const formula& f);
heap_form extract_hf(const formula& f);
// (quantifier groups outermost first, heap part, pure part). A universal
// layer gives a universal group, so rebuilding keeps it universal.
std::tuple<std::vector<qvar>, heap_form, pure_form> extract_components_f(const formula& f);
formula mk_hstar_inject_pf(const formula& f, const pure_form& pf);

// ---- quantifier groups -----------------------------------------------------------

vars get_exists_vars(const std::vector<qvar>& qvs);
vars get_forall_vars(const std::vector<qvar>& qvs);
vars vars_of_qvars(const std::vector<qvar>& qvs);
std::vector<qvar> diff_qvs(const std::vector<qvar>& qvs, const vars& vs);

// ---- pairwise equalities ---------------------------------------------------------

pure_form mk_eq_el(const std::vector<exp>& xs, const std::vector<exp>& ys,
                   const pos& p = globals::no_pos());
pure_form mk_eq_vl(const vars& xs, const vars& ys, const pos& p = globals::no_pos());

}  // namespace cast
