// Goal and rule profiles over hand-built goals: the feature texts the
// learning script reads, and the shared numbering of meta rules and heap
// positions.
#include "proof/profile.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/cast/cast.h"
#include "core/globals_settings.h"
#include "proof/proof.h"
#include "proof/proof_fixture.h"

namespace {

using namespace proof_fixture;
using cast::view_recur_direction;
using proof::heap_pos;
using proof::meta_rule;
using proof::rule;

// Wraps any single rule alternative in a shared, immutable rule_node so that the test goals and
// the rule-profile calls can take it as a rule.
template <class R>
rule wrap(R r) {
  return std::make_shared<const proof::rule_node>(proof::rule_node{std::move(r)});
}

// SetUp resets the global settings before each test, so every case reads the profile under the
// default settings.
class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override { globals::reset_settings(); }

  // A goal with the statistics of both sides and the given trace (newest
  // first); the right side is described first, as the goal builder does.
  proof::goal goal_of(const formula& lhs, const formula& rhs, const std::vector<rule>& trace = {}) {
    auto g = std::make_shared<proof::goal_node>();
    g->id = 1;
    g->lhs = lhs;
    g->rhs = rhs;
    // The right side's statistics are computed before the left side's, keeping the order the goal
    // builder uses.
    g->rhs_stats = proof::mk_formula_stats(prog, rhs);
    g->lhs_stats = proof::mk_formula_stats(prog, lhs);
    std::vector<proof::trace_item> items;
    // Every trace item records the same two sides as the goal itself; only the rule differs
    // between items, so only the trace rows can depend on the trace.
    for (const auto& r : trace) items.push_back(proof::trace_item{r, lhs, rhs, 1, 1, 2});
    g->trace = items;
    return g;
  }

  // feature name -> printed ratio
  std::string feature(const proof::goal& g, const std::string& name) {
    // Searches the whole profile for the named feature and prints the first match as
    // numerator/denominator.
    for (const auto& [n, v] : learner::mk_goal_profile(prog, g))
      if (n == name) return lib::pr_mvalue(v);
    // A missing feature records a non-fatal failure and returns an empty string, so the caller's
    // comparison fails as well.
    ADD_FAILURE() << "no feature " << name;
    return "";
  }

  // Each test gets a fresh fixture program, and some tests change its definitions in place.
  cast::program prog = mk_prog();
};

// An empty side: a pure formula `true` with no data or view atoms.
formula emp() {
  return cast::mk_fpure(cast::mk_bconst(true));
}

// exists vs. body as written: the builder would move variables that occur
// in no atom into the pure part.
formula raw_exists(std::vector<var> vs, const formula& body) {
  // Builds the FExists node directly, so the bound variables stay in the quantifier even when no
  // atom uses them.
  return std::make_shared<const cast::formula_node>(
      cast::FExists{std::move(vs), body, globals::no_pos()});
}

// The feature names in their fixed order.
const std::vector<std::string> kNames = {"lratio_datas",           "lratio_views",
                                         "lratio_data_same_root",  "lratio_data_common_var",
                                         "lratio_view_common_var", "lratio_view_common_roots",
                                         "lratio_heap_common_var", "lratio_views_hdrec",
                                         "lratio_views_tlrec",     "lratio_views_mxrec",
                                         "rratio_datas",           "rratio_views",
                                         "rratio_data_same_root",  "rratio_data_common_var",
                                         "rratio_view_common_var", "rratio_view_common_roots",
                                         "rratio_heap_common_var", "rratio_views_hdrec",
                                         "rratio_views_tlrec",     "rratio_views_mxrec",
                                         "rratio_qvars_datas",     "rratio_qvars_views",
                                         "gratio_data_same_root",  "gratio_data_common_var",
                                         "gratio_view_common_var", "gratio_view_common_roots",
                                         "gratio_heap_common_var", "tratio_hypothesis",
                                         "tratio_induction",       "tratio_view_left",
                                         "tratio_view_right",      "tratio_star_data",
                                         "tratio_star_view"};

