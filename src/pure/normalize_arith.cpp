// Arithmetic passes: duplicate atoms, trivially true or false atoms, the
// arithmetic normal form of integer comparisons, substitutions drawn from
// equalities, and the elimination of linear integer equalities.
#include "core/cast/cast.h"
#include "core/checked_int.h"
#include "core/debug.h"
#include "core/visit.h"
#include "pure/math.h"
#include "pure/normalize.h"
#include "pure/normalize_raw.h"

namespace normalize {

using namespace cast;
namespace R = raw;

// The type of the whole expression, as typ_of_exp gives it, decides.
static bool is_int_exp_typ(const exp& e) {
  return globals::is_int_typ(typ_of_exp(e));
}

// ---- duplicate atoms ------------------------------------------------------------

pure_form simplify_redundant_pf(const pure_form& pf) {
  return debug::trace_1("simplify_redundant_pf", R::ppf, R::ppf, pf, [&]() -> pure_form {
    return std::visit(
        [&](const auto& n) -> pure_form {
          using N = std::decay_t<decltype(n)>;
          if constexpr (std::is_same_v<N, PConj> || std::is_same_v<N, PDisj>) {
            std::vector<pure_form> kept;  // newest first
            for (const auto& m0 : n.members) {
              // A member is compared with eq_patom only against members already kept in the same
              // node, so equal atoms in different nested nodes are not merged.
              pure_form m = simplify_redundant_pf(m0);
              bool dup = false;
              for (const auto& k : kept)
                if (eq_patom(k, m)) {
                  dup = true;
                  break;
                }
              // New members go to the front, so the kept members reverse the input order: members
              // a, b, a give b, a.
              if (!dup) kept.insert(kept.begin(), m);
            }
            return std::make_shared<const pure_form_node>(N{std::move(kept), n.pos});
          } else if constexpr (std::is_same_v<N, PNeg>) {
            return mk_pneg(simplify_redundant_pf(n.body), n.pos);
          } else if constexpr (std::is_same_v<N, PForall> || std::is_same_v<N, PExists>) {
            return std::make_shared<const pure_form_node>(
                N{n.vars, simplify_redundant_pf(n.body), n.pos});
          } else {
            // The static_assert makes a new node kind fail to compile until it is handled here.
            static_assert(lib::is_one_of<N, BConst, BinRel, PRel>);
            return pf;
          }
        },
        pf->v);
  });
}

// ---- tautologies and contradictions ---------------------------------------------------

bool check_patom_tauto(const pure_form& pf) {
  return debug::trace_1("check_patom_tauto", R::ppf, R::pb, pf, [&]() -> bool {
    // A constant is its own answer; anything other than a constant or a binary relation goes to
    // globals::error.
    if (auto* c = as<BConst>(pf)) return c->value;
    auto* r = as<BinRel>(pf);
    if (!r) globals::error("check_patom_tauto: not a pure atom" + pr_pf(pf));
    // When either side is an integer, the relation is decided by a sign test on lhs - rhs: Lt
    // needs is_negative_exp, Le needs is_non_positive_exp, and so on.
    if (is_int_exp_typ(r->lhs) || is_int_exp_typ(r->rhs)) {
      exp d = mk_bin_op(bin_op::Sub, r->lhs, r->rhs);
      switch (r->rel) {
        case bin_rel::Lt:
          return is_negative_exp(d);
        case bin_rel::Le:
          return is_non_positive_exp(d);
        case bin_rel::Gt:
          return is_positive_exp(d);
        case bin_rel::Ge:
          return is_non_negative_exp(d);
        case bin_rel::Eq:
          return is_zero_exp(d);
        case bin_rel::Ne:
          return is_non_zero_exp(d);
      }
    }
    // For other types, only an equality of syntactically equal sides (eq_exp) counts as a
    // tautology.
    return r->rel == bin_rel::Eq && eq_exp(r->lhs, r->rhs);
  });
}

bool check_patom_contra(const pure_form& pf) {
  if (auto* c = as<BConst>(pf)) return !c->value;
  auto* r = as<BinRel>(pf);
  if (!r) globals::error("check_patom_contra: not a pure atom" + pr_pf(pf));
  // The integer case here is taken only when the left side's type equals typ_int. Each relation is
  // contradicted by the opposite sign test: Lt by a non-negative difference, Eq by a non-zero one.
  if (globals::eq_t(typ_of_exp(r->lhs), globals::typ_int())) {
    exp d = mk_bin_op(bin_op::Sub, r->lhs, r->rhs);
    switch (r->rel) {
      case bin_rel::Lt:
        return is_non_negative_exp(d);
      case bin_rel::Le:
        return is_positive_exp(d);
      case bin_rel::Gt:
        return is_non_positive_exp(d);
      case bin_rel::Ge:
        return is_negative_exp(d);
      case bin_rel::Eq:
        return is_non_zero_exp(d);
      case bin_rel::Ne:
        return is_zero_exp(d);
    }
  }
  // For other types, only a disequality of syntactically equal sides is a contradiction.
  return r->rel == bin_rel::Ne && eq_exp(r->lhs, r->rhs);
}

static pure_form tauto_pf(const pure_form& pf) {
  return std::visit(
      [&](const auto& n) -> pure_form {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, BinRel>) {
          // A comparison is tested for a tautology first, then for a contradiction; relation
          // applications (PRel) are never decided here.
          if (check_patom_tauto(pf)) return mk_true(n.pos);
          if (check_patom_contra(pf)) return mk_false(n.pos);
          return pf;
        } else if constexpr (std::is_same_v<N, PNeg>) {
          pure_form b = tauto_pf(n.body);
          // A body that became a constant is negated into the other constant; any other body is
          // wrapped in a negation again.
          if (is_true_pf(b)) return mk_false(n.pos);
          if (is_false_pf(b)) return mk_true(n.pos);
          return mk_pneg(b, n.pos);
        } else if constexpr (std::is_same_v<N, PConj> || std::is_same_v<N, PDisj>) {
          // absorbing is false for a conjunction, true for a disjunction
          const bool conj = std::is_same_v<N, PConj>;
          std::vector<pure_form> ms;
          for (const auto& m0 : n.members) ms.push_back(tauto_pf(m0));
          // One absorbing member decides the whole node. Otherwise the identity members are
          // dropped, and a node left empty becomes its identity, so a conjunction of true and true
          // becomes true. A single remaining member stays wrapped in its node.
          for (const auto& m : ms)
            if (conj ? is_false_pf(m) : is_true_pf(m)) return mk_bconst(!conj, n.pos);
          std::vector<pure_form> rest;
          for (const auto& m : ms)
            if (!(conj ? is_true_pf(m) : is_false_pf(m))) rest.push_back(m);
          if (rest.empty()) return mk_bconst(conj, n.pos);
          return std::make_shared<const pure_form_node>(N{std::move(rest), n.pos});
        } else if constexpr (std::is_same_v<N, PForall> || std::is_same_v<N, PExists>) {
          pure_form b = tauto_pf(n.body);
          // A constant body needs no quantifier. Otherwise bound variables no longer free in the
          // body are dropped, and the quantifier disappears when none remains.
          if (is_true_pf(b) || is_false_pf(b)) return b;
          vars kept = intersect_vs(n.vars, fv_pf(b));
          if (kept.empty()) return b;
          return std::make_shared<const pure_form_node>(N{kept, b, n.pos});
        } else {
          static_assert(lib::is_one_of<N, BConst, PRel>);
          return pf;
        }
      },
      pf->v);
}

