// The cost of the solver link against the solver's own time.
//
// A stream of implication queries of the shape the proof search asks
// (conjunctions of linear facts over a handful of variables, some with
// max/abs, some with relation instances) goes once through the connection
// (text, exchange, status) and once, as the very same scripts, straight down
// a pipe to a second z3 process read with plain read(). The counter "ratio"
// is connection time over direct time: what the connection adds.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/cast/builders.h"
#include "pure/process.h"
#include "pure/z3bin.h"

namespace {

using cast::bin_rel;

globals::var iv(const std::string& n) {
  return globals::var{n, globals::typ_int()};
}
cast::exp ev(const std::string& n) {
  return cast::mk_exp_var(iv(n));
}

struct query {
  cast::pure_form lhs;
  cast::pure_form rhs;
};

std::vector<query> make_queries(int n) {
  std::vector<query> qs;
  for (int i = 0; i < n; ++i) {
    std::string x = "x" + std::to_string(i % 7);
    std::string y = "y" + std::to_string(i % 5);
    std::string z = "z" + std::to_string(i % 3);
    auto ex = ev(x);
    auto ey = ev(y);
    auto ez = ev(z);
    auto k = cast::mk_iconst(i % 11);
    std::vector<cast::pure_form> facts = {
        cast::mk_bin_rel(bin_rel::Le, ex, ey),
        cast::mk_bin_rel(bin_rel::Lt, ey, cast::mk_bin_op(cast::bin_op::Add, ez, k)),
        cast::mk_bin_rel(bin_rel::Ne, ex, cast::mk_null(globals::no_pos())),
        cast::mk_bin_rel(bin_rel::Eq, ez,
                         cast::mk_bin_op(cast::bin_op::Sub, ev("n"), cast::mk_iconst(1))),
    };
    if (i % 4 == 0)
      facts.push_back(cast::mk_bin_rel(bin_rel::Ge, cast::mk_func(cast::func::Max, {ex, ez}), k));
    if (i % 6 == 0) facts.push_back(cast::mk_prel(cast::mk_rform("R", {ex, ey})));
    cast::pure_form lhs = cast::mk_pconj(facts);
    cast::pure_form rhs =
        i % 3 == 0   ? cast::mk_bin_rel(bin_rel::Lt, ex, cast::mk_bin_op(cast::bin_op::Add, ez, k))
        : i % 3 == 1 ? cast::mk_bin_rel(bin_rel::Ge, ev("n"), cast::mk_iconst(i % 4))
                     : cast::mk_bin_rel(bin_rel::Le, ex, ez);
    qs.push_back({lhs, rhs});
  }
  return qs;
}

// Writes a script whole and reads up to the marker line with plain calls.
void ask_direct(const process::opened& z3, const std::string& script, std::string& buf) {
  const char* p = script.data();
  size_t left = script.size();
  while (left > 0) {
    ssize_t w = write(z3.in->fd(), p, left);
    if (w <= 0) continue;
    p += w;
    left -= static_cast<size_t>(w);
  }
  buf.clear();
  char chunk[4096];
  while (buf.size() < 6 || buf.compare(buf.size() - 6, 6, "Z3EOF\n") != 0) {
    ssize_t r = read(z3.out->fd(), chunk, sizeof chunk);
    if (r <= 0) break;
    buf.append(chunk, static_cast<size_t>(r));
  }
}

void BM_ImplyStream(benchmark::State& state) {
  const auto qs = make_queries(static_cast<int>(state.range(0)));
  std::vector<std::string> scripts;
  for (const auto& q : qs) scripts.push_back(z3bin::mk_sat_script({q.lhs, cast::mk_pneg(q.rhs)}));
  process::opened direct = process::open_process("z3", {"z3", "-smt2", "-in", "-t:5000"});
  z3bin::start_prover();
  std::string buf;
  // Both solvers warm up once before timing.
  z3bin::check_imply(qs[0].lhs, qs[0].rhs);
  ask_direct(direct, scripts[0], buf);

  double conn_s = 0;
  double direct_s = 0;
  int64_t valid = 0;
  // Query by query, alternating, so that a change of machine load between
  // the two halves does not show as a difference.
  for (auto _ : state) {
    for (size_t i = 0; i < qs.size(); ++i) {
      auto t0 = std::chrono::steady_clock::now();
      valid += z3bin::check_imply(qs[i].lhs, qs[i].rhs) == globals::mvl::MvlTrue;
      auto t1 = std::chrono::steady_clock::now();
      ask_direct(direct, scripts[i], buf);
      auto t2 = std::chrono::steady_clock::now();
      conn_s += std::chrono::duration<double>(t1 - t0).count();
      direct_s += std::chrono::duration<double>(t2 - t1).count();
    }
  }
  state.counters["connection_ms_per_query"] =
      1000.0 * conn_s / static_cast<double>(state.iterations() * qs.size());
  state.counters["direct_ms_per_query"] =
      1000.0 * direct_s / static_cast<double>(state.iterations() * qs.size());
  state.counters["ratio"] = conn_s / direct_s;
  state.counters["valid"] = static_cast<double>(valid) / static_cast<double>(state.iterations());
  z3bin::stop_prover();
  process::close_process(
      process::process{"z3", "z3", {}, direct.pid, direct.out, direct.in, direct.err});
}
BENCHMARK(BM_ImplyStream)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
