// Entailment inference: full and partial solving of the collected
// obligations, the threshold on inferred entailments, and deepening.
#include <memory>
#include <string>
#include <vector>

#include "prover/program_fixture.h"
#include "prover/relation/infer_entail.h"
#include "prover/relation/relation.h"

namespace {

using globals::mvl;
using program_fixture::infer_entail_tests::InferEntailTest;

// A cell followed by a segment is a segment only when the segment's two
// ends differ.
const char* kCellSegment = "inferentail [basic] x -> node{y} * ls(y, z) & R(x, z) |- ls(x, z);";

class InferOneGoalTest : public InferEntailTest {};

TEST_F(InferOneGoalTest, MissingPremiseIsInferredAndProves) {
  auto c = parse(kCellSegment);
  // Without any premise the entailment does not hold (x = z, y = z is a
  // countermodel), so an answer must carry a condition.
  ASSERT_NE(prover::check_entail_direct(cast::replace_prog_rdefns(c.prog, {defn("R", "true")}),
                                        c.ent.ent_lhs, c.ent.ent_rhs),
            mvl::MvlTrue);
  proof::infer_state st = state_of(c);
  auto res = prover::infer_entailment(st, c.prog, c.ent);
  ASSERT_EQ(res.size(), 1u) << proof::pr_infer_entails(res);
  EXPECT_EQ(check_inferred(c.prog, res[0]), mvl::MvlTrue) << proof::pr_infer_entail(res[0]);
  // The body forbids equal ends.
  ASSERT_EQ(res[0].relations.size(), 1u);
  const cast::rel_defn& rd = res[0].relations[0];
  const auto& body = std::get<cast::RelKnown>(rd.rel_body).pf;
  const cast::pure_form same = cast::mk_rel_eq(cast::mk_exp_var(rd.rel_params.at(0)),
                                               cast::mk_exp_var(rd.rel_params.at(1)));
  EXPECT_EQ(puretp::check_sat(cast::mk_pconj({body, same})), mvl::MvlFalse)
      << cast::pr_rdefn(rd);
  // The same through the driver's entry, which reads the state's program.
  proof::infer_state st2 = state_of(c);
  EXPECT_EQ(prover::infer_entailment(st2, c.ent).size(), 1u);
}

TEST_F(InferOneGoalTest, ThresholdStopsFurtherInference) {
  auto c = parse(kCellSegment);
  struct row {
    int64_t threshold;
    size_t already;  // inferred entailments in the state before the run
    bool expect_some;
  };
  for (const row& r : {row{1, 0, true}, row{1, 1, false}, row{2, 1, true}}) {
    globals::max_inferred_entailments = r.threshold;
    proof::infer_state st = state_of(c);
    for (size_t i = 0; i < r.already; ++i) st.ifents.push_back(c.ent);
    auto res = prover::infer_one_goal(st, c.prog, goal_of(c));
    EXPECT_EQ(!res.empty(), r.expect_some)
        << "threshold " << r.threshold << ", already " << r.already;
    if (!r.expect_some) {
      EXPECT_FALSE(st.failed.empty()) << "the stop is remembered";
    }
  }
}

TEST_F(InferOneGoalTest, NothingToInferForAnEntailmentValidWithoutPremise) {
  auto c = parse("inferentail [basic] x -> node{y} & R(x, y) |- x -> node{y};");
  proof::infer_state st = state_of(c);
  EXPECT_TRUE(prover::infer_entailment(st, c.prog, c.ent).empty());
}

TEST_F(InferOneGoalTest, SolvingLimits) {
  auto c = parse(kCellSegment);
  struct row {
    int64_t goal_limit;      // obligations solved together at most
    int64_t one_goal_limit;  // obligations tried one by one at most
    bool expect_some;
  };
  // Solving all together is skipped above its limit. Solving one at a time
  // refuses bodies with a disequality, and the only premise here is one.
  for (const row& r : {row{10, 8, true}, row{0, 8, false}, row{0, 0, false}}) {
    globals::infer_goal_limit = r.goal_limit;
    globals::infer_one_goal_limit = r.one_goal_limit;
    proof::infer_state st = state_of(c);
    auto res = prover::infer_one_goal(st, c.prog, goal_of(c));
    EXPECT_EQ(!res.empty(), r.expect_some)
        << r.goal_limit << "/" << r.one_goal_limit << ": " << proof::pr_infer_entails(res);
    for (const auto& ie : res) EXPECT_EQ(check_inferred(c.prog, ie), mvl::MvlTrue);
  }
}

class InferIncrTest : public InferEntailTest {
 protected:
  static proof::goal at_level(const proof::goal& g, int64_t level) {
    proof::goal_node n = *g;
    n.infer_level = level;
    return std::make_shared<const proof::goal_node>(std::move(n));
  }
};

TEST_F(InferIncrTest, EarlyStopsReturnThePreviousList) {
  auto basic = parse(kCellSegment);
  auto rhs = parse("inferentail [rhs] x -> node{y} * ls(y, z) |- ls(x, z) & R(x, z);");
  const proof::infer_rdefn ans =
      proof::mk_infer_rdefn(cast::infer_solver{cast::Iprover{}}, {defn("R", "a != b")});
  const proof::infer_entail prev_one =
      proof::mk_infer_entail(std::nullopt, ans.rdefns, goal_of(basic), basic.ent);

  {  // a previous answer ends the deepening in the premise modes
    proof::infer_state st = state_of(basic);
    auto res = prover::infer_one_goal_incr(st, basic.prog, goal_of(basic), ans, {prev_one});
    ASSERT_EQ(res.size(), 1u);
    EXPECT_TRUE(st.ifents.empty() && st.failed.empty());
  }
  {  // nothing to deepen in the conclusion mode
    proof::infer_state st = state_of(rhs);
    EXPECT_TRUE(prover::infer_one_goal_incr(st, rhs.prog, goal_of(rhs), ans, {}).empty());
    EXPECT_TRUE(st.failed.empty());
  }
  {  // below the deepest level
    proof::infer_state st = state_of(rhs);
    auto res =
        prover::infer_one_goal_incr(st, rhs.prog, at_level(goal_of(rhs), 4), ans, {prev_one});
    EXPECT_EQ(res.size(), 1u);
    EXPECT_TRUE(st.failed.empty());
  }
}

TEST_F(InferIncrTest, ModesWithoutDeepeningRecordTheFailure) {
  // The basic mode adds no relations: an empty deepening is a failed
  // inference, recorded once however often it is met.
  auto c = parse(kCellSegment);
  const proof::infer_rdefn ans =
      proof::mk_infer_rdefn(cast::infer_solver{cast::Iprover{}}, {defn("R", "true")});
  proof::infer_state st = state_of(c);
  EXPECT_TRUE(prover::infer_one_goal_incr(st, c.prog, goal_of(c), ans, {}).empty());
  EXPECT_TRUE(prover::infer_one_goal_incr(st, c.prog, goal_of(c), ans, {}).empty());
  EXPECT_EQ(st.failed.size(), 1u);
}

}  // namespace