pure_form simplify_tauto_contra_pf(const pure_form& pf) {
  return debug::trace_1("simplify_tauto_contra_pf", R::ppf, R::ppf, pf,
                        [&] { return tauto_pf(pf); });
}

// A quantified formula keeps only the bound variables free in its new body.
template <class F>
static formula map_base_drop_unused(const formula& f, F&& on_base) {
  return std::visit(
      [&](const auto& n) -> formula {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, FBase>) {
          return on_base(n);
        } else {
          static_assert(lib::is_one_of<N, FExists, FForall>);
          formula b = map_base_drop_unused(n.body, on_base);
          vars kept = intersect_vs(n.vars, fv(b));
          if (kept.empty()) return b;
          return std::make_shared<const formula_node>(N{kept, b, n.pos});
        }
      },
      f->v);
}

formula simplify_tauto_contra(const formula& f) {
  return debug::trace_1("simplify_tauto_contra", R::pf_, R::pf_, f, [&] {
    // Only the pure part of each base is simplified; the heap part is passed through as it is.
    return map_base_drop_unused(
        f, [](const FBase& b) { return R::fbase(b.hf, simplify_tauto_contra_pf(b.pf), b.pos); });
  });
}

// ---- arithmetic normal form ---------------------------------------------------------------

exp simplify_arith_exp(const exp& e) {
  // Non-integer expressions, and integer ones with a non-linear remainder, are returned untouched;
  // only a fully linear expression is rebuilt from its term, at its own position.
  if (!is_int_exp_typ(e)) return e;
  auto [lt, res] = convert_exp_to_lterm(e);
  if (res) return e;
  return R::lterm_exp(std::move(lt), pos_of_exp(e));
}

