// The rule priority matrix: the mirror law over every ordered pair of
// distinct kinds, the fatal errors of the dispatch, and the cells whose
// answer is easy to get wrong (always-decided cells, defaults, counts of the
// trace, argument limits).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/cast/cast.h"
#include "core/globals.h"
#include "frontend/pipeline.h"
#include "proof/proof.h"
#include "prover/program_fixture.h"
#include "prover/rules/rules.h"

namespace {

using proof::priority;
using rule_t = proof::rule;
using program_fixture::item;
using program_fixture::with;
using program_fixture::wrap;
// Short names for the three answers compare_rule can give; the tests check results against them
// and against their negation through neg_prio.
constexpr priority High = priority::PrioHigh;
constexpr priority Low = priority::PrioLow;
constexpr priority Equal = priority::PrioEqual;

// The text yields two goals: the first has one cell, one ls and one lsx on the left and one ls and
// one cell on the right; the second has one ls on the left and three on the right. lsx takes four
// arguments, which the arity test relies on.
const std::string program_text = program_fixture::kLists + R"(
pred lsx(a, b, c, d) := emp & a = b
  \/ (exists u. a -> node{u} * lsx(u, b, c, d) & a != b);
checkentail x -> node{y} * ls(y, z) * lsx(x, y, z, w) |- ls(x, z) * z -> node{w};
checkentail ls(x, y) |- ls(x, y) * ls(y, z) * ls(z, w);
)";

// Members are initialised in declaration order, so src must stay first, because g, g_small and ps
// all read it. ps is built for g, yet the tests pass it along with modified copies of g as well.
struct world {
  program_fixture::search_tests::source src = program_fixture::search_tests::load(program_text);
  proof::goal g = program_fixture::mk_goal(src.prog, src.ents.at(0));
  proof::goal g_small = program_fixture::mk_goal(src.prog, src.ents.at(1));
  proof::prover_state ps = proof::mk_prover_state(src.prog, g);

  cast::data_form ldata() const { return g->lhs_stats->datas().at(0); }
  cast::data_form rdata() const { return g->rhs_stats->datas().at(0); }
  // Returns the first left instance named ls, or nullptr when there is none; g's left side holds
  // ls(y, z) and lsx(x, y, z, w), so lsx_view below finds the other one.
  cast::view_form ls_view() const {
    for (const auto& v : g->lhs_stats->views)
      if (v->name == "ls") return v;
    return nullptr;
  }
  cast::view_form lsx_view() const {
    for (const auto& v : g->lhs_stats->views)
      if (v->name == "lsx") return v;
    return nullptr;
  }
  // Builds an unfold case of the ls instance whose unfolded, case and base formulas are all g's
  // whole left side; base picks case_id 0, otherwise 1.
  proof::unfold_case a_case(bool base) const {
    proof::unfold_case c{};
    c.view_atom = ls_view();
    c.case_id = base ? 0 : 1;
    c.base_case = base;
    c.unfolded = g->lhs;
    c.case_form = g->lhs;
    c.base = g->lhs;
    return c;
  }

