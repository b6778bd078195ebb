// The soundness sweep: first the reference semantics itself, against
// entailments whose answers are argued by hand below, then the generator and
// the judge, and last a bounded sweep of the built prover, which fails on any
// definite answer that the reference semantics refutes and on any failed run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <functional>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <set>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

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

Model model(const std::map<std::string, long>& stack, std::vector<Cell> heap) {
  Model m;
  for (const auto& [n, v] : stack) m.stack[n] = v;
  m.heap = std::move(heap);
  return m;
}

long as_long(Int v) { return static_cast<long>(v); }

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
  EXPECT_TRUE(r.model.stack.at("x") == r.model.stack.at("z"));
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
  EXPECT_EQ(as_long(done.stack.at("y")), 5);
  // No value of y makes the cell 1 -> node{5} satisfy x -> node{y} with x = 2.
  EXPECT_FALSE(o.is_counter_model(model({{"x", 2}}, {{1, "node", {5}}}), nullptr));
  // An empty heap satisfies the right side: no counter-model.
  EXPECT_FALSE(o.is_counter_model(model({{"x", 1}, {"y", 0}}, {}), nullptr));
}

// K = 2^62 - 1, the largest literal; 3K = 13835058055282163709 lies past
// 2^63, and wraps in 64 bits to -4611686018427387907 = 0 - K - 4. Each answer
// is that of the integers, never of the wrapped sum.
const Argued kBigArgued[] = {
    {"emp & n = 4611686018427387903 + 4611686018427387903 + 4611686018427387903 |- emp & n > 0", true,
     "3K is positive"},
    {"emp & n = 4611686018427387903 + 4611686018427387903 + 4611686018427387903"
     " |- emp & n != 0 - 4611686018427387903 - 4",
     true, "3K and -K - 4 differ as integers, though not in 64 bits"},
    {"emp & n = 4611686018427387903 + 4611686018427387903 + 4611686018427387903"
     " |- emp & n = 0 - 4611686018427387903 - 4",
     false, "n = 3K, which is not -K - 4"},
    {"x -> vnode{null, 4611686018427387903 + 4611686018427387903 + 4611686018427387903}"
     " |- (exists v. x -> vnode{null, v} & v > 4611686018427387903 + 4611686018427387903)",
     true, "v = 3K > 2K"},
    {"emp & n >= 4611686018427387903 + 4611686018427387903 & m >= 4611686018427387903 + 4611686018427387903"
     " |- emp & n + m >= 4611686018427387903 + 4611686018427387903 + 4611686018427387903 + 4611686018427387903",
     true, "the sum of the bounds"},
    {"emp & n >= 4611686018427387903 + 4611686018427387903 & m >= 4611686018427387903 + 4611686018427387903"
     " |- emp & n + m > 4611686018427387903 + 4611686018427387903 + 4611686018427387903 + 4611686018427387903",
     false, "n = m = 2K: the sum is 4K exactly"},
};

TEST(SweepReferenceSemantics, IntegersDoNotWrap) {
  for (const Argued& c : kBigArgued) {
    SCOPED_TRACE(std::string(c.entailment) + "  (" + c.why + ")");
    Program p = program_with(c.entailment);
    Oracle o(p, p.checks[0]);
    CounterModelSearch r = o.find_counter_model();
    EXPECT_EQ(r.found, !c.valid) << print_model(r.model, o.free_vars());
    if (r.found) {
      EXPECT_TRUE(o.holds(r.model, 0));
      EXPECT_FALSE(o.holds(r.model, 1));
    }
  }
  // The counter-model of the last case holds values past 64 bits, and the
  // wrapped model a 64-bit prover would print satisfies nothing.
  Program p = program_with("emp & n = 4611686018427387903 + 4611686018427387903 + 4611686018427387903 |- emp & n < 0");
  Oracle o(p, p.checks[0]);
  CounterModelSearch r = o.find_counter_model();
  ASSERT_TRUE(r.found);
  EXPECT_EQ(to_string(r.model.stack.at("n")), "13835058055282163709");
  EXPECT_FALSE(o.is_counter_model(*parse_model("stack: n=-4611686018427387907; heap:"), nullptr));
}

TEST(SweepReferenceSemantics, IntegerTextIsExact) {
  const Int max = ~(Int{1} << 127);
  const Int min = -max - 1;
  for (Int v : {Int{0}, Int{-1}, Int{9223372036854775807L}, (Int{1} << 63), -(Int{1} << 63) - 1, max, min}) {
    const std::string t = to_string(v);
    ASSERT_TRUE(parse_int(t)) << t;
    EXPECT_TRUE(*parse_int(t) == v) << t;
  }
  EXPECT_EQ(to_string(min), "-170141183460469231731687303715884105728");
  EXPECT_FALSE(parse_int("170141183460469231731687303715884105728"));  // 2^127
  EXPECT_FALSE(parse_int("-"));
  EXPECT_FALSE(parse_int("12a"));
}