static bin_rel mirror(bin_rel r) {
  // Swapping the sides of a comparison turns < into > and <= into >=; Eq and Ne are symmetric and
  // map to themselves.
  switch (r) {
    case bin_rel::Lt:
      return bin_rel::Gt;
    case bin_rel::Gt:
      return bin_rel::Lt;
    case bin_rel::Le:
      return bin_rel::Ge;
    case bin_rel::Ge:
      return bin_rel::Le;
    default:
      return r;
  }
}

// t r c, multiplied by -1 when the first coefficient of t is negative.
static pure_form compare_lterm_const(bin_rel r, lterm t, int64_t c, const pos& p) {
  // Negating everything makes the first coefficient positive, so a comparison and its negated form
  // share one shape: -x + y < 3 becomes x - y > -3. Each negation is checked, so the most negative
  // value throws Overflow up to comparison_normal_form.
  if (!t.terms.empty() && t.terms.front().coef < 0) {
    for (auto& tm : t.terms) tm.coef = checked::neg(tm.coef);
    t.constant = checked::neg(t.constant);
    c = checked::neg(c);
    r = mirror(r);
  }
  return R::binrel(r, R::lterm_exp(std::move(t), p), mk_iconst(c, p), p);
}

static pure_form comparison_normal_form_x(bin_rel op, const exp& e1, const exp& e2, const pos& p);

// A comparison whose normal form would need a number outside int64_t keeps
// the form it had.
static pure_form comparison_normal_form(bin_rel op, const exp& e1, const exp& e2, const pos& p) {
  try {
    return comparison_normal_form_x(op, e1, e2, p);
  } catch (const checked::Overflow&) {
    // The sides are rebuilt exactly as they came in, at the given position.
    return R::binrel(op, e1, e2, p);
  }
}

static pure_form comparison_normal_form_x(bin_rel op, const exp& e1, const exp& e2, const pos& p) {
  auto [lt, res] = convert_exp_to_lterm(mk_bin_op(bin_op::Sub, e1, e2));
  // A comparison with a non-linear part, or with no variables, keeps its sides as given.
  if (res || lt.terms.empty()) return R::binrel(op, e1, e2, p);
  std::vector<int64_t> coefs;
  for (const auto& tm : lt.terms) coefs.push_back(tm.coef);
  int64_t g = math::gcd(coefs);
  if (g < 0) g = checked::neg(g);
  // A gcd of magnitude 1 also leaves the comparison as given, not rewritten in linear form.
  if (g == 1) return R::binrel(op, e1, e2, p);
  lterm t;
  for (const auto& tm : lt.terms) t.terms.push_back({math::div_trunc(tm.coef, g), tm.v});
  const int64_t k = lt.constant;
  // When g divides the constant, the whole difference shrinks by g and is compared with 0: 2x + 4y
  // + 6 = 0 becomes x + 2y + 3 = 0.
  if (math::rem_trunc(k, g) == 0) {
    t.constant = math::div_trunc(k, g);
    return compare_lterm_const(op, std::move(t), 0, p);
  }
  // Otherwise g*t + k op 0 with integer t. Eq and Ne are kept as given. Lt and Le alike become t <
  // ceil(-k/g), since the bound -k/g is not an integer: 2x + 3 < 0 gives x < -1. Gt and Ge use the
  // floor: 2x + 3 >= 0 gives x > -2.
  switch (op) {
    case bin_rel::Eq:
    case bin_rel::Ne:
      return R::binrel(op, e1, e2, p);
    case bin_rel::Lt:
    case bin_rel::Le:
      return compare_lterm_const(bin_rel::Lt, std::move(t), math::ceil_div(checked::neg(k), g), p);
    default:
      return compare_lterm_const(bin_rel::Gt, std::move(t), math::floor_div(checked::neg(k), g), p);
  }
}

