// The soundness sweep: first the reference semantics itself, against
// entailments whose answers are argued by hand below, then the generator and
// the judge, and last a bounded sweep of the built prover, which fails on any
// definite answer that the reference semantics refutes and on any failed run.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <set>
#include <thread>

#include "generator.h"
#include "logic.h"
#include "oracle.h"
#include "sweep.h"

namespace soundness {
namespace {

const char* kDecls = R"(
data node { node next; };
data D { D next; D prev; };
data vnode { vnode next; int val; };
data tnode { tnode left; tnode right; };
data n1 { n1 next; };
data n2 { n2 next2; n1 down; };
pred ls(x, y) := emp & x = y \/ (exists u. x -> node{u} * ls(u, y) & x != y);
pred lsi(x, y) := emp & x = y \/ (exists u. x -> node{u} * lsi(u, y));
pred lsr(x, y) := emp & x = y \/ (exists u. u -> node{y} * lsr(x, u));
pred lsn(x, y, n: int) := emp & x = y & n = 0 \/ (exists u. x -> node{u} * lsn(u, y, n - 1) & n > 0);
pred els(x, y) := emp & x = y \/ (exists u. x -> node{u} * ols(u, y) & x != y);
pred ols(x, y) := (exists u. x -> node{u} * els(u, y) & x != y);
pred dll(fr, bk, pr, nx) := emp & fr = nx & bk = pr \/ (exists u. fr -> D{u, pr} * dll(u, bk, fr, nx));
pred sls(x, y, v: int) := emp & x = y \/ (exists u, w. x -> vnode{u, w} * sls(u, y, w) & w >= v);
pred tree(x) := emp & x = null \/ (exists l, r. x -> tnode{l, r} * tree(l) * tree(r));
pred tseg(x, y) := emp & x = y \/ (exists l, r. x -> tnode{l, r} * tseg(l, y) * tree(r))
                \/ (exists l, r. x -> tnode{l, r} * tree(l) * tseg(r, y));
pred lso(x, y) := emp & x = y \/ (exists u. x -> n1{u} * lso(u, y) & x != y);
pred nll(x, y) := emp & x = y \/ (exists u, d. x -> n2{u, d} * lso(d, null) * nll(u, y) & x != y);
pred maybe(x) := emp \/ x -> node{null};
pred either(x, y) := x -> node{y} \/ y -> node{x};
pred one(x, y) := emp & x = null \/ emp & y = null;
)";

Program program_with(const std::string& entailment) {
  return parse_program(std::string(kDecls) + "checkentail " + entailment + ";\n");
}

Model model(std::map<std::string, long> stack, std::vector<Cell> heap) {
  Model m;
  m.stack = std::move(stack);
  m.heap = std::move(heap);
  return m;
}

// ------------------------------------------------------------ the reference semantics

struct Argued {
  const char* entailment;
  bool valid;
  const char* why;
};

// Each answer follows from the definitions above; the argument is given with
// the case. A valid case must have no counter-model within the bound (and
// the search must not be cut short); an invalid one must get a counter-model,
// which is checked again on both sides.
const Argued kArgued[] = {
    {"ls(x, y) * ls(y, null) |- ls(x, null)", true,
     "the cells of both segments form one path from x to null; every address on it differs from null, which is "
     "all the precise segment asks of a segment ending in null"},
    {"ls(x, y) * ls(y, z) |- ls(x, z)", false,
     "with z = x and both segments non-empty the heap is a cycle through x, but a precise ls(x, x) is empty"},
    {"lsi(a, a) |- emp", false, "a -> node{a} is a one-cell cycle, an imprecise segment from a to a"},
    {"lsn(x, y, 1) |- x -> node{y}", true,
     "the recursive case once (n = 1 > 0) and then the base case (u = y, n - 1 = 0): exactly the cell x -> node{y}"},
    {"lsn(x, y, n) & n > 2 |- (exists k. lsn(x, y, k) & k >= 3)", true, "k = n"},
    {"lsn(x, y, n) & n > 2 |- (exists k. lsn(x, y, k) & k > 3)", false,
     "a segment of three cells has n = 3 and no other length"},
    {"x -> D{y, null} * dll(y, z, x, null) |- dll(x, z, null, null)", true,
     "the recursive case of dll(x, z, null, null) with u = y is exactly the left side"},
    {"dll(x, y, null, null) |- x -> D{null, null}", false, "the empty list: x = null, y = null, no cell"},
    {"sls(x, y, 3) |- sls(x, y, 2)", true,
     "only the first cell is compared with the bound, and a value >= 3 is >= 2; the rest is the same segment"},
    {"sls(x, y, 2) |- sls(x, y, 3)", false, "one cell holding 2"},
    {"maybe(x) * maybe(x) |- maybe(x)", true,
     "two cells at x cannot be separate, so at most one of the two is the cell, which maybe(x) describes"},
    {"either(x, y) |- x -> node{y}", false, "the second case with x = null: the cell y -> node{null}"},
    {"x -> node{y} * x -> node{z} |- emp", true, "no heap has two cells at one location: nothing to refute"},
    {"emp |- (exists k. emp & k > 5 & k < 7)", true, "k = 6, outside the small integers tried for models"},
    {"emp |- (exists k. emp & k > 5 & k < 6)", false, "no integer lies strictly between 5 and 6"},
    {"emp & n != m |- (exists k. emp & k != n & k != m & k > n)", true, "k = max(n, m) + 1"},
    {"emp |- (exists k. emp & k >= 5 & k <= 7 & k != 5 & k != 6)", true, "k = 7"},
    {"emp |- (exists k. emp & k >= 5 & k <= 6 & k != 5 & k != 6)", false, "5 and 6 are the only candidates"},
    {"emp |- (exists k. emp & k + k = 3)", false, "2k = 3 has no integer solution"},
    {"emp |- (exists k. emp & k + k = 4 & k > 1)", true, "k = 2"},
    {"x -> node{y} * y -> node{null} |- (exists u. x -> node{u} * u -> node{null} & u != x)", true,
     "u = y, and y differs from x because both are allocated"},
    {"tree(x) & x != null |- (exists l, r. x -> tnode{l, r} * tree(l) * tree(r))", true,
     "a non-empty tree is its recursive case"},
    {"tseg(x, y) * tree(y) |- tree(x)", true, "filling the hole of a tree with a tree gives a tree (induction)"},
    {"tree(x) |- tseg(x, y)", false, "x = null and y = 1: an empty tree has no hole at a location"},
    {"x -> n2{y, d} * lso(d, null) * nll(y, null) |- nll(x, null)", true,
     "the recursive case of nll(x, null); x differs from null because it is allocated"},
    {"els(x, y) * els(y, null) |- els(x, null)", true,
     "even and even make even along one path to null; every node on it differs from null"},
    {"ols(x, y) |- ls(x, y)", true, "an odd segment is a segment with the same disequalities at every step"},
    {"lsr(x, y) |- lsi(x, y)", true, "both describe a path of distinct cells from x whose last cell points to y"},
    {"lsi(x, y) |- lsr(x, y)", true, "as above"},
    {"one(x, y) & x != null |- emp & y = null", true, "the first case is excluded by x != null"},
    {"one(x, y) |- emp & y = null", false, "x = null, y = 1"},
};

TEST(SweepReferenceSemantics, AnswersArguedByHand) {
  for (const Argued& c : kArgued) {
    SCOPED_TRACE(std::string(c.entailment) + "  (" + c.why + ")");
    Program p = program_with(c.entailment);
    ASSERT_EQ(p.checks.size(), 1u);
    Oracle o(p, p.checks[0]);
    CounterModelSearch r = o.find_counter_model();
    if (c.valid) {
      EXPECT_FALSE(r.found) << "counter-model: " << print_model(r.model, o.free_vars());
      EXPECT_FALSE(r.budget_hit);
    } else {
      ASSERT_TRUE(r.found);
      EXPECT_TRUE(o.holds(r.model, 0));
      EXPECT_FALSE(o.holds(r.model, 1));
    }
  }
}

TEST(SweepReferenceSemantics, CycleRefutesSegmentComposition) {
  // The only counter-models of composing precise segments close a cycle.
  Program p = program_with("ls(x, y) * ls(y, z) |- ls(x, z)");
  Oracle o(p, p.checks[0]);
  CounterModelSearch r = o.find_counter_model();
  ASSERT_TRUE(r.found);
  EXPECT_EQ(r.model.stack.at("x"), r.model.stack.at("z"));
  EXPECT_FALSE(r.model.heap.empty());
}

TEST(SweepReferenceSemantics, ModelsCheckedOneByOne) {
  const Cell c12{1, "node", {2}}, c23{2, "node", {3}}, c21{2, "node", {1}};
  Program p = program_with("ls(x, y) |- lsi(x, y)");
  Oracle o(p, p.checks[0]);
  // A path 1 -> 2 -> 3: a segment from 1 to 3, not to 2 (a cell is left over).
  EXPECT_TRUE(o.holds(model({{"x", 1}, {"y", 3}}, {c12, c23}), 0));
  EXPECT_FALSE(o.holds(model({{"x", 1}, {"y", 2}}, {c12, c23}), 0));
  // The cycle 1 -> 2 -> 1 is an imprecise segment from 1 to 1, never a precise one.
  EXPECT_FALSE(o.holds(model({{"x", 1}, {"y", 1}}, {c12, c21}), 0));
  EXPECT_TRUE(o.holds(model({{"x", 1}, {"y", 1}}, {c12, c21}), 1));
  // Locations are any non-zero integers, negative ones included.
  EXPECT_TRUE(o.holds(model({{"x", -5}, {"y", 0}}, {{-5, "node", {-7}}, {-7, "node", {0}}}), 0));
  // Data must match: a vnode cell is no node cell.
  Program q = program_with("ls(x, y) |- ls(x, y)");
  Oracle oq(q, q.checks[0]);
  EXPECT_FALSE(oq.holds(model({{"x", 1}, {"y", 0}}, {{1, "vnode", {0, 4}}}), 0));
  // Ill-formed models are refused, not judged.
  EXPECT_THROW(o.holds(model({{"x", 1}}, {c12}), 0), std::invalid_argument);
  EXPECT_THROW(o.holds(model({{"x", 0}, {"y", 0}}, {{0, "node", {0}}}), 0), std::invalid_argument);
  EXPECT_THROW(o.holds(model({{"x", 1}, {"y", 0}}, {{1, "node", {0, 0}}}), 0), std::invalid_argument);
  EXPECT_THROW(o.holds(model({{"x", 1}, {"y", 0}}, {c12, {1, "node", {0}}}), 0), std::invalid_argument);
}

TEST(SweepReferenceSemantics, DoublyLinkedCells) {
  Program p = program_with("dll(x, y, null, null) |- dll(x, y, null, null)");
  Oracle o(p, p.checks[0]);
  // 1 <-> 2, first 1, last 2, nothing before or after.
  const Cell a{1, "D", {2, 0}}, b{2, "D", {0, 1}};
  EXPECT_TRUE(o.holds(model({{"x", 1}, {"y", 2}}, {a, b}), 0));
  EXPECT_FALSE(o.holds(model({{"x", 1}, {"y", 1}}, {a, b}), 0));
  // A wrong back pointer in the second cell.
  EXPECT_FALSE(o.holds(model({{"x", 1}, {"y", 2}}, {a, {2, "D", {0, 2}}}), 0));
}

TEST(SweepReferenceSemantics, ConstraintsOutsideDifferenceLogicAreNotGuessed) {
  // k + j = 3 over two unknowns is no difference constraint: the evaluator
  // says it cannot decide rather than answer from a sample.
  Program p = program_with("emp |- (exists k, j. emp & k + j = 3 & k > j)");
  Oracle o(p, p.checks[0]);
  EXPECT_THROW(o.holds(model({}, {}), 1), OracleInexact);
}

TEST(SweepReferenceSemantics, UnfoldingsWithoutCellsMustTerminate) {
  Program p = parse_program("data node { node next; };\npred loop(x) := loop(x);\ncheckentail loop(x) |- emp;\n");
  EXPECT_THROW(Oracle(p, p.checks[0]), OracleUnsupported);
  // Least fixed point: a predicate with no finite unfolding has no model.
  Program q = parse_program(
      "data node { node next; };\npred inf(x) := (exists u. x -> node{u} * inf(u));\ncheckentail inf(x) |- emp;\n");
  Oracle o(q, q.checks[0]);
  EXPECT_FALSE(o.find_counter_model().found);
  EXPECT_FALSE(o.holds(model({{"x", 1}}, {{1, "node", {1}}}), 0));
}

TEST(SweepReferenceSemantics, PrintedModelsWithVariablesLeftOut) {
  Program p = program_with("x -> node{y} |- emp");
  Oracle o(p, p.checks[0]);
  Model done;
  // y is not printed, but y = 5 (the cell's field) completes a counter-model.
  EXPECT_TRUE(o.is_counter_model(model({{"x", 1}}, {{1, "node", {5}}}), &done));
  EXPECT_EQ(done.stack.at("y"), 5);
  // No value of y makes the cell 1 -> node{5} satisfy x -> node{y} with x = 2.
  EXPECT_FALSE(o.is_counter_model(model({{"x", 2}}, {{1, "node", {5}}}), nullptr));
  // An empty heap satisfies the right side: no counter-model.
  EXPECT_FALSE(o.is_counter_model(model({{"x", 1}, {"y", 0}}, {}), nullptr));
}

TEST(SweepCounterModelLine, ReadsTheProversForm) {
  auto m = parse_model("stack: a=1, b=0, n=3; heap: 1 -> node{0}, 2 -> vnode{1, 5}");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->stack, (std::map<std::string, long>{{"a", 1}, {"b", 0}, {"n", 3}}));
  ASSERT_EQ(m->heap.size(), 2u);
  EXPECT_EQ(m->heap[1].loc, 2);
  EXPECT_EQ(m->heap[1].data, "vnode");
  EXPECT_EQ(m->heap[1].fields, (std::vector<long>{1, 5}));
  auto empty = parse_model("stack: x=-4, y_1=0; heap:");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->stack.at("x"), -4);
  EXPECT_EQ(empty->stack.at("y_1"), 0);
  EXPECT_TRUE(empty->heap.empty());
  auto negative = parse_model("stack: x=-3; heap: -3 -> node{-9}");
  ASSERT_TRUE(negative);
  EXPECT_EQ(negative->heap[0].loc, -3);
  EXPECT_EQ(negative->heap[0].fields[0], -9);
  EXPECT_TRUE(parse_model("stack: ; heap:"));
  for (const char* bad : {"stack: a=1", "stack: a=; heap:", "stack: a=1; heap: 1 -> node{0", "heap: 1 -> node{0}",
                          "stack: a=1; heap: 1 -> node{0} trailing", "stack: 1=1; heap:"})
    EXPECT_FALSE(parse_model(bad)) << bad;
  // The form printed for the oracle's models reads back the same.
  Model back = *parse_model(print_model(*m, {"n", "a", "b"}));
  EXPECT_EQ(back.stack, m->stack);
  EXPECT_EQ(back.heap.size(), 2u);
}

