// The substitution solver: bodies read off the facts of one pure entailment.
#include <string>
#include <vector>

#include "core/errors.h"
#include "prover/program_fixture.h"
#include "prover/relation/relation.h"

namespace {

using cast::pure_form;
using cast::rel_defn;
using program_fixture::relation_tests::RelationTest;
using program_fixture::relation_tests::request;

using alternatives = std::vector<std::vector<rel_defn>>;

class SubstSolverTest : public RelationTest {
 protected:
  static alternatives solve(const request& r) {
    EXPECT_EQ(r.pents.size(), 1u);
    return iprover::solve_one_pure_entail(r.prog, r.pents.at(0));
  }
  static cast::exp num(int64_t n) { return cast::mk_iconst(n); }
};

TEST_F(SubstSolverTest, BodiesFromTheFactsAboutTheArguments) {
  struct row {
    const char* command;
    // The body expected for the single relation, over its first parameter.
    pure_form (*want)(const cast::exp& p);
  };
  const std::vector<row> rows{
      // What the right side demands and the left does not give.
      {"inferrels R(x) & x > 0 |- x > 1;",
       [](const cast::exp& p) { return cast::mk_rel_lt(cast::mk_iconst(1), p); }},
      // What the left side gives about the argument.
      {"inferrels x > 1 |- R(x);",
       [](const cast::exp& p) { return cast::mk_rel_lt(cast::mk_iconst(1), p); }},
      // Demanded but already given: nothing is left.
      {"inferrels R(x) & x > 2 |- x > 1;",
       [](const cast::exp&) { return cast::mk_true(globals::no_pos()); }},
      // Facts about other variables are not about the instance.
      {"inferrels x > 1 & y = x |- R(x);",
       [](const cast::exp& p) { return cast::mk_rel_lt(cast::mk_iconst(1), p); }},
  };
  for (const auto& r : rows) {
    request q = parse(r.command);
    alternatives alts = solve(q);
    ASSERT_EQ(alts.size(), 1u) << r.command;
    ASSERT_EQ(alts[0].size(), 1u) << r.command;
    const rel_defn& d = alts[0][0];
    EXPECT_TRUE(equivalent(body(d), r.want(param(d, 0))))
        << r.command << " gave " << cast::pr_rdefn(d);
    EXPECT_TRUE(proves_all(q.prog, alts[0], q.pents)) << r.command;
  }
}

TEST_F(SubstSolverTest, RepeatedArgumentGivesOneAlternativePerParameter) {
  request q = parse("inferrels S(x, x) |- x = 0;");
  alternatives alts = solve(q);
  ASSERT_EQ(alts.size(), 2u);
  // The second parameter first, then the first.
  for (size_t i = 0; i < 2; ++i) {
    ASSERT_EQ(alts[i].size(), 1u);
    const rel_defn& d = alts[i][0];
    EXPECT_TRUE(equivalent(body(d), cast::mk_eq_exp(param(d, 1 - i), num(0))))
        << cast::pr_rdefn(d);
    EXPECT_TRUE(proves_all(q.prog, alts[i], q.pents));
  }
}

TEST_F(SubstSolverTest, InstancesThatCannotBeRenamedGiveNothing) {
  // An expression argument has no parameter to be renamed into.
  EXPECT_TRUE(solve(parse("inferrels R(x + 1) |- x > 0;")).empty());
  // Directly: a variable filling three parameters, and a non-variable.
  const auto x = cast::mk_var("x", globals::typ_int());
  const auto p = [](const char* n) { return cast::mk_var(n, globals::typ_int()); };
  const rel_defn r3 = cast::mk_rel_defn_unknown("T", {p("a"), p("b"), p("c")});
  const auto vx = cast::mk_exp_var(x);
  const pure_form f = cast::mk_eq_exp(vx, cast::mk_iconst(0));
  EXPECT_TRUE(iprover::subst_rdefn(r3, {vx, vx, vx}, f).empty());
  EXPECT_TRUE(iprover::subst_rdefn(r3, {vx, cast::mk_iconst(1), vx}, f).empty());
}

TEST_F(SubstSolverTest, LeftAlternativesComeFirst) {
  request q = parse("inferrels R(x) & x > 0 |- S(x, y) & y > 1;");
  alternatives alts = solve(q);
  ASSERT_EQ(alts.size(), 2u);
  EXPECT_EQ(alts[0].at(0).rel_name, "R");
  EXPECT_EQ(alts[1].at(0).rel_name, "S");
}

TEST_F(SubstSolverTest, UndefinedRelationIsAFailure) {
  cast::program empty = cast::mk_program("none");
  request q = parse("inferrels x > 1 |- R(x);");
  EXPECT_THROW(iprover::solve_one_pure_entail(empty, q.pents.at(0)), globals::Failure);
}

TEST_F(SubstSolverTest, DivisionKeepsOnlyTheConjunctsNotImplied) {
  const auto x = cast::mk_exp_var(cast::mk_var("x", globals::typ_int()));
  const pure_form gt1 = cast::mk_rel_lt(num(1), x);
  const pure_form gt5 = cast::mk_rel_lt(num(5), x);
  const pure_form lt9 = cast::mk_rel_lt(x, num(9));
  EXPECT_TRUE(cast::eq_pf(iprover::div_pure_form(cast::mk_pconj({gt1, lt9}), gt5), lt9));
  EXPECT_TRUE(cast::is_true_pf(iprover::div_pure_form(gt1, gt5)));
  EXPECT_TRUE(cast::eq_pf(iprover::div_pure_form(gt5, gt1), gt5));
}

}  // namespace