  // One record of each of the nine kinds; `v` picks one of a few settings of
  // their flags so that many criteria get exercised.
  std::vector<rule_t> records(int v) const {
    // Worked values: v = 0 clears all three flags; v = 4 gives a false, b true (4 % 3 = 1) and c
    // true (4 % 5 = 4); v = 7 sets all three. Each record spreads these flags over different
    // fields.
    const bool a = v % 2 == 1, b = v % 3 == 1, c = v % 5 >= 2;
    proof::rule_star_data sd{};
    sd.lhs_data = ldata();
    sd.rhs_data = rdata();
    // Each kind's trivial flag is tied to a single value of v: 7 for StarData, 8 for StarView, 4
    // for ViewRight and 5 for the induction's unfold_trivial, while ViewLeft follows b.
    sd.trivial = v == 7;
    sd.all_args_match = a;
    sd.has_same_args = b;
    sd.rhs_has_free_vars = c;
    proof::rule_star_view sv{};
    sv.lhs_view = ls_view();
    sv.rhs_view = g->rhs_stats->views.at(0);
    sv.trivial = v == 8;
    sv.all_args_match = b;
    sv.has_same_args = c;
    sv.rhs_has_free_vars = a;
    proof::rule_view_left vl{};
    // Even v gives ViewLeft the ls instance and odd v the lsx one; Induction below takes the
    // opposite choice.
    vl.view = v % 2 == 0 ? ls_view() : lsx_view();
    vl.cases = {a_case(true), a_case(false)};
    vl.inductive_cases_match_root = c;
    vl.inductive_cases_share_args = a;
    vl.trivial = b;
    proof::rule_view_right vr{};
    vr.view = g->rhs_stats->views.at(0);
    vr.case_ = a_case(a);
    vr.lhs_data_match_root = b;
    vr.lhs_data_share_args = c;
    // num_lhs_datas runs from 0 to 2 and num_case_views is 0 or 1, while the other two counts stay
    // at 1.
    vr.num_lhs_datas = v % 3;
    vr.num_case_datas = 1;
    vr.num_lhs_views = 1;
    vr.num_case_views = v % 2;
    vr.trivial = v == 4;
    proof::rule_induction in{};
    in.view = v % 2 == 1 ? ls_view() : lsx_view();
    in.pos = v % 2 == 0 ? proof::heap_pos::HpHead : proof::heap_pos::HpTail;
    in.cases = {a_case(true), a_case(false)};
    in.rhs_view_same_root_arg = a;
    in.inductive_cases_match_root = b;
    in.inductive_cases_share_args = c;
    in.view_vars = cast::fv_vf(in.view);
    in.unfold_trivial = v == 5;
    proof::rule_hypothesis hy{};
    // Even v builds the hypothesis from g, odd v from g_small.
    hy.hypothesis = proof::mk_hypothesis(src.prog, v % 2 == 0 ? g : g_small);
    proof::rule_theorem th{};
    // The theorem takes g's sides when v is a multiple of 3 and g_small's otherwise. Within the 0
    // to 9 range the tests use, it counts as Synthesised only for v = 1, 5 or 9.
    th.theorem = proof::mk_theorem(src.prog, v % 2 == 0 ? "T1" : "T2",
                                   v % 3 == 0 ? g->lhs : g_small->lhs,
                                   v % 3 == 0 ? g->rhs : g_small->rhs,
                                   v % 4 == 1 ? cast::lemma_origin::Synthesised
                                              : cast::lemma_origin::Input);
    th.left = a;
    th.num_ssts = v % 3;
    th.residue_hf = cast::mk_hemp(globals::no_pos());
    proof::rule_excl_mid em{};
    em.cond = cast::mk_true(globals::no_pos());
    // The split may be seeded by the hypothesis, by the ViewRight record, by both (as for v = 7)
    // or by neither (as for v = 0).
    if (b) em.seed.hypo_seeds = {hy};
    if (c) em.seed.view_right_seeds = {vr};
    proof::rule_gen_left gl{};
    gl.lhs = v % 2 == 0 ? g->lhs : g_small->lhs;
    gl.weaken_pure = b;
    // backjump is set to 3 only when c holds; otherwise it keeps its default.
    if (c) gl.backjump = 3;
    // The order of this list matches kind_names and the indices the tests use, for example rs[4]
    // for Induction and rs[5] for Hypo.
    return {wrap(sd), wrap(sv), wrap(vl), wrap(vr), wrap(in),
            wrap(hy), wrap(th), wrap(em), wrap(gl)};
  }
};

const char* const kind_names[] = {"StarData",  "StarView", "ViewLeft", "ViewRight", "Induction",
                                  "Hypo",      "Theorem",  "ExclMid",  "GenLeft"};