static pure_form arith_pf(const pure_form& pf) {
  return std::visit(
      [&](const auto& n) -> pure_form {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, BinRel>) {
          exp e1 = simplify_arith_exp(n.lhs);
          exp e2 = simplify_arith_exp(n.rhs);
          // When the simplified left side is not an integer, the atom is returned untouched and
          // the simplified sides are discarded.
          if (!is_int_exp_typ(e1)) return pf;
          return comparison_normal_form(n.rel, e1, e2, n.pos);
        } else if constexpr (std::is_same_v<N, PNeg>) {
          return R::pneg(arith_pf(n.body), n.pos);
        } else if constexpr (std::is_same_v<N, PConj> || std::is_same_v<N, PDisj>) {
          std::vector<pure_form> ms;
          for (const auto& m : n.members) ms.push_back(arith_pf(m));
          // Members are rewritten one by one; none is dropped or merged here.
          return std::make_shared<const pure_form_node>(N{std::move(ms), n.pos});
        } else if constexpr (std::is_same_v<N, PForall> || std::is_same_v<N, PExists>) {
          return std::make_shared<const pure_form_node>(N{n.vars, arith_pf(n.body), n.pos});
        } else {
          static_assert(lib::is_one_of<N, BConst, PRel>);
          return pf;
        }
      },
      pf->v);
}

pure_form simplify_arith_pf(const pure_form& pf) {
  return debug::trace_1("simplify_arith_pf", R::ppf, R::ppf, pf, [&] { return arith_pf(pf); });
}

formula simplify_arith(const formula& f) {
  return debug::trace_1("simplify_arith", R::pf_, R::pf_, f, [&] {
    return map_base_drop_unused(
        f, [](const FBase& b) { return R::fbase(b.hf, simplify_arith_pf(b.pf), b.pos); });
  });
}

static std::vector<exp> arith_exps(const std::vector<exp>& es) {
  std::vector<exp> r;
  for (const auto& e : es) r.push_back(simplify_arith_exp(e));
  return r;
}

static heap_form arith_hf(const heap_form& hf) {
  return std::visit(
      [&](const auto& n) -> heap_form {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, HAtom>) {
          std::vector<data_form> dfs;
          for (const auto& df : n.dfs) {
            // Each data and view form is copied before its arguments are replaced, so the input
            // atom keeps its own; text is reset because the arguments have changed.
            auto d = std::make_shared<data_form_node>(*df);
            d->args = arith_exps(df->args);
            d->text.reset();
            dfs.push_back(d);
          }
          std::vector<view_form> vfs;
          for (const auto& vf : n.vfs) {
            auto v = std::make_shared<view_form_node>(*vf);
            v->args = arith_exps(vf->args);
            v->text.reset();
            vfs.push_back(v);
          }
          return R::hatom(std::move(dfs), std::move(vfs), n.pos);
        } else if constexpr (std::is_same_v<N, HStar> || std::is_same_v<N, HWand>) {
          // Star and wand recurse into both sides, and emp has nothing to simplify.
          return std::make_shared<const heap_form_node>(N{arith_hf(n.lhs), arith_hf(n.rhs), n.pos});
        } else {
          static_assert(lib::is_one_of<N, HEmp>);
          return hf;
        }
      },
      hf->v);
}

heap_form simplify_arith_hf(const heap_form& hf) {
  return debug::trace_1("simplify_arith_hf", cast::pr_hf, cast::pr_hf, hf,
                        [&] { return arith_hf(hf); });
}

// ---- substitutions from equalities ----------------------------------------------------------

static void substs_of_equality_x(const exp& e1, const exp& e2, subst& acc);

// An equality whose solved forms would need a number outside int64_t gives
// no substitution; it stays in the formula as it is. (The pairs are added
// to `acc` only after every number is computed.)
static void substs_of_equality(const exp& e1, const exp& e2, subst& acc) {
  try {
    substs_of_equality_x(e1, e2, acc);
  } catch (const checked::Overflow&) {
  }
}

