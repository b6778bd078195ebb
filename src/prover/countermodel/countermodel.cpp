// The look for a counter-model of an entailment: a first model of the left
// side, then models perturbed from it (another case of an instance chosen,
// two names made equal, both), each checked exhaustively against the right
// side on its own heap.

#include "prover/countermodel/countermodel.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/cast/cast.h"
#include "core/globals.h"
#include "core/interrupt.h"
#include "core/lib_time.h"
#include "proof/types.h"
#include "prover/countermodel/budget.h"
#include "prover/countermodel/checker.h"
#include "prover/countermodel/evaluator.h"
#include "prover/countermodel/unfolding.h"
#include "pure/normalize.h"

namespace prover {

using namespace countermodel;

namespace {

// The pairs of names worth aliasing, most promising first: the arguments of
// one atom of the right side (a segment whose ends meet must be empty), then
// of one atom of the left side, then every other pair.
std::vector<std::pair<exp, exp>> alias_pairs(const cast::formula& lhs, const cast::formula& rhs,
                                             const cast::vars& free, bool every_pair = true) {
  std::vector<exp> names{cast::mk_null(globals::no_pos())};
  for (const var& v : free)
    if (globals::is_ptr_typ(v.type)) names.push_back(cast::mk_exp_var(v));
  auto index_of = [&](const exp& e) -> std::optional<size_t> {
    for (size_t i = 0; i < names.size(); ++i)
      if (cast::eq_exp(names[i], e)) return i;
    return std::nullopt;
  };
  // The look can try only so many of them within its budget: past this
  // many, more pairs cost time (quadratic in the names) and buy nothing.
  constexpr size_t kMaxPairs = 4096;
  std::vector<std::pair<size_t, size_t>> order;
  std::set<std::pair<size_t, size_t>> seen;
  auto add = [&](size_t i, size_t j) {
    if (i == j || order.size() >= kMaxPairs) return;
    if (i > j) std::swap(i, j);
    if (seen.insert({i, j}).second) order.emplace_back(i, j);
  };
  auto add_atoms = [&](const cast::formula& f) {
    auto [qvs, hf, pf] = cast::extract_components_f(f);
    for (const cast::heap_atom& a : cast::collect_hatom_hf(hf)) {
      std::vector<exp> args;
      if (const auto* d = std::get_if<cast::HData>(&a)) {
        args.push_back(d->df->root);
        args.insert(args.end(), d->df->args.begin(), d->df->args.end());
      } else {
        const auto& vf = std::get<cast::HView>(a).vf;
        args = vf->args;
      }
      std::vector<size_t> ids;
      for (const exp& e : args)
        if (auto i = index_of(e)) ids.push_back(*i);
      for (size_t x = 0; x < ids.size(); ++x)
        for (size_t y = x + 1; y < ids.size(); ++y) add(ids[x], ids[y]);
    }
  };
  add_atoms(rhs);
  add_atoms(lhs);
  if (every_pair)
    for (size_t i = 0; i < names.size() && order.size() < kMaxPairs; ++i)
      for (size_t j = i + 1; j < names.size(); ++j) add(i, j);
  std::vector<std::pair<exp, exp>> out;
  for (const auto& [i, j] : order) out.emplace_back(names[i], names[j]);
  return out;
}

bool same_sort(const globals::typ& a, const globals::typ& b) {
  if (a.kind != b.kind) return false;
  return a.kind != globals::typ_kind::TData || a.data_name == b.data_name;
}

// Each free name of the right side alone made different from every other
// name of its sort; none when there is no such name.
std::optional<pure_form> right_names_apart(const cast::formula& lhs, const cast::formula& rhs,
                                           const cast::vars& named) {
  const cast::vars left = cast::fv(lhs);
  std::vector<pure_form> apart;
  for (const var& v : cast::fv(rhs)) {
    if (cast::mem_vs(v, left)) continue;
    if (v.type.kind != globals::typ_kind::Int && v.type.kind != globals::typ_kind::TData) continue;
    for (const var& w : named)
      if (w.name != v.name && same_sort(v.type, w.type))
        apart.push_back(cast::mk_neq_exp(cast::mk_exp_var(v), cast::mk_exp_var(w)));
  }
  if (apart.empty()) return std::nullopt;
  return cast::mk_pconj(apart);
}

}  // namespace

bool find_counter_model(const cast::program& prog, const cast::formula& lhs0,
                        const cast::formula& rhs0, look_budget limits, bool one_query_models,
                        counter_model* model, proof::search_budget* deadlines) {
  // Predicates are unfolded with fresh names of the search's own; the names
  // the proof search and its outputs print stay as they would be without the
  // look.
  struct rewind {
    globals::name_supply& supply = globals::names();
    const int64_t vars = supply.vars;
    ~rewind() { supply.vars = vars; }
  } names_kept;
  budget b = mk_budget(limits.max_steps);
  b.max_queries = limits.max_models;
  b.one_query_models = one_query_models;
  // Relations with a definition are what their definitions say.
  const cast::formula lhs = normalize::unfold_relation(prog.prog_rel_defns, lhs0);
  const cast::formula rhs = normalize::unfold_relation(prog.prog_rel_defns, rhs0);
  cast::vars free = cast::fv(lhs);
  for (const var& v : cast::fv(rhs))
    if (!cast::mem_vs(v, free)) free.push_back(v);
  // A bound name that is also free would be read as fixed by the checker.
  for (const var& v : cast::av(lhs))
    if (!cast::mem_vs(v, cast::fv(lhs)) && cast::mem_vs(v, free)) return false;
  for (const var& v : cast::av(rhs))
    if (!cast::mem_vs(v, cast::fv(rhs)) && cast::mem_vs(v, free)) return false;
  // The left side's outer existentials are names of the model too: the
  // counter-model may need one of them to alias a free name.
  cast::vars named = free;
  const auto [lhs_qvars, lhs_hf, lhs_pf] = cast::extract_components_f(lhs);
  for (const cast::qvar& q : lhs_qvars)
    if (const auto* ex = std::get_if<cast::QExists>(&q))
      for (const var& v : ex->vars)
        if (!cast::mem_vs(v, named)) named.push_back(v);
  std::vector<std::pair<exp, exp>> pairs = alias_pairs(lhs, rhs, named);
  std::vector<std::pair<exp, exp>> right_pairs =
      alias_pairs(cast::mk_fpure(cast::mk_true(globals::no_pos())), rhs, named, false);
  for (int64_t depth = 1; depth <= 3; ++depth) {
    unfolder u(prog, depth);
    if (!u.encode(lhs)) return false;
    cast::vars vs = all_vars(u, free);
    pure_form base = u.constraint();
    std::optional<env_t> base_env;
    // Refutes when the model is one of the left side and none of the right;
    // none when the left side has no model of this shape.
    auto refutes = [&](const pure_form& extra) -> std::optional<bool> {
      interrupt::check();
      if (deadlines != nullptr && deadlines->expired()) return std::nullopt;
      auto env = solve(cast::mk_pconj({base, extra}), vs, u.selectors(), b);
      if (!env) return std::nullopt;
      if (!base_env) base_env = env;
      heap_t h = u.heap_of(*env);
      env_t fenv = restrict_env(*env, free);
      // Each side of one model is checked within a budget of its own: a
      // predicate that recurses without taking cells can make the check of
      // one model outlast the whole look. The work counts toward the look.
      auto check = [&](const formula& f) {
        budget cb = mk_budget(kModelCheckSteps);
        cb.max_queries = std::max<int64_t>(0, b.max_queries - b.queries);
        tv r = check_on_heap(prog, cb, f, h, fenv);
        b.steps += cb.steps;
        b.queries += cb.queries;
        return r;
      };
      if (check(lhs) != tv::True) return false;
      if (check(rhs) != tv::False) return false;
      if (model != nullptr) *model = counter_model{free, fenv, h};
      return true;
    };
    std::optional<bool> first = refutes(cast::mk_true(globals::no_pos()));
    if (!first) {
      if (b.exhausted()) return false;
      continue;  // no shape of this depth
    }
    if (*first) return true;
    // Single perturbations of the first model: each other case of an
    // instance chosen, each pair of names made equal.
    std::vector<pure_form> case_tries;
    for (const auto& sels : u.top_selectors())
      if (sels.size() > 1)
        for (const var& s : sels)
          case_tries.push_back(cast::mk_eq_exp(cast::mk_exp_var(s), cast::mk_iconst(1)));
    // A pure condition of the right side about the free names alone fails
    // in some model of the left side, if in any: ask for one first.
    std::vector<pure_form> tries;
    {
      auto [rqs, rhf, rpf] = cast::extract_components_f(rhs);
      for (const pure_form& c : cast::collect_pure_conjuncts_pf(rpf))
        if (cast::subset_vs(cast::fv_pf(c), free) && cast::collect_rform_pf(c).empty())
          tries.push_back(cast::mk_pneg(c));
    }
    // A free name of the right side that the left side does not mention is
    // any value at all: the first model may have given it the very value
    // that makes the right side hold (both fields 0, say). Ask for one where
    // it differs from every other name of its type.
    if (std::optional<pure_form> apart = right_names_apart(lhs, rhs, named)) tries.push_back(*apart);
    // A level may spend its share of the models, the first a third, the
    // second two thirds (counting the first's), the last what is left: the
    // shapes of one level are among those of the next, which also has the
    // cases to combine, and a level that cannot refute must not eat the
    // budget of those that could.
    auto spent = [&] {
      return b.exhausted() || (depth < 3 && b.queries * 3 >= b.max_queries * depth) ||
             (deadlines != nullptr && deadlines->expired());
    };
    // An atom of the right side whose arguments meet (a segment that must
    // be empty), with one instance of the left side taking a case that is
    // not: the small cyclic models that composing segments runs into.
    for (const auto& [a, c] : right_pairs) {
      tries.push_back(cast::mk_eq_exp(a, c));
      for (const pure_form& t : case_tries) tries.push_back(cast::mk_pconj({t, cast::mk_eq_exp(a, c)}));
    }
    tries.insert(tries.end(), case_tries.begin(), case_tries.end());
    for (const auto& [a, c] : pairs) tries.push_back(cast::mk_eq_exp(a, c));
    for (const pure_form& t : tries) {
      if (spent()) break;
      if (eval_pf(t, *base_env) == tv::True) continue;  // the first model again
      if (auto r = refutes(t); r && *r) return true;
    }
    // A case chosen together with an aliasing: a non-empty segment whose end
    // meets its start elsewhere.
    for (const pure_form& t : case_tries)
      for (const auto& [a, c] : pairs) {
        if (spent()) break;
        if (auto r = refutes(cast::mk_pconj({t, cast::mk_eq_exp(a, c)})); r && *r) return true;
      }
    // Greedy aliasing, from the first model and from each case chosen: keep
    // each equality that leaves the left side satisfiable, so the most
    // aliased shapes are seen too.
    std::vector<pure_form> seeds{cast::mk_true(globals::no_pos())};
    seeds.insert(seeds.end(), case_tries.begin(), case_tries.end());
    for (const pure_form& seed : seeds) {
      std::vector<pure_form> kept{seed};
      for (const auto& [a, c] : pairs) {
        if (spent()) break;
        std::vector<pure_form> more = kept;
        more.push_back(cast::mk_eq_exp(a, c));
        auto r = refutes(cast::mk_pconj(more));
        if (!r) continue;
        if (*r) return true;
        kept = std::move(more);
      }
    }
  }
  return false;
}

bool is_subgoal_refuted(const proof::prover_state& ps, const proof::goal& sg) {
  if (!ps.ctx->prune_refuted_subgoals || sg->mode != globals::proof_mode::ProveEntail) return false;
  if (!cast::is<cast::FBase>(sg->lhs)) return false;
  // A look this small finds the shapes a wrong match leaves behind (a cell
  // asked for where a segment of any length lies) and costs little when it
  // finds nothing. Bounded by models and steps, never by time, so that the
  // same search takes the same way on every run.
  // What the consumed cells tell (which addresses are allocated, hence
  // distinct) belongs to the subgoal: without it a subgoal that holds only
  // thanks to them would look refuted. The goal's encoding holds those
  // facts; the cells themselves would make every model far dearer.
  cast::formula lhs = cast::mk_hstar_f_pf(sg->lhs, sg->encoded_lhs.whole());
  // One query per model: building a model from checks takes dozens of
  // queries over an encoding this large.
  return find_counter_model(ps.prog, lhs, sg->rhs, kSubgoalLook, true, nullptr, &ps.ctx->budget);
}

std::string pr_counter_model(const counter_model& m) {
  std::string s = "stack: ";
  bool first = true;
  for (const var& v : m.vars) {
    auto it = m.stack.find(v.name);
    if (it == m.stack.end()) continue;
    if (!first) s += ", ";
    first = false;
    s += v.name + "=" + std::to_string(it->second);
  }
  s += "; heap:";
  first = true;
  for (const auto& [loc, c] : m.heap) {
    s += first ? " " : ", ";
    first = false;
    s += std::to_string(loc) + " -> " + c.name + "{";
    for (size_t i = 0; i < c.fields.size(); ++i)
      s += (i ? ", " : "") + std::to_string(c.fields[i]);
    s += "}";
  }
  return s;
}

}  // namespace prover

