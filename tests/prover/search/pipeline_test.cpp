// Rule dispatch and disproof: a goal is refuted only by a counter-model by
// heap size (one side's heap empty and satisfiable, the other's never
// empty); everything else that failed is unknown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/globals_settings.h"
#include "prover/program_fixture.h"
#include "prover/prover.h"
#include "prover/rules/rules.h"
#include "prover/search/search.h"

namespace {

using namespace program_fixture;
using namespace program_fixture::search_tests;
using globals::mvl;
using globals::proof_mode;
using proof::goal;
using proof::goal_node;

// Every goal_of call loads these definitions after the shared list ones. The disproof rows rely on
// their base cases: ils has an empty case (x = y), nels needs at least one cell, and inf has only
// a recursive case, so no finite heap satisfies it.
const std::string program = kLists + R"(
pred ils(x, y) := emp & x = y \/ (exists u. x -> node{u} * ils(u, y));
pred nels(x, y) := x -> node{y} \/ (exists u. x -> node{u} * nels(u, y));
pred inf(x) := (exists u. x -> node{u} * inf(u));
)";

class PipelineTest : public ::testing::Test {
 protected:
  // Settings are global, so resetting them before each test keeps flags changed by one test out of
  // the next.
  void SetUp() override { globals::reset_settings(); }
  // src is overwritten on each call, so src.prog and src.ents.back() match only the goal from the
  // most recent call.
  goal goal_of(const std::string& ent, proof_mode m = proof_mode::ProveEntail) {
    src = load(program + "checkentail " + ent + ";\n");
    return mk_goal(src.prog, src.ents.back(), m);
  }
  source src;
};

// One disproof case: the entailment text and the validity that disproving its goal must yield.
struct disproof_row {
  const char* ent;
  mvl status;
};

TEST_F(PipelineTest, DisproofOnlyByACounterModelOfHeapSize) {
  const std::vector<disproof_row> rows = {
      {"emp |- x -> node{y}", mvl::MvlFalse},
      {"x -> node{y} |- emp", mvl::MvlFalse},
      {"emp & x != y |- nels(x, y)", mvl::MvlFalse},
      {"emp |- x -> node{y} * ls(y, z)", mvl::MvlFalse},
      {"x -> node{y} * ls(y, z) |- emp", mvl::MvlFalse},
      // Both heaps empty, or both not.
      {"emp & x = y |- emp & x != y", mvl::MvlUnkn},
      {"x -> node{y} |- z -> node{w}", mvl::MvlUnkn},
      // The non-empty side may be empty after all: ils(z, z) holds of emp.
      {"emp |- ils(z, z)", mvl::MvlUnkn},
      {"emp |- ls(x, y)", mvl::MvlUnkn},
      {"ls(x, y) |- emp", mvl::MvlUnkn},
      // The empty side has no model: the entailment holds vacuously.
      {"emp & k > 1 & k < 0 |- x -> node{y}", mvl::MvlUnkn},
      // No finite model on the left, so no counter-model.
      {"inf(x) |- emp", mvl::MvlUnkn},
      {"x -> node{y} & x = null |- emp", mvl::MvlUnkn},
  };
  // Every row runs in both a proving mode and an inference mode, with the same expected status, so
  // the mode must not change the verdict.
  for (proof_mode m : {proof_mode::ProveEntail, proof_mode::InferBasic}) {
    for (const disproof_row& r : rows) {
      SCOPED_TRACE(r.ent);
      goal g = goal_of(r.ent, m);
      proof::prover_state ps = proof::mk_prover_state(src.prog, g);
      // The call is given a single unknown search subtree. Whatever the verdict, the result must
      // be a PtSearch node holding exactly that one child.
      proof::proof_tree t = prover::disprove_one_goal(ps, g, {proof::mk_ptree_search_unkn(g)});
      ASSERT_TRUE(std::holds_alternative<proof::PtSearch>(t->v));
      EXPECT_EQ(std::get<proof::PtSearch>(t->v).sub_trees.size(), 1u);
      // MvlFalse comes only from a heap-size counter-model. In "emp |- x -> node{y}", emp has a
      // model with no cells, while a points-to always has one cell.
      EXPECT_EQ(proof::get_ptree_validity(t), r.status);
    }
  }
}

