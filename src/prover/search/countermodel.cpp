// Concrete models: witnesses of satisfiability and counter-models of
// entailments, found by unfolding predicate instances a few levels.
//
// The search proves; it refutes only goals whose heaps differ in emptiness.
// Most invalid entailments fail through aliasing (two names for one cell, a
// segment that must be empty) that no single goal shows. Here a formula is
// unfolded into a bounded family of concrete shapes, encoded exactly for the
// solver (one selector per case, cells distinct and not null when active),
// and a model of that encoding is read back as a heap and a valuation. Such a
// model is a real model of the formula; a counter-model is one where the
// right side, checked exhaustively on that one finite heap, does not hold.
// Every model is also checked against the left side by the same exhaustive
// checker before it is believed, so an encoding fault can only cost an
// answer, never turn one.

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/cast/cast.h"
#include "core/globals.h"
#include "core/interrupt.h"
#include "core/lib_time.h"
#include "prover/search/search.h"
#include "pure/normalize.h"
#include "pure/puretp.h"
#include "pure/z3bin.h"

namespace prover {

namespace {

using cast::exp;
using cast::formula;
using cast::pure_form;
using globals::var;

enum class tv : uint8_t { True, False, Undet };

using env_t = std::map<std::string, int64_t>;

std::optional<int64_t> eval_exp(const exp& e, const env_t& env) {
  return std::visit(
      [&](const auto& n) -> std::optional<int64_t> {
        using T = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<T, cast::NullConst>) {
          return 0;
        } else if constexpr (std::is_same_v<T, cast::Var>) {
          auto it = env.find(n.v.name);
          if (it == env.end()) return std::nullopt;
          return it->second;
        } else if constexpr (std::is_same_v<T, cast::IConst>) {
          return n.value;
        } else if constexpr (std::is_same_v<T, cast::LTerm>) {
          int64_t s = n.lt.constant;
          for (const auto& t : n.lt.terms) {
            auto it = env.find(t.v.name);
            if (it == env.end()) return std::nullopt;
            s += t.coef * it->second;
          }
          return s;
        } else if constexpr (std::is_same_v<T, cast::Func>) {
          std::vector<int64_t> vs;
          for (const exp& a : n.args) {
            auto v = eval_exp(a, env);
            if (!v) return std::nullopt;
            vs.push_back(*v);
          }
          if (vs.empty()) return std::nullopt;
          switch (n.fn) {
            case cast::func::Max:
              return *std::max_element(vs.begin(), vs.end());
            case cast::func::Min:
              return *std::min_element(vs.begin(), vs.end());
            case cast::func::Abs:
              return vs[0] < 0 ? -vs[0] : vs[0];
          }
          return std::nullopt;
        } else {
          static_assert(std::is_same_v<T, cast::BinOp>);
          auto a = eval_exp(n.lhs, env);
          auto b = eval_exp(n.rhs, env);
          if (!a || !b) return std::nullopt;
          switch (n.op) {
            case cast::bin_op::Add:
              return *a + *b;
            case cast::bin_op::Sub:
              return *a - *b;
            case cast::bin_op::Mul:
              return *a * *b;
            case cast::bin_op::Div:
              // The solver's integer division differs from C++'s on
              // negative operands; left to the solver.
              return std::nullopt;
          }
          return std::nullopt;
        }
      },
      e->v);
}

tv eval_pf(const pure_form& pf, const env_t& env) {
  return std::visit(
      [&](const auto& n) -> tv {
        using T = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<T, cast::BConst>) {
          return n.value ? tv::True : tv::False;
        } else if constexpr (std::is_same_v<T, cast::BinRel>) {
          auto a = eval_exp(n.lhs, env);
          auto b = eval_exp(n.rhs, env);
          if (!a || !b) return tv::Undet;
          bool r = false;
          switch (n.rel) {
            case cast::bin_rel::Lt:
              r = *a < *b;
              break;
            case cast::bin_rel::Le:
              r = *a <= *b;
              break;
            case cast::bin_rel::Gt:
              r = *a > *b;
              break;
            case cast::bin_rel::Ge:
              r = *a >= *b;
              break;
            case cast::bin_rel::Eq:
              r = *a == *b;
              break;
            case cast::bin_rel::Ne:
              r = *a != *b;
              break;
          }
          return r ? tv::True : tv::False;
        } else if constexpr (std::is_same_v<T, cast::PNeg>) {
          tv b = eval_pf(n.body, env);
          return b == tv::Undet ? tv::Undet : b == tv::True ? tv::False : tv::True;
        } else if constexpr (std::is_same_v<T, cast::PConj>) {
          tv r = tv::True;
          for (const pure_form& m : n.members) {
            tv x = eval_pf(m, env);
            if (x == tv::False) return tv::False;
            if (x == tv::Undet) r = tv::Undet;
          }
          return r;
        } else if constexpr (std::is_same_v<T, cast::PDisj>) {
          tv r = tv::False;
          for (const pure_form& m : n.members) {
            tv x = eval_pf(m, env);
            if (x == tv::True) return tv::True;
            if (x == tv::Undet) r = tv::Undet;
          }
          return r;
        } else {
          static_assert(std::is_same_v<T, cast::PRel> || std::is_same_v<T, cast::PForall> ||
                        std::is_same_v<T, cast::PExists>);
          return tv::Undet;
        }
      },
      pf->v);
}

