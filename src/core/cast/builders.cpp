/*
 * Builds the core syntax trees: expressions, linear terms, pure formulas, heap formulas,
 * quantified formulas, and the definition, entailment, lemma and program records. Every tree node
 * is made through make_shared of a const node, so subtrees can be shared between formulas.
 * Arithmetic builders fold sums, differences and constant products into sorted linear terms
 * through convert, and fall back to the operation as written when checked arithmetic overflows.
 * Conjunctions and disjunctions are flattened and absorbed by constants, heap atom lists are kept
 * sorted so star can merge them, and quantifier builders drop unused variables and merge with a
 * directly nested quantifier of the same kind. Several public builders are debug::trace wrappers
 * around an _x function that does the work.
 */
#include "core/cast/builders.h"

#include <algorithm>
#include <type_traits>
#include <variant>

#include "core/cast/compare.h"
#include "core/cast/defaults.h"
#include "core/cast/formula_tests.h"
#include "core/cast/printers.h"
#include "core/cast/vars.h"
#include "core/checked_int.h"
#include "core/debug.h"
#include "core/lib_print.h"
#include "core/visit.h"

namespace cast {

namespace {

// Wraps one variant alternative in an immutable shared node; the four helpers differ only in the
// node type they produce.
template <class Alt>
exp node_exp(Alt&& alt) {
  return std::make_shared<const exp_node>(std::forward<Alt>(alt));
}
template <class Alt>
pure_form node_pf(Alt&& alt) {
  return std::make_shared<const pure_form_node>(std::forward<Alt>(alt));
}
template <class Alt>
heap_form node_hf(Alt&& alt) {
  return std::make_shared<const heap_form_node>(std::forward<Alt>(alt));
}
template <class Alt>
formula node_f(Alt&& alt) {
  return std::make_shared<const formula_node>(std::forward<Alt>(alt));
}

// Builds a BinOp node with no folding at all, for the places that must keep an operation exactly
// as written.
exp binop(bin_op op, exp a, exp b, const pos& p) {
  return node_exp(BinOp{op, std::move(a), std::move(b), p});
}

using conversion = std::pair<lterm, std::optional<exp>>;

// A conversion with no variable terms and no residue is a plain number, held in first.constant.
bool is_const_conversion(const conversion& c) {
  return c.first.terms.empty() && !c.second;
}

conversion convert_compound(const BinOp& b, const exp& e);

// Splits an expression into a linear part plus an optional residue holding what is not linear. For
// example, x + 2*y - 3 gives the linear term x + 2y - 3 and no residue, while x / y gives an empty
// linear term and the whole division as residue. Null, function calls and division always become
// whole residues.
conversion convert(const exp& e) {
  if (auto* v = as<Var>(e)) return {lterm{{{1, v->v}}, 0}, std::nullopt};
  if (auto* c = as<IConst>(e)) return {lterm{{}, c->value}, std::nullopt};
  if (auto* l = as<LTerm>(e)) return {l->lt, std::nullopt};
  auto* b = as<BinOp>(e);
  if (!b || b->op == bin_op::Div) return {lterm{}, e};  // null, function, division
  // A sum or product whose coefficients would leave int64_t has no linear
  // part of its own: it stays whole as a residue, exact as written.
  try {
    return convert_compound(*b, e);
  } catch (const checked::Overflow&) {
    return {lterm{}, e};
  }
}

// Add sums the linear parts and joins both residues with Add. Sub negates the right-hand linear
// part, and a lone right-hand residue r becomes 0 - r. Mul is linear only when one side is a pure
// constant; a product of two non-constant sides stays whole as residue. Overflow thrown here is
// caught by the convert that called it.
conversion convert_compound(const BinOp& b, const exp& e) {
  const pos& ep = b.pos;
  conversion ca = convert(b.lhs);
  conversion cb = convert(b.rhs);
  auto& [la, ra] = ca;
  auto& [lb, rb] = cb;
  switch (b.op) {
    case bin_op::Add: {
      std::optional<exp> r;
      if (ra && rb)
        r = binop(bin_op::Add, *ra, *rb, ep);
      else if (ra)
        r = ra;
      else if (rb)
        r = rb;
      return {mk_add_lterm(la, lb), r};
    }
    case bin_op::Sub: {
      std::optional<exp> r;
      if (ra && rb)
        r = binop(bin_op::Sub, *ra, *rb, ep);
      else if (ra)
        r = ra;
      else if (rb)
        r = binop(bin_op::Sub, mk_iconst(0), *rb, ep);
      return {mk_add_lterm(la, mk_mult_lterm(-1, lb)), r};
    }
    case bin_op::Mul: {
      // One constant factor scales the other's linear part and residue.
      auto scale = [&](int64_t c, const lterm& lt, const std::optional<exp>& res) -> conversion {
        std::optional<exp> r;
        if (res && c != 0) r = c == 1 ? *res : binop(bin_op::Mul, mk_iconst(c), *res, ep);
        return {mk_mult_lterm(c, lt), r};
      };
      if (is_const_conversion(ca)) return scale(la.constant, lb, rb);
      if (is_const_conversion(cb)) return scale(lb.constant, la, ra);
      return {lterm{}, e};
    }
    // Division never gets this far, because convert returns it whole; it ends at the whole-residue
    // return below.
    case bin_op::Div:
      break;
  }
  return {lterm{}, e};
}

// A linear term that is exactly one variable.
const var* single_var(const lterm& lt) {
  // Only a coefficient of 1 and a zero constant qualify: 2*x and x + 1 both give nullptr.
  if (lt.constant == 0 && lt.terms.size() == 1 && lt.terms[0].coef == 1) return &lt.terms[0].v;
  return nullptr;
}

// Stable merge of two sorted lists; on equality the element of l1 first.
template <class T, class Cmp>
std::vector<T> merge(const std::vector<T>& l1, const std::vector<T>& l2, Cmp cmp) {
  // cmp is three-way, returning an int. Both inputs must already be sorted by cmp, or the result
  // is not sorted. Taking l1 on ties keeps equal atoms in the order l1 then l2.
  std::vector<T> r;
  r.reserve(l1.size() + l2.size());
  size_t i = 0, j = 0;
  while (i < l1.size() && j < l2.size()) {
    if (cmp(l1[i], l2[j]) > 0)
      r.push_back(l2[j++]);
    else
      r.push_back(l1[i++]);
  }
  r.insert(r.end(), l1.begin() + i, l1.end());
  r.insert(r.end(), l2.begin() + j, l2.end());
  return r;
}

// stable_sort keeps equal atoms in input order. mk_hform and mk_hstar_dfs sort through here, which
// gives HAtom lists the order that star's merge relies on.
void sort_dfs(std::vector<data_form>& dfs) {
  std::stable_sort(dfs.begin(), dfs.end(),
                   [](const data_form& a, const data_form& b) { return compare_df(a, b) < 0; });
}
void sort_vfs(std::vector<view_form>& vfs) {
  std::stable_sort(vfs.begin(), vfs.end(),
                   [](const view_form& a, const view_form& b) { return compare_vf(a, b) < 0; });
}

// Accumulator of the conjunction and disjunction builders: a member list, or
// the absorbing constant (false for a conjunction, true for a disjunction).
struct members_acc {
  // The members collected so far; they are meaningless once absorbed is set.
  std::vector<pure_form> members;
  // Set by false in a conjunction or by true in a disjunction; after that, every later member is
  // ignored.
  bool absorbed = false;
};

// Drops true and lets false absorb everything. Nested conjunctions are flattened recursively, and
// a one-member disjunction is unwrapped before merging.
void merge_conj(members_acc& acc, const pure_form& q) {
  if (acc.absorbed || is_true_pf(q)) return;
  if (auto* b = as<BConst>(q); b && !b->value) {
    acc.absorbed = true;
    return;
  }
  if (auto* c = as<PConj>(q)) {
    for (const auto& m : c->members) merge_conj(acc, m);
    return;
  }
  if (auto* d = as<PDisj>(q); d && d->members.size() == 1) {
    merge_conj(acc, d->members[0]);
    return;
  }
  acc.members.push_back(q);
}

// True absorbs and false is dropped. Nested disjunctions are flattened. A multi-member conjunction
// is inserted at the front, anything else is appended, so [a, c1, b, c2] with conjunctions c1 and
// c2 gives [c2, c1, a, b].
void merge_disj(members_acc& acc, const pure_form& q) {
  if (acc.absorbed) return;
  if (auto* b = as<BConst>(q)) {
    if (b->value) acc.absorbed = true;
    return;
  }
  if (auto* d = as<PDisj>(q)) {
    for (const auto& m : d->members) merge_disj(acc, m);
    return;
  }
  if (auto* c = as<PConj>(q)) {
    if (c->members.size() == 1)
      merge_disj(acc, c->members[0]);
    else
      acc.members.insert(acc.members.begin(), q);
    return;
  }
  acc.members.push_back(q);
}

// Keeps only the bound variables that are free in the body, and returns the body itself when none
// remain. If the body is the same quantifier, its variables are appended to the kept ones, its
// position replaces p, and the loop repeats on its body. So ∃x.∃y.(x<y) with vs = {x} becomes one
// PExists over x and y.
template <class Q>
pure_form mk_pquant(std::vector<var> vs, pure_form pf, pos p) {
  while (true) {
    std::vector<var> kept = intersect_vs(vs, fv_pf(pf));
    if (kept.empty()) return pf;
    auto* inner = as<Q>(pf);
    if (!inner) return node_pf(Q{std::move(kept), std::move(pf), p});
    kept.insert(kept.end(), inner->vars.begin(), inner->vars.end());
    vs = std::move(kept);
    p = inner->pos;
    pf = inner->body;  // keeps the inner node alive through the copy
  }
}

// Star of two heap formulas (no tracing, no defaults).
heap_form star(const heap_form& h1, const heap_form& h2, const pos& p) {
  // Emp is the unit on either side. Two atom lists merge into one sorted HAtom with h1's atoms
  // first on ties. Nested HStar nodes are flattened by recursion, and any other shape is reported
  // through globals::error.
  if (is<HEmp>(h1)) return h2;
  if (is<HEmp>(h2)) return h1;
  auto* a1 = as<HAtom>(h1);
  auto* a2 = as<HAtom>(h2);
  if (a1 && a2)
    return node_hf(
        HAtom{merge(a1->dfs, a2->dfs, compare_df), merge(a1->vfs, a2->vfs, compare_vf), p});
  if (auto* s1 = as<HStar>(h1)) return star(star(s1->lhs, s1->rhs, s1->pos), h2, p);
  if (auto* s2 = as<HStar>(h2)) return star(h1, star(s2->lhs, s2->rhs, s2->pos), p);
  globals::error("mh_hstar: handle HWand later");
}

// Rebuilds the quantifiers of f around `at_base` of its base, warning
// (silently) when a quantifier binds a variable free in the added part.
template <class AtBase, class Warn>
formula descend(const formula& f, const std::vector<var>& added_fv, AtBase&& at_base, Warn&& warn) {
  // Copies each FExists and FForall node with its own variables and position, and applies at_base
  // to the FBase at the bottom. warn runs once for every quantifier that binds a variable of
  // added_fv, and the result is built regardless.
  return std::visit(
      [&](const auto& n) -> formula {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, FBase>) {
          return at_base(n);
        } else {
          // Fails to compile if a new formula alternative is added without being handled here.
          static_assert(lib::is_one_of<N, FExists, FForall>);
          if (intersected_vs(n.vars, added_fv)) warn();
          return node_f(N{n.vars, descend(n.body, added_fv, at_base, warn), n.pos});
        }
      },
      f->v);
}

// Existential or universal quantification of a formula.
template <class Q>
formula mk_fquant(const std::vector<var>& vs, const formula& f, const pos& p) {
  // Drops bound variables not free in f. On a base formula, variables that occur in the heap stay
  // bound at the formula level, and the rest go into the pure part. For ∃{x, n}.(x->node{y} &
  // n>0), x stays outside and ∃n is pushed into the pure conjunct. The base keeps b->pos rather
  // than p.
  constexpr bool exists = std::is_same_v<Q, FExists>;
  std::vector<var> kept = intersect_vs(vs, fv(f));
  if (kept.empty()) return f;
  if (auto* b = as<FBase>(f)) {
    std::vector<var> heap_fv = fv_hf(b->hf);
    std::vector<var> in_heap, others;
    for (const var& v : kept) (mem_vs(v, heap_fv) ? in_heap : others).push_back(v);
    pure_form pf = exists ? mk_pexists(others, b->pf) : mk_pforall(others, b->pf);
    formula base = node_f(FBase{b->hf, std::move(pf), b->pos});
    if (in_heap.empty()) return base;
    return node_f(Q{std::move(in_heap), std::move(base), b->pos});
  }
  // A directly nested quantifier of the same kind absorbs the new variables and keeps its own body
  // and position.
  if (auto* q = as<Q>(f)) {
    kept.insert(kept.end(), q->vars.begin(), q->vars.end());
    return node_f(Q{std::move(kept), q->body, q->pos});
  }
  return node_f(Q{std::move(kept), f, p});
}

}  // namespace

