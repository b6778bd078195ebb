// The goal recursion: statuses of conjunctive subgoals, one derivation of
// each kind, the candidate loop's stopping rules, the time limit, and the
// user's automatic mode lasting for the rest of a goal's attempts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/globals_settings.h"
#include "proof/counters.h"
#include "prover/program_fixture.h"
#include "prover/prover.h"
#include "prover/rules/rules.h"
#include "prover/search/search.h"
#include "pure/normalize.h"

namespace {

using namespace program_fixture;
using namespace program_fixture::search_tests;
using proof::goal;
using proof::goal_node;
using proof::proof_tree;

enum ent { valid, invalid, unknown, big_valid, emp_vs_cell, cell_vs_list };

class RecursionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    globals::reset_settings();
    src = load(kLists + R"(
checkentail x = 1 |- x > 0;
checkentail x > 0 |- x > 1;
checkentail x -> node{y} |- z -> node{w};
checkentail x -> node{y} * y -> node{z} |- x -> node{y} * y -> node{z};
checkentail emp |- x -> node{y};
checkentail x -> node{y} |- ls(x, y);
)");
    parent = goal_of(valid);
  }
  goal goal_of(ent e) { return mk_goal(src.prog, src.ents[e]); }
  proof::prover_state state(bool interactive = false) {
    return proof::mk_prover_state(src.prog, parent, interactive);
  }
  static const proof::ptree_status& st(const proof_tree& t) { return proof::get_ptree_status(t); }
  static const std::vector<proof_tree>& subs(const proof_tree& t) {
    return std::visit([](const auto& n) -> const std::vector<proof_tree>& { return n.sub_trees; },
                      t->v);
  }
  static goal tree_goal(const proof_tree& t) {
    return std::visit([](const auto& n) { return n.goal; }, t->v);
  }
  source src;
  goal parent;
};

TEST_F(RecursionTest, TheFixtureGoalsHaveTheirStatuses) {
  proof::prover_state ps = state();
  EXPECT_EQ(proof::get_ptree_validity(prover::prove_one_goal(ps, goal_of(valid))),
            globals::mvl::MvlTrue);
  EXPECT_EQ(proof::get_ptree_validity(prover::prove_one_goal(ps, goal_of(invalid))),
            globals::mvl::MvlFalse);
  EXPECT_EQ(proof::get_ptree_validity(prover::prove_one_goal(ps, goal_of(unknown))),
            globals::mvl::MvlUnkn);
  EXPECT_EQ(proof::get_ptree_validity(prover::prove_one_goal(ps, goal_of(big_valid))),
            globals::mvl::MvlTrue);
}

struct subgoal_row {
  const char* why;
  std::vector<ent> goals;
  globals::mvl status;
  size_t num_trees;
};

TEST_F(RecursionTest, SubgoalStatusesCombine) {
  const std::vector<subgoal_row> rows = {
      {"no subgoal", {}, globals::mvl::MvlTrue, 0},
      {"all valid", {valid, big_valid}, globals::mvl::MvlTrue, 2},
      // Sorted by size: valid, unknown, big_valid; the last is never proved.
      {"second of three unknown", {big_valid, unknown, valid}, globals::mvl::MvlUnkn, 2},
      {"first invalid", {invalid, big_valid}, globals::mvl::MvlFalse, 1},
  };
  for (const subgoal_row& r : rows) {
    SCOPED_TRACE(r.why);
    proof::prover_state ps = state();
    std::vector<goal> gs;
    for (ent e : r.goals) gs.push_back(goal_of(e));
    proof_tree t = prover::process_conjunctive_subgoals(ps, parent, emp_left(parent->lhs), gs);
    ASSERT_TRUE(std::holds_alternative<proof::PtDerive>(t->v));
    EXPECT_EQ(proof::get_ptree_validity(t), r.status);
    EXPECT_EQ(subs(t).size(), r.num_trees);
    if (const auto* v = std::get_if<proof::PtValid>(&st(t))) {
      EXPECT_EQ(v->core->child_cores.size(), r.num_trees);
    }
  }
}

TEST_F(RecursionTest, SubgoalsAreProvedSmallestLeftSideFirst) {
  proof::prover_state ps = state();
  proof_tree t = prover::process_conjunctive_subgoals(ps, parent, emp_left(parent->lhs),
                                                      {goal_of(big_valid), goal_of(valid)});
  ASSERT_EQ(subs(t).size(), 2u);
  EXPECT_EQ(cast::pr_f(tree_goal(subs(t)[0])->lhs), cast::pr_f(goal_of(valid)->lhs));
}