bool has_wand(const cast::heap_form& hf) {
  return std::visit(
      [&](const auto& n) -> bool {
        using T = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<T, cast::HWand>) {
          return true;
        } else if constexpr (std::is_same_v<T, cast::HStar>) {
          return has_wand(n.lhs) || has_wand(n.rhs);
        } else {
          static_assert(std::is_same_v<T, cast::HEmp> || std::is_same_v<T, cast::HAtom>);
          return false;
        }
      },
      hf->v);
}

// Universal quantifiers, relation instances and magic wands are outside
// what is encoded and checked here.
bool outside_fragment(const std::vector<cast::qvar>& qvs, const cast::heap_form& hf,
                      const pure_form& pf) {
  for (const cast::qvar& q : qvs)
    if (std::holds_alternative<cast::QForall>(q)) return true;
  return has_wand(hf) || !cast::collect_rform_pf(pf).empty();
}

// Thrown nowhere: the budget is a plain counter that ends the search with
// "unknown". It counts work, never seconds: what a look finds depends on the
// input alone, not on how busy the machine is.
struct budget {
  int64_t steps = 0;
  int64_t max_steps = 200000;
  int64_t queries = 0;
  int64_t max_queries = 400;
  bool one_query_models = false;
  bool exhausted() const { return steps > max_steps || queries > max_queries; }
};

// ---- exact check of a formula on one finite heap ----------------------------

using cell = model_cell;
using heap_t = std::map<int64_t, cell>;

struct check_state {
  heap_t heap;
  env_t env;
  std::vector<cast::heap_atom> atoms;
  std::vector<pure_form> pures;
};

class model_checker {
 public:
  model_checker(const cast::program& prog, budget& b) : prog_(prog), b_(b) {}

  // Whether the formula holds of exactly this heap under the valuation
  // (existential variables chosen freely); Undet when the budget ran out or a
  // construct is outside what is checked.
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

// ---- bounded unfolding, encoded for the solver -------------------------------

struct enc_cell {
  cast::data_form df;
  std::optional<var> flag;  // active when the flag is 1; none: always active
};

class unfolder {
 public:
  unfolder(const cast::program& prog, int64_t depth, size_t max_instances = 64)
      : prog_(prog), depth_(depth), max_instances_(max_instances) {}

  // False when the formula is outside the encoding.
  bool encode(const formula& f) {
    auto [qvs, hf, pf] = cast::extract_components_f(f);
    if (outside_fragment(qvs, hf, pf)) return false;
    add_bound_vars(qvs);
    constraints_.push_back(pf);
    for (const cast::data_form& d : cast::collect_data_form_hf(hf)) cells_.push_back({d, {}});
    for (const cast::view_form& v : cast::collect_view_form_hf(hf)) {
      top_.push_back({});
      if (!instance(v, std::nullopt, 1, &top_.back())) return false;
    }
    std::vector<pure_form> alloc;
    for (size_t i = 0; i < cells_.size(); ++i) {
      interrupt::check();
      alloc.push_back(guard({cells_[i].flag}, cast::mk_neq_null(cells_[i].df->root)));
      for (size_t j = i + 1; j < cells_.size(); ++j)
        alloc.push_back(guard({cells_[i].flag, cells_[j].flag},
                              cast::mk_neq_exp(cells_[i].df->root, cells_[j].df->root)));
    }
    constraints_.push_back(cast::mk_pconj(alloc));
    return cells_.size() <= max_cells;
  }

  pure_form constraint() const { return cast::mk_pconj(constraints_); }
  const std::vector<var>& selectors() const { return sels_; }
  // The selectors of the cases of each top-level instance.
  const std::vector<std::vector<var>>& top_selectors() const { return top_; }
  const std::vector<var>& case_vars() const { return case_vars_; }

  heap_t heap_of(const env_t& env) const {
    heap_t h;
    for (const enc_cell& c : cells_) {
      if (c.flag && env.at(c.flag->name) != 1) continue;
      auto loc = eval_exp(c.df->root, env);
      if (!loc) return {};
      cell out{c.df->name, {}};
      for (const exp& a : c.df->args) {
        auto v = eval_exp(a, env);
        if (!v) return {};
        out.fields.push_back(*v);
      }
      h[*loc] = out;
    }
    return h;
  }

