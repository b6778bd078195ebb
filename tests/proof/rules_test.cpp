// Rule records, triviality, excluded-middle cases, meta rules and trace
// statistics.
#include <gtest/gtest.h>

#include "proof/proof.h"
#include "proof/proof_fixture.h"

namespace {

using namespace proof_fixture;
using globals::proof_mode;
using proof::rule_kind;

// Each test gets a fresh fixture; prog is built by the member initialiser when the fixture is
// constructed, which is before SetUp resets the settings.
class RulesTest : public ::testing::Test {
 protected:
  void SetUp() override { globals::reset_settings(); }
  cast::program prog = mk_prog();

  proof::goal goal(const formula& l, const formula& r, proof_mode m = proof_mode::ProveEntail) {
    // mk_goal computes the side statistics that star_data and the split-based constructors below
    // read from.
    return proof::mk_goal(prog, l, r, m);
  }
  // The left and right data splits are picked by index, and at() throws if a side has fewer splits
  // than asked for.
  proof::rule star_data(const proof::goal& g, size_t i = 0, size_t j = 0) {
    return proof::mk_rule(proof::mk_rule_star_data(g, g->lhs_stats->data_splits().at(i),
                                                   g->rhs_stats->data_splits().at(j)));
  }
  // The hypothesis is made from the goal itself and passed with an empty second argument.
  proof::rule hypo(const proof::goal& g) {
    return proof::mk_rule(proof::mk_rule_hypothesis(proof::mk_hypothesis(prog, g), {}));
  }
};

TEST_F(RulesTest, StarDataArgumentFacts) {
  // x->node{y} |- exists u. x->node{u}: same root, an existential argument
  var u = pv("u");
  auto g = goal(heap({df("x", "y")}), cast::mk_fexists({u}, heap({df("x", "u")})));
  const auto& r = std::get<proof::rule_star_data>(star_data(g)->v);
  EXPECT_TRUE(r.same_root);
  EXPECT_TRUE(r.same_name);
  EXPECT_TRUE(r.trivial) << "same roots make the rule trivial in any mode";
  EXPECT_EQ(r.num_same_args, 1) << "the existential argument matches but is not the same";
  EXPECT_TRUE(r.has_same_args);
  EXPECT_TRUE(r.all_args_match);
  EXPECT_TRUE(r.rhs_has_free_vars);
  EXPECT_TRUE(r.rhs_has_qvars);
  EXPECT_TRUE(cast::is<cast::PExists>(r.args_equal)) << "closed under the right groups";

  // different data names
  cast::program p = prog;
  // The new data definition goes into a copy of the program, so prog stays as it was for the later
  // tests.
  p.prog_data_defns.push_back(
      cast::mk_data_defn("cell", {{globals::typ_int(), "val"}}, globals::no_pos()));
  auto g2 = proof::mk_goal(p, heap({df("x", "y")}),
                           heap({cast::mk_data_form(ev("z"), "cell", {ev("y")})}));
  // The raw record is kept unwrapped, so its fields can be read directly.
  const auto r2 =
      proof::mk_rule_star_data(g2, g2->lhs_stats->data_splits()[0], g2->rhs_stats->data_splits()[0]);
  EXPECT_FALSE(r2.same_name);
  // With different data names no argument equality can hold, so args_equal is the false pure
  // formula.
  EXPECT_TRUE(cast::is_false_pf(r2.args_equal));
  EXPECT_EQ(r2.num_same_args, 0);
  EXPECT_FALSE(r2.all_args_match);
  EXPECT_FALSE(r2.trivial);
}

TEST_F(RulesTest, StarViewTriviality) {
  // ls(x, y) |- ls(x, y): identical, but only one right atom; the rests are empty
  auto g = goal(heap({}, {vf("ls", {"x", "y"})}), heap({}, {vf("ls", {"x", "z"})}));
  // The first argument x agrees and the second differs, so one argument is the same and not all of
  // them match.
  auto r = proof::mk_rule_star_view(g, g->lhs_stats->view_splits[0], g->rhs_stats->view_splits[0]);
  EXPECT_TRUE(r.trivial) << "same name and both rests empty";
  EXPECT_EQ(r.num_same_args, 1);
  EXPECT_FALSE(r.all_args_match);

  // different names, non-empty rests, proving mode: not trivial
  auto g2 =
      goal(heap({df("a", "b")}, {vf("ls", {"x", "y"})}), heap({df("a", "b")}, {vf("cell", {"x"})}));
  auto r2 =
      proof::mk_rule_star_view(g2, g2->lhs_stats->view_splits[0], g2->rhs_stats->view_splits[0]);
  EXPECT_FALSE(r2.trivial);
  EXPECT_FALSE(r2.same_name);
}

TEST_F(RulesTest, ViewLeftTrivialityByRecursion) {
  // Two left views, one with no recursion and one that recurses directly, are checked against a
  // right side whose only atom has root z.
  auto g = goal(heap({}, {vf("cell", {"x"}), vf("ls", {"x", "y"})}), heap({df("z", "y")}));
  const auto& vss = g->lhs_stats->view_splits;
  for (const auto& vs : vss) {
    // Each split is unfolded with all of its own cases.
    auto r = proof::mk_rule_view_left(g, vs, vs.unfold_cases);
    if (vs.view_atom->name == "cell") {
      EXPECT_TRUE(r.trivial) << "no recursion";
    } else {
      EXPECT_FALSE(r.trivial) << "direct recursion";
      // the inductive case's cell has root x, the right side's cell root z
      EXPECT_FALSE(r.inductive_cases_match_root);
    }
  }
  // only base cases: both flags hold
  const auto& ls = vss[0].view_atom->name == "ls" ? vss[0] : vss[1];
  // Passing only the first unfold case leaves no inductive case, and both flags hold vacuously.
  auto base_only = proof::mk_rule_view_left(g, ls, {ls.unfold_cases[0]});
  EXPECT_TRUE(base_only.inductive_cases_match_root);
  EXPECT_TRUE(base_only.inductive_cases_share_args);
}

TEST_F(RulesTest, InductionFacts) {
  // The left ls(x, y) stands alone, and the right has a cell and an ls that share the root x.
  auto g = goal(heap({}, {vf("ls", {"x", "y"})}), heap({df("x", "z")}, {vf("ls", {"x", "w"})}));
  const auto& vs = g->lhs_stats->view_splits[0];
  auto r = proof::mk_rule_induction(prog, g, vs, vs.unfold_cases);
  EXPECT_EQ(r.goal_id, g->id);
  // A lone left view is both head and tail of its chain, so the position is HpHdtl.
  EXPECT_EQ(r.pos, proof::heap_pos::HpHdtl);
  EXPECT_TRUE(r.rhs_view_same_arg);
  EXPECT_TRUE(r.rhs_view_same_root_arg) << "x is the root of ls";
  EXPECT_TRUE(r.inductive_cases_match_root);
  EXPECT_FALSE(r.rhs_has_indirect_view);
  // The two view variables are the two arguments of ls.
  EXPECT_EQ(r.view_vars.size(), 2u);
  EXPECT_TRUE(r.unfold_trivial) << "every case is pure or has a cell at a right root";
}

TEST_F(RulesTest, ExclMidCases) {
  auto g = goal(heap({df("x", "y")}), heap({df("x", "y")}));
  auto cond = cast::mk_eq_exp(ev("x"), ev("y"));
  // With one seed rule the split gets two cases: the first is planned and holds the seed, and the
  // second is unplanned and empty.
  auto one = proof::mk_rule_excl_mid(cond, {hypo(g)});
  ASSERT_EQ(one.cases.size(), 2u);
  EXPECT_FALSE(one.cases[0].unplanned);
  EXPECT_EQ(one.cases[0].rules.size(), 1u);
  EXPECT_TRUE(proof::is_unplanned_excl_mid_case(one.cases[1]));
  EXPECT_TRUE(one.cases[1].rules.empty());
  EXPECT_TRUE(proof::is_excl_mid_seed_rule_hypo(one));
  EXPECT_FALSE(proof::is_excl_mid_seed_rule_view_right(one));
  EXPECT_EQ(one.heur, proof::heuristic_source::Human);

  // The 7 is stored as based_hypo, and both cases are then planned and each gets both seed rules.
  auto two = proof::mk_rule_excl_mid(cond, {hypo(g), star_data(g)}, 7);
  for (const auto& c : two.cases) {
    EXPECT_FALSE(c.unplanned);
    EXPECT_EQ(c.rules.size(), 2u);
  }
  // The star-data seed is not kept among the seeds.
  EXPECT_EQ(two.seed.hypo_seeds.size(), 1u) << "only ViewRight, Hypo and Theorem are recorded";
  EXPECT_EQ(two.based_hypo, 7);
}

TEST_F(RulesTest, TrivialityTableAndMetaRules) {
  auto g = goal(heap({df("x", "y")}, {vf("ls", {"y", "z"})}), heap({df("x", "y")}));
  formula f = g->lhs;
  auto pf = cast::mk_bconst(true);
  const auto& vs = g->lhs_stats->view_splits[0];
  auto ia = proof::mk_infer_assumption(f, f, {}, {});
  struct Case {
    proof::rule r;
    bool trivial;
    proof::meta_rule meta;
  };
  using M = proof::meta_rule;
  // Each row gives a rule, its expected triviality and its meta rule. Normalisation steps and pure
  // entailment are trivial, while false-left is an axiom that is not trivial, and the gen-left and
  // inference rules map to MrUnknown.
  std::vector<Case> cases{
      {star_data(g), true, M::MrStarData},
      {proof::mk_rule(proof::mk_rule_view_left(g, vs, vs.unfold_cases)), false, M::MrViewLeft},
      {proof::mk_rule(proof::mk_rule_view_right(g, vs.view_atom, vs.unfold_cases[0])), false,
       M::MrViewRight},
      {proof::mk_rule(proof::mk_rule_induction(prog, g, vs, vs.unfold_cases)), false,
       M::MrInduction},
      {hypo(g), false, M::MrHypothesis},
      {proof::mk_rule(proof::mk_rule_excl_mid(pf, {})), false, M::MrExclMid},
      {proof::mk_rule(proof::mk_rule_pure_entail(pf, pf, globals::mvl::MvlTrue)), true, M::MrAxiom},
      {proof::mk_rule(proof::mk_rule_equal_left(f)), true, M::MrNormalize},
      {proof::mk_rule(proof::mk_rule_exists_left(f)), true, M::MrNormalize},
      {proof::mk_rule(proof::mk_rule_exists_right(f)), true, M::MrNormalize},
      {proof::mk_rule(proof::mk_rule_emp_left(f)), true, M::MrNormalize},
      {proof::mk_rule(proof::mk_rule_emp_right(f)), true, M::MrNormalize},
      {proof::mk_rule(proof::mk_rule_drop_left(f, pf)), true, M::MrNormalize},
      {proof::mk_rule(proof::mk_rule_drop_right(f, pf)), true, M::MrNormalize},
      {proof::mk_rule(proof::mk_rule_unfold_relation({}, {})), true, M::MrNormalize},
      {proof::mk_rule(proof::mk_rule_gen_left(f, true)), false, M::MrUnknown},
      {proof::mk_rule(proof::mk_rule_false_left(f)), false, M::MrAxiom},
      {proof::mk_rule(proof::mk_rule_infer_relation_false(f, {}, ia)), false, M::MrUnknown},
      {proof::mk_rule(proof::mk_rule_infer_entail(g, {}, cast::mk_entailment(f, f))), false,
       M::MrUnknown},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(proof::kind_of(c.r)));
    EXPECT_EQ(proof::is_rule_trivial(c.r), c.trivial);
    EXPECT_EQ(proof::get_meta_rule(c.r), c.meta);
    // Heap-atom handling is expected exactly for the kinds ordered up to Theorem in the rule_kind
    // enum.
    EXPECT_EQ(proof::is_rule_handle_heap_atom(c.r), proof::kind_of(c.r) <= rule_kind::Theorem);
  }
  // Switching the global check off makes every rule non-trivial; this changes global state, which
  // the next test's SetUp resets.
  globals::trivial_rule_check = false;
  for (const auto& c : cases) EXPECT_FALSE(proof::is_rule_trivial(c.r));
}