TEST_F(RecursionTest, AValidSubgoalWithAssumptionsMakesTheDerivationInferred) {
  proof::prover_state ps = state();
  goal v = goal_of(valid);
  proof::infer_assumption a = proof::mk_infer_assumption_false(v->lhs, {}, {});
  goal with_a = with(v, [&](goal_node& n) { n.infer_assumptions = {a}; });
  proof_tree t =
      prover::process_conjunctive_subgoals(ps, parent, emp_left(parent->lhs), {with_a, goal_of(big_valid)});
  const auto* inf = std::get_if<proof::PtInfer>(&st(t));
  ASSERT_NE(inf, nullptr);
  ASSERT_EQ(inf->core->core_assumptions.size(), 1u);
  EXPECT_EQ(inf->core->core_assumptions[0].ia_id, a.ia_id);
  EXPECT_EQ(inf->core->child_cores.size(), 2u);
}

TEST_F(RecursionTest, OneDerivationOfEachKind) {
  proof::prover_state ps = state();
  proof::rule r = emp_left(parent->lhs);
  proof::infer_assumption a = proof::mk_infer_assumption_false(parent->lhs, {}, {});
  goal g = with(parent, [&](goal_node& n) { n.infer_assumptions = {a}; });

  proof_tree tv = prover::process_one_derivation(ps, proof::mk_derivation_valid(r, g));
  const auto* v = std::get_if<proof::PtValid>(&st(tv));
  ASSERT_NE(v, nullptr);
  ASSERT_EQ(v->core->core_assumptions.size(), 1u);  // the goal's own assumptions
  EXPECT_TRUE(v->core->child_cores.empty());
  EXPECT_TRUE(std::holds_alternative<proof::PtInfer>(
      st(prover::process_one_derivation(ps, proof::mk_derivation_infer(r, g)))));
  EXPECT_TRUE(std::holds_alternative<proof::PtInvalid>(
      st(prover::process_one_derivation(ps, proof::mk_derivation_invalid(r, g)))));
  EXPECT_TRUE(std::holds_alternative<proof::PtUnknown>(
      st(prover::process_one_derivation(ps, proof::mk_derivation_unknown(r, g)))));

  // A successful back-jump carries its mark; a failed one carries nothing.
  proof_tree bj = prover::process_one_derivation(
      ps, proof::mk_derivation_backjump(parent->id, r, g, {goal_of(valid)}));
  const auto* bv = std::get_if<proof::PtValid>(&st(bj));
  ASSERT_NE(bv, nullptr);
  ASSERT_TRUE(bv->core->core_backjump.has_value());
  EXPECT_EQ(bv->core->core_backjump->first, parent->id);
  proof_tree bad = prover::process_one_derivation(
      ps, proof::mk_derivation_backjump(parent->id, r, g, {goal_of(invalid)}));
  EXPECT_TRUE(std::holds_alternative<proof::PtInvalid>(st(bad)));
}

TEST_F(RecursionTest, CandidateLoopStopsAtTheFirstSuccessOrATrivialFailure) {
  proof::prover_state ps = state();
  goal g = parent;
  // A non-trivial failure, then a success: a search node with both attempts.
  proof_tree t = prover::process_candidate_derivations(
      ps, g,
      {proof::mk_derivation_invalid(star_data(false), g), proof::mk_derivation_valid(star_data(false), g),
       proof::mk_derivation_invalid(star_data(false), g)});
  ASSERT_TRUE(std::holds_alternative<proof::PtSearch>(t->v));
  EXPECT_EQ(subs(t).size(), 2u);
  EXPECT_EQ(proof::get_ptree_validity(t), globals::mvl::MvlTrue);

  // A trivial rule that fails decides the goal: its own tree is the answer.
  proof::rule trivial = emp_left(g->lhs);
  ASSERT_TRUE(proof::is_rule_trivial(trivial));
  proof_tree f = prover::process_candidate_derivations(
      ps, g, {proof::mk_derivation_invalid(trivial, g), proof::mk_derivation_valid(star_data(false), g)});
  ASSERT_TRUE(std::holds_alternative<proof::PtDerive>(f->v));
  EXPECT_EQ(proof::get_ptree_validity(f), globals::mvl::MvlFalse);

  // Nothing succeeded: disproof, here by an empty left heap against a cell.
  goal e = goal_of(emp_vs_cell);
  proof_tree d = prover::process_candidate_derivations(
      ps, e, {proof::mk_derivation_unknown(star_data(false), e)});
  ASSERT_TRUE(std::holds_alternative<proof::PtSearch>(d->v));
  EXPECT_EQ(subs(d).size(), 1u);
  EXPECT_EQ(proof::get_ptree_validity(d), globals::mvl::MvlFalse);
  EXPECT_EQ(proof::get_ptree_validity(prover::process_candidate_rules(ps, e, {})),
            globals::mvl::MvlFalse);
}

