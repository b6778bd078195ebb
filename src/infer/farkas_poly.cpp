/*
 * Turns pure formulas into polynomials whose coefficients are symbolic expressions. Normalisation
 * first rewrites null comparisons, equalities, disequalities and inequalities into atoms e >= 0
 * over the integers. fterm_of_pf then maps conjunctions of such atoms into lists of polynomials
 * over the variables vs; any other variable folds into a coefficient. Every polynomial is kept in
 * the canonical order of compare_term_var: degree first, then factor names and exponents. sum
 * relies on that order to merge like terms in one pass, and product merges factor lists sorted by
 * name. The printers render these forms for traces.
 */
#include "infer/farkas_poly.h"

#include "core/cast/cast.h"
#include "core/debug.h"
#include "core/lib.h"
#include "infer/absorbed.h"

namespace farkas {

using cast::bin_op;
using cast::bin_rel;

// ---- builders ------------------------------------------------------------------

term mk_term(const exp& coe, const tvar& tv) {
  return {coe, tv};
}

// The constant sits on the empty monomial, so it has degree 0 and sorts before every other term.
term term_of_int(int64_t n) {
  return {cast::mk_iconst(n), {}};
}

// Only members of vs become monomial factors; any other variable is treated as a symbolic
// coefficient. With vs = [x], x becomes (1).x and y becomes (y) with no monomial.
term term_of_var(const std::vector<var>& vs, const var& v) {
  if (cast::mem_vs(v, vs)) return {cast::mk_iconst(1), {{v, 1}}};
  return {cast::mk_exp_var(v), {}};
}

// Total degree is the sum of the exponents, e.g. x^2.y gives 3 and the empty monomial gives 0.
int64_t degree_of_term_var(const tvar& tv) {
  int64_t d = 0;
  for (const auto& f : tv) d += f.second;
  return d;
}

fterm remove_term_zero(const fterm& p) {
  fterm r;
  for (const auto& t : p)
    if (!cast::is_zero_exp(t.term_coe)) r.push_back(t);
  return r;
}

// ---- order and algebra -------------------------------------------------------------

int64_t compare_same_degree(const tvar& a, const tvar& b) {
  size_t i = 0;
  for (;; ++i) {
    if (i == a.size() && i == b.size()) return 0;
    if (i == a.size()) return -1;
    if (i == b.size()) return 1;
    const auto& [x, e] = a[i];
    const auto& [y, f] = b[i];
    if (x.name == y.name) {
      if (e != f) return e - f;
      continue;
    }
    return x.name.compare(y.name) < 0 ? -1 : 1;
  }
}

// Degree decides first, so a polynomial's constant term comes first and higher degrees come last.
// Only for equal degree are the factor lists compared.
int64_t compare_term_var(const tvar& a, const tvar& b) {
  return debug::trace_2("compare_term_var", pr_tvar, pr_tvar, lib::pr_int, a, b, [&] {
    int64_t d1 = degree_of_term_var(a);
    int64_t d2 = degree_of_term_var(b);
    if (d1 != d2) return d1 - d2;
    return compare_same_degree(a, b);
  });
}

// Merges two factor lists sorted by name, adding exponents on a shared name: x.y times x gives
// x^2.y. If both inputs are sorted with one factor per name, the result is too.
tvar product(const tvar& a, const tvar& b) {
  tvar r;
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    int c = a[i].first.name.compare(b[j].first.name);
    if (c == 0) {
      r.emplace_back(a[i].first, a[i].second + b[j].second);
      ++i;
      ++j;
    } else if (c < 0) {
      r.push_back(a[i++]);
    } else {
      r.push_back(b[j++]);
    }
  }
  for (; i < a.size(); ++i) r.push_back(a[i]);
  for (; j < b.size(); ++j) r.push_back(b[j]);
  return r;
}

tvar mk_mul_term_var(const tvar& a, const tvar& b) {
  return product(a, b);
}

// Merge of two polynomials that must both be in canonical order, otherwise like monomials would
// never meet. Like monomials get an Add coefficient and are dropped when is_zero_exp holds for it.
// Terms taken from one side alone are copied without a zero check.
fterm sum(const fterm& p1, const fterm& p2) {
  fterm r;
  size_t i = 0, j = 0;
  while (i < p1.size() && j < p2.size()) {
    int64_t c = compare_term_var(p1[i].term_tvar, p2[j].term_tvar);
    if (c == 0) {
      exp coe = cast::mk_bin_op(bin_op::Add, p1[i].term_coe, p2[j].term_coe);
      if (!cast::is_zero_exp(coe)) r.push_back({coe, p1[i].term_tvar});
      ++i;
      ++j;
    } else if (c > 0) {
      r.push_back(p2[j++]);
    } else {
      r.push_back(p1[i++]);
    }
  }
  for (; i < p1.size(); ++i) r.push_back(p1[i]);
  for (; j < p2.size(); ++j) r.push_back(p2[j]);
  return r;
}