// ---- expressions and linear terms ----------------------------------------

var mk_var(const std::string& name, const typ& t) {
  return var{name, t};
}
exp mk_null(const pos& p) {
  return node_exp(NullConst{p});
}
exp mk_exp_var(const var& v, const pos& p) {
  return node_exp(Var{v, p});
}
exp mk_iconst(int64_t n, const pos& p) {
  return node_exp(IConst{n, p});
}

// One zero constant, built on first use and shared by every caller.
const exp& exp_zero() {
  static const exp zero = mk_iconst(0);
  return zero;
}

// Merges two term lists that must each be sorted by variable name, and the result stays sorted.
// Equal names add their coefficients, and a zero sum is dropped. For example, (2x + 3y + 1) + (-2x
// + z + 4) gives 3y + z + 5. checked::add throws checked::Overflow instead of wrapping.
lterm mk_add_lterm(const lterm& a, const lterm& b) {
  lterm r;
  r.constant = checked::add(a.constant, b.constant);
  r.terms.reserve(a.terms.size() + b.terms.size());
  size_t i = 0, j = 0;
  while (i < a.terms.size() && j < b.terms.size()) {
    const auto& ta = a.terms[i];
    const auto& tb = b.terms[j];
    int c = ta.v.name.compare(tb.v.name);
    if (c == 0) {
      int64_t k = checked::add(ta.coef, tb.coef);
      if (k != 0) r.terms.push_back({k, ta.v});
      ++i;
      ++j;
    } else if (c < 0) {
      r.terms.push_back(ta);
      ++i;
    } else {
      r.terms.push_back(tb);
      ++j;
    }
  }
  r.terms.insert(r.terms.end(), a.terms.begin() + i, a.terms.end());
  r.terms.insert(r.terms.end(), b.terms.begin() + j, b.terms.end());
  return r;
}