 private:
  static constexpr size_t max_cells = 48;
  const cast::program& prog_;
  int64_t depth_;
  size_t max_instances_;
  std::vector<enc_cell> cells_;
  std::vector<pure_form> constraints_;
  std::vector<var> sels_;
  std::vector<std::vector<var>> top_;
  std::vector<var> case_vars_;
  size_t instances_ = 0;

  static exp one() { return cast::mk_iconst(1); }

  // Existential variables become unknowns of the encoding.
  void add_bound_vars(const std::vector<cast::qvar>& qvs) {
    for (const cast::qvar& q : qvs)
      for (const var& v : std::get<cast::QExists>(q).vars) case_vars_.push_back(v);
  }

  static pure_form guard(const std::vector<std::optional<var>>& flags, const pure_form& p) {
    std::vector<pure_form> conds;
    for (const auto& f : flags)
      if (f) conds.push_back(cast::mk_eq_exp(cast::mk_exp_var(*f), one()));
    if (conds.empty()) return p;
    return cast::mk_pimpl(cast::mk_pconj(conds), p);
  }

  var fresh_selector() {
    var v{"cm_sel_" + std::to_string(sels_.size()), globals::typ_int()};
    sels_.push_back(v);
    return v;
  }

  // Encodes one instance, active when `parent` is 1 (always when none).
  bool instance(const cast::view_form& vf, std::optional<var> parent, int64_t level,
                std::vector<var>* top_sels) {
    if (++instances_ > max_instances_) return false;
    std::vector<cast::view_defn_case> cases = cast::unfold_vform(prog_.prog_view_defns, vf);
    std::vector<exp> sum;
    for (const cast::view_defn_case& c : cases) {
      auto [qvs, hf, pf] = cast::extract_components_f(c.vdc_form);
      if (outside_fragment(qvs, hf, pf)) return false;
      add_bound_vars(qvs);
      std::vector<cast::view_form> views = cast::collect_view_form_hf(hf);
      if (!views.empty() && level >= depth_) continue;
      var s = fresh_selector();
      if (top_sels) top_sels->push_back(s);
      exp sv = cast::mk_exp_var(s);
      constraints_.push_back(cast::mk_bin_rel(cast::bin_rel::Ge, sv, cast::mk_iconst(0)));
      constraints_.push_back(cast::mk_bin_rel(cast::bin_rel::Le, sv, one()));
      constraints_.push_back(guard({s}, pf));
      sum.push_back(sv);
      for (const cast::data_form& d : cast::collect_data_form_hf(hf)) cells_.push_back({d, s});
      for (const cast::view_form& v : views)
        if (!instance(v, s, level + 1, nullptr)) return false;
    }
    exp total = cast::mk_iconst(0);
    for (const exp& e : sum) total = cast::mk_bin_op(cast::bin_op::Add, total, e);
    exp want = parent ? cast::mk_exp_var(*parent) : one();
    constraints_.push_back(cast::mk_eq_exp(total, want));
    return true;
  }
};

// A model built from satisfiability checks alone, for encodings over
// pointers and case selectors: each selector fixed in turn, then each
// pointer put in a class of its own when it can be, else in the first class
// it may join. A model query restarts the solver's state and costs tens of
// milliseconds; a check costs a fraction of one.
std::optional<env_t> solve_by_checks(pure_form enc, const std::vector<var>& vars,
                                     const std::vector<var>& selectors, budget& b) {
  auto sat = [&](const pure_form& extra) {
    ++b.steps;
    interrupt::check();
    return puretp::check_sat_core(cast::mk_pconj({enc, extra})) == globals::mvl::MvlTrue;
  };
  env_t env;
  for (const var& v : selectors) {
    exp ve = cast::mk_exp_var(v);
    pure_form z = cast::mk_eq_exp(ve, cast::mk_iconst(0));
    bool is0 = sat(z);
    enc = cast::mk_pconj({enc, is0 ? z : cast::mk_eq_exp(ve, cast::mk_iconst(1))});
    env[v.name] = is0 ? 0 : 1;
  }
  std::vector<exp> reps{cast::mk_null(globals::no_pos())};
  for (const var& v : vars) {
    if (!globals::is_ptr_typ(v.type)) continue;
    if (b.exhausted()) return std::nullopt;
    exp ve = cast::mk_exp_var(v);
    std::vector<pure_form> apart;
    for (const exp& r : reps) apart.push_back(cast::mk_neq_exp(ve, r));
    if (sat(cast::mk_pconj(apart))) {
      enc = cast::mk_pconj({enc, cast::mk_pconj(apart)});
      env[v.name] = static_cast<int64_t>(reps.size());
      reps.push_back(ve);
      continue;
    }
    bool placed = false;
    for (size_t k = 0; k < reps.size() && !placed; ++k) {
      pure_form same = cast::mk_eq_exp(ve, reps[k]);
      if (!sat(same)) continue;
      enc = cast::mk_pconj({enc, same});
      env[v.name] = static_cast<int64_t>(k);
      placed = true;
    }
    if (!placed) return std::nullopt;  // the solver gave up on some check
  }
  return env;
}

// A model of the encoding as a valuation of every variable asked for; a
// variable the solver left out is unconstrained and gets a value of its own.
std::optional<env_t> solve(const pure_form& enc, const std::vector<var>& vars,
                           const std::vector<var>& selectors, budget& b) {
  if (b.exhausted()) return std::nullopt;
  bool by_checks = !b.one_query_models;
  for (const var& v : vars)
    by_checks = by_checks && (globals::is_ptr_typ(v.type) || cast::mem_vs(v, selectors));
  // The model query answers satisfiability too; building a model from
  // checks starts with one.
  if (by_checks && puretp::check_sat_core(enc) != globals::mvl::MvlTrue) return std::nullopt;
  ++b.queries;
  if (by_checks) return solve_by_checks(enc, vars, selectors, b);
  auto [status, model] = z3bin::check_sat_and_get_model({enc}, vars);
  if (status != globals::mvl::MvlTrue) return std::nullopt;
  env_t env;
  for (const auto& [v, e] : model)
    if (const auto* c = std::get_if<cast::IConst>(&e->v)) env[v.name] = c->value;
  int64_t spare = 1000003;
  for (const var& v : vars)
    if (!env.count(v.name)) env[v.name] = spare++;
  return env;
}

cast::vars all_vars(const unfolder& u, const cast::vars& free) {
  cast::vars vs = free;
  for (const var& v : u.case_vars())
    if (!cast::mem_vs(v, vs)) vs.push_back(v);
  for (const var& v : u.selectors()) vs.push_back(v);
  return vs;
}

// The valuation of the formula's free variables only: the rest of a model
// (case variables, selectors) must be found again by the checker.
env_t restrict_env(const env_t& env, const cast::vars& vs) {
  env_t out;
  for (const var& v : vs)
    if (auto it = env.find(v.name); it != env.end()) out[v.name] = it->second;
  return out;
}

budget mk_budget(int64_t max_steps) {
  budget b;
  b.max_steps = max_steps;
  return b;
}

}  // namespace

