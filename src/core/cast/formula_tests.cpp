/*
 * Decides small facts about expressions, pure formulas, relation definitions, heap atoms and
 * formulas by their syntax alone, and compares expressions structurally. Numeric tests read only
 * literal constants, an IConst or a term-free LTerm, so anything involving a variable answers
 * false rather than guessing. Formula-level tests strip the quantifier prefix through base_of and
 * then ask the heap or pure part. Unsatisfiable heaps are found by spotting two data cells with
 * the same root inside one HAtom, keyed by simple_exp_key so that the usual roots take one hash
 * lookup each.
 */
#include "core/cast/formula_tests.h"

#include <optional>
#include <string>
#include <unordered_set>
#include <variant>

#include "core/cast/compare.h"
#include "core/cast/defaults.h"
#include "core/globals.h"
#include "core/visit.h"

namespace cast {

namespace {

// The constant value of an IConst, or of an LTerm without terms.
std::optional<int64_t> const_value(const exp& e) {
  // E.g. an LTerm with no terms and constant 5 gives 5, while 2*x+5 gives nothing.
  if (auto* c = as<IConst>(e)) return c->value;
  if (auto* l = as<LTerm>(e))
    if (l->lt.terms.empty()) return l->lt.constant;
  return std::nullopt;
}

template <class Pred>
bool const_test(const exp& e, Pred p) {
  // An expression with no constant value fails every test, so x fails both is_positive_exp and
  // is_non_positive_exp.
  auto n = const_value(e);
  return n && p(*n);
}

template <class T, class Pred>
bool any_of(const std::vector<T>& xs, Pred p) {
  for (const auto& x : xs)
    if (p(x)) return true;
  return false;
}

// Position by position over the common prefix: lists of one data structure or
// one predicate have the same length for well-typed input.
bool common_arg(const std::vector<exp>& a, const std::vector<exp>& b) {
  // E.g. (x, y, z) against (a, y) compares two positions and answers true at y.
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i)
    if (eq_exp_basic(a[i], b[i])) return true;
  return false;
}

const FBase& base_of(const formula& f) {
  // Walks down through any number of FExists and FForall; the first other node must be an FBase,
  // or std::get throws std::bad_variant_access.
  const formula_node* n = f.get();
  while (true) {
    if (auto* e = std::get_if<FExists>(&n->v))
      n = e->body.get();
    else if (auto* a = std::get_if<FForall>(&n->v))
      n = a->body.get();
    else
      return std::get<FBase>(n->v);
  }
}

// Two cells at one address. Variables and constants are found by a key, other
// roots compared one by one (eq_exp_basic relates only roots of one kind):
// comparing every pair made each goal of a long left side quadratic.
bool overlaid_datas(const std::vector<data_form>& dfs) {
  // keyed holds the keys of roots seen so far, and a failed insert means an earlier cell had the
  // same key; e.g. roots x, null, x stop at the second x.
  std::unordered_set<std::string> keyed;
  std::vector<exp> others;
  for (const auto& df : dfs) {
    const exp& r = df->root;
    if (auto key = simple_exp_key(r)) {
      if (!keyed.insert(*key).second) return true;
    } else {
      if (mem_exps(r, others)) return true;
      others.push_back(r);
    }
  }
  return false;
}

bool check_false(const heap_form& whole, const heap_form& hf) {
  // An HAtom answers by its own data cells; a star with an HAtom side raises an error naming the
  // whole formula, and otherwise either side can make it false.
  if (auto* a = as<HAtom>(hf)) return overlaid_datas(a->dfs);
  if (auto* s = as<HStar>(hf)) {
    if (is<HAtom>(s->lhs) || is<HAtom>(s->rhs))
      globals::error("is_false_hf: not expect HAtom inside HStar: " + pr_hf(whole));
    return check_false(whole, s->lhs) || check_false(whole, s->rhs);
  }
  return false;  // HEmp, HWand
}

}  // namespace

// ---- expressions -------------------------------------------------------------

bool is_zero_lterm(const lterm& lt) {
  return lt.terms.empty() && lt.constant == 0;
}

bool is_iconst_exp(const exp& e) {
  return const_value(e).has_value();
}

