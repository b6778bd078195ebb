// Throughput of reading source files: a generated program of the requested
// size is lexed and parsed whole. Reading must stay linear in the size of the
// file, so the bytes per second should not fall as the size grows.
#include <benchmark/benchmark.h>

#include <string>

#include "frontend/syntax/lexer.h"
#include "frontend/syntax/parser.h"

namespace {

// A program of about `bytes` bytes: list-segment definitions, entailments
// with many atoms and arithmetic, lemmas and comments.
std::string make_program(size_t bytes) {
  std::string s =
      "data node { int val; node next; };\n"
      "data dnode { dnode prev; dnode next; };\n";
  for (size_t i = 0; s.size() < bytes; ++i) {
    const std::string n = std::to_string(i);
    s += "/* item " + n + " /* nested */ */\n";
    s += "pred ls" + n +
         "(x, y, k : int) :=\n    x = y & k = 0 & emp\n"
         " \\/ (exists u, v : int. x -> node{v, u} * ls" +
         n + "(u, y, k - 1) & k >= 1 & v != 0x1F);\n";
    s += "pred dll" + n +
         "(h, p) := h = null & emp \\/ (exists n. h -> dnode{prev: p, next: n} * dll" + n +
         "(n, h));\n";
    s += "lemma l" + n + " @S: ls" + n + "(a, b, m) * ls" + n + "(b, c, k) |- ls" + n +
         "(a, c, m + k);\n";
    s += "checkentail ";
    for (int j = 0; j < 12; ++j) {
      s += "x" + std::to_string(j) + " -> node{" + std::to_string(j) + ", x" +
           std::to_string(j + 1) + "} * ";
    }
    s += "ls" + n + "(x12, null, 3) & a = max(b, 2) + c \\* 4 - abs(-d) / 2 |- ls" + n +
         "(x0, null, 15) & a > b; // trailing\nexpect valid;\n";
  }
  return s;
}

void BM_Parse(benchmark::State& state) {
  const std::string text = make_program(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    iast::program p = parser::parse_program("bench.ss", text, {});
    benchmark::DoNotOptimize(p.prog_commands.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Parse)->Arg(1 << 20)->Arg(4 << 20)->Arg(8 << 20)->Unit(benchmark::kMillisecond);

void BM_Lex(benchmark::State& state) {
  const std::string text = make_program(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    lexer::Lexer lx(text, "bench.ss", {});
    size_t n = 0;
    while (lx.next().tok.k != token::kind::EOF_) ++n;
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Lex)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
