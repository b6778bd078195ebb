// Verification of candidate relation bodies: the verdicts, in order, the
// failed-entailment memo, the base-case refutation and the settings a
// verification proof leaves behind.
#include <string>
#include <vector>

#include "core/errors.h"
#include "prover/program_fixture.h"
#include "prover/relation/infer_entail.h"

namespace {

using globals::mvl;
using program_fixture::infer_entail_tests::InferEntailTest;

const char* kCellSegment = "inferentail [basic] x -> node{y} * ls(y, z) & R(x, z) |- ls(x, z);";

class VerifyTest : public InferEntailTest {
 protected:
  static proof::verify_ifent verify(proof::infer_state& st,
                                    const program_fixture::infer_entail_tests::command& c,
                                    const std::vector<cast::rel_defn>& rds) {
    return prover::verify_relations(st, c.prog, goal_of(c), rds);
  }
};

TEST_F(VerifyTest, StoppingVerdictsAndTheFailedMemo) {
  auto c = parse(kCellSegment);
  proof::infer_state st = state_of(c);
  const std::vector<cast::rel_defn> good{defn("R", "a != b")};

  // Enough entailments inferred: stop, and remember the entailment.
  st.ifents.push_back(c.ent);
  proof::verify_ifent v = verify(st, c, good);
  EXPECT_EQ(v.msg, "no need more lemma");
  EXPECT_FALSE(v.continue_flag);
  EXPECT_TRUE(v.ifents.empty());
  ASSERT_EQ(st.failed.size(), 1u);

  // Met again, it stops early and is not remembered twice.
  st.ifents.clear();
  v = verify(st, c, good);
  EXPECT_EQ(v.msg, "failed entailment encountered before");
  EXPECT_FALSE(v.continue_flag);
  EXPECT_EQ(st.failed.size(), 1u);
}

TEST_F(VerifyTest, InfeasibleBodyStops) {
  // A body pinning an integer to one value is too strong to be useful.
  auto c = parse("inferentail [basic] x -> node{y} & P(n) |- x -> node{y} & n > 0;");
  proof::infer_state st = state_of(c);
  proof::verify_ifent v = verify(st, c, {defn("P", "n = 5")});
  EXPECT_EQ(v.msg, "infeasible relation");
  EXPECT_EQ(st.failed.size(), 1u);
}

TEST_F(VerifyTest, NoBaseCaseStops) {
  auto c = parse("inferentail [basic] loop(x) & R(x, y) |- x -> node{y};");
  proof::infer_state st = state_of(c);
  proof::verify_ifent v = verify(st, c, {defn("R", "a != b")});
  EXPECT_EQ(v.msg, "check potential lemma by base case unfolding");
  EXPECT_FALSE(v.continue_flag);
}

TEST_F(VerifyTest, BasicModeVerdicts) {
  auto c = parse(kCellSegment);
  struct row {
    std::string body;
    std::string msg;
    bool cont;
    size_t ifents;
  };
  // Without a premise the proof fails and inference goes on; with the
  // premise that the ends differ it is proved.
  for (const row& r : {row{"true", "infer basic: invalid ptree", true, 0},
                       row{"a != b", "infer basic: GOOD!", false, 1}}) {
    proof::infer_state st = state_of(c);
    st.ctx->strategy.lemma_synthesis = false;
    proof::verify_ifent v = verify(st, c, {defn("R", r.body)});
    EXPECT_EQ(v.msg, r.msg) << r.body;
    EXPECT_EQ(v.continue_flag, r.cont) << r.body;
    ASSERT_EQ(v.ifents.size(), r.ifents) << r.body;
    EXPECT_TRUE(st.failed.empty()) << "only a stop is remembered";
    // The check goes on in lemma synthesis after the verification proof.
    EXPECT_TRUE(st.ctx->strategy.lemma_synthesis);
    if (r.ifents == 1) {
      const proof::infer_entail& ie = v.ifents[0];
      ASSERT_TRUE(ie.proof_tree.has_value());
      EXPECT_TRUE(proof::is_valid_ptree(*ie.proof_tree));
      EXPECT_EQ(check_inferred(c.prog, ie), mvl::MvlTrue) << cast::pr_ent(ie.entail_inferred);
    }
  }
}

TEST_F(VerifyTest, ProvingModeIsFatal) {
  auto c = parse(kCellSegment);
  proof::infer_state st = state_of(c);
  proof::goal_node n = *goal_of(c);
  n.mode = globals::proof_mode::ProveEntail;
  const proof::goal g = std::make_shared<const proof::goal_node>(std::move(n));
  EXPECT_THROW(prover::verify_relations(st, c.prog, g, {defn("R", "a != b")}),
               globals::FatalError);
}

TEST_F(VerifyTest, PotentialByBaseCases) {
  struct row {
    std::string lhs, rhs;
    bool potential;
  };
  const std::vector<row> rows{
      {"x -> node{y} * ls(y, z)", "ls(x, z)", true},
      {"ls(x, y)", "x -> node{y}", true},  // a one-cell segment matches
      {"ls(x, y)", "x -> node{y} * y -> node{z}", false},
      {"loop(x)", "x -> node{y}", false},  // no base case on the left
      {"x -> node{y}", "loop(x)", false},  // nor on the right
  };
  for (const row& r : rows) {
    auto c = parse("inferentail [basic] " + r.lhs + " |- " + r.rhs + ";");
    EXPECT_EQ(prover::check_potential_infer_lemma(c.prog, c.ent.ent_lhs, c.ent.ent_rhs),
              r.potential)
        << r.lhs << " |- " << r.rhs;
  }
}

}  // namespace

namespace {

TEST_F(VerifyTest, UnfoldingOntoALeftCellStopsTheSideModes) {
  // Folding the segment on the right unfolds a case whose cell has the
  // root of the left cell: in the premise and conclusion modes that is
  // left to the search, not to a relation.
  for (const char* text :
       {"inferentail [lhs] x -> node{y} * ls(y, z) & R(x, z) |- ls(x, z);",
        "inferentail [rhs] x -> node{y} * ls(y, z) & x != z |- ls(x, z) & R(x, z);"}) {
    auto c = parse(text);
    proof::infer_state st = state_of(c);
    proof::verify_ifent v = verify(st, c, {defn("R", "a != b")});
    EXPECT_EQ(v.msg, "infer lhs/rhs: indt view-right has data same root") << text;
    EXPECT_FALSE(v.continue_flag);
    EXPECT_EQ(st.failed.size(), 1u);
  }
}

}  // namespace