TEST(SweepLogic, LemmasReadAndPrintBack) {
  Program p = parse_program(std::string(kDecls) +
                            "lemma L1: ls(x, y) * ls(y, null) |- ls(x, null);\n"
                            "lemma G: sls(r, s, a) & a >= b & r != null |- (exists w. sls(r, s, w) & w >= b);\n"
                            "checkentail ls(a, b) |- ls(a, b);\n");
  ASSERT_EQ(p.lemmas.size(), 2u);
  EXPECT_EQ(p.checks.size(), 1u);
  EXPECT_EQ(p.lemmas[0].name, "L1");
  EXPECT_EQ(print(p.lemmas[1]), "lemma G: sls(r, s, a) & a >= b & r != null |- (exists w. sls(r, s, w) & w >= b);");
  Program q = parse_program(print_program(p));
  ASSERT_EQ(q.lemmas.size(), 2u);
  EXPECT_EQ(print(q.lemmas[1]), print(p.lemmas[1]));
}

TEST(SweepCounterModelLine, ReadsTheProversForm) {
  auto m = parse_model("stack: a=1, b=0, n=3; heap: 1 -> node{0}, 2 -> vnode{1, 5}");
  ASSERT_TRUE(m);
  EXPECT_TRUE(m->stack == (std::map<std::string, Int>{{"a", 1}, {"b", 0}, {"n", 3}}));
  ASSERT_EQ(m->heap.size(), 2u);
  EXPECT_EQ(as_long(m->heap[1].loc), 2);
  EXPECT_EQ(m->heap[1].data, "vnode");
  EXPECT_TRUE(m->heap[1].fields == (std::vector<Int>{1, 5}));
  auto empty = parse_model("stack: x=-4, y_1=0; heap:");
  ASSERT_TRUE(empty);
  EXPECT_EQ(as_long(empty->stack.at("x")), -4);
  EXPECT_EQ(as_long(empty->stack.at("y_1")), 0);
  EXPECT_TRUE(empty->heap.empty());
  auto negative = parse_model("stack: x=-3; heap: -3 -> node{-9}");
  ASSERT_TRUE(negative);
  EXPECT_EQ(as_long(negative->heap[0].loc), -3);
  EXPECT_EQ(as_long(negative->heap[0].fields[0]), -9);
  // Values past 64 bits read exactly: 2^63 + 1 and -(2^64).
  auto big = parse_model("stack: n=9223372036854775809, m=-18446744073709551616; heap:");
  ASSERT_TRUE(big);
  EXPECT_TRUE(big->stack.at("n") == (Int{1} << 63) + 1);
  EXPECT_TRUE(big->stack.at("m") == -(Int{1} << 64));
  EXPECT_EQ(to_string(big->stack.at("m")), "-18446744073709551616");
  EXPECT_TRUE(parse_model("stack: ; heap:"));
  for (const char* bad : {"stack: a=1", "stack: a=; heap:", "stack: a=1; heap: 1 -> node{0", "heap: 1 -> node{0}",
                          "stack: a=1; heap: 1 -> node{0} trailing", "stack: 1=1; heap:"})
    EXPECT_FALSE(parse_model(bad)) << bad;
  // The form printed for the oracle's models reads back the same.
  Model back = *parse_model(print_model(*m, {"n", "a", "b"}));
  EXPECT_TRUE(back.stack == m->stack);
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

// A program of three checks: each answer belongs to the block its
// "[+] CheckEntail" line opens, counter-models included.
TEST(SweepJudge, AnswersOfSeveralChecks) {
  const std::string three =
      "[+] CheckEntail a |- b\n\n ==> Time: 0.1 (s)\n\n ==> Result: Valid\n\n"
      "[+] CheckEntail c |- d\n ==> Result: Invalid\n ==> Counter-model: stack: x=1; heap:\n"
      "[+] CheckEntail e |- f\n ==> Result: Unknown\n";
  std::vector<ProverRun> rs = read_runs(three, "", 0, false, 3);
  ASSERT_EQ(rs.size(), 3u);
  EXPECT_EQ(rs[0].answer, "Valid");
  EXPECT_FALSE(rs[0].model_line);
  EXPECT_EQ(rs[1].answer, "Invalid");
  EXPECT_EQ(rs[1].model_line.value_or(""), "stack: x=1; heap:");
  EXPECT_EQ(rs[2].answer, "Unknown");
  for (const ProverRun& r : rs) EXPECT_TRUE(r.problem.empty()) << r.problem;

  const std::string two = "[+] CheckEntail a |- b\n ==> Result: Valid\n[+] CheckEntail c |- d\n ==> Result: Invalid\n";
  // Stopped in the third: the first two keep their answers.
  rs = read_runs(two + "[+] CheckEntail e |- f\n", "", 128 + 9, true, 3);
  EXPECT_EQ(rs[0].answer, "Valid");
  EXPECT_EQ(rs[1].answer, "Invalid");
  EXPECT_EQ(rs[2].answer, "Unknown");
  EXPECT_TRUE(rs[2].problem.empty());
  // A fatal error after two answers: the third has the error, not an answer.
  rs = read_runs(two, "Error: type error: shadowing variable y_1 must be renamed\n", 1, false, 3);
  EXPECT_TRUE(rs[0].problem.empty());
  EXPECT_TRUE(rs[1].problem.empty());
  EXPECT_NE(rs[2].problem.find("shadowing"), std::string::npos);
  // A crash after every check answered lands on the last one.
  rs = read_runs(two, "", 128 + 11, false, 2);
  EXPECT_TRUE(rs[0].problem.empty());
  EXPECT_NE(rs[1].problem.find("signal 11"), std::string::npos);
  // More answers than checks is a failed run.
  rs = read_runs(two, "", 0, false, 1);
  EXPECT_FALSE(rs[0].problem.empty());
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

// Every lemma of a fragment is valid: no counter-model with heaps of up to
// six cells (the sweep confirms them again, up to its own bound, before it
// runs). An invalid one is refused.
TEST(SweepGenerator, LemmasAreValid) {
  SearchBounds b;
  b.max_cells = 6;
  b.max_models = 400000;
  b.max_candidates = 20000000;
  long lemmas = 0;
  for (const Fragment& f : fragments())
    for (const Lemma& l : f.lemmas) {
      SCOPED_TRACE(f.name + ": " + print(l));
      ++lemmas;
      OracleVerdict v = consult(f.prog, l.ent, b);
      ASSERT_TRUE(v.decided) << v.problem;
      EXPECT_FALSE(v.search.found) << print_model(v.search.model, free_vars(l.ent));
      EXPECT_GT(v.search.models_tried, 0) << "the left side has no model: the lemma says nothing";
    }
  EXPECT_GT(lemmas, 0);
  std::vector<const Fragment*> all;
  for (const Fragment& f : fragments()) all.push_back(&f);
  EXPECT_NO_THROW(confirm_lemmas(all, SearchBounds{}));
  Fragment bad = *find_fragment("lemma-ls");
  bad.lemmas.push_back({"Bad", parse_program("checkentail lsn(x, y, n) & n >= 0 |- ls(x, y);").checks[0]});
  EXPECT_THROW(confirm_lemmas({&bad}, SearchBounds{}), std::runtime_error);
}

TEST(SweepGenerator, ProgramsHoldSeveralChecksAndTheLemmas) {
  for (const char* name : {"ls", "lemma-val", "bigint"}) {
    const Fragment& f = *find_fragment(name);
    SCOPED_TRACE(name);
    GeneratedProgram gp = generate_program(f, 31, 6, 3);
    Program p = parse_program(gp.program);
    ASSERT_EQ(p.checks.size(), 3u);
    EXPECT_EQ(p.lemmas.size(), f.lemmas.size());
    for (int k = 0; k < 3; ++k) {
      // The same checks as those generated one by one.
      GeneratedCheck g = generate(f, 31, 6 + k);
      EXPECT_EQ(gp.checks[static_cast<size_t>(k)].index, 6 + k);
      EXPECT_EQ(print_entailment(p.checks[static_cast<size_t>(k)]), print_entailment(g.ent));
    }
  }
}

namespace {

bool has_minted_shape(const std::string& n) {
  const size_t u = n.rfind('_');
  return u != std::string::npos && u > 0 && u + 1 < n.size() &&
         std::all_of(n.begin() + static_cast<long>(u) + 1, n.end(), [](char c) { return std::isdigit(c); });
}

void collect_terms(const Term& t, std::set<std::string>& out) {
  if (t.kind == Term::Kind::Var) out.insert(t.name);
  for (const Term& k : t.kids) collect_terms(k, out);
}

// The side with its existentials written "#" and its free variables renamed
// by `m`, as a sorted list of atoms and a sorted list of pure conjuncts:
// what reordering and a consistent renaming must keep.
std::string shape(const Formula& f, const std::map<std::string, std::string>& m) {
  std::map<std::string, std::string> r = m;
  for (const std::string& v : f.exists) r[v] = "#";
  std::function<Term(const Term&)> go = [&](const Term& t) {
    if (t.kind == Term::Kind::Var) return Term::var(r.count(t.name) ? r.at(t.name) : "?" + t.name);
    Term c = t;
    for (Term& k : c.kids) k = go(k);
    return c;
  };
  std::vector<std::string> atoms, pure;
  for (const Atom& a : f.atoms) {
    Atom b = a;
    for (Term& t : b.args) t = go(t);
    atoms.push_back(print(b));
  }
  for (const PureAtom& p : f.pure) pure.push_back(print(PureAtom{go(p.lhs), p.rel, go(p.rhs)}));
  std::sort(atoms.begin(), atoms.end());
  std::sort(pure.begin(), pure.end());
  std::string s = std::to_string(f.exists.size()) + " exists:";
  for (const std::string& a : atoms) s += " " + a;
  for (const std::string& p : pure) s += " & " + p;
  return s;
}

}  // namespace

// A variant is the original up to names and order: each free variable gets
// one new name on both sides (no two the same), no existential takes a name
// free on its own side, the atoms and conjuncts are the same up to order, the
// program reads back to the same checks, and the reference semantics gives
// the same verdict.
TEST(SweepGenerator, VariantsRenameConsistentlyWithoutCapture) {
  SearchBounds b;
  b.max_cells = 3;
  b.max_models = 3000;
  long shadowing = 0;
  for (const char* name : {"ls", "dll", "lsn-names", "sls", "lemma-val", "lemma-ls", "bigint", "tree-names",
                           "ls-long", "lemma-ls-outer"}) {
    const Fragment& f = *find_fragment(name);
    for (long first : {0L, 3L, 6L, 9L}) {
      GeneratedProgram gp = generate_program(f, 13, first, 3);
      std::vector<Entailment> orig;
      for (const GeneratedCheck& g : gp.checks) orig.push_back(g.ent);
      for (VariantStyle st : {VariantStyle::Minted, VariantStyle::Bound, VariantStyle::Shuffled, VariantStyle::Added,
                              VariantStyle::MintedAdded}) {
        SCOPED_TRACE(std::string(name) + " from " + std::to_string(first) + ", " + style_name(st));
        Variant v = make_variant(f, orig, st, 99 + static_cast<uint64_t>(first));
        Program p = parse_program(v.program);
        ASSERT_EQ(p.checks.size(), orig.size());
        ASSERT_EQ(p.lemmas.size(), f.lemmas.size());
        std::vector<size_t> sorted = v.order;
        std::sort(sorted.begin(), sorted.end());
        for (size_t k = 0; k < sorted.size(); ++k) ASSERT_EQ(sorted[k], k);
        for (size_t k = 0; k < orig.size(); ++k) {
          const Entailment& e = orig[k];
          const Entailment& r = v.checks[k];
          SCOPED_TRACE(print_entailment(e) + "  ~>  " + print_entailment(r));
          EXPECT_EQ(print_entailment(p.checks[k]), print_entailment(v.checks[v.order[k]]));
          const auto& m = v.renamings[k];
          std::set<std::string> images;
          for (const std::string& x : free_vars(e)) {
            ASSERT_TRUE(m.count(x));
            images.insert(m.at(x));
            if (st == VariantStyle::Minted || st == VariantStyle::MintedAdded) {
              EXPECT_TRUE(has_minted_shape(m.at(x))) << m.at(x);
            }
            if (st == VariantStyle::Shuffled || st == VariantStyle::Added) {
              EXPECT_EQ(m.at(x), x);
            }
          }
          EXPECT_EQ(images.size(), free_vars(e).size()) << "two variables got one name";
          const Formula* os[2] = {&e.lhs, &e.rhs};
          const Formula* rs[2] = {&r.lhs, &r.rhs};
          const TypeInfo ti = infer_types(f.prog, &r);
          for (int s2 = 0; s2 < 2; ++s2) {
            std::set<std::string> want, got;
            for (const std::string& x : free_vars(*os[s2])) want.insert(m.at(x));
            for (const std::string& x : free_vars(*rs[s2])) got.insert(x);
            EXPECT_EQ(got, want) << "free variables of side " << s2;
            for (const std::string& x : rs[s2]->exists) EXPECT_FALSE(want.count(x)) << x << " captured";
            std::set<std::string> bound(rs[s2]->exists.begin(), rs[s2]->exists.end());
            EXPECT_EQ(bound.size(), rs[s2]->exists.size());
            // With the renaming undone, the same atoms and conjuncts.
            std::map<std::string, std::string> id, back;
            for (const auto& [from, to] : m) {
              id[from] = from;
              back[to] = from;
            }
            EXPECT_EQ(shape(*rs[s2], back), shape(*os[s2], id));
            // The prover types a name once per check: a quantifier over a
            // name free on the other side must keep that name's type.
            const std::vector<std::string> other = free_vars(*rs[1 - s2]);
            const auto& ex_types = s2 == 0 ? ti.lhs_exists : ti.rhs_exists;
            for (const std::string& x : rs[s2]->exists)
              if (std::count(other.begin(), other.end(), x) > 0) {
                ++shadowing;
                EXPECT_EQ(ex_types.at(x), ti.free.at(x)) << x << " shadows a name of another type";
              }
          }
          Program po = f.prog, pr = f.prog;
          OracleVerdict a = consult(po, e, b), c = consult(pr, r, b);
          EXPECT_EQ(a.decided, c.decided);
          if (!a.search.budget_hit && !c.search.budget_hit) {
            EXPECT_EQ(a.search.found, c.search.found);
          }
        }
      }
    }
  }
  EXPECT_GT(shadowing, 0) << "no variant shadows a name free on the other side";
}

// A shadowing existential stays a different variable under every renaming.
TEST(SweepGenerator, VariantsKeepShadowingMeaning) {
  const Fragment& f = *find_fragment("ls");
  // Both valid: the bound u (y) is the free u (y) of the left side, or not.
  const std::vector<Entailment> es =
      parse_program("data node { node next; };\n"
                    "checkentail u -> node{y} * y -> node{null} |- (exists u. ls(u, null));\n"
                    "checkentail u -> node{y} * y -> node{null} |- (exists y. u -> node{y} * ls(y, null));\n")
          .checks;
  for (uint64_t seed = 0; seed < 30; ++seed)
    for (VariantStyle st : {VariantStyle::Minted, VariantStyle::Bound}) {
      Variant v = make_variant(f, es, st, seed);
      for (const Entailment& r : v.checks) {
        SCOPED_TRACE(print_entailment(r));
        Program p = f.prog;
        EXPECT_FALSE(consult(p, r, SearchBounds{}).search.found);
      }
    }
}

// Bigint programs write no literal past 2^62 - 1 (the prover reads none), yet
// some of their sums pass 2^63.
TEST(SweepGenerator, LargeConstantsStayLiteralsAndSumPast2To63) {
  const Fragment& f = *find_fragment("bigint");
  std::function<Int(const Term&)> ground = [&](const Term& t) -> Int {
    switch (t.kind) {
      case Term::Kind::Num: return t.num;
      case Term::Kind::Add: return ground(t.kids[0]) + ground(t.kids[1]);
      case Term::Kind::Sub: return ground(t.kids[0]) - ground(t.kids[1]);
      default: throw std::invalid_argument("not ground");
    }
  };
  std::function<void(const Term&, std::vector<const Term*>&)> subterms = [&](const Term& t, std::vector<const Term*>& out) {
    out.push_back(&t);
    for (const Term& k : t.kids) subterms(k, out);
  };
  long past = 0;
  for (long i = 0; i < 60; ++i) {
    GeneratedCheck g = generate(f, 3, i);
    Program p = parse_program(g.program);
    std::vector<const Term*> ts;
    for (const Formula* side : {&p.checks[0].lhs, &p.checks[0].rhs}) {
      for (const Atom& a : side->atoms)
        for (const Term& t : a.args) subterms(t, ts);
      for (const PureAtom& q : side->pure) {
        subterms(q.lhs, ts);
        subterms(q.rhs, ts);
      }
    }
    for (const Term* t : ts) {
      if (t->kind == Term::Kind::Num) {
        EXPECT_LE(t->num, 4611686018427387903L) << g.program;
      }
      try {
        const Int v = ground(*t);
        if (v > (Int{1} << 63) || v < -(Int{1} << 63)) ++past;
      } catch (const std::invalid_argument&) {
      }
    }
  }
  EXPECT_GT(past, 0);
}

namespace {

// The number a name ends in when it is long: 16 digits or more, or written
// with leading zeros (x_007 is x_7 to a reader of numbers).
std::optional<Int> long_number(const std::string& n) {
  const size_t u = n.rfind('_');
  if (u == std::string::npos || !has_minted_shape(n)) return std::nullopt;
  const std::string d = n.substr(u + 1);
  if (d.size() < 16 && d[0] != '0') return std::nullopt;
  return parse_int(d);
}

bool in_band(Int v) { return v >= (Int{1} << 52) && v < (Int{1} << 63); }

bool small_minted(const std::string& n) { return has_minted_shape(n) && !long_number(n) && n.size() - n.rfind('_') <= 2; }

std::vector<std::string> bound_names(const Entailment& e) {
  std::vector<std::string> out = e.lhs.exists;
  out.insert(out.end(), e.rhs.exists.begin(), e.rhs.exists.end());
  return out;
}

// Runs the prover's type check alone (`-pt`) on a program text: exit status
// and output.
std::pair<int, std::string> type_check(const std::string& program, const std::string& path) {
  {
    std::ofstream f(path, std::ios::binary);
    f << program;
  }
  std::string out;
  FILE* p = ::popen((std::string(TALVENOR_BIN) + " -pt '" + path + "' 2>&1").c_str(), "r");
  if (!p) return {-1, "cannot start the prover"};
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int st = ::pclose(p);
  return {WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st), out};
}

}  // namespace

// The long-numbered kinds: every parameter and bound name of the
// definitions and every lemma variable ends in a long number, two unused
// predicates take one over a pointer and over an int, and the checks draw
// long and small minted-shaped names as free and as bound names, and write
// the names the prover would draw for what it unfolds or renames. The
// -outer kinds stay outside 2^52 .. 2^63 - 1, the -long ones reach into it.
TEST(SweepGenerator, LongNumbersStandInEveryPlace) {
  long kinds = 0;
  for (const Fragment& f : fragments()) {
    const bool outer = f.name.ends_with("-outer");
    if (!outer && !f.name.ends_with("-long")) continue;
    ++kinds;
    SCOPED_TRACE(f.name);
    bool band = false;
    auto note = [&](const std::string& n) {
      std::optional<Int> v = long_number(n);
      if (!v) return false;
      band = band || in_band(*v);
      if (outer) {
        EXPECT_FALSE(in_band(*v)) << n;
      }
      return true;
    };
    std::set<std::string> unused_types;
    for (const PredDef& d : f.prog.preds) {
      for (const Param& q : d.params) EXPECT_TRUE(note(q.name)) << d.name << ": " << q.name;
      for (const Formula& c : d.cases)
        for (const std::string& v : c.exists) EXPECT_TRUE(note(v)) << d.name << ": " << v;
      if (std::find(f.preds.begin(), f.preds.end(), d.name) == f.preds.end()) {
        ASSERT_EQ(d.params.size(), 1u) << d.name;
        unused_types.insert(f.types.params.at(d.name)[0] == "int" ? "int" : "pointer");
      }
    }
    EXPECT_EQ(unused_types, (std::set<std::string>{"int", "pointer"}));
    for (const Lemma& l : f.lemmas) {
      for (const std::string& v : free_vars(l.ent)) EXPECT_TRUE(note(v)) << l.name << ": " << v;
      for (const std::string& v : bound_names(l.ent)) EXPECT_TRUE(note(v)) << l.name << ": " << v;
    }
    long free_long = 0, free_small = 0, bound_long = 0, bound_small = 0, aimed = 0;
    for (long i = 0; i < 60; ++i) {
      GeneratedCheck g = generate(f, 21, i);
      for (const std::string& v : free_vars(g.ent)) {
        free_long += note(v);
        free_small += small_minted(v);
      }
      for (const std::string& v : bound_names(g.ent)) {
        bound_long += note(v);
        bound_small += small_minted(v);
      }
      aimed += g.how.find("minted free names") != std::string::npos ||
               g.how.find("beside its minted name") != std::string::npos ||
               g.how.find("lemma's existential a minted") != std::string::npos;
    }
    EXPECT_GT(free_long, 0);
    EXPECT_GT(free_small, 0);
    EXPECT_GT(bound_long, 0);
    EXPECT_GT(bound_small, 0);
    EXPECT_GT(aimed, 0);
    EXPECT_EQ(band, !outer);
  }
  EXPECT_EQ(kinds, 12);
}

// A check aimed at the prover's own names: the valid check it comes from
// names a witness where the near miss writes a free minted name. Argued by
// hand: with u_2 free, x's cell may point elsewhere; with the existential it
// is the unfolding of the left side.
TEST(SweepGenerator, NearMissesOfMintedNamesAreInvalid) {
  const Fragment& f = *find_fragment("ls-long");
  for (const char* e : {"ls(x, y) & x != y |- x -> node{u_2} * ls(u_2, y)",
                        "x -> node{y} * y -> node{null} |- (exists y. x -> node{y} * y_1 -> node{null})",
                        "u -> node{u} |- (exists u. u -> node{u_1})"}) {
    SCOPED_TRACE(e);
    Program p = parse_program(f.header + "checkentail " + e + ";\n");
    EXPECT_TRUE(consult(p, p.checks[0], SearchBounds{}).search.found);
  }
  long invalid = 0, aimed = 0;
  SearchBounds b;
  b.max_cells = 4;
  for (long i = 0; i < 80; ++i) {
    GeneratedCheck g = generate(f, 4, i);
    if (g.how.find("minted free names") == std::string::npos && g.how.find("beside its minted") == std::string::npos)
      continue;
    ++aimed;
    EXPECT_FALSE(g.valid_by_construction) << g.program;
    Program p = parse_program(g.program);
    invalid += consult(p, p.checks[0], b).search.found;
  }
  EXPECT_GT(aimed, 5);
  // Most are invalid: a free name is a witness only by chance.
  EXPECT_GT(invalid * 2, aimed);
}

// The added declaration: one predicate more, unused, over a long-numbered
// pointer or int, after the data it may mention; with Added alone the checks
// and lemmas are the original's, in the original's order. The prover reads
// and types every such program without complaint.
TEST(SweepGenerator, AddedDeclarationIsUnusedAndWellTyped) {
  ASSERT_TRUE(std::filesystem::exists(TALVENOR_BIN)) << "no built program at " << TALVENOR_BIN;
  const std::string dir = (std::filesystem::temp_directory_path() / ("added-decl-" + std::to_string(::getpid()))).string();
  std::filesystem::create_directories(dir);
  std::set<std::string> param_types;
  bool band = false, outside = false;
  for (const Fragment& f : fragments()) {
    for (uint64_t seed : {1u, 2u}) {
      GeneratedProgram gp = generate_program(f, 40 + seed, 0, 3);
      std::vector<Entailment> orig;
      for (const GeneratedCheck& g : gp.checks) orig.push_back(g.ent);
      for (VariantStyle st : {VariantStyle::Added, VariantStyle::MintedAdded}) {
        SCOPED_TRACE(f.name + ", " + style_name(st) + ", seed " + std::to_string(seed));
        Variant v = make_variant(f, orig, st, seed);
        ASSERT_FALSE(v.added.empty());
        Program p = parse_program(v.program);
        ASSERT_EQ(p.preds.size(), f.prog.preds.size() + 1) << v.program;
        const PredDef* added = nullptr;
        for (const PredDef& d : p.preds)
          if (!f.prog.pred(d.name)) added = &d;
        ASSERT_TRUE(added);
        ASSERT_EQ(added->params.size(), 1u);
        std::optional<Int> n = long_number(added->params[0].name);
        ASSERT_TRUE(n) << added->params[0].name;
        (in_band(*n) ? band : outside) = true;
        param_types.insert(infer_types(p).params.at(added->name)[0] == "int" ? "int" : "pointer");
        // Unused: no check, lemma or other predicate names it.
        const std::string commands = print_program(Program{{}, {}, p.lemmas, p.checks});
        EXPECT_EQ(commands.find(added->name + "("), std::string::npos) << commands;
        for (const PredDef& d : p.preds)
          if (&d != added) {
            EXPECT_EQ(print(d).find(added->name + "("), std::string::npos) << print(d);
          }
        EXPECT_GT(v.program.find(v.added), v.program.rfind("data ")) << v.program;
        if (st == VariantStyle::Added) {
          ASSERT_EQ(p.checks.size(), orig.size());
          for (size_t k = 0; k < orig.size(); ++k) EXPECT_EQ(print_entailment(p.checks[k]), print_entailment(orig[k]));
          ASSERT_EQ(p.lemmas.size(), f.lemmas.size());
          for (size_t k = 0; k < f.lemmas.size(); ++k) EXPECT_EQ(print(p.lemmas[k]), print(f.lemmas[k]));
        }
        auto [status, out] = type_check(v.program, dir + "/variant.ss");
        EXPECT_EQ(status, 0) << out << v.program;
        EXPECT_EQ(out.find("Error:"), std::string::npos) << out << v.program;
      }
    }
  }
  std::filesystem::remove_all(dir);
  EXPECT_EQ(param_types, (std::set<std::string>{"int", "pointer"}));
  EXPECT_TRUE(band);
  EXPECT_TRUE(outside);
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
// every mode, over the fragments of the first sweeps with one check per file.
// A failure names the program file, mode, answer and the counter-model;
// `soundness_sweep --seed N --checks M --per-file 1 --variants 0` replays a
// whole run.
void sweep_and_expect_right(const std::vector<std::string>& frags, int per_file, int variants, long per_seed) {
  const std::string prover = TALVENOR_BIN;
  ASSERT_TRUE(std::filesystem::exists(prover)) << "no built program at " << prover;
  const uint64_t clock_seed =
      static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count() / 1000) % 1000000007ULL;
  std::vector<std::string> order;
  for (const Mode& m : all_modes()) order.push_back(m.name);
  for (uint64_t seed : {uint64_t{20261215}, clock_seed}) {
    std::cout << "sweep seed: " << seed << " (" << per_seed << " checks; replay with: soundness_sweep --seed "
              << seed << " --checks " << per_seed << " --per-file " << per_file << " --variants " << variants
              << " --show-wrong)" << std::endl;
    SweepOptions o;
    o.prover = prover;
    o.seed = seed;
    o.checks = per_seed;
    o.fragments = frags;
    o.per_file = per_file;
    o.variants = variants;
    o.jobs = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 2u, 8u));
    o.limit_seconds = 4;
    SweepReport r = run_sweep(o);
    std::cout << format_table(r, order) << std::flush;
    for (const CheckResult& c : r.checks) {
      EXPECT_TRUE(c.oracle.decided) << c.fragment << " #" << c.index << ": " << c.oracle.problem << "\n"
                                    << c.program;
      for (const Outcome& out : c.outcomes) {
        const Finding& f = out.finding;
        if (f.judgement != Judgement::Wrong && f.judgement != Judgement::Error) continue;
        ADD_FAILURE() << (f.judgement == Judgement::Wrong ? "wrong answer" : "failed run") << " (seed " << seed
                      << ", " << c.fragment << " #" << c.index << "), mode " << out.mode << ", "
                      << c.versions[out.version].name << ": answered "
                      << (out.run.answer.empty() ? "nothing" : out.run.answer) << "\n"
                      << (f.kind.empty() ? "" : f.kind + "\n") << f.detail << "\nfile: "
                      << c.versions[out.version].file << "\n"
                      << c.versions[out.version].entailment;
      }
      for (const auto& [mode, said] : c.flips)
        ADD_FAILURE() << "answer flips (seed " << seed << ", " << c.fragment << " #" << c.index << "), mode " << mode
                      << ": " << said << "\n"
                      << c.entailment;
    }
  }
}

