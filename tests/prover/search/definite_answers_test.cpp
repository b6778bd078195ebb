// Entailments that earlier searches answered wrongly, each run alone through
// the built program in the four ways a user meets the search: default
// options, with a proof output (which switches the counter-model look before
// the search off, so the search's own answer is what is printed), and both of
// these with failure analysis (-fa). Each answer must be the right one or
// Unknown: a definite answer that is wrong is the worst fault a prover has,
// an incomplete one is only incomplete. The expected answers are argued by
// hand in each case; a run stopped at its limit counts as Unknown.
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "prover/program_fixture.h"
#include "support/test_support.h"

namespace {

// Extends the fixture's lists: lsi adds cells at the head, lsr at the tail, els and ols alternate
// so els holds an even and ols an odd number of cells, and lsn counts its cells in n.
const std::string kLists = program_fixture::kLists + R"(
pred lsi(x, y) := emp & x = y \/ (exists u. x -> node{u} * lsi(u, y));
pred lsr(x, y) := emp & x = y \/ (exists u. u -> node{y} * lsr(x, u));
pred els(x, y) := emp & x = y \/ (exists u. x -> node{u} * ols(u, y) & x != y);
pred ols(x, y) := (exists u. x -> node{u} * els(u, y) & x != y);
pred lsn(x, y, n) := emp & x = y & n = 0 \/ (exists u. x -> node{u} * lsn(u, y, n - 1) & n > 0);
)";

// Lists of n2 nodes, each holding a down list of n1 cells; nll's down lists end in null, nllb's in
// the parameter b.
const char* const kNested = R"(
data n1 { n1 next1; };
data n2 { n2 next2; n1 down; };
pred lso(in : n1, out : n1) := emp & in = out \/ (exists u : n1. in -> n1{u} * lso(u, out) & in != out);
pred nll(in : n2, out : n2) := emp & in = out
 \/ (exists u : n2, z : n1. in -> n2{u, z} * lso(z, null) * nll(u, out) & in != out);
pred nllb(in : n2, out : n2, b : n1) := emp & in = out
 \/ (exists u : n2, z : n1. in -> n2{u, z} * lso(z, b) * nllb(u, out, b) & in != out);
)";

// p holds cells whose last one satisfies x = y + 10, q requires y = 10, T holds for every integer,
// and lemma L is given to the prover.
const char* const kLemma = R"(
data cell { int v; };
pred p(r, x: int, y: int) := r -> cell{x} & x = y + 10 \/ (exists u. r -> cell{x} * p(u, x, y));
pred q(r, y: int) := (exists w. r -> cell{w} & y = 10) \/ (exists w, u. r -> cell{w} * q(u, y));
pred T(x: int) := x >= 0 \/ x < 0;
lemma L: p(r, x + z, z) |- q(r, x);
)";

// Small predicates whose pure parts decide the answers below; lsn's n is never constrained.
const char* const kShapes = R"(
data node { node next; };
pred lseg(x, y) := emp & x = y \/ (exists u. x -> node{u} * lseg(u, y) & x != y);
pred lsn(x, n: int) := emp & x = null \/ (exists u. x -> node{u} * lsn(u, n));
pred pos(n: int) := emp & n > 0 \/ (exists u. u -> node{null} & n > 5);
pred p(x) := emp \/ x -> node{null};
pred t(x) := emp & x != null \/ (exists u. u -> node{x} & u = null);
)";

// sls requires each value to be at least the previous one, the first at least v; lsv holds n cells
// each storing 0.
const char* const kValues = R"(
data vnode { vnode next; int val; };
pred sls(x, y, v: int) := emp & x = y \/ (exists u, w: int. x -> vnode{u, w} * sls(u, y, w) & w >= v & x != y);
pred lsv(x, y, n: int) := emp & x = y & n = 0 \/ (exists u. x -> vnode{u, 0} * lsv(u, y, n - 1) & x != y);
)";

// Doubly linked segment from fr to bk, with pr before fr and nx after bk; each cell's second field
// holds its predecessor.
const char* const kDoubly = R"(
data D { D next; D prev; };
pred dll(fr : D, bk : D, pr : D, nx : D) := emp & fr = nx & bk = pr
 \/ (exists u : D. fr -> D{u, pr} * dll(u, bk, fr, nx) & fr != nx & bk != pr);
)";

// One entailment with the definitions it needs, its right answer and the reason shown on failure.
struct check {
  std::string defs;
  const char* ent;
  const char* right;  // "Valid" or "Invalid"
  const char* why;
};