TEST_F(RecursionTest, PastTheLimitNoGoalIsProvedAndNoRuleApplied) {
  proof::prover_state ps = state();
  proof::reset_pstate_timeout(ps, -1.0);
  proof_tree t = prover::prove_one_goal(ps, goal_of(valid));
  EXPECT_EQ(proof::get_ptree_validity(t), globals::mvl::MvlUnkn);
  EXPECT_TRUE(subs(t).empty());
  int64_t applied = ps.ctx->counters->rules_applied;
  proof_tree c = prover::process_candidate_rules(ps, parent, {star_data(false)});
  EXPECT_EQ(ps.ctx->counters->rules_applied, applied);
  EXPECT_EQ(proof::get_ptree_validity(c), globals::mvl::MvlUnkn);
  // Without the limit the same goal is proved.
  globals::use_timeout = false;
  EXPECT_EQ(proof::get_ptree_validity(prover::prove_one_goal(ps, goal_of(valid))),
            globals::mvl::MvlTrue);
}

// Every rule application is counted once, under its own kind.
TEST_F(RecursionTest, RuleApplicationsAreCountedByKind) {
  proof::prover_state ps = state();
  proof::search_counters& counts = *ps.ctx->counters;
  auto of = [&](proof::rule_kind k) {
    return counts.rules_applied_by_kind[static_cast<size_t>(k)];
  };
  auto all_kinds = [&] {
    int64_t n = 0;
    for (int64_t c : counts.rules_applied_by_kind) n += c;
    return n;
  };
  ASSERT_EQ(proof::get_ptree_validity(prover::prove_one_goal(ps, goal_of(big_valid))),
            globals::mvl::MvlTrue);
  EXPECT_GT(counts.rules_applied, 0);
  EXPECT_EQ(all_kinds(), counts.rules_applied);
  // Each of the two cells is matched before the pure rest is closed.
  EXPECT_GE(of(proof::rule_kind::StarData), 2);
  EXPECT_GE(of(proof::rule_kind::PureEntail), 1);

  counts = {};
  ASSERT_EQ(proof::get_ptree_validity(prover::prove_one_goal(ps, goal_of(valid))),
            globals::mvl::MvlTrue);
  EXPECT_EQ(all_kinds(), counts.rules_applied);
  EXPECT_GE(of(proof::rule_kind::PureEntail), 1);
  EXPECT_EQ(of(proof::rule_kind::StarData), 0) << "no heap to match";
}

// A short attempt's goal limit counts from where its search began, over
// every search of its check (they share the context, as a lemma's or an
// inference's search started inside does), and over no other check's.
TEST_F(RecursionTest, AGoalLimitCountsTheGoalsOfEverySearchInItsCheck) {
  proof::prover_state attempt = state();
  proof::prover_state inside = proof::mk_prover_state(src.prog, parent, false, attempt.ctx);
  proof::prover_state other_check = state();
  attempt.goals_before = attempt.ctx->counters->goals;
  ASSERT_EQ(proof::get_ptree_validity(prover::prove_one_goal(inside, goal_of(big_valid))),
            globals::mvl::MvlTrue);
  const int64_t taken = attempt.ctx->counters->goals - attempt.goals_before;
  ASSERT_GE(taken, 3) << "the root, then one goal after each of the two cells";
  ASSERT_EQ(proof::get_ptree_validity(prover::prove_one_goal(other_check, goal_of(big_valid))),
            globals::mvl::MvlTrue);
  // At most `goal_limit` goals: the goals taken so far are within a limit
  // of that many, and past a limit of one less.
  attempt.goal_limit = taken;
  EXPECT_FALSE(prover::check_goal_timeout(attempt, goal_of(valid)).has_value());
  attempt.goal_limit = taken - 1;
  std::optional<proof_tree> cut = prover::check_goal_timeout(attempt, goal_of(valid));
  ASSERT_TRUE(cut.has_value());
  EXPECT_EQ(proof::get_ptree_validity(*cut), globals::mvl::MvlUnkn);
}

