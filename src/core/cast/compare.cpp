/*
 * Equality and ordering functions for variables, expressions, pure formulas, heap atoms and
 * substitutions of the core language. Equalities on expressions and formulas are structural,
 * dispatching on the variant alternative with std::visit. Orderings on expressions instead compare
 * their default printed text, so the orders on heap atoms and substitutions inherit that textual
 * order. Heap-atom equalities are defined as "compare returns 0", so they share compare_args's
 * throw on argument lists whose lengths differ but whose common prefix is equal. Substitutions are
 * compared as sets by mutual membership, and dedup_sstss builds on that with quadratic scans.
 */
#include "core/cast/compare.h"

#include "core/cast/defaults.h"
#include "core/cast/printers.h"
#include "core/debug.h"
#include "core/lib.h"
#include "core/visit.h"

namespace cast {

namespace {

// Normalizes any signed result to -1, 0 or 1, since std::string::compare only promises the sign;
// for example 5 becomes 1.
int sign(int c) {
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Byte-wise order: "10" against "9" compares '1' with '9' and gives -1.
int compare_text(const std::string& a, const std::string& b) {
  return sign(a.compare(b));
}

// The rank fixes the order Lt < Le < Ne < Eq < Ge < Gt used by compare_rel; 0 is returned only for
// a value outside the six cases.
int rel_rank(bin_rel r) {
  switch (r) {
    case bin_rel::Lt:
      return 1;
    case bin_rel::Le:
      return 2;
    case bin_rel::Ne:
      return 3;
    case bin_rel::Eq:
      return 4;
    case bin_rel::Ge:
      return 5;
    case bin_rel::Gt:
      return 6;
  }
  return 0;
}

// True when s is what r becomes once its operands are swapped. Eq and Ne fall to the default
// because swapping leaves them unchanged; eq_patom handles them separately.
bool is_mirror(bin_rel r, bin_rel s) {
  switch (r) {
    case bin_rel::Lt:
      return s == bin_rel::Gt;
    case bin_rel::Gt:
      return s == bin_rel::Lt;
    case bin_rel::Le:
      return s == bin_rel::Ge;
    case bin_rel::Ge:
      return s == bin_rel::Le;
    default:
      return false;
  }
}

// Walks two argument lists in step; the first nonzero comparison decides.
// Lists of different lengths whose common prefix compares equal cannot be
// ordered.
int compare_args(const std::vector<exp>& a, const std::vector<exp>& b, const char* who) {
  // A difference inside the common prefix is returned even when the lengths differ: comparing [x,
  // y] with [z] returns compare_exp(x, z) if that is nonzero.
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    int c = compare_exp(a[i], b[i]);
    if (c != 0) return c;
  }
  // Reached only when every shared position compared equal.
  if (a.size() != b.size())
    throw globals::InvalidArgument(std::string(who) + ": argument lists of different lengths");
  return 0;
}

bool eq_exps_basic(const std::vector<exp>& a, const std::vector<exp>& b) {
  // The length check keeps the index in range for b.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!eq_exp_basic(a[i], b[i])) return false;
  return true;
}

bool eq_vars(const std::vector<var>& a, const std::vector<var>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!eq_var(a[i], b[i])) return false;
  return true;
}

}  // namespace

// ---- variables and built-in functions ------------------------------------------

bool eq_var_x(const var& a, const var& b) {
  // Variables match by name only, so two variables with the same name but different types are
  // equal.
  return a.name == b.name;
}

bool eq_var(const var& a, const var& b) {
  // Same result as eq_var_x, passed through debug::trace_2 with pr_v for both arguments and
  // lib::pr_bool for the result.
  return debug::trace_2("eq_var", pr_v, pr_v, lib::pr_bool, a, b, [&] { return eq_var_x(a, b); });
}

int compare_var(const var& a, const var& b) {
  return compare_text(a.name, b.name);
}

bool eq_func(func a, func b) {
  return a == b;
}

// ---- expressions -----------------------------------------------------------------

bool eq_exp_basic(const exp& a, const exp& b) {
  // Dispatches on a's alternative and then asks whether b holds the same one; a null result from
  // as<> means the kinds differ, which gives false.
  return std::visit(
      [&](const auto& x) -> bool {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, NullConst>) {
          return is<NullConst>(b);
        } else if constexpr (std::is_same_v<T, Var>) {
          const Var* y = as<Var>(b);
          return y && eq_var(x.v, y->v);
        } else if constexpr (std::is_same_v<T, IConst>) {
          const IConst* y = as<IConst>(b);
          return y && x.value == y->value;
        } else if constexpr (std::is_same_v<T, BinOp>) {
          const BinOp* y = as<BinOp>(b);
          // Operands are matched in place with no commuting, so x+y is not equal to y+x.
          return y && x.op == y->op && eq_exp_basic(x.lhs, y->lhs) && eq_exp_basic(x.rhs, y->rhs);
        } else {
          // The static_assert stops compilation if exp gains an alternative that is not handled
          // here.
          static_assert(lib::is_one_of<T, LTerm, Func>);
          return false;  // LTerm and Func: never equal, not even to themselves
        }
      },
      a->v);
}