// Each row's why gives a countermodel for Invalid or the argument for Valid.
const check kChecks[] = {
    // Circular induction: a lemma recorded during the search folded the
    // unfolded instance back and a hypothesis was applied to it.
    {kNested, "nll(x1, x2) * nll(x4, x5) * nll(x5, x6) |- nll(x4, x6) * nll(x1, x2)", "Invalid",
     "x1 = x2, x6 = x4, x4 -> n2{x5, null}, x5 -> n2{x4, null}: the right side must be empty"},
    {kNested,
     "nllb(x1, x2, null) * x2 -> n2{null, null} * nllb(x4, x5, null) * nllb(x5, x6, null) "
     "|- nllb(x4, x6, null) * nllb(x1, null, null)",
     "Invalid", "the same cycle x4 -> x5 -> x4 with x6 = x4"},
    // A variable bound twice by the unification with a lemma.
    {kLemma, "p(s, a + b, c) & T(a) |- q(s, a)", "Invalid",
     "a = 0, b = 20, c = 10: s -> cell{20} is p(s, 20, 10) but q(s, 0) needs 0 = 10"},
    {kLists, "lsr(b, u2) * lsi(a, a) * lsi(u2, d) |- (exists u1. lsr(b, u1))", "Invalid",
     "b = u2 = d = null and a -> node{a}: no lsr(null, u1) holds that cell"},
    // A trivial step taken as a refutation.
    {kShapes, "lseg(x, x) |- lseg(y, y)", "Valid", "both sides are the empty heap"},
    {kShapes, "lsn(x, 1) |- lsn(x, 2)", "Valid", "n is never constrained: the same models"},
    {kShapes, "pos(1) |- pos(2)", "Valid", "1 > 0 gives emp, and emp satisfies pos(2)"},
    {kShapes, "x -> node{null} * p(x) |- p(x) * t(x)", "Valid",
     "p(x) beside x's cell is emp; x's cell is p(x) and x != null gives t(x) as emp"},
    {kValues, "sls(b, c, 2) |- sls(b, c, 1)", "Valid", "every value >= 2 is >= 1"},
    {kValues, "lsv(a, b, 0) |- lsv(b, a, 0)", "Valid", "length 0 forces a = b and emp"},
    {kValues, "a -> vnode{a, 0} * lsv(b, null, n) |- a -> vnode{a, 0} * lsv(b, null, n) & a != b",
     "Valid", "a's cell is allocated, and b is null or allocated apart from a"},
    {kDoubly, "x -> D{w, null} * dll(w, y, x, z) & x != w & x != z |- dll(x, y, null, z)", "Valid",
     "x's cell in front of the segment from w; y is x when the segment is empty, else a cell"},
    // From a brute-force sweep.
    {kLists, "(exists u. u -> node{b} * ls(b, c) * ls(f, u) & c != f) |- ls(b, c) * ls(f, b)",
     "Invalid", "b = c = u, f -> u, u -> u: the cell at u is left over"},
    {kLists, "b -> node{c} * els(c, d) * els(d, e) |- (exists u1. u1 -> node{c} * els(c, e))",
     "Invalid", "c = e on a cycle of four cells: els(c, c) must be empty"},
    {kLists, "lsi(a, a) * lsi(u2, d) * lsr(b, u2) |- (exists u1. lsr(b, u1))", "Invalid",
     "a -> node{a}, the rest empty and null"},
    {kLists, "b -> node{c} * lsn(a, b, n) * lsn(d, a, m) |- lsn(d, c, m + n + 1) & m != 1",
     "Invalid", "m = 1 is allowed on the left"},
    {kLists, "d -> node{e} * lsr(f, g) * lsr(e, f) |- (exists u1. lsr(u1, f))", "Invalid",
     "d -> e with e = f and g = null: d's cell is no segment ending in f = e"},
    {kLists, "lsn(c, d, 1) * lsn(a, b, n) |- (exists k2. lsn(c, d, k2))", "Invalid",
     "n = 1: a second cell is left over"},
    {kLists, "c -> node{d} * a -> node{b} * lsi(b, c) * lsi(e, a) |- lsi(a, b) * lsi(b, d)",
     "Invalid", "e -> a is left over"},
    {kLists, "ols(x, v) * els(v, y) * z -> node{w} |- ols(x, y) * z -> node{w}", "Invalid",
     "x -> v -> x' ... back to x = y: ols(x, x) needs x != x"},
    {kLists, "lsr(w, x) * x -> node{w} * lsi(w, y) * lsr(y, z) |- lsr(w, x) * lsr(y, z)",
     "Invalid", "x's cell is on the left only"},
    {kValues, "x -> vnode{y, n} * sls(y, z, 1) & x != null |- x -> vnode{y, n} * sls(y, z, 0)",
     "Valid", "only the first value meets the bound, and >= 1 gives >= 0"},
    {kValues, "sls(x, y, 3) |- sls(x, y, 2)", "Valid", ">= 3 gives >= 2"},
    {kLists, "x -> node{y} * lsn(x, z, n) & y = x & n = 0 |- x -> node{y} * lsn(y, x, n)",
     "Valid", "n = 0: both segments are empty and z = x"},
    {kLists,
     "lsi(x, null) * lsr(y, z) * lsr(y, z) & w != null & x != w "
     "|- lsi(x, null) * lsr(y, z) * lsr(z, y)",
     "Valid", "two non-empty copies would both hold y's cell, so y = z"},
    {kDoubly,
     "dll(x, y, null, y) * dll(y, z, y, w) & v != y |- dll(x, y, null, y) * dll(y, y, y, w) & v != y",
     "Valid", "a non-empty second list would hold y, the first list's last cell or null"},
};