fterm mk_add_fterm(const fterm& p1, const fterm& p2) {
  // Zero terms are stripped from both inputs first, because sum checks for zero only on
  // coefficients it has combined.
  return debug::trace_2("mk_add_fterm", pr_fterm, pr_fterm, pr_fterm, p1, p2,
                        [&] { return sum(remove_term_zero(p1), remove_term_zero(p2)); });
}

term mk_mul_term(const term& t1, const term& t2) {
  return {cast::mk_bin_op(bin_op::Mul, t1.term_coe, t2.term_coe),
          product(t1.term_tvar, t2.term_tvar)};
}

// Each pairwise product is added through mk_add_fterm, so the result stays canonical and like
// monomials merge. With vs = [x], (x+1)*(x+1) gives the two x terms coefficient (1*1 + 1*1). An
// empty factor gives the empty polynomial.
fterm mk_mul_fterm(const fterm& p1, const fterm& p2) {
  fterm r;
  for (const auto& t1 : p1)
    for (const auto& t2 : p2) r = mk_add_fterm(r, {mk_mul_term(t1, t2)});
  return r;
}

// ---- printers ------------------------------------------------------------------------

std::string pr_tvar(const tvar& tv) {
  // Factors are joined by "." and an exponent is printed only when it is not 1, e.g. x^2.y.
  return lib::pr_list(
      [](const std::pair<var, int64_t>& f) {
        std::string s = cast::pr_var(f.first);
        if (f.second != 1) s += "^" + std::to_string(f.second);
        return s;
      },
      tv, {.sep = "."});
}

std::string pr_term(const term& t) {
  std::string s = "(" + cast::pr_exp(t.term_coe) + ")";
  if (!t.term_tvar.empty()) s += "." + pr_tvar(t.term_tvar);
  return s;
}

std::string pr_fterm(const fterm& p) {
  return lib::pr_list(pr_term, p, {.sep = " + "});
}

std::string pr_fform(const fform& f) {
  return lib::pr_list([](const fterm& p) { return "(" + pr_fterm(p) + ")"; }, f, {.sep = " /\\ "});
}

namespace detail {
// An empty list prints as "[]"; otherwise a newline, then one bulleted line per entailment.
std::string pr_ents_bullet(const std::vector<cast::pure_entail>& pents, const std::string& bullet) {
  if (pents.empty()) return "[]";
  return "\n" + lib::pr_items(cast::pr_pent, pents, {.bullet = bullet});
}
std::string pr_rels_bullet(const std::vector<cast::rel_defn>& rds, const std::string& bullet) {
  if (rds.empty()) return "[]";
  return "\n" + lib::pr_items([](const cast::rel_defn& rd) { return cast::pr_rel_defn(rd); }, rds,
                              {.bullet = bullet});
}
}  // namespace detail

std::string pr_ents(const std::vector<cast::pure_entail>& pents) {
  return detail::pr_ents_bullet(pents, "  # ");
}
std::string pr_rels(const std::vector<cast::rel_defn>& rds) {
  return detail::pr_rels_bullet(rds, "  # ");
}
std::string pr_inf(bool strong) {
  return strong ? "Infer Strong" : "Infer Weak";
}

// ---- conversion ------------------------------------------------------------------------

namespace {

// The constant and every non-vs variable fold into one coefficient, placed first as the degree-0
// term; vs variables become degree-1 terms after it. With vs = [x], 2 + 3x + 4y gives [(4*y + 2),
// (3).x].
fterm fterm_of_lterm(const std::vector<var>& vs, const cast::lterm& lt) {
  fterm tail;
  exp coe = cast::mk_iconst(lt.constant);
  for (const auto& t : lt.terms) {
    if (cast::mem_vs(t.v, vs)) {
      tail.push_back({cast::mk_iconst(t.coef), {{t.v, 1}}});
    } else {
      exp prod = cast::mk_bin_op(bin_op::Mul, cast::mk_iconst(t.coef), cast::mk_exp_var(t.v));
      coe = cast::mk_bin_op(bin_op::Add, prod, coe);
    }
  }
  fterm r{{coe, {}}};
  r.insert(r.end(), tail.begin(), tail.end());
  return r;
}

}  // namespace