lterm sum(const lterm& a, const lterm& b) {
  return mk_add_lterm(a, b);
}

// k = 0 returns the zero term without multiplying, so it cannot overflow; any other k keeps the
// term order, and checked::mul throws on overflow.
lterm mk_mult_lterm(int64_t k, const lterm& lt) {
  if (k == 0) return lterm{};
  lterm r;
  r.terms.reserve(lt.terms.size());
  for (const auto& t : lt.terms) r.terms.push_back({checked::mul(k, t.coef), t.v});
  r.constant = checked::mul(k, lt.constant);
  return r;
}

lterm mk_subt_lterm(const lterm& a, const lterm& b) {
  return mk_add_lterm(a, mk_mult_lterm(-1, b));
}

// The untraced conversion; convert_exp_to_lterm traces its input and prints the result as the
// linear term, then the optional residue.
std::pair<lterm, std::optional<exp>> convert_exp_to_lterm_x(const exp& e) {
  return convert(e);
}

std::pair<lterm, std::optional<exp>> convert_exp_to_lterm(const exp& e) {
  auto pr_res = [](const conversion& c) {
    return pr_lt(c.first) + ", " + lib::pr_opt(pr_e, c.second);
  };
  return debug::trace_1("convert_exp_to_lterm", pr_e, pr_res, e,
                        [&] { return convert_exp_to_lterm_x(e); });
}

