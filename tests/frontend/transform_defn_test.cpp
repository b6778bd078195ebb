// Facts and normalisation of predicate definitions, on programs read from
// source text and run through the whole front end.
#include "frontend/transform_defn.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/cast/defaults.h"
#include "core/cast/printers.h"
#include "core/cast/unfold.h"
#include "core/errors.h"
#include "core/globals.h"
#include "core/lib_print.h"
#include "frontend/iast_normalize.h"
#include "frontend/syntax/parser.h"
#include "frontend/transform.h"
#include "frontend/typeinfer.h"

namespace {

using cast::view_defn;

// The translated program, before any of the passes.
cast::program translated(const std::string& text) {
  // The message handler passed to the parser discards every report, and no global counter is reset
  // first; the checks below only compare names written in the source text.
  iast::program p = parser::parse_program("t.ss", text, [](const std::string&) {});
  return transform::trans_prog(typeinfer::infer_type_program(iast::normalize_prog(p)));
}

// Only normalize_prog fills in the facts these tests read, such as recursion type, direction,
// roots, minimum size and numbered cases; the raw translation leaves every case marked as a base
// case.
std::vector<view_defn> normalized(const std::string& text) {
  return transform::normalize_prog(translated(text)).prog_view_defns;
}

// The reference points into vds, so the vector must outlive every use of the result.
const view_defn& defn(const std::vector<view_defn>& vds, const std::string& name) {
  return cast::find_view_defn(vds, name);
}

// Each case is printed on its own line ending in a newline, so the expected strings below end in
// "\n" too.
std::string cases_text(const view_defn& vd) {
  std::string s;
  for (const auto& c : vd.vd_cases) s += cast::pr_view_defn_case(c) + "\n";
  return s;
}

std::string alloc_text(const view_defn& vd) {
  return cast::pr_alloc_exps(vd.vd_alloc);
}

std::string names(const std::vector<globals::var>& vs) {
  return cast::pr_vs(vs);
}

// Prefixed to most programs below so that "x -> node{y}" has a data type with one pointer field to
// check against.
const char* kData = "data node { node next; };\n";

// ---- recursion type and data names ------------------------------------------------

TEST(RecurType, EachKindAsTheUsesGiveIt) {
  // aux has no instance, ls calls only itself, even and odd call each other, mix calls aux and
  // itself, ind reaches recursion only through mix, ind2 only through ind, and plain only through
  // the non-recursive aux.
  auto vds = normalized(std::string(kData) + R"(
pred aux(x) := x -> node{null};
pred ls(x) := emp & x = null \/ (exists y. x -> node{y} * ls(y));
pred even(x) := emp & x = null \/ (exists y. x -> node{y} * odd(y));
pred odd(x) := (exists y. x -> node{y} * even(y));
pred mix(x) := aux(x) \/ (exists y. x -> node{y} * mix(y));
pred ind2(x) := ind(x);
pred ind(x) := mix(x);
pred plain(x) := aux(x);
)");
  struct row {
    const char* name;
    const char* want;
  };
  // Each row pairs a definition with its printed recursion type; the names inside the brackets are
  // the predicates the kind carries.
  for (const row& r : std::vector<row>{{"aux", "VrtNone"},
                                       {"ls", "VrtSelf"},
                                       {"mix", "VrtMix (aux, mix)"},
                                       {"ind", "VrtIndirect (aux, mix)"},
                                       {"ind2", "VrtIndirect (mix)"},
                                       {"plain", "VrtNone"}}) {
    EXPECT_EQ(cast::pr_view_recur(defn(vds, r.name).vd_recur_type), r.want) << r.name;
  }
  // The members of a component come in the graph library's order.
  for (const char* n : {"even", "odd"}) {
    // as returns null when the recursion type is of another kind, so the assert stops the loop
    // before m is dereferenced.
    const auto* m = cast::as<cast::VrtMutual>(defn(vds, n).vd_recur_type);
    ASSERT_NE(m, nullptr) << n;
    // Sorting makes the check independent of the order in which the component's members are
    // listed.
    std::vector<std::string> members = m->names;
    std::sort(members.begin(), members.end());
    EXPECT_EQ(members, (std::vector<std::string>{"even", "odd"})) << n;
  }
}

TEST(DataNames, GrowThroughTheNamesTheRecursionTypeCarries) {
  auto vds = normalized(R"(
data enode { onode next; };
data onode { enode next; };
data cell { cell next; };
pred even(x) := emp & x = null \/ (exists y. x -> enode{y} * odd(y));
pred odd(x) := (exists y. x -> onode{y} * even(y));
pred top(x, c) := c -> cell{null} * even(x);
)");
  // Each member of the mutual pair lists its partner's data type first and its own last: even
  // addresses enode directly and reaches onode through odd.
  EXPECT_EQ(lib::pr_ss(defn(vds, "even").vd_data_names), "[onode, enode]");
  EXPECT_EQ(lib::pr_ss(defn(vds, "odd").vd_data_names), "[enode, onode]");
  // Indirect through even: even's names first, its own last.
  EXPECT_EQ(cast::pr_view_recur(defn(vds, "top").vd_recur_type), "VrtIndirect (odd)");
  EXPECT_EQ(lib::pr_ss(defn(vds, "top").vd_data_names), "[enode, onode, cell]");
}

// ---- recursion direction, null termination, roots, inductive variables -------------

TEST(RecurDirection, HeadTailMidNoneAndNullTermination) {
  // Definitions chosen so that each direction appears once: ls recurses from the addressed root,
  // lsr builds its recursive instance before the cell, md recurses on unchanged parameters beside
  // an unrelated cell, and aux has no recursion.
  auto vds = normalized(std::string(kData) + R"(
pred aux(x) := x -> node{null};
pred ls(x) := emp & x = null \/ (exists y. x -> node{y} * ls(y));
pred lsr(x, y) := emp & x = y \/ (exists u. lsr(x, u) * u -> node{y});
pred md(x, y) := emp & x = y \/ (exists u, v. u -> node{v} * md(x, y));
pred nll(x) := x -> node{null} \/ (exists y. x -> node{y} * nll(y));
pred nr(x) := emp & x = null \/ x -> node{null} * nr(x);
pred rb(x, y) := y -> node{null} \/ (exists u. x -> node{y} * rb(u, y));
)");
  struct row {
    const char* name;
    const char* dir;
    bool null_term;
  };
  // Each row gives a definition's printed direction and whether its base cases end in a null
  // field.
  for (const row& r : std::vector<row>{{"aux", "VrdNone", true},
                                       {"ls", "VrdHead", false},
                                       {"lsr", "VrdTail", false},
                                       {"md", "VrdMid", false},
                                       {"nll", "VrdHead", true},
                                       // null field only in a recursive case
                                       {"nr", "VrdHead", false},
                                       // base cases decide the root parameter (y), which
                                       // the recursive case does not address
                                       {"rb", "VrdTail", true}}) {
    const view_defn& vd = defn(vds, r.name);
    EXPECT_EQ(cast::pr_view_recur_d(vd.vd_recur_direction), r.dir) << r.name;
    EXPECT_EQ(vd.vd_null_terminate, r.null_term) << r.name;
  }
  // The roots are every addressed parameter, whatever the kind of case.
  EXPECT_EQ(names(defn(vds, "rb").vd_roots), "[y, x]");
  // lsr's only cell is u -> node{y}, whose root u is an existential, not a parameter, so it has no
  // roots at all.
  EXPECT_EQ(names(defn(vds, "lsr").vd_roots), "[]");
}

TEST(RootsAndInductiveVars, InOrderOfFirstAppearanceNotParameterOrder) {
  auto vds = normalized(std::string(kData) + R"(
pred aux(x) := x -> node{null};
pred rt(x, y) := y -> node{null} * aux(y) \/ x -> node{y} * aux(x);
)");
  const view_defn& rt = defn(vds, "rt");
  // Both cases hold one atom of each kind: they keep their written order.
  EXPECT_EQ(names(rt.vd_roots), "[y, x]");
  EXPECT_EQ(names(rt.vd_inductive_vars), "[]");  // aux was inlined
  // The same program, only translated, so aux(y) and aux(x) are still instances when the inductive
  // variables are computed.
  auto raw = translated(std::string(kData) + R"(
pred aux(x) := x -> node{null};
pred rt(x, y) := y -> node{null} * aux(y) \/ x -> node{y} * aux(x);
)")
                 .prog_view_defns;
  // y comes before x because aux(y) in the first case is met before aux(x) in the second, although
  // x is the first parameter.
  EXPECT_EQ(names(transform::update_view_inductive_vars(defn(raw, "rt")).vd_inductive_vars),
            "[y, x]");
}

// ---- case kinds ---------------------------------------------------------------------

TEST(CaseType, BaseCasesAndEmptyBaseCase) {
  // twice uses only the non-recursive aux, nll has a one-cell base case, and cyc has a single
  // recursive case.
  auto vds = normalized(std::string(kData) + R"(
pred aux(x) := x -> node{null};
pred twice(x, y) := aux(x) * aux(y) \/ aux(x) & x = y;
pred nll(x) := x -> node{null} \/ (exists y. x -> node{y} * nll(y));
pred cyc(x, y) := x -> node{y} * cyc(y, x) & x != y;
)");
  // Only non-recursive predicates used: every case is a base case.
  for (const auto& c : defn(vds, "twice").vd_cases) EXPECT_TRUE(c.vdc_base);
  EXPECT_FALSE(defn(vds, "twice").vd_empty_base_case);
  EXPECT_FALSE(defn(vds, "nll").vd_empty_base_case);
  // No base case at all.
  EXPECT_FALSE(defn(vds, "cyc").vd_cases[0].vdc_base);
  // Set for cyc, whose only case is recursive, and clear for twice and nll, each of which has a
  // base case.
  EXPECT_TRUE(defn(vds, "cyc").vd_empty_base_case);
}

// ---- minimum size ---------------------------------------------------------------------

TEST(MinSize, LeastSolutionAndNoFiniteSize) {
  auto vds = normalized(std::string(kData) + R"(
pred ls(x) := emp & x = null \/ (exists y. x -> node{y} * ls(y));
pred nll(x) := x -> node{null} \/ (exists y. x -> node{y} * nll(y));
pred three(x) := (exists a, b, c. x -> node{a} * a -> node{b} * b -> node{c});
pred chain(x) := three(x) \/ (exists y. x -> node{y} * chain(y));
pred p(x) := (exists y. x -> node{y} * p(y));
pred q(x) := emp & x = null \/ (exists y. x -> node{y} * p(y));
pred r(x) := (exists y. x -> node{y} * p(y)) \/ (exists y. x -> node{y} * r(y));
)");
  struct row {
    const char* name;
    int64_t size;
  };
  // Worked values: ls has an emp case, so 0; nll needs one cell; chain is min(3, 1 + chain), which
  // settles at 3; p's only case needs p again, so it has no finite size; q takes 0 from its emp
  // case; and r's cases both need p or r, so it has none either.
  for (const row& w : std::vector<row>{{"ls", 0},
                                       {"nll", 1},
                                       {"three", 3},
                                       // settles only after several sweeps
                                       {"chain", 3},
                                       {"p", transform::no_finite_min_size},
                                       {"q", 0},
                                       {"r", transform::no_finite_min_size}}) {
    EXPECT_EQ(defn(vds, w.name).vd_min_size, w.size) << w.name;
  }
}

// The least solution, also where a definition's own cases could support a
// larger value: a case made only of instances adds nothing of its own.
TEST(MinSize, LeastSolutionThroughCasesWithoutAtoms) {
  auto vds = normalized(std::string(kData) + R"(
pred one(x) := x -> node{null};
pred three(x) := (exists a, b, c. x -> node{a} * a -> node{b} * b -> node{c});
pred z(x) := z(x) \/ one(x);
pred m1(x) := m2(x) \/ one(x);
pred m2(x) := m1(x) \/ three(x);
pred tw(x) := (exists a. tw(x) * tw(a)) \/ one(x);
pred tw1(x) := (exists a. x -> node{a} * tw1(a) * tw1(a)) \/ three(x);
pred st(x) := (exists a. one(x) * st(a)) \/ three(x);
pred ev(x) := (exists y. x -> node{y} * od(y));
pred od(x) := (exists y. x -> node{y} * ev(y));
)");
  struct row {
    const char* name;
    int64_t size;
  };
  // z = min(z, 1) holds for every z up to 1, and the least is 0; m1 and m2 feed each other the
  // same way; tw1 = min(1 + 2*tw1, 3) has 3 as its only solution, since a smaller value would need
  // tw1 = -1; st = min(1 + st, 3) likewise gives 3; and ev and od each need one more cell than the
  // other.
  for (const row& w : std::vector<row>{{"z", 0},
                                       {"m1", 0},
                                       {"m2", 0},
                                       {"tw", 0},
                                       {"tw1", 3},
                                       {"st", 3},
                                       {"ev", transform::no_finite_min_size},
                                       {"od", transform::no_finite_min_size}}) {
    EXPECT_EQ(defn(vds, w.name).vd_min_size, w.size) << w.name;
  }
}

// Sizes that double from one definition to the next: the answer is large,
// yet the computation ends at once.
TEST(MinSize, LargeAnswersAreReachedWithoutOneSweepPerUnit) {
  std::string text = std::string(kData) + "pred d0(x) := x -> node{null};\n";
  // Each d_i takes two instances of d_(i-1), so its size is twice the one before: 1, 2, 4, ... up
  // to d30 = 2^30.
  for (int i = 1; i <= 30; ++i) {
    const std::string prev = "d" + std::to_string(i - 1);
    text +=
        "pred d" + std::to_string(i) + "(x) := (exists a. " + prev + "(x) * " + prev + "(a));\n";
  }
  text += "pred big(x) := d30(x) \\/ (exists y. x -> node{y} * big(y));\n";
  auto vds = normalized(text);
  // d10 = 2^10 = 1024; big = min(2^30, 1 + big) settles at 2^30, which one unit per sweep would
  // take about a billion sweeps to reach.
  EXPECT_EQ(defn(vds, "d10").vd_min_size, int64_t{1} << 10);
  EXPECT_EQ(defn(vds, "big").vd_min_size, int64_t{1} << 30);
}

// ---- cases, allocation conditions, excluded middle ----------------------------------

TEST(NormalizeViewDefn, CasesSortedStablyBySizeAndNumbered) {
  auto vds = normalized(std::string(kData) + R"(
pred s(x, y) := (exists u, v. x -> node{u} * s(u, y) * s(v, y))
             \/ (exists w. x -> node{w} * s(w, y))
             \/ x -> node{null}
             \/ emp & x = null
             \/ emp & x = y;
)");
  // Sorted by size, with equal sizes keeping their written order (x=null before x=y), then
  // numbered from 0 in the new order; cases containing an instance of s are marked inductive.
  EXPECT_EQ(cases_text(defn(vds, "s")),
            "base-case (0): emp & x=null\n"
            "base-case (1): emp & x=y\n"
            "base-case (2): x->node{null}\n"
            "inductive-case (3): (exists w. x->node{w} * s(w,y))\n"
            "inductive-case (4): (exists u,v. x->node{u} * s(u,y) * s(v,y))\n");
}

TEST(NormalizeViewDefn, AllocationConditions) {
  auto vds = normalized(std::string(kData) + R"(
pred every(x, y) := x -> node{null} \/ (exists u. x -> node{u} * every(u, y));
pred ls(x, y) := (exists u. x -> node{u} * ls(u, y) & x != y) \/ emp & x = y;
)");
  // Addressed in every case, in none.
  EXPECT_EQ(alloc_text(defn(vds, "every")), "  - true => x\n  - false => y");
  // In ls, x is addressed only in the recursive case, which carries x!=y, so that conjunct is its
  // condition; y is never addressed, so its condition is false.
  EXPECT_EQ(alloc_text(defn(vds, "ls")), "  - x!=y => x\n  - false => y");
  // The excluded-middle list holds the pure conjunct that separates ls's cases.
  EXPECT_EQ(lib::pr_list_sbrace(cast::pr_pf, defn(vds, "ls").vd_emid_cases), "[x!=y]");
}

TEST(NormalizeViewDefn, NonParameterConjunctIsNoAllocationConditionButAnExcludedMiddle) {
  // z is not a parameter (implicitly existential).
  auto vds = normalized(std::string(kData) + R"(
pred ex(x, y) := emp & x = null \/ x -> node{z} * ex(z, y) & z != y & x != null;
)");
  const view_defn& ex = defn(vds, "ex");
  // Only x!=null, which mentions parameters alone, becomes x's allocation condition; z!=y mentions
  // the existential z.
  EXPECT_EQ(alloc_text(ex), "  - x!=null => x\n  - false => y");
  // Both pure conjuncts of the recursive case are kept here, in their written order.
  EXPECT_EQ(lib::pr_list_sbrace(cast::pr_pf, ex.vd_emid_cases), "[z!=y, x!=null]");
}

TEST(ExclMidCases, ImpliedConjunctsLeftOutAndNoBaseCaseKeepsAll) {
  auto vds = normalized(std::string(kData) + R"(
pred cyc(x, y) := x -> node{y} * cyc(y, x) & x != y;
pred lb(x, y) := emp & x = null & y = null \/ (exists u. x -> node{u} * lb(u, y) & y = null & x != null);
)");
  // No base case: every conjunct stays, the case's own x != y and the same
  // fact from the recursive instance's inferred invariant.
  const auto& cyc = defn(vds, "cyc").vd_emid_cases;
  // Guards front(), which is undefined on an empty vector.
  ASSERT_FALSE(cyc.empty());
  EXPECT_EQ(cast::pr_pf(cyc.front()), "x!=y");
  // (the invariant x != y of cyc(y, x) reads y != x)
  for (const auto& c : cyc) EXPECT_THAT(cast::pr_pf(c), testing::AnyOf("x!=y", "y!=x"));
  // y=null follows from the base case; x!=null does not.
  EXPECT_EQ(lib::pr_list_sbrace(cast::pr_pf, defn(vds, "lb").vd_emid_cases), "[x!=null]");
}

// ---- inlining -------------------------------------------------------------------------

TEST(Inline, OneLevelDeepAndDefinitionsStay) {
  auto vds = normalized(std::string(kData) + R"(
pred a1(x) := x -> node{null};
pred a2(x) := a1(x);
pred user(x) := emp & x = null \/ (exists y. x -> node{y} * a2(y) * user(y));
)");
  // Inlining rewrites uses but removes no definition.
  ASSERT_EQ(vds.size(), 3u);
  EXPECT_TRUE(defn(vds, "a1").vd_inlineable);
  EXPECT_TRUE(defn(vds, "a2").vd_inlineable);
  EXPECT_FALSE(defn(vds, "user").vd_inlineable);
  // a2's single case is replaced by the body of a1, one level deep.
  EXPECT_EQ(cases_text(defn(vds, "a2")), "base-case (0): x->node{null}\n");
  // a2(y) becomes a1(y), which stays although a1 is inlineable too.
  EXPECT_EQ(cases_text(defn(vds, "user")),
            "base-case (0): emp & x=null\n"
            "inductive-case (1): (exists y. x->node{y} * a1(y) * user(y))\n");
  // Facts describe the cases before inlining; inductive variables after it.
  EXPECT_EQ(cast::pr_view_recur(defn(vds, "user").vd_recur_type), "VrtMix (a2, user)");
}

TEST(Inline, AnInlineableFlagOnSeveralCasesIsFatal) {
  // Only the recursion types are computed, not the full normalisation, so two keeps both cases and
  // the flags can be set by hand.
  auto vds = transform::update_view_recur_type(translated(std::string(kData) + R"(
pred two(x) := x -> node{null} \/ emp & x = null;
pred user(x) := (exists y. x -> node{y} * two(y));
)")
                                                   .prog_view_defns);
  // Marks two as inlineable even though it has two cases, which inline_view_defn refuses when it
  // meets two(y) in user.
  for (auto& vd : vds) vd.vd_inlineable = vd.vd_name == "two";
  try {
    transform::inline_view_defn(vds, defn(vds, "user"));
    FAIL() << "no error";
  } catch (const globals::FatalError& e) {
    EXPECT_EQ(e.message(), "inline_view_defn: not an inlineable view");
  }
}

}  // namespace
