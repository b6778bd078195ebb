/*
 * Computes variable sets, free and all variables, renamings, shadowing removal and definition
 * lookups over the immutable iast trees, with variables told apart by name alone throughout.
 * Collection goes through var_collector, which keeps the first occurrence of each name in
 * traversal order; free and all variables differ only at quantifiers. Renaming rebuilds changed
 * nodes with mk_e and mk_f and shares untouched subtrees, and chains of quantifiers are walked in
 * loops rather than by recursion. Shadowing removal tracks the names in scope with name_scope,
 * draws new names from globals::fresh_var and applies them with rename_var_f. Lookups throw
 * globals::Failure when a name is absent.
 */
#include "frontend/iast_ops.h"

#include <string>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <variant>

#include "core/debug.h"
#include "core/errors.h"
#include "core/globals.h"
#include "core/visit.h"
#include "frontend/syntax/iast_print.h"

namespace iast {

namespace {

// Nodes are shared and const, so a rewrite builds new nodes and may hand back any unchanged
// subtree as it is.
exp mk_e(decltype(exp_node::v) v) {
  return std::make_shared<const exp_node>(exp_node{std::move(v)});
}
formula mk_f(decltype(formula_node::v) v) {
  return std::make_shared<const formula_node>(formula_node{std::move(v)});
}

// The variable bound at the top of f, or null when f is no quantifier.
const var* quantified_var(const formula& f) {
  if (const auto* q = std::get_if<Forall>(&f->v)) return &q->v;
  if (const auto* q = std::get_if<Exists>(&f->v)) return &q->v;
  return nullptr;
}
// Precondition: f is a Forall or an Exists; for anything else std::get throws
// std::bad_variant_access.
const formula& quantified_body(const formula& f) {
  if (const auto* q = std::get_if<Forall>(&f->v)) return q->body;
  return std::get<Exists>(f->v).body;
}
// The same quantifier as the one at the top of `q`, over v and body.
formula requantify(const formula& q, const var& v, formula body) {
  if (const auto* fa = std::get_if<Forall>(&q->v)) return mk_f(Forall{v, std::move(body), fa->pos});
  return mk_f(Exists{v, std::move(body), std::get<Exists>(q->v).pos});
}

// Appends the variables of `more` whose names `acc` does not hold yet.
struct var_collector {
  // Variables in the order first met; a later variable with an already seen name is dropped even
  // if the two differ in other fields.
  std::vector<var> out;
  std::unordered_set<std::string> seen;
  void add(const var& v) {
    if (seen.insert(v.name).second) out.push_back(v);
  }
};

void collect_exp(const exp& e, var_collector& c) {
  std::visit(
      [&](const auto& n) {
        using T = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<T, Var>) {
          c.add(n.v);
        } else if constexpr (std::is_same_v<T, Func>) {
          for (const auto& a : n.args) collect_exp(a, c);
        } else if constexpr (std::is_same_v<T, BinOp>) {
          collect_exp(n.left, c);
          collect_exp(n.right, c);
        }
      },
      e->v);
}

// Example: for x + y and f(y, x) the result is [x, y].
std::vector<var> vars_of_exps(const std::vector<exp>& es) {
  var_collector c;
  for (const auto& e : es) collect_exp(e, c);
  return std::move(c.out);
}

// `all`: bound variables count too (the bound one first at a quantifier).
std::vector<var> vars_of_f(const formula& f, bool all);

void collect_f(const formula& f, bool all, var_collector& c) {
  std::visit(
      [&](const auto& n) {
        using T = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<T, BVar>) {
          c.add(n.v);
        } else if constexpr (std::is_same_v<T, BinRel>) {
          collect_exp(n.left, c);
          collect_exp(n.right, c);
        } else if constexpr (std::is_same_v<T, Neg>) {
          collect_f(n.f, all, c);
        } else if constexpr (std::is_same_v<T, Conj> || std::is_same_v<T, Disj> ||
                             std::is_same_v<T, Star> || std::is_same_v<T, Wand>) {
          collect_f(n.left, all, c);
          collect_f(n.right, all, c);
        } else if constexpr (std::is_same_v<T, Data>) {
          collect_exp(n.df.root, c);
          for (const auto& a : n.df.args) collect_exp(a, c);
        } else if constexpr (std::is_same_v<T, Dataf>) {
          collect_exp(n.dff.root, c);
          for (const auto& a : n.dff.fields) collect_exp(a.second, c);
        } else if constexpr (std::is_same_v<T, Pred>) {
          for (const auto& a : n.pf.args) collect_exp(a, c);
        } else if constexpr (std::is_same_v<T, Forall> || std::is_same_v<T, Exists>) {
          // A chain of quantifiers is walked in a loop: normalisation makes
          // one as long as the number of anonymous variables.
          std::unordered_set<std::string> bound;
          formula body = f;
          // With all set, ∀x. ∃y. x = y gives [x, y]: the binders in chain order, then the body's
          // variables not yet seen.
          while (const var* bv = quantified_var(body)) {
            if (all) c.add(*bv);
            bound.insert(bv->name);
            body = quantified_body(body);
          }
          if (all) {
            collect_f(body, all, c);
          } else {
            // The body's free variables without the bound ones: collected
            // apart, since a bound name may occur free further right.
            for (const auto& v : vars_of_f(body, false))
              if (!bound.count(v.name)) c.add(v);
          }
        }
      },
      f->v);
}

