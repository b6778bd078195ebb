// Printed forms of the proof model. Values are hand-built records so that
// each text depends only on the printer under test; the texts of embedded
// core values come from the core printers, the rest is written out.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/cast/cast.h"
#include "core/debug.h"
#include "core/globals_settings.h"
#include "core/lib.h"
#include "proof/proof.h"
#include "proof/proof_fixture.h"

namespace {

using namespace proof_fixture;
using cast::pr_df;
using cast::pr_f;
using cast::pr_pf;
using cast::pr_vf;
using globals::proof_mode;
using proof::rule;

// wrap puts any single rule kind into a rule node, so that each kind can be printed through
// pr_rule.
template <class R>
rule wrap(R r) {
  return std::make_shared<const proof::rule_node>(proof::rule_node{std::move(r)});
}

// hand_goal builds a goal node field by field, so that the printed text depends only on these
// values. The trace, the consumed atoms and the inference assumptions are empty unless given.
proof::goal hand_goal(int64_t id, const formula& lhs, const formula& rhs, proof_mode mode,
                      std::vector<proof::trace_item> trace = {},
                      std::vector<cast::heap_atom> consumed = {},
                      std::vector<proof::infer_assumption> ias = {}) {
  auto g = std::make_shared<proof::goal_node>();
  g->id = id;
  g->lhs = lhs;
  g->rhs = rhs;
  g->mode = mode;
  g->trace = std::move(trace);
  g->consumed_hatoms = std::move(consumed);
  g->infer_assumptions = std::move(ias);
  return g;
}

// ia builds an inference assumption from an id and two sides, leaving its last two fields empty.
proof::infer_assumption ia(int64_t id, const formula& l, const formula& r) {
  return proof::infer_assumption{id, l, r, {}, {}};
}

// ucase builds an unfolding case from a case id, a base-case flag and the unfolded formula.
proof::unfold_case ucase(int64_t id, bool base, const formula& unfolded) {
  proof::unfold_case c{};
  c.case_id = id;
  c.base_case = base;
  c.unfolded = unfolded;
  return c;
}

class PrintTest : public ::testing::Test {
 protected:
  // debug_deep is cleared in SetUp and TearDown because some tests turn it on to show longer
  // forms.
  void SetUp() override {
    globals::reset_settings();
    debug::debug_deep = false;
  }
  void TearDown() override { debug::debug_deep = false; }