// For every ordered pair of distinct kinds, in several goal settings (proving
// and inference modes, traces with inductions, hypotheses or a ViewRight
// last), comparing a with b answers the negation of comparing b with a.
TEST(PriorityMatrix, MirrorLawOverEveryOrderedPairOfKinds) {
  // Records of v = 1 serve only as trace entries for the settings below.
  world w;
  const rule_t ind = w.records(1).at(4);
  const proof::rule hyp = w.records(1).at(5);
  const proof::rule vr = w.records(1).at(3);
  struct setting {
    const char* name;
    globals::proof_mode mode;
    std::vector<rule_t> trace;  // newest first
  };
  // Each setting replaces the mode and trace of g; {hyp, ind} is an induction followed by a
  // hypothesis application.
  const std::vector<setting> settings = {
      {"prove, empty trace", globals::proof_mode::ProveEntail, {}},
      {"prove, induction last", globals::proof_mode::ProveEntail, {ind}},
      {"prove, hypo then induction", globals::proof_mode::ProveEntail, {hyp, ind}},
      {"infer basic, induction last", globals::proof_mode::InferBasic, {ind}},
      {"infer all, view right last", globals::proof_mode::InferAll, {vr, ind}},
      {"infer rhs, empty trace", globals::proof_mode::InferRhs, {}},
  };
  for (const setting& s : settings) {
    // with returns a changed copy of w.g. trace_stats is rebuilt from the new trace so that counts
    // read from the statistics agree with the trace.
    proof::goal g = with(w.g, [&](proof::goal_node& n) {
      n.mode = s.mode;
      std::vector<proof::trace_item> items;
      for (const proof::rule& r : s.trace) items.push_back(item(r, 4));
      n.trace = items;
      n.trace_stats = proof::mk_trace_stats(w.src.prog, n.trace);
    });
    // v1 runs over ten flag settings and v2 over 0, 3, 6 and 9, so each setting checks 10 × 4 × 72
    // = 2880 ordered pairs; 72 is the 9 × 9 index pairs minus the diagonal.
    for (int v1 = 0; v1 < 10; ++v1) {
      const auto rs1 = w.records(v1);
      for (int v2 = 0; v2 < 10; v2 += 3) {
        const auto rs2 = w.records(v2);
        for (size_t a = 0; a < rs1.size(); ++a)
          for (size_t b = 0; b < rs2.size(); ++b) {
            // Same-kind pairs are skipped because the law need not hold there: the StarView pair
            // test shows one such pair answering High in both orders.
            if (a == b) continue;
            const priority ab = rule::compare_rule(w.ps, g, rs1[a], rs2[b]);
            const priority ba = rule::compare_rule(w.ps, g, rs2[b], rs1[a]);
            EXPECT_EQ(ab, proof::neg_prio(ba))
                << s.name << ": " << kind_names[a] << "(" << v1 << ") vs " << kind_names[b] << "("
                << v2 << ")";
          }
      }
    }
  }
}

