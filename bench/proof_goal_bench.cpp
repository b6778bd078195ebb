// Building root goals for entailments of growing size: the formula
// statistics of both sides (every predicate instance unfolded by each case of
// its definition), the goal statistics, the encoded left side and the
// analysis of the right side's unproved conjuncts.
//
// The entailment with n heap atoms on its left side:
//   x0->node{x1} * ls(x1, x2) * x2->node{x3} * ... & x0 != null
//     |- ls(x0, xn) & x0 != xn
// Reported per goal: seconds ("per_goal") and bytes still held by the goal
// after it is built ("bytes_per_goal", heap bytes measured by the allocator).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <string>
#include <vector>

#include "core/cast/cast.h"
#include "core/globals.h"
#include "proof/proof.h"

namespace {

globals::var pv(const std::string& n) {
  return cast::mk_var(n, globals::typ_data("node"));
}
cast::exp ev(int i) {
  return cast::mk_exp_var(pv("x" + std::to_string(i)));
}

cast::program mk_prog() {
  cast::program p = cast::mk_program("bench");
  p.prog_data_defns.push_back(
      cast::mk_data_defn("node", {{globals::typ_data("node"), "next"}}, globals::no_pos()));
  auto x = pv("x"), y = pv("y"), u = pv("u");
  auto ex = cast::mk_exp_var(x), ey = cast::mk_exp_var(y), eu = cast::mk_exp_var(u);
  cast::formula base = cast::mk_fpure(cast::mk_eq_exp(ex, ey));
  cast::formula ind =
      cast::mk_fexists({u}, cast::mk_fheap(cast::mk_hform({cast::mk_data_form(ex, "node", {eu})},
                                                          {cast::mk_view_form("ls", {eu, ey})})));
  cast::view_defn vd =
      cast::mk_view_defn("ls", {x, y}, {{1, base, true}, {2, ind, false}}, globals::no_pos());
  vd.vd_roots = {x};
  vd.vd_recur_type = cast::VrtSelf{};
  p.prog_view_defns.push_back(vd);
  return p;
}

std::pair<cast::formula, cast::formula> mk_entail(int n) {
  std::vector<cast::data_form> dfs;
  std::vector<cast::view_form> vfs;
  for (int i = 0; i < n; ++i) {
    if (i % 2 == 0)
      dfs.push_back(cast::mk_data_form(ev(i), "node", {ev(i + 1)}));
    else
      vfs.push_back(cast::mk_view_form("ls", {ev(i), ev(i + 1)}));
  }
  cast::formula lhs = cast::mk_fbase(cast::mk_hform(dfs, vfs), cast::mk_neq_null(ev(0)));
  cast::formula rhs = cast::mk_fbase(cast::mk_hform({}, {cast::mk_view_form("ls", {ev(0), ev(n)})}),
                                     cast::mk_neq_exp(ev(0), ev(n)));
  return {lhs, rhs};
}

void BM_mk_goal(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  cast::program prog = mk_prog();
  auto [lhs, rhs] = mk_entail(n);
  proof::mk_goal(prog, lhs, rhs);  // starts the solver and fills its caches
  std::vector<proof::goal> kept;
  size_t held = 0;
  for (auto _ : state) {
    size_t before = mallinfo2().uordblks;
    kept.push_back(proof::mk_goal(prog, lhs, rhs));
    held += mallinfo2().uordblks - before;
    if (kept.size() == 256) {
      state.PauseTiming();
      kept.clear();
      state.ResumeTiming();
    }
  }
  state.counters["per_goal"] =
      benchmark::Counter(static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["bytes_per_goal"] =
      static_cast<double>(held) / static_cast<double>(state.iterations());
}

}  // namespace

BENCHMARK(BM_mk_goal)->Arg(5)->Arg(10)->Arg(20)->Arg(40)->Unit(benchmark::kMicrosecond);