bool mem_exps(const exp& e, const std::vector<exp>& es) {
  // Uses eq_exp_basic, so a linear term or a function application is never a member, even of a
  // list that contains it.
  for (const auto& x : es)
    if (eq_exp_basic(e, x)) return true;
  return false;
}

std::vector<exp> diff_exps(const std::vector<exp>& a, const std::vector<exp>& b) {
  // Keeps a's order and its duplicates; the cost is one scan of b for each element of a.
  std::vector<exp> r;
  for (const auto& x : a)
    if (!mem_exps(x, b)) r.push_back(x);
  return r;
}

int compare_exp(const exp& a, const exp& b) {
  // Each side gets its own scratch buffer for default_text. Expressions that print the same
  // therefore compare 0 even when they differ structurally.
  std::string sa, sb;
  return compare_text(default_text(a, sa), default_text(b, sb));
}

// ---- pure formulas -----------------------------------------------------------------

bool eq_patom(const pure_form& a, const pure_form& b) {
  // A boolean constant is equal only to a boolean constant with the same value.
  if (const BConst* x = as<BConst>(a)) {
    const BConst* y = as<BConst>(b);
    return y && x->value == y->value;
  }
  const BinRel* x = as<BinRel>(a);
  const BinRel* y = as<BinRel>(b);
  // Both sides must be binary relations; any other kind of pure formula gives false here, even
  // against an identical copy of itself.
  if (!x || !y) return false;
  const bool same = eq_exp_basic(x->lhs, y->lhs) && eq_exp_basic(x->rhs, y->rhs);
  auto crossed = [&] { return eq_exp_basic(x->lhs, y->rhs) && eq_exp_basic(x->rhs, y->lhs); };
  // Eq and Ne are symmetric, so x=y matches both x=y and y=x, but never x!=y.
  if (x->rel == bin_rel::Eq || x->rel == bin_rel::Ne)
    return x->rel == y->rel && (same || crossed());
  // The same asymmetric relation must keep its operand order: x<y matches x<y but not y<x.
  if (x->rel == y->rel) return same;
  // Mirrored relations match only with crossed operands: x<y matches y>x, and x<=y matches y>=x.
  // x<y against x>y gives false.
  return is_mirror(x->rel, y->rel) && crossed();
}

bool eq_pf(const pure_form& a, const pure_form& b) {
  // The equal-index check guarantees that std::get<T> on b inside the visitor cannot throw.
  if (a->v.index() != b->v.index()) return false;
  return std::visit(
      [&](const auto& x) -> bool {
        using T = std::decay_t<decltype(x)>;
        const T& y = std::get<T>(b->v);
        if constexpr (std::is_same_v<T, BConst>) {
          return x.value == y.value;
        } else if constexpr (std::is_same_v<T, BinRel>) {
          return x.rel == y.rel && eq_exp_basic(x.lhs, y.lhs) && eq_exp_basic(x.rhs, y.rhs);
        } else if constexpr (std::is_same_v<T, PRel>) {
          return x.rf.name == y.rf.name && eq_exps_basic(x.rf.args, y.rf.args);
        } else if constexpr (std::is_same_v<T, PNeg>) {
          return eq_pf(x.body, y.body);
        } else if constexpr (std::is_same_v<T, PConj> || std::is_same_v<T, PDisj>) {
          // Members are compared position by position, so the same members in a different order
          // are unequal.
          if (x.members.size() != y.members.size()) return false;
          for (size_t i = 0; i < x.members.size(); ++i)
            if (!eq_pf(x.members[i], y.members[i])) return false;
          return true;
        } else {
          static_assert(lib::is_one_of<T, PForall, PExists>);
          // Bound variables are compared by name and in order, so forall x. P(x) and forall y.
          // P(y) are unequal.
          return eq_vars(x.vars, y.vars) && eq_pf(x.body, y.body);
        }
      },
      a->v);
}

int compare_bool(bool a, bool b) {
  // Orders false before true.
  return a == b ? 0 : (a ? 1 : -1);
}

int compare_rel(bin_rel a, bin_rel b) {
  int ra = rel_rank(a), rb = rel_rank(b);
  return ra < rb ? -1 : (ra > rb ? 1 : 0);
}