// Cells below the diagonal, each the negation of the criteria across it:
// Hypo vs Theorem waits only for a theorem just synthesised; ExclMid vs
// GenLeft wins unless the generalisation only weakens the pure part; Theorem
// vs ExclMid is Low right after an Induction when the split is seeded by a
// hypothesis, Equal otherwise.
TEST(PriorityMatrix, MirrorCellsFromTheirCriteria) {
  world w;
  // All records come from v = 0, where a, b and c are false.
  const auto rs = w.records(0);
  const rule_t ind = rs[4], hyp = rs[5];
  proof::rule_theorem th = std::get<proof::rule_theorem>(rs[6]->v);
  // fresh and th differ only in origin, so the two Hypo cells isolate that one criterion.
  proof::rule_theorem fresh = th;
  fresh.theorem.origin = cast::lemma_origin::Synthesised;
  th.theorem.origin = cast::lemma_origin::Input;
  // plain sets no flag, weaken only weakens the pure part, and jump also back-jumps; the cases
  // below expect the back-jump to cancel the win that weakening gives.
  proof::rule_gen_left plain{}, weaken{}, jump{};
  plain.lhs = weaken.lhs = jump.lhs = w.g->lhs;
  weaken.weaken_pure = true;
  jump.weaken_pure = true;
  jump.backjump = 3;
  proof::rule_excl_mid seeded{};
  seeded.cond = cast::mk_true(globals::no_pos());
  seeded.seed.hypo_seeds = {std::get<proof::rule_hypothesis>(hyp->v)};
  // Keeps g's mode and swaps in the given trace together with its statistics.
  auto after = [&](std::vector<rule_t> trace) {
    return with(w.g, [&](proof::goal_node& n) {
      std::vector<proof::trace_item> items;
      for (const auto& r : trace) items.push_back(item(r, 4));
      n.trace = items;
      n.trace_stats = proof::mk_trace_stats(w.src.prog, n.trace);
    });
  };
  struct cell_case {
    const char* name;
    proof::goal g;
    rule_t r1, r2;
    priority expected;
  };
  // after({ind}) has an Induction as the last step, after({hyp, ind}) a hypothesis applied after
  // it, and w.g an empty trace; only the first lets the seeded ExclMid outrank the Theorem.
  const cell_case cases[] = {
      {"fresh Theorem vs Hypo", w.g, wrap(fresh), hyp, High},
      {"old Theorem vs Hypo", w.g, wrap(th), hyp, Low},
      {"plain GenLeft vs ExclMid", w.g, wrap(plain), wrap(seeded), Low},
      {"weakening GenLeft vs ExclMid", w.g, wrap(weaken), wrap(seeded), High},
      {"back-jumping GenLeft vs ExclMid", w.g, wrap(jump), wrap(seeded), Low},
      {"seeded ExclMid vs Theorem after Induction", after({ind}), wrap(seeded), wrap(th), High},
      {"seeded ExclMid vs Theorem after Hypo", after({hyp, ind}), wrap(seeded), wrap(th), Equal},
      {"seeded ExclMid vs Theorem, empty trace", w.g, wrap(seeded), wrap(th), Equal},
  };
  for (const cell_case& c : cases) {
    EXPECT_EQ(rule::compare_rule(w.ps, c.g, c.r1, c.r2), c.expected) << c.name;
    EXPECT_EQ(rule::compare_rule(w.ps, c.g, c.r2, c.r1), proof::neg_prio(c.expected)) << c.name;
  }
}

// Cells whose answer never depends on the records.
TEST(PriorityMatrix, FixedCells) {
  world w;
  // The answers must be the same for each of these six flag settings.
  for (int v = 0; v < 6; ++v) {
    const auto rs = w.records(v);
    // Hypo before ExclMid and GenLeft, Theorem before GenLeft, always.
    EXPECT_EQ(rule::compare_rule(w.ps, w.g, rs[5], rs[7]), High);
    EXPECT_EQ(rule::compare_rule(w.ps, w.g, rs[7], rs[5]), Low);
    EXPECT_EQ(rule::compare_rule(w.ps, w.g, rs[5], rs[8]), High);
    EXPECT_EQ(rule::compare_rule(w.ps, w.g, rs[6], rs[8]), High);
    EXPECT_EQ(rule::compare_rule(w.ps, w.g, rs[8], rs[6]), Low);
  }
}

