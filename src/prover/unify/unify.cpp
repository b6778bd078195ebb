/*
 * Computes the heap unifications between a source formula and a target formula. A unification
 * pairs each source heap atom with a distinct target atom of the same kind and name, and binds
 * source-only variables so that the paired arguments become equal. unify_heap collects and orders
 * the atoms and hands them to hatoms_rec, which recursively tries every partner. For each partner,
 * hatom_core enumerates orderings of argument pairs and threads a list of partial usubsts through
 * unify_exp, which in turn uses unify_var, unify_lterm or create_sstss. One budget per outside
 * call is shared by every nested atom try, and close_budget records whether it ran out. unify_pure
 * and fits then check a finished unification against pure facts through the pure prover.
 */
#include "prover/unify/unify.h"

#include <algorithm>
#include <limits>
#include <set>

#include "core/cast/cast.h"
#include "core/checked_int.h"
#include "core/debug.h"
#include "core/errors.h"
#include "core/interrupt.h"
#include "core/lib.h"
#include "core/lib_print.h"
#include "proof/counters.h"
#include "pure/puretp.h"

namespace unify {

using cast::exp;
using cast::heap_atom;
using cast::lterm;
using cast::subst;
using cast::vars;
using globals::var;

namespace {

// ---- enumeration budget --------------------------------------------------------

struct budget {
  // Orderings still allowed for this whole unification. hatom_core takes one unit per ordering it
  // tries, and hatoms_rec stops trying partners once it reaches zero.
  int64_t left;
  bool without_inductive_vars;
  proof::command_counters* totals;  // none when nobody counts
  // Set when some enumeration found no units left and stopped early; only close_budget reads it.
  bool capped = false;
};

// A max_orderings of 0 or less becomes 1, so the first atom pair tried always gets at least one
// ordering. totals comes from proof::counted() and may be null.
budget new_budget(bool without_inductive_vars) {
  return budget{std::max<int64_t>(1, max_orderings), without_inductive_vars, proof::counted()};
}

// Call once, after the whole enumeration: a unification whose enumeration was cut at many atom
// pairs is still counted a single time.
void close_budget(const budget& b) {
  if (b.capped && b.totals != nullptr) ++b.totals->capped_enumerations;
}

// ---- printers ---------------------------------------------------------------------

std::string pr_pair(const atom_pair& p) {
  // Prints an atom pair as "(source, target)".
  return "(" + cast::pr_ha(p.first) + ", " + cast::pr_ha(p.second) + ")";
}
std::string pr_pairs(const std::vector<atom_pair>& ps) {
  return lib::pr_list(pr_pair, ps, {.obr = "[", .cbr = "]"});
}

// ---- small helpers ----------------------------------------------------------------

const std::pair<var, exp>* find_binding(const subst& s, const var& v) {
  // Linear scan that returns a pointer into s to the first binding of v, or nullptr when v is
  // unbound; the pointer is only valid while s lives.
  for (const auto& b : s)
    if (cast::eq_var(b.first, v)) return &b;
  return nullptr;
}

// Builds a new usubst with the binding in front and leaves u untouched, so sibling alternatives
// that branch from the same u stay independent.
usubst with_correct_front(const usubst& u, const var& v, const exp& e) {
  usubst r;
  r.critical_vars = u.critical_vars;
  r.correct_ssts.reserve(u.correct_ssts.size() + 1);
  r.correct_ssts.emplace_back(v, e);
  r.correct_ssts.insert(r.correct_ssts.end(), u.correct_ssts.begin(), u.correct_ssts.end());
  r.conflict_ssts = u.conflict_ssts;
  return r;
}

// Same as with_correct_front, but the binding goes in front of the conflicts; the correct bindings
// are copied as they are.
usubst with_conflict_front(const usubst& u, const var& v, const exp& e) {
  usubst r;
  r.critical_vars = u.critical_vars;
  r.correct_ssts = u.correct_ssts;
  r.conflict_ssts.reserve(u.conflict_ssts.size() + 1);
  r.conflict_ssts.emplace_back(v, e);
  r.conflict_ssts.insert(r.conflict_ssts.end(), u.conflict_ssts.begin(), u.conflict_ssts.end());
  return r;
}

// Solve e1 = e2 for each variable of e1 with coefficient 1 or -1 in turn,
// the other terms and the constant moved to the target's side.
std::vector<usubst> create_sstss(const lterm& lt1, const exp& e2, const vars& bindable,
                                 const usubst& u) {
  // Example: for lt1 = x + 2y + 3, only x has a unit coefficient, so rest = 2y + 3 and the
  // candidate is x := e2 - (2y + 3). For a term with coefficient -1 the subtraction is reversed,
  // giving rest - e2. Each unit variable adds its own alternatives, and the result is empty when
  // no such variable is bindable.
  std::vector<usubst> r;
  for (size_t i = 0; i < lt1.terms.size(); ++i) {
    int64_t c = lt1.terms[i].coef;
    // Any other coefficient would need a division, which this fallback does not attempt.
    if (c != 1 && c != -1) continue;
    lterm rest;
    rest.constant = lt1.constant;
    for (size_t j = 0; j < lt1.terms.size(); ++j)
      if (j != i) rest.terms.push_back(lt1.terms[j]);
    exp re = cast::mk_lterm_exp(rest);
    // Built exactly: a difference outside int64_t stays unfolded.
    exp rhs = c == 1 ? cast::mk_bin_op(cast::bin_op::Sub, e2, re)
                     : cast::mk_bin_op(cast::bin_op::Sub, re, e2);
    auto part = unify_var(lt1.terms[i].v, rhs, bindable, u);
    r.insert(r.end(), part.begin(), part.end());
  }
  return r;
}

// ---- orderings of argument pairs -----------------------------------------------------

using exp_pair = std::pair<exp, exp>;

// Number of orderings, saturated at the largest int64_t.
int64_t count_orderings(const std::vector<std::vector<exp_pair>>& clusters) {
  // The product of the factorials of the cluster sizes. Example: clusters of sizes 3 and 2 give 3!
  // * 2! = 12, and no clusters at all give 1.
  constexpr int64_t top = std::numeric_limits<int64_t>::max();
  int64_t total = 1;
  for (const auto& c : clusters)
    for (int64_t k = 2; k <= static_cast<int64_t>(c.size()); ++k) {
      // total > top / k is the same as total * k > top, tested before multiplying so the product
      // never overflows.
      if (total > top / k) return top;
      total *= k;
    }
  return total;
}

// The permutation of `l` with index i in the order of lib::gen_permutations:
// the permutations of x1 :: rest are, for each permutation of rest in order,
// x1 inserted at every position from the front; so i = j * n + position.
void decode_permutation(const std::vector<exp_pair>& l, size_t from, uint64_t i,
                        std::vector<exp_pair>& out) {
  // Valid indices run from 0 to n! - 1. Example: l = [a, b, c] and i = 4 gives at = 1, and the
  // rest [b, c] is decoded with index 1. That gives at = 1 with [c], so b is inserted to form [c,
  // b]. Finally a is inserted at position 1, giving [c, a, b].
  size_t n = l.size() - from;
  if (n == 0) return;
  if (n == 1) {
    out.push_back(l[from]);
    return;
  }
  uint64_t at = i % n;
  std::vector<exp_pair> tail;
  decode_permutation(l, from + 1, i / n, tail);
  tail.insert(tail.begin() + static_cast<std::ptrdiff_t>(at), l[from]);
  out.insert(out.end(), tail.begin(), tail.end());
}

// The ordering with index idx of the cartesian product of the clusters'
// permutations, the first cluster varying slowest.
std::vector<exp_pair> decode_ordering(const std::vector<std::vector<exp_pair>>& clusters,
                                      uint64_t idx) {
  std::vector<uint64_t> picks(clusters.size(), 0);
  // Mixed-radix decoding in which the last cluster is the least significant digit. Example:
  // cluster sizes 2 and 3 (factorials 2 and 6) with idx 7 give picks[1] = 7 % 6 = 1, then idx = 1
  // and picks[0] = 1 % 2 = 1.
  for (size_t k = clusters.size(); k-- > 0;) {
    uint64_t f = 1;
    bool big = false;
    for (uint64_t m = 2; m <= clusters[k].size(); ++m) {
      if (f > std::numeric_limits<uint64_t>::max() / m) {
        big = true;
        break;
      }
      f *= m;
    }
    // A factorial that would exceed uint64_t is larger than any idx hatom_core can pass, because
    // total is an int64_t.
    if (big) {  // idx is below this cluster's count: it is the pick itself
      picks[k] = idx;
      idx = 0;
    } else {
      picks[k] = idx % f;
      idx /= f;
    }
  }
  std::vector<exp_pair> out;
  // The decoded permutations are concatenated in cluster order.
  for (size_t k = 0; k < clusters.size(); ++k) decode_permutation(clusters[k], 0, picks[k], out);
  return out;
}

// ---- atoms ------------------------------------------------------------------------------

std::vector<usubst> hatom_core(const cast::program& prog, const heap_atom& a1,
                               const heap_atom& a2, const vars& bindable, const usubst& u,
                               budget& bd) {
  std::vector<exp_pair> pairs;
  vars inductive;
  const auto* d1 = std::get_if<cast::HData>(&a1);
  const auto* d2 = std::get_if<cast::HData>(&a2);
  const auto* v1 = std::get_if<cast::HView>(&a1);
  const auto* v2 = std::get_if<cast::HView>(&a2);
  // Points-to atoms pair their roots first and then their arguments by position. Atoms of
  // different kinds or names fall to the final else and yield no usubst.
  if (d1 && d2 && d1->df->name == d2->df->name) {
    if (d1->df->args.size() != d2->df->args.size())
      throw globals::InvalidArgument("List.combine");
    pairs.emplace_back(d1->df->root, d2->df->root);
    for (size_t i = 0; i < d1->df->args.size(); ++i)
      pairs.emplace_back(d1->df->args[i], d2->df->args[i]);
  } else if (v1 && v2 && v1->vf->name == v2->vf->name) {
    // Inductive and other positions are taken from the view definition's parameter list, so its
    // length must match both argument lists.
    const cast::view_defn& vd = cast::find_view_defn(prog.prog_view_defns, v1->vf->name);
    const auto& args1 = v1->vf->args;
    const auto& args2 = v2->vf->args;
    if (args1.size() != args2.size() || args1.size() != vd.vd_params.size())
      throw globals::InvalidArgument("List.combine");
    // Inductive positions first, each group in argument order.
    std::vector<exp_pair> rest;
    for (size_t i = 0; i < args1.size(); ++i) {
      if (cast::mem_vs(vd.vd_params[i], vd.vd_inductive_vars))
        pairs.emplace_back(args1[i], args2[i]);
      else
        rest.emplace_back(args1[i], args2[i]);
    }
    pairs.insert(pairs.end(), rest.begin(), rest.end());
    // When the switch is set, critical_vars stays as inherited, so inductive arguments may end up
    // in conflict like any other.
    if (!bd.without_inductive_vars)
      inductive = cast::get_view_inductive_vars(prog.prog_view_defns, v1->vf);
  } else {
    // An empty result is what hatoms_rec reads as "these two atoms do not match".
    return {};
  }

  // The critical variables are this view's inductive ones in front of those inherited from u.
  usubst u0 = u;
  u0.critical_vars = inductive;
  u0.critical_vars.insert(u0.critical_vars.end(), u.critical_vars.begin(), u.critical_vars.end());

  // Pairs whose sources print the same are tried in every order: the first
  // binding of a repeated variable is the accepted one.
  auto by_source = [](const exp_pair& a, const exp_pair& b) {
    // Example: the pairs (x, a) and (x, b) print the same source x and form one cluster. Ordering
    // (x,a),(x,b) binds x := a and records the conflict x := b; the other ordering does the
    // reverse.
    int c = cast::pr_e(a.first).compare(cast::pr_e(b.first));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  };
  std::vector<std::vector<exp_pair>> clusters = lib::cluster(by_source, pairs);

  // No argument at all: the single empty ordering, so two instances of a
  // predicate without parameters match.
  int64_t total = count_orderings(clusters);
  std::vector<usubst> found;
  // Each ordering costs one budget unit. When the budget is exhausted the loop stops and keeps
  // what earlier orderings found.
  for (int64_t idx = 0; idx < total; ++idx) {
    if (bd.left <= 0) {
      bd.capped = true;
      break;
    }
    --bd.left;
    if (bd.totals != nullptr) ++bd.totals->orderings_enumerated;
    // Polled once per ordering, so a long enumeration can be interrupted between orderings.
    interrupt::check();
    std::vector<exp_pair> ordering = decode_ordering(clusters, static_cast<uint64_t>(idx));
    // Each pair expands every partial result, so the alternatives that unify_exp returns multiply
    // across pairs.
    std::vector<usubst> cur{u0};
    for (const auto& [s, t] : ordering) {
      std::vector<usubst> next;
      for (const auto& w : cur) {
        auto part = unify_exp(s, t, bindable, w);
        next.insert(next.end(), part.begin(), part.end());
      }
      cur = std::move(next);
      // No partial result survived this pair, so the rest of this ordering cannot produce
      // anything.
      if (cur.empty()) break;
    }
    // Results of all orderings are concatenated and may repeat; only unify_heap removes
    // duplicates, through dedup_unfs.
    found.insert(found.end(), cur.begin(), cur.end());
  }

  std::vector<usubst> r;
  for (auto& w : found) {
    vars conflict_vars;
    for (const auto& b : w.conflict_ssts) conflict_vars.push_back(b.first);
    // A result is dropped when any conflicting binding falls on a critical variable, so inductive
    // arguments must match without conflict unless without_inductive_vars is set.
    if (!cast::intersected_vs(conflict_vars, w.critical_vars)) r.push_back(std::move(w));
  }
  return r;
}

std::vector<usubst> hatom_traced(const cast::program& prog, const heap_atom& a1,
                                 const heap_atom& a2, const vars& bindable, const usubst& u,
                                 budget& bd) {
  // Same result as hatom_core; the call goes through debug::trace_4 with the printers for its
  // arguments and result.
  return debug::trace_4("unify_hatom", cast::pr_ha, cast::pr_ha, cast::pr_vs, pr_usubst,
                        pr_usubsts, a1, a2, bindable, u,
                        [&] { return hatom_core(prog, a1, a2, bindable, u, bd); });
}

std::vector<unification> hatoms_rec(const cast::program& prog,
                                    const std::vector<heap_atom>& sources,
                                    const std::vector<heap_atom>& targets,
                                    const std::vector<atom_pair>& pairs, const vars& bindable,
                                    const usubst& u, budget& bd) {
  return debug::trace_5(
      "unify_hatoms", cast::pr_has, cast::pr_has, pr_pairs, cast::pr_vs, pr_usubst, pr_unfs,
      sources, targets, pairs, bindable, u, [&]() -> std::vector<unification> {
        // Every source is paired, so the targets still unused become the residue. If some source
        // finds no partner, its branch returns nothing, so every unification returned pairs all
        // the sources.
        if (sources.empty()) return {mk_unification(u, pairs, targets)};
        const heap_atom& s = sources.front();
        std::vector<heap_atom> rest_sources(sources.begin() + 1, sources.end());
        std::vector<unification> r;
        for (size_t j = 0; j < targets.size(); ++j) {
          const heap_atom& t = targets[j];
          // A target of another kind is skipped before the budget check, so it costs nothing.
          if (!cast::is_hatom_same_type(s, t)) continue;
          // At the limit, the remaining targets for this source are not tried, but results already
          // collected in r are still returned.
          if (bd.left <= 0) {
            bd.capped = true;
            break;
          }
          std::vector<usubst> us = hatom_traced(prog, s, t, bindable, u, bd);
          if (us.empty()) continue;
          std::vector<heap_atom> rest_targets;
          rest_targets.reserve(targets.size() - 1);
          for (size_t k = 0; k < targets.size(); ++k)
            if (k != j) rest_targets.push_back(targets[k]);
          std::vector<atom_pair> new_pairs;
          new_pairs.reserve(pairs.size() + 1);
          // The new pair goes in front, which keeps pairs newest first.
          new_pairs.emplace_back(s, t);
          new_pairs.insert(new_pairs.end(), pairs.begin(), pairs.end());
          for (const auto& w : us) {
            // Results come ordered by target position first, then by the order of the usubsts
            // hatom_core returned.
            auto part = hatoms_rec(prog, rest_sources, rest_targets, new_pairs, bindable, w, bd);
            r.insert(r.end(), part.begin(), part.end());
          }
        }
        return r;
      });
}

// Predicate instances by increasing number of distinct free variables,
// stably, then the points-to atoms in their order.
std::vector<heap_atom> order_atoms(const std::vector<cast::view_form>& vfs,
                                   const std::vector<cast::data_form>& dfs) {
  // Counts distinct free variables across the arguments. Example: p(x, x, y) counts 2.
  auto nvars = [](const cast::view_form& vf) {
    return static_cast<int64_t>(cast::dedup_vs(cast::fv_exps(vf->args)).size());
  };
  auto sorted = lib::sorti(
      [&](const cast::view_form& a, const cast::view_form& b) {
        return globals::compare_int(nvars(a), nvars(b));
      },
      vfs);
  std::vector<heap_atom> r;
  r.reserve(vfs.size() + dfs.size());
  for (const auto& vf : sorted) r.push_back(cast::mk_hatom_vf(vf));
  for (const auto& df : dfs) r.push_back(cast::mk_hatom_df(df));
  return r;
}

// The identity of a unification for de-duplication: both binding lists as
// sorted (name, printed expression) pairs, which is what the binding order
// compares.
using sst_key = std::vector<std::pair<std::string, std::string>>;
// The binding order is ignored, so [x:=a, y:=b] and [y:=b, x:=a] give the same key. Only the
// variable's name and the printed expression are compared.
sst_key key_of(const subst& s) {
  sst_key k;
  k.reserve(s.size());
  for (const auto& [v, e] : s) k.emplace_back(v.name, cast::pr_e(e));
  std::sort(k.begin(), k.end());
  return k;
}

}  // namespace

// ---- builders and selectors ------------------------------------------------------------------

usubst mk_usubst(const vars& critical, const subst& correct, const subst& conflict) {
  return usubst{critical, correct, conflict};
}

// The field order of unification is correct bindings, conflicts, residue, pairs.
unification mk_unification(const usubst& u, const std::vector<atom_pair>& pairs,
                           const std::vector<heap_atom>& residue) {
  return unification{u.correct_ssts, u.conflict_ssts, residue, pairs};
}

// Keeps the input order; together with get_unf_failure it splits the input into two parts with no
// overlap.
std::vector<unification> get_unf_success(const std::vector<unification>& unfs) {
  std::vector<unification> r;
  for (const auto& u : unfs)
    if (u.conflict_ssts.empty()) r.push_back(u);
  return r;
}

std::vector<unification> get_unf_failure(const std::vector<unification>& unfs) {
  std::vector<unification> r;
  for (const auto& u : unfs)
    if (!u.conflict_ssts.empty()) r.push_back(u);
  return r;
}

// ---- variables and expressions -------------------------------------------------------------

std::vector<usubst> unify_var(const var& v, const exp& e, const vars& bindable, const usubst& u) {
  return debug::trace_4(
      "unify_var", cast::pr_v, cast::pr_e, cast::pr_vs, pr_usubst, pr_usubsts, v, e, bindable, u,
      [&]() -> std::vector<usubst> {
        // At most one result. A variable that is not bindable yields none, even against itself;
        // unify_exp catches that case earlier through its equality test.
        if (!cast::mem_vs(v, bindable)) return {};
        const auto* b = find_binding(u.correct_ssts, v);
        if (!b) return {with_correct_front(u, v, e)};
        // A repeated binding to an equal expression adds nothing.
        if (cast::eq_exp(b->second, e)) return {u};
        // The accepted binding stays in correct_ssts, and the contradicting one is recorded in
        // front of the conflicts.
        return {with_conflict_front(u, v, e)};
      });
}

std::vector<usubst> unify_lterm(const lterm& lt1, const lterm& lt2, const vars& bindable,
                                const usubst& u) {
  return debug::trace_4(
      "unify_lterm", cast::pr_lt, cast::pr_lt, cast::pr_vs, pr_usubst, pr_usubsts, lt1, lt2,
      bindable, u, [&]() -> std::vector<usubst> {
        // A source variable that also occurs in the target is moved to others and subtracted
        // instead of being solved for.
        auto in_target = [&](const var& v) {
          for (const auto& t : lt2.terms)
            if (cast::eq_var(t.v, v)) return true;
          return false;
        };
        // Only a variable that may still be bound is solved for: one that is
        // not bindable, or already bound, stands for itself.
        auto solvable = [&](const var& v) {
          return cast::mem_vs(v, bindable) && find_binding(u.correct_ssts, v) == nullptr;
        };
        std::vector<lterm::term> units;
        lterm others;
        others.constant = lt1.constant;
        for (const auto& t : lt1.terms) {
          if (t.coef >= -1 && t.coef <= 1 && !in_target(t.v) && solvable(t.v))
            units.push_back(t);
          else
            others.terms.push_back(t);
        }
        // A difference whose coefficients leave int64_t has no terms to pair
        // with the unit terms: no unification.
        lterm d;
        try {
          // Example: lt1 = x + y + 1 with x and y solvable and absent from lt2 = 2a + 3b + 5. Then
          // others has constant 1 and no terms, so d = 2a + 3b + 4.
          d = cast::mk_add_lterm(lt2, cast::mk_mult_lterm(-1, others));
        } catch (const checked::Overflow&) {
          return {};
        }
        const size_t m = d.terms.size();
        // Each unit term is paired with the term of d at the same position, so their counts must
        // be equal; with no terms there is nothing to bind.
        if (units.size() != m || m == 0) return {};
        // A unit term with coefficient 0 cannot be solved for (and dividing
        // by it would be fatal): no unification.
        for (const auto& t : units)
          if (t.coef == 0) return {};
        std::vector<usubst> r;
        r.reserve(m);
        // One result per position i, and only binding i takes d's constant. Continuing the
        // example: i = 0 gives x := (2*a + 4)/1 and y := (3*b)/1, while i = 1 gives x := (2*a)/1
        // and y := (3*b + 4)/1.
        for (size_t i = 0; i < m; ++i) {
          usubst w = u;
          for (size_t j = 0; j < m; ++j) {
            const auto& [a, wv] = d.terms[j];
            int64_t c = units[j].coef;
            // The division by -1 negates the coefficient and the constant;
            // the builders keep a negation outside int64_t unfolded.
            exp e = cast::mk_bin_op(cast::bin_op::Mul, cast::mk_iconst(a), cast::mk_exp_var(wv));
            if (j == i) e = cast::mk_bin_op(cast::bin_op::Add, e, cast::mk_iconst(d.constant));
            e = cast::mk_bin_op(cast::bin_op::Div, e, cast::mk_iconst(c));
            // Appended at the end, unlike with_correct_front. Each variable here is solvable and
            // therefore not yet bound.
            w.correct_ssts.emplace_back(units[j].v, e);
          }
          r.push_back(std::move(w));
        }
        return r;
      });
}

std::vector<usubst> unify_exp(const exp& e1, const exp& e2, const vars& bindable,
                              const usubst& u) {
  return debug::trace_4(
      "unify_exp", cast::pr_e, cast::pr_e, cast::pr_vs, pr_usubst, pr_usubsts, e1, e2, bindable,
      u, [&]() -> std::vector<usubst> {
        // Bindings apply to the source side only; the target is compared as given, since its
        // variables are never bound.
        exp e1s = cast::subst_exp(u.correct_ssts, e1);
        if (cast::eq_exp(e1s, e2)) return {u};
        // Once a partial result holds four or more conflicts, any further mismatch ends it.
        if (u.conflict_ssts.size() > 3) return {};
        vars fvs = cast::fv_exp(e1);
        // The free variables are those of the original e1, and a constant source, having none,
        // never counts as bound.
        bool all_bound = !fvs.empty() && std::all_of(fvs.begin(), fvs.end(), [&](const var& v) {
          return find_binding(u.correct_ssts, v) != nullptr;
        });
        if (all_bound) {
          const auto* x = cast::as<cast::Var>(e1);
          // A compound source already fixed by the bindings that differs from
          // the target would pair two atoms whose arguments differ while
          // recording nothing to tell it: no match, so no hypothesis or lemma
          // is ever applied to atoms it does not fit.
          if (!x) return {};
          for (const auto& [cv, ce] : u.conflict_ssts)
            if (cast::eq_var(cv, x->v) && cast::eq_exp(ce, e2)) return {u};
          return {with_conflict_front(u, x->v, e2)};
        }
        // An unbound variable: unify_var still rejects it when it is not bindable.
        if (const auto* x = cast::as<cast::Var>(e1)) return unify_var(x->v, e2, bindable, u);
        // Solved with the bindings made so far put in: a variable bound by an
        // earlier argument is never bound a second time.
        const auto* l = cast::as<cast::LTerm>(e1s);
        // A source that is not a linear term, or only a constant that differs from e2, cannot be
        // matched.
        if (!l || l->lt.terms.empty()) return {};
        const lterm& lt1 = l->lt;
        if (lt1.terms.size() == 1) {
          const auto& [c, v] = lt1.terms[0];
          int64_t k = lt1.constant;
          if (c == 1) {
            // Example: x + 3 against y gives x := y - 3.
            exp rhs = cast::mk_bin_op(cast::bin_op::Sub, e2, cast::mk_iconst(k));
            return unify_var(v, rhs, bindable, u);
          }
          if (const auto* n = cast::as<cast::IConst>(e2)) {
            if (c == 0) return {};
            // c * v + k = n solved exactly; a value of v outside int64_t
            // cannot be written as a constant, so there is no binding.
            const __int128 diff = static_cast<__int128>(n->value) - k;
            // Example: 2x + 1 against 7 gives diff = 6 and x := 3, while against 8 diff = 7 is not
            // divisible by 2, so no binding. The 128-bit difference cannot overflow.
            if (diff % c != 0) return {};
            const std::optional<int64_t> q = checked::narrow(diff / c);
            if (!q) return {};
            return unify_var(v, cast::mk_iconst(*q), bindable, u);
          }
        }
        // Only e2's own term count is compared, and e2 is taken without substitution. A
        // coefficient of -1, or any non-constant target, reaches here.
        if (const auto* l2 = cast::as<cast::LTerm>(e2))
          if (l2->lt.terms.size() == lt1.terms.size())
            return unify_lterm(lt1, l2->lt, bindable, u);
        return create_sstss(lt1, e2, bindable, u);
      });
}

// ---- atoms and heaps ---------------------------------------------------------------------------

std::vector<usubst> unify_hatom(const cast::program& prog, const heap_atom& a1, const heap_atom& a2,
                                const vars& bindable, const usubst& u,
                                bool without_inductive_vars) {
  // A fresh budget per outside call, closed after the search so that a capped enumeration is
  // counted.
  budget bd = new_budget(without_inductive_vars);
  auto r = hatom_traced(prog, a1, a2, bindable, u, bd);
  close_budget(bd);
  return r;
}

std::vector<unification> unify_hatoms(const cast::program& prog,
                                      const std::vector<heap_atom>& sources,
                                      const std::vector<heap_atom>& targets,
                                      const std::vector<atom_pair>& pairs, const vars& bindable,
                                      const usubst& u, bool without_inductive_vars) {
  budget bd = new_budget(without_inductive_vars);
  auto r = hatoms_rec(prog, sources, targets, pairs, bindable, u, bd);
  close_budget(bd);
  return r;
}

// Scans from the end so the last member of each group is kept, then reverses to restore the input
// order. Example: [A, B, A'] with A' equal to A gives [B, A']. Pairs and residue are not part of
// the key.
std::vector<unification> dedup_unfs(const std::vector<unification>& unfs) {
  std::set<std::pair<sst_key, sst_key>> seen;
  std::vector<unification> r;
  for (size_t i = unfs.size(); i-- > 0;) {
    auto key = std::make_pair(key_of(unfs[i].correct_ssts), key_of(unfs[i].conflict_ssts));
    if (seen.insert(std::move(key)).second) r.push_back(unfs[i]);
  }
  std::reverse(r.begin(), r.end());
  return r;
}

std::vector<unification> unify_heap(const cast::program& prog, const cast::formula& f1,
                                    const cast::formula& f2, bool without_inductive_vars) {
  return debug::trace_2(
      "unify_heap", cast::pr_f, cast::pr_f, pr_unfs, f1, f2, [&]() -> std::vector<unification> {
        // Either formula not being an FBase (for example a quantified one) gives no unification.
        const auto* b1 = cast::as<cast::FBase>(f1);
        const auto* b2 = cast::as<cast::FBase>(f2);
        if (!b1 || !b2) return {};
        auto dfs1 = cast::collect_data_form_hf(b1->hf);
        auto vfs1 = cast::collect_view_form_hf(b1->hf);
        auto dfs2 = cast::collect_data_form_hf(b2->hf);
        auto vfs2 = cast::collect_view_form_hf(b2->hf);
        // Every source atom needs its own partner of the same kind, so a source with more atoms of
        // either kind cannot be fully paired.
        if (dfs1.size() > dfs2.size() || vfs1.size() > vfs2.size()) return {};
        std::vector<heap_atom> sources = order_atoms(vfs1, dfs1);
        std::vector<heap_atom> targets = order_atoms(vfs2, dfs2);
        // Only variables free in the source and not free in the target may be bound.
        vars bindable = cast::diff_vs(cast::fv(f1), cast::fv(f2));
        auto unfs = dedup_unfs(
            unify_hatoms(prog, sources, targets, {}, bindable, usubst{}, without_inductive_vars));
        auto ok = get_unf_success(unfs);
        // Conflict-free results exclude all others; the fallback below may still return an empty
        // list.
        if (!ok.empty()) return ok;
        // No variable may be in conflict twice.
        std::vector<unification> r;
        for (const auto& w : unfs) {
          vars cvs;
          for (const auto& b : w.conflict_ssts) cvs.push_back(b.first);
          // A duplicate among the conflicting variables makes the deduplicated list shorter than
          // the conflict list.
          if (cast::dedup_vs(cvs).size() == w.conflict_ssts.size()) r.push_back(w);
        }
        return r;
      });
}

bool unify_pure(globals::proof_mode mode, const cast::program&, const cast::formula& f1,
                const cast::formula& f2, const unification& w) {
  return debug::trace_4(
      "unify_pure", globals::pr_proof_mode, cast::pr_f, cast::pr_f, pr_unf, lib::pr_bool, mode, f1,
      f2, w, [&]() -> bool {
        // A unification with conflicts never passes.
        if (!w.conflict_ssts.empty()) return false;
        cast::formula f1s = cast::subst_f(w.correct_ssts, f1);
        const auto* b1 = cast::as<cast::FBase>(f1s);
        const auto* b2 = cast::as<cast::FBase>(f2);
        if (!b1 || !b2) return false;
        // Only the source's own variables that no binding fixed may be
        // chosen freely. A target variable that the bindings brought in
        // (one of the target's right side, or of what it consumed) is fixed
        // like every other, whether the target's left side names it or not.
        vars open;
        for (const var& v : cast::diff_vs(cast::fv(f1), cast::fv(f2)))
          if (find_binding(w.correct_ssts, v) == nullptr) open.push_back(v);
        // Example: the source pure part x > 0, with x source-only and unbound, becomes the goal
        // ∃x. x > 0, which the target's pure part must imply.
        vars qvs = cast::intersect_vs(cast::fv(f1s), open);
        cast::pure_form rhs = cast::mk_pexists(qvs, b1->pf);
        // Only a definite MvlTrue counts; any other prover answer gives false.
        return puretp::check_imply_slice_lhs(b2->pf, rhs) == globals::mvl::MvlTrue;
      });
}

bool fits(const unification& w, const cast::pure_form& facts) {
  if (!w.conflict_ssts.empty()) return false;
  std::vector<cast::pure_form> open;
  // A source argument equal to its target after substitution needs nothing; any other becomes an
  // equation for the prover. Example: with y := b - 1, the source argument y against target c adds
  // b - 1 = c.
  auto same = [&](const exp& a, const exp& b) {
    exp sa = cast::subst_exp(w.correct_ssts, a);
    if (cast::eq_exp(sa, b)) return;
    open.push_back(cast::mk_eq_exp(sa, b));
  };
  for (const auto& [src, tgt] : w.source_target_pairs) {
    const auto* d1 = std::get_if<cast::HData>(&src);
    const auto* d2 = std::get_if<cast::HData>(&tgt);
    const auto* v1 = std::get_if<cast::HView>(&src);
    const auto* v2 = std::get_if<cast::HView>(&tgt);
    // Points-to atoms compare root and arguments, while predicate instances have no root and
    // compare arguments only. A name or arity mismatch, or mixed kinds, gives false.
    if (d1 && d2) {
      if (d1->df->name != d2->df->name || d1->df->args.size() != d2->df->args.size())
        return false;
      same(d1->df->root, d2->df->root);
      for (size_t i = 0; i < d1->df->args.size(); ++i) same(d1->df->args[i], d2->df->args[i]);
    } else if (v1 && v2) {
      if (v1->vf->name != v2->vf->name || v1->vf->args.size() != v2->vf->args.size())
        return false;
      for (size_t i = 0; i < v1->vf->args.size(); ++i) same(v1->vf->args[i], v2->vf->args[i]);
    } else {
      return false;
    }
  }
  // When every argument matched syntactically, the prover is not called.
  if (open.empty()) return true;
  return puretp::check_imply(facts, cast::mk_pconj(open)) == globals::mvl::MvlTrue;
}

// ---- printers ------------------------------------------------------------------------------------

std::string pr_usubst(const usubst& u) {
  // One line, with the three lists separated by semicolons.
  return "Critical vars: " + cast::pr_vs(u.critical_vars) + "; " +
         "Correct ssts: " + cast::pr_substs(u.correct_ssts) + "; " +
         "Conflict ssts: " + cast::pr_substs(u.conflict_ssts);
}

std::string pr_unf(const unification& u) {
  return "Unification:\n"
         "  - correct ssts: " +
         cast::pr_substs(u.correct_ssts) + "\n" +
         "  - conflict ssts: " + cast::pr_substs(u.conflict_ssts) + "\n" +
         "  - source target pair: " + pr_pairs(u.source_target_pairs) + "\n" +
         "  - residue: " + cast::pr_has(u.residue);
}

std::string pr_usubsts(const std::vector<usubst>& us) {
  // One "  #" item per usubst.
  return lib::pr_items(pr_usubst, us, {.bullet = "  #"});
}

std::string pr_unfs(const std::vector<unification>& us) {
  return lib::pr_items(pr_unf, us, {.bullet = "  #"});
}

}  // namespace unify