int compare_pf(const pure_form& a, const pure_form& b) {
  // Kind 0 is BConst, 1 is BinRel and 2 is every other kind.
  auto kind = [](const pure_form& p) { return is<BConst>(p) ? 0 : (is<BinRel>(p) ? 1 : 2); };
  const int ka = kind(a), kb = kind(b);
  if (ka != kb) return ka < kb ? -1 : 1;
  if (ka == 0) return compare_bool(as<BConst>(a)->value, as<BConst>(b)->value);
  // All kind-2 formulas compare equal to one another, whatever their content.
  if (ka == 2) return 0;
  const BinRel* x = as<BinRel>(a);
  const BinRel* y = as<BinRel>(b);
  // Relation rank is checked before the operands, so x<y sorts before a<=b regardless of x, y, a
  // and b.
  if (int c = compare_rel(x->rel, y->rel)) return c;
  if (int c = compare_exp(x->lhs, y->lhs)) return c;
  return compare_exp(x->rhs, y->rhs);
}

// ---- heap atoms ----------------------------------------------------------------------

int compare_df(const data_form& a, const data_form& b) {
  if (int c = compare_text(a->name, b->name)) return c;
  if (int c = compare_exp(a->root, b->root)) return c;
  return compare_args(a->args, b->args, "compare_df");
}

int compare_vf(const view_form& a, const view_form& b) {
  if (int c = compare_text(a->name, b->name)) return c;
  return compare_args(a->args, b->args, "compare_vf");
}

int compare_ha(const heap_atom& a, const heap_atom& b) {
  const HData* da = as<HData>(a);
  const HData* db = as<HData>(b);
  if (da && db) return compare_df(da->df, db->df);
  // Both atoms are predicate instances here, so std::get<HView> cannot fail.
  if (!da && !db) return compare_vf(std::get<HView>(a).vf, std::get<HView>(b).vf);
  // Mixed kinds: a data atom is greater, so predicate instances come first.
  return da ? 1 : -1;
}

bool eq_df(const data_form& a, const data_form& b) {
  return compare_df(a, b) == 0;
}
bool eq_vf(const view_form& a, const view_form& b) {
  return compare_vf(a, b) == 0;
}

bool eq_hatom(const heap_atom& a, const heap_atom& b) {
  // Differing kinds already make compare_ha nonzero; this check returns false without comparing
  // any text.
  if (a.index() != b.index()) return false;
  return compare_ha(a, b) == 0;
}

bool mem_dfs(const data_form& df, const std::vector<data_form>& dfs) {
  for (const auto& x : dfs)
    if (compare_df(df, x) == 0) return true;
  return false;
}

bool mem_vfs(const view_form& vf, const std::vector<view_form>& vfs) {
  for (const auto& x : vfs)
    if (compare_vf(vf, x) == 0) return true;
  return false;
}

std::string get_hatom_name(const heap_atom& ha) {
  if (const HData* d = as<HData>(ha)) return d->df->name;
  return std::get<HView>(ha).vf->name;
}

// ---- substitution pairs and substitutions ---------------------------------------------

bool eq_sst(const std::pair<var, exp>& a, const std::pair<var, exp>& b) {
  return eq_var(a.first, b.first) && eq_exp_basic(a.second, b.second);
}

int compare_sst(const std::pair<var, exp>& a, const std::pair<var, exp>& b) {
  // Orders by the bound variable's name, then by the printed text of the expression.
  if (int c = compare_text(a.first.name, b.first.name)) return c;
  return compare_exp(a.second, b.second);
}

bool mem_ssts(const std::pair<var, exp>& binding, const subst& sst) {
  for (const auto& x : sst)
    if (eq_sst(binding, x)) return true;
  return false;
}

// Mutual membership ignores order and repeats: [x:=1, x:=1] equals [x:=1].
bool eq_ssts(const subst& a, const subst& b) {
  for (const auto& x : a)
    if (!mem_ssts(x, b)) return false;
  for (const auto& x : b)
    if (!mem_ssts(x, a)) return false;
  return true;
}

bool subset_sstss(const subst& sst, const std::vector<subst>& ssts) {
  for (const auto& x : ssts)
    if (eq_ssts(sst, x)) return true;
  return false;
}

// For example [[a], [b], [a]] becomes [[a], [b]]. Each element is checked against everything
// already kept.
std::vector<subst> dedup_sstss(const std::vector<subst>& ssts) {
  std::vector<subst> kept;
  for (const auto& s : ssts)
    if (!subset_sstss(s, kept)) kept.push_back(s);
  return kept;
}

}  // namespace cast