// Variables, constants and linear terms convert directly, and Add and Mul recurse through the
// canonical algebra. Sub is rewritten as lhs + (-1)*rhs, so x - y becomes x + (-1)*y before
// conversion.
fterm fterm_of_exp(const std::vector<var>& vs, const exp& e) {
  return debug::trace_2("fterm_of_exp", cast::pr_vs, cast::pr_e, pr_fterm, vs, e, [&]() -> fterm {
    if (auto* v = cast::as<cast::Var>(e)) return {term_of_var(vs, v->v)};
    if (auto* c = cast::as<cast::IConst>(e)) return {term_of_int(c->value)};
    if (auto* l = cast::as<cast::LTerm>(e)) return fterm_of_lterm(vs, l->lt);
    if (auto* b = cast::as<cast::BinOp>(e)) {
      switch (b->op) {
        case bin_op::Add: {
          fterm a = fterm_of_exp(vs, b->lhs);
          fterm c = fterm_of_exp(vs, b->rhs);
          return mk_add_fterm(a, c);
        }
        case bin_op::Sub: {
          exp neg = cast::mk_bin_op(bin_op::Mul, cast::mk_iconst(-1), b->rhs);
          return fterm_of_exp(vs, cast::mk_bin_op(bin_op::Add, b->lhs, neg, b->pos));
        }
        case bin_op::Mul: {
          fterm a = fterm_of_exp(vs, b->lhs);
          fterm c = fterm_of_exp(vs, b->rhs);
          return mk_mul_fterm(a, c);
        }
        case bin_op::Div:
          break;
      }
    }
    // Div lands here, as does every expression kind not handled above.
    globals::fhwarning("fterm_of_exp: Unexpected exp ", cast::pr_e, e);
  });
}

// true gives the empty conjunction. false gives the single polynomial -1, whose -1 >= 0 cannot
// hold. An atom e >= 0 gives the polynomial of e, and nested conjunctions are flattened.
fform fterm_of_pf(const std::vector<var>& vs, const pure_form& pf) {
  return debug::trace_2("fterm_of_pf", cast::pr_vs, cast::pr_pf, pr_fform, vs, pf, [&] {
    std::function<fform(const pure_form&)> conv = [&](const pure_form& f) -> fform {
      if (auto* c = cast::as<cast::BConst>(f)) {
        if (c->value) return {};
        return {fterm_of_exp(vs, cast::mk_iconst(-1))};
      }
      if (auto* r = cast::as<cast::BinRel>(f))
        if (r->rel == bin_rel::Ge && cast::is_zero_exp(r->rhs)) return {fterm_of_exp(vs, r->lhs)};
      if (auto* c = cast::as<cast::PConj>(f)) {
        fform out;
        for (const auto& m : c->members) {
          fform x = conv(m);
          out.insert(out.end(), x.begin(), x.end());
        }
        return out;
      }
      globals::fhwarning("fterm_of_pf: Unexpected pure formula ", cast::pr_pf, f);
    };
    return conv(pf);
  });
}

// ---- normalisation into atoms e >= 0 ----------------------------------------------------

pure_form norm_bin_rel_ineq(bin_rel op, const exp& e1, const exp& e2, const globals::pos& p) {
  try {
    auto sub = [](const exp& a, const exp& b) { return cast::mk_bin_op(bin_op::Sub, a, b); };
    exp one = cast::mk_iconst(1);
    exp e;
    switch (op) {
      case bin_rel::Lt:
        e = sub(sub(e2, e1), one);
        break;
      case bin_rel::Le:
        e = sub(e2, e1);
        break;
      case bin_rel::Gt:
        e = sub(sub(e1, e2), one);
        break;
      case bin_rel::Ge:
        e = cast::is_zero_exp(e2) ? e1 : sub(e1, e2);
        break;
      case bin_rel::Eq:
      case bin_rel::Ne:
        throw UnexpectedOp{};
    }
    return cast::mk_bin_rel(bin_rel::Ge, e, cast::mk_iconst(0), p, false);
  } catch (const UnexpectedOp&) {
  } catch (const globals::SystemError& e) {
    infer_failures::absorb("norm_bin_rel_ineq", e);
  }
  return cast::mk_bin_rel(op, e1, e2, p);
}

