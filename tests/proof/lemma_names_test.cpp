// Syntactic equivalence of relation definitions, lemma names of heap shapes,
// and the record of attempted lemma inferences.
#include "proof/lemma_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/cast/cast.h"
#include "core/globals_settings.h"
#include "proof/proof_fixture.h"

namespace {

using namespace proof_fixture;
using cast::rel_defn;

// This helper makes an expression of the integer variable named n.
cast::exp I(const std::string& n) {
  return ev(iv(n));
}
cast::pure_form lt(const cast::exp& a, const cast::exp& b) {
  return cast::mk_rel_lt(a, b);
}
cast::exp five() {
  return cast::mk_iconst(5);
}
// This helper builds the known definition name(p1, p2) := the conjunction of conjs.
rel_defn known(const std::string& name, const std::string& p1, const std::string& p2,
               std::vector<cast::pure_form> conjs) {
  return cast::mk_rel_defn(name, {iv(p1), iv(p2)}, cast::RelKnown{cast::mk_pconj(conjs)});
}

class RdefnEquiv : public ::testing::Test {
 protected:
  void SetUp() override { globals::reset_settings(); }
  // R(x, y) := x < y & y < 5
  rel_defn r_xy = known("R", "x", "y", {lt(I("x"), I("y")), lt(I("y"), five())});
  // R(a, b) := b < 5 & a < b
  rel_defn r_ab = known("R", "a", "b", {lt(I("b"), five()), lt(I("a"), I("b"))});
  // R(a, b) := a < b & a < b & b < 5
  rel_defn r_rep =
      known("R", "a", "b", {lt(I("a"), I("b")), lt(I("a"), I("b")), lt(I("b"), five())});
  // R(a, b) := a < b
  rel_defn r_one = cast::mk_rel_defn("R", {iv("a"), iv("b")}, cast::RelKnown{lt(I("a"), I("b"))});
  // S(x, y) := x < y & y < 5
  rel_defn s_xy = known("S", "x", "y", {lt(I("x"), I("y")), lt(I("y"), five())});
  // This is a relation with the same name and parameters whose body is unknown.
  rel_defn unk = cast::mk_rel_defn_unknown("R", {iv("x"), iv("y")});
};

// Equivalence maps the parameters positionally and then compares the conjuncts. Their order and
// any repeats do not matter, but a missing conjunct, an extra conjunct, or another relation name
// breaks it.
TEST_F(RdefnEquiv, SameConjunctsAfterRenaming) {
  EXPECT_TRUE(proof::check_equiv_rdefn(r_xy, r_ab)) << "conjuncts in another order";
  EXPECT_TRUE(proof::check_equiv_rdefn(r_ab, r_xy));
  EXPECT_TRUE(proof::check_equiv_rdefn(r_xy, r_rep)) << "a conjunct repeated";
  EXPECT_FALSE(proof::check_equiv_rdefn(r_xy, r_one)) << "a conjunct missing";
  EXPECT_FALSE(proof::check_equiv_rdefn(r_one, r_xy)) << "a conjunct extra";
  EXPECT_FALSE(proof::check_equiv_rdefn(r_xy, s_xy)) << "another relation";
  // Same meaning, other text: no arithmetic reasoning.
  rel_defn r_le = known(
      "R", "a", "b",
      {cast::mk_rel_le(cast::mk_bin_op(cast::bin_op::Add, I("a"), cast::mk_iconst(1)), I("b")),
       lt(I("b"), five())});
  // Over integers, a+1 <= b means a < b. The differing text alone still makes the two definitions
  // not equivalent.
  EXPECT_FALSE(proof::check_equiv_rdefn(r_xy, r_le));
}

// Parameters are swapped simultaneously: R(x, y) := x < y is not R(y, x) := x < y.
TEST_F(RdefnEquiv, ParameterRenamingIsPositional) {
  // r1 is R(x,y) := x<y.
  rel_defn r1 = cast::mk_rel_defn("R", {iv("x"), iv("y")}, cast::RelKnown{lt(I("x"), I("y"))});
  // r2 is R(y,x) := x<y. Renaming y to x and x to y at once makes its body y<x, which is not r1's
  // body.
  rel_defn r2 = cast::mk_rel_defn("R", {iv("y"), iv("x")}, cast::RelKnown{lt(I("x"), I("y"))});
  // r3 is R(y,x) := y<x. The same renaming gives x<y, which matches r1.
  rel_defn r3 = cast::mk_rel_defn("R", {iv("y"), iv("x")}, cast::RelKnown{lt(I("y"), I("x"))});
  EXPECT_FALSE(proof::check_equiv_rdefn(r1, r2));
  EXPECT_TRUE(proof::check_equiv_rdefn(r1, r3));
}

TEST_F(RdefnEquiv, UnknownBodiesAreNeverEquivalent) {
  // An unknown body is not equivalent even to itself.
  EXPECT_FALSE(proof::check_equiv_rdefn(unk, unk));
  // Because of that, deduplication keeps both copies.
  EXPECT_EQ(proof::dedup_rdefns({unk, unk}).size(), 2u);
  // For the same reason, the one-item lists do not match.
  EXPECT_FALSE(proof::check_equiv_rdefns({unk}, {unk}));
}

TEST_F(RdefnEquiv, DedupAndListEquivalence) {
  // r_ab and r_rep are dropped as equivalent to r_xy. The survivors keep their input order, with
  // the first of each group kept.
  auto kept = proof::dedup_rdefns({r_xy, s_xy, r_ab, r_one, r_rep});
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(cast::pr_rdefn(kept[0]), cast::pr_rdefn(r_xy)) << "the first is kept";
  EXPECT_EQ(cast::pr_rdefn(kept[1]), cast::pr_rdefn(s_xy));
  EXPECT_EQ(cast::pr_rdefn(kept[2]), cast::pr_rdefn(r_one));

  // Two empty lists are equivalent, and an empty list never matches a non-empty one.
  EXPECT_TRUE(proof::check_equiv_rdefns({}, {}));
  EXPECT_FALSE(proof::check_equiv_rdefns({}, {r_xy}));
  EXPECT_FALSE(proof::check_equiv_rdefns({r_xy}, {}));
  // Every item on each side has an equivalent on the other side, whatever the list lengths.
  EXPECT_TRUE(proof::check_equiv_rdefns({r_xy, r_rep}, {r_ab}));
  EXPECT_TRUE(proof::check_equiv_rdefns({r_xy, s_xy}, {s_xy, r_ab}));
  // s_xy has no equivalent in {r_ab, r_one}, so the lists differ.
  EXPECT_FALSE(proof::check_equiv_rdefns({r_xy, s_xy}, {r_ab, r_one}));

  // {r_ab, r_rep} matches {r_xy} and is dropped. The empty list differs from every other list and
  // is kept.
  auto lists = proof::dedup_rdefnss({{r_xy}, {r_one}, {r_ab, r_rep}, {}});
  ASSERT_EQ(lists.size(), 3u);
  EXPECT_EQ(cast::pr_rdefn(lists[0][0]), cast::pr_rdefn(r_xy));
  EXPECT_EQ(cast::pr_rdefn(lists[1][0]), cast::pr_rdefn(r_one));
  EXPECT_TRUE(lists[2].empty());

  // Results are compared by their definitions only; the first one stays.
  proof::infer_rdefn a{{r_xy}, cast::infer_solver{cast::Farkas{}}};
  proof::infer_rdefn b{{r_ab}, cast::infer_solver{cast::Iprover{}}};
  proof::infer_rdefn c{{s_xy}, cast::infer_solver{cast::Farkas{}}};
  // The solver plays no part in the comparison.
  EXPECT_TRUE(proof::check_equiv_infer_rdefn(a, b));
  auto results = proof::dedup_infer_rdefns({a, b, c});
  ASSERT_EQ(results.size(), 2u);
  // The surviving result carries a's Farkas solver, because a came first.
  EXPECT_EQ(cast::pr_infer_solver(results[0].solver), cast::pr_infer_solver(a.solver));
  EXPECT_EQ(cast::pr_rdefn(results[1].rdefns[0]), cast::pr_rdefn(s_xy));
}

// ---- lemma names -----------------------------------------------------------------

TEST(LemmaNames, NamesOfShapes) {
  // node makes a data atom x->node{y}.
  auto node = [](const std::string& x, const std::string& y) {
    return cast::mk_hatom_df(df(x, y));
  };
  // ls makes a list-view atom ls(x,y).
  auto ls = [](const std::string& x, const std::string& y) {
    return cast::mk_hatom_vf(vf("ls", {x, y}));
  };
  // With no atoms on either side, the name is "___entail___".
  EXPECT_EQ(proof::create_lemma_name_hatoms({}, {}), "___entail___");
  // Each atom adds "_" and its name, using "node" for data atoms. The names on each side are
  // sorted, and the sides are joined by "__entail__".
  EXPECT_EQ(proof::create_lemma_name_hatoms({node("x", "y"), ls("y", "z")}, {ls("x", "z")}),
            "_ls_node__entail__ls_");
  EXPECT_EQ(proof::create_lemma_name_hatoms({ls("a", "b"), ls("b", "c")}, {}), "_ls_ls__entail___");
  // Byte order: capitals before lower case, "10" before "9".
  auto pred = [](const std::string& n) { return cast::mk_hatom_vf(vf(n, {"x"})); };
  // Bytewise sorting orders "Q", "p10", "p9", which gives "_Q_p10_p9_".
  EXPECT_EQ(proof::create_lemma_name_hatoms({pred("p9"), pred("p10"), pred("Q")}, {pred("a")}),
            "_Q_p10_p9__entail__a_");

  // Same names in another order and with other arguments: same name.
  proof::lemma_shape s1{{ls("x", "y"), node("y", "z")}, {ls("x", "z")}};
  proof::lemma_shape s2{{node("a", "b"), ls("c", "a")}, {ls("u", "v")}};
  proof::lemma_shape s3{{node("a", "b")}, {ls("u", "v")}};
  EXPECT_TRUE(proof::check_equiv_lemma_template_hatoms(s1, s2));
  // s3 has no ls on the left, so its shape differs from s1.
  EXPECT_FALSE(proof::check_equiv_lemma_template_hatoms(s1, s3));

  formula f1 = heap({df("x", "y")}, {vf("ls", {"y", "z"})});
  formula f2 = heap({}, {vf("ls", {"x", "z"})});
  // The formula version names the same shape as the atom version.
  EXPECT_EQ(proof::create_lemma_name(f1, f2), "_ls_node__entail__ls_");
}

TEST(LemmaNames, AttemptsAreRecordedOnce) {
  // A default state has no recorded attempts.
  proof::prover_state ps{};
  formula f1 = heap({df("x", "y")}, {vf("ls", {"y", "z"})});
  formula f2 = heap({}, {vf("ls", {"x", "z"})});
  formula f3 = heap({df("a", "b")}, {vf("ls", {"b", "c"})});
  EXPECT_FALSE(proof::check_attempt_inferring_lemma(ps, f1, f2));
  proof::update_attempt_inferring_lemma(ps, f1, f2);
  EXPECT_TRUE(proof::check_attempt_inferring_lemma(ps, f1, f2));
  // f3 has f1's shape, so it counts as already attempted.
  EXPECT_TRUE(proof::check_attempt_inferring_lemma(ps, f3, f2)) << "same shape";
  // Swapping the sides gives another name, which has not been attempted.
  EXPECT_FALSE(proof::check_attempt_inferring_lemma(ps, f2, f1));
  // f3 and f2 share the recorded name, so this update adds nothing new.
  proof::update_attempt_inferring_lemma(ps, f3, f2);
  proof::update_attempt_inferring_lemma_hatoms(ps, {}, {});
  // Each name is recorded once, in the order it was first added.
  EXPECT_EQ(ps.attempted_lemmas,
            (std::vector<std::string>{"_ls_node__entail__ls_", "___entail___"}));
  EXPECT_TRUE(proof::check_attempt_inferring_lemma_hatoms(ps, {}, {}));
}

}  // namespace