TEST_F(RulesTest, GenLeftAndInferRelationFalse) {
  formula f = heap({df("x", "y")});
  // The backjump is set to 4 with no based hypothesis.
  auto gl = proof::mk_rule_gen_left(f, false, 4);
  EXPECT_EQ(gl.backjump, 4);
  EXPECT_FALSE(gl.based_hypo.has_value());
  auto ia = proof::mk_infer_assumption(f, f, {}, {});
  auto ir = proof::mk_rule_infer_relation_false(f, {}, ia);
  // Inferring a false relation leaves the false pure formula as the pure part of the right side.
  EXPECT_TRUE(cast::is_false_pf(cast::extract_pf(ir.rhs)));
}

TEST_F(RulesTest, TraceStats) {
  auto g = goal(heap({df("x", "y")}), heap({df("x", "y")}));
  auto cond = cast::mk_eq_exp(ev("x"), ev("y"));
  // one case, unplanned, over an unknown relation
  cast::program p = prog;
  // The relation R is declared unknown only in this copy, so the split on R counts as an unknown
  // unplanned split when stats are taken over p.
  p.prog_rel_defns.push_back(cast::mk_rel_defn_unknown("R", {pv("a")}));
  auto unk = cast::mk_prel(cast::mk_rform("R", {ev("x")}));
  proof::rule_excl_mid single = proof::mk_rule_excl_mid(unk, {});
  // Both splits have a single unplanned case, one on the unknown relation and one on an ordinary
  // equality.
  single.cases = {{unk, {}, true}};
  proof::rule_excl_mid single_other = single;
  single_other.cases = {{cond, {}, true}};
  auto h = hypo(g);
  std::vector<proof::rule> rules{
      star_data(g),
      proof::mk_rule(proof::mk_rule_excl_mid(cond, {h})),
      proof::mk_rule(single),
      proof::mk_rule(single_other),
      proof::mk_rule(proof::mk_rule_drop_left(g->lhs, cond)),
      proof::mk_rule(proof::mk_rule_emp_left(g->lhs)),
  };
  std::vector<proof::trace_item> trace;
  for (const auto& r : rules) trace.push_back(proof::mk_trace_item(g, r));
  EXPECT_EQ(trace[0].total_size, 2);
  auto s = proof::mk_trace_stats(p, trace);
  EXPECT_EQ(s.trace_length, 6);
  EXPECT_EQ(s.num_star_data, 1);
  EXPECT_EQ(s.num_drop_left, 1);
  EXPECT_EQ(s.num_excl_mid_unknown_unplanned, 1);
  EXPECT_EQ(s.num_excl_mid_single_other, 1) << "the two-case split counts in neither";
  // Only the split seeded with the hypothesis of g records a goal id, which is g's.
  ASSERT_EQ(s.excl_mid_seed_hypo_ids.size(), 1u);
  EXPECT_EQ(s.excl_mid_seed_hypo_ids[0], g->id);
  EXPECT_EQ(s.num_excl_mid_view_right_seeded, 0);

  // Built one step at a time, as the search does, the statistics are the
  // same; two seeded splits keep their hypotheses newest first.
  auto g2 = goal(heap({df("y", "x")}), heap({df("y", "x")}));
  // A second seeded split on a different goal is added, so the order of the recorded ids can be
  // checked.
  rules.push_back(proof::mk_rule(proof::mk_rule_excl_mid(cond, {hypo(g2)})));
  proof::trace_list steps;
  proof::trace_stats grown;
  for (const auto& r : rules) {
    proof::trace_item it = proof::mk_trace_item(g, r);
    // Each step is folded into the running statistics in the order it is applied, while the list
    // is kept newest first.
    grown = proof::add_trace_step(p, grown, it);
    steps.push_front(it);
  }
  auto whole = proof::mk_trace_stats(p, steps);
  EXPECT_EQ(grown.trace_length, 7);
  // The newer seed, g2's, comes first.
  EXPECT_EQ(grown.excl_mid_seed_hypo_ids, (std::vector<int64_t>{g2->id, g->id}));
  EXPECT_EQ(whole.excl_mid_seed_hypo_ids, grown.excl_mid_seed_hypo_ids);
  EXPECT_EQ(whole.trace_length, grown.trace_length);
  EXPECT_EQ(whole.num_excl_mid_unknown_unplanned, grown.num_excl_mid_unknown_unplanned);
  EXPECT_EQ(whole.num_excl_mid_single_other, grown.num_excl_mid_single_other);
  EXPECT_EQ(whole.num_star_data, grown.num_star_data);
}