TEST_F(RecursionTest, AutomaticModeLastsForTheGoalsRemainingAttempts) {
  proof::prover_state ps = state(true);
  goal g = goal_of(big_valid);
  // A printable rule that is not trivial, so that a failure does not decide.
  std::optional<proof::rule> r;
  for (const proof::rule& c : rule::choose_rule_view_right(ps, goal_of(cell_vs_list)))
    if (!proof::is_rule_trivial(c)) r = c;
  ASSERT_TRUE(r.has_value());
  scripted_io io("a\n", false);
  proof_tree t = prover::process_candidate_derivations(
      ps, g,
      {proof::mk_derivation_unknown(*r, g), proof::mk_derivation_unknown(*r, g),
       proof::mk_derivation_valid(*r, g)});
  EXPECT_EQ(proof::get_ptree_validity(t), globals::mvl::MvlTrue);
  EXPECT_EQ(subs(t).size(), 3u);
  // One question only; the flag is back once the goal is done.
  EXPECT_EQ(count_occurrences(io.out(), "PROVING ENTAILMENT GOAL: "), 1u) << io.out();
  EXPECT_TRUE(ps.interactive);
}

// A back-jump: the subgoal's left side is generalised and its proof stands
// for the proof of the goal it names, when that goal is reached and proves
// the same right side; the siblings after it are then not needed.
class BackjumpTest : public RecursionTest {
 protected:
  void SetUp() override {
    globals::reset_settings();
    globals::failure_hypothesis_check = true;  // keeps the generalisation
    src = load(kLists + R"(
checkentail x -> node{y} & a = 1 & b = 2 |- x -> node{y};
checkentail x -> node{y} & a = 1 & b = 2 |- x -> node{y} & a = 1;
checkentail x -> node{y} & a = 1 |- x -> node{y};
checkentail x -> node{y} |- x -> node{y};
checkentail x -> node{y} * y -> node{z} |- emp;
checkentail x -> node{y} & b = 2 |- x -> node{y};
checkentail x -> node{y} & b = 3 |- x -> node{y};
checkentail x -> node{y} |- x -> node{y} * y -> node{z};
checkentail emp |- x -> node{y} * y -> node{z};
checkentail x -> node{y} |- x -> node{y} & n > 0;
pred pos(x, n) := x -> node{null} & n > 0;
checkentail pos(z, n) |- emp;
)");
    parent = at(0);
  }
  goal at(size_t i) { return mk_goal(src.prog, src.ents[i]); }
  // The back-jumping goal, its only candidate a generalisation to target
  // (by default to the left side of `x -> node{y} |- x -> node{y}`).
  goal jumping(int64_t target, size_t general = 3) {
    proof::rule_gen_left gl{};
    gl.lhs = src.ents[general].ent_lhs;
    gl.weaken_pure = true;
    gl.backjump = target;
    return with(at(2), [&](goal_node& n) { n.rules = {wrap(gl)}; });
  }
};

TEST_F(BackjumpTest, TheMarkedProofStandsForItsTargetWithTheSameRightSide) {
  proof::prover_state ps = state();
  goal target = parent;
  proof_tree t = prover::process_conjunctive_subgoals(
      ps, target, emp_left(target->lhs), {jumping(target->id), at(4)});
  const auto* v = std::get_if<proof::PtValid>(&st(t));
  ASSERT_NE(v, nullptr) << static_cast<int>(proof::get_ptree_validity(t));
  // Cleared at its target, and the invalid sibling was never proved. The
  // proof is one of the target, generalised to the jump's premise.
  EXPECT_FALSE(v->core->core_backjump.has_value());
  EXPECT_EQ(tree_goal(t)->id, target->id);
  EXPECT_EQ(v->core->goal->id, target->id);
  ASSERT_EQ(v->core->child_cores.size(), 1u);
  EXPECT_EQ(cast::pr_f(v->core->child_cores[0]->goal->lhs), "x->node{y}");
}

TEST_F(BackjumpTest, AGeneralisationTheTargetDoesNotImplyProvesNothing) {
  // The jump generalises to x -> node{y} & b = 3, which the target
  // x -> node{y} & b = 2 does not imply: its proof says nothing of it.
  proof::prover_state ps = state();
  goal target = at(5);
  proof_tree t = prover::process_conjunctive_subgoals(
      ps, target, emp_left(target->lhs), {jumping(target->id, 6), at(4)});
  EXPECT_EQ(proof::get_ptree_validity(t), globals::mvl::MvlUnkn);
  // A name the target does not know is anything the generalisation needs:
  // x -> node{y} & a = 1 follows from x -> node{y} & b = 2 with a = 1.
  proof::prover_state ps2 = state();
  proof_tree t2 = prover::process_conjunctive_subgoals(
      ps2, target, emp_left(target->lhs), {jumping(target->id, 2), at(4)});
  EXPECT_EQ(proof::get_ptree_validity(t2), globals::mvl::MvlTrue);
}