std::vector<var> vars_of_f(const formula& f, bool all) {
  var_collector c;
  collect_f(f, all, c);
  return std::move(c.out);
}

}  // namespace

// ---- variable sets -----------------------------------------------------------

bool mem_vs(const var& v, const std::vector<var>& vs) {
  // Linear scan comparing names only.
  for (const auto& x : vs)
    if (x.name == v.name) return true;
  return false;
}

// Keeps the order of vs1 and any repeated names in it; only names present in vs2 are removed.
std::vector<var> diff_vs(const std::vector<var>& vs1, const std::vector<var>& vs2) {
  std::unordered_set<std::string> drop;
  for (const auto& v : vs2) drop.insert(v.name);
  std::vector<var> r;
  for (const auto& v : vs1)
    if (!drop.count(v.name)) r.push_back(v);
  return r;
}

// The first variable of each name survives, in its original place.
std::vector<var> dedup_vs(const std::vector<var>& vs) {
  var_collector c;
  for (const auto& v : vs) c.add(v);
  return std::move(c.out);
}

// ---- free and all variables --------------------------------------------------

std::vector<var> fv_exp(const exp& e) {
  // An expression binds nothing, so its free variables are all of its variables, in left-to-right
  // order.
  return vars_of_exps({e});
}
std::vector<var> fv_exps(const std::vector<exp>& es) {
  return vars_of_exps(es);
}
std::vector<var> fv_df(const data_form& df) {
  var_collector c;
  collect_exp(df.root, c);
  for (const auto& a : df.args) collect_exp(a, c);
  return std::move(c.out);
}
std::vector<var> fv_dff(const dataf_form& dff) {
  var_collector c;
  collect_exp(dff.root, c);
  for (const auto& a : dff.fields) collect_exp(a.second, c);
  return std::move(c.out);
}
std::vector<var> fv_f(const formula& f) {
  return vars_of_f(f, false);
}

// Expressions and atoms bind nothing: all their variables are free.
std::vector<var> av_exp(const exp& e) {
  return fv_exp(e);
}
std::vector<var> av_exps(const std::vector<exp>& es) {
  return fv_exps(es);
}
std::vector<var> av_df(const data_form& df) {
  return fv_df(df);
}
std::vector<var> av_dff(const dataf_form& dff) {
  return fv_dff(dff);
}
std::vector<var> av_f(const formula& f) {
  return vars_of_f(f, true);
}

// ---- renaming ------------------------------------------------------------------

std::vector<renaming> filter_renamings(const std::vector<renaming>& rns,
                                       const std::vector<var>& vs) {
  std::vector<renaming> r;
  for (const auto& rn : rns)
    if (!mem_vs(rn.first, vs)) r.push_back(rn);
  return r;
}

