// Tracing is off in every ordinary run: a traced operation must cost no more
// than its body plus one flag test.
#include <benchmark/benchmark.h>

#include <string>

#include "core/debug.h"
#include "core/globals.h"

namespace {

std::string num(int64_t n) {
  return std::to_string(n);
}

int64_t plain(int64_t n) {
  return n * 3 + 1;
}

int64_t traced(int64_t n) {
  return debug::trace_1("mk_traced", num, num, n, [&] { return plain(n); });
}

void BM_Untraced(benchmark::State& st) {
  int64_t n = 0;
  for (auto _ : st) benchmark::DoNotOptimize(n = plain(n & 1023));
}
BENCHMARK(BM_Untraced);

void BM_TracedWhileTracingIsOff(benchmark::State& st) {
  debug::trace = false;
  int64_t n = 0;
  for (auto _ : st) benchmark::DoNotOptimize(n = traced(n & 1023));
}
BENCHMARK(BM_TracedWhileTracingIsOff);

void BM_TracedMutedNoFilter(benchmark::State& st) {
  // "-d" under the edition's muting: tracing on, no filter.
  debug::trace = true;
  debug::mute = true;
  int64_t n = 0;
  for (auto _ : st) benchmark::DoNotOptimize(n = traced(n & 1023));
  debug::trace = false;
}
BENCHMARK(BM_TracedMutedNoFilter);

void BM_FreshVarName(benchmark::State& st) {
  for (auto _ : st) {
    globals::names().vars = 0;
    benchmark::DoNotOptimize(globals::fresh_var_name("x_12"));
  }
}
BENCHMARK(BM_FreshVarName);

}  // namespace
