// Building, printing and sorting heap formulas, with and without the memoised
// default texts (argument memo:1 / memo:0). Orderings of heap atoms compare
// printed expressions and the pure prover keys its caches on printed
// formulas, so these are the operations the memo is for.
//
// The workload: 10,000 formulas of 5 to 20 heap atoms (points-to atoms with
// one to three fields, predicate instances with two to four arguments; the
// arguments are variables, constants, null and small linear terms), a pure
// part of two to five comparisons and a few existential variables. Every
// figure is also reported per formula ("per_formula", seconds).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/cast/builders.h"
#include "core/cast/compare.h"
#include "core/cast/defaults.h"
#include "core/cast/printers.h"
#include "core/lib.h"

using namespace cast;

namespace {

constexpr int kFormulas = 10000;

// A formula as plain numbers, drawn once so that building measures the
// builders and not the random generator.
struct arg_recipe {
  int kind;  // 0 variable, 1 constant, 2 null, 3 variable plus constant
  int var;
  int value;
};
struct atom_recipe {
  bool data;
  int name;
  int root;
  std::vector<arg_recipe> args;
};
struct pure_recipe {
  int rel;  // 0 <, 1 =, 2 !=, 3 != null
  arg_recipe lhs, rhs;
};
struct formula_recipe {
  std::vector<atom_recipe> atoms;
  std::vector<pure_recipe> pure;
  std::vector<int> exists;
};

const char* const kDataNames[] = {"node", "dnode", "tnode"};
const char* const kPredNames[] = {"ls", "dll", "tree", "lseg", "sls"};
// One arity per name, as in a well-typed program.
const int kDataArity[] = {1, 2, 3};
const int kPredArity[] = {2, 4, 2, 3, 3};

std::vector<var> make_vars() {
  std::vector<var> vs;
  for (int i = 0; i < 40; ++i) {
    std::string base = i % 3 == 0 ? "x" : (i % 3 == 1 ? "y" : "u_");
    vs.push_back(
        mk_var(base + std::to_string(i), i % 2 ? globals::typ_int() : globals::typ_data("node")));
  }
  return vs;
}

const std::vector<var>& vars_pool() {
  static const std::vector<var> vs = make_vars();
  return vs;
}

std::vector<formula_recipe> make_recipes() {
  std::mt19937 rng(20261214);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto arg = [&] {
    int k = pick(0, 9);
    int kind = k < 5 ? 0 : (k < 7 ? 1 : (k < 8 ? 2 : 3));
    return arg_recipe{kind, pick(0, 39), pick(-20, 200)};
  };
  std::vector<formula_recipe> rs(kFormulas);
  for (auto& r : rs) {
    int n = pick(5, 20);
    for (int i = 0; i < n; ++i) {
      atom_recipe a{pick(0, 1) == 0, 0, pick(0, 39), {}};
      a.name = a.data ? pick(0, 2) : pick(0, 4);
      int nargs = a.data ? kDataArity[a.name] : kPredArity[a.name];
      for (int j = 0; j < nargs; ++j) a.args.push_back(arg());
      r.atoms.push_back(std::move(a));
    }
    int np = pick(2, 5);
    for (int i = 0; i < np; ++i) r.pure.push_back({pick(0, 3), arg(), arg()});
    int ne = pick(0, 3);
    for (int i = 0; i < ne; ++i) r.exists.push_back(pick(0, 39));
  }
  return rs;
}

const std::vector<formula_recipe>& recipes() {
  static const std::vector<formula_recipe> rs = make_recipes();
  return rs;
}

cast::exp build_arg(const arg_recipe& a) {
  const var& v = vars_pool()[a.var];
  switch (a.kind) {
    case 0:
      return mk_exp_var(v);
    case 1:
      return mk_iconst(a.value);
    case 2:
      return mk_null(globals::no_pos());
    default:
      return mk_bin_op(bin_op::Add, mk_exp_var(v), mk_iconst(a.value));
  }
}

formula build(const formula_recipe& r) {
  std::vector<data_form> dfs;
  std::vector<view_form> vfs;
  for (const auto& a : r.atoms) {
    std::vector<cast::exp> args;
    for (const auto& x : a.args) args.push_back(build_arg(x));
    if (a.data)
      dfs.push_back(
          mk_data_form(mk_exp_var(vars_pool()[a.root]), kDataNames[a.name], std::move(args)));
    else
      vfs.push_back(mk_view_form(kPredNames[a.name], std::move(args)));
  }
  heap_form hf = mk_hform(std::move(dfs), std::move(vfs));
  std::vector<pure_form> pfs;
  for (const auto& p : r.pure) {
    cast::exp l = build_arg(p.lhs);
    cast::exp rr = build_arg(p.rhs);
    switch (p.rel) {
      case 0:
        pfs.push_back(mk_rel_lt(l, rr));
        break;
      case 1:
        pfs.push_back(mk_eq_exp(l, rr));
        break;
      case 2:
        pfs.push_back(mk_neq_exp(l, rr));
        break;
      default:
        pfs.push_back(mk_neq_null(l));
    }
  }
  std::vector<var> ex;
  for (int i : r.exists) ex.push_back(vars_pool()[i]);
  return mk_fexists(ex, mk_fbase(hf, mk_pconj(pfs)));
}

std::vector<formula> build_all() {
  std::vector<formula> fs;
  fs.reserve(kFormulas);
  for (const auto& r : recipes()) fs.push_back(build(r));
  return fs;
}

const std::vector<formula>& shared_formulas() {
  static const std::vector<formula> fs = build_all();
  return fs;
}

const FBase& base_of(const formula& f) {
  const formula* g = &f;
  while (!is<FBase>(*g)) {
    if (const FExists* e = as<FExists>(*g))
      g = &e->body;
    else
      g = &std::get<FForall>((*g)->v).body;
  }
  return std::get<FBase>((*g)->v);
}

// Per formula: its atoms in a scrambled order, to be sorted again.
std::vector<std::vector<heap_atom>> scrambled_atoms(const std::vector<formula>& fs) {
  std::mt19937 rng(7);
  std::vector<std::vector<heap_atom>> out;
  for (const auto& f : fs) {
    const HAtom& h = std::get<HAtom>(base_of(f).hf->v);
    std::vector<heap_atom> has;
    for (const auto& d : h.dfs) has.push_back(HData{d});
    for (const auto& v : h.vfs) has.push_back(HView{v});
    std::shuffle(has.begin(), has.end(), rng);
    out.push_back(std::move(has));
  }
  return out;
}

void per_formula(benchmark::State& st) {
  st.counters["per_formula"] = benchmark::Counter(
      kFormulas, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

struct memo_scope {
  explicit memo_scope(const benchmark::State& st) { set_text_memo(st.range(0) != 0); }
  ~memo_scope() { set_text_memo(true); }
};

// Building sorts each atom list, comparing printed expressions.
void BM_BuildFormulas(benchmark::State& st) {
  shared_formulas();  // warms the allocator: the first run would pay the page faults
  memo_scope memo(st);
  for (auto _ : st) benchmark::DoNotOptimize(build_all());
  per_formula(st);
}
BENCHMARK(BM_BuildFormulas)->ArgName("memo")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The first print of freshly built formulas (with the memo: filling it).
void BM_PrintFresh(benchmark::State& st) {
  memo_scope memo(st);
  for (auto _ : st) {
    st.PauseTiming();
    std::vector<formula> fs = build_all();
    st.ResumeTiming();
    for (const auto& f : fs) benchmark::DoNotOptimize(pr_f(f));
    st.PauseTiming();
    fs.clear();  // freeing is not printing
    st.ResumeTiming();
  }
  per_formula(st);
}
BENCHMARK(BM_PrintFresh)->ArgName("memo")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Printing the same formulas again, as traces and result lines do.
void BM_PrintAgain(benchmark::State& st) {
  const auto& fs = shared_formulas();
  memo_scope memo(st);
  for (auto _ : st)
    for (const auto& f : fs) benchmark::DoNotOptimize(pr_f(f));
  per_formula(st);
}
BENCHMARK(BM_PrintAgain)->ArgName("memo")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The pure prover's cache key: the printed pure part of each formula.
void BM_PureCacheKey(benchmark::State& st) {
  const auto& fs = shared_formulas();
  memo_scope memo(st);
  for (auto _ : st)
    for (const auto& f : fs) benchmark::DoNotOptimize(pr_pf(base_of(f).pf) + " |- true");
  per_formula(st);
}
BENCHMARK(BM_PureCacheKey)->ArgName("memo")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Sorting each formula's heap atoms (5 to 20) by compare_ha.
void BM_SortAtoms(benchmark::State& st) {
  const auto scrambled = scrambled_atoms(shared_formulas());
  memo_scope memo(st);
  for (auto _ : st)
    for (const auto& has : scrambled) benchmark::DoNotOptimize(lib::sorti(compare_ha, has));
  per_formula(st);
}
BENCHMARK(BM_SortAtoms)->ArgName("memo")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Sorting all 10,000 formulas by their printed text.
void BM_SortFormulasByText(benchmark::State& st) {
  std::vector<formula> fs = shared_formulas();
  std::shuffle(fs.begin(), fs.end(), std::mt19937(11));
  memo_scope memo(st);
  auto by_text = [](const formula& a, const formula& b) {
    std::string sa, sb;
    int c = default_text(a, sa).compare(default_text(b, sb));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  };
  for (auto _ : st) benchmark::DoNotOptimize(lib::sorti(by_text, fs));
  per_formula(st);
}
BENCHMARK(BM_SortFormulasByText)->ArgName("memo")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