// A one-variable term becomes a Var. Anything else, a bare constant included, stays an LTerm node:
// the constant 5 gives LTerm{5}, not IConst.
exp mk_lterm_exp(const lterm& lt, const pos& p) {
  if (const var* v = single_var(lt)) return mk_exp_var(*v, p);
  return node_exp(LTerm{lt, p});
}

namespace {

exp fold_linear(bin_op op, const exp& e1, const exp& e2, const pos& p);

// Set only while a zero_divisor_scope is alive; it chooses between throwing ZeroDivisor and
// calling globals::error.
bool zero_divisor_raises = false;

[[noreturn]] void divided_by_zero(const exp& e1, const exp& e2) {
  std::string msg = "mk_bin_op: Div by 0: e1" + pr_e(e1) + ", e2: " + pr_e(e2);
  if (zero_divisor_raises) throw globals::ZeroDivisor(msg);
  globals::error(msg);
}

// Division by the constant 0 is reported, division by 1 returns e1, and division by -1 is rebuilt
// as multiplication so it folds: x / -1 gives the linear term -x. Any other division stays a Div
// node, and the other operators fold linearly.
exp bin_op_shape(bin_op op, const exp& e1, const exp& e2, const pos& p) {
  exp r;
  if (op == bin_op::Div) {
    if (auto* c = as<IConst>(e2)) {
      if (c->value == 0) divided_by_zero(e1, e2);
      if (c->value == 1) return e1;
      if (c->value == -1) return mk_bin_op(bin_op::Mul, e1, e2, p);
    }
    r = binop(bin_op::Div, e1, e2, p);
  } else {
    // Folding that would leave int64_t is not done: the operation stays as
    // written and the solver computes it on unbounded integers.
    try {
      r = fold_linear(op, e1, e2, p);
    } catch (const checked::Overflow&) {
      r = binop(op, e1, e2, p);
    }
  }
  return r;
}

// Add and Sub combine the linear parts and attach the residues, so (x + f) - (y + g) gives (x - y)
// + (f - g). Mul scales when one side is a pure number. When either side has a residue, both
// factors are rebuilt as linear part plus residue and kept as a product without distributing. Two
// variable terms become a product of two LTerm nodes, even when a factor has one variable.
exp fold_linear(bin_op op, const exp& e1, const exp& e2, const pos& p) {
  exp r;
  auto c1 = convert_exp_to_lterm(e1);
  auto c2 = convert_exp_to_lterm(e2);
  const auto& [lt1, x1] = c1;
  const auto& [lt2, x2] = c2;
  switch (op) {
    case bin_op::Add: {
      exp le = mk_lterm_exp(mk_add_lterm(lt1, lt2), p);
      if (x1 && x2)
        r = binop(bin_op::Add, le, binop(bin_op::Add, *x1, *x2, p), p);
      else if (x1 || x2)
        r = binop(bin_op::Add, le, x1 ? *x1 : *x2, p);
      else
        r = le;
      break;
    }
    case bin_op::Sub: {
      exp le = mk_lterm_exp(mk_add_lterm(lt1, mk_mult_lterm(-1, lt2)), p);
      if (x1 && x2)
        r = binop(bin_op::Add, le, binop(bin_op::Sub, *x1, *x2, p), p);
      else if (x1)
        r = binop(bin_op::Add, le, *x1, p);
      else if (x2)
        r = binop(bin_op::Sub, le, *x2, p);
      else
        r = le;
      break;
    }
    default: {  // Mul
      // Each rebuilt factor takes its operand's own position, and only the product takes p.
      const pos& p1 = pos_of_exp(e1);
      const pos& p2 = pos_of_exp(e2);
      if (x1 || x2) {
        exp le1 = mk_lterm_exp(lt1, p1);
        exp le2 = mk_lterm_exp(lt2, p2);
        exp o1 = x1 ? binop(bin_op::Add, le1, *x1, p1) : le1;
        exp o2 = x2 ? binop(bin_op::Add, le2, *x2, p2) : le2;
        r = binop(bin_op::Mul, o1, o2, p);
      } else if (lt1.terms.empty()) {
        r = mk_lterm_exp(mk_mult_lterm(lt1.constant, lt2), p);
      } else if (lt2.terms.empty()) {
        r = mk_lterm_exp(mk_mult_lterm(lt2.constant, lt1), p);
      } else {
        r = binop(bin_op::Mul, node_exp(LTerm{lt1, p1}), node_exp(LTerm{lt2, p2}), p);
      }
      break;
    }
  }
  return r;
}

}  // namespace

exp mk_bin_op_x(bin_op op, const exp& e1, const exp& e2, const pos& p) {
  // bin_op_shape can return e1 untouched, so an LTerm holding one variable may still reach this
  // point; the Var built here does not carry p.
  exp r = bin_op_shape(op, e1, e2, p);
  // Whatever the operator, a single variable ends up as Var.
  if (auto* l = as<LTerm>(r))
    if (const var* v = single_var(l->lt)) return mk_exp_var(*v);
  return r;
}

exp mk_bin_op(bin_op op, const exp& e1, const exp& e2, const pos& p) {
  return debug::trace_3("mk_bin_op", pr_bin_op, pr_e, pr_e, pr_e, op, e1, e2,
                        [&] { return mk_bin_op_x(op, e1, e2, p); });
}