// With no trivial match and no shared arguments on the StarData side, the cell falls to its
// default of High; a GenLeft that weakens the pure part turns it to Low.
TEST(PriorityMatrix, StarDataVsGenLeftDefaultsHigh) {
  world w;
  auto rs = w.records(0);
  proof::rule_star_data sd = std::get<proof::rule_star_data>(rs[0]->v);
  // Both fields are cleared explicitly so that the cell rests on the default, whatever records(0)
  // sets.
  sd.trivial = false;
  sd.has_same_args = false;
  proof::rule_gen_left gl = std::get<proof::rule_gen_left>(rs[8]->v);
  gl.weaken_pure = false;
  EXPECT_EQ(rule::compare_rule(w.ps, w.g, wrap(sd), wrap(gl)), High);
  EXPECT_EQ(rule::compare_rule(w.ps, w.g, wrap(gl), wrap(sd)), Low);
  gl.weaken_pure = true;
  EXPECT_EQ(rule::compare_rule(w.ps, w.g, wrap(sd), wrap(gl)), Low);
}

// unfold_trivial alone decides this cell, in both orders of the arguments.
TEST(PriorityMatrix, InductionVsHypoIsHighExactlyWhenTrivial) {
  world w;
  auto rs = w.records(0);
  proof::rule_induction in = std::get<proof::rule_induction>(rs[4]->v);
  for (bool trivial : {false, true}) {
    in.unfold_trivial = trivial;
    EXPECT_EQ(rule::compare_rule(w.ps, w.g, wrap(in), rs[5]), trivial ? High : Low);
    EXPECT_EQ(rule::compare_rule(w.ps, w.g, rs[5], wrap(in)), trivial ? Low : High);
  }
}

// In proving mode right after an Induction on a predicate of the same
// recursion direction, unfolding a right instance beats a hypothesis only
// for instances of at most three arguments.
TEST(PriorityMatrix, ViewRightVsHypoAfterInductionByArity) {
  world w;
  auto rs = w.records(0);
  proof::rule_induction in = std::get<proof::rule_induction>(rs[4]->v);
  // The induction is on ls, so both instances tried below share its recursion direction.
  in.view = w.ls_view();
  proof::goal g = with(w.g, [&](proof::goal_node& n) {
    n.trace = {item(wrap(in), 4)};
    n.trace_stats = proof::mk_trace_stats(w.src.prog, n.trace);
  });
  proof::rule_view_right vr = std::get<proof::rule_view_right>(rs[3]->v);
  // Cleared so that the answer rests on the arity alone.
  vr.lhs_data_match_root = false;
  vr.view = w.ls_view();  // 2 arguments
  EXPECT_EQ(rule::compare_rule(w.ps, g, wrap(vr), rs[5]), High);
  vr.view = w.lsx_view();  // 4 arguments, same direction
  EXPECT_EQ(rule::compare_rule(w.ps, g, wrap(vr), rs[5]), Low);
  // Without the induction the default answers.
  vr.view = w.ls_view();
  EXPECT_EQ(rule::compare_rule(w.ps, w.g, wrap(vr), rs[5]), Low);
}

// In inference mode StarView beats Hypo unless the trace holds more
// inductions than hypothesis applications.
TEST(PriorityMatrix, StarViewVsHypoInInferenceCountsTheTrace) {
  world w;
  auto rs = w.records(0);
  // The instance is neither trivial nor an exact match, so neither of those criteria decides the
  // cell.
  proof::rule_star_view sv = std::get<proof::rule_star_view>(rs[1]->v);
  sv.trivial = false;
  sv.all_args_match = false;
  const rule_t ind = rs[4], hyp = rs[5];
  auto with_trace = [&](std::vector<proof::rule> trace) {
    return with(w.g, [&](proof::goal_node& n) {
      n.mode = globals::proof_mode::InferAll;
      std::vector<proof::trace_item> items;
      for (const auto& r : trace) items.push_back(item(r, 4));
      n.trace = items;
      n.trace_stats = proof::mk_trace_stats(w.src.prog, n.trace);
    });
  };
  // Worked counts: {hyp, ind} holds one induction and one hypothesis, so StarView wins; {ind, hyp,
  // ind} holds two inductions against one hypothesis, so StarView waits.
  EXPECT_EQ(rule::compare_rule(w.ps, with_trace({hyp, ind}), wrap(sv), hyp), High);
  EXPECT_EQ(rule::compare_rule(w.ps, with_trace({ind, hyp, ind}), wrap(sv), hyp), Low);
  // In proving mode an inexact match waits.
  EXPECT_EQ(rule::compare_rule(w.ps, w.g, wrap(sv), hyp), Low);
}

