// Queries on proof trees, rules, goals' traces and the prover state, over
// small hand-built values.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/cast/cast.h"
#include "core/globals_settings.h"
#include "core/lib.h"
#include "proof/proof_fixture.h"
#include "proof/stats.h"
#include "proof/query_rules.h"
#include "proof/query_tree.h"

namespace {

using namespace proof_fixture;
using globals::mvl;
using globals::proof_mode;
using proof::heap_pos;
using proof::heuristic_source;
using proof::rule;

template <class R>
rule wrap(R r) {
  // Moves a concrete rule record into a shared, immutable rule_node, so any rule kind can be
  // passed around as the common rule handle.
  return std::make_shared<const proof::rule_node>(proof::rule_node{std::move(r)});
}

// Built on the first call and then reused, so every helper and goal here refers to the same
// single-atom formula over x and y.
const formula& F_def() {
  static const formula f = heap({df("x", "y")});
  return f;
}

// Only base_case is set and every other field is value-initialised; the tests pass false for an
// inductive case and true for a base case.
proof::unfold_case ucase(bool base) {
  proof::unfold_case c{};
  c.base_case = base;
  return c;
}

// The two sides are deliberately different atoms, and only the trivial flag varies; the heuristic
// field is left at its default, which HeuristicSources expects to read back as Human.
rule star_data(bool trivial = false) {
  proof::rule_star_data r{};
  r.lhs_data = df("x", "y");
  r.rhs_data = df("u", "v");
  r.trivial = trivial;
  return wrap(r);
}
// An empty case list is the default, and RuleKinds expects that to count as an inductive case.
rule induction(std::vector<proof::unfold_case> cases = {}) {
  proof::rule_induction r{};
  r.view = vf("ls", {"x", "y"});
  r.cases = std::move(cases);
  return wrap(r);
}
rule hypo() {
  proof::rule_hypothesis r{};
  r.hypothesis.lhs = F_def();
  r.hypothesis.rhs = F_def();
  return wrap(r);
}
// The name is what collect, collect_used_theorems and is_theorem_applied_earlier match on, origin
// is what check_good_inductive_ptree judges, and left picks the side the theorem was applied to.
rule theorem_rule(const std::string& name,
                  cast::lemma_origin origin = cast::lemma_origin::Input, bool left = true) {
  proof::rule_theorem r{};
  r.theorem.name = name;
  r.theorem.lhs = F_def();
  r.theorem.rhs = F_def();
  r.theorem.origin = origin;
  r.left = left;
  return wrap(r);
}
// An excluded-middle step with the given number of cases, the first one
// unplanned as asked.
rule excl_mid(size_t ncases, bool unplanned) {
  proof::rule_excl_mid r{};
  // Every case shares this one constant condition, so the cases differ only in their unplanned
  // flag.
  r.cond = cast::mk_bconst(true);
  for (size_t i = 0; i < ncases; ++i)
    r.cases.push_back(proof::excl_mid_case{r.cond, {}, i == 0 && unplanned});
  return wrap(r);
}
rule equal_left() {
  return wrap(proof::rule_equal_left{F_def()});
}
rule exists_left() {
  return wrap(proof::rule_exists_left{F_def()});
}
rule emp_left() {
  return wrap(proof::rule_emp_left{F_def()});
}
rule drop_left() {
  return wrap(proof::rule_drop_left{F_def(), cast::mk_bconst(true)});
}
rule drop_right() {
  return wrap(proof::rule_drop_right{F_def(), cast::mk_bconst(true)});
}
// An axiom that is not spatial, used wherever a rule must be skipped by the spatial-history
// queries.
rule pure_entail() {
  return wrap(proof::rule_pure_entail{cast::mk_bconst(true), cast::mk_bconst(true), mvl::MvlTrue});
}

// A goal whose trace holds these rules, newest first.
proof::goal goal_with(const std::vector<rule>& newest_first,
                      proof_mode mode = proof_mode::ProveEntail) {
  // Every goal has id 1 and F_def on both sides, so queries that read a goal can only tell two
  // goals apart by their trace or mode.
  auto g = std::make_shared<proof::goal_node>();
  g->id = 1;
  g->lhs = F_def();
  g->rhs = F_def();
  g->mode = mode;
  std::vector<proof::trace_item> items;
  // Each item repeats the same formulas and fixed numbers, so only the rule differs from one step
  // to the next.
  for (const auto& r : newest_first) items.push_back(proof::trace_item{r, F_def(), F_def(), 1, 1, 2});
  // The order of newest_first is kept, so items[0] is what the history queries treat as the latest
  // step.
  g->trace = items;
  return g;
}

// Each core carries an empty-trace goal; the children keep the order given, which the pre-order
// walks in UsedTheorems depend on.
proof::proof_tree_core core(const rule& r, std::vector<proof::proof_tree_core> children = {}) {
  auto c = std::make_shared<proof::proof_tree_core_node>();
  c->goal = goal_with({});
  c->rule = r;
  c->child_cores = std::move(children);
  return c;
}

// The tree's own heuristic is Human and its second field is empty, so only the status varies
// between calls.
proof::proof_tree search(proof::ptree_status st) {
  return std::make_shared<const proof::proof_tree_node>(
      proof::proof_tree_node{proof::PtSearch{goal_with({}), {}, heuristic_source::Human, st}});
}

// ---- trees -------------------------------------------------------------------

TEST(PtreeQueries, ValidityOfEachStatus) {
  // Each status kind maps to one validity value: Valid to true, Invalid to false and Unknown to
  // unknown.
  EXPECT_EQ(proof::get_ptree_validity(search(proof::PtValid{core(pure_entail())})), mvl::MvlTrue);
  EXPECT_EQ(proof::get_ptree_validity(search(proof::PtInvalid{})), mvl::MvlFalse);
  EXPECT_EQ(proof::get_ptree_validity(search(proof::PtUnknown{})), mvl::MvlUnkn);
  EXPECT_TRUE(proof::is_valid_ptree(search(proof::PtValid{core(pure_entail())})));
  EXPECT_FALSE(proof::is_valid_ptree(search(proof::PtUnknown{})));

  // PtInfer without assumptions: inferred, not valid, no used theorems even
  // when its core applies one.
  auto inf = search(proof::PtInfer{core(theorem_rule("T"))});
  EXPECT_EQ(proof::get_ptree_validity(inf), mvl::MvlInfer);
  EXPECT_FALSE(proof::is_valid_ptree(inf));
  EXPECT_TRUE(proof::collect_used_theorems(inf).empty());
}

TEST(PtreeQueries, BackjumpMark) {
  auto unk = search(proof::PtUnknown{});
  // A tree with no core has nothing to mark, so the same handle comes back rather than a copy.
  EXPECT_EQ(proof::update_ptree_backjump(unk, {3, hypo()}), unk);

  auto c = core(pure_entail(), {core(hypo())});
  auto valid = search(proof::PtValid{c});
  // The mark goes onto a new core; the second call starts from the result of the first.
  auto once = proof::update_ptree_backjump(valid, {3, hypo()});
  auto twice = proof::update_ptree_backjump(once, {8, star_data()});
  const auto* st = std::get_if<proof::PtValid>(&proof::get_ptree_status(twice));
  ASSERT_NE(st, nullptr) << "constructor kept";
  ASSERT_TRUE(st->core->core_backjump.has_value());
  EXPECT_EQ(st->core->core_backjump->first, 8) << "the later mark overwrites the earlier";
  EXPECT_EQ(proof::kind_of(st->core->core_backjump->second), proof::rule_kind::StarData);
  // The new core still holds the same child and rule handles, so only the backjump field differs.
  EXPECT_EQ(st->core->child_cores, c->child_cores);
  EXPECT_EQ(st->core->rule, c->rule);
  // This shows the update copies the core instead of writing into the shared one.
  EXPECT_FALSE(c->core_backjump.has_value()) << "the original core is untouched";

  // Inferred trees are marked the same way as valid ones.
  auto inf = proof::update_ptree_backjump(search(proof::PtInfer{c}), {5, hypo()});
  const auto* ist = std::get_if<proof::PtInfer>(&proof::get_ptree_status(inf));
  ASSERT_NE(ist, nullptr);
  EXPECT_EQ(ist->core->core_backjump->first, 5);
}

TEST(PtreeQueries, HeuristicSources) {
  // With nothing to combine, both queries fall back to Human.
  EXPECT_EQ(proof::get_rules_heur({}), heuristic_source::Human);
  EXPECT_EQ(proof::combine_heurs({}), heuristic_source::Human);
  // One ML source among the inputs makes the combined source ML.
  EXPECT_EQ(proof::combine_heurs({heuristic_source::Human, heuristic_source::ML}),
            heuristic_source::ML);

  rule pe = pure_entail();
  // A pure-entail rule has no heuristic field, so the update hands back the same handle and
  // reading it still gives Human.
  EXPECT_EQ(proof::update_rule_heur(heuristic_source::ML, pe), pe);
  EXPECT_EQ(proof::get_rule_heur(proof::update_rule_heur(heuristic_source::ML, pe)),
            heuristic_source::Human);

  rule sd = star_data(true);
  // A star-data rule does carry the field, so the update builds a new rule, and the original sd
  // keeps Human.
  rule ml = proof::update_rule_heur(heuristic_source::ML, sd);
  EXPECT_EQ(proof::get_rule_heur(sd), heuristic_source::Human);
  EXPECT_EQ(proof::get_rule_heur(ml), heuristic_source::ML);
  const auto& rec = std::get<proof::rule_star_data>(ml->v);
  EXPECT_TRUE(rec.trivial) << "other fields kept";
  EXPECT_EQ(rec.lhs_data, std::get<proof::rule_star_data>(sd->v).lhs_data);
  // A list reads as ML as soon as any one of its rules does.
  EXPECT_EQ(proof::get_rules_heur({pe, sd}), heuristic_source::Human);
  EXPECT_EQ(proof::get_rules_heur({pe, ml}), heuristic_source::ML);

  // The tree's source is taken from the PtDerive's own field: its rule sd is Human, yet the result
  // is ML.
  auto tree = std::make_shared<const proof::proof_tree_node>(proof::proof_tree_node{
      proof::PtDerive{goal_with({}), sd, {}, heuristic_source::ML, proof::PtUnknown{}}});
  EXPECT_EQ(proof::get_ptree_heur(tree), heuristic_source::ML);
}

TEST(PtreeQueries, RuleHeapPositions) {
  // Settings are reset before the statistics are built, since mk_formula_stats runs under the
  // global settings.
  globals::reset_settings();
  cast::program prog = mk_prog();
  const auto& vds = prog.prog_view_defns;
  // Left: x->node{y} * y->node{null} * ls(p, q), where x->node{y} starts a
  // chain and ls(p, q) is one of its own. Right: ls(a, u) * u->node{v},
  // where ls(a, u) starts the chain that u->node{v} ends.
  auto head = df("x", "y"), tail = df("u", "v");
  // The goal comes back const from goal_with, and the cast lets the test set its statistics in
  // place.
  auto g = std::const_pointer_cast<proof::goal_node>(goal_with({}));
  g->lhs_stats = proof::mk_formula_stats(
      prog, heap({head, df(ev("y"), cast::mk_null(globals::no_pos()))}, {vf("ls", {"p", "q"})}));
  g->rhs_stats = proof::mk_formula_stats(prog, heap({tail}, {vf("ls", {"a", "u"})}));

  using P = std::pair<heap_pos, heap_pos>;
  proof::rule_star_data sd{};
  sd.lhs_data = head;
  sd.rhs_data = tail;
  // The left atom is found as a chain head in the left statistics and the right atom as a chain
  // tail in the right.
  EXPECT_EQ(proof::get_rule_heap_pos(vds, g, wrap(sd)), P(heap_pos::HpHead, heap_pos::HpTail));
  sd.rhs_data = df("q", "r");  // not in the right side
  // A side whose atom is not in that side's statistics reads as HpUnkn, while the other side keeps
  // its position.
  EXPECT_EQ(proof::get_rule_heap_pos(vds, g, wrap(sd)), P(heap_pos::HpHead, heap_pos::HpUnkn));
  proof::rule_induction ind{};
  ind.view = vf("ls", {"p", "q"});
  // ls(p, q) is a chain on its own, so it is both head and tail (HpHdtl), and an induction has no
  // right-side atom.
  EXPECT_EQ(proof::get_rule_heap_pos(vds, g, wrap(ind)), P(heap_pos::HpHdtl, heap_pos::HpUnkn));
  proof::rule_view_right vr{};
  vr.view = vf("ls", {"a", "u"});
  // A view-right rule only names an atom on the right, so the left position is unknown.
  EXPECT_EQ(proof::get_rule_heap_pos(vds, g, wrap(vr)), P(heap_pos::HpUnkn, heap_pos::HpHead));
  // Rules that name no heap atom give unknown on both sides.
  for (const rule& r : {hypo(), theorem_rule("T"), excl_mid(2, false)})
    EXPECT_EQ(proof::get_rule_heap_pos(vds, g, r), P(heap_pos::HpUnkn, heap_pos::HpUnkn));
}

TEST(PtreeQueries, GoodInductiveProof) {
  // A theorem application decides alone, without looking below it.
  auto th0 = core(theorem_rule("T", cast::lemma_origin::Input), {core(hypo())});
  auto th2 = core(theorem_rule("T", cast::lemma_origin::MutualInduction), {core(hypo())});
  auto th1 = core(theorem_rule("T", cast::lemma_origin::Synthesised), {core(pure_entail())});
  EXPECT_FALSE(proof::check_good_inductive_ptree(search(proof::PtValid{th0})));
  EXPECT_FALSE(proof::check_good_inductive_ptree(search(proof::PtValid{th2})));
  EXPECT_TRUE(proof::check_good_inductive_ptree(search(proof::PtValid{th1})));
  // Other rules look at their sub-cores in order.
  auto deep = core(star_data(), {core(pure_entail()), core(emp_left(), {core(hypo())})});
  // An inferred tree is checked like a valid one, while Unknown and Invalid trees, which have no
  // core, fail.
  EXPECT_TRUE(proof::check_good_inductive_ptree(search(proof::PtInfer{deep})));
  EXPECT_FALSE(proof::check_good_inductive_ptree(search(proof::PtValid{core(star_data())})));
  EXPECT_FALSE(proof::check_good_inductive_ptree(search(proof::PtUnknown{})));
  EXPECT_FALSE(proof::check_good_inductive_ptree(search(proof::PtInvalid{})));
}

TEST(PtreeQueries, UsedTheorems) {
  // Pre-order A, B, A, C, A; collected in reverse, then one per name.
  auto c = core(theorem_rule("A"), {core(theorem_rule("B"), {core(theorem_rule("A"))}),
                                    core(theorem_rule("C"), {core(theorem_rule("A"))})});
  // The theorems are compared by name only.
  auto names = [](const std::vector<proof::theorem>& ths) {
    std::vector<std::string> ns;
    for (const auto& t : ths) ns.push_back(t.name);
    return ns;
  };
  // Starting from an empty list, collect gives the pre-order reversed, with duplicates kept.
  EXPECT_EQ(names(proof::collect({}, c)), (std::vector<std::string>{"A", "C", "A", "B", "A"}));
  // Only the first of each name in that reversed list survives: A, C, A, B, A becomes A, C, B.
  EXPECT_EQ(names(proof::collect_used_theorems(search(proof::PtValid{c}))),
            (std::vector<std::string>{"A", "C", "B"}));
  // An invalid tree has no core and yields no theorems.
  EXPECT_TRUE(proof::collect_used_theorems(search(proof::PtInvalid{})).empty());
}

TEST(PtreeQueries, ResetTimeout) {
  proof::prover_state ps{};
  ps.ctx = proof::mk_search_context();
  // A negative length makes the limit expire at once, which the next line checks before the reset.
  ps.limit = std::make_shared<proof::deadline_scope>(ps.ctx->budget, -1.0);
  EXPECT_TRUE(ps.limit->expired());
  // The reset replaces the limit with a 2.5 second one and also renews the context's budget, so
  // neither is expired and the budget has at most 2.5 seconds left.
  proof::reset_pstate_timeout(ps, 2.5);
  EXPECT_EQ(ps.limit->seconds(), 2.5);
  EXPECT_FALSE(ps.limit->expired());
  EXPECT_FALSE(ps.ctx->budget.expired());
  EXPECT_LE(ps.ctx->budget.remaining(), 2.5);
}

// ---- rule history ----------------------------------------------------------------

TEST(RuleHistory, EmptyTrace) {
  auto g = goal_with({});
  EXPECT_TRUE(proof::collect_used_spatial_rules(g).empty());
  EXPECT_TRUE(proof::get_latest_spatial_rules(g, 3).empty());
  EXPECT_FALSE(proof::is_latest_spatial_rule_star_data(g));
  EXPECT_FALSE(proof::is_latest_spatial_rule_star_view(g));
  EXPECT_FALSE(proof::is_latest_spatial_rule_view_right(g));
  EXPECT_FALSE(proof::is_latest_spatial_rule_induction(g));
  EXPECT_FALSE(proof::is_latest_spatial_rule_hypothesis(g));
  EXPECT_FALSE(proof::is_latest_spatial_rule_theorem(g));
  EXPECT_FALSE(proof::is_latest_spatial_rule_gen_left(g));
  EXPECT_FALSE(proof::is_latest_spatial_rule_excl_middle(g));
  EXPECT_FALSE(proof::is_latest_spatial_rule_trivial(g));
  EXPECT_FALSE(proof::is_recent_rule_induction_without_hypothesis(g));
  EXPECT_FALSE(proof::is_recent_rule_induction_without_view_right(g));
  proof::theorem th{};
  th.name = "T";
  EXPECT_FALSE(proof::is_theorem_applied_earlier(g, th));
  // Unlike every other query here, this one is expected to be true on an empty trace.
  EXPECT_TRUE(proof::has_unprocessed_unplanned_excl_mid(g));
}

TEST(RuleHistory, RecentInduction) {
  struct Case {
    std::vector<rule> trace;  // newest first
    bool without_view_right;
    bool without_hypothesis;
  };
  // Rows 1 to 3 differ only in what lies newer than the induction: with only equal_left and
  // exists_left, both flags are true, while emp_left or drop_left leaves only the hypothesis flag.
  // Row 4 has the hypothesis older than the induction, row 5 newer, and row 6 has no induction at
  // all.
  std::vector<Case> cases = {
      {{equal_left(), exists_left(), induction()}, true, true},
      {{emp_left(), induction()}, false, true},
      {{drop_left(), induction()}, false, true},
      {{star_data(), induction(), hypo()}, false, true},
      {{hypo(), induction()}, false, false},
      {{equal_left(), exists_left()}, false, false},
  };
  // The row index is printed so a failing row can be found.
  for (size_t i = 0; i < cases.size(); ++i) {
    auto g = goal_with(cases[i].trace);
    EXPECT_EQ(proof::is_recent_rule_induction_without_view_right(g), cases[i].without_view_right)
        << "case " << i;
    EXPECT_EQ(proof::is_recent_rule_induction_without_hypothesis(g), cases[i].without_hypothesis)
        << "case " << i;
  }
}

TEST(RuleHistory, LatestSpatialRules) {
  // Non-spatial rules in between are skipped.
  auto g = goal_with({equal_left(), hypo(), pure_entail(), star_data(true), induction(),
                      theorem_rule("T"), excl_mid(2, false)});
  // The two newest spatial steps are hypo and star_data, with equal_left and pure_entail skipped
  // on the way.
  auto two = proof::get_latest_spatial_rules(g, 2);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(proof::kind_of(two[0]), proof::rule_kind::Hypo);
  EXPECT_EQ(proof::kind_of(two[1]), proof::rule_kind::StarData);
  EXPECT_EQ(proof::collect_used_spatial_rules(g).size(), 5u);
  EXPECT_TRUE(proof::is_latest_spatial_rule_hypothesis(g));
  EXPECT_FALSE(proof::is_latest_spatial_rule_trivial(g)) << "an older trivial rule does not count";
  // Three are asked for, but emp_left is not spatial, so only star_data and hypo come back.
  EXPECT_EQ(proof::get_latest_spatial_rules(goal_with({star_data(), emp_left(), hypo()}), 3).size(),
            2u);

  // The emp_left in front is skipped, so the latest spatial rule is the trivial star-data step.
  EXPECT_TRUE(proof::is_latest_spatial_rule_trivial(goal_with({emp_left(), star_data(true)})));
  EXPECT_TRUE(proof::is_latest_spatial_rule_star_data(goal_with({emp_left(), star_data(true)})));
  // An induction counts as trivial through unfold_trivial alone.
  proof::rule_induction triv{};
  triv.unfold_trivial = true;
  EXPECT_TRUE(proof::is_latest_spatial_rule_trivial(goal_with({wrap(triv)})));
  // The drop_right step in front is passed over to reach the gen_left behind it.
  proof::rule_gen_left gl{F_def(), false, std::nullopt, std::nullopt};
  EXPECT_TRUE(proof::is_latest_spatial_rule_gen_left(goal_with({drop_right(), wrap(gl)})));
  EXPECT_TRUE(proof::is_latest_spatial_rule_excl_middle(goal_with({excl_mid(1, true)})));
}

TEST(RuleHistory, UnplannedExcludedMiddle) {
  // True when a one-case unplanned split is newer than the newest induction; false when the
  // induction is the newer of the two.
  EXPECT_TRUE(proof::has_unprocessed_unplanned_excl_mid(
      goal_with({star_data(), excl_mid(1, true), induction()})));
  EXPECT_FALSE(
      proof::has_unprocessed_unplanned_excl_mid(goal_with({induction(), excl_mid(1, true)})));
  // Two cases, or one planned case, are no marker: the older Induction counts.
  EXPECT_FALSE(proof::has_unprocessed_unplanned_excl_mid(
      goal_with({star_data(), excl_mid(2, true), induction()})));
  EXPECT_FALSE(proof::has_unprocessed_unplanned_excl_mid(
      goal_with({star_data(), excl_mid(1, false), induction()})));

  // extract_head returns the steps newer than the one-case unplanned split, newest first, and
  // leaves out the split and everything older.
  auto tr = goal_with({star_data(), hypo(), excl_mid(1, true), induction()})->trace;
  auto head = proof::extract_head(tr);
  ASSERT_EQ(head.size(), 2u);
  EXPECT_EQ(proof::kind_of(head[0]), proof::rule_kind::StarData);
  EXPECT_EQ(proof::kind_of(head[1]), proof::rule_kind::Hypo);
}

TEST(RuleHistory, TheoremAppliedEarlier) {
  // The theorem was applied on the right side (left is false), so the check below has to match
  // both the name and the side.
  auto g = goal_with({star_data(), theorem_rule("T", cast::lemma_origin::Input, false)});
  proof::theorem t{}, u{};
  t.name = "T";
  u.name = "U";
  EXPECT_TRUE(proof::is_theorem_applied_earlier(g, t, false));
  EXPECT_FALSE(proof::is_theorem_applied_earlier(g, t, true));
  EXPECT_FALSE(proof::is_theorem_applied_earlier(g, t)) << "the default side is the left";
  EXPECT_FALSE(proof::is_theorem_applied_earlier(g, u, false));
}

TEST(RuleKinds, FamiliesAndCases) {
  // Among these, drop_right is a normalisation while drop_left and unfold_relation are not.
  EXPECT_FALSE(proof::is_rule_normalization(drop_left()));
  EXPECT_TRUE(proof::is_rule_normalization(drop_right()));
  EXPECT_FALSE(proof::is_rule_normalization(wrap(proof::rule_unfold_relation{})));
  proof::rule_infer_relation ir{F_def(), F_def(), {}, {}};
  // Pure entailment and false-left are axioms; inferring a relation is not.
  EXPECT_FALSE(proof::is_rule_axiom(wrap(ir)));
  EXPECT_TRUE(proof::is_rule_axiom(pure_entail()));
  EXPECT_TRUE(proof::is_rule_axiom(wrap(proof::rule_false_left{F_def()})));
  proof::rule_gen_left gl{F_def(), false, std::nullopt, std::nullopt};
  EXPECT_TRUE(proof::is_rule_spatial(wrap(gl)));
  EXPECT_TRUE(proof::is_rule_spatial(excl_mid(2, false)));
  EXPECT_FALSE(proof::is_rule_spatial(pure_entail()));

  // An induction counts as an inductive case when it has no cases or only non-base ones; a single
  // base case among them makes it false.
  EXPECT_TRUE(proof::is_rule_induction_inductive_case(induction()));
  EXPECT_TRUE(proof::is_rule_induction_inductive_case(induction({ucase(false)})));
  EXPECT_FALSE(proof::is_rule_induction_inductive_case(induction({ucase(false), ucase(true)})));
  // The view-left query is false for an induction rule; for a view-left rule it behaves like the
  // induction query, with no cases counting as inductive.
  EXPECT_FALSE(proof::is_rule_view_left_inductive_case(induction()));
  proof::rule_view_left vl{};
  EXPECT_TRUE(proof::is_rule_view_left_inductive_case(wrap(vl)));
  vl.cases = {ucase(true)};
  EXPECT_FALSE(proof::is_rule_view_left_inductive_case(wrap(vl)));
  proof::rule_view_right vr{};
  // A view-right rule holds a single case, and its base_case flag alone decides.
  vr.case_ = ucase(false);
  EXPECT_TRUE(proof::is_rule_view_right_inductive_case(wrap(vr)));
  vr.case_ = ucase(true);
  EXPECT_FALSE(proof::is_rule_view_right_inductive_case(wrap(vr)));
}

TEST(GoalQueries, ProofModes) {
  struct Row {
    proof_mode m;
    bool infer, basic, rhs, lhs, prove, verify, entail, unsat;
  };
  // Each column is the expected value of one mode query. All four infer modes are infer modes, and
  // each narrower infer flag holds for its own mode only. Both verify modes are prove, verify and
  // entail modes, while ProveUnsat is the only unsat mode.
  std::vector<Row> rows = {
      {proof_mode::InferAll, 1, 0, 0, 0, 0, 0, 0, 0},
      {proof_mode::InferBasic, 1, 1, 0, 0, 0, 0, 0, 0},
      {proof_mode::InferRhs, 1, 0, 1, 0, 0, 0, 0, 0},
      {proof_mode::InferLhs, 1, 0, 0, 1, 0, 0, 0, 0},
      {proof_mode::PrfVerifyIndtLemma, 0, 0, 0, 0, 1, 1, 1, 0},
      {proof_mode::ProveVerifyLemma, 0, 0, 0, 0, 1, 1, 1, 0},
      {proof_mode::ProveEntail, 0, 0, 0, 0, 1, 0, 1, 0},
      {proof_mode::ProveUnsat, 0, 0, 0, 0, 1, 0, 0, 1},
  };
  for (const auto& r : rows) {
    auto g = goal_with({}, r.m);
    // The printed mode name tells which row failed.
    std::string m = globals::pr_proof_mode(r.m);
    EXPECT_EQ(proof::is_pmode_infer(g), r.infer) << m;
    EXPECT_EQ(proof::is_pmode_infer_basic(g), r.basic) << m;
    EXPECT_EQ(proof::is_pmode_infer_rhs(g), r.rhs) << m;
    EXPECT_EQ(proof::is_pmode_infer_lhs(g), r.lhs) << m;
    EXPECT_EQ(proof::is_pmode_prove(g), r.prove) << m;
    EXPECT_EQ(proof::is_pmode_verify(g), r.verify) << m;
    EXPECT_EQ(proof::is_pmode_entail(g), r.entail) << m;
    EXPECT_EQ(proof::is_pmode_unsat(g), r.unsat) << m;
  }
}

TEST(GoalQueries, ShapeRelationsAndReverseTheorems) {
  // Only the heap-atom count is set; it is the only field the split-lemma check is given here.
  auto stats = [](int64_t n) {
    auto s = std::make_shared<proof::formula_stats_node>();
    s->num_hatoms = n;
    return proof::formula_stats(s);
  };
  auto g = std::const_pointer_cast<proof::goal_node>(goal_with({}));
  g->lhs_stats = stats(1);
  g->rhs_stats = stats(1);
  // Equal counts of 1 and 1 are not a split lemma, while 2 on the right against 1 on the left is.
  EXPECT_FALSE(proof::is_split_lemma(g));
  g->rhs_stats = stats(2);
  EXPECT_TRUE(proof::is_split_lemma(g));

  cast::rform p = cast::mk_rform("P", {ev("x")});
  cast::rform q = cast::mk_rform("Q", {ev("y")});
  // Each side gets one relation in its pure part; q on the left and p on the right, so the order
  // of the result can be checked.
  g->lhs = heap({df("x", "y")}, {}, cast::mk_prel(q));
  g->rhs = heap({}, {}, cast::mk_prel(p));
  auto rfs = proof::collect_rform_goal(g);
  ASSERT_EQ(rfs.size(), 2u);
  // The forms are compared through their printed form, and the left side's forms come first.
  EXPECT_EQ(cast::pr_rf(rfs[0]), cast::pr_rf(q)) << "left side first";
  EXPECT_EQ(cast::pr_rf(rfs[1]), cast::pr_rf(p));

  proof::theorem t1{}, t2{};
  t1.lhs_name = "a";
  t1.rhs_name = "b";
  t2.lhs_name = "b";
  t2.rhs_name = "a";
  // Each theorem's left name is the other's right name; changing just one of the names, as below,
  // breaks the match.
  EXPECT_TRUE(proof::is_reverse_theorem(t1, t2));
  t2.rhs_name = "c";
  EXPECT_FALSE(proof::is_reverse_theorem(t1, t2));
}

}  // namespace