// Saves the previous flag and restores it in the destructor, so nested scopes unwind correctly.
zero_divisor_scope::zero_divisor_scope() : saved_(zero_divisor_raises) {
  zero_divisor_raises = true;
}
zero_divisor_scope::~zero_divisor_scope() {
  zero_divisor_raises = saved_;
}

exp mk_func(func f, std::vector<exp> args, const pos& p) {
  return node_exp(Func{f, std::move(args), p});
}
exp mk_abs(const exp& e, const pos& p) {
  return mk_func(func::Abs, {e}, p);
}
exp mk_abs_var(const var& v, const pos& p) {
  return mk_abs(mk_exp_var(v, p), p);
}

// ---- pure formulas -----------------------------------------------------------

pure_form mk_true(const pos& p) {
  return node_pf(BConst{true, p});
}
pure_form mk_false(const pos& p) {
  return node_pf(BConst{false, p});
}
pure_form mk_bconst(bool b, const pos& p) {
  return node_pf(BConst{b, p});
}

// With norm, Gt and Ge are rewritten by swapping operands: a > b becomes b < a, and a >= b becomes
// b <= a.
pure_form mk_bin_rel(bin_rel rel, const exp& e1, const exp& e2, const pos& p, bool norm) {
  if (norm && rel == bin_rel::Gt) return node_pf(BinRel{bin_rel::Lt, e2, e1, p});
  if (norm && rel == bin_rel::Ge) return node_pf(BinRel{bin_rel::Le, e2, e1, p});
  return node_pf(BinRel{rel, e1, e2, p});
}

pure_form mk_rel_lt(const exp& e1, const exp& e2, const pos& p, bool norm) {
  return mk_bin_rel(bin_rel::Lt, e1, e2, p, norm);
}
pure_form mk_rel_le(const exp& e1, const exp& e2, const pos& p, bool norm) {
  return mk_bin_rel(bin_rel::Le, e1, e2, p, norm);
}
pure_form mk_rel_gt(const exp& e1, const exp& e2, const pos& p, bool norm) {
  return mk_bin_rel(bin_rel::Gt, e1, e2, p, norm);
}
pure_form mk_rel_ge(const exp& e1, const exp& e2, const pos& p, bool norm) {
  return mk_bin_rel(bin_rel::Ge, e1, e2, p, norm);
}
pure_form mk_rel_eq(const exp& e1, const exp& e2, const pos& p, bool norm) {
  return mk_bin_rel(bin_rel::Eq, e1, e2, p, norm);
}
pure_form mk_rel_ne(const exp& e1, const exp& e2, const pos& p, bool norm) {
  return mk_bin_rel(bin_rel::Ne, e1, e2, p, norm);
}
pure_form mk_eq_exp(const exp& e1, const exp& e2, const pos& p) {
  return mk_bin_rel(bin_rel::Eq, e1, e2, p);
}
pure_form mk_neq_exp(const exp& e1, const exp& e2, const pos& p) {
  return mk_bin_rel(bin_rel::Ne, e1, e2, p);
}
pure_form mk_eq_var(const var& x, const var& y, const pos& p) {
  return mk_eq_exp(mk_exp_var(x, p), mk_exp_var(y, p), p);
}
pure_form mk_neq_var(const var& x, const var& y, const pos& p) {
  return mk_neq_exp(mk_exp_var(x, p), mk_exp_var(y, p), p);
}
pure_form mk_neq_var_exp(const var& x, const exp& e, const pos& p) {
  return mk_neq_exp(mk_exp_var(x, p), e, p);
}
pure_form mk_eq_null(const exp& e, const pos& p) {
  return mk_eq_exp(e, mk_null(p), p);
}
// Goes through mk_pneg, which turns the equality into a BinRel Ne rather than a PNeg node.
pure_form mk_neq_null(const exp& e, const pos& p) {
  return mk_pneg(mk_eq_null(e, p), p);
}
pure_form mk_eq_null_var(const var& v, const pos& p) {
  return mk_eq_null(mk_exp_var(v, p), p);
}
pure_form mk_neq_null_var(const var& v, const pos& p) {
  return mk_neq_null(mk_exp_var(v, p), p);
}
pure_form mk_eq_iconst(const exp& e, int64_t n, const pos& p) {
  return mk_eq_exp(e, mk_iconst(n), p);
}
pure_form mk_neq_iconst(const exp& e, int64_t n, const pos& p) {
  return mk_neq_exp(e, mk_iconst(n), p);
}
pure_form mk_eq_iconst_var(const var& v, int64_t n, const pos& p) {
  return mk_eq_iconst(mk_exp_var(v, p), n, p);
}
pure_form mk_neq_iconst_var(const var& v, int64_t n, const pos& p) {
  return mk_neq_iconst(mk_exp_var(v, p), n, p);
}

rform mk_rform(const std::string& name, std::vector<exp> args, const pos& p) {
  return rform{name, std::move(args), p};
}
pure_form mk_prel(const rform& rf) {
  return node_pf(PRel{rf});
}