// Two StarView rules that both match exactly while a unifying plan exists:
// whichever is asked about first wins.
TEST(PriorityMatrix, StarViewPairWithPlanFavoursTheFirst) {
  world w;
  auto rs = w.records(0);
  proof::rule_star_view sv = std::get<proof::rule_star_view>(rs[1]->v);
  sv.trivial = false;
  sv.all_args_match = true;
  sv.has_same_args = true;
  // resize(1) adds one default entry, which is enough to make the plan non-empty.
  proof::goal g = with(w.g, [&](proof::goal_node& n) { n.unifying_plan.resize(1); });
  // Both arguments are the same record, so High here is also the answer in the other order;
  // without a plan the cell is Equal.
  EXPECT_EQ(rule::compare_rule(w.ps, g, wrap(sv), wrap(sv)), High);
  EXPECT_EQ(rule::compare_rule(w.ps, w.g, wrap(sv), wrap(sv)), Equal);
}

TEST(PriorityMatrix, CompareHypothesisByGrowthThenInstances) {
  world w;
  // The counts noted on the right are the atoms of each source goal, left side |- right side.
  const proof::hypothesis big = proof::mk_hypothesis(w.src.prog, w.g);          // 3 |- 2
  const proof::hypothesis small = proof::mk_hypothesis(w.src.prog, w.g_small);  // 1 |- 3
  // The hypothesis from g_small, with fewer atoms on the left and more on the right, is preferred
  // in either order of the arguments.
  EXPECT_EQ(rule::compare_hypothesis(small, big), High);
  EXPECT_EQ(rule::compare_hypothesis(big, small), Low);
  EXPECT_EQ(rule::compare_hypothesis(big, big), Equal);
  // ExclMid rules seeded by hypotheses are ordered the same way.
  proof::rule_excl_mid e1{}, e2{}, none{};
  proof::rule_hypothesis h1{}, h2{};
  h1.hypothesis = small;
  h2.hypothesis = big;
  e1.seed.hypo_seeds = {h1};
  e2.seed.hypo_seeds = {h2};
  EXPECT_EQ(rule::compare_rule(w.ps, w.g, wrap(e1), wrap(e2)), High);
  // A split with no hypothesis seed loses to one that has a seed, and two unseeded splits are
  // Equal.
  EXPECT_EQ(rule::compare_rule(w.ps, w.g, wrap(none), wrap(e2)), Low);
  EXPECT_EQ(rule::compare_rule(w.ps, w.g, wrap(none), wrap(none)), Equal);
}

TEST(PriorityMatrix, KindsOutsideTheMatrixAreFatal) {
  world w;
  // A pure-entailment rule has a kind that no priority cell covers.
  const proof::rule pe = wrap(proof::mk_rule_pure_entail(cast::mk_true(globals::no_pos()), cast::mk_true(globals::no_pos()),
                                                         globals::mvl::MvlTrue));
  const proof::rule sd = w.records(0).at(0);
  // The message names the function that refused the rule: compare_rule itself when the foreign
  // rule comes first, and compare_star_data when StarData comes first.
  try {
    rule::compare_rule(w.ps, w.g, pe, sd);
    FAIL() << "no fatal error";
  } catch (const globals::FatalError& e) {
    EXPECT_NE(std::string(e.what()).find("compare_rule: not expect rule: "), std::string::npos);
  }
  try {
    rule::compare_rule(w.ps, w.g, sd, pe);
    FAIL() << "no fatal error";
  } catch (const globals::FatalError& e) {
    EXPECT_NE(std::string(e.what()).find("compare_star_data: not expect rule: "),
              std::string::npos);
  }
}

}  // namespace