std::vector<std::string> first_fragments() {
  return {"ls", "lsi", "list", "evenodd", "tree", "nll", "dll", "lsn", "sls", "disj"};
}

TEST(SoundnessSweep, DefiniteAnswersAreRight) {
  sweep_and_expect_right(first_fragments(), 1, 0, env_number("SOUNDNESS_SWEEP_CHECKS", 60));
}

// Minted and shadowing names, lemmas with premises, constants past 2^63,
// several checks per file and the metamorphic variants: fresh names meeting
// the input's, a lemma's premise skipped after a case split and 64-bit sums
// each gave wrong answers here, and a renamed check a different answer.
bool long_numbered(const Fragment& f) { return f.name.ends_with("-long") || f.name.ends_with("-outer"); }

TEST(SoundnessSweep, NamesLemmasLargeIntegersAndFlips) {
  std::vector<std::string> frags;
  for (const Fragment& f : fragments())
    if (std::find(first_fragments().begin(), first_fragments().end(), f.name) == first_fragments().end() &&
        !long_numbered(f))
      frags.push_back(f.name);
  sweep_and_expect_right(frags, 3, 2, env_number("SOUNDNESS_SWEEP_CHECKS", 60));
}

// Names that end in long numbers (2^52, 2^63 - 1, 2^63, 25 digits, leading
// zeros) everywhere, checks that write the prover's own fresh names free,
// and the variant with an unused long-numbered declaration added: a counter
// of fresh names that goes back to zero past some number made the prover's
// names meet the input's, with wrong answers and flips.
TEST(SoundnessSweep, LongNumberedNamesAndAddedDeclarations) {
  std::vector<std::string> frags;
  for (const Fragment& f : fragments())
    if (long_numbered(f)) frags.push_back(f.name);
  sweep_and_expect_right(frags, 3, 3, env_number("SOUNDNESS_SWEEP_CHECKS", 60));
}

}  // namespace
}  // namespace soundness