// Returns the text after " ==> Result: " up to the end of its line, so "... ==> Result: Valid\n"
// gives "Valid"; a missing tag, as in a killed run, counts as Unknown.
std::string answer_of(const std::string& out) {
  const std::string tag = " ==> Result: ";
  size_t at = out.find(tag);
  if (at == std::string::npos) return "Unknown";  // stopped at the limit
  // Without a newline after the tag, end is npos and substr takes the rest of the output.
  size_t end = out.find('\n', at);
  return out.substr(at + tag.size(), end - at - tag.size());
}

// Every check runs in four modes, each in its own process of the built program.
TEST(DefiniteAnswers, RightOrUnknownInEveryMode) {
  const std::string dir = testsupport::make_temp_dir();
  struct run {
    size_t check;
    std::string mode;
    std::vector<std::string> args;
  };
  std::vector<run> runs;
  for (size_t i = 0; i < std::size(kChecks); ++i) {
    // Each check gets its own file: its definitions followed by the single checkentail line.
    std::string file = dir + "/check" + std::to_string(i) + ".ss";
    testsupport::write_file(file, std::string(kChecks[i].defs) + "checkentail " +
                                      kChecks[i].ent + ";\n");
    std::string xml = dir + "/check" + std::to_string(i) + ".xml";
    runs.push_back({i, "default", {file}});
    runs.push_back({i, "proof output", {"-xml", xml, file}});
    runs.push_back({i, "-fa", {"-fa", file}});
    // The -fa proof-output run writes to its own XML path, so runs of one check in the same batch
    // never share an output file.
    runs.push_back({i, "-fa, proof output", {"-fa", "-xml", xml + "fa", file}});
  }
  // Each run is stopped after a while: the search's own limit is far longer.
  auto one = [&](const run& r) {
    // timeout signals the run after 10 seconds and kills it 2 seconds later if still running.
    std::vector<std::string> argv{"timeout", "-k", "2", "10", testsupport::talvenor_bin()};
    argv.insert(argv.end(), r.args.begin(), r.args.end());
    return testsupport::run_program(argv, "", dir);
  };
  // hardware_concurrency may report 0, so at least two runs go at once.
  const size_t width = std::max(2u, std::thread::hardware_concurrency());
  // Runs start in batches of width and each batch is awaited in order before the next starts.
  for (size_t from = 0; from < runs.size(); from += width) {
    std::vector<std::future<testsupport::RunResult>> batch;
    for (size_t k = from; k < std::min(runs.size(), from + width); ++k)
      batch.push_back(std::async(std::launch::async, one, runs[k]));
    for (size_t k = from; k < std::min(runs.size(), from + width); ++k) {
      // get() blocks until that run ends.
      testsupport::RunResult res = batch[k - from].get();
      const check& c = kChecks[runs[k].check];
      SCOPED_TRACE(std::string(c.ent) + " [" + runs[k].mode + "]");
      // No run may print "Error" on standard error, whatever its answer.
      EXPECT_EQ(res.err.find("Error"), std::string::npos) << res.err;
      std::string got = answer_of(res.out);
      // Unknown is always accepted; any other answer must match the table.
      EXPECT_TRUE(got == c.right || got == "Unknown")
          << "answered " << got << ", but it is " << c.right << ": " << c.why;
    }
  }
}

}  // namespace