// Constants are flipped and relations are replaced by their complement on the same operands (x < y
// becomes x >= y), keeping the original position rather than p. Any other form, a PNeg included,
// is wrapped in a new PNeg.
pure_form mk_pneg(const pure_form& pf, const pos& p) {
  if (auto* b = as<BConst>(pf)) return node_pf(BConst{!b->value, b->pos});
  if (auto* r = as<BinRel>(pf)) {
    bin_rel flipped = bin_rel::Eq;
    switch (r->rel) {
      case bin_rel::Lt:
        flipped = bin_rel::Ge;
        break;
      case bin_rel::Le:
        flipped = bin_rel::Gt;
        break;
      case bin_rel::Gt:
        flipped = bin_rel::Le;
        break;
      case bin_rel::Ge:
        flipped = bin_rel::Lt;
        break;
      case bin_rel::Eq:
        flipped = bin_rel::Ne;
        break;
      case bin_rel::Ne:
        flipped = bin_rel::Eq;
        break;
    }
    return node_pf(BinRel{flipped, r->lhs, r->rhs, r->pos});
  }
  return node_pf(PNeg{pf, p});
}

// A single element is returned as is, without flattening. The first of several is inspected only
// for true or a conjunction, and the rest go through merge_conj. For example, [x<y, (a=b & c=d),
// true] gives the conjunction x<y & a=b & c=d, and any later false gives false.
pure_form mk_pconj_x(const std::vector<pure_form>& pfs, const pos& p) {
  if (pfs.empty()) return mk_true(p);
  if (pfs.size() == 1) return pfs[0];
  members_acc acc;
  const pure_form& first = pfs[0];
  if (is_true_pf(first)) {
  } else if (auto* c = as<PConj>(first)) {
    acc.members = c->members;
  } else {
    acc.members.push_back(first);
  }
  for (size_t i = 1; i < pfs.size(); ++i) merge_conj(acc, pfs[i]);
  if (acc.absorbed) return mk_false(p);
  if (acc.members.empty()) return mk_true(p);
  if (acc.members.size() == 1) return acc.members[0];
  return node_pf(PConj{std::move(acc.members), p});
}

pure_form mk_pconj(const std::vector<pure_form>& pfs, const pos& p) {
  return debug::trace_1("mk_pconj", pr_pfs, pr_pf, pfs, [&] { return mk_pconj_x(pfs, p); });
}

// An empty list is false. The first element is added as is, or as its members if it is a
// disjunction, and the rest go through merge_disj, so a later true turns the whole result into
// true.
pure_form mk_pdisj_x(const std::vector<pure_form>& pfs, const pos& p) {
  if (pfs.empty()) return mk_false(p);
  if (pfs.size() == 1) return pfs[0];
  members_acc acc;
  const pure_form& first = pfs[0];
  if (auto* d = as<PDisj>(first))
    acc.members = d->members;
  else
    acc.members.push_back(first);
  for (size_t i = 1; i < pfs.size(); ++i) merge_disj(acc, pfs[i]);
  if (acc.absorbed) return mk_true(p);
  if (acc.members.empty()) return mk_false(p);
  if (acc.members.size() == 1) return acc.members[0];
  return node_pf(PDisj{std::move(acc.members), p});
}

pure_form mk_pdisj(const std::vector<pure_form>& pfs, const pos& p) {
  return debug::trace_1("mk_pdisj", pr_pfs, pr_pf, pfs, [&] { return mk_pdisj_x(pfs, p); });
}

pure_form mk_pconj_rfs(const std::vector<rform>& rfs) {
  std::vector<pure_form> pfs;
  pfs.reserve(rfs.size());
  for (const auto& rf : rfs) pfs.push_back(mk_prel(rf));
  return mk_pconj(pfs);
}

// Takes the list by value, so the caller's vector is left unchanged.
std::vector<pure_form> combine_pfs_pf(std::vector<pure_form> pfs, const pure_form& pf) {
  pfs.push_back(pf);
  return pfs;
}

// Because mk_pneg complements relations, x<y ⇒ q becomes x>=y ∨ q.
pure_form mk_pimpl(const pure_form& p1, const pure_form& p2, const pos& p) {
  return mk_pdisj({mk_pneg(p1, p), p2}, p);
}

pure_form mk_pexists(const std::vector<var>& vs, const pure_form& pf, const pos& p) {
  return mk_pquant<PExists>(vs, pf, p);
}
pure_form mk_pforall(const std::vector<var>& vs, const pure_form& pf, const pos& p) {
  return mk_pquant<PForall>(vs, pf, p);
}

// Applied from the last prefix entry to the first, so the first entry ends outermost: [∃x, ∀y]
// gives ∃x.∀y.pf, minus any unused variables.
pure_form mk_qform_pf(const std::vector<qvar>& qvs, const pure_form& pf) {
  pure_form r = pf;
  for (auto it = qvs.rbegin(); it != qvs.rend(); ++it) {
    if (auto* e = as<QExists>(*it))
      r = mk_pexists(e->vars, r);
    else
      r = mk_pforall(std::get<QForall>(*it).vars, r);
  }
  return r;
}

// ---- heap atoms, heap formulas and formulas ------------------------------------

data_form mk_data_form(const exp& root, const std::string& name, std::vector<exp> args,
                       const pos& p) {
  // Every atom built here is marked HorgInput, and its optional field starts empty.
  return std::make_shared<const data_form_node>(
      data_form_node{root, name, std::move(args), p, heap_org::HorgInput, std::nullopt});
}

view_form mk_view_form(const std::string& name, std::vector<exp> args, const pos& p) {
  return std::make_shared<const view_form_node>(
      view_form_node{name, std::move(args), p, heap_org::HorgInput, std::nullopt, 0, nullptr});
}

