// Theorem rules: which lemma applications the chooser proposes, what an
// application does to the goal, and when one is pruned.
#include <gtest/gtest.h>

#include "prover/program_fixture.h"

namespace {

using namespace program_fixture;
using namespace program_fixture::theorem_tests;
using proof::rule_theorem;
using globals::proof_mode;

// Keeps only the Theorem alternatives of the chooser's output, in their original order, and drops
// rules of any other kind. Tests can then index the result and read each proposal's left flag,
// theorem and bindings directly.
std::vector<rule_theorem> theorem_rules(const std::vector<proof::rule>& rs) {
  std::vector<rule_theorem> out;
  for (const proof::rule& r : rs)
    if (const auto* t = std::get_if<rule_theorem>(&r->v)) out.push_back(*t);
  return out;
}

// The theorem's own variable that occurs at argument `i` of its first
// predicate instance on the given side.
cast::var theorem_arg(const proof::theorem& th, bool lhs, size_t atom, size_t i) {
  // collect_view_form lists the predicate instances of the chosen side, and atom picks one of
  // them. at() throws if atom or i is out of range. A non-variable argument also throws, so a test
  // fails loudly rather than keying a binding by the wrong thing. Bindings are keyed by the
  // theorem's own variables, whatever they are called.
  auto vfs = cast::collect_view_form(lhs ? th.lhs : th.rhs);
  const auto* v = cast::as<cast::Var>(vfs.at(atom)->args.at(i));
  if (!v) throw std::runtime_error("not a variable");
  return v->v;
}

// Builds a unification result by hand. correct_ssts carries the bindings and residue carries the
// goal atoms left over from the match. An empty subst means no binding at all, which the pruning
// tests expect to be useless.
unify::unification unf(cast::subst s, std::vector<cast::heap_atom> residue = {}) {
  unify::unification u;
  u.correct_ssts = std::move(s);
  u.residue = std::move(residue);
  return u;
}

// Every expression built here has type node, to match the list predicates. Int-typed variables
// such as q and j are built separately where a test needs them.
cast::exp var_exp(const std::string& n) {
  return cast::mk_exp_var(cast::mk_var(n, globals::typ_data("node")));
}

// ---- the chooser -------------------------------------------------------------------------

struct ChooseTheorem : Fixture {};

// tail_to_head matches lsr on the goal's left and ls on its right, so there are exactly two
// proposals, and the left one comes first. The left proposal binds the lemma's two lsr arguments
// to a and null.
TEST_F(ChooseTheorem, LemmaAppliesOnTheLeftThenOnTheRight) {
  auto prog = program();
  auto g = goal_of(prog, "lsr(a, null) |- ls(a, null)");
  auto ps = proof::mk_prover_state(prog, g);
  auto rs = theorem_rules(rule::choose_rule_theorem(ps, g));
  ASSERT_EQ(rs.size(), 2u);
  EXPECT_TRUE(rs[0].left);
  EXPECT_EQ(rs[0].theorem.name, "tail_to_head");
  EXPECT_EQ(cast::pr_exp(cast::subst_var(rs[0].ssts, theorem_arg(rs[0].theorem, true, 0, 0))),
            "a");
  EXPECT_EQ(cast::pr_exp(cast::subst_var(rs[0].ssts, theorem_arg(rs[0].theorem, true, 0, 1))),
            "null");
  EXPECT_FALSE(rs[1].left);
}

// Either the global use_lemma switch or the state's rule filter for the Theorem kind alone is
// enough to empty the proposals.
TEST_F(ChooseTheorem, SwitchesTurnTheChooserOff) {
  auto prog = program();
  auto g = goal_of(prog, "lsr(a, null) |- ls(a, null)");
  {
    // The switch is set back to true before the second block, which needs theorem rules to be
    // otherwise enabled.
    globals::use_lemma = false;
    auto ps = proof::mk_prover_state(prog, g);
    EXPECT_TRUE(rule::choose_rule_theorem(ps, g).empty());
    globals::use_lemma = true;
  }
  {
    // This is a fresh state, so only the filter change on the next line turns the kind off.
    auto ps = proof::mk_prover_state(prog, g);
    ps.rule_filter.set_enabled(proof::rule_kind::Theorem, false);
    EXPECT_TRUE(rule::choose_rule_theorem(ps, g).empty());
  }
}

// Wrapping the left side in an existential over its first free variable stops every proposal, even
// though the heap underneath still matches the lemma. The assert checks that the wrap actually
// took effect.
TEST_F(ChooseTheorem, QuantifiedLeftSideGetsNoTheorem) {
  auto prog = program();
  auto g = goal_of(prog, "lsr(a, null) |- ls(a, null)");
  auto ps = proof::mk_prover_state(prog, g);
  auto a = cast::fv(g->lhs).at(0);
  auto q = with(g, [&](proof::goal_node& n) { n.lhs = cast::mk_fexists({a}, n.lhs); });
  ASSERT_TRUE(cast::is<cast::FExists>(q->lhs));
  EXPECT_TRUE(rule::choose_rule_theorem(ps, q).empty());
}

// The fourth slot of the spatial rule cache is returned as it stands. Here it holds a
// generalisation rule, not a theorem, and it comes back unchanged. This shows the cached list is
// neither recomputed nor filtered by kind.
TEST_F(ChooseTheorem, CachedListIsReturnedUnchecked) {
  auto prog = program();
  auto g = goal_of(prog, "lsr(a, null) |- ls(a, null)");
  auto ps = proof::mk_prover_state(prog, g);
  proof::rule marker = proof::mk_rule(proof::mk_rule_gen_left(g->lhs, true));
  auto c = with(g, [&](proof::goal_node& n) {
    n.rule_cache = proof::spatial_rule_cache{{}, {}, {}, {marker}};
  });
  auto rs = rule::choose_rule_theorem(ps, c);
  ASSERT_EQ(rs.size(), 1u);
  EXPECT_EQ(rs[0], marker);
}

// Three extra copies of the same lemma give four left candidates. Under mutual induction only left
// applications are proposed, and only three of them; the first is tail_to_head and the third is
// t3.
TEST_F(ChooseTheorem, MutualInductionAppliesOnTheLeftOnlyAndAtMostThree) {
  auto prog = program(
      "lemma t2: lsr(x, y) |- ls(x, y);\n"
      "lemma t3: lsr(x, y) |- ls(x, y);\n"
      "lemma t4: lsr(x, y) |- ls(x, y);\n");
  auto g = goal_of(prog, "lsr(a, null) |- ls(a, null)");
  globals::mutual_induction = true;
  auto ps = proof::mk_prover_state(prog, g);
  auto rs = theorem_rules(rule::choose_rule_theorem(ps, g));
  ASSERT_EQ(rs.size(), 3u);
  for (const auto& r : rs) EXPECT_TRUE(r.left);
  EXPECT_EQ(rs[0].theorem.name, "tail_to_head");
  EXPECT_EQ(rs[2].theorem.name, "t3");
}

// A trace that records tail_to_head once on one side makes the chooser offer it on that side only.
// The loop checks both sides. The non-empty assert shows the theorem is still offered on the side
// where it was used.
TEST_F(ChooseTheorem, ATheoremUsedOnOneSideIsNotUsedOnTheOther) {
  auto prog = program();
  auto g = goal_of(prog, "lsr(a, null) |- ls(a, null)");
  auto ps = proof::mk_prover_state(prog, g);
  const auto& th = find_theorem(ps, "tail_to_head");
  for (bool used_left : {true, false}) {
    proof::rule used = proof::mk_rule(proof::mk_rule_theorem(th, unf({}), used_left));
    auto h = with(g, [&](proof::goal_node& n) { n.trace = {item(g, used)}; });
    auto rs = theorem_rules(rule::choose_rule_theorem(ps, h));
    ASSERT_FALSE(rs.empty()) << used_left;
    for (const auto& r : rs) EXPECT_EQ(r.left, used_left);
  }
}

TEST_F(ChooseTheorem, UnboundVariablesAreCompletedFromTheRightSide) {
  // The lemma's k occurs in its premise only in the pure part: matching the
  // heap leaves it open, and the goal's right side says it must be j.
  auto prog = program("lemma drop_bound: lsv(x, y, n) & n <= k |- lsb(x, y, k);\n");
  // The left side gives n = 2 and j >= 3, so 2 <= j holds and binding k to j satisfies the lemma's
  // premise.
  auto g = goal_of(prog, "lsv(a, b, 2) & j >= 3 |- lsb(a, b, j)");
  auto ps = proof::mk_prover_state(prog, g);
  std::vector<rule_theorem> left;
  for (const auto& r : theorem_rules(rule::choose_rule_theorem(ps, g)))
    if (r.left && r.theorem.name == "drop_bound") left.push_back(r);
  // There are exactly two left proposals of drop_bound: the bare heap match, and one whose k is
  // completed from the right side's lsb(a, b, j).
  ASSERT_EQ(left.size(), 2u);
  const auto& th = left[0].theorem;
  // The open variable is free in the premise but absent from all of its heap atoms; here that is
  // k. Asserting there is exactly one guards the indexing below.
  cast::vars open = cast::diff_vs(cast::fv(th.lhs), cast::fv_hf(cast::extract_hf(th.lhs)));
  ASSERT_EQ(open.size(), 1u);
  const cast::var k = open[0];
  // Printing k under a proposal's bindings yields k's own name when k is left unbound.
  auto kname = [&](const rule_theorem& r) { return cast::pr_exp(cast::subst_var(r.ssts, k)); };
  // the bare match first, k unbound; then k bound to j
  EXPECT_EQ(kname(left[0]), k.name);
  EXPECT_EQ(kname(left[1]), "j");
}

TEST_F(ChooseTheorem, OnTheRightAQuantifiedConclusionVariableIsNotChosen) {
  // ls(a, b) does not give ls(a, c) * ls(c, b) for an arbitrary c, although
  // it gives it for some c.
  auto prog = program("lemma split_at: ls(x, y) |- (exists z. ls(x, z) * ls(z, y));\n");
  auto g = goal_of(prog, "ls(a, b) & c != null |- ls(a, c) * ls(c, b)");
  auto ps = proof::mk_prover_state(prog, g);
  // A right proposal of split_at would bind the lemma's existential z to the goal's c, claiming
  // the premise gives the split at that particular c. No such proposal may appear, while left
  // proposals of split_at remain allowed.
  for (const auto& r : theorem_rules(rule::choose_rule_theorem(ps, g)))
    EXPECT_FALSE(!r.left && r.theorem.name == "split_at") << proof::pr_rth(r);
}

// ---- the applier ------------------------------------------------------------------------------

struct ProcessTheorem : Fixture {};

// tail_to_head is applied on the left, with lsr's arguments bound to a and null and pt(b) as the
// residue. The left side should become ls(a,null) * pt(b). The goal starts with pt(old) in
// theorem_hatoms, so the checks can tell replacement from appending.
TEST_F(ProcessTheorem, OnTheLeftReplacesTheMatchAndTheTheoremAtoms) {
  auto prog = program();
  auto g0 = goal_of(prog, "lsr(a, null) * pt(b) |- ls(a, null) * pt(b)");
  auto ps = proof::mk_prover_state(prog, g0);
  const auto& th = find_theorem(ps, "tail_to_head");
  auto pt_b = cast::mk_hatom_vf(cast::mk_view_form("pt", {var_exp("b")}));
  auto old = cast::mk_hatom_vf(cast::mk_view_form("pt", {var_exp("old")}));
  auto g = with(g0, [&](proof::goal_node& n) { n.theorem_hatoms = {old}; });
  // Keys are the lemma's lsr arguments. null is built as an expression, since it is not a
  // variable.
  cast::subst s{{theorem_arg(th, true, 0, 0), var_exp("a")},
                {theorem_arg(th, true, 0, 1), cast::mk_null(globals::no_pos())}};
  auto r = proof::mk_rule_theorem(th, unf(s, {pt_b}), true);
  auto d = rule::process_rule_theorem(ps, g, r);
  const auto* goals = std::get_if<proof::DrvGoals>(&d.kind);
  ASSERT_NE(goals, nullptr);
  ASSERT_EQ(goals->goals.size(), 1u);
  const auto& sub = goals->goals[0];
  auto views = cast::collect_view_form(sub->lhs);
  ASSERT_EQ(views.size(), 2u);
  std::vector<std::string> names;
  for (const auto& v : views) names.push_back(cast::pr_view_form(v));
  EXPECT_TRUE(globals::mem_ss("ls(a,null)", names)) << text(sub->lhs);
  EXPECT_TRUE(globals::mem_ss("pt(b)", names)) << text(sub->lhs);
  for (const auto& v : views)
    if (v->name == "ls") {
      // Only the ls atom produced by the lemma is checked for the Theorem origin; pt(b) comes from
      // the residue.
      EXPECT_EQ(v->org, cast::heap_org::HorgTheorem);
    }
  // replaced, not extended
  ASSERT_EQ(sub->theorem_hatoms.size(), 1u);
  // theorem_hatoms now holds just the matched premise atom under the bindings, lsr(a,null);
  // pt(old) is gone.
  EXPECT_EQ(cast::pr_heap_atom(sub->theorem_hatoms[0]), "lsr(a,null)");
  EXPECT_EQ(text(sub->rhs), text(g->rhs));
  // the trace names the rule
  ASSERT_FALSE(sub->trace.empty());
  EXPECT_EQ(proof::kind_of(sub->trace.front().rule), proof::rule_kind::Theorem);
}

// On the right, the conclusion ls(a,null) is matched in the goal's right side and replaced by the
// premise lsr(a,null), with the residue pt(b) kept beside it. The left side and theorem_hatoms,
// still pt(old), are left unchanged.
TEST_F(ProcessTheorem, OnTheRightLeavesTheLeftSideAlone) {
  auto prog = program();
  auto g0 = goal_of(prog, "lsr(a, null) |- ls(a, null) * pt(b)");
  auto ps = proof::mk_prover_state(prog, g0);
  const auto& th = find_theorem(ps, "tail_to_head");
  auto old = cast::mk_hatom_vf(cast::mk_view_form("pt", {var_exp("old")}));
  auto g = with(g0, [&](proof::goal_node& n) { n.theorem_hatoms = {old}; });
  auto pt_b = cast::mk_hatom_vf(cast::mk_view_form("pt", {var_exp("b")}));
  // The keys come from the conclusion side (false), because a right application matches ls.
  cast::subst s{{theorem_arg(th, false, 0, 0), var_exp("a")},
                {theorem_arg(th, false, 0, 1), cast::mk_null(globals::no_pos())}};
  auto r = proof::mk_rule_theorem(th, unf(s, {pt_b}), false);
  auto d = rule::process_rule_theorem(ps, g, r);
  const auto* goals = std::get_if<proof::DrvGoals>(&d.kind);
  ASSERT_NE(goals, nullptr);
  ASSERT_EQ(goals->goals.size(), 1u);
  const auto& sub = goals->goals[0];
  EXPECT_EQ(text(sub->lhs), text(g->lhs));
  ASSERT_EQ(sub->theorem_hatoms.size(), 1u);
  EXPECT_EQ(cast::pr_heap_atom(sub->theorem_hatoms[0]), "pt(old)");
  std::vector<std::string> names;
  for (const auto& v : cast::collect_view_form(sub->rhs)) names.push_back(cast::pr_view_form(v));
  EXPECT_EQ(names.size(), 2u) << text(sub->rhs);
  EXPECT_TRUE(globals::mem_ss("lsr(a,null)", names)) << text(sub->rhs);
  EXPECT_TRUE(globals::mem_ss("pt(b)", names)) << text(sub->rhs);
}

// Only x and y are bound, to a and b, so join's premise variable z has no value. Applying the
// lemma on the right yields both premise atoms under a single existential. Its variable is fresh
// and must clash with none of a, b or c.
TEST_F(ProcessTheorem, OnTheRightNewVariablesBecomeExistential) {
  auto prog = program("lemma join: ls(x, z) * ls(z, y) |- ls(x, y);\n");
  auto g = goal_of(prog, "ls(a, c) * ls(c, b) |- ls(a, b)");
  auto ps = proof::mk_prover_state(prog, g);
  const auto& th = find_theorem(ps, "join");
  cast::subst s{{theorem_arg(th, false, 0, 0), var_exp("a")},
                {theorem_arg(th, false, 0, 1), var_exp("b")}};
  auto d = rule::process_rule_theorem(ps, g, proof::mk_rule_theorem(th, unf(s), false));
  const auto& sub = std::get<proof::DrvGoals>(d.kind).goals.at(0);
  const auto* ex = cast::as<cast::FExists>(sub->rhs);
  ASSERT_NE(ex, nullptr) << text(sub->rhs);
  ASSERT_EQ(ex->vars.size(), 1u);
  for (const auto& v : ex->vars) {
    EXPECT_NE(v.name, "a");
    EXPECT_NE(v.name, "b");
    EXPECT_NE(v.name, "c");
  }
  EXPECT_EQ(cast::collect_view_form(sub->rhs).size(), 2u);
}

// Whatever chose it, an application on the left stands for the lemma only
// where its premise, under the application's bindings, follows from the
// goal's left side. drop_bound needs n <= k: with n := 2, and k either the
// goal's j (which only the right side names besides the left's bound) or left
// to the lemma.
TEST_F(ProcessTheorem, OnTheLeftThePremiseMustFollowUnderTheBindings) {
  auto prog = program("lemma drop_bound: lsv(x, y, n) & n <= k |- lsb(x, y, k);\n");
  struct Row {
    const char* goal;
    bool k_is_j;
    bool applied;
  };
  // The first three rows bind k to j and differ only in what the left side says about j. The
  // fourth row has the same goal as the second but leaves k to the lemma.
  const std::vector<Row> rows = {
      {"lsv(a, b, 2) & j >= 3 |- lsb(a, b, j)", true, true},
      // 2 <= j is not known: j = 1 is a model of the left side.
      {"lsv(a, b, 2) & j >= 1 |- lsb(a, b, j)", true, false},
      {"lsv(a, b, 2) |- lsb(a, b, j)", true, false},
      // The lemma's own k may be any value: some k >= 2 exists.
      {"lsv(a, b, 2) & j >= 1 |- lsb(a, b, j)", false, true},
  };
  for (const Row& row : rows) {
    // Labels each failure with its goal and whether k was bound.
    SCOPED_TRACE(std::string(row.goal) + (row.k_is_j ? ", k := j" : ", k open"));
    auto g = goal_of(prog, row.goal);
    auto ps = proof::mk_prover_state(prog, g);
    const auto& th = find_theorem(ps, "drop_bound");
    // k is found as the premise's only free variable outside its heap atoms. It is bound to j only
    // in k_is_j rows.
    cast::vars open = cast::diff_vs(cast::fv(th.lhs), cast::fv_hf(cast::extract_hf(th.lhs)));
    ASSERT_EQ(open.size(), 1u);
    // n is bound to the integer constant 2, matching lsv(a, b, 2).
    cast::subst s{{theorem_arg(th, true, 0, 0), var_exp("a")},
                  {theorem_arg(th, true, 0, 1), var_exp("b")},
                  {theorem_arg(th, true, 0, 2), cast::mk_iconst(2)}};
    if (row.k_is_j)
      s.emplace_back(open[0], cast::mk_exp_var(cast::mk_var("j", globals::typ_int())));
    auto d = rule::process_rule_theorem(ps, g, proof::mk_rule_theorem(th, unf(s), true));
    // A rejected application produces no subgoal. Instead it gives a status of unknown, not false.
    if (row.applied) {
      EXPECT_TRUE(std::holds_alternative<proof::DrvGoals>(d.kind));
    } else {
      const auto* st = std::get_if<proof::DrvStatus>(&d.kind);
      ASSERT_NE(st, nullptr);
      EXPECT_EQ(st->status, globals::mvl::MvlUnkn);
    }
  }
}

// ---- pruning ------------------------------------------------------------------------------------

struct TheoremUseless : Fixture {};

// Every case uses the same non-empty binding q := 1, with q not in the goal, so only predicate
// sharing decides the outcome. On the left, the lemma's conclusion predicate ls must occur on the
// goal's right. On the right, its premise predicate lsr must occur on the goal's left.
TEST_F(TheoremUseless, TheoremMustShareAPredicateWithTheSideItServes) {
  auto prog = program();
  auto ps = proof::mk_prover_state(prog, goal_of(prog, "lsr(a, null) |- ls(a, null)"));
  const auto& th = find_theorem(ps, "tail_to_head");  // lsr |- ls
  cast::subst s{{cast::mk_var("q", globals::typ_int()), cast::mk_iconst(1)}};
  struct Case {
    const char* goal;
    bool left;
    bool useless;
  } cases[] = {
      {"lsr(a, null) |- ls(a, null)", true, false},
      {"lsr(a, null) |- pt(a)", true, true},  // result ls not asked for
      {"lsr(a, null) |- ls(a, null)", false, false},
      {"pt(a) |- ls(a, null)", false, true},  // premise lsr not known
  };
  for (const auto& c : cases) {
    auto g = goal_of(prog, c.goal);
    EXPECT_EQ(rule::is_rule_theorem_useless(g, proof::mk_rule_theorem(th, unf(s), c.left)),
              c.useless)
        << c.goal << " left=" << c.left;
  }
}

// Using head_to_tail earlier on the same side makes its converse tail_to_head useless on the left.
// Using it on the other side does not. trace_stats is recomputed so the statistics agree with the
// new trace.
TEST_F(TheoremUseless, ConverseOfATheoremUsedOnTheSameSide) {
  auto prog = program("lemma head_to_tail: ls(x, y) |- lsr(x, y);\n");
  auto g = goal_of(prog, "lsr(a, null) * ls(b, null) |- ls(a, null) * lsr(b, null)");
  auto ps = proof::mk_prover_state(prog, g);
  const auto& fwd = find_theorem(ps, "tail_to_head");
  const auto& back = find_theorem(ps, "head_to_tail");
  cast::subst s{{cast::mk_var("q", globals::typ_int()), cast::mk_iconst(1)}};
  for (bool same_side : {true, false}) {
    proof::rule used = proof::mk_rule(proof::mk_rule_theorem(back, unf(s), same_side));
    auto h = with(g, [&](proof::goal_node& n) {
      n.trace = {item(g, used)};
      n.trace_stats = proof::mk_trace_stats(prog, n.trace);
    });
    EXPECT_EQ(rule::is_rule_theorem_useless(h, proof::mk_rule_theorem(fwd, unf(s), true)),
              same_side);
  }
}

// grow has a larger conclusion (ls * pt) than premise (lsr). When it comes from mutual induction,
// three earlier uses still pass and four are pruned. When it comes from the input, five uses still
// pass.
TEST_F(TheoremUseless, RepeatedMutualTheoremThatGrowsItsSide) {
  auto prog = program();
  auto g0 = goal_of(prog, "lsr(a, null) * pt(b) |- ls(a, null) * pt(b)");
  auto ps = proof::mk_prover_state(prog, g0);
  // a theorem made from a goal (mark 2) whose right side is larger
  auto lhs = cast::mk_fheap(cast::mk_hform_vf(cast::mk_view_form("lsr", {var_exp("x"), var_exp("y")})));
  auto rhs = cast::mk_fheap(cast::mk_hstar_vfs(
      {cast::mk_view_form("ls", {var_exp("x"), var_exp("y")}),
       cast::mk_view_form("pt", {var_exp("x")})}));
  auto grow = proof::mk_theorem(prog, "grow", lhs, rhs, cast::lemma_origin::MutualInduction);
  cast::subst s{{cast::mk_var("q", globals::typ_int()), cast::mk_iconst(1)}};
  proof::rule used = proof::mk_rule(proof::mk_rule_theorem(grow, unf(s), true));
  for (int n : {3, 4}) {
    auto g = with(g0, [&](proof::goal_node& node) {
      // n identical trace items, each recording grow on the left of g0.
      node.trace = std::vector<proof::trace_item>(n, item(g0, used));
      node.trace_stats = proof::mk_trace_stats(prog, node.trace);
      // keep the size rule below the Theorem count out of the way
      node.trace_stats.num_theorem = 0;
    });
    EXPECT_EQ(rule::is_rule_theorem_useless(g, proof::mk_rule_theorem(grow, unf(s), true)), n > 3)
        << n;
  }
  // a theorem of the input (mark 0) is never pruned for that
  auto input = proof::mk_theorem(prog, "grow", lhs, rhs, cast::lemma_origin::Input);
  proof::rule used0 = proof::mk_rule(proof::mk_rule_theorem(input, unf(s), true));
  auto g = with(g0, [&](proof::goal_node& node) {
    node.trace = std::vector<proof::trace_item>(5, item(g0, used0));
    // The trace statistics are not recomputed here; only the Theorem count is zeroed.
    node.trace_stats.num_theorem = 0;
  });
  EXPECT_FALSE(rule::is_rule_theorem_useless(g, proof::mk_rule_theorem(input, unf(s), true)));
}

// Once the Theorem count reaches three, an application that enlarges the already larger side is
// pruned. With left lsr * pt against right ls, a count of 2 passes and 3 prunes. When both sides
// have two atoms, a count of 3 still passes.
TEST_F(TheoremUseless, AfterSeveralTheoremsOneThatGrowsTheLargerSide) {
  auto prog = program();
  auto lhs = cast::mk_fheap(cast::mk_hform_vf(cast::mk_view_form("lsr", {var_exp("x"), var_exp("y")})));
  auto rhs = cast::mk_fheap(cast::mk_hstar_vfs(
      {cast::mk_view_form("ls", {var_exp("x"), var_exp("y")}),
       cast::mk_view_form("pt", {var_exp("x")})}));
  auto g_big_left = goal_of(prog, "lsr(a, null) * pt(b) |- ls(a, null)");
  auto g_even = goal_of(prog, "lsr(a, null) * pt(b) |- ls(a, null) * pt(b)");
  auto ps = proof::mk_prover_state(prog, g_big_left);
  auto grow = proof::mk_theorem(prog, "grow", lhs, rhs, cast::lemma_origin::Input);
  cast::subst s{{cast::mk_var("q", globals::typ_int()), cast::mk_iconst(1)}};
  auto r = proof::mk_rule_theorem(grow, unf(s), true);
  // Sets only the Theorem count and leaves the rest of the parsed goal as it is.
  auto with_count = [&](const proof::goal& g, int64_t k) {
    return with(g, [&](proof::goal_node& n) { n.trace_stats.num_theorem = k; });
  };
  EXPECT_FALSE(rule::is_rule_theorem_useless(with_count(g_big_left, 2), r));
  EXPECT_TRUE(rule::is_rule_theorem_useless(with_count(g_big_left, 3), r));
  EXPECT_FALSE(rule::is_rule_theorem_useless(with_count(g_even, 3), r));
}

TEST_F(TheoremUseless, NoBindingIsUseless) {
  auto prog = program();
  auto g = goal_of(prog, "lsr(a, null) |- ls(a, null)");
  auto ps = proof::mk_prover_state(prog, g);
  const auto& th = find_theorem(ps, "tail_to_head");
  // With an empty correct_ssts the application is useless on either side, even though
  // tail_to_head's predicates match the goal.
  EXPECT_TRUE(rule::is_rule_theorem_useless(g, proof::mk_rule_theorem(th, unf({}), true)));
  EXPECT_TRUE(rule::is_rule_theorem_useless(g, proof::mk_rule_theorem(th, unf({}), false)));
}

}  // namespace