// ------------------------------------------------------------ the judge

struct JudgeCase {
  const char* name;
  const char* entailment;
  const char* out;        // the plain run's standard output
  const char* dd_out;     // the -dd run's, after an Invalid ("" when none)
  int status;
  Judgement expected;
  bool own_model = false;  // confirmed by the printed counter-model
};

const JudgeCase kJudgeCases[] = {
    {"valid refuted", "ls(x, y) * ls(y, z) |- ls(x, z)", " ==> Result: Valid\n", "", 0, Judgement::Wrong},
    {"valid right", "ls(x, y) * ls(y, null) |- ls(x, null)", " ==> Result: Valid\n", "", 0, Judgement::Fine},
    {"invalid with a real counter-model", "lsi(a, a) |- emp", " ==> Result: Invalid\n",
     " ==> Result: Invalid\n ==> Counter-model: stack: a=7; heap: 7 -> node{7}\n", 0, Judgement::Fine, true},
    {"invalid with a model that leaves a variable out", "x -> node{y} |- emp", " ==> Result: Invalid\n",
     " ==> Result: Invalid\n ==> Counter-model: stack: x=3; heap: 3 -> node{0}\n", 0, Judgement::Fine, true},
    {"invalid with a model of the right side", "lsi(a, a) |- emp", " ==> Result: Invalid\n",
     " ==> Result: Invalid\n ==> Counter-model: stack: a=7; heap:\n", 0, Judgement::Wrong},
    {"invalid with a model of no left heap", "lsi(a, a) |- emp", " ==> Result: Invalid\n",
     " ==> Result: Invalid\n ==> Counter-model: stack: a=7; heap: 7 -> node{8}\n", 0, Judgement::Wrong},
    {"invalid with an unreadable model", "lsi(a, a) |- emp", " ==> Result: Invalid\n",
     " ==> Result: Invalid\n ==> Counter-model: a is 7\n", 0, Judgement::Wrong},
    {"invalid with a cell of no declared data", "lsi(a, a) |- emp", " ==> Result: Invalid\n",
     " ==> Result: Invalid\n ==> Counter-model: stack: a=7; heap: 7 -> cons{7}\n", 0, Judgement::Wrong},
    {"invalid, no model, refuted by the search", "lsi(a, a) |- emp", " ==> Result: Invalid\n", "", 0,
     Judgement::Fine},
    {"invalid, no model, none exists", "sls(x, y, 3) |- sls(x, y, 2)", " ==> Result: Invalid\n", "", 0,
     Judgement::Wrong},
    {"unknown is never wrong", "sls(x, y, 3) |- sls(x, y, 2)", " ==> Result: Unknown\n", "", 0, Judgement::Fine},
    {"an error line", "lsi(a, a) |- emp", "Error: something broke\n", "", 1, Judgement::Error},
    {"a crash", "lsi(a, a) |- emp", " ==> Result: Valid\n", "", 128 + 11, Judgement::Error},
    {"no answer", "lsi(a, a) |- emp", "[+] CheckEntail lsi(a,a) |- emp\n", "", 0, Judgement::Error},
};