TEST_F(RulesTest, TraceListSharesItsOlderSteps) {
  auto g = goal(heap({df("x", "y")}), heap({df("x", "y")}));
  auto cond = cast::mk_eq_exp(ev("x"), ev("y"));
  proof::rule_excl_mid planned = proof::mk_rule_excl_mid(cond, {});
  proof::rule_excl_mid unplanned = planned;
  unplanned.cases = {{cond, {}, true}};
  proof::rule sd = star_data(g);

  // Both copies of the parent share its one step; each then pushes its own newer step.
  proof::trace_list parent{proof::mk_trace_item(g, sd)};
  proof::trace_list child = parent;
  child.push_front(proof::mk_trace_item(g, proof::mk_rule(unplanned)));
  proof::trace_list sibling = parent;
  sibling.push_front(proof::mk_trace_item(g, proof::mk_rule(planned)));

  // A step added to one goal's trace is seen by no other.
  EXPECT_EQ(parent.size(), 1u);
  EXPECT_EQ(child.size(), 2u);
  // The address check shows the older step is one shared object.
  EXPECT_EQ(&child.back(), &parent.front()) << "the older step is shared, not copied";
  EXPECT_EQ(proof::kind_of(child.front().rule), rule_kind::ExclMid);
  EXPECT_EQ(proof::kind_of(child.back().rule), rule_kind::StarData);
  // Only the list that holds the unplanned split reports it; the planned split in sibling does not
  // count.
  EXPECT_FALSE(parent.has_unplanned_excl_mid());
  EXPECT_TRUE(child.has_unplanned_excl_mid());
  EXPECT_FALSE(sibling.has_unplanned_excl_mid());
  // The flag stays once an older step has it.
  proof::trace_list grandchild = child;
  grandchild.push_front(proof::mk_trace_item(g, sd));
  EXPECT_TRUE(grandchild.has_unplanned_excl_mid());

  // The two views hold the same steps in reverse order.
  std::vector<proof::trace_item> newest = grandchild.newest_first();
  std::vector<proof::trace_item> oldest = grandchild.oldest_first();
  ASSERT_EQ(newest.size(), 3u);
  EXPECT_EQ(newest[1].rule, oldest[1].rule);
  EXPECT_EQ(newest[0].rule, oldest[2].rule);
  // Building a list from a newest-first vector keeps that order, so its last element is still the
  // oldest step, sd.
  EXPECT_EQ(proof::trace_list(newest).newest_first()[2].rule, sd);

  // A very long trace is let go without one stack frame per step.
  proof::trace_list deep;
  // A million steps are pushed, and assigning an empty list then releases them all.
  for (int i = 0; i < 1000000; ++i) deep.push_front(proof::mk_trace_item(g, sd));
  EXPECT_EQ(deep.size(), 1000000u);
  deep = proof::trace_list();
  EXPECT_TRUE(deep.empty());
}

}  // namespace