bool is_const_exp(const exp& e) {
  // Null, literal integers and BinOps whose both sides are constant count; variables, functions
  // and LTerms with terms do not.
  if (is<NullConst>(e) || is_iconst_exp(e)) return true;
  if (auto* b = as<BinOp>(e)) return is_const_exp(b->lhs) && is_const_exp(b->rhs);
  return false;
}

bool is_var_exp(const exp& e) {
  return is<Var>(e);
}
bool is_null_exp(const exp& e) {
  return is<NullConst>(e);
}

bool is_int_exp(const exp& e) {
  // Only null and non-integer variables are excluded: functions, BinOps and LTerms all count as
  // integers here.
  if (is<NullConst>(e)) return false;
  if (auto* v = as<Var>(e)) return v->v.type.kind == globals::typ_kind::Int;
  return true;
}

bool is_zero_exp(const exp& e) {
  return std::visit(
      lib::overloaded{[](const IConst& c) { return c.value == 0; },
                      [](const LTerm& l) { return is_zero_lterm(l.lt); },
                      [](const BinOp& b) {
                        // Judged syntactically: Mul needs one zero factor, Add and Sub need both
                        // sides zero, so x*0 is zero but x+0 is not, since x itself is not.
                        switch (b.op) {
                          case bin_op::Mul:
                            return is_zero_exp(b.lhs) || is_zero_exp(b.rhs);
                          case bin_op::Add:
                          case bin_op::Sub:
                            return is_zero_exp(b.lhs) && is_zero_exp(b.rhs);
                          case bin_op::Div:
                            // 0 / y has no value where y is 0: zero only
                            // when the divisor is a non-zero constant.
                            return is_zero_exp(b.lhs) && is_non_zero_exp(b.rhs);
                        }
                        // Reached for any operator outside the four handled.
                        return false;
                      },
                      [](const auto& x) {
                        static_assert(
                            lib::is_one_of<std::decay_t<decltype(x)>, NullConst, Var, Func>);
                        return false;
                      }},
      e->v);
}

bool is_positive_exp(const exp& e) {
  return const_test(e, [](int64_t n) { return n > 0; });
}
bool is_negative_exp(const exp& e) {
  return const_test(e, [](int64_t n) { return n < 0; });
}
bool is_non_zero_exp(const exp& e) {
  return const_test(e, [](int64_t n) { return n != 0; });
}
bool is_non_positive_exp(const exp& e) {
  return const_test(e, [](int64_t n) { return n <= 0; });
}
bool is_non_negative_exp(const exp& e) {
  return const_test(e, [](int64_t n) { return n >= 0; });
}

bool has_int_operator_exp(const exp& e) {
  // An LTerm shows an operator when it has two terms, or one term plus a non-zero constant: x+1
  // and x+y do, 2*x and 3 do not.
  if (is<BinOp>(e)) return true;
  if (auto* l = as<LTerm>(e)) {
    size_t n = l->lt.terms.size();
    return n >= 2 || (n == 1 && l->lt.constant != 0);
  }
  return false;
}

// ---- pure formulas and relations ---------------------------------------------

bool is_true_pf(const pure_form& pf) {
  // Conservative: comparisons and relation instances answer false, so only constants and their
  // combinations prove truth. An empty conjunction is true, an empty disjunction is not.
  return std::visit(
      lib::overloaded{[](const BConst& b) { return b.value; },
                      [](const PNeg& n) { return is_false_pf(n.body); },
                      [](const PConj& c) {
                        for (const auto& m : c.members)
                          if (!is_true_pf(m)) return false;
                        return true;
                      },
                      [](const PDisj& d) { return any_of(d.members, is_true_pf); },
                      [](const PForall& q) { return is_true_pf(q.body); },
                      [](const PExists& q) { return is_true_pf(q.body); },
                      [](const BinRel&) { return false; }, [](const PRel&) { return false; }},
      pf->v);
}