TEST_F(BackjumpTest, ATargetWithAnotherRightSideIsNotProvedByTheJump) {
  proof::prover_state ps = state();
  goal target = at(1);
  proof_tree t = prover::process_conjunctive_subgoals(
      ps, target, emp_left(target->lhs), {jumping(target->id), at(4)});
  EXPECT_EQ(proof::get_ptree_validity(t), globals::mvl::MvlUnkn);
}

// The generalised goal keeps what the goal that jumped knew besides its
// sides. Where that came from below the target, the target must have it
// too: here the generalisation x -> node{y} is proved only by it, and the
// target (invalid both times) is not.
TEST_F(BackjumpTest, WhatTheJumpingGoalKnewBesideItsSidesMustHoldAtTheTarget) {
  // The goal that jumps: `base` with its right side, what `set` adds, and
  // one candidate, the generalisation to x -> node{y} with a jump to `target`.
  auto jumping_with = [&](const goal& target, const goal& base, auto set) {
    proof::rule_gen_left gl{};
    gl.lhs = src.ents[3].ent_lhs;
    gl.weaken_pure = true;
    gl.backjump = target->id;
    return with(base, [&](goal_node& n) {
      set(n);
      n.encoded_lhs = normalize::lhs_encoding::with_consumed(src.prog, n.lhs, n.consumed_hatoms);
      n.rules = {wrap(gl)};
    });
  };
  auto jump_proves = [&](const goal& target, const goal& j) {
    proof::prover_state ps = state();
    proof_tree t =
        prover::process_conjunctive_subgoals(ps, target, emp_left(target->lhs), {j, at(4)});
    return proof::get_ptree_validity(t) == globals::mvl::MvlTrue;
  };
  {
    // The target's cell at x was consumed on the way to the jump (its left
    // side is empty now); beside that cell the generalisation's x -> node{y}
    // cannot hold, and the generalised goal closes as contradictory.
    goal target = at(7);
    goal j = jumping_with(target, at(8), [&](goal_node& n) {
      n.consumed_hatoms = {cast::HData{cast::mk_data_form(
          cast::mk_exp_var(cast::mk_var("x", globals::typ_data("node"))), "node",
          {cast::mk_exp_var(cast::mk_var("y", globals::typ_data("node")))})}};
    });
    EXPECT_FALSE(jump_proves(target, j));
  }
  {
    // A lemma on the way consumed pos(z, n), whose invariant gives n > 0;
    // the target, with the same sides as the goal that jumps, does not.
    auto consumed = cast::collect_hatom(src.ents[10].ent_lhs);
    ASSERT_EQ(consumed.size(), 1u);
    ASSERT_FALSE(cast::is_true_pf(normalize::encode_view_inv_vf(
        src.prog.prog_view_defns, std::get<cast::HView>(consumed[0]).vf)));
    goal target = at(9);
    goal j = jumping_with(target, at(9), [&](goal_node& n) { n.theorem_hatoms = consumed; });
    EXPECT_FALSE(jump_proves(target, j));
  }
}

TEST_F(BackjumpTest, AMarkTravelsUpPastOtherGoalsAndIsNoProofOfThem) {
  proof::prover_state ps = state();
  goal other = at(1);
  int64_t elsewhere = other->id + 1000;
  proof_tree t = prover::process_conjunctive_subgoals(
      ps, other, emp_left(other->lhs), {jumping(elsewhere), at(4)});
  const auto* v = std::get_if<proof::PtValid>(&st(t));
  ASSERT_NE(v, nullptr);
  ASSERT_TRUE(v->core->core_backjump.has_value());
  EXPECT_EQ(v->core->core_backjump->first, elsewhere);
  // The back-jumping goal's own answer carries the mark as well.
  proof::prover_state ps2 = state();
  proof_tree direct = prover::prove_one_goal(ps2, jumping(elsewhere));
  const auto* dv = std::get_if<proof::PtValid>(&st(direct));
  ASSERT_NE(dv, nullptr);
  EXPECT_TRUE(dv->core->core_backjump.has_value());
}

}  // namespace
