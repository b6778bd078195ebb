// Heap unification: bindings of variables and expressions, the orderings of
// argument pairs, critical variables, atom matching, the selection and
// de-duplication of results, the implication test on pure parts, the printers
// and the limit on enumerated orderings.
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <stdexcept>

#include "proof/counters.h"
#include "prover/program_fixture.h"
#include "pure/puretp.h"

namespace {

using namespace program_fixture;
using namespace program_fixture::unify_tests;
using unify::usubst;
using std::vector;
using strings = vector<std::string>;

constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

cast::subst sst(vector<std::pair<std::string, cast::exp>> bs) {
  cast::subst s;
  for (auto& [n, e] : bs) s.emplace_back(ivar(n), e);
  return s;
}

std::string pe(const cast::exp& e) { return cast::pr_e(e); }
cast::exp sub(const cast::exp& a, const cast::exp& b) {
  return cast::mk_bin_op(cast::bin_op::Sub, a, b);
}

// ---- variables ----------------------------------------------------------------------------

TEST(UnifyVar, BindsAcceptsOrRecordsAConflict) {
  usubst u = unify::mk_usubst({}, sst({{"x", iv("a")}}), sst({{"x", iv("b")}}));
  struct Case {
    const char* name;
    std::string v;
    cast::exp e;
    cast::vars bindable;
    strings correct;  // one entry per result
    strings conflict;
  };
  vector<Case> cases = {
      {"not bindable", "y", iv("b"), vs({"x"}), {}, {}},
      {"unbound: in front", "y", iv("b"), vs({"x", "y"}), {"[y->b, x->a]"}, {"[x->b]"}},
      {"same binding", "x", iv("a"), vs({"x"}), {"[x->a]"}, {"[x->b]"}},
      // no test for an identical conflict at this level
      {"other binding", "x", iv("b"), vs({"x"}), {"[x->a]"}, {"[x->b, x->b]"}},
  };
  for (const auto& c : cases) {
    auto r = unify::unify_var(ivar(c.v), c.e, c.bindable, u);
    EXPECT_EQ(correct_texts(r), c.correct) << c.name;
    EXPECT_EQ(conflict_texts(r), c.conflict) << c.name;
  }
}

// ---- expressions ----------------------------------------------------------------------------

TEST(UnifyExp, LinearTermAgainstAConstant) {
  // x + 1 against 7 binds x to what the builder makes of 7 - 1.
  auto r = unify::unify_exp(lt({{1, "x"}}, 1), k(7), vs({"x"}), usubst{});
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(pe(r[0].correct_ssts.at(0).second), pe(sub(k(7), k(1))));
  EXPECT_EQ(correct_texts(r), strings{"[x->6]"});

  struct Case {
    const char* name;
    cast::exp e1;
    int64_t n;
    strings correct;
  };
  vector<Case> cases = {
      {"2x+1 vs 7", lt({{2, "x"}}, 1), 7, {"[x->3]"}},
      {"2x+1 vs 8: not divisible", lt({{2, "x"}}, 1), 8, {}},
      {"-x+1 vs 7", lt({{-1, "x"}}, 1), 7, {"[x->-6]"}},
      {"3x-2 vs -8", lt({{3, "x"}}, -2), -8, {"[x->-2]"}},
      {"0x+1 vs 7: no division by zero", lt({{0, "x"}}, 1), 7, {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(correct_texts(unify::unify_exp(c.e1, k(c.n), vs({"x"}), usubst{})), c.correct)
        << c.name;
}

TEST(UnifyExp, NothingBindsATargetOrAFreeSharedVariable) {
  struct Case {
    const char* name;
    cast::exp e1;
    cast::exp e2;
    cast::vars bindable;
  };
  vector<Case> cases = {
      {"constant source against a variable", k(5), iv("y"), vs({"y"})},
      {"null source", cast::mk_null(globals::no_pos()), pv("y"), vs({"y"})},
      {"source variable free in the target", iv("x"), iv("y"), vs({})},
      {"linear term without terms", lt({}, 3), iv("y"), vs({"y"})},
  };
  for (const auto& c : cases)
    EXPECT_TRUE(unify::unify_exp(c.e1, c.e2, c.bindable, usubst{}).empty()) << c.name;
}

TEST(UnifyExp, ConflictLimitAndBoundSources) {
  // More than three conflicts: nothing more is tried, not even a fresh variable.
  auto conflicts = [](int n) {
    cast::subst s;
    for (int i = 0; i < n; ++i) s.emplace_back(ivar("c" + std::to_string(i)), k(i));
    return s;
  };
  EXPECT_TRUE(unify::unify_exp(iv("z"), iv("w"), vs({"z"}), unify::mk_usubst({}, {}, conflicts(4)))
                  .empty());
  EXPECT_EQ(correct_texts(
                unify::unify_exp(iv("z"), iv("w"), vs({"z"}), unify::mk_usubst({}, {}, conflicts(3)))),
            strings{"[z->w]"});
  // An equal instance is accepted even past the limit.
  EXPECT_EQ(unify::unify_exp(iv("z"), iv("z"), vs({}), unify::mk_usubst({}, {}, conflicts(4))).size(),
            1u);

  usubst bound = unify::mk_usubst({}, sst({{"x", iv("a")}}));
  // A bound variable against something else: a conflict in front, once.
  auto r1 = unify::unify_exp(iv("x"), iv("b"), vs({"x"}), bound);
  EXPECT_EQ(conflict_texts(r1), strings{"[x->b]"});
  auto r2 = unify::unify_exp(iv("x"), iv("b"), vs({"x"}), r1.at(0));
  EXPECT_EQ(conflict_texts(r2), strings{"[x->b]"});
  // A bound non-variable expression that differs (x+1 is a+1, not b): no
  // unification, since no conflict could record the difference.
  auto r3 = unify::unify_exp(lt({{1, "x"}}, 1), iv("b"), vs({"x"}), bound);
  EXPECT_TRUE(r3.empty());
}

TEST(UnifyExp, SolvesForEachUnitVariable) {
  // x - y + 2 against t: x := t - (-y + 2), then y := (x + 2) - t.
  auto r = unify::unify_exp(lt({{1, "x"}, {-1, "y"}}, 2), iv("t"), vs({"x", "y"}), usubst{});
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].correct_ssts.at(0).first.name, "x");
  EXPECT_EQ(pe(r[0].correct_ssts.at(0).second), pe(sub(iv("t"), lt({{-1, "y"}}, 2))));
  EXPECT_EQ(r[1].correct_ssts.at(0).first.name, "y");
  EXPECT_EQ(pe(r[1].correct_ssts.at(0).second), pe(sub(lt({{1, "x"}}, 2), iv("t"))));
  // A term with another coefficient is not solved for but stays in the rest.
  auto r2 = unify::unify_exp(lt({{2, "x"}, {1, "y"}}, 0), iv("t"), vs({"x", "y"}), usubst{});
  ASSERT_EQ(r2.size(), 1u);
  EXPECT_EQ(r2[0].correct_ssts.at(0).first.name, "y");
  EXPECT_EQ(pe(r2[0].correct_ssts.at(0).second), pe(sub(iv("t"), lt({{2, "x"}}, 0))));
}

TEST(UnifyLterm, OneCandidatePerUnitTermEachTakingTheConstant) {
  // x + y against a + b + 3: the constant goes to x, then to y; the bindings
  // go after the existing ones.
  usubst u = unify::mk_usubst({}, sst({{"z", iv("c")}}));
  auto r = unify::unify_exp(lt({{1, "x"}, {1, "y"}}, 0), lt({{1, "a"}, {1, "b"}}, 3),
                            vs({"x", "y"}), u);
  auto a3 = cast::mk_bin_op(cast::bin_op::Add, iv("a"), k(3));
  auto b3 = cast::mk_bin_op(cast::bin_op::Add, iv("b"), k(3));
  EXPECT_EQ(correct_texts(r), (strings{"[z->c, x->" + pe(a3) + ", y->b]",
                                       "[z->c, x->a, y->" + pe(b3) + "]"}));

  struct Case {
    const char* name;
    cast::exp e1;
    cast::exp e2;
    strings correct;
  };
  auto neg_a = cast::mk_bin_op(cast::bin_op::Mul, iv("a"), k(-1));
  vector<Case> cases = {
      // a occurs on both sides, so it is moved over and cancels
      {"shared variable cancels", lt({{1, "a"}, {1, "x"}}, 0), lt({{1, "a"}, {1, "b"}}, 0),
       {"[x->b]"}},
      // no unit term: the remaining terms cannot be matched
      {"no unit term", lt({{2, "x"}, {3, "y"}}, 0), lt({{1, "a"}, {1, "b"}}, 0), {}},
      {"coefficient -1 divides", lt({{-1, "x"}, {1, "y"}}, 0), lt({{1, "a"}, {1, "b"}}, 0),
       {"[x->" + pe(neg_a) + ", y->b]", "[x->" + pe(neg_a) + ", y->b]"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(correct_texts(unify::unify_exp(c.e1, c.e2, vs({"x", "y"}), usubst{})), c.correct)
        << c.name;

  // A unit term with coefficient 0 (not a normal form) gives nothing and does
  // not divide by zero.
  auto raw = [](vector<std::pair<int64_t, std::string>> ts, int64_t c) {
    return cast::as<cast::LTerm>(lt(std::move(ts), c))->lt;
  };
  EXPECT_TRUE(unify::unify_lterm(raw({{0, "x"}, {1, "y"}}, 0), raw({{1, "a"}, {1, "b"}}, 0),
                                 vs({"x", "y"}), usubst{})
                  .empty());
}

// The value of an arithmetic expression in 128-bit arithmetic (a division
// only where it is exact), the oracle for the bindings below.
__int128 value(const cast::exp& e, const std::map<std::string, int64_t>& env) {
  if (auto* c = cast::as<cast::IConst>(e)) return c->value;
  if (auto* v = cast::as<cast::Var>(e)) return env.at(v->v.name);
  if (auto* l = cast::as<cast::LTerm>(e)) {
    __int128 s = l->lt.constant;
    for (const auto& t : l->lt.terms) s += static_cast<__int128>(t.coef) * env.at(t.v.name);
    return s;
  }
  auto* b = cast::as<cast::BinOp>(e);
  if (b == nullptr) throw std::logic_error("value: not arithmetic");
  const __int128 x = value(b->lhs, env), y = value(b->rhs, env);
  switch (b->op) {
    case cast::bin_op::Add:
      return x + y;
    case cast::bin_op::Sub:
      return x - y;
    case cast::bin_op::Mul:
      return x * y;
    case cast::bin_op::Div:
      if (y == 0 || x % y != 0) throw std::logic_error("value: inexact division");
      return x / y;
  }
  throw std::logic_error("value: unknown operator");
}

// Coefficients and constants at the ends of int64_t: every binding found
// solves the equation exactly (a value outside int64_t stays an unfolded
// operation), and where no binding can be written there is none; nothing
// wraps into a binding that solves another equation.
TEST(UnifyExp, BindingsAreExactNearTheEndsOfTheRange) {
  struct Case {
    const char* name;
    cast::exp e1;
    cast::exp e2;
    bool some;  // a binding exists that can be written
  };
  vector<Case> cases = {
      {"x + min against 1", lt({{1, "x"}}, kMin), k(1), true},
      {"2x + 1 against min: no integer solution", lt({{2, "x"}}, 1), k(kMin), false},
      {"-x against min: x = 2^63 is no constant", lt({{-1, "x"}}, 0), k(kMin), false},
      {"2x against max - 1", lt({{2, "x"}}, 0), k(kMax - 1), true},
      {"-2x + min against min + 2", lt({{-2, "x"}}, kMin), k(kMin + 2), true},
      {"difference of constants", lt({{1, "x"}, {1, "y"}}, -1), lt({{1, "a"}, {1, "b"}}, kMax),
       false},
      {"division by -1 of the constant", lt({{-1, "x"}, {1, "y"}}, 0),
       lt({{1, "a"}, {1, "b"}}, kMin), true},
      {"solving for a unit variable", lt({{1, "x"}, {-1, "y"}}, kMin), iv("t"), true},
  };
  // Values of the variables left free by the bindings; x and y keep theirs
  // only where they are not bound.
  const std::map<std::string, int64_t> base = {{"a", 3}, {"b", -5}, {"t", 7}, {"x", 11}, {"y", 13}};
  for (const auto& c : cases) {
    auto r = unify::unify_exp(c.e1, c.e2, vs({"x", "y"}), usubst{});
    EXPECT_EQ(!r.empty(), c.some) << c.name;
    for (const usubst& u : r) {
      std::map<std::string, int64_t> env = base;
      cast::exp solved = cast::subst_exp(u.correct_ssts, c.e1);
      EXPECT_TRUE(value(solved, env) == value(c.e2, env))
          << c.name << ": " << pe(c.e1) << " with " << unify::pr_usubst(u);
    }
  }
}

// ---- atoms ---------------------------------------------------------------------------------------

struct UnifyAtoms : ::testing::Test {
  Loaded l = load("");
  cast::heap_atom view(const std::string& n, const strings& args) {
    vector<cast::exp> es;
    for (const auto& a : args) es.push_back(pv(a));
    return cast::mk_hview(n, es);
  }
  cast::vars pvs(const strings& names) {
    cast::vars r;
    for (const auto& n : names) r.push_back(pvar(n));
    return r;
  }
};

TEST_F(UnifyAtoms, PairsWithTheSameSourceAreTriedInEveryOrder) {
  // One cluster x, x, x against a, b, c: the first pair taken decides the
  // accepted binding, the others are conflicts put in front.
  auto r = unify::unify_hatom(l.prog, view("p3", {"x", "x", "x"}), view("p3", {"a", "b", "c"}),
                              pvs({"x"}), usubst{}, false);
  EXPECT_EQ(correct_texts(r),
            (strings{"[x->c]", "[x->b]", "[x->b]", "[x->c]", "[x->a]", "[x->a]"}));
  EXPECT_EQ(conflict_texts(r), (strings{"[x->a, x->b]", "[x->a, x->c]", "[x->c, x->a]",
                                        "[x->b, x->a]", "[x->b, x->c]", "[x->c, x->b]"}));

  // Two clusters: the later cluster (y) is taken first and varies slowest.
  auto r2 = unify::unify_hatom(l.prog, view("q4", {"x", "y", "x", "y"}),
                               view("q4", {"a", "b", "c", "d"}), pvs({"x", "y"}), usubst{}, false);
  EXPECT_EQ(correct_texts(r2),
            (strings{"[x->c, y->d]", "[x->a, y->d]", "[x->c, y->b]", "[x->a, y->b]"}));
}

TEST_F(UnifyAtoms, InductivePositionsComeFirstAndTheirVariablesAreCritical) {
  // ls passes y to its recursive instance: with x at both positions the two
  // orderings each put x in conflict, and x is critical.
  EXPECT_TRUE(unify::unify_hatom(l.prog, view("ls", {"x", "x"}), view("ls", {"a", "b"}),
                                 pvs({"x"}), usubst{}, false)
                  .empty());
  {
    // Inductive arguments unify like the others.
    auto r = unify::unify_hatom(l.prog, view("ls", {"x", "x"}), view("ls", {"a", "b"}),
                                pvs({"x"}), usubst{}, true);
    // the inductive pair (x, b) was put first, so (x, a) is tried first
    EXPECT_EQ(correct_texts(r), (strings{"[x->a]", "[x->b]"}));
    EXPECT_EQ(conflict_texts(r), (strings{"[x->b]", "[x->a]"}));
  }
  // No inductive position: argument order.
  auto r = unify::unify_hatom(l.prog, view("p2", {"x", "x"}), view("p2", {"a", "b"}), pvs({"x"}),
                              usubst{}, false);
  EXPECT_EQ(correct_texts(r), (strings{"[x->b]", "[x->a]"}));

  // The inductive variables of the matched instance join the critical ones.
  auto r3 = unify::unify_hatom(l.prog, view("ls", {"x", "y"}), view("ls", {"a", "b"}),
                               pvs({"x", "y"}), unify::mk_usubst(pvs({"w"})), false);
  ASSERT_EQ(r3.size(), 1u);
  EXPECT_EQ(cast::pr_vs(r3[0].critical_vars), "[y, w]");
  EXPECT_EQ(correct_texts(r3), strings{"[x->a, y->b]"});
}

TEST_F(UnifyAtoms, OnlyAtomsOfTheSameKindAndName) {
  auto x_node = cast::mk_hdata(pv("x"), "node", {pv("y")});
  auto a_node = cast::mk_hdata(pv("a"), "node", {pv("b")});
  auto a_tree = cast::mk_hdata(pv("a"), "tree", {pv("b"), pv("c")});
  auto bindable = pvs({"x", "y"});
  EXPECT_EQ(unify::unify_hatom(l.prog, x_node, a_node, bindable, usubst{}, false).size(), 1u);
  EXPECT_TRUE(unify::unify_hatom(l.prog, x_node, a_tree, bindable, usubst{}, false).empty());
  EXPECT_TRUE(
      unify::unify_hatom(l.prog, x_node, view("p2", {"a", "b"}), bindable, usubst{}, false).empty());
  EXPECT_TRUE(unify::unify_hatom(l.prog, view("p2", {"x", "y"}), view("ls", {"a", "b"}), bindable,
                                 usubst{}, false)
                  .empty());
}

TEST(UnifyAtomsNoArgs, InstancesWithoutArgumentsMatch) {
  // A predicate without parameters: its instances are all the same atom.
  cast::program prog = cast::mk_program("noargs");
  prog.prog_view_defns.push_back(cast::mk_view_defn(
      "e", {}, {{1, cast::mk_fpure(cast::mk_true(globals::no_pos())), true}}, globals::no_pos()));
  auto e = cast::mk_hview("e", {});
  usubst u = unify::mk_usubst({}, sst({{"x", iv("a")}}));
  auto r = unify::unify_hatom(prog, e, e, vs({"x"}), u, false);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(correct_texts(r), strings{"[x->a]"});

  auto f = cast::mk_fheap(cast::mk_hform_has({e}));
  auto unfs = unify::unify_heap(prog, f, f, false);
  ASSERT_EQ(unfs.size(), 1u);
  EXPECT_EQ(unfs[0].source_target_pairs.size(), 1u);
  EXPECT_TRUE(unfs[0].correct_ssts.empty());
}

// ---- heaps -------------------------------------------------------------------------------------------

TEST(UnifyHeap, EdgeCases) {
  struct Case {
    const char* name;
    std::string text;
    strings correct;
    strings conflict;
  };
  vector<Case> cases = {
      {"points-to onto a self loop", "x -> node{y} /\\ a -> node{a}", {"[x->a, y->a]"}, {"[]"}},
      {"more source points-to atoms", "x -> node{y} * y -> node{x} * t -> tree{w, w} /\\ "
                                      "a -> node{b} * b -> node{c}",
       {}, {}},
      {"source variable free in the target", "x -> node{n} /\\ y -> node{x}", {}, {}},
      // only conflicting ones exist: one conflict per variable is allowed
      {"repeated argument", "p2(x, x) /\\ p2(a, b)", {"[x->b]", "[x->a]"}, {"[x->a]", "[x->b]"}},
      // two conflicts on x in every ordering
      {"one variable conflicting twice", "p3(x, x, x) /\\ p3(a, b, c)", {}, {}},
      // ls makes y critical; the second atom would put y in conflict
      {"critical variable across atoms", "ls(x, y) * p2(y, z) /\\ ls(a, b) * p2(c, d)", {}, {}},
      {"two instances of one predicate", "ls(x, y) /\\ ls(a, b) * ls(b, c)",
       {"[x->a, y->b]", "[x->b, y->c]"}, {"[]", "[]"}},
  };
  for (const auto& c : cases) {
    auto r = unify_text(c.text);
    EXPECT_EQ(correct_texts(r), c.correct) << c.name;
    EXPECT_EQ(conflict_texts(r), c.conflict) << c.name;
  }
}

TEST(UnifyHeap, CriticalVariablesOnlyWithInductiveVarsUsed) {
  auto r = unify_text("ls(x, y) * p2(y, z) /\\ ls(a, b) * p2(c, d)", true);
  EXPECT_EQ(correct_texts(r), strings{"[z->d, x->a, y->b]"});
  EXPECT_EQ(conflict_texts(r), strings{"[y->c]"});
}

TEST(UnifyHeap, EmptySourceLeavesTheWholeTargetAsResidue) {
  auto r = unify_text("emp & x = x /\\ a -> node{b} * ls(b, c)");
  ASSERT_EQ(r.size(), 1u);
  EXPECT_TRUE(r[0].correct_ssts.empty());
  EXPECT_TRUE(r[0].source_target_pairs.empty());
  EXPECT_EQ(cast::pr_has(r[0].residue), "[ls(b,c), a->node{b}]");
}

TEST(UnifyHeap, ResidueAndPairsOfEachUnification) {
  auto r = unify_text("ls(x, y) /\\ ls(a, b) * ls(b, c)");
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(cast::pr_has(r[0].residue), "[ls(b,c)]");
  EXPECT_EQ(cast::pr_has(r[1].residue), "[ls(a,b)]");
  // Newest pair first: a tree node, then its subtrees.
  auto t = unify_text("x -> tree{l, r} * tr(l) /\\ a -> tree{b, c} * tr(b)");
  ASSERT_EQ(t.size(), 1u);
  ASSERT_EQ(t[0].source_target_pairs.size(), 2u);
  EXPECT_EQ(cast::pr_ha(t[0].source_target_pairs[0].first), "x->tree{l,r}");
  EXPECT_EQ(cast::pr_ha(t[0].source_target_pairs[1].first), "tr(l)");
}

TEST(UnifyHeap, ConflictFreeResultsSuppressTheOthers) {
  Loaded l = load("processtwo u -> node{v} * x -> node{u} /\\ a -> node{b} * b -> node{c};");
  const auto& [f1, f2] = l.pairs.at(0);
  // Every pairing, before the selection: one of them conflicts on u.
  auto all = unify::unify_hatoms(l.prog, cast::collect_hatom(f1), cast::collect_hatom(f2), {},
                                 cast::diff_vs(cast::fv(f1), cast::fv(f2)), usubst{}, false);
  EXPECT_EQ(unify::get_unf_success(all).size(), 1u);
  EXPECT_EQ(unify::get_unf_failure(all).size(), 1u);
  auto r = unify::unify_heap(l.prog, f1, f2, false);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_TRUE(r[0].conflict_ssts.empty());
  EXPECT_TRUE(cast::eq_ssts(r[0].correct_ssts,
                            {{pvar("x"), pv("a")}, {pvar("u"), pv("b")}, {pvar("v"), pv("c")}}));
}

TEST(UnifyHeap, ABoundVariableIsNeverBoundAgain) {
  // z is bound by lsn(s, z) against lsn(s2, c) first; x + z against a + b
  // is then x + c against a + b, which binds nothing for z again.
  for (const auto& u : unify_text("lsn(r, x + z) * lsn(s, z) /\\ lsn(r2, a + b) * lsn(s2, c)")) {
    int zs = 0;
    for (const auto& [v, e] : u.correct_ssts) zs += v.name == "z" ? 1 : 0;
    EXPECT_LE(zs, 1) << unify::pr_unf(u);
  }
}

TEST(UnifyFits, OnlyAtomsThatAreAnInstance) {
  Loaded l = load("processtwo lsn(r, x + z) /\\ lsn(s, a + b) & b = c;");
  const auto& [f1, f2] = l.pairs.at(0);
  unify::unification u;
  u.source_target_pairs = {{cast::collect_hatom(f1).at(0), cast::collect_hatom(f2).at(0)}};
  auto with = [&](cast::subst s) {
    u.correct_ssts = std::move(s);
    return unify::fits(u, cast::extract_pf(f2));
  };
  // r := s, x := a, z := b gives lsn(s, a + b) itself.
  EXPECT_TRUE(with(sst({{"x", iv("a")}, {"z", iv("b")}, {"r", pv("s")}})));
  // z := c gives lsn(s, a + c), equal only because the target knows b = c.
  EXPECT_TRUE(with(sst({{"x", iv("a")}, {"z", iv("c")}, {"r", pv("s")}})));
  // A variable bound twice: the first binding is the one that counts, and
  // z := a does not give the target's atom.
  EXPECT_FALSE(with(sst({{"z", iv("a")}, {"x", iv("a")}, {"z", iv("b")}, {"r", pv("s")}})));
  // The root left unbound is no instance of s.
  EXPECT_FALSE(with(sst({{"x", iv("a")}, {"z", iv("b")}})));
}

TEST(UnifyHeap, QuantifiedFormulasDoNotUnify) {
  Loaded l = load("");
  auto f = cast::mk_fheap(cast::mk_hform_has({cast::mk_hdata(pv("x"), "node", {pv("u")})}));
  auto q = cast::mk_fexists({pvar("u")}, f);
  ASSERT_FALSE(cast::is<cast::FBase>(q));
  EXPECT_TRUE(unify::unify_heap(l.prog, q, f, false).empty());
  EXPECT_TRUE(unify::unify_heap(l.prog, f, q, false).empty());
}

TEST(DedupUnfs, KeepsTheLastOfEqualBindingsAtItsPlace) {
  // Each input is told apart by the length of its residue, which the
  // comparison ignores.
  auto mk = [](cast::subst correct, cast::subst conflict, size_t tag) {
    unify::unification u;
    u.correct_ssts = std::move(correct);
    u.conflict_ssts = std::move(conflict);
    u.residue.assign(tag, cast::mk_hview("tr", {pv("t")}));
    return u;
  };
  vector<unify::unification> in = {
      mk(sst({{"x", iv("a")}, {"y", iv("b")}}), {}, 1),
      mk(sst({{"x", iv("b")}}), {}, 2),
      mk(sst({{"y", iv("b")}, {"x", iv("a")}}), {}, 3),       // same as the first
      mk(sst({{"x", iv("b")}}), sst({{"x", iv("a")}}), 4),    // conflicts differ
      mk(sst({{"x", iv("b")}}), sst({{"x", iv("a")}}), 5),    // same as the fourth
  };
  vector<size_t> tags;
  for (const auto& u : unify::dedup_unfs(in)) tags.push_back(u.residue.size());
  EXPECT_EQ(tags, (vector<size_t>{2, 3, 5}));
}

TEST(UnifyPure, TargetPurePartMustImplyTheSource) {
  struct Case {
    const char* name;
    std::string text;
    bool expected;
  };
  vector<Case> cases = {
      {"implied", "x -> node{y} & y != null /\\ a -> node{b} & b != null", true},
      {"contradicted", "x -> node{y} & y != null /\\ a -> node{b} & b = null", false},
      {"unbound variable closed existentially", "x -> node{y} & z != y /\\ a -> node{b}", true},
  };
  for (const auto& c : cases) {
    Loaded l = load("processtwo " + c.text + ";");
    const auto& [f1, f2] = l.pairs.at(0);
    auto unfs = unify::unify_heap(l.prog, f1, f2, false);
    ASSERT_EQ(unfs.size(), 1u) << c.name;
    EXPECT_EQ(unify::unify_pure(globals::proof_mode::ProveEntail, l.prog, f1, f2, unfs[0]),
              c.expected)
        << c.name;
  }
  // A variable of the target that the bindings bring in is fixed, named on
  // the target's left side or not: z := c asks for c != b, which nothing
  // gives (read existentially it would hold).
  {
    Loaded l = load("processtwo x -> node{y} & z != y /\\ a -> node{b};");
    const auto& [f1, f2] = l.pairs.at(0);
    auto unfs = unify::unify_heap(l.prog, f1, f2, false);
    ASSERT_EQ(unfs.size(), 1u);
    unfs[0].correct_ssts.emplace_back(pvar("z"), pv("c"));
    EXPECT_FALSE(unify::unify_pure(globals::proof_mode::ProveEntail, l.prog, f1, f2, unfs[0]));
  }
  // A unification with a conflict is never accepted.
  Loaded l = load("processtwo p2(x, x) /\\ p2(a, b);");
  const auto& [f1, f2] = l.pairs.at(0);
  auto unfs = unify::unify_heap(l.prog, f1, f2, false);
  ASSERT_FALSE(unfs.empty());
  EXPECT_FALSE(unify::unify_pure(globals::proof_mode::ProveEntail, l.prog, f1, f2, unfs[0]));
}

// ---- printers ----------------------------------------------------------------------------------------

TEST(UnifyPrinters, Texts) {
  unify::unification u;
  u.correct_ssts = {{pvar("x"), pv("a")}};
  u.conflict_ssts = {{pvar("y"), pv("c")}};
  u.source_target_pairs = {
      {cast::mk_hdata(pv("x"), "node", {pv("y")}), cast::mk_hdata(pv("a"), "node", {pv("b")})},
      {cast::mk_hview("tr", {pv("y")}), cast::mk_hview("tr", {pv("b")})}};
  u.residue = {cast::mk_hview("ls", {pv("b"), pv("c")}), cast::mk_hview("tr", {pv("c")})};
  const std::string one =
      "Unification:\n"
      "  - correct ssts: [x->a]\n"
      "  - conflict ssts: [y->c]\n"
      "  - source target pair: [(x->node{y}, a->node{b}), (tr(y), tr(b))]\n"
      "  - residue: [ls(b,c), tr(c)]";
  EXPECT_EQ(unify::pr_unf(u), one);
  EXPECT_EQ(unify::pr_unfs({u, u}), "  # " + one + "\n  # " + one);
  EXPECT_EQ(unify::pr_unfs({}), "[ ]");
  EXPECT_EQ(unify::pr_usubst(unify::mk_usubst({pvar("y")}, u.correct_ssts)),
            "Critical vars: [y]; Correct ssts: [x->a]; Conflict ssts: []");
  EXPECT_EQ(unify::pr_usubsts({}), "[ ]");
}

// ---- the limit on enumerated orderings ---------------------------------------------------------------

TEST_F(UnifyAtoms, OrderingLimitKeepsThePrefixAndIsCounted) {
  auto a1 = view("p3", {"x", "x", "x"});
  auto a2 = view("p3", {"a", "b", "c"});
  auto full = correct_texts(unify::unify_hatom(l.prog, a1, a2, pvs({"x"}), usubst{}, false));
  ASSERT_EQ(full.size(), 6u);
  proof::command_counters counts;
  proof::counting_scope counting{counts};
  struct Case {
    int64_t cap;
    size_t kept;
    int64_t capped;
  };
  for (const Case& c : vector<Case>{{6, 6, 0}, {4, 4, 1}, {0, 1, 1}, {-3, 1, 1}}) {
    Setting<int64_t> cap(unify::max_orderings, c.cap);
    int64_t before = counts.capped_enumerations;
    auto r = correct_texts(unify::unify_hatom(l.prog, a1, a2, pvs({"x"}), usubst{}, false));
    EXPECT_EQ(r, strings(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(c.kept)))
        << "cap " << c.cap;
    EXPECT_EQ(counts.capped_enumerations - before, c.capped) << "cap " << c.cap;
  }
}

TEST(UnifyLimit, AtomMatchingStopsAtTheLimit) {
  // Three instances of one predicate on each side with distinct variables:
  // 3! matchings, found by 3 + 6 + 6 atom-pair unifications of one ordering
  // each.
  Loaded l = load(
      "processtwo ls(x1, y1) * ls(x2, y2) * ls(x3, y3) /\\ ls(a1, b1) * ls(a2, b2) * ls(a3, b3);");
  const auto& [f1, f2] = l.pairs.at(0);
  proof::command_counters counts;
  proof::counting_scope counting{counts};
  int64_t before = counts.orderings_enumerated;
  auto full = correct_texts(unify::unify_heap(l.prog, f1, f2, false));
  EXPECT_EQ(counts.orderings_enumerated - before, 15);
  ASSERT_EQ(full.size(), 6u);
  {
    Setting<int64_t> cap(unify::max_orderings, 15);
    int64_t capped = counts.capped_enumerations;
    EXPECT_EQ(correct_texts(unify::unify_heap(l.prog, f1, f2, false)), full);
    EXPECT_EQ(counts.capped_enumerations, capped);
  }
  {
    Setting<int64_t> cap(unify::max_orderings, 14);
    int64_t capped = counts.capped_enumerations;
    auto r = correct_texts(unify::unify_heap(l.prog, f1, f2, false));
    ASSERT_LT(r.size(), full.size());
    EXPECT_EQ(r, strings(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(r.size())));
    EXPECT_EQ(counts.capped_enumerations, capped + 1);
  }
}

}  // namespace