bool is_false_pf(const pure_form& pf) {
  // The dual of is_true_pf: an empty disjunction is false, an empty conjunction is not, and atoms
  // never are.
  return std::visit(
      lib::overloaded{[](const BConst& b) { return !b.value; },
                      [](const PNeg& n) { return is_true_pf(n.body); },
                      [](const PConj& c) { return any_of(c.members, is_false_pf); },
                      [](const PDisj& d) {
                        for (const auto& m : d.members)
                          if (!is_false_pf(m)) return false;
                        return true;
                      },
                      [](const PForall& q) { return is_false_pf(q.body); },
                      [](const PExists& q) { return is_false_pf(q.body); },
                      [](const BinRel&) { return false; }, [](const PRel&) { return false; }},
      pf->v);
}

bool is_rform_pf(const pure_form& pf) {
  return is<PRel>(pf);
}
bool is_rf_instance(const rform& a, const rform& b) {
  // Instances match by relation name alone; arguments are ignored.
  return a.name == b.name;
}
bool is_unk_rdefn(const rel_defn& rd) {
  return is<RelUnknown>(rd.rel_body);
}
bool is_known_rdefn(const rel_defn& rd) {
  return is<RelKnown>(rd.rel_body);
}
bool is_template_rdefn(const rel_defn& rd) {
  return is<RelTemplate>(rd.rel_body);
}

const pure_form& get_rel_body(const rel_defn& rd) {
  // Known and template definitions both carry a body; an unknown one raises globals::error.
  if (auto* k = as<RelKnown>(rd.rel_body)) return k->pf;
  if (auto* t = as<RelTemplate>(rd.rel_body)) return t->pf;
  globals::error("get_rel_body: unknown definition");
}

// ---- heap atoms ----------------------------------------------------------------

bool is_hatom_df(const heap_atom& ha) {
  return is<HData>(ha);
}
bool is_hatom_vf(const heap_atom& ha) {
  return is<HView>(ha);
}

bool is_hatom_same_type(const heap_atom& a, const heap_atom& b) {
  // A data cell and a predicate instance are never of the same type, even with equal names.
  auto *da = as<HData>(a), *db = as<HData>(b);
  if (da && db) return da->df->name == db->df->name;
  auto *va = as<HView>(a), *vb = as<HView>(b);
  if (va && vb) return va->vf->name == vb->vf->name;
  return false;
}

bool is_same_type_df(const data_form& a, const data_form& b) {
  return a->name == b->name;
}
bool is_same_root_df(const data_form& a, const data_form& b) {
  return eq_exp_basic(a->root, b->root);
}
bool is_common_args_df(const data_form& a, const data_form& b) {
  return a->name == b->name && common_arg(a->args, b->args);
}
bool is_same_type_vf(const view_form& a, const view_form& b) {
  return a->name == b->name;
}
bool is_vf_instance(const view_form& a, const view_form& b) {
  return a->name == b->name;
}
bool is_common_args_vf(const view_form& a, const view_form& b) {
  return a->name == b->name && common_arg(a->args, b->args);
}
bool has_int_arg_vf(const view_form& vf) {
  return any_of(vf->args, is_int_exp);
}
bool has_const_arg_vf(const view_form& vf) {
  return any_of(vf->args, is_const_exp);
}
bool has_int_const_arg_vf(const view_form& vf) {
  return any_of(vf->args, [](const exp& e) { return is_const_exp(e) && is_int_exp(e); });
}
bool has_const_arg_df(const data_form& df) {
  return any_of(df->args, is_const_exp);
}

// ---- heap formulas and formulas ----------------------------------------------

bool is_emp_hf(const heap_form& hf) {
  // An HAtom with no data cells and no predicate instances counts as empty, as does a star or wand
  // of empty parts.
  return std::visit(
      lib::overloaded{[](const HEmp&) { return true; },
                      [](const HAtom& a) { return a.dfs.empty() && a.vfs.empty(); },
                      [](const HStar& s) { return is_emp_hf(s.lhs) && is_emp_hf(s.rhs); },
                      [](const HWand& w) { return is_emp_hf(w.lhs) && is_emp_hf(w.rhs); }},
      hf->v);
}

bool has_emp_hf(const heap_form& hf) {
  // True when any part is empty, so x->node(y) * emp qualifies.
  return std::visit(
      lib::overloaded{[](const HEmp&) { return true; },
                      [](const HAtom& a) { return a.dfs.empty() && a.vfs.empty(); },
                      [](const HStar& s) { return has_emp_hf(s.lhs) || has_emp_hf(s.rhs); },
                      [](const HWand& w) { return has_emp_hf(w.lhs) || has_emp_hf(w.rhs); }},
      hf->v);
}