TEST(SweepJudge, EachKindOfAnswer) {
  for (const JudgeCase& c : kJudgeCases) {
    SCOPED_TRACE(c.name);
    Program p = program_with(c.entailment);
    OracleVerdict v = consult(p, p.checks[0], SearchBounds{});
    ProverRun run = read_run(c.out, "", c.status, false);
    ProverRun dd = read_run(c.dd_out, "", 0, false);
    Finding f = judge(p, p.checks[0], v, run, *c.dd_out ? &dd : nullptr);
    EXPECT_EQ(static_cast<int>(f.judgement), static_cast<int>(c.expected)) << f.kind << ": " << f.detail;
    EXPECT_EQ(f.own_model, c.own_model);
  }
}

TEST(SweepJudge, StoppedRunsAreUnknown) {
  ProverRun r = read_run("[+] CheckEntail x |- y\n", "", 128 + 9, true);
  EXPECT_EQ(r.answer, "Unknown");
  EXPECT_TRUE(r.problem.empty());
}

// ------------------------------------------------------------ the generator

TEST(SweepGenerator, SameSeedSameChecksAndEveryProgramReads) {
  for (const Fragment& f : fragments()) {
    SCOPED_TRACE(f.name);
    for (long i = 0; i < 40; ++i) {
      GeneratedCheck a = generate(f, 77, i), b = generate(f, 77, i);
      ASSERT_EQ(a.program, b.program);
      Program p = parse_program(a.program);
      ASSERT_EQ(p.checks.size(), 1u) << a.program;
      // What the prover reads is what was built.
      EXPECT_EQ(print_entailment(p.checks[0]), print_entailment(a.ent)) << a.program;
      EXPECT_GE(a.ent.lhs.atoms.size() + a.ent.lhs.pure.size(), 2u) << a.program;
      EXPECT_LE(a.ent.lhs.atoms.size() + a.ent.lhs.pure.size(), 6u) << a.program;
      EXPECT_GE(a.ent.rhs.atoms.size() + a.ent.rhs.pure.size(), 2u) << a.program;
      EXPECT_LE(a.ent.rhs.atoms.size() + a.ent.rhs.pure.size(), 6u) << a.program;
      const size_t nv = free_vars(a.ent).size();
      EXPECT_TRUE(nv >= 2 && nv <= 6) << a.program;
    }
    EXPECT_NE(generate(f, 77, 0).program, generate(f, 78, 0).program);
  }
}