heap_atom mk_hdata(const exp& root, const std::string& name, std::vector<exp> args, const pos& p) {
  return HData{mk_data_form(root, name, std::move(args), p)};
}
heap_atom mk_hview(const std::string& name, std::vector<exp> args, const pos& p) {
  return HView{mk_view_form(name, std::move(args), p)};
}
heap_atom mk_hatom_df(const data_form& df) {
  return HData{df};
}
heap_atom mk_hatom_vf(const view_form& vf) {
  return HView{vf};
}

heap_form mk_hemp(const pos& p) {
  return node_hf(HEmp{p});
}

// Sorts both lists so the HAtom meets the ordering that star's merge needs. Duplicate atoms are
// kept.
heap_form mk_hform(std::vector<data_form> dfs, std::vector<view_form> vfs, const pos& p) {
  sort_dfs(dfs);
  sort_vfs(vfs);
  return node_hf(HAtom{std::move(dfs), std::move(vfs), p});
}

heap_form mk_hform_df(const data_form& df) {
  return mk_hform({df}, {});
}
heap_form mk_hform_vf(const view_form& vf) {
  return mk_hform({}, {vf});
}
heap_form mk_hform_ha(const heap_atom& ha) {
  return mk_hform_has({ha});
}

// Atoms keep their relative order before the stable sort, so equal atoms stay in input order. An
// empty list gives an HAtom with empty lists, not HEmp.
heap_form mk_hform_has(const std::vector<heap_atom>& has) {
  std::vector<data_form> dfs;
  std::vector<view_form> vfs;
  for (const auto& ha : has) {
    if (auto* d = as<HData>(ha))
      dfs.push_back(d->df);
    else
      vfs.push_back(std::get<HView>(ha).vf);
  }
  return mk_hform(std::move(dfs), std::move(vfs));
}

heap_form mk_hstar_dfs(std::vector<data_form> dfs) {
  sort_dfs(dfs);
  return node_hf(HAtom{std::move(dfs), {}, globals::no_pos()});
}

heap_form mk_hstar_vfs(std::vector<view_form> vfs) {
  sort_vfs(vfs);
  return node_hf(HAtom{{}, std::move(vfs), globals::no_pos()});
}

// An empty list gives HEmp. Atoms are collected back to front, so among atoms that compare equal
// the later input atom comes first, unlike in mk_hform_has.
heap_form mk_hstar_hatoms(const std::vector<heap_atom>& has) {
  if (has.empty()) return mk_hemp(globals::no_pos());
  std::vector<data_form> dfs;
  std::vector<view_form> vfs;
  for (auto it = has.rbegin(); it != has.rend(); ++it) {
    if (auto* d = as<HData>(*it))
      dfs.push_back(d->df);
    else
      vfs.push_back(std::get<HView>(*it).vf);
  }
  return mk_hform(std::move(dfs), std::move(vfs));
}

heap_form mk_hstar(const heap_form& h1, const heap_form& h2, const pos& p) {
  return star(h1, h2, p);
}

// A left fold from HEmp; an empty list gives HEmp.
heap_form mk_hstar_hfs(const std::vector<heap_form>& hfs) {
  heap_form r = mk_hemp(globals::no_pos());
  for (const auto& hf : hfs) r = star(r, hf, globals::no_pos());
  return r;
}

heap_form mk_hwand(const heap_form& h1, const heap_form& h2, const pos& p) {
  return node_hf(HWand{h1, h2, p});
}

// The added heap is the left operand of star, so its atoms come before the base's atoms on ties. A
// quantifier that captures a free variable of hf only triggers a warning.
formula mk_hstar_f_hf(const formula& f, const heap_form& hf) {
  return descend(
      f, fv_hf(hf),
      [&](const FBase& b) {
        return node_f(FBase{star(hf, b.hf, globals::no_pos()), b.pf, b.pos});
      },
      [&] {
        globals::warning("mk_hstar_f_hf: unsafe quantifiers: " + pr_f(f) + " +++ " + pr_hf(hf));
      });
}

formula mk_hstar_hf_f(const heap_form& hf, const formula& f) {
  return mk_hstar_f_hf(f, hf);
}
formula mk_hstar_f_df(const formula& f, const data_form& df) {
  return mk_hstar_f_hf(f, mk_hform_df(df));
}
formula mk_hstar_f_vf(const formula& f, const view_form& vf) {
  return mk_hstar_f_hf(f, mk_hform_vf(vf));
}

// The new pure part is conjoined after the base's own pure part, under the same capture warning.
formula mk_hstar_f_pf(const formula& f, const pure_form& pf) {
  return descend(
      f, fv_pf(pf),
      [&](const FBase& b) {
        return node_f(FBase{b.hf, mk_pconj({b.pf, pf}, b.pos), b.pos});
      },
      [&] {
        globals::warning("mk_hstar_f_pf: unsafe quantifiers: " + pr_f(f) + " +++ " + pr_pf(pf));
      });
}

formula mk_hstar_pf_f(const pure_form& pf, const formula& f) {
  return mk_hstar_f_pf(f, pf);
}

// Walks down f2's quantifiers and, at its base, adds f2's pure part and then its heap to f1. f2's
// quantifiers therefore end up outside f1's, and the inner calls may warn again about f1's own
// quantifiers.
formula mk_hstar_f_f(const formula& f1, const formula& f2) {
  return descend(
      f2, fv(f1), [&](const FBase& b) { return mk_hstar_f_hf(mk_hstar_f_pf(f1, b.pf), b.hf); },
      [&] {
        globals::warning("mk_hstar_f_f: unsafe quantifiers: " + pr_f(f1) + " +++ " + pr_f(f2));
      });
}