// With no heap atoms, every ratio row prints 0/0 except two kinds: the two qvars rows have
// denominator 2, one per bound variable, and the trace rows, from index 27 (tratio_hypothesis) on,
// use a fixed window size of 5 even when the trace is empty.
TEST_F(ProfileTest, EmptySidesPrintZeroOverZeroExceptBoundAndTraceRows) {
  // The right side binds two variables that occur in no atom.
  var a = iv("a"), b = iv("b");
  formula rhs = raw_exists({a, b}, cast::mk_fpure(cast::mk_eq_var(a, b)));
  auto g = goal_of(emp(), rhs);

  std::string expected = "<profile>\n";
  for (size_t i = 0; i < kNames.size(); ++i) {
    std::string value = "0/0";
    if (kNames[i] == "rratio_qvars_datas" || kNames[i] == "rratio_qvars_views") value = "0/2";
    if (i >= 27) value = "0/5";
    expected += "  <" + kNames[i] + "> " + value + " </" + kNames[i] + ">";
    expected += i + 1 < kNames.size() ? "\n" : "";
  }
  expected += "\n</profile>";
  EXPECT_EQ(learner::dump_goal_profile(prog, g), expected);
}

// The trace is newest first: view_left, equal_left, view_left, theorem, star_data, hypothesis,
// induction. Skipping equal_left leaves five spatial rules (view_left twice, theorem, star_data,
// hypothesis), so induction falls outside the window. The theorem fills a slot but has no row of
// its own.
TEST_F(ProfileTest, TraceWindowHoldsTheFiveNewestSpatialRules) {
  proof::rule_view_left vl{};
  vl.view = vf("ls", {"x", "y"});
  proof::rule_theorem th{};
  th.theorem.name = "T";
  th.theorem.lhs = emp();
  th.theorem.rhs = emp();
  proof::rule_star_data sd{};
  sd.lhs_data = df("x", "y");
  sd.rhs_data = df("x", "y");
  proof::rule_hypothesis hp{};
  hp.hypothesis.lhs = emp();
  hp.hypothesis.rhs = emp();
  proof::rule_induction ind{};
  ind.view = vf("ls", {"x", "y"});
  // A normalisation step in between takes no place in the window.
  auto g = goal_of(emp(), emp(),
                   {wrap(vl), wrap(proof::rule_equal_left{emp()}), wrap(vl), wrap(th), wrap(sd),
                    wrap(hp), wrap(ind)});
  EXPECT_EQ(feature(g, "tratio_view_left"), "2/5");
  EXPECT_EQ(feature(g, "tratio_star_data"), "1/5");
  EXPECT_EQ(feature(g, "tratio_hypothesis"), "1/5");
  EXPECT_EQ(feature(g, "tratio_induction"), "0/5") << "the sixth spatial rule is outside";
  EXPECT_EQ(feature(g, "tratio_view_right"), "0/5");
  EXPECT_EQ(feature(g, "tratio_star_view"), "0/5");
}

// The gratio rows combine both sides: same_root is (1 + 1) / (1 + 2) = 2/3, and heap_common_var is
// (1 + 2) / (1 + 2) = 3/3. With no views, the view row is 0/0.
TEST_F(ProfileTest, DataAtomRootsArgumentsAndVariables) {
  // x->node{y}  |-  x->node{z} * w->node{y}
  auto g = goal_of(heap({df("x", "y")}), heap({df("x", "z"), df("w", "y")}));
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"lratio_datas", "1/1"},
      {"lratio_views", "0/1"},
      {"lratio_data_same_root", "1/1"},
      {"lratio_data_common_var", "1/1"},  // shares y with w->node{y}
      {"lratio_heap_common_var", "1/1"},
      {"rratio_datas", "2/2"},
      {"rratio_data_same_root", "1/2"},
      {"rratio_data_common_var", "1/2"},
      {"rratio_heap_common_var", "2/2"},
      {"gratio_data_same_root", "2/3"},
      {"gratio_data_common_var", "2/3"},
      {"gratio_heap_common_var", "3/3"},
      {"gratio_view_common_var", "0/0"},
  };
  // Each failing case is tagged with its feature name.
  for (const auto& [name, value] : cases) EXPECT_EQ(feature(g, name), value) << name;
}

// Right-side common roots are counted against the left side's view count of 1, so three ls atoms
// rooted at x give 3/1, a ratio above one. The gratio row adds both sides over all four views: (1
// + 3) / (1 + 3).
TEST_F(ProfileTest, CommonRootsOfTheRightSideCountOverTheLeftViews) {
  auto g = goal_of(heap({}, {vf("ls", {"x", "y"})}),
                   heap({}, {vf("ls", {"x", "a"}), vf("ls", {"x", "b"}), vf("ls", {"x", "c"})}));
  EXPECT_EQ(feature(g, "lratio_view_common_roots"), "1/1");
  EXPECT_EQ(feature(g, "rratio_view_common_roots"), "3/1");
  EXPECT_EQ(feature(g, "gratio_view_common_roots"), "4/4");
  EXPECT_EQ(feature(g, "lratio_view_common_var"), "1/1");
  EXPECT_EQ(feature(g, "rratio_view_common_var"), "3/3");
}