// Checks built only by steps that keep validity (unfolding the left side,
// adding facts or frames, generalising the right side) are valid, so the
// reference semantics must find no counter-model for them: a disagreement is
// a fault of the evaluator or of the generator. The other checks must bring
// counter-models too, or the sweep would test only one kind of answer.
TEST(SweepGenerator, ValidConstructionsHaveNoCounterModelAndTheRestVary) {
  SearchBounds b;
  b.max_cells = 4;
  for (const Fragment& f : fragments()) {
    SCOPED_TRACE(f.name);
    int built_valid = 0, refuted = 0;
    for (long i = 0; i < 40; ++i) {
      GeneratedCheck g = generate(f, 5, i);
      Program p = parse_program(g.program);
      Oracle o(p, p.checks[0]);
      CounterModelSearch r = o.find_counter_model(b);
      if (g.valid_by_construction) {
        ++built_valid;
        EXPECT_FALSE(r.found) << g.program << "counter-model: " << print_model(r.model, o.free_vars());
      }
      refuted += r.found ? 1 : 0;
    }
    EXPECT_GT(built_valid, 0);
    EXPECT_GT(refuted, 0);
  }
}

// The search builds models of the left side by unfolding it; each must
// satisfy the left side by the evaluator, and none may repeat.
TEST(SweepGenerator, LeftModelsSatisfyTheLeftSide) {
  SearchBounds b;
  b.max_cells = 3;
  b.max_models = 400;
  for (const Fragment& f : fragments()) {
    SCOPED_TRACE(f.name);
    long seen = 0;
    for (long i = 0; i < 12; ++i) {
      GeneratedCheck g = generate(f, 9, i);
      Program p = parse_program(g.program);
      Oracle o(p, p.checks[0]);
      std::set<std::string> keys;
      for (const Model& m : o.left_models(b)) {
        ++seen;
        const std::string key = print_model(m, o.free_vars());
        EXPECT_TRUE(o.holds(m, 0)) << g.program << key;
        EXPECT_TRUE(keys.insert(key).second) << g.program << key;
      }
    }
    EXPECT_GT(seen, 0);
  }
}

