// The simplification pipeline and the cached pure prover over a workload of
// the shape the proof search produces: conjunctions of linear facts and
// pointer (dis)equalities over a handful of variables, some existentials
// fixed by equalities, some disjunctions and negations; implication queries
// are asked again and again as the search revisits goals.
//
// Counters: "per_call_us" is microseconds (printed with an "s" suffix) per
// pipeline run (CPU time) or per prover call (wall time, the solver included);
// "hit_rate" is the share of implication calls answered by the cache.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/cast/cast.h"
#include "pure/normalize.h"
#include "pure/puretp.h"

namespace {

using namespace cast;
using exp = cast::exp;

var iv(const std::string& n) {
  return var{n, globals::typ_int()};
}
var pv(const std::string& n) {
  return var{n, globals::typ_data("node")};
}

class Workload {
 public:
  explicit Workload(unsigned seed) : rng_(seed) {}

  pure_form goal() {
    std::vector<pure_form> cs;
    int n = 2 + pick(5);
    for (int i = 0; i < n; ++i) cs.push_back(fact());
    if (pick(3) == 0) {
      var e = iv("e" + std::to_string(pick(3)));
      cs.push_back(mk_pexists(
          {e}, mk_pconj({mk_eq_exp(mk_exp_var(e), lin()), mk_rel_lt(mk_exp_var(e), lin())})));
    }
    if (pick(4) == 0) cs.push_back(mk_pdisj({fact(), fact()}));
    if (pick(5) == 0) cs.push_back(mk_pneg(mk_pconj({fact(), fact()})));
    return mk_pconj(cs);
  }

 private:
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  exp ivar() { return mk_exp_var(iv(std::string(1, static_cast<char>('a' + pick(4))))); }
  exp pvar() {
    int k = pick(4);
    return k == 0 ? mk_null(globals::no_pos())
                  : mk_exp_var(pv(std::string(1, static_cast<char>('p' + k))));
  }
  exp lin() {
    exp e = mk_bin_op(bin_op::Mul, mk_iconst(1 + pick(3)), ivar());
    if (pick(2)) e = mk_bin_op(bin_op::Add, e, ivar());
    return mk_bin_op(bin_op::Add, e, mk_iconst(pick(9) - 4));
  }
  pure_form fact() {
    switch (pick(6)) {
      case 0:
        return mk_eq_exp(pvar(), pvar());
      case 1:
        return mk_neq_exp(pvar(), pvar());
      case 2:
        return mk_eq_exp(ivar(), lin());
      default:
        return mk_bin_rel(static_cast<bin_rel>(pick(4)), lin(), lin(), globals::no_pos(), false);
    }
  }
  std::mt19937 rng_;
};

std::vector<pure_form> goals(int n) {
  Workload w(7);
  std::vector<pure_form> gs;
  for (int i = 0; i < n; ++i) gs.push_back(w.goal());
  return gs;
}

void BM_SimplifyAllPf(benchmark::State& state) {
  const auto gs = goals(200);
  int64_t calls = 0;
  for (auto _ : state) {
    for (const auto& g : gs) benchmark::DoNotOptimize(normalize::simplify_all_pf(g));
    calls += static_cast<int64_t>(gs.size());
  }
  state.counters["per_call_us"] = benchmark::Counter(
      static_cast<double>(calls) * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SimplifyAllPf)->Unit(benchmark::kMillisecond);

// 100 distinct implication queries, each asked 4 times in shuffled order,
// with both sides simplified as the proof search does before asking.
void BM_CachedImply(benchmark::State& state) {
  const auto gs = goals(101);
  std::vector<std::pair<pure_form, pure_form>> qs;
  for (size_t i = 0; i + 1 < gs.size(); ++i)
    for (int k = 0; k < 4; ++k) qs.emplace_back(gs[i], gs[i + 1]);
  std::shuffle(qs.begin(), qs.end(), std::mt19937(3));
  globals::puretp_cache = state.range(0) != 0;
  int64_t calls = 0, hits = 0, checks = 0;
  for (auto _ : state) {
    puretp::reset_cache();
    for (const auto& [l, r] : qs)
      benchmark::DoNotOptimize(puretp::check_imply(l, r, nullptr, true));
    calls += static_cast<int64_t>(qs.size());
    hits += puretp::imply_cache_hit;
    checks += puretp::imply_check_count;
  }
  state.counters["per_call_us"] = benchmark::Counter(
      static_cast<double>(calls) * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["hit_rate"] = checks ? static_cast<double>(hits) / static_cast<double>(checks) : 0;
  globals::puretp_cache = true;
}
BENCHMARK(BM_CachedImply)->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
