// Template kinds, unknown coefficients and the template objects.
#include "infer/template.h"

#include <gtest/gtest.h>

#include "core/cast/cast.h"
#include "core/errors.h"

namespace {

using namespace template_;
using globals::var;

// Builds an integer-typed variable, so the coefficient names looked up by ivar below match the
// integer coefficients the templates create.
var ivar(const std::string& n) {
  return cast::mk_var(n, globals::typ_int());
}

// Each row gives a kind's printed name, the results of its four predicates and its increment
// number. ConjT(1) is not counted as a conjunction while ConjT(3) is, IncrT keeps the equality and
// pointer flags of its inner kind, and kinds that are not incremental report -1.
TEST(TemplateKinds, PredicatesAndPrinting) {
  struct row {
    tk k;
    std::string text;
    bool eq, ptr, conj, incr;
    int64_t incr_num;
  };
  const std::vector<row> rows = {
      {LinearT(), "LinearT", false, false, false, false, -1},
      {EqArithT(), "EqArithT", true, false, false, false, -1},
      {EqPtrT(), "EqPtrT", true, true, false, false, -1},
      {NePtrT(), "NePtrT", false, true, false, false, -1},
      {ConjT(1), "ConjT 1", false, false, false, false, -1},
      {ConjT(3), "ConjT 3", false, false, true, false, -1},
      {EqArithConjT(2), "EqArithConjT 2", true, false, true, false, -1},
      {EqPtrConjT(2), "EqPtrConjT 2", true, true, true, false, -1},
      {IncrT(LinearT(), 1), "IncrT(LinearT, 1)", false, false, false, true, 1},
      {IncrT(EqPtrT(), 4), "IncrT(EqPtrT, 4)", true, true, false, true, 4},
      {IncrT(NePtrT(), 1), "IncrT(NePtrT, 1)", false, true, false, true, 1},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(pr_tk(r.k), r.text);
    EXPECT_EQ(is_eq_tk(r.k), r.eq);
    EXPECT_EQ(is_ptr_tk(r.k), r.ptr);
    EXPECT_EQ(is_conj_tk(r.k), r.conj);
    EXPECT_EQ(is_incr_tk(r.k), r.incr);
    EXPECT_EQ(get_incr_num_tk(r.k), r.incr_num);
  }
  // downgrade_tk turns IncrT(EqArithT, 3) into plain LinearT and EqPtrT into NePtrT, and leaves
  // EqArithConjT unchanged. mk_incr_tk wraps a plain kind with count 1 and adds one to the count
  // of an existing IncrT.
  EXPECT_EQ(pr_tk(downgrade_tk(IncrT(EqArithT(), 3))), "LinearT");
  EXPECT_EQ(pr_tk(downgrade_tk(EqPtrT())), "NePtrT");
  EXPECT_EQ(pr_tk(downgrade_tk(EqArithConjT(2))), "EqArithConjT 2");
  EXPECT_EQ(pr_tk(mk_incr_tk(LinearT())), "IncrT(LinearT, 1)");
  EXPECT_EQ(pr_tk(mk_incr_tk(IncrT(EqPtrT(), 2))), "IncrT(EqPtrT, 3)");
}

struct TemplateFixture : ::testing::Test {
  var x = ivar("x"), y = ivar("y");
  cast::program prog_with(const cast::rel_defn& rd) {
    cast::program p = cast::mk_program("p");
    p.prog_rel_defns.push_back(rd);
    return p;
  }
  // Reads the first definition's body as a RelTemplate. std::get throws bad_variant_access if that
  // body is known, unknown or of any other variant.
  const cast::RelTemplate& body_of(const cast::program& p) {
    return std::get<cast::RelTemplate>(p.prog_rel_defns.at(0).rel_body);
  }
};

TEST_F(TemplateFixture, LinearTemplateNamesAndShape) {
  auto p = prog_with(mk_rdefn_dummy("R", {x, y}));
  auto o = mk_templ_object(LinearT());
  // The coefficients are named R_c_<conjunct>_<index>: index 1 and 2 belong to the parameters x
  // and y, and the constant R_c_1_0 is listed last.
  auto q = o->update_rel_defn(LinearT(), p, {"R"});
  const auto& b = body_of(q);
  EXPECT_FALSE(b.dummy);
  EXPECT_EQ(pr_unk_coes_rel(b.unk_coes), "R([R_c_1_1, R_c_1_2, R_c_1_0])");
  EXPECT_EQ(cast::pr_var(get_all_unk_coes(b.unk_coes).back()), "R_c_1_0");
  // The body is a single >= 0 atom mentioning every coefficient and parameter.
  auto fv = cast::fv_pf(b.pf);
  for (const char* n : {"R_c_1_0", "R_c_1_1", "R_c_1_2", "x", "y"})
    EXPECT_TRUE(cast::mem_vs(ivar(n), fv)) << n;
}

TEST_F(TemplateFixture, ConjunctionOrderAndEmptyConjunction) {
  auto p = prog_with(mk_rdefn_dummy("R", {x}));
  auto q = mk_templ_object(ConjT(2))->update_rel_defn(ConjT(2), p, {"R"});
  // For ConjT(2), the coefficient groups are listed from conjunct 2 down to conjunct 1. ConjT(0)
  // gives the body true with no coefficient groups.
  EXPECT_EQ(pr_unk_coes_rel(body_of(q).unk_coes), "R([R_c_2_1, R_c_2_0], [R_c_1_1, R_c_1_0])");
  EXPECT_EQ(cast::collect_pure_conjuncts_pf(body_of(q).pf).size(), 2u);
  auto z = mk_templ_object(ConjT(0))->update_rel_defn(ConjT(0), p, {"R"});
  EXPECT_TRUE(cast::is_true_pf(body_of(z).pf));
  EXPECT_TRUE(body_of(z).unk_coes.conjs.empty());
}

TEST_F(TemplateFixture, PointerTemplatesHaveNoBaseCoefficient) {
  var pp = cast::mk_var("p", globals::typ_data("node"));
  var qq = cast::mk_var("q", globals::typ_data("node"));
  auto p = prog_with(mk_rdefn_dummy("R", {pp, qq}));
  auto a = mk_templ_object(EqPtrT())->update_rel_defn(EqPtrT(), p, {"R"});
  // EqPtrT names one coefficient per parameter with no conjunct number and no constant term. In
  // EqPtrConjT(1), the suffixes 0 and 1 index the two parameters p and q, not a constant.
  EXPECT_EQ(pr_unk_coes_rel(body_of(a).unk_coes), "R([R_c_0, R_c_1])");
  auto b = mk_templ_object(EqPtrConjT(1))->update_rel_defn(EqPtrConjT(1), p, {"R"});
  EXPECT_EQ(pr_unk_coes_rel(body_of(b).unk_coes), "R([R_c_1_0, R_c_1_1])");
}

TEST_F(TemplateFixture, PlainKindsKeepKnownBodiesIncrRefinesThem) {
  cast::pure_form known = cast::mk_rel_le(cast::mk_exp_var(x), cast::mk_iconst(3));
  auto p = prog_with(cast::mk_rel_defn("R", {x}, cast::RelKnown{known}));
  // A plain LinearT keeps a known body as it is. IncrT instead makes a template whose first
  // conjunct is the known body and whose second is a fresh linear atom over x.
  auto same = mk_templ_object(LinearT())->update_rel_defn(LinearT(), p, {"R"});
  ASSERT_TRUE(std::holds_alternative<cast::RelKnown>(same.prog_rel_defns[0].rel_body));
  tk k = IncrT(LinearT(), 1);
  auto refined = mk_templ_object(k)->update_rel_defn(k, p, {"R"});
  const auto& b = body_of(refined);
  EXPECT_EQ(pr_unk_coes_rel(b.unk_coes), "R([R_c_1_1, R_c_1_0])");
  auto cs = cast::collect_pure_conjuncts_pf(b.pf);
  ASSERT_EQ(cs.size(), 2u);
  EXPECT_TRUE(cast::eq_pf(cs[0], known));
  // A relation not named is left alone.
  auto other = mk_templ_object(k)->update_rel_defn(k, p, {"S"});
  EXPECT_TRUE(std::holds_alternative<cast::RelKnown>(other.prog_rel_defns[0].rel_body));
}

TEST_F(TemplateFixture, IncrementalTemplateErrors) {
  auto p = prog_with(mk_rdefn_dummy("R", {x}));
  // IncrT accepts only certain inner kinds, and the test expects a conjunction kind to raise
  // FatalError when the template is built.
  tk bad = IncrT(ConjT(2), 1);
  try {
    mk_templ_object(bad)->update_rel_defn(bad, p, {"R"});
    FAIL() << "no error";
  } catch (const globals::FatalError& e) {
    EXPECT_EQ(e.message(), "IncrTempl: Unexpected atomic template kind");
  }
  // A relation whose body is unknown cannot be refined incrementally, and only the start of the
  // error message is checked.
  auto u = prog_with(cast::mk_rel_defn_unknown("R", {x}));
  tk k = IncrT(LinearT(), 1);
  try {
    mk_templ_object(k)->update_rel_defn(k, u, {"R"});
    FAIL() << "no error";
  } catch (const globals::FatalError& e) {
    EXPECT_EQ(e.message().rfind("mk_templ: unknown relation: ", 0), 0u);
  }
}

TEST(TemplateCoes, DummyDedupAndLookup) {
  var x = ivar("x");
  // A dummy definition has the body true, the dummy flag set and no coefficient groups, which
  // prints as "()". An unknown definition has no coefficient set at all.
  auto d = mk_rdefn_dummy("R", {x});
  const auto& b = std::get<cast::RelTemplate>(d.rel_body);
  EXPECT_TRUE(b.dummy);
  EXPECT_TRUE(cast::is_true_pf(b.pf));
  EXPECT_EQ(pr_unk_coes_rel(b.unk_coes), "()");
  EXPECT_FALSE(get_unk_coes_rel_defn(cast::mk_rel_defn_unknown("S", {x})).has_value());

  unk_coes_rel r1{"R", {{{ivar("a")}, {}}}}, s{"S", {}}, r2{"R", {{{ivar("b")}, {}}}};
  // For the name R, which appears twice, only the later entry (coefficient b) is kept, and it
  // appears after S, so the result follows the position of the surviving entry.
  auto dd = dedup_unk_coes_rels({r1, s, r2});
  ASSERT_EQ(dd.size(), 2u);
  EXPECT_EQ(pr_unk_coes_rel(dd[0]), "S()");
  EXPECT_EQ(pr_unk_coes_rel(dd[1]), "R([b])");
}

}  // namespace