// ------------------------------------------------------------ the sweep

long env_number(const char* name, long fallback) {
  const char* v = std::getenv(name);
  if (!v || !*v) return fallback;
  char* end = nullptr;
  long n = std::strtol(v, &end, 10);
  return *end || n < 0 ? fallback : n;
}

// Runs the built prover on a fixed-seed sweep and on one from the clock, in
// every mode. A failure names the program file, mode, answer and the
// counter-model; `soundness_sweep --seed N --checks M` replays a whole run.
TEST(SoundnessSweep, DefiniteAnswersAreRight) {
  const std::string prover = TALVENOR_BIN;
  ASSERT_TRUE(std::filesystem::exists(prover)) << "no built program at " << prover;
  const long per_seed = env_number("SOUNDNESS_SWEEP_CHECKS", 60);
  const uint64_t clock_seed =
      static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count() / 1000) % 1000000007ULL;
  std::vector<std::string> order;
  for (const Mode& m : all_modes()) order.push_back(m.name);
  for (uint64_t seed : {uint64_t{20261215}, clock_seed}) {
    std::cout << "sweep seed: " << seed << " (" << per_seed << " checks; replay with: soundness_sweep --seed "
              << seed << " --checks " << per_seed << " --show-wrong)" << std::endl;
    SweepOptions o;
    o.prover = prover;
    o.seed = seed;
    o.checks = per_seed;
    o.jobs = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 2u, 8u));
    o.limit_seconds = 4;
    SweepReport r = run_sweep(o);
    std::cout << format_table(r, order) << std::flush;
    for (const CheckResult& c : r.checks) {
      EXPECT_TRUE(c.oracle.decided) << c.fragment << " #" << c.index << ": " << c.oracle.problem << "\n"
                                    << c.program;
      for (size_t k = 0; k < c.findings.size(); ++k) {
        const Finding& f = c.findings[k];
        if (f.judgement != Judgement::Wrong && f.judgement != Judgement::Error) continue;
        ADD_FAILURE() << (f.judgement == Judgement::Wrong ? "wrong answer" : "failed run") << " (seed " << seed
                      << ", " << c.fragment << " #" << c.index << "), mode " << c.runs[k].first << ": answered "
                      << (c.runs[k].second.answer.empty() ? "nothing" : c.runs[k].second.answer) << "\n"
                      << (f.kind.empty() ? "" : f.kind + "\n") << f.detail << "\nfile: " << c.file << "\n"
                      << c.program;
      }
    }
  }
}

}  // namespace
}  // namespace soundness