// The first renaming whose source name matches wins, so an earlier entry hides a later one for the
// same name; with no match v comes back unchanged.
var rename_var(const std::vector<renaming>& rns, const var& v) {
  for (const auto& rn : rns)
    if (rn.first.name == v.name) return rn.second;
  return v;
}

exp rename_var_exp(const std::vector<renaming>& rns, const exp& e) {
  return std::visit(
      [&](const auto& n) -> exp {
        using T = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<T, Var>) {
          return mk_e(Var{rename_var(rns, n.v), n.pos});
        } else if constexpr (std::is_same_v<T, Func>) {
          return mk_e(Func{n.fn, rename_var_exps(rns, n.args), n.pos});
        } else if constexpr (std::is_same_v<T, BinOp>) {
          exp l = rename_var_exp(rns, n.left);
          exp r = rename_var_exp(rns, n.right);
          return mk_e(BinOp{n.op, std::move(l), std::move(r), n.pos});
        } else {
          // Constants hold no variable, so the node itself is returned and shared.
          static_assert(lib::is_one_of<T, NullConst, IConst>);
          return e;
        }
      },
      e->v);
}

std::vector<exp> rename_var_exps(const std::vector<renaming>& rns, const std::vector<exp>& es) {
  std::vector<exp> r;
  r.reserve(es.size());
  for (const auto& e : es) r.push_back(rename_var_exp(rns, e));
  return r;
}

data_form rename_var_df(const std::vector<renaming>& rns, const data_form& df) {
  exp root = rename_var_exp(rns, df.root);
  return data_form{std::move(root), df.name, rename_var_exps(rns, df.args), df.pos};
}

dataf_form rename_var_dff(const std::vector<renaming>& rns, const dataf_form& dff) {
  exp root = rename_var_exp(rns, dff.root);
  std::vector<std::pair<std::string, exp>> fields;
  fields.reserve(dff.fields.size());
  // Field names stay as written; only the field values are renamed.
  for (const auto& [name, e] : dff.fields) fields.emplace_back(name, rename_var_exp(rns, e));
  return dataf_form{std::move(root), dff.name, std::move(fields), dff.pos};
}

pred_form rename_var_pf(const std::vector<renaming>& rns, const pred_form& pf) {
  return pred_form{pf.name, rename_var_exps(rns, pf.args), pf.pos};
}

namespace {

formula rename_var_f_x(const std::vector<renaming>& rns, const formula& f) {
  // An empty list returns f itself, which also ends the quantifier case below once every renaming
  // has been filtered out.
  if (rns.empty()) return f;
  return std::visit(
      [&](const auto& n) -> formula {
        using T = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<T, BVar>) {
          return mk_f(BVar{rename_var(rns, n.v), n.pos});
        } else if constexpr (std::is_same_v<T, BinRel>) {
          exp l = rename_var_exp(rns, n.left);
          exp r = rename_var_exp(rns, n.right);
          return mk_f(BinRel{n.rel, std::move(l), std::move(r), n.pos});
        } else if constexpr (std::is_same_v<T, Neg>) {
          return mk_f(Neg{rename_var_f_x(rns, n.f), n.pos});
        } else if constexpr (std::is_same_v<T, Conj> || std::is_same_v<T, Disj> ||
                             std::is_same_v<T, Star> || std::is_same_v<T, Wand>) {
          formula l = rename_var_f_x(rns, n.left);
          formula r = rename_var_f_x(rns, n.right);
          return mk_f(T{std::move(l), std::move(r), n.pos});
        } else if constexpr (std::is_same_v<T, Data>) {
          return mk_f(Data{rename_var_df(rns, n.df)});
        } else if constexpr (std::is_same_v<T, Dataf>) {
          return mk_f(Dataf{rename_var_dff(rns, n.dff)});
        } else if constexpr (std::is_same_v<T, Pred>) {
          return mk_f(Pred{rename_var_pf(rns, n.pf)});
        } else if constexpr (std::is_same_v<T, Forall> || std::is_same_v<T, Exists>) {
          // A chain of quantifiers in a loop (see collect_f).
          std::vector<formula> chain;
          std::vector<renaming> inner = rns;
          formula body = f;
          // Each binder removes the renaming of its own variable for everything beneath it.
          // Example: with [x→y], ∀x. ∃z. x = z empties the list at ∀x, the loop stops, and the
          // body comes back unchanged. Only a renaming's source is checked against binders, not
          // whether its target would be captured.
          while (!inner.empty() && quantified_var(body) != nullptr) {
            inner = filter_renamings(inner, {*quantified_var(body)});
            chain.push_back(body);
            body = quantified_body(body);
          }
          formula r = rename_var_f_x(inner, body);
          // Innermost first, so each rebuilt quantifier wraps the one rebuilt before it, keeping
          // the chain's order and positions.
          for (auto it = chain.rbegin(); it != chain.rend(); ++it)
            r = requantify(*it, *quantified_var(*it), std::move(r));
          return r;
        } else {
          static_assert(lib::is_one_of<T, BConst, Emp, Star, Wand>);
          return f;  // BConst, Emp
        }
      },
      f->v);
}

}  // namespace

