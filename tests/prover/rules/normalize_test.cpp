// The normalisation rules: when each fires, the record it fills, and the one
// subgoal its applier makes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/cast/cast.h"
#include "core/globals_settings.h"
#include "proof/proof.h"
#include "prover/program_fixture.h"
#include "prover/rules/rules.h"
#include "pure/puretp.h"

namespace {

using globals::mvl;
using proof::rule_kind;
using namespace program_fixture;
using namespace program_fixture::rule_tests;

// Every subgoal: a fresh identifier, no pre-computed rules, one more trace
// item that records the parent's sides and the rule applied.
void expect_subgoal_of(const proof::goal& parent, const proof::goal& sub, rule_kind k) {
  EXPECT_GT(sub->id, parent->id);
  EXPECT_TRUE(sub->rules.empty());
  ASSERT_EQ(sub->trace.size(), parent->trace.size() + 1);
  EXPECT_EQ(kind(sub->trace.front().rule), k);
  // The trace item's sides are compared by their printed form rather than by pointer.
  EXPECT_EQ(cast::pr_f(sub->trace.front().lhs), cast::pr_f(parent->lhs));
  EXPECT_EQ(cast::pr_f(sub->trace.front().rhs), cast::pr_f(parent->rhs));
  EXPECT_FALSE(sub->rule_cache.has_value());
}

// Variable of data type node, used for heap addresses and cell fields; iv below makes an int
// variable for pure facts.
cast::var pv(const std::string& n) {
  return cast::mk_var(n, globals::typ_data("node"));
}
cast::var iv(const std::string& n) {
  return cast::mk_var(n, globals::typ_int());
}
cast::exp ev(const cast::var& v) {
  return cast::mk_exp_var(v);
}
// Builds a node from one alternative without a cast::mk_ constructor, so tests can form shapes
// such as negations or universals directly.
template <class Alt>
cast::pure_form raw_pf(Alt alt) {
  return std::make_shared<const cast::pure_form_node>(std::move(alt));
}
template <class Alt>
cast::formula raw_f(Alt alt) {
  return std::make_shared<const cast::formula_node>(std::move(alt));
}

// ---- unfold-relation ----------------------------------------------------------------

TEST(RuleUnfoldRelation, OnlyDefinedRelationsAreUnfolded) {
  struct Case {
    std::string cmd;
    size_t left, right;  // instances listed per side; 0/0: no rule
  };
  // Here P is expected to unfold while R and S are not, so R(y) does not count on the right and
  // the last goal gets no rule at all.
  const std::vector<Case> cases = {
      {"checkentail P(x) |- x > 0;", 1, 0},
      {"checkentail x > 2 |- P(x);", 0, 1},
      {"checkentail P(x) & P(y) |- P(x) & R(y);", 2, 1},
      {"checkentail R(x) |- S(x, y);", 0, 0},
  };
  for (const Case& c : cases) {
    TextGoal t = goal_of(c.cmd);
    auto rs = rule::choose_rule_unfold_relation(t.ps, t.g);
    // A total of zero instances on both sides means the chooser must return nothing.
    if (c.left + c.right == 0) {
      EXPECT_TRUE(rs.empty()) << c.cmd;
      continue;
    }
    ASSERT_EQ(rs.size(), 1u) << c.cmd;
    const auto& r = std::get<proof::rule_unfold_relation>(rs[0]->v);
    EXPECT_EQ(r.lhs_rforms.size(), c.left) << c.cmd;
    EXPECT_EQ(r.rhs_rforms.size(), c.right) << c.cmd;
  }
}

TEST(RuleUnfoldRelation, ATemplateBodyCountsAsDefined) {
  TextGoal t = goal_of("checkentail x > 0 |- R(x);");
  ASSERT_TRUE(rule::choose_rule_unfold_relation(t.ps, t.g).empty());
  // Gives R a template body in the state's own program copy; after this the same goal is expected
  // to get a rule with one right instance.
  for (cast::rel_defn& rd : t.ps.prog.prog_rel_defns)
    if (rd.rel_name == "R")
      rd.rel_body = cast::RelTemplate{{"R", {}}, cast::mk_rel_ge(ev(rd.rel_params[0]),
                                                                 cast::mk_iconst(0)), false};
  auto rs = rule::choose_rule_unfold_relation(t.ps, t.g);
  ASSERT_EQ(rs.size(), 1u);
  EXPECT_EQ(std::get<proof::rule_unfold_relation>(rs[0]->v).rhs_rforms.size(), 1u);
}

TEST(RuleUnfoldRelation, ApplierRewritesOnlyTheSidesThatHadInstances) {
  TextGoal t = goal_of("checkentail x > 2 & y = x |- P(x);");
  auto rs = rule::choose_rule_unfold_relation(t.ps, t.g);
  ASSERT_EQ(rs.size(), 1u);
  auto d = rule::process_rule_unfold_relation(
      t.ps, t.g, std::get<proof::rule_unfold_relation>(rs[0]->v));
  proof::goal sub = only_subgoal(d);
  expect_subgoal_of(t.g, sub, rule_kind::UnfoldRelation);
  // The left side had no instance, so it and its statistics and encoding are kept from the parent,
  // while the right side's statistics are recomputed.
  EXPECT_EQ(sub->lhs, t.g->lhs);
  EXPECT_EQ(sub->lhs_stats, t.g->lhs_stats);
  EXPECT_EQ(sub->encoded_lhs.whole(), t.g->encoded_lhs.whole());
  EXPECT_NE(sub->rhs_stats, t.g->rhs_stats);
  EXPECT_TRUE(cast::collect_rform(sub->rhs).empty()) << cast::pr_f(sub->rhs);
  // P(x) is x > 0, which x > 2 implies.
  EXPECT_EQ(puretp::check_imply(cast::extract_pf(sub->lhs), cast::extract_pf(sub->rhs)),
            mvl::MvlTrue);

  // Both sides hold an instance here, so both are rewritten and both statistics are fresh.
  t = goal_of("checkentail P(x) |- P(y);");
  rs = rule::choose_rule_unfold_relation(t.ps, t.g);
  ASSERT_EQ(rs.size(), 1u);
  sub = only_subgoal(rule::process_rule_unfold_relation(
      t.ps, t.g, std::get<proof::rule_unfold_relation>(rs[0]->v)));
  EXPECT_TRUE(cast::collect_rform(sub->lhs).empty());
  EXPECT_TRUE(cast::collect_rform(sub->rhs).empty());
  EXPECT_NE(sub->lhs_stats, t.g->lhs_stats);
  EXPECT_NE(sub->rhs_stats, t.g->rhs_stats);
}

// ---- emp-left / emp-right --------------------------------------------------------------

TEST(RuleEmp, FiresOnAnEmpBesideAtomsNotOnAPureSide) {
  cast::var x = pv("x"), y = pv("y");
  cast::heap_form cell = cast::mk_hform_df(cast::mk_data_form(ev(x), "node", {ev(y)}));
  // emp * cell is built by hand because the parsed goal has no emp beside an atom.
  cast::heap_form with_emp = std::make_shared<const cast::heap_form_node>(
      cast::HStar{cast::mk_hemp(globals::no_pos()), cell, globals::no_pos()});
  cast::formula emp_cell = cast::mk_fbase(with_emp, cast::mk_bconst(true));
  cast::formula just_emp = cast::mk_fbase(cast::mk_hemp(globals::no_pos()), cast::mk_bconst(true));
  cast::formula plain = cast::mk_fbase(cell, cast::mk_bconst(true));

  TextGoal t = goal_of("checkentail x -> node{y} |- x -> node{y};");
  // The same checks run for emp-left and emp-right; the lambda puts the formula on the side under
  // test and keeps the other side from the parsed goal.
  for (bool left : {true, false}) {
    auto choose = left ? rule::choose_rule_emp_left : rule::choose_rule_emp_right;
    auto at = [&](const cast::formula& f) {
      return with(t.g, [&](proof::goal_node& n) { (left ? n.lhs : n.rhs) = f; });
    };
    // A side that is only emp, and a side with no emp, both give no rule.
    EXPECT_TRUE(choose(t.ps, at(just_emp)).empty()) << left;
    EXPECT_TRUE(choose(t.ps, at(plain)).empty()) << left;
    proof::goal g = at(emp_cell);
    auto rs = choose(t.ps, g);
    ASSERT_EQ(rs.size(), 1u) << left;
    proof::goal sub;
    if (left) {
      EXPECT_EQ(kind(rs[0]), rule_kind::EmpLeft);
      sub = only_subgoal(rule::process_rule_emp_left(
          t.ps, g, std::get<proof::rule_emp_left>(rs[0]->v)));
      // After the rewrite no emp is left and the one data cell is still counted.
      EXPECT_FALSE(cast::has_emp_f(sub->lhs)) << cast::pr_f(sub->lhs);
      EXPECT_EQ(sub->lhs_stats->num_datas, 1);
    } else {
      EXPECT_EQ(kind(rs[0]), rule_kind::EmpRight);
      sub = only_subgoal(rule::process_rule_emp_right(
          t.ps, g, std::get<proof::rule_emp_right>(rs[0]->v)));
      EXPECT_FALSE(cast::has_emp_f(sub->rhs)) << cast::pr_f(sub->rhs);
      EXPECT_EQ(sub->rhs_stats->num_datas, 1);
    }
    expect_subgoal_of(g, sub, left ? rule_kind::EmpLeft : rule_kind::EmpRight);
  }
}

// ---- exists-left / exists-right ---------------------------------------------------------

TEST(CanRemovePf, FindsExistentialsOnlyThroughConjunctionsAndDisjunctions) {
  cast::var a = iv("a"), b = iv("b");
  // b is bound inside the existential, a stays free.
  cast::pure_form ex = cast::mk_pexists({b}, cast::mk_rel_lt(ev(a), ev(b)));
  cast::pure_form atom = cast::mk_rel_lt(ev(a), cast::mk_iconst(3));
  auto conj = [](std::vector<cast::pure_form> ms) {
    return raw_pf(cast::PConj{std::move(ms), globals::no_pos()});
  };
  auto disj = [](std::vector<cast::pure_form> ms) {
    return raw_pf(cast::PDisj{std::move(ms), globals::no_pos()});
  };
  struct Case {
    const char* what;
    cast::pure_form pf;
    bool removable;
  };
  // An existential is expected to be found through any nesting of conjunctions and disjunctions,
  // but not under a negation or a universal.
  const std::vector<Case> cases = {
      {"exists", ex, true},
      {"atom", atom, false},
      {"true", cast::mk_bconst(true), false},
      {"relation", cast::mk_prel(cast::mk_rform("R", {ev(a)})), false},
      {"conjunction", conj({atom, ex}), true},
      {"disjunction", disj({atom, ex}), true},
      {"nested", conj({atom, disj({atom, ex})}), true},
      {"negation", raw_pf(cast::PNeg{ex, globals::no_pos()}), false},
      {"universal", raw_pf(cast::PForall{{a}, ex, globals::no_pos()}), false},
      {"conjunction without", conj({atom, atom}), false},
  };
  for (const Case& c : cases) EXPECT_EQ(rule::can_remove_pf(c.pf), c.removable) << c.what;
}

TEST(RuleExistsLeft, ByShapeOfTheLeftSide) {
  TextGoal t = goal_of("checkentail x -> node{y} |- x -> node{y};");
  cast::var x = pv("x"), u = pv("u"), a = iv("a"), b = iv("b");
  cast::formula cell_u = cast::mk_fbase(
      cast::mk_hform_df(cast::mk_data_form(ev(x), "node", {ev(u)})), cast::mk_bconst(true));
  cast::pure_form ex = cast::mk_pexists({b}, cast::mk_rel_lt(ev(a), ev(b)));
  cast::pure_form atom = cast::mk_rel_lt(ev(a), cast::mk_iconst(3));
  struct Case {
    const char* what;
    cast::formula lhs;
    bool fires;
  };
  // The left side fires when it is an existential, or a base whose pure part holds a removable
  // existential through a disjunction; a universal or a negation blocks it.
  const std::vector<Case> cases = {
      {"existential", raw_f(cast::FExists{{u}, cell_u, globals::no_pos()}), true},
      {"universal", raw_f(cast::FForall{{u}, cell_u, globals::no_pos()}), false},
      {"base without", cell_u, false},
      {"base, disjunction",
       cast::mk_hstar_f_pf(cell_u, raw_pf(cast::PDisj{{atom, ex}, globals::no_pos()})), true},
      {"base, negation",
       cast::mk_hstar_f_pf(cell_u, raw_pf(cast::PNeg{ex, globals::no_pos()})), false},
  };
  for (const Case& c : cases) {
    proof::goal g = with(t.g, [&](proof::goal_node& n) { n.lhs = c.lhs; });
    auto rs = rule::choose_rule_exists_left(t.ps, g);
    ASSERT_EQ(rs.size(), c.fires ? 1u : 0u) << c.what;
    if (!c.fires) continue;
    EXPECT_EQ(kind(rs[0]), rule_kind::ExistsLeft);
  }

  // The applier drops the quantifier and keeps its body.
  proof::goal g = with(t.g, [&](proof::goal_node& n) {
    n.lhs = raw_f(cast::FExists{{u}, cell_u, globals::no_pos()});
  });
  auto rs = rule::choose_rule_exists_left(t.ps, g);
  ASSERT_EQ(rs.size(), 1u);
  proof::goal sub = only_subgoal(
      rule::process_rule_exists_left(t.ps, g, std::get<proof::rule_exists_left>(rs[0]->v)));
  expect_subgoal_of(g, sub, rule_kind::ExistsLeft);
  // The quantifier is gone, leaving the base formula of one cell, and the right side is passed
  // through unchanged.
  EXPECT_TRUE(cast::is<cast::FBase>(sub->lhs)) << cast::pr_f(sub->lhs);
  EXPECT_EQ(sub->lhs_stats->num_datas, 1);
  EXPECT_EQ(sub->rhs, g->rhs);
}

TEST(RuleExistsLeft, FreedVariablesNeverMeetTheirNamesakes) {
  struct Case {
    std::string cmd;
    bool renamed;  // whether the freed variable must get a new name
  };
  // A freed variable is expected to be renamed whenever its name already occurs elsewhere in the
  // goal, on either side.
  const std::vector<Case> cases = {
      // b on the right is not the b of the left's quantifier
      {"checkentail x -> node{y} & (exists b. a > b & b > 0) |- x -> node{y} & a > b;", true},
      {"checkentail x -> node{y} & b > 5 & (exists b. a > b & b > 0) |- x -> node{y};", true},
      // nothing else is called b: the quantifier just goes
      {"checkentail x -> node{y} & (exists b. a > b & b > 0) |- x -> node{y} & a > 1;", false},
  };
  for (const Case& c : cases) {
    TextGoal t = goal_of(c.cmd);
    auto rs = rule::choose_rule_exists_left(t.ps, t.g);
    ASSERT_EQ(rs.size(), 1u) << c.cmd << " as " << cast::pr_f(t.g->lhs);
    proof::goal sub = only_subgoal(
        rule::process_rule_exists_left(t.ps, t.g, std::get<proof::rule_exists_left>(rs[0]->v)));
    SCOPED_TRACE(c.cmd + " gives " + cast::pr_f(sub->lhs));
    EXPECT_FALSE(rule::can_remove_pf(cast::extract_pf(sub->lhs)));
    // The left side still says only what it said: some value below a.
    cast::vars lv = cast::fv(sub->lhs);
    // The freed variable adds exactly one free variable to the left side.
    EXPECT_EQ(lv.size(), cast::fv(t.g->lhs).size() + 1);
    // Traced: in the first case b is free only on the right, so after renaming b must not be free
    // on the left; in the second b is already free on the left, so it stays; in the third b is not
    // renamed and becomes free.
    EXPECT_EQ(cast::mem_vs(iv("b"), lv), !c.renamed || cast::mem_vs(iv("b"), cast::fv(t.g->lhs)));
  }
  // Two quantifiers binding one name stay two variables.
  TextGoal t = goal_of("checkentail a > 0 |- a > 0;");
  cast::var b = iv("b");
  proof::goal g = with(t.g, [&](proof::goal_node& n) {
    n.lhs = cast::mk_fpure(raw_pf(cast::PConj{
        {cast::mk_pexists({b}, cast::mk_rel_lt(ev(b), cast::mk_iconst(0))),
         cast::mk_pexists({b}, cast::mk_rel_gt(ev(b), cast::mk_iconst(0)))},
        globals::no_pos()}));
  });
  auto rs = rule::choose_rule_exists_left(t.ps, g);
  ASSERT_EQ(rs.size(), 1u);
  proof::goal sub = only_subgoal(
      rule::process_rule_exists_left(t.ps, g, std::get<proof::rule_exists_left>(rs[0]->v)));
  EXPECT_EQ(cast::fv(sub->lhs).size(), 2u) << cast::pr_f(sub->lhs);
  EXPECT_NE(puretp::check_sat(cast::extract_pf(sub->lhs)), mvl::MvlFalse);
}

TEST(RuleExistsRight, ChooserReadsOnlyTheTopLevelEqualities) {
  // The substitutions come from the right side's top-level pure part, which
  // a quantified right side does not have; a base right side binds nothing.
  for (std::string cmd : {
           "checkentail x -> node{y} |- (exists z. x -> node{z} & z = y);",
           "checkentail x -> node{y} |- (exists z. x -> node{z} & z != y);",
           "checkentail x -> node{y} |- x -> node{y} & y = z;",
       }) {
    // All three commands are expected to give no rule.
    TextGoal t = goal_of(cmd);
    EXPECT_TRUE(rule::choose_rule_exists_right(t.ps, t.g).empty()) << cmd;
  }
}

TEST(RuleExistsRight, ApplierEliminatesTheBoundVariable) {
  TextGoal t = goal_of("checkentail x -> node{y} |- (exists z. x -> node{z} & z = y);");
  ASSERT_TRUE(cast::is<cast::FExists>(t.g->rhs)) << cast::pr_f(t.g->rhs);
  // The applier is given a rule built from the right side directly, not one returned by the
  // chooser.
  proof::goal sub = only_subgoal(
      rule::process_rule_exists_right(t.ps, t.g, proof::mk_rule_exists_right(t.g->rhs)));
  expect_subgoal_of(t.g, sub, rule_kind::ExistsRight);
  // With z replaced by y and the equality gone, the right side prints the same as the left side.
  EXPECT_EQ(cast::pr_f(sub->rhs), cast::pr_f(t.g->lhs));
  EXPECT_EQ(sub->lhs, t.g->lhs);
  EXPECT_EQ(sub->encoded_lhs.whole(), t.g->encoded_lhs.whole());
  EXPECT_NE(sub->rhs_stats, t.g->rhs_stats);
}

// ---- equal-left -------------------------------------------------------------------------

TEST(RuleEqualLeft, AliasOfAHeapVariable) {
  TextGoal t = goal_of("checkentail x -> node{y} |- x -> node{y};");
  // The left cell holds y, and the right cell is built with z, so an alias z = y has to be used to
  // match them.
  cast::var x = pv("x"), y = pv("y"), z = pv("z"), w = pv("w"), a = iv("a");
  cast::heap_form cell = cast::mk_hform_df(cast::mk_data_form(ev(x), "node", {ev(y)}));
  struct Case {
    const char* what;
    cast::pure_form pf;
    bool fires;
  };
  // Only the equality between two variables, one of them y from the left cell, is expected to
  // fire; z = w ties no left-heap variable, and an equality with a constant or a disequality does
  // not qualify.
  const std::vector<Case> cases = {
      {"heap variable equated", cast::mk_eq_var(y, z), true},
      {"other variables", cast::mk_eq_var(z, w), false},
      {"to a constant", cast::mk_eq_exp(ev(a), cast::mk_iconst(2)), false},
      {"no equality", cast::mk_neq_var(y, z), false},
  };
  for (const Case& c : cases) {
    proof::goal g = with(t.g, [&](proof::goal_node& n) {
      n.lhs = cast::mk_fbase(cell, c.pf);
      n.rhs = cast::mk_fbase(cast::mk_hform_df(cast::mk_data_form(ev(x), "node", {ev(z)})),
                             cast::mk_bconst(true));
    });
    auto rs = rule::choose_rule_equal_left(t.ps, g);
    ASSERT_EQ(rs.size(), c.fires ? 1u : 0u) << c.what;
    if (!c.fires) continue;
    proof::goal sub = only_subgoal(
        rule::process_rule_equal_left(t.ps, g, std::get<proof::rule_equal_left>(rs[0]->v)));
    expect_subgoal_of(g, sub, rule_kind::EqualLeft);
    // One name is left for y and z, on both sides.
    cast::vars lv = cast::fv(sub->lhs), rv = cast::fv(sub->rhs);
    EXPECT_FALSE(cast::mem_vs(y, lv) && cast::mem_vs(z, lv)) << cast::pr_f(sub->lhs);
    // The used equality leaves no '=' in the printed left side.
    EXPECT_EQ(cast::pr_f(sub->lhs).find('='), std::string::npos) << cast::pr_f(sub->lhs);
    // After the substitution the right side prints as the left heap with a true pure part.
    EXPECT_EQ(cast::pr_f(sub->rhs), cast::pr_f(cast::mk_fbase(cast::extract_hf(sub->lhs),
                                                               cast::mk_bconst(true))))
        << cast::pr_f(sub->rhs);
    // update_all: statistics of both sides anew, the rest from the parent.
    EXPECT_EQ(sub->encoded_lhs.whole(), g->encoded_lhs.whole());
    EXPECT_NE(sub->lhs_stats, g->lhs_stats);
    EXPECT_NE(sub->rhs_stats, g->rhs_stats);
  }
}

// ---- drop-left ---------------------------------------------------------------------------

struct DropCase {
  std::string cmd;
  // Conjuncts are written as the printer gives them, so a > 3 appears as "3<a".
  std::vector<std::string> dropped;  // empty: no rule
};

// Splits a pure form into its top-level conjuncts and prints each one, giving strings comparable
// with the expected lists.
std::vector<std::string> texts(const cast::pure_form& pf) {
  std::vector<std::string> r;
  for (const auto& c : cast::collect_pure_conjuncts_pf(pf)) r.push_back(cast::pr_pf(c));
  return r;
}

TEST(RuleDropLeft, DropsIsolatedAndImpliedConjuncts) {
  // The order of the left's conjuncts matters: a > 3 & a > 1 is expected to drop 1<a, while a > 1
  // & a > 3 drops nothing.
  const std::vector<DropCase> cases = {
      // a > 3 mentions nothing else in the goal
      {"checkentail x -> node{y} & a > 3 |- x -> node{y};", {"3<a"}},
      // x != null follows from the cell itself
      {"checkentail x -> node{y} & x != null |- x -> node{y};", {"x!=null"}},
      // of two facts about the right side's a, the weaker one goes
      {"checkentail x -> node{y} & a > 3 & a > 1 |- x -> node{y} & a > 0;", {"1<a"}},
      {"checkentail x -> node{y} & a > 1 & a > 3 |- x -> node{y} & a > 0;", {}},
      // a and b are tied together: neither is isolated, neither implied
      {"checkentail x -> node{y} & a > b & b > 0 |- x -> node{y};", {}},
      // ...but a fact tied to nothing else goes, whatever it says
      {"checkentail x -> node{y} & a > b |- x -> node{y};", {"b<a"}},
      {"checkentail x -> node{y} & y = z |- x -> node{z};", {}},
  };
  for (const DropCase& c : cases) {
    TextGoal t = goal_of(c.cmd);
    auto rs = rule::choose_rule_drop_left(t.ps, t.g);
    SCOPED_TRACE(c.cmd + " as " + cast::pr_f(t.g->lhs));
    if (c.dropped.empty()) {
      EXPECT_TRUE(rs.empty());
      continue;
    }
    ASSERT_EQ(rs.size(), 1u);
    const auto& r = std::get<proof::rule_drop_left>(rs[0]->v);
    EXPECT_EQ(texts(r.dropped), c.dropped);
    // No dropped conjunct may remain in the rule's new left side, and its heap part must print as
    // before.
    for (const std::string& d : c.dropped)
      for (const std::string& k : texts(cast::extract_pf(r.lhs))) EXPECT_NE(k, d);
    EXPECT_EQ(cast::pr_hf(cast::extract_hf(r.lhs)), cast::pr_hf(cast::extract_hf(t.g->lhs)));

    proof::goal sub = only_subgoal(rule::process_rule_drop_left(t.ps, t.g, r));
    expect_subgoal_of(t.g, sub, rule_kind::DropLeft);
    EXPECT_EQ(cast::pr_f(sub->lhs), cast::pr_f(r.lhs));
    // The applier counts the drop in the subgoal's trace statistics, which feeds the limit tested
    // below.
    EXPECT_EQ(sub->trace_stats.num_drop_left, 1);
  }
}

TEST(RuleDropLeft, AnIsolatedConjunctNeedsNoProver) {
  TextGoal t = goal_of("checkentail x -> node{y} & a > 3 & a < 5 |- x -> node{y};");
  // a > 3 and a < 5 share a: not isolated; alone, each one would be.
  TextGoal lone = goal_of("checkentail x -> node{y} & a > 3 |- x -> node{y};");
  // The sum of implication checks and cache hits is read before and after: if it stays unchanged,
  // the isolated conjunct was dropped without asking the pure prover.
  int64_t before = puretp::imply_check_count + puretp::imply_cache_hit;
  ASSERT_EQ(rule::choose_rule_drop_left(lone.ps, lone.g).size(), 1u);
  EXPECT_EQ(puretp::imply_check_count + puretp::imply_cache_hit, before);
  EXPECT_TRUE(rule::choose_rule_drop_left(t.ps, t.g).empty());
}

TEST(RuleDropLeft, RefusedPastTheLimitAndInSomeModes) {
  TextGoal t = goal_of("checkentail x -> node{y} & a > 3 |- x -> node{y};");
  // One drop below the limit still gives a rule; at the limit it gives none.
  for (int64_t n : {globals::drop_left_limit - 1, globals::drop_left_limit}) {
    proof::goal g = with(t.g, [&](proof::goal_node& gn) { gn.trace_stats.num_drop_left = n; });
    EXPECT_EQ(rule::choose_rule_drop_left(t.ps, g).size(), n < globals::drop_left_limit ? 1u : 0u)
        << n;
  }
  // These two modes are expected to refuse drop-left, while the three modes below allow it on the
  // same goal.
  for (auto mode : {globals::proof_mode::InferBasic, globals::proof_mode::ProveUnsat}) {
    proof::goal g = with(t.g, [&](proof::goal_node& gn) { gn.mode = mode; });
    EXPECT_TRUE(rule::choose_rule_drop_left(t.ps, g).empty());
  }
  for (auto mode : {globals::proof_mode::InferAll, globals::proof_mode::InferLhs,
                    globals::proof_mode::ProveVerifyLemma}) {
    proof::goal g = with(t.g, [&](proof::goal_node& gn) { gn.mode = mode; });
    EXPECT_EQ(rule::choose_rule_drop_left(t.ps, g).size(), 1u);
  }
}

TEST(RuleDropLeft, InferenceModesKeepRelationInstances) {
  // In an inference mode the relation instance R(a) is kept even when isolated, and only the
  // unrelated b > 0 goes.
  TextGoal t = goal_of("inferentail [all] x -> node{y} & R(a) & b > 0 |- x -> node{y};");
  auto rs = rule::choose_rule_drop_left(t.ps, t.g);
  ASSERT_EQ(rs.size(), 1u);
  const auto& r = std::get<proof::rule_drop_left>(rs[0]->v);
  EXPECT_EQ(texts(r.dropped), std::vector<std::string>{"0<b"});
  EXPECT_EQ(cast::collect_rform(r.lhs).size(), 1u);
  // In a proving mode an isolated instance of an unknown relation goes too.
  t = goal_of("checkentail x -> node{y} & R(a) |- x -> node{y};");
  rs = rule::choose_rule_drop_left(t.ps, t.g);
  ASSERT_EQ(rs.size(), 1u);
  EXPECT_TRUE(cast::collect_rform(std::get<proof::rule_drop_left>(rs[0]->v).lhs).empty());
}

// ---- drop-right --------------------------------------------------------------------------

TEST(RuleDropRight, DropsWhatTheLeftSideAndTheRightHeapImply) {
  // Each expected list holds the conjuncts implied by the left side and the right heap, in printed
  // form.
  const std::vector<DropCase> cases = {
      {"checkentail x -> node{y} & a > 0 |- x -> node{y} & x != null & a > 0 & b > 0;",
       {"x!=null", "0<a"}},
      // under the quantifier the left side counts as well, as long as no
      // bound name is also a name of the left side
      {"checkentail y -> node{x} & a > 0 |- (exists z. x -> node{z} & x != null & a > 0);",
       {"x!=null", "0<a"}},
      {"checkentail y -> node{x} & x != y |- (exists z. x -> node{z} & x != y & z != y);",
       {"x!=y"}},

      {"checkentail x -> node{y} |- x -> node{y};", {}},
      {"checkentail a > 0 |- a > 1;", {}},
  };
  for (const DropCase& c : cases) {
    TextGoal t = goal_of(c.cmd);
    auto rs = rule::choose_rule_drop_right(t.ps, t.g);
    SCOPED_TRACE(c.cmd + " as " + cast::pr_f(t.g->rhs));
    if (c.dropped.empty()) {
      EXPECT_TRUE(rs.empty());
      continue;
    }
    ASSERT_EQ(rs.size(), 1u);
    const auto& r = std::get<proof::rule_drop_right>(rs[0]->v);
    EXPECT_EQ(texts(r.dropped), c.dropped);
    // Dropping keeps the right side's shape: an existential stays an existential.
    EXPECT_EQ(cast::is<cast::FExists>(r.rhs), cast::is<cast::FExists>(t.g->rhs));
    proof::goal sub = only_subgoal(rule::process_rule_drop_right(t.ps, t.g, r));
    expect_subgoal_of(t.g, sub, rule_kind::DropRight);
    // The left side, its statistics and its pointer pass through to the subgoal unchanged.
    EXPECT_EQ(cast::pr_f(sub->rhs), cast::pr_f(r.rhs));
    EXPECT_EQ(sub->lhs, t.g->lhs);
    EXPECT_EQ(sub->lhs_stats, t.g->lhs_stats);
  }
}

TEST(RuleDropRight, ABoundNameOfTheLeftSideIsNotTheLeftSidesVariable) {
  // The left side's b = 1 says nothing about the bound b (here the cell's
  // value v): dropping b = 1 would let the goal hold whatever v is.
  TextGoal t = goal_of("checkentail x -> cell{v} & b = 1 |- (exists b. x -> cell{b} & b = 1);",
                       "data cell { int val; };\n");
  EXPECT_TRUE(rule::choose_rule_drop_right(t.ps, t.g).empty()) << cast::pr_f(t.g->rhs);
}

}  // namespace