// Definition 1 of the fixture is copied under the name foo only long enough to build the goal's
// statistics. It is removed before the profile reads the program.
TEST_F(ProfileTest, UndefinedPredicateHasNoRootAndNoDirection) {
  // The statistics are built where foo is defined; the profile reads a
  // program without it.
  cast::view_defn foo = prog.prog_view_defns.at(1);
  foo.vd_name = "foo";
  foo.vd_recur_direction = view_recur_direction::VrdHead;
  prog.prog_view_defns.push_back(foo);
  auto g = goal_of(heap({}, {vf("foo", {"x"})}), heap({}, {vf("foo", {"x"})}));
  // From here on, the program has no definition named foo.
  prog.prog_view_defns.pop_back();
  // Every remaining definition is set to head recursion. A nonzero hdrec row could therefore only
  // come from foo, and the row reads 0/1.
  for (auto& vd : prog.prog_view_defns) vd.vd_recur_direction = view_recur_direction::VrdHead;

  EXPECT_EQ(feature(g, "lratio_views"), "1/1");
  EXPECT_EQ(feature(g, "lratio_view_common_roots"), "0/1");
  EXPECT_EQ(feature(g, "rratio_view_common_roots"), "0/1");
  EXPECT_EQ(feature(g, "lratio_views_hdrec"), "0/1");
  EXPECT_EQ(feature(g, "lratio_view_common_var"), "1/1") << "arguments still compare";
}

// The direction rows divide by all heap atoms on a side: one data atom plus four views gives 5.
// ls, even and odd each contribute 1 to their own row.
TEST_F(ProfileTest, DirectionRowsCountOverAllHeapAtoms) {
  auto set_dir = [&](const std::string& name, view_recur_direction d) {
    for (auto& vd : prog.prog_view_defns)
      if (vd.vd_name == name) vd.vd_recur_direction = d;
  };
  set_dir("ls", view_recur_direction::VrdHead);
  set_dir("even", view_recur_direction::VrdTail);
  set_dir("odd", view_recur_direction::VrdMix);
  set_dir("cell", view_recur_direction::VrdMid);  // counted by no row
  formula side = heap({df("p", "q")}, {vf("ls", {"a", "b"}), vf("even", {"c"}), vf("odd", {"d"}),
                                       vf("cell", {"e"})});
  auto g = goal_of(side, side);
  // Both sides are the same formula, so the l and r rows must agree.
  for (const char* s : {"l", "r"}) {
    const std::string p = std::string(s) + "ratio_views_";
    EXPECT_EQ(feature(g, p + "hdrec"), "1/5");
    EXPECT_EQ(feature(g, p + "tlrec"), "1/5");
    EXPECT_EQ(feature(g, p + "mxrec"), "1/5");
  }
}

// a occurs only in the data atom, b only in the view atom, and c only in the pure equality. Each
// qvars row therefore counts one of the three bound variables.
TEST_F(ProfileTest, BoundVariablesOfTheRightSideInDataAndViewAtoms) {
  var a = pv("a"), b = pv("b"), c = pv("c");
  formula rhs = raw_exists(
      {a, b, c}, cast::mk_fbase(cast::mk_hform({df(ev("x"), ev(a))}, {vf("ls", {"b", "y"})}),
                                cast::mk_eq_var(c, c)));
  auto g = goal_of(heap({df("x", "y")}), rhs);
  EXPECT_EQ(feature(g, "rratio_qvars_datas"), "1/3");
  EXPECT_EQ(feature(g, "rratio_qvars_views"), "1/3");
}