// A left fold with mk_hstar_f_f; an empty list is reported through globals::error.
formula mk_hstar_fs(const std::vector<formula>& fs) {
  if (fs.empty()) globals::error("mk_hstar_fs: expect at least 1 formula");
  formula r = fs[0];
  for (size_t i = 1; i < fs.size(); ++i) r = mk_hstar_f_f(r, fs[i]);
  return r;
}

formula mk_fbase(const heap_form& hf, const pure_form& pf, const pos& p) {
  return node_f(FBase{hf, pf, p});
}
formula mk_fheap(const heap_form& hf, const pos& p) {
  return mk_fbase(hf, mk_true(p), p);
}
formula mk_fpure(const pure_form& pf, const pos& p) {
  return mk_fbase(mk_hemp(p), pf, p);
}
formula mk_ftrue(const pos& p) {
  // Only the pure constant takes p; the heap and the formula use no_pos, and the same holds for
  // mk_ffalse.
  return mk_fbase(mk_hemp(globals::no_pos()), mk_true(p), globals::no_pos());
}
formula mk_ffalse(const pos& p) {
  return mk_fbase(mk_hemp(globals::no_pos()), mk_false(p), globals::no_pos());
}

formula mk_fexists(const std::vector<var>& vs, const formula& f, const pos& p) {
  return mk_fquant<FExists>(vs, f, p);
}
formula mk_fforall(const std::vector<var>& vs, const formula& f, const pos& p) {
  return mk_fquant<FForall>(vs, f, p);
}
// Binds every free variable of f, so mk_fquant may split them between the heap level and the pure
// part.
formula mk_fexists_all(const formula& f) {
  return mk_fexists(fv(f), f);
}

qvar mk_qexists(std::vector<var> vs) {
  return QExists{std::move(vs)};
}
qvar mk_qforall(std::vector<var> vs) {
  return QForall{std::move(vs)};
}

formula mk_qform(const std::vector<qvar>& qvs, const formula& f) {
  formula r = f;
  for (auto it = qvs.rbegin(); it != qvs.rend(); ++it) {
    if (auto* e = as<QExists>(*it))
      r = mk_fexists(e->vars, r);
    else
      r = mk_fforall(std::get<QForall>(*it).vars, r);
  }
  return r;
}

// ---- definitions, entailments, lemmas and programs -------------------------

entailment mk_entailment(const formula& lhs, const formula& rhs, globals::proof_mode mode,
                         const pos& p) {
  // Each call draws a new id, so two entailments with the same sides still differ.
  int64_t id = globals::new_entail_id();
  return entailment{id, lhs, rhs, mode, p};
}

pure_entail mk_pure_entail(const pure_form& lhs, const pure_form& rhs, const pos& p) {
  int64_t id = globals::new_entail_id();
  return pure_entail{id, lhs, rhs, p};
}

lemma mk_lemma(const std::string& name, const formula& lhs, const formula& rhs, bool inferred,
               lemma_origin origin) {
  return lemma{name, origin, false, inferred, lhs, rhs, globals::no_pos()};
}

lemma mk_lemma_ent(const std::string& name, const entailment& ent, bool inferred,
                   lemma_origin origin) {
  return mk_lemma(name, ent.ent_lhs, ent.ent_rhs, inferred, origin);
}

lemma_template mk_lemma_template(const formula& lhs, const formula& rhs, globals::lemma_typ kind) {
  return lemma_template{lhs, rhs, kind};
}

counter_lemma mk_counter_lemma(int64_t n, globals::mvl status, const formula& lhs,
                               const formula& rhs) {
  // The number is stored as its decimal text.
  return counter_lemma{std::to_string(n), status, lhs, rhs};
}

rel_defn mk_rel_defn(const std::string& name, std::vector<var> params, rel_body body,
                     const pos& p) {
  return rel_defn{name, std::move(params), std::move(body), p};
}

rel_defn mk_rel_defn_unknown(const std::string& name, std::vector<var> params, const pos& p) {
  return mk_rel_defn(name, std::move(params), RelUnknown{}, p);
}

data_defn mk_data_defn(const std::string& name, std::vector<std::pair<typ, std::string>> fields,
                       const pos& p) {
  return data_defn{name, std::move(fields), p};
}

// One default invariant, built on first use; mk_view_defn copies it into each definition.
const view_inv& mk_view_invariant() {
  static const view_inv inv{};
  return inv;
}

view_defn mk_view_defn(const std::string& name, std::vector<var> params,
                       std::vector<view_defn_case> cases, const pos& p) {
  // Fields not set here keep their default values, so callers must fill in the rest themselves.
  view_defn vd;
  vd.vd_name = name;
  vd.vd_params = std::move(params);
  vd.vd_cases = std::move(cases);
  vd.vd_invariant = mk_view_invariant();
  vd.vd_pos = p;
  return vd;
}

program mk_program(const std::string& name) {
  program prog;
  prog.prog_name = name;
  prog.prog_pos = globals::no_pos();
  return prog;
}

std::pair<command, result> mk_unknown_unit_test() {
  return {UnknownCommand{}, UnknownResult{}};
}

}  // namespace cast
