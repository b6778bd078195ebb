// Small builders shared by the normalisation tests.
#pragma once

#include <string>
#include <vector>

#include "core/cast/cast.h"

namespace nt {

using namespace cast;
using exp = cast::exp;

// An integer-typed variable, for the arithmetic atoms.
inline var iv(const std::string& n) {
  return var{n, globals::typ_int()};
}
// A variable of data type node, used as a heap root or pointer in points-to and equality atoms.
inline var pv(const std::string& n) {
  return var{n, globals::typ_data("node")};
}
inline exp X(const std::string& n) {
  return mk_exp_var(iv(n));
}
inline exp P(const std::string& n) {
  return mk_exp_var(pv(n));
}
inline exp C(int64_t n) {
  return mk_iconst(n);
}
// The null constant, at the no-position used by every builder here.
inline exp null() {
  return mk_null(globals::no_pos());
}
inline const pos& np() {
  return globals::no_pos();
}

// Raw nodes, exactly as written.
inline exp bin(bin_op op, exp a, exp b) {
  return std::make_shared<const exp_node>(BinOp{op, a, b, np()});
}
// Places the constant on the left, as in k*x, which the linear-term tests read as a coefficient.
inline exp times(int64_t k, exp a) {
  return bin(bin_op::Mul, C(k), a);
}
inline exp plus(exp a, exp b) {
  return bin(bin_op::Add, a, b);
}
// Wraps a relation between two expressions; the helpers below fix the relation kind.
inline pure_form rel(bin_rel r, exp a, exp b) {
  return std::make_shared<const pure_form_node>(BinRel{r, a, b, np()});
}
inline pure_form eq(exp a, exp b) {
  return rel(bin_rel::Eq, a, b);
}
inline pure_form ne(exp a, exp b) {
  return rel(bin_rel::Ne, a, b);
}
inline pure_form lt(exp a, exp b) {
  return rel(bin_rel::Lt, a, b);
}
inline pure_form gt(exp a, exp b) {
  return rel(bin_rel::Gt, a, b);
}
inline pure_form ge(exp a, exp b) {
  return rel(bin_rel::Ge, a, b);
}
inline pure_form le(exp a, exp b) {
  return rel(bin_rel::Le, a, b);
}
// Boolean constants, used where a pass must decide or keep a truth value.
inline pure_form tt() {
  return std::make_shared<const pure_form_node>(BConst{true, np()});
}
inline pure_form ff() {
  return std::make_shared<const pure_form_node>(BConst{false, np()});
}
// Conjunction over a member list, kept in the given order; the printed order of a pass's result
// depends on it.
inline pure_form conj(std::vector<pure_form> ms) {
  return std::make_shared<const pure_form_node>(PConj{std::move(ms), np()});
}
inline pure_form disj(std::vector<pure_form> ms) {
  return std::make_shared<const pure_form_node>(PDisj{std::move(ms), np()});
}
inline pure_form neg(pure_form b) {
  return std::make_shared<const pure_form_node>(PNeg{b, np()});
}
inline pure_form all(std::vector<var> vs, pure_form b) {
  return std::make_shared<const pure_form_node>(PForall{std::move(vs), b, np()});
}
inline pure_form ex(std::vector<var> vs, pure_form b) {
  return std::make_shared<const pure_form_node>(PExists{std::move(vs), b, np()});
}
// A relation instance atom, built through mk_prel over mk_rform.
inline pure_form R(const std::string& name, std::vector<exp> args) {
  return mk_prel(mk_rform(name, std::move(args)));
}

// Points-to atom whose data type is always node.
inline data_form pto(exp root, std::vector<exp> args) {
  return mk_data_form(root, "node", std::move(args));
}
inline view_form vf(const std::string& name, std::vector<exp> args) {
  return mk_view_form(name, std::move(args));
}
// Base formula that pairs a heap part with a pure part.
inline formula base(heap_form h, pure_form p) {
  return std::make_shared<const formula_node>(FBase{h, p, np()});
}
// Existential binder over a whole formula, as opposed to ex over a pure formula.
inline formula fex(std::vector<var> vs, formula b) {
  return std::make_shared<const formula_node>(FExists{std::move(vs), b, np()});
}

}  // namespace nt