static void substs_of_equality_x(const exp& e1, const exp& e2, subst& acc) {
  auto* v1 = as<Var>(e1);
  auto* v2 = as<Var>(e2);
  if (v1 && v2) {
    // An equality of a variable with itself gives nothing; two distinct variables give a pair in
    // each direction, x := y and y := x, both put at the front.
    if (eq_var(v1->v, v2->v)) return;
    acc.insert(acc.begin(), {{v1->v, e2}, {v2->v, e1}});
    return;
  }
  // A non-integer variable on either side is simply bound to the other side.
  if (v1 && !globals::is_int_typ(v1->v.type)) {
    acc.insert(acc.begin(), {v1->v, e2});
    return;
  }
  if (v2 && !globals::is_int_typ(v2->v.type)) {
    acc.insert(acc.begin(), {v2->v, e1});
    return;
  }
  // Non-integer sides that are not variables give nothing.
  if (!is_int_exp_typ(e1)) return;
  auto [lt, res] = convert_exp_to_lterm(mk_bin_op(bin_op::Sub, e1, e2));
  // The difference must be fully linear and have at least one variable.
  if (res || lt.terms.empty()) return;
  std::vector<int64_t> nums;
  // The constant joins the gcd only when it is non-zero, and the gcd may be negative; dividing by
  // it keeps the equation, since it equals 0: 2x + 4 = 0 has gcd 2 and becomes x + 2.
  if (lt.constant != 0) nums.push_back(lt.constant);
  for (const auto& tm : lt.terms) nums.push_back(tm.coef);
  const int64_t g = math::gcd(nums);
  for (auto& tm : lt.terms) tm.coef = math::div_trunc(tm.coef, g);
  const int64_t k = math::div_trunc(lt.constant, g);
  std::vector<std::pair<var, exp>> pairs;
  for (size_t i = 0; i < lt.terms.size(); ++i) {
    const int64_t c = lt.terms[i].coef;
    // Only variables with coefficient 1 or -1 can be solved without division; for x + 2 that is x,
    // with s built as 2.
    if (c != 1 && c != -1) continue;
    exp s = mk_iconst(k);
    for (size_t j = 0; j < lt.terms.size(); ++j) {
      if (j == i) continue;
      exp prod = mk_bin_op(bin_op::Mul, mk_iconst(lt.terms[j].coef), mk_exp_var(lt.terms[j].v));
      s = mk_bin_op(bin_op::Add, s, prod);
    }
    // For coefficient 1 the variable is -(k + rest), written 0 - s, so x + 2 = 0 gives x := 0 - 2;
    // for coefficient -1 it is s itself.
    if (c == 1) s = mk_bin_op(bin_op::Sub, mk_iconst(0), s);
    pairs.emplace_back(lt.terms[i].v, s);
  }
  // Solved pairs are appended at the end in reverse order, while pairs of two variables go to the
  // front.
  acc.insert(acc.end(), pairs.rbegin(), pairs.rend());
}

static void collect_substs(const pure_form& pf, subst& acc) {
  // Only conjunctions, nested ones included, and equality atoms are searched; equalities under a
  // disjunction, a negation or a quantifier give nothing.
  if (auto* c = as<PConj>(pf)) {
    for (const auto& m : c->members) collect_substs(m, acc);
  } else if (auto* r = as<BinRel>(pf)) {
    if (r->rel == bin_rel::Eq) substs_of_equality(r->lhs, r->rhs, acc);
  }
}

subst collect_substs_from_equal_pf(const pure_form& pf) {
  subst acc;
  collect_substs(pf, acc);
  return acc;
}

subst collect_substs_from_equal(const formula& f) {
  return debug::trace_1("collect_substs_from_equal", R::pf_, pr_sst, f, [&]() -> subst {
    // A quantified formula gives no substitution at all.
    if (auto* b = as<FBase>(f)) return collect_substs_from_equal_pf(b->pf);
    return {};
  });
}

subst collect_substs_var_var_from_equal(const formula& f) {
  return debug::trace_1("collect_substs_var_var_from_equal", R::pf_, pr_sst, f, [&] {
    subst r;
    for (const auto& s : collect_substs_from_equal(f))
      if (is<Var>(s.second)) r.push_back(s);
    return r;
  });
}