// The work is done by rename_var_f_x; the debug::trace_2 call passes it printers for the renamings
// and for the formula before and after.
formula rename_var_f(const std::vector<renaming>& rns, const formula& f) {
  return debug::trace_2("rename_var_f", pr_rns, pr_f, pr_f, rns, f,
                        [&] { return rename_var_f_x(rns, f); });
}

namespace {

// The names in use, as a multiset: a name enters when a quantifier or the
// left operand of a connective brings it into scope and leaves with it, so
// nothing is copied per node. The names of a left operand are counted only
// when a quantifier asks: a long chain a * b * c * ... nests to the left, and
// listing every left operand's names made reading it quadratic.
struct name_scope {
  struct left_operand {
    formula f;
    bool counted = false;
    std::vector<var> names;
  };
  std::unordered_map<std::string, int> count;
  // The counted entries always form an outer prefix: has counts from the innermost end outward and
  // stops at the first one already counted, and new entries are pushed uncounted at the end.
  std::vector<left_operand> uncounted;  // innermost last
  void add(const std::string& n) { ++count[n]; }
  void remove(const std::string& n) {
    auto it = count.find(n);
    if (it != count.end() && --it->second == 0) count.erase(it);
  }
  bool has(const std::string& n) {
    for (auto it = uncounted.rbegin(); it != uncounted.rend() && !it->counted; ++it) {
      // The names are stored so that the same ones can be taken out again when the operand leaves
      // scope.
      it->names = av_f(it->f);
      for (const auto& v : it->names) add(v.name);
      it->counted = true;
    }
    return count.count(n) != 0;
  }
};

// Renames every quantified variable whose name is already in scope to a fresh one, walking left
// before right and outer before inner, so this order fixes which fresh names are handed out. Atoms
// come back unchanged.
formula rename_shadowing_x(name_scope& used, const formula& f) {
  return std::visit(
      [&](const auto& n) -> formula {
        using T = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<T, Neg>) {
          return mk_f(Neg{rename_shadowing_x(used, n.f), n.pos});
        } else if constexpr (std::is_same_v<T, Conj> || std::is_same_v<T, Disj> ||
                             std::is_same_v<T, Star> || std::is_same_v<T, Wand>) {
          formula l = rename_shadowing_x(used, n.left);
          // The renamed left operand's variables are in scope for the right operand, so ∃x. P(x) *
          // ∃x. Q(x) keeps the left x and gives the right one a fresh name; the left operand's
          // names are not in scope for its own quantifiers.
          used.uncounted.push_back({l, false, {}});
          formula r = rename_shadowing_x(used, n.right);
          name_scope::left_operand done = std::move(used.uncounted.back());
          used.uncounted.pop_back();
          // An operand never counted has an empty name list, so this undoes exactly what has added
          // for it.
          for (const auto& v : done.names) used.remove(v.name);
          return mk_f(T{std::move(l), std::move(r), n.pos});
        } else if constexpr (std::is_same_v<T, Forall> || std::is_same_v<T, Exists>) {
          // A chain of quantifiers in a loop, outer first (see collect_f).
          std::vector<std::pair<formula, var>> chain;
          formula cur = f;
          while (const var* v = quantified_var(cur)) {
            var v2 = *v;
            formula body = quantified_body(cur);
            // A name is compared against outer binders, counted left operands and the caller's
            // initial names.
            if (used.has(v->name)) {
              v2 = globals::fresh_var(*v);
              // Only the body is renamed, before it is visited, so nested quantifiers see the new
              // name; rename_var_f itself stops at an inner rebinding of the same old name.
              body = rename_var_f(std::vector<renaming>{{*v, v2}}, body);
            }
            // Counted even when unchanged, so a deeper quantifier with the same name is renamed
            // too.
            used.add(v2.name);
            chain.emplace_back(cur, v2);
            cur = std::move(body);
          }
          formula r = rename_shadowing_x(used, cur);
          for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            r = requantify(it->first, it->second, std::move(r));
            // The count drops by one per binder, leaving any outer occurrence of the same name in
            // scope.
            used.remove(it->second.name);
          }
          return r;
        } else {
          static_assert(
              lib::is_one_of<T, BVar, BConst, BinRel, Emp, Data, Dataf, Pred, Star, Wand>);
          return f;
        }
      },
      f->v);
}

}  // namespace