namespace {

// Applies f to every BinRel node of pf through map_p. On nullopt the node is left to map_p's own
// traversal; expressions are mapped with a default map_e_fn.
pure_form map_binrel(const pure_form& pf,
                     const std::function<std::optional<pure_form>(const cast::BinRel&)>& f) {
  return cast::map_p(
      [&](const pure_form& x) -> std::optional<pure_form> {
        if (auto* r = cast::as<cast::BinRel>(x)) return f(*r);
        return std::nullopt;
      },
      cast::map_e_fn{}, pf);
}

}  // namespace

namespace detail {
// Treats null as the integer 0 and a non-null pointer as positive: x = null becomes x = 0 and x !=
// null becomes x > 0. A comparison without a null side is untouched.
pure_form norm_p_null_x(const pure_form& pf) {
  return map_binrel(pf, [](const cast::BinRel& r) -> std::optional<pure_form> {
    if (r.rel != bin_rel::Eq && r.rel != bin_rel::Ne) return std::nullopt;
    const exp* e = nullptr;
    if (cast::is<cast::NullConst>(r.rhs))
      e = &r.lhs;
    else if (cast::is<cast::NullConst>(r.lhs))
      e = &r.rhs;
    if (!e) return std::nullopt;
    if (r.rel == bin_rel::Eq) return cast::mk_bin_rel(bin_rel::Eq, *e, cast::mk_iconst(0), r.pos);
    return cast::mk_bin_rel(bin_rel::Gt, *e, cast::mk_iconst(0), r.pos);
  });
}
}  // namespace detail

pure_form norm_p_null(const pure_form& pf) {
  return debug::trace_1("norm_p_null", cast::pr_pf, cast::pr_pf, pf,
                        [&] { return detail::norm_p_null_x(pf); });
}

// e1 = e2 becomes the conjunction e1 - e2 >= 0 and e2 - e1 >= 0.
pure_form norm_p_eq(const pure_form& pf) {
  return map_binrel(pf, [](const cast::BinRel& r) -> std::optional<pure_form> {
    if (r.rel != bin_rel::Eq) return std::nullopt;
    exp d1 = cast::mk_bin_op(bin_op::Sub, r.lhs, r.rhs);
    exp d2 = cast::mk_bin_op(bin_op::Sub, r.rhs, r.lhs);
    pure_form a = cast::mk_bin_rel(bin_rel::Ge, d1, cast::mk_iconst(0), r.pos);
    pure_form b = cast::mk_bin_rel(bin_rel::Ge, d2, cast::mk_iconst(0), r.pos);
    return cast::mk_pconj({a, b});
  });
}

// e1 != e2 becomes the disjunction e1 > e2 or e1 < e2; fterm_of_pf does not accept disjunctions.
pure_form norm_p_neq(const pure_form& pf) {
  return map_binrel(pf, [](const cast::BinRel& r) -> std::optional<pure_form> {
    if (r.rel != bin_rel::Ne) return std::nullopt;
    pure_form a = cast::mk_bin_rel(bin_rel::Gt, r.lhs, r.rhs, r.pos);
    pure_form b = cast::mk_bin_rel(bin_rel::Lt, r.lhs, r.rhs, r.pos);
    return cast::mk_pdisj({a, b});
  });
}

pure_form norm_p_ineq(const pure_form& pf) {
  return map_binrel(pf, [](const cast::BinRel& r) -> std::optional<pure_form> {
    return norm_bin_rel_ineq(r.rel, r.lhs, r.rhs, r.pos);
  });
}

// The order is needed. Null goes first so that x = null can be split by norm_p_eq. Disequalities
// come before the inequality pass because they produce > and <, which it rewrites. So x != null
// becomes x > 0, then x - 0 - 1 >= 0.
pure_form norm_p(const pure_form& pf) {
  return debug::trace_1("norm_p", cast::pr_pf, cast::pr_pf, pf,
                        [&] { return norm_p_ineq(norm_p_neq(norm_p_eq(norm_p_null(pf)))); });
}

// Both sides are normalised and every other field of the entailment is kept.
cast::pure_entail norm_pent(const cast::pure_entail& pent) {
  cast::pure_entail r = pent;
  r.pent_rhs = norm_p(pent.pent_rhs);
  r.pent_lhs = norm_p(pent.pent_lhs);
  return r;
}

}  // namespace farkas