// Pairs whose expression mentions their own variable would survive their
// own substitution and make the loops below run forever; pairs whose
// expression mentions a variable bound somewhere in either side would be
// captured by that quantifier. Both are left out.
static subst usable_substs(const subst& ssts, const vars& bound) {
  subst r;
  for (const auto& s : ssts) {
    const vars evs = fv_exp(s.second);
    if (!mem_vs(s.first, evs) && !intersected_vs(evs, bound)) r.push_back(s);
  }
  return r;
}

static vars bound_in_both(const formula& a, const formula& b) {
  vars r;
  R::bound_vars_f(a, r);
  R::bound_vars_f(b, r);
  return r;
}

static vars bound_in_both(const pure_form& a, const pure_form& b) {
  vars r;
  R::bound_vars_pf(a, r);
  R::bound_vars_pf(b, r);
  return r;
}

// Each round removes at least one equality of the left side, so the number
// of its atoms bounds the rounds; the bound only guards against a round that
// removes nothing.
static size_t round_bound(const pure_form& pf) {
  return collect_pure_atom_pf(pf).size() + 1;
}

static std::pair<formula, formula> equal_lhs_rhs(const formula& lhs0, const formula& rhs0) {
  formula lhs = lhs0, rhs = rhs0;
  for (size_t round = 0, bound = round_bound(extract_pf(lhs0)); round < bound; ++round) {
    // Pairs are gathered again every round because each substitution changes the left side.
    subst ssts = usable_substs(collect_substs_from_equal(lhs), bound_in_both(lhs, rhs));
    if (ssts.empty()) break;
    const vars fhvs = fhv(lhs);
    vars ptrs;
    for (const auto& v : fhvs)
      if (is_ptr_var(v)) ptrs.push_back(v);
    const vars rvs = fv(rhs);
    // The pair is chosen by the first criterion any pair meets, in order. First comes a
    // replacement whose variables are all pointer variables among fhv(lhs). Next is a pair whose
    // variable and replacement do not touch the right side, then a variable among fhv(lhs);
    // failing all, the first pair is taken.
    auto crit1 = [&](const std::pair<var, exp>& s) { return subset_vs(fv_exp(s.second), ptrs); };
    auto crit2 = [&](const std::pair<var, exp>& s) {
      return !mem_vs(s.first, rvs) && !intersected_vs(fv_exp(s.second), rvs);
    };
    auto crit3 = [&](const std::pair<var, exp>& s) { return mem_vs(s.first, fhvs); };
    const std::pair<var, exp>* chosen = nullptr;
    for (auto crit :
         std::vector<std::function<bool(const std::pair<var, exp>&)>>{crit1, crit2, crit3}) {
      for (const auto& s : ssts)
        if (crit(s)) {
          chosen = &s;
          break;
        }
      if (chosen) break;
    }
    if (!chosen) chosen = &ssts.front();
    // Only one pair is applied per round. The equality it came from then has the same expression
    // on both sides, for simplify_tauto_contra to decide.
    const subst one{*chosen};
    formula l2 = subst_f(one, lhs);
    formula r2 = subst_f(one, rhs);
    lhs = simplify_tauto_contra(l2);
    rhs = simplify_tauto_contra(r2);
  }
  return {lhs, rhs};
}

std::pair<formula, formula> simplify_equal_lhs_rhs(const formula& lhs, const formula& rhs) {
  auto pr = [](const std::pair<formula, formula>& p) { return lib::pr_pair(R::pf_, R::pf_, p); };
  return debug::trace_2("simplify_equal_lhs_rhs", R::pf_, R::pf_, pr, lhs, rhs,
                        [&] { return equal_lhs_rhs(lhs, rhs); });
}

std::pair<pure_form, pure_form> simplify_equal_lhs_rhs_pf(const pure_form& lhs0,
                                                          const pure_form& rhs0) {
  pure_form lhs = lhs0, rhs = rhs0;
  for (size_t round = 0, bound = round_bound(lhs0); round < bound; ++round) {
    subst ssts = usable_substs(collect_substs_from_equal_pf(lhs), bound_in_both(lhs, rhs));
    if (ssts.empty()) break;
    const vars rvs = fv_pf(rhs);
    // The pure version has a single preference, a pair whose variable and replacement do not occur
    // in the right side; failing that, the first pair.
    const std::pair<var, exp>* chosen = &ssts.front();
    for (const auto& s : ssts)
      if (!mem_vs(s.first, rvs) && !intersected_vs(fv_exp(s.second), rvs)) {
        chosen = &s;
        break;
      }
    const subst one{*chosen};
    pure_form l2 = subst_pf(one, lhs);
    pure_form r2 = subst_pf(one, rhs);
    lhs = simplify_tauto_contra_pf(l2);
    rhs = simplify_tauto_contra_pf(r2);
  }
  return {lhs, rhs};
}