globals::mvl find_model_by_unfolding(const cast::program& prog, const cast::formula& f) {
  // Predicates without heap (circuits, counters) may need many levels; the
  // instance bound stops the deepening where the shapes grow too many.
  constexpr int64_t max_depth = 16;
  constexpr size_t max_instances = 512;
  budget b = mk_budget(kModelSearchSteps);
  for (int64_t depth = 1; depth <= max_depth; ++depth) {
    unfolder u(prog, depth, max_instances);
    if (!u.encode(f)) return globals::mvl::MvlUnkn;
    cast::vars vs = all_vars(u, cast::fv(f));
    auto env = solve(u.constraint(), vs, u.selectors(), b);
    if (!env) {
      if (b.exhausted()) return globals::mvl::MvlUnkn;
      continue;
    }
    // The exhaustive check confirms the model where it can; predicates that
    // recurse without taking cells can outrun its budget, and then the
    // model is confirmed against the encoding itself, which is exact.
    budget cb = mk_budget(kModelCheckSteps);
    model_checker mc(prog, cb);
    tv held = mc.holds(f, u.heap_of(*env), restrict_env(*env, cast::fv(f)));
    if (held == tv::True) return globals::mvl::MvlTrue;
    if (held == tv::Undet && eval_pf(u.constraint(), *env) == tv::True)
      return globals::mvl::MvlTrue;
  }
  return globals::mvl::MvlUnkn;
}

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

}  // namespace

bool find_counter_model(const cast::program& prog, const cast::formula& lhs0,
                        const cast::formula& rhs0, look_budget limits, bool one_query_models,
                        counter_model* model, proof::search_budget* deadlines) {
  // Predicates are unfolded with fresh names of the search's own; the names
  // the proof search and its outputs print stay as they would be without the
  // look.
  struct restore {
    int64_t saved = globals::index_var_counter;
    ~restore() { globals::index_var_counter = saved; }
  } guard;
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
        tv r = model_checker(prog, cb).holds(f, h, fenv);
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

}  // namespace prover

namespace prover {

bool is_subgoal_refuted(const prover_state& ps, const goal& sg) {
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
  cast::formula lhs = cast::mk_hstar_f_pf(sg->lhs, sg->encoded_lhs);
  // One query per model: building a model from checks takes dozens of
  // queries over an encoding this large.
  return find_counter_model(ps.prog, lhs, sg->rhs, kSubgoalLook, true, nullptr, &ps.ctx->budget);
}

}  // namespace prover

namespace prover {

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