bool has_data_hf(const heap_form& hf) {
  // A wand raises globals::error instead of being searched.
  return std::visit(
      lib::overloaded{
          [](const HEmp&) { return false; }, [](const HAtom& a) { return !a.dfs.empty(); },
          [](const HStar& s) { return has_data_hf(s.lhs) || has_data_hf(s.rhs); },
          [](const HWand&) -> bool { globals::error("has_data_hf: handle Wand later"); }},
      hf->v);
}

bool has_view_hf(const heap_form& hf) {
  return std::visit(
      lib::overloaded{
          [](const HEmp&) { return false; }, [](const HAtom& a) { return !a.vfs.empty(); },
          [](const HStar& s) { return has_view_hf(s.lhs) || has_view_hf(s.rhs); },
          [](const HWand&) -> bool { globals::error("has_view_hf: handle Wand later"); }},
      hf->v);
}

bool is_false_hf(const heap_form& hf) {
  // The whole formula is passed along so that an error can print it.
  return check_false(hf, hf);
}

bool is_pure_f(const formula& f) {
  // Judged on the heap under the quantifier prefix.
  return is_emp_hf(base_of(f).hf);
}
bool has_emp_f(const formula& f) {
  return has_emp_hf(base_of(f).hf);
}
bool has_data_f(const formula& f) {
  return has_data_hf(base_of(f).hf);
}
bool has_view_f(const formula& f) {
  return has_view_hf(base_of(f).hf);
}

bool is_false_f(const formula& f) {
  // An evidently false pure part or two overlaid cells make the formula false; finding neither
  // proves nothing.
  const FBase& b = base_of(f);
  return is_false_pf(b.pf) || is_false_hf(b.hf);
}

// ---- structural equality ---------------------------------------------------------

bool eq_bin_op(bin_op a, bin_op b) {
  return a == b;
}

bool eq_lterm(const lterm& a, const lterm& b) {
  // Terms compare in order, so x+y and y+x are unequal here.
  if (a.constant != b.constant || a.terms.size() != b.terms.size()) return false;
  for (size_t i = 0; i < a.terms.size(); ++i)
    if (a.terms[i].coef != b.terms[i].coef || !eq_var(a.terms[i].v, b.terms[i].v)) return false;
  return true;
}

std::optional<std::string> simple_exp_key(const exp& e) {
  // The prefix tells kinds apart: Var x gives vx, null gives n, IConst 7 gives i7. A variable's
  // key uses its name only, and other expressions have no key.
  if (const auto* v = as<Var>(e)) return "v" + v->v.name;
  if (is<NullConst>(e)) return std::string("n");
  if (const auto* c = as<IConst>(e)) return "i" + std::to_string(c->value);
  return std::nullopt;
}

bool eq_exp(const exp& a, const exp& b) {
  return std::visit(
      lib::overloaded{[&](const NullConst&) { return is<NullConst>(b); },
                      [&](const Var& x) {
                        auto* y = as<Var>(b);
                        return y && eq_var(x.v, y->v);
                      },
                      [&](const IConst& x) {
                        auto* y = as<IConst>(b);
                        return y && x.value == y->value;
                      },
                      [&](const LTerm& x) {
                        auto* y = as<LTerm>(b);
                        return y && eq_lterm(x.lt, y->lt);
                      },
                      [&](const BinOp& x) {
                        auto* y = as<BinOp>(b);
                        if (!y || x.op != y->op) return false;
                        // Sides compare with eq_exp_basic; Add and Mul also match crosswise, so
                        // x+y equals y+x but x-y does not equal y-x.
                        bool straight = eq_exp_basic(x.lhs, y->lhs) && eq_exp_basic(x.rhs, y->rhs);
                        if (straight) return true;
                        if (x.op == bin_op::Add || x.op == bin_op::Mul)
                          return eq_exp_basic(x.lhs, y->rhs) && eq_exp_basic(x.rhs, y->lhs);
                        return false;
                      },
                      [](const Func&) { return false; }},  // never equal
      a->v);
}

}  // namespace cast