TEST_F(PipelineTest, ValidEntailmentsWithAnEmptySideAreNeverRefuted) {
  // These entailments hold, and each has an empty side. goal_of is called so that it loads the
  // entailment into src, which check_entailment then reads.
  for (const char* ent : {"emp |- ils(z, z)", "emp & x = y |- ls(x, y)", "emp & x = y |- ils(x, y)"}) {
    SCOPED_TRACE(ent);
    goal g = goal_of(ent);
    // The check asks only for "not MvlFalse", so an unknown result from the full run also passes.
    EXPECT_NE(prover::check_entailment(src.prog, src.ents.back(), false), mvl::MvlFalse);
  }
}

TEST_F(PipelineTest, UnplannedExcludedMiddleInInferenceGivesAnAssumption) {
  // Both heaps are non-empty here, which the disproof table marks as unknown. Only the flag set
  // below can change the outcome.
  goal g0 = goal_of("x -> node{y} |- z -> node{w}", proof_mode::InferBasic);
  goal g = with(g0, [](goal_node& n) { n.has_unplanned_excl_mid = true; });
  proof::prover_state ps = proof::mk_prover_state(src.prog, g);
  proof::proof_tree t = prover::disprove_one_goal(ps, g, {});
  const auto* inf = std::get_if<proof::PtInfer>(&proof::get_ptree_status(t));
  ASSERT_NE(inf, nullptr);
  const auto& node = std::get<proof::PtSearch>(t->v);
  // The node's goal must carry exactly one more assumption than g. The inference core must list
  // all of that goal's assumptions and record an InferRel rule.
  ASSERT_EQ(node.goal->infer_assumptions.size(), g->infer_assumptions.size() + 1);
  EXPECT_EQ(inf->core->core_assumptions.size(), node.goal->infer_assumptions.size());
  EXPECT_EQ(proof::kind_of(inf->core->rule), proof::rule_kind::InferRel);
  // A proving mode ignores the flag.
  goal p = with(g, [](goal_node& n) { n.mode = proof_mode::ProveEntail; });
  EXPECT_EQ(proof::get_ptree_validity(prover::disprove_one_goal(ps, p, {})), mvl::MvlUnkn);
}

TEST_F(PipelineTest, DispatchMarksTheDerivationWithTheRulesSource) {
  goal g = goal_of("x -> node{y} * y -> node{z} |- x -> node{y} * y -> node{z}");
  proof::prover_state ps = proof::mk_prover_state(src.prog, g);
  // The two sides are identical heaps, so star-data matching must offer at least one candidate.
  std::vector<proof::rule> sd = rule::choose_rule_star_data(ps, g);
  ASSERT_FALSE(sd.empty());
  std::optional<proof::rule> ax = sd.front();
  // The copy tagged ML is compared against the untagged original. Each derivation from
  // process_one_rule carries its rule's source, and an untagged rule from the chooser reads as
  // Human.
  proof::rule ml = proof::update_rule_heur(proof::heuristic_source::ML, *ax);
  EXPECT_EQ(prover::process_one_rule(ps, g, ml).heur, proof::heuristic_source::ML);
  EXPECT_EQ(prover::process_one_rule(ps, g, *ax).heur, proof::heuristic_source::Human);
  // The same rule, applied as an axiom, closes the goal outright.
  proof::proof_tree t = prover::process_axiom_rule(ps, g, *ax);
  EXPECT_EQ(proof::get_ptree_validity(t), mvl::MvlTrue);
}

TEST_F(PipelineTest, InferenceModesAlwaysPreProcessAndOneRuleNeverDoes) {
  struct row {
    proof_mode mode;
    const char* shown;
  };
  for (const row& r : {row{proof_mode::ProveEntail, "SKIP PRE-PROCESSING RULES"},
                       row{proof_mode::InferBasic, "START PRE-PROCESSING RULES"}}) {
    SCOPED_TRACE(r.shown);
    goal g = goal_of("x -> node{y} |- ls(x, y)", r.mode);
    // The state is built with its third argument set to true, and the scripted input below
    // supplies "q" lines for whatever the run reads.
    proof::prover_state ps = proof::mk_prover_state(src.prog, g, true);
    std::vector<proof::rule> vr = rule::choose_rule_view_right(ps, g);
    ASSERT_FALSE(vr.empty());
    scripted_io io("q\nq\nq\nq\n", false);
    prover::process_spatial_rules_heuristics(ps, g, {vr.front()});
    // Exactly one banner must appear: ProveEntail prints the skip banner once and InferBasic
    // prints the start banner once for the single rule passed.
    EXPECT_EQ(count_occurrences(io.out(), r.shown), 1u) << io.out();
  }
}

}  // namespace
