// Hypotheses, theorems, counter theorems, inferred assumptions and the
// inference records.
#include <gtest/gtest.h>

#include "proof/proof.h"
#include "proof/proof_fixture.h"

namespace {

using namespace proof_fixture;

// The fixture sides form x->node{y} * ls(y, z) |- ls(x, z), an unfolding of the ls segment that
// the theorem and assumption builders below work on.
class TheoremsTest : public ::testing::Test {
 protected:
  void SetUp() override { globals::reset_settings(); }
  cast::program prog = mk_prog();
  // x->node{y} * ls(y, z) |- ls(x, z)
  formula lhs = heap({df("x", "y")}, {vf("ls", {"y", "z"})});
  formula rhs = heap({}, {vf("ls", {"x", "z"})});
};

// Names are kept in the given order, with duplicates, so two lists compare equal only if their
// variables match position by position.
std::vector<std::string> names(const cast::vars& vs) {
  std::vector<std::string> r;
  for (const auto& v : vs) r.push_back(v.name);
  return r;
}

// A Synthesised theorem keeps its sides' free variables unrenamed, and the test expects ls_node
// and ls as the side names for these formulas.
TEST_F(TheoremsTest, TheoremsRenameUnlessSynthesised) {
  auto kept = proof::mk_theorem(prog, "lm", lhs, rhs, cast::lemma_origin::Synthesised);
  EXPECT_EQ(names(cast::fv(kept.lhs)), names(cast::fv(lhs)));
  EXPECT_EQ(kept.lhs_name, "ls_node");
  EXPECT_EQ(kept.rhs_name, "ls");

  // Input and MutualInduction theorems rename every variable of both sides away from the given
  // formulas. Two calls give disjoint names, so each call draws new ones.
  auto t0 = proof::mk_theorem(prog, "lm", lhs, rhs, cast::lemma_origin::Input);
  auto t2 = proof::mk_theorem(prog, "lm", lhs, rhs, cast::lemma_origin::MutualInduction);
  for (const auto& t : {t0, t2}) {
    auto vs = cast::av(t.lhs);
    auto more = cast::av(t.rhs);
    vs.insert(vs.end(), more.begin(), more.end());
    EXPECT_TRUE(cast::intersect_vs(vs, cast::av(lhs)).empty());
  }
  EXPECT_TRUE(cast::intersect_vs(cast::fv(t0.lhs), cast::fv(t2.lhs)).empty());
  EXPECT_EQ(t2.origin, cast::lemma_origin::MutualInduction);
}

TEST_F(TheoremsTest, LemmaRoundTrip) {
  cast::lemma lm = cast::mk_lemma("lm", lhs, rhs, false, cast::lemma_origin::Input);
  lm.lm_unsafe = true;
  // Going through a theorem and back keeps the name and origin, but the lemma comes back with
  // lm_unsafe cleared and lm_inferred set, whatever the input lemma had.
  auto back = proof::mk_lemma_from_theorem(proof::mk_theorem_from_lemma(prog, lm));
  EXPECT_EQ(back.lm_name, "lm");
  EXPECT_EQ(back.lm_origin, lm.lm_origin);
  EXPECT_FALSE(back.lm_unsafe);
  EXPECT_TRUE(back.lm_inferred);
}

TEST_F(TheoremsTest, HypothesisAndCounterTheorem) {
  // The hypothesis takes its id from the goal, renames the goal's left side apart from the given
  // formula and computes stats for it: one cell and one segment give two heap atoms.
  auto g = proof::mk_goal(prog, lhs, rhs);
  auto h = proof::mk_hypothesis(prog, g);
  EXPECT_EQ(h.hypothesis_id, g->id);
  EXPECT_EQ(h.renaming.size(), 3u);  // x, y, z
  EXPECT_TRUE(cast::intersect_vs(cast::fv(h.lhs), cast::fv(lhs)).empty());
  EXPECT_EQ(h.lhs_stats->num_hatoms, 2);

  // A counter theorem keeps its name and status as given and renames the right side apart.
  auto ct = proof::mk_counter_theorem(prog, "Goal(1)", lhs, rhs, globals::mvl::MvlUnkn);
  EXPECT_EQ(ct.name, "Goal(1)");
  EXPECT_EQ(ct.status, globals::mvl::MvlUnkn);
  EXPECT_TRUE(cast::intersect_vs(cast::fv(ct.rhs), cast::fv(rhs)).empty());
}

TEST_F(TheoremsTest, InferredAssumptions) {
  var u = pv("u");
  // the right side's existential fixed by an equality is eliminated
  formula r = cast::mk_fexists({u}, cast::mk_fpure(cast::mk_eq_exp(ev(u), ev("x"))));
  // With the existential u fixed by u = x, the stored right side is no longer an FExists.
  auto a1 = proof::mk_infer_assumption(lhs, r, {}, {});
  EXPECT_EQ(a1.lhs, lhs) << "left side kept as given";
  EXPECT_FALSE(cast::is<cast::FExists>(a1.rhs));

  // x->node{y} * ls(y, z) with the consumed y->node{z}: y renamed alike in both
  cast::heap_atom consumed = cast::HData{df("y", "z")};
  auto a2 = proof::mk_infer_assumption_false(lhs, {consumed}, {});
  // Assumption ids rise by one per built assumption, so a2 is numbered right after a1.
  EXPECT_EQ(a2.ia_id, a1.ia_id + 1);
  EXPECT_TRUE(cast::is_false_pf(cast::extract_pf(a2.rhs)));
  auto views = cast::collect_view_form(a2.lhs);
  ASSERT_EQ(views.size(), 1u);
  // y is renamed to one fresh name in both places: the consumed cell's root and the first argument
  // of the remaining ls atom.
  auto* root = cast::as<cast::Var>(std::get<cast::HData>(a2.consumed.at(0)).df->root);
  auto* arg = cast::as<cast::Var>(views[0]->args[0]);
  ASSERT_TRUE(root && arg);
  EXPECT_EQ(root->v.name, arg->v.name);
  EXPECT_NE(root->v.name, "y");
}

TEST_F(TheoremsTest, InferenceRecords) {
  auto g = proof::mk_goal(prog, lhs, rhs);
  // Built from no prior entry and an empty list, the entailment record starts with good_lemma_tree
  // unset.
  auto ie = proof::mk_infer_entail(std::nullopt, {}, g, cast::mk_entailment(lhs, rhs));
  EXPECT_FALSE(ie.good_lemma_tree);
  // The relation-definition record keeps the solver alternative and the definitions as given.
  auto rd = proof::mk_infer_rdefn(cast::infer_solver{cast::Iprover{}},
                                  {cast::mk_rel_defn_unknown("R", {pv("a")})});
  EXPECT_EQ(rd.rdefns.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<cast::Iprover>(rd.solver.v));
  // The verification record keeps the continue flag and the message unchanged.
  auto vi = proof::mk_verify_ifent({ie}, true, "go on");
  EXPECT_TRUE(vi.continue_flag);
  EXPECT_EQ(vi.msg, "go on");
}

TEST_F(TheoremsTest, PureInferAssumption) {
  var a = iv("a"), b = iv("b");
  auto st = proof::mk_infer_state(globals::proof_mode::InferLhs, globals::constr_typ::CstAll, prog,
                                  {}, {});
  formula l = cast::mk_fpure(cast::mk_rel_gt(ev(a), cast::mk_iconst(0)));
  formula r = cast::mk_fpure(cast::mk_rel_gt(ev(b), ev(a)));
  auto ia = proof::mk_infer_assumption(l, r, {}, {});
  // mk_pure_infer_assum numbers its entailment from the global entail id counter, one past the
  // value read just before the call.
  int64_t before = globals::entail_id_counter;
  auto pe = proof::mk_pure_infer_assum(st, prog, ia);
  EXPECT_EQ(pe.pent_id, before + 1);
  // The right side b > a keeps both integer variables free.
  EXPECT_EQ(names(cast::fv_pf(pe.pent_rhs)).size(), 2u);
}

}  // namespace
