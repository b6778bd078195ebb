/*
 * Tests the induction module's checks: whether the rule trace since the newest induction matched a
 * cell, whether a near match's residue counts as decreasing, which goals are worth an induction
 * hypothesis, a mutual hypothesis or a mutual lemma, how many mutual-induction theorems are
 * allowed, which counter theorems qualify, and what pure condition `analyze_fail_unf` reports as
 * missing from a near match. Goals and lemmas are built from `checkentail` lines compiled by the
 * `SearchTest` fixture and picked by index. Traces are made from rule kinds listed newest first.
 * The unifications are written out field by field.
 */
#include "prover/induction/induction.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "prover/program_fixture.h"
#include "prover/unify/unify.h"

namespace {

using globals::proof_mode;
using program_fixture::with;
using program_fixture::induction_tests::SearchTest;

// An empty subclass, so these tests report under their own suite name while sharing the fixture's
// setup.
class InductionChecks : public SearchTest {};

// Builds a rule of kind `k` with a default payload, because the trace checks here look only at the
// kind. Any kind not listed, `EqualLeft` included, becomes `rule_equal_left`.
proof::rule any_rule(proof::rule_kind k) {
  using K = proof::rule_kind;
  switch (k) {
    case K::StarData:
      return proof::mk_rule(proof::rule_star_data{});
    case K::StarView:
      return proof::mk_rule(proof::rule_star_view{});
    case K::ViewLeft:
      return proof::mk_rule(proof::rule_view_left{});
    case K::ViewRight:
      return proof::mk_rule(proof::rule_view_right{});
    case K::Induction:
      return proof::mk_rule(proof::rule_induction{});
    case K::Hypo:
      return proof::mk_rule(proof::rule_hypothesis{});
    default:
      return proof::mk_rule(proof::rule_equal_left{});
  }
}

// Keeps the given order, so index 0 is the newest step. The other fields of each item are left
// null or zero, since no check here reads them.
std::vector<proof::trace_item> trace_of(const std::vector<proof::rule_kind>& newest_first) {
  std::vector<proof::trace_item> t;
  for (proof::rule_kind k : newest_first) t.push_back({any_rule(k), nullptr, nullptr, 0, 0, 0});
  return t;
}

// The scan runs from the newest step and stops at the first `Induction`. It is decreasing only if
// a `StarData` comes before that stop. With no induction at all, `{StarData}` still counts as
// decreasing, and an empty trace does not.
TEST_F(InductionChecks, DecreaseNeedsACellMatchedSinceTheNewestInduction) {
  using K = proof::rule_kind;
  struct Case {
    std::vector<K> trace;
    bool decreasing;
  };
  const std::vector<Case> cases = {
      {{}, false},
      {{K::StarData}, true},
      {{K::Induction}, false},
      // Only unfolding and predicate matching since the induction.
      {{K::ViewLeft, K::StarView, K::ViewRight, K::Induction}, false},
      {{K::ViewLeft, K::StarData, K::Induction}, true},
      // A cell matched before the induction does not count for it.
      {{K::ViewLeft, K::Induction, K::StarData}, false},
      {{K::Hypo, K::EqualLeft, K::Induction, K::StarData, K::Induction}, false},
  };
  // The kinds may not print readably, so the trace length is printed to tell the failing case
  // apart.
  for (const Case& c : cases)
    EXPECT_EQ(induction::check_decrease_trace(trace_of(c.trace)), c.decreasing)
        << ::testing::PrintToString(c.trace.size());
}

// The trace `ViewLeft, Induction` has matched no cell since the induction, so the result depends
// only on the residue passed in.
TEST_F(InductionChecks, DecreasingConditionResidueAndMutualInduction) {
  auto prog = program("checkentail ls(x, y) * y -> node{z} |- ls(x, z);");
  proof::goal g = goal_of(prog);
  g = with(g, [](proof::goal_node& n) {
    n.trace = trace_of({proof::rule_kind::ViewLeft, proof::rule_kind::Induction});
  });
  // The third field of the unification holds the residue's heap atoms: here a single predicate
  // instance, and in the next one a single data cell.
  unify::unification view_residue{{}, {}, {cast::mk_hview("ls", {cast::exp_zero()})}, {}};
  unify::unification cell_residue{
      {}, {}, {cast::mk_hdata(cast::mk_null(globals::no_pos()), "node", {cast::exp_zero()})}, {}};
  // A default strategy: a predicate-only residue is not decreasing with it, but it becomes
  // decreasing once `mutual_induction` is set below.
  globals::strategy s;
  EXPECT_FALSE(induction::check_decreasing_condition(s, g, view_residue));
  EXPECT_TRUE(induction::check_decreasing_condition(s, g, cell_residue));
  s.mutual_induction = true;
  EXPECT_TRUE(induction::check_decreasing_condition(s, g, view_residue));
}

TEST_F(InductionChecks, PotentialHypothesis) {
  auto prog = program(R"(
checkentail ls(x, y) * ls(y, null) |- ls(x, null);
checkentail x -> node{y} |- ls(x, y);
checkentail x -> node{y} * ls(y, z) |- x -> node{y} * ls(y, z);
checkentail ls(x, y) & x = z |- ls(z, y);
checkentail list(x) * x -> node{y} |- ls(y, null);
)");
  // One prover state, built from entailment 0, serves every case; only the goal passed alongside
  // it changes.
  proof::prover_state ps = proof::mk_prover_state(prog, goal_of(prog));
  struct Case {
    size_t entailment;
    bool potential;
    const char* why;
  };
  const std::vector<Case> cases = {
      {0, true, "segments on the left"},
      {1, false, "no predicate instance on the left"},
      {2, false, "a points-to root shared by both sides"},
      {3, false, "two variables equated on the left"},
      {4, true, "roots differ"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(induction::check_potential_hypothesis(ps, goal_of(prog, c.entailment)), c.potential)
        << c.why;
  // Satisfiability goals are worth an induction even without predicates.
  proof::goal unsat = proof::mk_unsat_goal(prog, entailments(prog)[1].ent_lhs);
  // The left side of entailment 1 is a single cell with no predicate instance, which was rejected
  // as an entailment goal above but is accepted as a satisfiability goal.
  EXPECT_TRUE(induction::check_potential_hypothesis(ps, unsat));
}

// The mutual check is stricter than the plain one: entailment 0 passes both, while fewer heap
// atoms on the left (one against two) or identical sides are rejected here.
TEST_F(InductionChecks, PotentialMutualHypothesis) {
  auto prog = program(R"(
checkentail ls(x, y) * ls(y, null) |- ls(x, null);
checkentail ls(x, y) |- ls(x, z) * ls(z, y);
checkentail ls(x, y) |- ls(x, y);
checkentail x -> node{y} |- ls(x, y);
)");
  proof::prover_state ps = proof::mk_prover_state(prog, goal_of(prog));
  EXPECT_TRUE(induction::check_potential_mutual_hypothesis(ps, goal_of(prog, 0)));
  EXPECT_FALSE(induction::check_potential_mutual_hypothesis(ps, goal_of(prog, 1)))
      << "fewer heap atoms on the left";
  EXPECT_FALSE(induction::check_potential_mutual_hypothesis(ps, goal_of(prog, 2)))
      << "both sides alike";
  EXPECT_FALSE(induction::check_potential_mutual_hypothesis(ps, goal_of(prog, 3)))
      << "no predicate instance on the left";
}

// Lemma from entailment 0, checked against a growing list of theorems in the prover state.
TEST_F(InductionChecks, MutualLemmaStopsAtTheTheoremLimit) {
  auto prog = program(R"(
checkentail ls(x, null) |- list(x);
checkentail ls(a, b) * ls(b, null) |- list(a);
)");
  proof::goal g = goal_of(prog, 0);
  proof::prover_state ps = proof::mk_prover_state(prog, g);
  auto es = entailments(prog);
  cast::lemma lm = cast::mk_lemma("ent_1", es[0].ent_lhs, es[0].ent_rhs, true,
                                    cast::lemma_origin::Input);
  // An unfinished search tree stands in as the proof the lemma is checked against.
  proof::proof_tree pt = proof::mk_ptree_search_unkn(g);
  EXPECT_TRUE(induction::check_potential_mutual_lemma(ps, lm, pt));

  // An input lemma does not count towards the limit.
  proof::theorem other = proof::mk_theorem(prog, "other", es[1].ent_lhs, es[1].ent_rhs,
                                           cast::lemma_origin::MutualInduction);
  proof::theorem input = other;
  input.origin = cast::lemma_origin::Input;
  // Twenty-five input theorems go in first; because they do not count, the result below depends
  // only on the mutual-induction ones.
  for (int i = 0; i < 25; ++i) ps.theorems.push_back(input);
  // With a limit L, L minus 1 mutual theorems still leave the lemma acceptable; the push after the
  // next check brings the count to L and makes it rejected.
  for (int64_t i = 0; i + 1 < globals::induction_size_limit; ++i) ps.theorems.push_back(other);
  EXPECT_TRUE(induction::check_potential_mutual_lemma(ps, lm, pt));
  ps.theorems.push_back(other);
  EXPECT_FALSE(induction::check_potential_mutual_lemma(ps, lm, pt));
}

TEST_F(InductionChecks, MutualLemmaRejects) {
  auto prog = program(R"(
checkentail ls(x, null) |- list(x);
checkentail ls(x, y) * ls(y, null) |- ls(x, null);
checkentail x -> node{y} |- ls(x, y);
checkentail ls(x, y) & x = y |- list(x);
checkentail x -> node{y} * list(y) |- x -> node{y} * ls(y, null);
)");
  proof::goal g = goal_of(prog, 0);
  proof::prover_state ps = proof::mk_prover_state(prog, g);
  auto es = entailments(prog);
  // Every lemma built here is an input lemma named `ent_x`, so only the entailment chosen by index
  // differs between cases.
  auto lemma = [&](size_t i) {
    return cast::mk_lemma("ent_x", es[i].ent_lhs, es[i].ent_rhs, true, cast::lemma_origin::Input);
  };
  proof::proof_tree pt = proof::mk_ptree_search_unkn(g);
  // Same predicates on both sides and no inductive proof behind it.
  EXPECT_FALSE(induction::check_potential_mutual_lemma(ps, lemma(1), pt));
  EXPECT_FALSE(induction::check_potential_mutual_lemma(ps, lemma(2), pt)) << "no predicate";
  EXPECT_FALSE(induction::check_potential_mutual_lemma(ps, lemma(3), pt)) << "x = y";
  EXPECT_FALSE(induction::check_potential_mutual_lemma(ps, lemma(4), pt)) << "shared root";
  // A theorem with the same printed names exists already.
  ps.theorems.push_back(proof::mk_theorem(prog, "t", es[0].ent_lhs, es[0].ent_rhs,
                                             cast::lemma_origin::MutualInduction));
  // Lemma 0 is acceptable on its own, as the previous test showed; it is rejected here only
  // because a theorem over the same entailment is now in the state.
  EXPECT_FALSE(induction::check_potential_mutual_lemma(ps, lemma(0), pt));
}

// Only entailment 0, with segments on both sides and the arguments swapped, qualifies. A cell-only
// left side, a left-side equality, and a right side that is a single cell all fail.
TEST_F(InductionChecks, CounterTheorem) {
  auto prog = program(R"(
checkentail ls(x, y) |- ls(y, x);
checkentail x -> node{y} |- ls(x, y);
checkentail ls(x, y) & x = z |- ls(z, y);
checkentail x -> node{y} * list(y) |- x -> node{y};
)");
  auto es = entailments(prog);
  // Each counter theorem is named `Goal(1)` and carries `MvlFalse` as its verdict.
  auto ct = [&](size_t i) {
    return proof::mk_counter_theorem(prog, "Goal(1)", es[i].ent_lhs, es[i].ent_rhs,
                                     globals::mvl::MvlFalse);
  };
  EXPECT_TRUE(induction::check_potential_counter_theorem(ct(0)));
  EXPECT_FALSE(induction::check_potential_counter_theorem(ct(1)));
  EXPECT_FALSE(induction::check_potential_counter_theorem(ct(2)));
  EXPECT_FALSE(induction::check_potential_counter_theorem(ct(3)));
}

// ---- the missing condition of a near match ------------------------------------

class MissingCondition : public SearchTest {};

// A goal whose right side names no variable.
cast::formula no_conclusion() {
  // A pure `true` with no variables, so the condition cannot take any variable from the
  // conclusion.
  return cast::mk_fpure(cast::mk_bconst(true));
}

TEST_F(MissingCondition, KeepsWhatTheTargetDoesNotGive) {
  auto prog = program(R"(
checkentail lsn(a, b, n) & n > 2 |- lsn(x, y, m) & m > 0;
)");
  auto es = entailments(prog);
  const cast::formula& src = es[0].ent_lhs;
  const cast::formula& tgt = es[0].ent_rhs;
  // Node-typed variables, matching the pointer parameters of `lsn`.
  auto x = [](const char* n) { return globals::var{n, globals::typ_data("node")}; };
  unify::unification u{{{x("a"), cast::mk_exp_var(x("x"))},
                        {x("b"), cast::mk_exp_var(x("y"))},
                        {globals::var{"n", globals::typ_int()},
                         cast::mk_exp_var(globals::var{"m", globals::typ_int()})}},
                       {},
                       {},
                       {}};
  // The binding n := m turns the source's n > 2 into m > 2. Since the target gives only m > 0, m >
  // 2 is what remains missing.
  auto mc =
      induction::analyze_fail_unf(proof_mode::ProveEntail, prog, src, tgt, no_conclusion(), u);
  ASSERT_TRUE(mc.has_value());
  // m > 0 does not give m > 2: the condition is about m only.
  EXPECT_EQ(puretp::check_imply(*mc, cast::mk_rel_gt(cast::mk_exp_var(globals::var{
                                                         "m", globals::typ_int()}),
                                                     cast::mk_iconst(2))),
            globals::mvl::MvlTrue)
      << cast::pr_pf(*mc);
  // Exactly one free variable shows that the pointer variables a, b, x and y do not leak into the
  // condition.
  cast::vars fv = cast::fv_pf(*mc);
  ASSERT_EQ(fv.size(), 1u);
  EXPECT_EQ(fv[0].name, "m");
}

// n > 2 becomes m > 2, which the target's m > 5 already gives. The answer is a `true` formula,
// because "no condition" is reported as none only for the rejected shapes tested last.
TEST_F(MissingCondition, EntirelyImpliedIsTrueNotNone) {
  auto prog = program("checkentail lsn(a, b, n) & n > 2 |- lsn(x, y, m) & m > 5;");
  auto es = entailments(prog);
  globals::typ ti = globals::typ_int();
  unify::unification u{{{globals::var{"n", ti}, cast::mk_exp_var(globals::var{"m", ti})}},
                       {},
                       {},
                       {}};
  auto mc = induction::analyze_fail_unf(proof_mode::ProveEntail, prog, es[0].ent_lhs,
                                        es[0].ent_rhs, no_conclusion(), u);
  ASSERT_TRUE(mc.has_value());
  EXPECT_TRUE(cast::is_true_pf(*mc)) << cast::pr_pf(*mc);
}

TEST_F(MissingCondition, ExistentialOverVariablesTheTargetLacks) {
  // k is not bound and not in the target: k > 0 closes to a tautology.
  auto prog = program("checkentail lsn(a, b, k) & k > 0 |- lsn(x, y, m);");
  auto es = entailments(prog);
  // With no bindings, k is free in the source only, so the reported condition must be valid, as if
  // k were existentially closed.
  auto mc = induction::analyze_fail_unf(proof_mode::ProveEntail, prog, es[0].ent_lhs,
                                        es[0].ent_rhs, no_conclusion(), unify::unification{});
  ASSERT_TRUE(mc.has_value());
  EXPECT_NE(puretp::check_sat(*mc), globals::mvl::MvlFalse);
  EXPECT_EQ(puretp::check_imply(cast::mk_bconst(true), *mc), globals::mvl::MvlTrue)
      << cast::pr_pf(*mc);
}

// The source's premise n >= k, matched with n := m. A variable the goal
// names, on its left or only on its right, is the goal's: the condition is
// about its value, never closed over it. Only the source's own variable k,
// left open by the bindings and unknown to the goal, may take any value.
TEST_F(MissingCondition, GoalVariablesStayFreeOnEitherSide) {
  auto prog = program(R"(
checkentail lsn(a, b, n) & n >= k |- lsn(x, y, m);
checkentail emp |- lsn(x, y, d);
checkentail emp |- lsn(x, y, k);
)");
  auto es = entailments(prog);
  const globals::typ ti = globals::typ_int();
  const globals::typ tn = globals::typ_data("node");
  auto ivar = [&](const char* n) { return cast::mk_exp_var(globals::var{n, ti}); };
  const cast::subst heap = {{globals::var{"a", tn}, cast::mk_exp_var(globals::var{"x", tn})},
                            {globals::var{"b", tn}, cast::mk_exp_var(globals::var{"y", tn})},
                            {globals::var{"n", ti}, ivar("m")}};
  // `heap` binds only the heap arguments; `completed` adds k := d.
  cast::subst completed = heap;
  // What completing the match against a right side lsn(x, y, d) adds.
  completed.emplace_back(globals::var{"k", ti}, ivar("d"));
  struct Row {
    const char* what;
    cast::subst bindings;
    cast::formula conclusion;
    std::optional<cast::pure_form> expected;  // none: the condition is true
  };
  // Rows one and two show that binding k to d gives m >= d whatever the conclusion. Rows three and
  // four differ only in whether the right side names k, and that alone decides between `true` and
  // m >= k.
  const std::vector<Row> rows = {
      {"k bound to d, which only the right side names", completed, es[1].ent_rhs,
       cast::mk_rel_ge(ivar("m"), ivar("d"))},
      {"k bound to d, the goal's right side naming nothing", completed, no_conclusion(),
       cast::mk_rel_ge(ivar("m"), ivar("d"))},
      {"k left open and unknown to the goal", heap, es[1].ent_rhs, std::nullopt},
      {"k left open but named by the goal's right side", heap, es[2].ent_rhs,
       cast::mk_rel_ge(ivar("m"), ivar("k"))},
  };
  for (const Row& row : rows) {
    // Labels any failure with the row's description, since every row runs the same assertions.
    SCOPED_TRACE(row.what);
    unify::unification u{row.bindings, {}, {}, {}};
    auto mc = induction::analyze_fail_unf(proof_mode::ProveEntail, prog, es[0].ent_lhs,
                                          es[0].ent_rhs, row.conclusion, u);
    ASSERT_TRUE(mc.has_value());
    // An absent expectation means the condition must be valid.
    if (!row.expected) {
      EXPECT_EQ(puretp::check_imply(cast::mk_bconst(true), *mc), globals::mvl::MvlTrue)
          << cast::pr_pf(*mc);
      continue;
    }
    // Implication in both directions checks that the condition is equivalent to the expected
    // formula, not just that it has the same text.
    EXPECT_EQ(puretp::check_imply(*mc, *row.expected), globals::mvl::MvlTrue)
        << cast::pr_pf(*mc);
    EXPECT_EQ(puretp::check_imply(*row.expected, *mc), globals::mvl::MvlTrue)
        << cast::pr_pf(*mc);
    // Not a tautology in disguise: some value of the goal's variables fails it.
    EXPECT_NE(puretp::check_imply(cast::mk_bconst(true), *mc), globals::mvl::MvlTrue)
        << cast::pr_pf(*mc);
  }
}

TEST_F(MissingCondition, NoneForUnsatisfiableOrQuantifiedSides) {
  auto prog = program(R"(
checkentail lsn(a, b, n) & n > 2 & n < 1 |- lsn(x, y, m);
checkentail (exists c. lsn(a, c, n)) |- lsn(x, y, m);
)");
  auto es = entailments(prog);
  globals::typ ti = globals::typ_int();
  unify::unification u{{{globals::var{"n", ti}, cast::mk_exp_var(globals::var{"m", ti})}},
                       {},
                       {},
                       {}};
  // n > 2 & n < 1 makes the left unsatisfiable, so no condition is reported.
  EXPECT_FALSE(induction::analyze_fail_unf(proof_mode::ProveEntail, prog, es[0].ent_lhs,
                                           es[0].ent_rhs, no_conclusion(), u)
                   .has_value());
  // The quantified case is checked only when the parser kept the left side as a top-level
  // existential; otherwise this part of the test passes without checking anything.
  if (cast::is<cast::FExists>(es[1].ent_lhs)) {
    EXPECT_FALSE(induction::analyze_fail_unf(proof_mode::ProveEntail, prog, es[1].ent_lhs,
                                             es[1].ent_rhs, no_conclusion(), u)
                     .has_value());
  }
}

}  // namespace
