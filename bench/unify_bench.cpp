// Heap unification of k instances of one predicate on each side, all
// arguments distinct variables, so every one of the k! matchings succeeds:
//   ls(x1, y1) * ... * ls(xk, yk)  against  ls(a1, b1) * ... * ls(ak, bk)
// for k = 2..8, once with the default limit on enumerated orderings and
// once without a limit.
// Reported per unification: seconds, "orderings" (argument-pair orderings
// enumerated: one per atom pair tried here), "unifications" (results) and
// "capped" (1 when the limit stopped the enumeration).
#include <benchmark/benchmark.h>

#include <limits>
#include <string>

#include "core/cast/cast.h"
#include "core/globals.h"
#include "frontend/pipeline.h"
#include "proof/counters.h"
#include "prover/unify/unify.h"

namespace {

std::string atoms(const std::string& x, const std::string& y, int k) {
  std::string s;
  for (int i = 1; i <= k; ++i) {
    if (i > 1) s += " * ";
    s += "ls(" + x + std::to_string(i) + ", " + y + std::to_string(i) + ")";
  }
  return s;
}

void run(benchmark::State& state, int64_t cap) {
  const int k = static_cast<int>(state.range(0));
  const std::string text =
      "data node { node next; };\n"
      "pred ls(x, y) := emp & x = y \\/ (exists u. x -> node{u} * ls(u, y) & x != y);\n"
      "processtwo " +
      atoms("x", "y", k) + " /\\ " + atoms("a", "b", k) + ";\n";
  cast::program prog = pipeline::program_of_text("bench.ss", text);
  const auto& cmd = std::get<cast::ProcessTwo>(prog.prog_commands.at(0));
  const int64_t saved = unify::max_orderings;
  unify::max_orderings = cap;
  int64_t orderings = 0, capped = 0, unfs = 0, runs = 0;
  proof::command_counters counts;
  proof::counting_scope counting{counts};
  for (auto _ : state) {
    int64_t o0 = counts.orderings_enumerated, c0 = counts.capped_enumerations;
    auto r = unify::unify_heap(prog, cmd.f1, cmd.f2, false);
    benchmark::DoNotOptimize(r);
    orderings += counts.orderings_enumerated - o0;
    capped += counts.capped_enumerations - c0;
    unfs += static_cast<int64_t>(r.size());
    ++runs;
  }
  unify::max_orderings = saved;
  if (runs > 0) {
    state.counters["orderings"] = static_cast<double>(orderings) / static_cast<double>(runs);
    state.counters["unifications"] = static_cast<double>(unfs) / static_cast<double>(runs);
    state.counters["capped"] = static_cast<double>(capped) / static_cast<double>(runs);
  }
}

void BM_unify_same_pred_default_cap(benchmark::State& state) { run(state, unify::max_orderings); }
void BM_unify_same_pred_no_cap(benchmark::State& state) {
  run(state, std::numeric_limits<int64_t>::max());
}

BENCHMARK(BM_unify_same_pred_default_cap)->DenseRange(2, 8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_unify_same_pred_no_cap)->DenseRange(2, 8)->Unit(benchmark::kMillisecond);

}  // namespace