formula rename_shadowing_var(const std::vector<var>& used, const formula& f) {
  name_scope scope;
  // Repeated names in used are counted twice, which only changes how many removals a name needs.
  for (const auto& v : used) scope.add(v.name);
  return rename_shadowing_x(scope, f);
}

entailment rename_shadowing_var_ent(const entailment& e) {
  formula lhs = rename_shadowing_var({}, e.ent_lhs);
  // The right side avoids all of the renamed left side's variables, free and bound, so no
  // quantifier on the right reuses a left name.
  formula rhs = rename_shadowing_var(av_f(lhs), e.ent_rhs);
  return entailment{std::move(lhs), std::move(rhs), e.ent_mode, e.ent_pos};
}

lemma rename_shadowing_var_lemma(const lemma& l) {
  formula lhs = rename_shadowing_var({}, l.lm_lhs);
  // As for entailments: the left side is renamed from an empty scope, the right side against every
  // variable of the result.
  formula rhs = rename_shadowing_var(av_f(lhs), l.lm_rhs);
  return lemma{l.lm_name, l.lm_unsafe, l.lm_inferred, std::move(lhs), std::move(rhs), l.lm_pos};
}

pred_defn rename_shadowing_var_pred_defn(const pred_defn& d) {
  return debug::trace_1("rename_shadowing_var_pred_defn", pr_pd, pr_pd, d, [&]() -> pred_defn {
    // With no case list there is nothing to rename, and d is returned as it is.
    if (!d.pd_cases) return d;
    std::vector<var> used = d.pd_params;
    std::vector<formula> cases;
    cases.reserve(d.pd_cases->size());
    for (const auto& c : *d.pd_cases) {
      formula c2 = rename_shadowing_var(used, c);
      // Each case is renamed against the parameters and all variables of the earlier renamed
      // cases, so no quantifier reuses any of those names.
      for (auto& v : av_f(c2)) used.push_back(std::move(v));
      // Keeps the list free of repeats, which would otherwise build up with every case.
      used = dedup_vs(used);
      cases.push_back(std::move(c2));
    }
    pred_defn r = d;
    r.pd_cases = std::move(cases);
    return r;
  });
}

// ---- lookups -----------------------------------------------------------------------

const data_defn& find_data_defn(const std::vector<data_defn>& dds, const std::string& name) {
  // The first definition with a matching name is returned; the reference points into dds and is
  // valid only while that vector is.
  for (const auto& d : dds)
    if (d.dd_name == name) return d;
  throw globals::Failure("find_data_defn: not found: " + name);
}

const pred_defn& find_pred_defn(const std::vector<pred_defn>& pds, const std::string& name) {
  // The first match wins as above; an absent name throws globals::Failure carrying that name.
  for (const auto& d : pds)
    if (d.pd_name == name) return d;
  throw globals::Failure("find_pred_defn: not found: " + name);
}

}  // namespace iast
