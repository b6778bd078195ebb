#include "prover/countermodel/checker.h"

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/cast/cast.h"
#include "core/interrupt.h"
#include "pure/puretp.h"

namespace prover::countermodel {

namespace {

struct check_state {
  heap_t heap;
  env_t env;
  std::vector<cast::heap_atom> atoms;
  std::vector<pure_form> pures;
};

class model_checker {
 public:
  model_checker(const cast::program& prog, budget& b) : prog_(prog), b_(b) {}

  tv holds(const formula& f, const heap_t& heap, const env_t& env) {
    auto [qvs, hf, pf] = cast::extract_components_f(f);
    if (outside_fragment(qvs, hf, pf)) return tv::Undet;
    check_state st{heap, env, cast::collect_hatom_hf(hf), {pf}};
    return run(std::move(st));
  }

 private:
  const cast::program& prog_;
  budget& b_;

  tv leaf(check_state& st) {
    if (!st.heap.empty()) return tv::False;
    if (st.pures.empty()) return tv::True;
    // What is left mentions only existential variables not fixed by the
    // heap: the solver decides whether some value satisfies it.
    pure_form rest = cast::mk_pconj(st.pures);
    cast::subst s;
    for (const var& v : cast::fv_pf(rest))
      if (auto it = st.env.find(v.name); it != st.env.end())
        s.emplace_back(v, cast::mk_iconst(it->second));
    ++b_.queries;
    globals::mvl r = puretp::check_sat_core(cast::subst_pf(s, rest));
    if (r == globals::mvl::MvlTrue) return tv::True;
    if (r == globals::mvl::MvlFalse) return tv::False;
    return tv::Undet;
  }

  // Drops the decided pure constraints; False when one fails.
  bool prune_pures(check_state& st) {
    std::vector<pure_form> rest;
    for (const pure_form& p : st.pures) {
      tv x = eval_pf(p, st.env);
      if (x == tv::False) return false;
      if (x == tv::Undet) rest.push_back(p);
    }
    st.pures = std::move(rest);
    return true;
  }

  static tv join_or(tv acc, tv x) {
    if (acc == tv::True || x == tv::True) return tv::True;
    if (acc == tv::Undet || x == tv::Undet) return tv::Undet;
    return tv::False;
  }

  // Consumes the cell at `loc` for a points-to atom; False when it does not
  // fit.
  bool consume(check_state& st, const cast::data_form& df, int64_t loc) {
    auto it = st.heap.find(loc);
    if (it == st.heap.end() || it->second.name != df->name ||
        it->second.fields.size() != df->args.size())
      return false;
    cell c = it->second;
    st.heap.erase(it);
    for (size_t i = 0; i < df->args.size(); ++i) {
      const exp& a = df->args[i];
      if (auto v = eval_exp(a, st.env)) {
        if (*v != c.fields[i]) return false;
      } else if (const auto* x = std::get_if<cast::Var>(&a->v)) {
        st.env[x->v.name] = c.fields[i];
      } else {
        st.pures.push_back(cast::mk_eq_exp(a, cast::mk_iconst(c.fields[i])));
      }
    }
    return true;
  }

  tv run(check_state st) {
    ++b_.steps;
    interrupt::check();
    if (b_.exhausted()) return tv::Undet;
    if (!prune_pures(st)) return tv::False;
    if (st.atoms.empty()) return leaf(st);
    // Every atom still to place needs at least... nothing for a predicate,
    // one cell for a points-to atom.
    size_t ndata = 0;
    for (const cast::heap_atom& a : st.atoms) ndata += std::holds_alternative<cast::HData>(a);
    if (ndata > st.heap.size()) return tv::False;
    // 1. A points-to atom whose root is known consumes its cell: no choice.
    for (size_t i = 0; i < st.atoms.size(); ++i)
      if (const auto* d = std::get_if<cast::HData>(&st.atoms[i]))
        if (auto loc = eval_exp(d->df->root, st.env)) {
          cast::data_form df = d->df;
          st.atoms.erase(st.atoms.begin() + static_cast<std::ptrdiff_t>(i));
          if (!consume(st, df, *loc)) return tv::False;
          return run(std::move(st));
        }
    // 2. A points-to atom whose root is a variable not yet fixed: the
    // variable may name any cell left.
    for (size_t i = 0; i < st.atoms.size(); ++i) {
      const auto* d = std::get_if<cast::HData>(&st.atoms[i]);
      if (d == nullptr) continue;
      const cast::data_form df = d->df;
      const auto* x = std::get_if<cast::Var>(&df->root->v);
      if (x == nullptr) continue;
      std::vector<cast::heap_atom> rest = st.atoms;
      rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(i));
      tv acc = tv::False;
      for (const auto& [loc, c] : st.heap) {
        (void)c;
        check_state next{st.heap, st.env, rest, st.pures};
        next.env[x->v.name] = loc;
        if (!consume(next, df, loc)) continue;
        acc = join_or(acc, run(std::move(next)));
        if (acc == tv::True) return acc;
      }
      return acc;
    }
    // 3. A predicate instance, preferably one whose first argument is known:
    // one branch per case of its definition.
    std::optional<size_t> pick;
    for (size_t i = 0; i < st.atoms.size(); ++i)
      if (const auto* v = std::get_if<cast::HView>(&st.atoms[i])) {
        if (!pick) pick = i;
        if (!v->vf->args.empty() && eval_exp(v->vf->args[0], st.env)) {
          pick = i;
          break;
        }
      }
    if (pick) {
      cast::view_form vf = std::get<cast::HView>(st.atoms[*pick]).vf;
      std::vector<cast::heap_atom> rest = st.atoms;
      rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(*pick));
      tv acc = tv::False;
      for (const cast::view_defn_case& c : cast::unfold_vform(prog_.prog_view_defns, vf)) {
        auto [qvs, hf, pf] = cast::extract_components_f(c.vdc_form);
        if (outside_fragment(qvs, hf, pf)) return tv::Undet;
        check_state next{st.heap, st.env, rest, st.pures};
        for (const cast::heap_atom& a : cast::collect_hatom_hf(hf)) next.atoms.push_back(a);
        next.pures.push_back(pf);
        acc = join_or(acc, run(std::move(next)));
        if (acc == tv::True) return acc;
      }
      return acc;
    }
    return tv::Undet;
  }
};

}  // namespace

tv check_on_heap(const cast::program& prog, budget& b, const formula& f, const heap_t& heap,
                 const env_t& env) {
  return model_checker(prog, b).holds(f, heap, env);
}

}  // namespace prover::countermodel