// The left side is the chain x->y * y->z; the right side is x->y * ls(y, z).
TEST_F(ProfileTest, RuleProfiles) {
  auto g =
      goal_of(heap({df("x", "y"), df("y", "z")}), heap({df("x", "y")}, {vf("ls", {"y", "z"})}));
  auto rp = [&](const rule& r) { return learner::dump_rule_profile(prog, g, r); };
  auto text = [](const std::string& id, const std::string& l, const std::string& r) {
    return "<rprofile>\n  <rule_id> " + id + " </rule_id>\n  <heap_left> " + l +
           " </heap_left>\n  <heap_right> " + r + " </heap_right>\n</rprofile>";
  };
  // Pure entailment, equal_left and gen_left all get rule id -1 and heap positions 0.
  for (const rule& r :
       {wrap(proof::rule_pure_entail{cast::mk_bconst(true), cast::mk_bconst(true),
                                     globals::mvl::MvlTrue}),
        wrap(proof::rule_equal_left{emp()}), wrap(proof::rule_gen_left{emp(), false, {}, {}})})
    EXPECT_EQ(rp(r), text("-1", "0", "0"));

  proof::rule_view_right vr{};
  vr.view = vf("ls", {"y", "z"});
  // View_right has meta-rule id 3. Its right position 2 decodes to HpTail, as the numbering test
  // below shows.
  EXPECT_EQ(rp(wrap(vr)), text("3", "0", "2")) << "ls(y, z) ends the chain x->y->...";

  proof::rule_star_data sd{};
  sd.lhs_data = df("x", "y");
  sd.rhs_data = df("x", "y");
  // Matching x->y against x->y puts both atoms at the head of their chains, which the dump prints
  // as 1 and 1.
  auto sdp = learner::mk_rule_profile(prog, g, wrap(sd));
  EXPECT_EQ(sdp.mrule, meta_rule::MrStarData);
  EXPECT_EQ(sdp.lhs_pos, heap_pos::HpHead);
  EXPECT_EQ(sdp.rhs_pos, heap_pos::HpHead);
  EXPECT_EQ(rp(wrap(sd)), text("0", "1", "1"));
  // y->z is the second cell of the left chain, so its position becomes the tail.
  sd.lhs_data = df("y", "z");
  EXPECT_EQ(learner::mk_rule_profile(prog, g, wrap(sd)).lhs_pos, heap_pos::HpTail);
}

// The id table is compared as a whole, including its order. Each entry must round-trip through
// get_mrule_id and get_mrule_from_id.
TEST(ProfileNumbering, MetaRuleIdsAndHeapPositions) {
  const std::vector<std::pair<meta_rule, int64_t>> ids = {
      {meta_rule::MrStarData, 0},  {meta_rule::MrStarView, 1},  {meta_rule::MrViewLeft, 2},
      {meta_rule::MrViewRight, 3}, {meta_rule::MrInduction, 4}, {meta_rule::MrHypothesis, 5},
      {meta_rule::MrTheorem, 6},   {meta_rule::MrExclMid, 7},   {meta_rule::MrUnknown, -1}};
  EXPECT_EQ(learner::meta_rule_ids, ids);
  for (const auto& [m, id] : ids) {
    EXPECT_EQ(learner::get_mrule_id(m), id);
    EXPECT_EQ(learner::get_mrule_from_id(id), m);
  }
  // Meta rules outside the table get id -1.
  for (meta_rule m : {meta_rule::MrGenLeft, meta_rule::MrNormalize, meta_rule::MrAxiom})
    EXPECT_EQ(learner::get_mrule_id(m), -1);
  // Ids past 7 and negative ids both decode to MrUnknown; for -1 this agrees with the table.
  for (int64_t n : {8, 9, 10, -1, -2})
    EXPECT_EQ(learner::get_mrule_from_id(n), meta_rule::MrUnknown) << n;

  EXPECT_EQ(learner::decode_heap_pos(1), heap_pos::HpHead);
  EXPECT_EQ(learner::decode_heap_pos(2), heap_pos::HpTail);
  EXPECT_EQ(learner::decode_heap_pos(3), heap_pos::HpHdtl);
  // Only 1, 2 and 3 decode to a known position; 0, 4 and -1 give HpUnkn.
  for (int64_t n : {0, 4, -1}) EXPECT_EQ(learner::decode_heap_pos(n), heap_pos::HpUnkn) << n;
  // Encoding then decoding returns each of the four positions, HpUnkn included.
  for (heap_pos p : {heap_pos::HpHead, heap_pos::HpTail, heap_pos::HpHdtl, heap_pos::HpUnkn})
    EXPECT_EQ(learner::decode_heap_pos(learner::encode_heap_pos(p)), p);
}

}  // namespace
