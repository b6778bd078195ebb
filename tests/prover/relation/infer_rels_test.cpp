// The relation-inference entry, decomposition of answers, feasibility and
// the solving of an inference goal's constraints.
#include <memory>
#include <string>
#include <vector>

#include "infer/absorbed.h"
#include "prover/program_fixture.h"
#include "prover/relation/relation.h"
#include "pure/normalize.h"

namespace {

using cast::pure_form;
using cast::rel_defn;
using globals::mvl;
using program_fixture::relation_tests::is_farkas;
using program_fixture::relation_tests::is_iprover;
using program_fixture::relation_tests::RelationTest;
using program_fixture::relation_tests::request;

// Adds helpers that run the relation-inference entry on a parsed request and judge its answers
// against that same request's entailments.
class InferRelsTest : public RelationTest {
 protected:
  // Hands the request's kind, program and pure entailments unchanged to the entry. Each element of
  // the result is one alternative answer carrying its solver and relation bodies.
  std::vector<proof::infer_rdefn> infer(const request& r) {
    return prover::infer_unknown_relations(r.kind, r.prog, r.pents);
  }
  // Every answer is right for the entailments it was inferred from.
  void expect_all_prove(const request& r, const std::vector<proof::infer_rdefn>& as) {
    // Each answer is checked on its own. An empty list passes without checking anything, so tests
    // that need an answer must first assert that the list is not empty.
    for (const auto& a : as)
      EXPECT_TRUE(proves_all(r.prog, a.rdefns, r.pents)) << proof::pr_infer_rdefn(a);
  }
};

// A single entailment with R on the right. The left side's fact about x is the expected body for
// the substitution solver.
TEST_F(InferRelsTest, OneEntailmentRunsBothSolvers) {
  request r = parse("inferrels x > 1 |- R(x);");
  auto as = infer(r);
  expect_all_prove(r, as);
  // Template-engine answers are skipped. The test needs only one substitution-solver answer whose
  // body matches 1 < p, where p is the relation's first parameter.
  bool found = false;
  for (const auto& a : as) {
    if (!is_iprover(a)) continue;
    ASSERT_EQ(a.rdefns.size(), 1u);
    const rel_defn& d = a.rdefns[0];
    // Equivalence is proved in both directions, so a body written in another form still counts if
    // the prover accepts both implications.
    found = found || equivalent(body(d), cast::mk_rel_lt(cast::mk_iconst(1), param(d, 0)));
  }
  EXPECT_TRUE(found) << proof::pr_infer_rdefns(as);
}

TEST_F(InferRelsTest, SeveralEntailmentsRunTheTemplateEngineOnly) {
  // Two entailments, a base case x = 0 and a step from R(y) to R(x) with x = y + 1. With more than
  // one entailment, every answer must come from the template engine.
  request r = parse("inferrels x = 0 |- R(x), R(y) & x = y + 1 |- R(x);");
  auto as = infer(r);
  ASSERT_FALSE(as.empty());
  for (const auto& a : as) EXPECT_TRUE(is_farkas(a)) << proof::pr_infer_rdefn(a);
  expect_all_prove(r, as);

  // The fixed-template engine answers the same request.
  globals::farkas_incremental = false;
  auto fs = infer(r);
  ASSERT_FALSE(fs.empty());
  for (const auto& a : fs) EXPECT_TRUE(is_farkas(a));
  expect_all_prove(r, fs);
}

TEST_F(InferRelsTest, TwoRelationNamesGiveNoTemplateAnswer) {
  // R unknown, Q known: two names, so only the substitution solver answers,
  // with a body for every instance of the left side.
  request r = parse("inferrels R(x) & Q(x) |- x > 0;");
  auto as = infer(r);
  ASSERT_FALSE(as.empty());
  for (const auto& a : as) {
    EXPECT_TRUE(is_iprover(a));
    EXPECT_EQ(a.rdefns.size(), 2u);
  }
  expect_all_prove(r, as);
}

TEST_F(InferRelsTest, EngineFailureIsCountedAndTheSubstitutionAnswerStays) {
  // The template engines cannot read abs(); their failure is absorbed.
  request r = parse("inferrels x = abs(y) & x > 0 |- R(x);");
  // Only an increase in the counter is required, not a particular amount, since either template
  // engine may fail more than once.
  const int64_t before = infer_failures::count();
  auto as = infer(r);
  EXPECT_GT(infer_failures::count(), before);
  // The absorbed failure leaves exactly one answer, and it comes from the substitution solver.
  ASSERT_EQ(as.size(), 1u);
  EXPECT_TRUE(is_iprover(as[0]));
  expect_all_prove(r, as);
}

TEST_F(InferRelsTest, StrongInferenceKeepsEqualities) {
  // In the strong mode, the equality x = y from the left must survive into some template answer's
  // first body. Only the first definition is inspected, without a size check.
  request r = parse("inferrels [strong] x = y & y > 2 |- S(x, y);");
  auto as = infer(r);
  ASSERT_FALSE(as.empty());
  expect_all_prove(r, as);
  bool eq = false;
  for (const auto& a : as)
    if (is_farkas(a))
      eq = eq || equivalent(body(a.rdefns[0]),
                            cast::mk_eq_exp(param(a.rdefns[0], 0), param(a.rdefns[0], 1)));
  EXPECT_TRUE(eq) << proof::pr_infer_rdefns(as);
}

// ---- decomposition ----------------------------------------------------------------

class DecomposeTest : public RelationTest {
 protected:
  // The base setup runs first, so settings are reset before the program is parsed. The goal, true
  // |- true, matters here only through its inference level.
  void SetUp() override {
    RelationTest::SetUp();
    prog_ = pipeline::program_of_text("decompose.ss", "checkentail emp |- emp;");
    goal_ = proof::mk_goal(prog_, cast::mk_ftrue(globals::no_pos()),
                           cast::mk_ftrue(globals::no_pos()));
  }
  static globals::var v(const std::string& n) { return cast::mk_var(n, globals::typ_int()); }
  // Every test relation is R over four integer parameters x, y, z, w. Its known body is the
  // conjunction of the given conjuncts.
  static rel_defn rd(const std::vector<pure_form>& conjs) {
    return cast::mk_rel_defn("R", {v("x"), v("y"), v("z"), v("w")},
                             cast::RelKnown{cast::mk_pconj(conjs)});
  }
  // Results are compared as printed text, so both the order and the exact form of each body must
  // match.
  static std::vector<std::string> bodies(const std::vector<rel_defn>& rds) {
    std::vector<std::string> out;
    for (const auto& d : rds) out.push_back(cast::pr_pf(body(d)));
    return out;
  }
  static std::vector<std::string> texts(const std::vector<pure_form>& pfs) {
    std::vector<std::string> out;
    for (const auto& p : pfs) out.push_back(cast::pr_pf(p));
    return out;
  }
  cast::program prog_;
  proof::goal goal_;
};

// The equalities x = y, y = z and z = w join all four variables into one cluster. Four variables
// give 4·3/2 = 6 pairwise equalities.
TEST_F(DecomposeTest, ChainOfEqualitiesSplitsIntoEveryPair) {
  auto eq = [](const char* a, const char* b) { return cast::mk_eq_var(v(a), v(b)); };
  auto out = prover::decompose_rdefn(goal_, rd({eq("x", "y"), eq("y", "z"), eq("z", "w")}));
  // One cluster z, w, y, x: its pairs last-first, after their conjunction.
  std::vector<pure_form> pairs{eq("y", "x"), eq("w", "x"), eq("w", "y"),
                               eq("z", "x"), eq("z", "y"), eq("z", "w")};
  // The expected list starts with the conjunction of all six pairs, followed by each pair alone in
  // the same order, seven bodies in all.
  std::vector<pure_form> want{cast::mk_pconj(pairs)};
  want.insert(want.end(), pairs.begin(), pairs.end());
  EXPECT_EQ(bodies(out), texts(want));
}

TEST_F(DecomposeTest, EqualityTouchingTwoClustersMergesThem) {
  auto eq = [](const char* a, const char* b) { return cast::mk_eq_var(v(a), v(b)); };
  // The equalities x = y and z = w first form two clusters. The equality y = z then merges them
  // into one four-variable cluster, again with six pairs, listed in a different order than before.
  auto out = prover::decompose_rdefn(goal_, rd({eq("x", "y"), eq("z", "w"), eq("y", "z")}));
  // Cluster y, z, w, x: six pairs after their conjunction.
  std::vector<pure_form> pairs{eq("w", "x"), eq("z", "x"), eq("z", "w"),
                               eq("y", "x"), eq("y", "w"), eq("y", "z")};
  std::vector<pure_form> want{cast::mk_pconj(pairs)};
  want.insert(want.end(), pairs.begin(), pairs.end());
  EXPECT_EQ(bodies(out), texts(want));
}

TEST_F(DecomposeTest, SmallCases) {
  const auto x = cast::mk_exp_var(v("x"));
  const auto y = cast::mk_exp_var(v("y"));
  const auto gt0 = [](const cast::exp& e) { return cast::mk_rel_lt(cast::mk_iconst(0), e); };
  struct row {
    const char* what;
    rel_defn in;
    std::vector<pure_form> want;
  };
  // Each row names its case, the input body and the expected weaker bodies. An empty expectation
  // means decomposition offers nothing.
  const std::vector<row> rows{
      {"one conjunct: nothing weaker", rd({gt0(x)}), {}},
      {"every conjunct pins its variable: nothing",
       rd({cast::mk_eq_iconst(x, 3), cast::mk_eq_iconst(y, 4)}),
       {}},
      {"isolated conjuncts one by one, the pinned one dropped first",
       rd({gt0(x), gt0(y), cast::mk_eq_iconst(cast::mk_exp_var(v("z")), 1)}),
       {cast::mk_pconj({gt0(x), gt0(y)}), gt0(x), gt0(y)}},
      {"two isolated conjuncts: each alone", rd({gt0(x), gt0(y)}), {gt0(x), gt0(y)}},
  };
  for (const auto& r : rows)
    EXPECT_EQ(bodies(prover::decompose_rdefn(goal_, r.in)), texts(r.want)) << r.what;
  // A relation whose body is unknown has nothing to decompose.
  EXPECT_TRUE(prover::decompose_rdefn(goal_, cast::mk_rel_defn_unknown("R", {v("x")})).empty());
}

TEST_F(DecomposeTest, DeepGoalKeepsTheConjunction) {
  // Past five inference levels, with one relation instance, a body with no
  // isolated conjunct is offered whole.
  auto deep = std::make_shared<proof::goal_node>(*goal_);
  deep->infer_level = 6;
  auto eq = [](const char* a, const char* b) { return cast::mk_eq_var(v(a), v(b)); };
  const rel_defn d = rd({eq("x", "y"), eq("y", "z"), eq("z", "w")});
  // Here the result is compared by proof in both directions, not by text: the whole body comes
  // back as the single offer.
  auto out = prover::decompose_rdefn(deep, d);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_TRUE(equivalent(body(out[0]), body(d)));
}

// ---- feasibility --------------------------------------------------------------------

TEST_F(RelationTest, FeasibilityRejectsTooStrongBodies) {
  using globals::proof_mode;
  const auto x = cast::mk_var("x", globals::typ_int());
  const auto y = cast::mk_var("y", globals::typ_int());
  auto d = [&](const pure_form& pf) { return cast::mk_rel_defn("R", {x, y}, cast::RelKnown{pf}); };
  // The integer bodies are x = y, x = 5, 0 < x and false. The rows below combine them per mode.
  const rel_defn eq = d(cast::mk_eq_var(x, y));
  const rel_defn five = d(cast::mk_eq_iconst_var(x, 5));
  const rel_defn pos = d(cast::mk_rel_lt(cast::mk_iconst(0), cast::mk_exp_var(x)));
  const rel_defn no = d(cast::mk_false(globals::no_pos()));
  // Over pointers, equalities are the bodies that tie a split lemma's parts
  // together: a conclusion may consist of them alone.
  const auto p = cast::mk_var("p", globals::typ_data("node"));
  const auto q = cast::mk_var("q", globals::typ_data("node"));
  const rel_defn peq = cast::mk_rel_defn("P", {p, q}, cast::RelKnown{cast::mk_eq_var(p, q)});
  // This has the same pointer equality as peq, but adding an integer parameter makes it judged as
  // an integer relation. The equality alone then fails in the conclusion mode.
  const rel_defn mixed =
      cast::mk_rel_defn("M", {p, q, x}, cast::RelKnown{cast::mk_eq_var(p, q)});
  struct row {
    proof_mode mode;
    std::vector<rel_defn> rds;
    bool feasible;
  };
  // Each row gives the mode, the relations judged together and the expected feasibility. One
  // infeasible member, such as the false body, sinks the whole set.
  const std::vector<row> rows{
      {proof_mode::InferRhs, {eq}, false},  // only equalities, inferring the right side
      {proof_mode::InferLhs, {eq}, true},
      {proof_mode::InferRhs, {eq, pos}, true},
      {proof_mode::InferLhs, {five}, false},  // x has a single value
      {proof_mode::InferAll, {pos}, true},
      {proof_mode::InferAll, {pos, no}, false},
      {proof_mode::InferRhs, {peq}, true},
      {proof_mode::InferRhs, {peq, eq}, true},
      {proof_mode::InferRhs, {mixed}, false},  // an integer parameter: as for integers
  };
  for (const auto& r : rows)
    EXPECT_EQ(prover::is_feasible_relations(r.mode, r.rds), r.feasible)
        << globals::pr_proof_mode(r.mode) << " " << cast::pr_rdefns_inline(r.rds);
}

TEST_F(RelationTest, NeedMoreEntailmentsUntilTheThreshold) {
  cast::program prog = pipeline::program_of_text("need.ss", "checkentail emp |- emp;");
  proof::infer_state st = proof::mk_infer_state(globals::proof_mode::InferAll,
                                                globals::constr_typ::CstArith, prog, {}, {}, true,
                                                false);
  proof::goal g = proof::mk_goal(prog, cast::mk_ftrue(globals::no_pos()),
                                 cast::mk_ftrue(globals::no_pos()));
  // A fresh state holds no inferred entailments, so both checks ask for more work.
  EXPECT_TRUE(prover::need_infer_more_entail(st));
  EXPECT_TRUE(prover::need_infer_one_goal_incr(st, g));
  // At level 4 the goal is too deep for further deepening, even though the state still wants
  // entailments.
  auto deep = std::make_shared<proof::goal_node>(*g);
  deep->infer_level = 4;
  EXPECT_FALSE(prover::need_infer_one_goal_incr(st, deep));
  // A single recorded entailment is enough to turn both checks off under the reset settings.
  st.ifents.push_back(cast::mk_entailment(g->lhs, g->rhs));
  EXPECT_FALSE(prover::need_infer_more_entail(st));
  EXPECT_FALSE(prover::need_infer_one_goal_incr(st, g));
}

// ---- an inference goal's constraints -------------------------------------------------

TEST_F(RelationTest, GoalConstraintsGiveConsistentAnswers) {
  // The inferrels line supplies the entailments to satisfy, and the checkentail line supplies the
  // goal.
  request r = parse("inferrels R(n) |- n > 0;\ncheckentail emp & R(n) |- emp & n > 0;");
  const cast::entailment* ent = nullptr;
  for (const auto& c : r.prog.prog_commands)
    if (const auto* ce = std::get_if<cast::CheckEntail>(&c)) ent = &ce->ent;
  ASSERT_NE(ent, nullptr);
  proof::goal g = proof::mk_goal(r.prog, ent->ent_lhs, ent->ent_rhs,
                                 globals::proof_mode::InferBasic);
  proof::infer_state st = proof::mk_infer_state(globals::proof_mode::InferBasic,
                                                globals::constr_typ::CstArith, r.prog, {}, {},
                                                true, false);
  auto as = prover::solve_relation_constraints(st, r.prog, g, r.pents);
  ASSERT_FALSE(as.empty());
  for (const auto& a : as) {
    EXPECT_TRUE(proves_all(r.prog, a.rdefns, r.pents)) << proof::pr_infer_rdefn(a);
    // Each keeps the goal's left side satisfiable.
    const cast::program p = cast::replace_prog_rdefns(r.prog, a.rdefns);
    // The check passes unless the left side's pure part is proved unsatisfiable with the answer's
    // bodies in place. An unknown verdict also passes.
    EXPECT_NE(puretp::check_sat(normalize::simplify_all_pf(
                  cast::mk_pconj_rfs(cast::collect_rform(g->lhs)), &p)),
              mvl::MvlFalse);
  }
}

}  // namespace