  formula f1 = heap({df("x", "y")}, {vf("ls", {"y", "z"})});
  formula f2 = heap({}, {vf("ls", {"x", "z"})});
  cast::pure_form eq_xy = cast::mk_eq_exp(ev("x"), ev("y"));
  cast::pure_form eq_yz = cast::mk_eq_exp(ev("y"), ev("z"));
  // ent12 is the common text "lhs |- rhs" for f1 and f2, which many expected strings reuse.
  std::string ent12 = pr_f(f1) + " |- " + pr_f(f2);
};

TEST_F(PrintTest, Enumerations) {
  EXPECT_EQ(proof::pr_heap_pos(proof::heap_pos::HpHead), "HpHead");
  EXPECT_EQ(proof::pr_heap_pos(proof::heap_pos::HpTail), "HpTail");
  EXPECT_EQ(proof::pr_heap_pos(proof::heap_pos::HpHdtl), "HpHdtl");
  EXPECT_EQ(proof::pr_heap_pos(proof::heap_pos::HpUnkn), "HpUnkn");
  const char* mrules[] = {"MrStarData",  "MrStarView",   "MrViewLeft", "MrViewRight",
                          "MrInduction", "MrHypothesis", "MrTheorem",  "MrExclMid",
                          "MrGenLeft",   "MrNormalize",  "MrAxiom",    "MrUnknown"};
  // The loop casts 0 to 11 to meta_rule, so the array must list the names in the order of the
  // enum's values.
  for (int i = 0; i < 12; ++i)
    EXPECT_EQ(proof::pr_mrule(static_cast<proof::meta_rule>(i)), mrules[i]);
  EXPECT_EQ(proof::pr_prio(proof::priority::PrioHigh), "PrioHigh");
  EXPECT_EQ(proof::pr_prio(proof::priority::PrioLow), "PrioLow");
  EXPECT_EQ(proof::pr_prio(proof::priority::PrioEqual), "PrioEqual");
}

TEST_F(PrintTest, SplitsAndUnfoldingCases) {
  proof::split_rest rest{cast::mk_hform({}, {vf("ls", {"y", "z"})}), eq_xy};
  // A split rest prints as its heap and pure parts joined by " & ", and both printers give the
  // same text.
  std::string hpf = cast::pr_hf(rest.heap()) + " & " + pr_pf(eq_xy);
  EXPECT_EQ(proof::pr_hpf(rest), hpf);
  EXPECT_EQ(proof::pr_rest(rest), hpf);

  proof::data_split ds{df("x", "y"), rest, {}, f1};
  // A data split prints as "(data atom, rest)".
  EXPECT_EQ(proof::pr_dsplit(ds), "(" + pr_df(df("x", "y")) + ", " + hpf + ")");
  // A list of several items is "[ " plus the items joined by a line break and two blanks, plus "
  // ]". An empty list is "[]".
  EXPECT_EQ(proof::pr_dsplits({ds, ds}),
            "[ " + proof::pr_dsplit(ds) + "\n  " + proof::pr_dsplit(ds) + " ]");
  EXPECT_EQ(proof::pr_dsplits({}), "[]");

  proof::view_split vs{};
  vs.view_atom = vf("ls", {"y", "z"});
  vs.rest = rest;
  vs.qvars = {cast::mk_qforall({pv("b")}), cast::mk_qexists({pv("a")})};
  // The quantified variables follow a second " ++ ", separated by ", ".
  EXPECT_EQ(proof::pr_vsplit(vs), pr_vf(vs.view_atom) + " ++ " + hpf + " ++ " +
                                      cast::pr_qvar(vs.qvars[0]) + ", " +
                                      cast::pr_qvar(vs.qvars[1]));
  // A list of one item has no blanks inside its brackets.
  EXPECT_EQ(proof::pr_vsplits({vs}), "[" + proof::pr_vsplit(vs) + "]");

  proof::unfold_case c = ucase(2, false, f1);
  // An unfolding case prints its formula followed by " (@C: id)".
  EXPECT_EQ(proof::pr_unfold_case(c), pr_f(f1) + " (@C: 2)");
  EXPECT_EQ(proof::pr_unfold_cases({c}), "[" + pr_f(f1) + " (@C: 2)]");
}

TEST_F(PrintTest, HypothesesTheoremsAssumptions) {
  proof::hypothesis h{};
  h.lhs = f1;
  h.rhs = f2;
  EXPECT_EQ(proof::pr_hp(h), ent12);
  // An empty hypothesis list prints "[ ]" after the title.
  EXPECT_EQ(proof::pr_hps({}), " HYPOTHESES: [ ]");
  // Each hypothesis is put after "  # " and joined with "\n  # ", with no closing bracket.
  EXPECT_EQ(proof::pr_hps({h, h}), " HYPOTHESES:   # " + ent12 + "\n  # " + ent12);
  proof::theorem th{};
  th.lhs = f1;
  th.rhs = f2;
  EXPECT_EQ(proof::pr_th(th), ent12);
  EXPECT_EQ(proof::pr_ths({th}), " THEOREMS:   # " + ent12);
  EXPECT_EQ(proof::pr_ias(ia(1, f1, f2)), ent12);
  EXPECT_EQ(proof::pr_iass({}), "[ ]");
  // The default bullet ends with a blank, so two blanks follow the hash.
  EXPECT_EQ(proof::pr_iass({ia(1, f1, f2)}), "  #  " + ent12);
  // A given bullet is followed by one blank, and each item starts on its own line.
  EXPECT_EQ(proof::pr_iass({ia(1, f1, f2), ia(2, f2, f1)}, "     #"),
            "     # " + ent12 + "\n     # " + pr_f(f2) + " |- " + pr_f(f1));
}

// One application of every kind, printed through the dispatcher.
TEST_F(PrintTest, EveryRuleKind) {
  auto x = df("x", "y"), y = df("y", "z");
  auto lsyz = vf("ls", {"y", "z"}), lsxz = vf("ls", {"x", "z"});
  cast::subst ssts = {{pv("a"), ev("b")}};

  proof::rule_star_data sd{};
  sd.lhs_data = x;
  sd.rhs_data = y;
  // The trivial flag is printed as "true" or "false" at the end.
  sd.trivial = true;
  proof::rule_star_view sv{};
  sv.lhs_view = lsyz;
  sv.rhs_view = lsxz;
  proof::rule_view_left vl{};
  vl.view = lsyz;
  // The case ids print comma-joined after "@C:", so these two cases give "@C:1,2".
  vl.cases = {ucase(1, true, f1), ucase(2, false, f2)};
  vl.trivial = true;
  proof::rule_view_right vr{};
  vr.view = lsxz;
  vr.case_ = ucase(2, false, f2);
  proof::rule_induction id{};
  id.view = lsyz;
  id.cases = {ucase(1, true, f1), ucase(2, false, f2)};
  id.unfold_trivial = true;
  proof::rule_hypothesis hp{};
  hp.hypothesis.lhs = f1;
  hp.hypothesis.rhs = f2;
  hp.ssts = ssts;
  proof::rule_hypothesis hp_ia = hp;
  hp_ia.iassums = {ia(1, f2, f1)};
  proof::rule_theorem th{};
  th.theorem.lhs = f1;
  th.theorem.rhs = f2;
  th.left = true;
  th.ssts = ssts;
  proof::rule_excl_mid em{};
  em.cond = eq_xy;
  // This single case has condition eq_yz, which differs from em.cond. The printed form below shows
  // the case's condition.
  em.cases = {proof::excl_mid_case{eq_yz, {}, true}};
  proof::rule_pure_entail pe{eq_xy, eq_yz, globals::mvl::MvlUnkn};
  // With the flag false and both options empty, GEN-LEFT shows "UninstHeap".
  proof::rule_gen_left gl{f1, false, std::nullopt, std::nullopt};
  cast::rform rf1 = cast::mk_rform("P", {ev("x")});
  cast::rform rf2 = cast::mk_rform("Q", {ev("y")});
  proof::rule_infer_relation ir{f1, f2, {}, ia(3, f1, f2)};
  proof::goal g0 = hand_goal(4, f1, f2, proof_mode::InferAll);
  cast::rel_defn rd = cast::mk_rel_defn("P", {pv("x")}, cast::RelKnown{eq_xy});
  // The entailment has id 9 and prints through cast::pr_ent.
  cast::entailment ent{9, f1, f2, proof_mode::ProveEntail, globals::no_pos()};
  proof::rule_infer_entail ie{g0, {rd}, ent};
  std::string ssts_text = cast::pr_substs(ssts);

  struct Case {
    rule r;
    std::string text;
  };
  // Each expected text is built from the core printers for the embedded values, with the rest of
  // the rule text written out.
  std::vector<Case> cases = {
      {wrap(sd), "STAR-DATA {" + pr_df(x) + ", " + pr_df(y) + ", trivial: true}"},
      {wrap(sv), "STAR-VIEW {" + pr_vf(lsyz) + ", " + pr_vf(lsxz) + ", trivial: false}"},
      {wrap(vl), "VIEW-LEFT: {" + pr_vf(lsyz) + ", @C:1,2, trivial: true}"},
      {wrap(vr), "VIEW-RIGHT: {" + pr_vf(lsxz) + ", @C:2, trivial: false}"},
      {wrap(id), "INDUCTION: {" + pr_vf(lsyz) + ", @C:1,2}"},
      {wrap(hp), "HYPOTHESIS: {" + ent12 + "  +++ ssts: " + ssts_text + "}"},
      {wrap(hp_ia), "HYPOTHESIS: {" + ent12 + "  +++ ssts: " + ssts_text + "  +++ iassums:   #  " +
                        pr_f(f2) + " |- " + pr_f(f1) + "}"},
      {wrap(th), "THEOREM: {" + ent12 + "  +++ left: true  +++ ssts: " + ssts_text + "}"},
      {wrap(em), "EXCL-MID: {Cond: " + pr_pf(eq_yz) + "}"},
      {wrap(pe), "PURE-ENTAIL: {Entail: " + pr_f(cast::mk_fpure(eq_xy)) + " |- " +
                     pr_f(cast::mk_fpure(eq_yz)) + ". Status: MvlUnkn}"},
      {wrap(proof::rule_equal_left{f1}), "EQUAL-LEFT: {LHS: " + pr_f(f1) + "}"},
      {wrap(proof::rule_exists_left{f1}), "EXIST-LEFT: {LHS: " + pr_f(f1) + "}"},
      {wrap(proof::rule_exists_right{f2}), "EXIST-RIGHT: {RHS: " + pr_f(f2) + "}"},
      {wrap(proof::rule_emp_left{f1}), "EMP-LEFT: {LHS: " + pr_f(f1) + "}"},
      {wrap(proof::rule_emp_right{f2}), "EMP-RIGHT: {RHS: " + pr_f(f2) + "}"},
      {wrap(proof::rule_drop_left{f1, eq_xy}), "DROP-LEFT: {" + pr_pf(eq_xy) + "}"},
      {wrap(proof::rule_drop_right{f2, eq_yz}), "DROP-RIGHT: {" + pr_pf(eq_yz) + "}"},
      {wrap(gl), "GEN-LEFT: {" + pr_f(f1) + "; UninstHeap}"},
      {wrap(proof::rule_unfold_relation{{rf1}, {rf2}}),
       "UNFOLD-RELATION: {" + cast::pr_rf(rf1) + ", " + cast::pr_rf(rf2) + "}"},
      {wrap(proof::rule_false_left{f1}), "FALSE-LEFT: {LHS: " + pr_f(f1) + "}"},
      {wrap(ir), "INFER-RELATION: {ASSUMPTION: " + ent12 + "}"},
      {wrap(ie), "INFER-ENTAIL: {GOAL ORIGIN: " + ent12 + "; RELATIONS: " + cast::pr_rdefns({rd}) +
                     "; ENTAIL INFERRED: " + cast::pr_ent(ent) + "}"},
  };
  // Every kind goes through the one dispatcher, pr_rule.
  for (const auto& c : cases) EXPECT_EQ(proof::pr_rule(c.r), c.text);

  // With deep debugging the StarData form shows both rests.
  sd.lhs_rest = {cast::mk_hform({}, {lsyz}), eq_xy};
  sd.rhs_rest = {cast::mk_hform({}, {}), eq_yz};
  debug::debug_deep = true;
  // With deep debugging, " +++ lhs-rest: …, rhs-rest: …" comes before the trivial flag.
  EXPECT_EQ(proof::pr_rule(wrap(sd)), "STAR-DATA {" + pr_df(x) + ", " + pr_df(y) +
                                          " +++ lhs-rest: " + proof::pr_hpf(sd.lhs_rest) +
                                          ", rhs-rest: " + proof::pr_hpf(sd.rhs_rest) +
                                          ", trivial: true}");

  EXPECT_EQ(proof::pr_rules({}), "[]");
  // The list form follows the split lists: the items are joined by a line break and two blanks.
  EXPECT_EQ(proof::pr_rules({wrap(gl), wrap(proof::rule_false_left{f1})}),
            "[ " + proof::pr_rule(wrap(gl)) + "\n  FALSE-LEFT: {LHS: " + pr_f(f1) + "} ]");
  // Each inner list gets "# ". A one-rule list has no inner blanks, and a longer one indents its
  // continuation by four blanks.
  EXPECT_EQ(proof::pr_ruless({{wrap(gl)}, {wrap(gl), wrap(gl)}}),
            "# [" + proof::pr_rule(wrap(gl)) + "]\n# [ " + proof::pr_rule(wrap(gl)) + "\n    " +
                proof::pr_rule(wrap(gl)) + " ]");
}

// The two sides of a pure-entailment application are pure formulas; the
// label shows them as formulas, each with its empty heap.
TEST_F(PrintTest, PureEntailShowsFormulas) {
  // The true side prints as the bare "emp", and x=y prints as "emp & x=y".
  proof::rule_pure_entail pe{eq_xy, cast::mk_bconst(true), globals::mvl::MvlTrue};
  EXPECT_EQ(proof::pr_rule(wrap(pe)), "PURE-ENTAIL: {Entail: emp & x=y |- emp. Status: MvlTrue}");
  proof::rule_pure_entail pf{cast::mk_bconst(true), eq_yz, globals::mvl::MvlFalse};
  EXPECT_EQ(proof::pr_rpe(pf), "PURE-ENTAIL: {Entail: emp |- emp & y=z. Status: MvlFalse}");
}

// A whole goal block, written out.
TEST_F(PrintTest, GoalBlockLiteral) {
  formula l = heap({df("x", "y")});
  formula r = cast::mk_fpure(eq_xy);
  // A proving mode prints only the entailment and the trace lines.
  EXPECT_EQ(proof::pr_g(hand_goal(5, l, r, proof_mode::ProveEntail)),
            "GOAL: { \n  - Entail (5): x->node{y} |- emp & x=y\n  - Trace: []}");
  // An inference mode adds an "Infer contexts" line before the trace.
  EXPECT_EQ(proof::pr_g(hand_goal(5, l, r, proof_mode::InferRhs)),
            "GOAL: { \n  - Entail (5): x->node{y} |- emp & x=y\n  - Infer contexts: []\n"
            "  - Trace: []}");
}

TEST_F(PrintTest, GenLeftOptionsBackjumpBeforeBasedHypo) {
  // With the flag true, GEN-LEFT prints "WeakenPure", then the back-jump target 7, then the based
  // hypothesis 3.
  proof::rule_gen_left gl{f1, true, 3, 7};  // based hypothesis 3, back-jump target 7
  EXPECT_EQ(proof::pr_rgl(gl),
            "GEN-LEFT: {" + pr_f(f1) + "; WeakenPure; Backjump to (7); Based hypo: (3)}");
}

// With any number of cases but one, the seed condition and the seed rules
// (Hypo, then ViewRight, then Theorem records), lower-cased.
TEST_F(PrintTest, ExclMidSeedForm) {
  proof::rule_view_right vr{};
  vr.view = vf("ls", {"x", "z"});
  vr.case_ = ucase(2, false, f2);
  proof::rule_hypothesis hp{};
  hp.hypothesis.lhs = f1;
  hp.hypothesis.rhs = f2;
  proof::rule_theorem th{};
  th.theorem.lhs = f2;
  th.theorem.rhs = f1;
  // The record lists the view-right rules first, yet the seed prints the hypothesis, then the
  // view-right rule, then the theorem.
  proof::excl_mid_seed seed{{vr}, {hp}, {th}};
  std::string seed_text = proof::pr_rhp(hp) + ", " + proof::pr_rvr(vr) + ", " + proof::pr_rth(th);
  EXPECT_EQ(proof::pr_ems(seed), seed_text);
  std::string lower = lib::lowercase(seed_text);
  // The lower-cased seed text is what the exclusive-middle form below embeds.
  EXPECT_NE(lower.find("hypothesis: {"), std::string::npos);

  proof::rule_excl_mid em{eq_xy, seed, {}, std::nullopt, proof::heuristic_source::Human};
  std::string expected =
      "EXCL-MID: {Seed cond: " + pr_pf(eq_xy) + " +++ Seed rules: " + lower + "}";
  // With no cases, the seed form is printed.
  EXPECT_EQ(proof::pr_rem(em), expected) << "no case";
  em.cases = {proof::excl_mid_case{eq_xy, {}, false},
              proof::excl_mid_case{cast::mk_pneg(eq_xy), {}, true}};
  // With two cases, the seed form is printed as well.
  EXPECT_EQ(proof::pr_rem(em), expected) << "two cases";
}

TEST_F(PrintTest, GoalBlock) {
  std::string head = "GOAL: { \n  - Entail (5): " + ent12 + "\n";
  // The ProveEntail block is the head plus an empty trace.
  EXPECT_EQ(proof::pr_g(hand_goal(5, f1, f2, proof_mode::ProveEntail)), head + "  - Trace: []}");
  // print_goal gives the same block as pr_g, with the contexts line that InferLhs adds.
  EXPECT_EQ(proof::print_goal(hand_goal(5, f1, f2, proof_mode::InferLhs)),
            head + "  - Infer contexts: []\n  - Trace: []}");
  // A non-empty context list is followed by an empty line.
  EXPECT_EQ(proof::pr_g(
                hand_goal(5, f1, f2, proof_mode::InferAll, {}, {}, {ia(1, f1, f2), ia(2, f2, f1)})),
            head + "  - Infer contexts:      # " + ent12 + "\n     # " + pr_f(f2) + " |- " +
                pr_f(f1) + "\n\n  - Trace: []}");

  std::vector<cast::heap_atom> consumed = {cast::mk_hatom_df(df("a", "b"))};
  // Consumed atoms add their own line before the trace.
  EXPECT_EQ(proof::pr_g(hand_goal(5, f1, f2, proof_mode::ProveUnsat, {}, consumed)),
            head + "  - Consumed: " + cast::pr_has(consumed) + "\n  - Trace: []}");
  // In the one-line form, the consumed atoms follow the left side after " +++ ".
  EXPECT_EQ(proof::pr_gent(hand_goal(5, f1, f2, proof_mode::ProveUnsat, {}, consumed)),
            pr_f(f1) + " +++ " + cast::pr_has(consumed) + " |- " + pr_f(f2));
  // pr_gc prints only the two sides.
  EXPECT_EQ(proof::pr_gc(hand_goal(5, f1, f2, proof_mode::ProveUnsat)), ent12);

  debug::debug_deep = true;
  auto deep = hand_goal(5, f1, f2, proof_mode::ProveEntail);
  // The node was made non-const by make_shared<goal_node>, so casting away const to set the
  // unproved right-hand side is well defined.
  std::const_pointer_cast<proof::goal_node>(deep)->unproved_rhs = {eq_xy};
  // Deep debugging adds the unproved right-hand side and the hypotheses lines.
  EXPECT_EQ(proof::pr_g(deep), head + "  - Unproved RHS: " + cast::pr_pfs({eq_xy}) +
                                   "\n  - Hypos:  HYPOTHESES: [ ]\n  - Trace: []}");
}

// The trace is kept newest first and printed oldest first.
TEST_F(PrintTest, GoalTraceOldestFirst) {
  rule older = wrap(proof::rule_emp_left{f1});
  rule newer = wrap(proof::rule_false_left{f2});
  // The printed item shows its rule, the last number as "@S", and its two sides.
  proof::trace_item t1{older, f1, f2, 2, 1, 3};
  proof::trace_item t2{newer, f2, f1, 1, 2, 3};
  std::string t1_text =
      "(" + proof::pr_rule(older) + ";  @S: 3;  @ENT: " + cast::pr_ent_lrhs(f1, f2) + ")";
  EXPECT_EQ(proof::print_trace_item(t1), t1_text);
  EXPECT_EQ(proof::pr_tri(t1), t1_text);
  // The trace is given newest first: t2, then t1.
  std::string block = proof::pr_g(hand_goal(6, f1, f2, proof_mode::ProveEntail, {t2, t1}));
  // Inside a goal block, the trace joins its items with a line break, seven blanks and "==>   ".
  // The query file uses two blanks instead.
  std::string tail = "  - Trace: [ " + t1_text + "\n       ==>   " + proof::pr_tri(t2) + " ]}";
  ASSERT_GE(block.size(), tail.size());
  // Only the end of the block is compared, because its head was checked elsewhere.
  EXPECT_EQ(block.substr(block.size() - tail.size()), tail);
}

TEST_F(PrintTest, Derivations) {
  rule r = wrap(proof::rule_emp_left{f1});
  std::string rt = proof::pr_rule(r);
  auto g = hand_goal(1, f1, f2, proof_mode::ProveEntail);
  auto h = hand_goal(2, f2, f1, proof_mode::ProveEntail);
  std::string gh = pr_f(f2) + " |- " + pr_f(f1);
  auto drv = [&](proof::derivation_kind k) {
    // Each derivation shares the same rule and goal and differs only in its kind.
    return proof::derivation{std::move(k), proof::heuristic_source::Human, r, g};
  };
  // A status derivation prints the state and the rule.
  EXPECT_EQ(proof::prid_derivation(drv(proof::DrvStatus{globals::mvl::MvlTrue})),
            "Sub-Goals Atom: {\n  + State: MvlTrue\n  + Rule: " + rt + "}");
  // A derivation with no goals prints "No entailments".
  EXPECT_EQ(proof::prid_derivation(drv(proof::DrvGoals{{}})),
            "Sub-Goals Inter: {\n  + Entails: No entailments\n  + Rule: " + rt + "}");
  // A single goal prints inline after "Entails: ".
  EXPECT_EQ(proof::prid_derivation(drv(proof::DrvGoals{{g}})),
            "Sub-Goals Inter: {\n  + Entails: " + ent12 + "\n  + Rule: " + rt + "}");
  // Two or more goals each start on their own line with "     # ".
  EXPECT_EQ(proof::prid_derivation(drv(proof::DrvGoals{{g, h}})),
            "Sub-Goals Inter: {\n  + Entails: \n     # " + ent12 + "\n     # " + gh +
                "\n  + Rule: " + rt + "}");
  // A back-jump prints only its target, 12, and the rule. The goals are not shown.
  EXPECT_EQ(proof::prid_derivation(drv(proof::DrvBackjump{{g, h}, 12})),
            "Backjump to entailment (12): {\n  + Rule: " + rt + "}");

  auto d1 = drv(proof::DrvStatus{globals::mvl::MvlFalse});
  std::string d1t = proof::prid_derivation(d1);
  EXPECT_EQ(proof::prid_derivations({}), "[]");
  // A text with a line break inside brackets is set off by blanks.
  EXPECT_EQ(proof::prid_derivations({d1}), "[ " + d1t + " ]");
  // Two derivations are each prefixed with " - ".
  EXPECT_EQ(proof::prid_derivations({d1, d1}), "[  - " + d1t + "\n   - " + d1t + " ]");
  // The rule-only forms print just each derivation's rule.
  EXPECT_EQ(proof::pr_rule_drvs({d1, d1}), "[ " + rt + "\n  " + rt + " ]");
  EXPECT_EQ(proof::pr_rule_drvss({{d1}}), "# [" + rt + "]");
  // An empty list of lists prints "[ ]".
  EXPECT_EQ(proof::pr_rule_drvss({}), "[ ]");
}

TEST_F(PrintTest, TreesAndStatuses) {
  rule r = wrap(proof::rule_emp_left{f1});
  auto g = hand_goal(1, f1, f2, proof_mode::ProveEntail);
  auto core = [&](std::vector<proof::infer_assumption> ias) {
    auto c = std::make_shared<proof::proof_tree_core_node>();
    c->goal = g;
    c->rule = r;
    c->core_assumptions = std::move(ias);
    return proof::proof_tree_core(c);
  };
  // PtValid prints its name only, leaving out its core.
  EXPECT_EQ(proof::pr_ptree_status(proof::PtValid{core({})}), "PtValid");
  EXPECT_EQ(proof::pr_ptree_status(proof::PtInvalid{}), "PtInvalid");
  EXPECT_EQ(proof::pr_ptree_status(proof::PtUnknown{}), "PtUnknown");
  // PtInfer adds its core's assumptions, and an empty list prints "[ ]".
  EXPECT_EQ(proof::pr_ptree_status(proof::PtInfer{core({})}), "PtInfer, with assumptions: [ ]");
  // Several assumptions each start on a new line with "     # ".
  EXPECT_EQ(
      proof::pr_ptree_status(proof::PtInfer{core({ia(1, f1, f2), ia(2, f2, f1)})}),
      "PtInfer, with assumptions: \n     # " + ent12 + "\n     # " + pr_f(f2) + " |- " + pr_f(f1));

  auto leaf = std::make_shared<const proof::proof_tree_node>(proof::proof_tree_node{
      proof::PtSearch{g, {}, proof::heuristic_source::Human, proof::PtUnknown{}}});
  auto derive = std::make_shared<const proof::proof_tree_node>(proof::proof_tree_node{
      proof::PtDerive{g, r, {leaf, leaf}, proof::heuristic_source::Human, proof::PtInvalid{}}});
  auto search = std::make_shared<const proof::proof_tree_node>(proof::proof_tree_node{
      proof::PtSearch{g, {derive}, proof::heuristic_source::Human, proof::PtInvalid{}}});
  std::string gent = proof::pr_gent(g);
  // pr_ptree shows only the status of the tree's root.
  EXPECT_EQ(proof::pr_ptree(leaf), "PtUnknown");
  // pr_st gives the node kind, followed by the goal.
  EXPECT_EQ(proof::pr_st(leaf), "[Search]: " + gent);
  EXPECT_EQ(proof::pr_st(derive), "[Derived " + proof::pr_rule(r) + "]: " + gent);
  // One sub-tree prints inline after the bullet.
  EXPECT_EQ(proof::pr_ptree_detail(search), "Proof Tree Search: \n  Goal: " + gent +
                                                "\n  Status: PtInvalid\n  Sub-trees:      # " +
                                                proof::pr_st(derive));
  // Two sub-trees each start on a new line.
  EXPECT_EQ(proof::pr_ptree_detail(derive),
            "Proof Tree Derive: \n  Goal: " + gent +
                "\n  Status: PtInvalid\n  Sub-trees: \n     # [Search]: " + gent +
                "\n     # [Search]: " + gent);
  // A leaf with no sub-trees prints "[ ]".
  EXPECT_EQ(proof::pr_ptree_detail(leaf),
            "Proof Tree Search: \n  Goal: " + gent + "\n  Status: PtUnknown\n  Sub-trees: [ ]");
}

TEST_F(PrintTest, InferenceStatesAndResults) {
  EXPECT_EQ(proof::pr_infer_entails({}), "[ ]");
  EXPECT_EQ(proof::pr_infer_rdefns({}), "[ ]");

  proof::infer_state st{};
  st.mode = proof_mode::InferLhs;
  st.constr_kind = globals::constr_typ::CstArith;
  st.lvars = {pv("x"), pv("y")};
  // The state prints as mode, constraint kind, left variables and right variables. The right list
  // is empty here.
  EXPECT_EQ(proof::pr_infer_state(st), "Mode: " + globals::pr_proof_mode(st.mode) +
                                           "; Constr: " + globals::pr_constr(st.constr_kind) +
                                           "; Lvars: " + cast::pr_vs(st.lvars) +
                                           "; Rvars: " + cast::pr_vs({}));

  auto g = hand_goal(1, f1, f2, proof_mode::InferAll);
  cast::rel_defn rd = cast::mk_rel_defn("P", {pv("x")}, cast::RelKnown{eq_xy});
  cast::entailment ent{9, f2, f1, proof_mode::ProveEntail, globals::no_pos()};
  // With no proof tree, the result prints "None".
  proof::infer_entail ie{std::nullopt, false, {rd}, g, ent};
  std::string ie_text = "Infer entailment result: \n  + Goal origin: " + ent12 +
                        "\n  + Proof tree: None\n  + Is good lemma tree: false\n  + Relations: " +
                        cast::pr_rdefns({rd}) + "\n  + Entailment inferred: " + cast::pr_ent(ent);
  EXPECT_EQ(proof::pr_infer_entail(ie), ie_text);
  // Each result in a list gets "  @@ " before it.
  EXPECT_EQ(proof::pr_infer_entails({ie}), "  @@ " + ie_text);
  auto tree = std::make_shared<const proof::proof_tree_node>(proof::proof_tree_node{
      proof::PtSearch{g, {}, proof::heuristic_source::Human, proof::PtUnknown{}}});
  proof::infer_entail ie2{tree, true, {}, g, ent};
  // With a tree, "Some" is followed by the tree's printed status.
  EXPECT_NE(proof::pr_infer_entail(ie2).find("\n  + Proof tree: Some PtUnknown\n  + Is good "
                                             "lemma tree: true\n"),
            std::string::npos);

  cast::infer_solver farkas{cast::Farkas{}};
  cast::rel_defn rd2 = cast::mk_rel_defn("Q", {pv("y")}, cast::RelKnown{eq_yz});
  proof::infer_rdefn ir{{rd, rd2}, farkas};
  // The definitions print inline, and the solver follows on its own line.
  std::string ir_text = "  # Rdefns: " + cast::pr_rdefns_inline({rd, rd2}) +
                        "\n   # Solver: " + cast::pr_infer_solver(farkas);
  EXPECT_EQ(proof::pr_infer_rdefn(ir), ir_text);
  // Each result starts on its own line after "  +++", indented by three blanks.
  EXPECT_EQ(proof::pr_infer_rdefns({ir, ir}), "  +++\n " + ir_text + "\n  +++\n " + ir_text);

  proof::verify_ifent vi{{}, true, "stop"};
  // The empty list prints "[ ]", followed by the continue flag and the message text.
  EXPECT_EQ(proof::pr_verify_ifent(vi),
            "  # Infer entails: [ ]\n   # Continue: true\n   # Msg: stop");
}

}  // namespace