// ---- integer equality elimination -------------------------------------------------------------

static pure_form equality_pf_x(const pure_form& pf);

// Entries of the elimination grow; when one would leave int64_t the
// equalities are left as they were.
static pure_form equality_pf(const pure_form& pf) {
  try {
    return equality_pf_x(pf);
  } catch (const checked::Overflow&) {
    return pf;
  }
}

static pure_form equality_pf_x(const pure_form& pf) {
  std::vector<lterm> eqs;
  std::vector<pure_form> others;
  // Only conjuncts are split. An equality between two variables, or one with an integer side,
  // becomes a row when its difference is fully linear; everything else is kept as it is.
  for (const auto& c : collect_pure_conjuncts_pf(pf)) {
    auto* r = as<BinRel>(c);
    if (r && r->rel == bin_rel::Eq &&
        ((is<Var>(r->lhs) && is<Var>(r->rhs)) || is_int_exp_typ(r->lhs) ||
         is_int_exp_typ(r->rhs))) {
      auto [lt, res] = convert_exp_to_lterm(mk_bin_op(bin_op::Sub, r->lhs, r->rhs));
      if (!res) {
        eqs.push_back(std::move(lt));
        continue;
      }
    }
    others.push_back(c);
  }
  vars cols;
  for (const auto& lt : eqs)
    for (const auto& tm : lt.terms) cols.push_back(tm.v);
  // Each distinct variable gets a column. The last column holds the negated constant, so a row
  // reads: sum of coefficient times variable equals that value.
  cols = dedup_vs(cols);
  const size_t n = cols.size();
  math::matrix::matrix m =
      math::matrix::make(static_cast<int64_t>(eqs.size()), static_cast<int64_t>(n + 1));
  for (size_t i = 0; i < eqs.size(); ++i) {
    for (size_t j = 0; j < n; ++j)
      for (const auto& tm : eqs[i].terms)
        if (eq_var(tm.v, cols[j])) {
          m[i][j] = tm.coef;
          break;
        }
    m[i][n] = checked::neg(eqs[i].constant);
  }
  // x + y = 2 and x - y = 0 give rows [1, 1, 2] and [1, -1, 0]. Elimination yields [0, 2, 2],
  // which normalizes to [0, 1, 1], so the result is x + y - 2 = 0 and y - 1 = 0.
  m = math::matrix::gauss_transform_augmented_matrix(m);
  std::vector<pure_form> members;
  for (const auto& row : m) {
    lterm t;
    for (size_t j = 0; j < n; ++j)
      if (row[j] != 0) t.terms.push_back({row[j], cols[j]});
    // The right-hand value is negated back into the term's constant.
    t.constant = checked::neg(row[n]);
    const auto& ts = t.terms;
    // A row with exactly two variables of opposite unit coefficients and no constant becomes a
    // variable equality. Every other row, an all-zero one included, becomes its term = 0, for
    // simplify_tauto_contra_pf to decide.
    if (t.constant == 0 && ts.size() == 2 &&
        ((ts[0].coef == -1 && ts[1].coef == 1) || (ts[0].coef == 1 && ts[1].coef == -1)))
      members.push_back(mk_eq_var(ts[0].v, ts[1].v));
    else
      members.push_back(mk_eq_iconst(mk_lterm_exp(t), 0));
  }
  // Rewritten equalities come first, followed by the untouched conjuncts.
  members.insert(members.end(), others.begin(), others.end());
  return simplify_tauto_contra_pf(mk_pconj(members));
}

pure_form simplify_equality_pf(const pure_form& pf) {
  return debug::trace_1("simplify_equality_pf", R::ppf, R::ppf, pf,
                        [&] { return equality_pf(pf); });
}

formula simplify_equality(const formula& f) {
  auto [qvs, hf, pf] = extract_components_f(f);
  // Only the pure part is rewritten; the quantifiers and the heap part are rebuilt around it.
  return mk_qform(qvs, mk_fbase(hf, simplify_equality_pf(pf)));
}

}  // namespace normalize
