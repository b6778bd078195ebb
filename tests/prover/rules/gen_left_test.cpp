// Generalising the left side: which generalisation the chooser offers, what
// its application gives, and when one is pruned.
#include <gtest/gtest.h>

#include "prover/program_fixture.h"

namespace {

using namespace program_fixture;
using namespace program_fixture::theorem_tests;
using globals::proof_mode;
using proof::rule_gen_left;

// std::get throws if the chooser returned any other rule kind, which fails the calling test.
std::vector<rule_gen_left> gen_rules(const std::vector<proof::rule>& rs) {
  std::vector<rule_gen_left> out;
  for (const proof::rule& r : rs) out.push_back(std::get<rule_gen_left>(r->v));
  return out;
}

// SetUp turns the global failure_hypothesis_check on, because the chooser offers nothing while it
// is off.
struct ChooseGenLeft : Fixture {
  void SetUp() override {
    Fixture::SetUp();
    globals::failure_hypothesis_check = true;
  }
  // A fresh prover state is made for each call from the given program and goal.
  std::vector<rule_gen_left> choose(const cast::program& prog, const proof::goal& g) {
    auto ps = proof::mk_prover_state(prog, g);
    return gen_rules(rule::choose_rule_gen_left(ps, g));
  }
};

TEST_F(ChooseGenLeft, NothingWhileFailureHypothesisCheckIsOff) {
  // The switch is turned off after SetUp, for this test only. The second goal gives a rule when
  // the switch is on, as UninstantiatesUpToThreeConstants shows.
  globals::failure_hypothesis_check = false;
  auto prog = program();
  for (const char* e : {"ls(a, b) & c > 1 |- ls(a, b)", "lsv(a, b, 3) |- lsv(a, b, 3)"})
    EXPECT_TRUE(choose(prog, goal_of(prog, e)).empty()) << e;
}

TEST_F(ChooseGenLeft, NothingWithoutADirectlyRecursivePredicateOnTheLeft) {
  auto prog = program();
  EXPECT_TRUE(choose(prog, goal_of(prog, "pt(a) & c > 1 |- pt(a)")).empty());
}

// c occurs only in c > 1, seen by neither the heap nor the right side, so that fact is dropped. a
// != b mentions heap variables and is kept, and the heap part is unchanged.
TEST_F(ChooseGenLeft, DropsFactsAboutVariablesNeitherTheHeapNorTheRightSideSees) {
  auto prog = program();
  auto g = goal_of(prog, "ls(a, b) & c > 1 & a != b |- ls(a, b)");
  auto rs = choose(prog, g);
  ASSERT_EQ(rs.size(), 1u);
  EXPECT_TRUE(rs[0].weaken_pure);
  EXPECT_FALSE(rs[0].backjump.has_value());
  EXPECT_FALSE(rs[0].based_hypo.has_value());
  // Splits the generalised left side into its quantifiers, heap part and pure part.
  auto [qs, hf, pf] = cast::extract_components_f(rs[0].lhs);
  EXPECT_EQ(cast::pr_heap_form(hf), cast::pr_heap_form(cast::extract_hf(g->lhs)));
  std::string p = cast::pr_pure_form(pf);
  // Searching the printed pure part for the letter c works here because the kept a!=b contains
  // none.
  EXPECT_EQ(p.find('c'), std::string::npos) << p;
  EXPECT_NE(p.find("a!=b"), std::string::npos) << p;
}

TEST_F(ChooseGenLeft, DropsFactsOnlyAboutTheArgumentsOfAnUnfoldedInstance) {
  auto prog = program();
  // a != b concerns only the arguments of ls(a, b), which the right side ls(c, d) never uses.
  auto g = goal_of(prog, "ls(a, b) * ls(c, d) & a != b |- ls(c, d)");
  // As written by the user the fact stays: nothing is generalised.
  EXPECT_TRUE(choose(prog, g).empty());
  // When ls(a, b) came from an unfolding, a != b only specialises it.
  // mark the instance over a and b as unfolded
  std::vector<cast::view_form> vfs;
  // Each view instance is rebuilt as a new node; only the one printing as ls(a,b) is marked as
  // coming from an unfolding.
  for (const auto& v : cast::collect_view_form(g->lhs)) {
    auto n = std::make_shared<cast::view_form_node>(*v);
    n->text.reset();
    if (cast::pr_view_form(v) == "ls(a,b)") n->org = cast::heap_org::HorgUnfold;
    vfs.push_back(n);
  }
  // The new goal combines the marked instances with the original pure part, so the mark on ls(a,
  // b) is the only change.
  auto lhs = cast::mk_fbase(cast::mk_hstar_vfs(vfs), cast::extract_pf(g->lhs));
  auto gu = proof::mk_goal(prog, lhs, g->rhs);
  auto rs = choose(prog, gu);
  ASSERT_EQ(rs.size(), 1u);
  EXPECT_TRUE(rs[0].weaken_pure);
  // After the fact is dropped nothing is left, so the whole pure part is true.
  EXPECT_TRUE(cast::is_true_pf(cast::extract_pf(rs[0].lhs))) << text(rs[0].lhs);
}

// Each constant in the left side's lsv instances becomes its own fresh Int variable. Two 1s give
// two variables, four constants give no rule, and a variable argument n gives none.
TEST_F(ChooseGenLeft, UninstantiatesUpToThreeConstants) {
  auto prog = program();
  struct Case {
    const char* goal;
    size_t fresh;  // fresh variables expected, 0 for no rule
  } cases[] = {
      {"lsv(a, b, 3) |- lsv(a, b, 3)", 1},
      // equal constants do not share a variable
      {"lsv(a, b, 1) * lsv(b, c, 1) |- lsv(a, c, 2)", 2},
      {"lsv(a, b, 1) * lsv(b, c, 2) * lsv(c, d, 3) |- lsv(a, d, 6)", 3},
      {"lsv(a, b, 1) * lsv(b, c, 2) * lsv(c, d, 3) * lsv(d, e, 4) |- lsv(a, e, 10)", 0},
      {"lsv(a, b, n) |- lsv(a, b, n)", 0},
  };
  for (const auto& c : cases) {
    auto g = goal_of(prog, c.goal);
    auto rs = choose(prog, g);
    if (c.fresh == 0) {
      EXPECT_TRUE(rs.empty()) << c.goal;
      continue;
    }
    ASSERT_EQ(rs.size(), 1u) << c.goal;
    EXPECT_FALSE(rs[0].weaken_pure);
    // The fresh variables are those free in the new left side but not in the old one.
    cast::vars added = cast::diff_vs(cast::fv(rs[0].lhs), cast::fv(g->lhs));
    EXPECT_EQ(added.size(), c.fresh) << c.goal << " gives " << text(rs[0].lhs);
    for (const auto& v : added) EXPECT_EQ(v.type.kind, globals::typ_kind::Int) << v.name;
    // the pure part is kept
    EXPECT_EQ(cast::pr_pure_form(cast::extract_pf(rs[0].lhs)),
              cast::pr_pure_form(cast::extract_pf(g->lhs)));
  }
}

// In ProveUnsat a trace of exactly max_trace_length still gets a rule and one step more gets none.
TEST_F(ChooseGenLeft, ProveUnsatStopsPastTheTraceLimit) {
  auto prog = program();
  auto g0 = goal_of(prog, "ls(a, b) & c > 1 |- ls(a, b)", proof_mode::ProveUnsat);
  auto ps = proof::mk_prover_state(prog, g0);
  const int64_t limit = ps.threshold.max_trace_length;
  for (int64_t len : {limit, limit + 1}) {
    auto g = with(g0, [&](proof::goal_node& n) { n.trace_stats.trace_length = len; });
    EXPECT_EQ(rule::choose_rule_gen_left(ps, g).size(), len > limit ? 0u : 1u) << len;
  }
  // other modes have no such limit
  auto ge = with(goal_of(prog, "ls(a, b) & c > 1 |- ls(a, b)"),
                 [&](proof::goal_node& n) { n.trace_stats.trace_length = limit + 1; });
  // The same state built from the ProveUnsat goal is reused, so the difference comes from the
  // goal's own mode.
  EXPECT_EQ(rule::choose_rule_gen_left(ps, ge).size(), 1u);
}

TEST_F(ChooseGenLeft, SwitchOffGivesNothing) {
  auto prog = program();
  auto g = goal_of(prog, "ls(a, b) & c > 1 |- ls(a, b)");
  auto ps = proof::mk_prover_state(prog, g);
  // Each rule kind has its own switch in the state's rule filter; turning GenLeft off empties the
  // result.
  ps.rule_filter.set_enabled(proof::rule_kind::GenLeft, false);
  EXPECT_TRUE(rule::choose_rule_gen_left(ps, g).empty());
}

// ---- un-instantiation of heaps ---------------------------------------------------------------

struct UninstHeap : Fixture {};

// uninst_hf returns the new heap, whether anything changed and how many arguments were replaced.
TEST_F(UninstHeap, FieldsAndArgumentsButNeverTheRoot) {
  auto prog = program();
  auto x = cast::mk_exp_var(cast::mk_var("x", globals::typ_data("cell")));
  auto nul = cast::mk_null(globals::no_pos());
  // null -> cell{5, null}: the root stays, both fields are replaced
  auto hf = cast::mk_hform_df(cast::mk_data_form(nul, "cell", {cast::mk_iconst(5), nul}));
  // For null -> cell{5, null} the null root stays. The two fields become fresh variables, an Int
  // for 5 and a cell for null, so the count is 2 and the two variables differ.
  auto [nhf, changed, count] = rule::uninst_hf(prog, hf);
  EXPECT_TRUE(changed);
  EXPECT_EQ(count, 2);
  auto dfs = cast::collect_data_form_hf(nhf);
  ASSERT_EQ(dfs.size(), 1u);
  EXPECT_TRUE(cast::is_null_exp(dfs[0]->root));
  const auto* f0 = cast::as<cast::Var>(dfs[0]->args[0]);
  const auto* f1 = cast::as<cast::Var>(dfs[0]->args[1]);
  ASSERT_TRUE(f0 && f1) << cast::pr_heap_form(nhf);
  EXPECT_EQ(f0->v.type.kind, globals::typ_kind::Int);
  EXPECT_EQ(globals::pr_typ(f1->v.type), "cell");
  EXPECT_FALSE(cast::eq_var(f0->v, f1->v));

  // variables and the empty heap are left alone
  auto hv = cast::mk_hform_df(cast::mk_data_form(x, "cell", {cast::mk_exp_var(cast::mk_var("v", globals::typ_int())), x}));
  // Variable fields are not replaced: the result compares equal to the input, with no change and a
  // count of 0.
  auto [hv2, c2, n2] = rule::uninst_hf(prog, hv);
  EXPECT_FALSE(c2);
  EXPECT_EQ(n2, 0);
  EXPECT_EQ(hv2, hv);
  auto [he, c3, n3] = rule::uninst_hf(prog, cast::mk_hemp(globals::no_pos()));
  EXPECT_FALSE(c3);
  EXPECT_EQ(n3, 0);
  (void)he;
}

TEST_F(UninstHeap, MagicWandIsAFatalError) {
  auto prog = program();
  auto x = cast::mk_exp_var(cast::mk_var("x", globals::typ_data("node")));
  auto a = cast::mk_hform_df(cast::mk_data_form(x, "node", {x}));
  auto w = cast::mk_hwand(a, a);
  // FAIL is reached only if no exception is thrown; an exception of another type escapes the catch
  // and also fails the test.
  try {
    rule::uninst_hf(prog, w);
    FAIL() << "no error";
  } catch (const globals::FatalError& e) {
    EXPECT_STREQ(e.what(), "choose_rule_gen_left: handle HWand later");
  }
}

// ---- the applier ---------------------------------------------------------------------------------

struct ProcessGenLeft : Fixture {};

// No target, or a target equal to the goal's own id, gives plain subgoals. Any other id gives a
// backjump to that id.
TEST_F(ProcessGenLeft, JumpsBackOnlyToAnotherGoal) {
  auto prog = program();
  auto g = goal_of(prog, "ls(a, b) & c > 1 |- ls(a, b)");
  auto ps = proof::mk_prover_state(prog, g);
  auto general = goal_of(prog, "ls(a, b) |- ls(a, b)")->lhs;
  struct Case {
    std::optional<int64_t> target;
    bool backjump;
  } cases[] = {{std::nullopt, false}, {g->id, false}, {g->id - 1, true}};
  for (const auto& c : cases) {
    auto r = proof::mk_rule_gen_left(general, true, c.target);
    auto d = rule::process_rule_gen_left(ps, g, r);
    const std::vector<proof::goal>* subs = nullptr;
    if (c.backjump) {
      const auto* bj = std::get_if<proof::DrvBackjump>(&d.kind);
      ASSERT_NE(bj, nullptr);
      EXPECT_EQ(bj->target, *c.target);
      subs = &bj->goals;
    } else {
      const auto* gs = std::get_if<proof::DrvGoals>(&d.kind);
      ASSERT_NE(gs, nullptr) << "target " << (c.target ? *c.target : -1);
      subs = &gs->goals;
    }
    // In every case there is one subgoal with the general left side, the same right side and a new
    // id.
    ASSERT_EQ(subs->size(), 1u);
    EXPECT_EQ(text((*subs)[0]->lhs), text(general));
    EXPECT_EQ(text((*subs)[0]->rhs), text(g->rhs));
    EXPECT_NE((*subs)[0]->id, g->id);
    EXPECT_EQ(d.goal, g);
  }
}

// ---- pruning -------------------------------------------------------------------------------------

struct GenLeftUseless : Fixture {
  void SetUp() override {
    Fixture::SetUp();
    // The same global switch ChooseGenLeft turns on.
    globals::failure_hypothesis_check = true;
  }
};

// Pruned in every inference and lemma-verification mode listed; kept only in ProveEntail and
// ProveUnsat.
TEST_F(GenLeftUseless, OnlyProvingEntailmentsAndUnsatKeepIt) {
  auto prog = program();
  auto g0 = goal_of(prog, "ls(a, b) & c > 1 |- ls(a, b)");
  auto ps = proof::mk_prover_state(prog, g0);
  auto r = proof::mk_rule_gen_left(g0->lhs, true);
  struct Case {
    proof_mode mode;
    bool useless;
  } cases[] = {
      {proof_mode::InferAll, true},           {proof_mode::InferBasic, true},
      {proof_mode::InferRhs, true},           {proof_mode::InferLhs, true},
      {proof_mode::PrfVerifyIndtLemma, true}, {proof_mode::ProveVerifyLemma, true},
      {proof_mode::ProveEntail, false},       {proof_mode::ProveUnsat, false},
  };
  for (const auto& c : cases) {
    auto g = with(g0, [&](proof::goal_node& n) { n.mode = c.mode; });
    EXPECT_EQ(rule::is_rule_gen_left_useless(ps, g, r), c.useless) << globals::pr_proof_mode(c.mode);
  }
  // after a time-out, and whenever the switch is off
  auto late = with(g0, [&](proof::goal_node& n) { n.after_timeout = true; });
  EXPECT_TRUE(rule::is_rule_gen_left_useless(ps, late, r));
  // The pruning check also reads the switch from the state's strategy, not just the global that
  // SetUp sets.
  ps.ctx->strategy.failure_hypothesis_check = false;
  EXPECT_TRUE(rule::is_rule_gen_left_useless(ps, g0, r));
}

TEST_F(GenLeftUseless, TraceLengthLimits) {
  auto prog = program();
  auto g0 = goal_of(prog, "ls(a, b) & c > 1 |- ls(a, b)");
  auto ps = proof::mk_prover_state(prog, g0);
  auto weaken = proof::mk_rule_gen_left(g0->lhs, true);
  auto uninst = proof::mk_rule_gen_left(g0->lhs, false);
  proof::rule earlier = proof::mk_rule(weaken);
  proof::rule other = proof::mk_rule(proof::mk_rule_emp_left(g0->lhs));
  // Each goal gets a one-item trace and a trace_length set directly, so the limits can be tested
  // without a real proof path.
  auto at = [&](int64_t len, const proof::rule& in_trace) {
    return with(g0, [&](proof::goal_node& n) {
      n.trace = {item(g0, in_trace)};
      n.trace_stats.trace_length = len;
    });
  };
  // Un-instantiation: the proving-mode limit is 3.
  EXPECT_FALSE(rule::is_rule_gen_left_useless(ps, at(3, other), uninst));
  EXPECT_TRUE(rule::is_rule_gen_left_useless(ps, at(4, other), uninst));
  // Weakening: past 5 and only once a generalisation is on the path.
  EXPECT_FALSE(rule::is_rule_gen_left_useless(ps, at(4, other), weaken));
  EXPECT_FALSE(rule::is_rule_gen_left_useless(ps, at(6, other), weaken));
  EXPECT_FALSE(rule::is_rule_gen_left_useless(ps, at(5, earlier), weaken));
  EXPECT_TRUE(rule::is_rule_gen_left_useless(ps, at(6, earlier), weaken));
}

}  // namespace
