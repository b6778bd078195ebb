// The check that a proof's induction is well-founded, on proofs built by hand:
// goals whose predicate instances carry the tags the search gives them, and
// hypothesis or lemma applications that point back to the goal they stand
// for. A cycle must shrink an instance (an unfolded one matched where its
// ancestor stood); a cycle through an instance kept as it was, or through one
// a lemma built afresh, proves nothing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "prover/induction/induction.h"
#include "prover/program_fixture.h"

namespace {

using program_fixture::induction_tests::SearchTest;
using proof::proof_tree_core;

class WellFounded : public SearchTest {
 protected:
  cast::program prog = program("");

  // ls(a, b) with the given tag, unfolded from `from` (none when null).
  static cast::view_form inst(const std::string& a, const std::string& b, int64_t tag,
                              const cast::view_form& from = nullptr) {
    auto vf = cast::mk_view_form(
        "ls", {cast::mk_exp_var(cast::mk_var(a, globals::typ_data("node"))),
               cast::mk_exp_var(cast::mk_var(b, globals::typ_data("node")))});
    auto n = std::make_shared<cast::view_form_node>(*vf);
    n->tag = tag;
    n->unfolded_from = from;
    return n;
  }

  proof::goal goal(const std::vector<cast::view_form>& vfs) {
    cast::formula lhs =
        cast::mk_fbase(cast::mk_hform({}, vfs, globals::no_pos()), cast::mk_true(globals::no_pos()));
    cast::formula rhs = cast::mk_fbase(cast::mk_hform({}, {inst("x", "z", 0)}, globals::no_pos()),
                                       cast::mk_true(globals::no_pos()));
    return proof::mk_goal(prog, lhs, rhs, globals::proof_mode::ProveEntail);
  }

  static proof_tree_core node(const proof::goal& g, proof::rule_node::variant_t r,
                              std::vector<proof_tree_core> children = {}) {
    return proof::mk_proof_tree_core(g, std::make_shared<const proof::rule_node>(
                                            proof::rule_node{std::move(r)}),
                                     children, {}, {});
  }
  static proof_tree_core induction(const proof::goal& g, std::vector<proof_tree_core> children) {
    proof::rule_induction r{};
    r.goal_id = g->id;
    return node(g, r, std::move(children));
  }
  // An application of the hypothesis of `target` at `g`, matched as given
  // (the hypothesis's instance, the goal's).
  proof_tree_core hypo(const proof::goal& g, const proof::goal& target,
                       proof::matched_tags matched) {
    proof::rule_hypothesis r{};
    r.hypothesis.hypothesis_id = target->id;
    r.matched = std::move(matched);
    return node(g, r, {closed(goal({}))});
  }
  proof_tree_core closed(const proof::goal& g) {
    return node(g, proof::rule_pure_entail{cast::mk_true(globals::no_pos()),
                                           cast::mk_true(globals::no_pos()),
                                           globals::mvl::MvlTrue});
  }
};

TEST_F(WellFounded, ACycleThroughAnUnfoldedInstanceIsAProof) {
  // ls(x, y) * ls(y, z): the first instance unfolded, the hypothesis applied
  // to what it gave and to the untouched second instance.
  cast::view_form a = inst("x", "y", 101);
  cast::view_form b = inst("y", "z", 102);
  proof::goal k = goal({a, b});
  proof::goal base = goal({b});
  proof::goal step = goal({inst("u", "y", 103, a), b});
  proof_tree_core root =
      induction(k, {closed(base), hypo(step, k, {{101, 103}, {102, 102}})});
  EXPECT_TRUE(induction::check_well_founded(root));
}

TEST_F(WellFounded, ACycleThatShrinksNothingIsNoProof) {
  cast::view_form a = inst("x", "y", 201);
  proof::goal k = goal({a});
  struct shape {
    const char* name;
    proof::matched_tags matched;
    std::vector<cast::view_form> at_bud;
  };
  const std::vector<shape> shapes = {
      // The hypothesis applied to the very instance it was made for.
      {"the same instance", {{201, 201}}, {a}},
      // To an instance a lemma folded afresh: no relation to the first.
      {"a folded instance", {{201, 203}}, {inst("x", "y", 203)}},
      // To an unfolding of an instance other than the one matched.
      {"an unrelated instance", {{201, 205}}, {inst("v", "y", 205, inst("q", "r", 204))}},
  };
  for (const shape& s : shapes) {
    proof::goal bud = goal(s.at_bud);
    proof_tree_core root = induction(k, {hypo(bud, k, s.matched)});
    EXPECT_FALSE(induction::check_well_founded(root)) << s.name;
  }
}

TEST_F(WellFounded, AHypothesisOfAGoalOutsideEveryProofIsNoProof) {
  cast::view_form a = inst("x", "y", 301);
  proof::goal k = goal({a});
  proof::goal elsewhere = goal({inst("p", "q", 302)});
  proof::goal bud = goal({inst("u", "y", 303, a)});
  proof_tree_core root = induction(k, {hypo(bud, elsewhere, {{302, 303}})});
  EXPECT_FALSE(induction::check_well_founded(root));
}

TEST_F(WellFounded, EveryPathThroughSeveralCyclesMustShrinkAThread) {
  // An outer induction on a, an inner one on b below it. The inner bud
  // shrinks b; the outer bud shrinks a. Composed, every cycle shrinks a or
  // b: a proof.
  cast::view_form a = inst("x", "y", 401);
  cast::view_form b = inst("y", "z", 402);
  proof::goal outer = goal({a, b});
  cast::view_form a1 = inst("u", "y", 403, a);
  proof::goal inner = goal({a1, b});
  cast::view_form b1 = inst("v", "z", 404, b);
  proof::goal inner_bud = goal({a1, b1});
  proof::goal outer_bud = goal({a1, b});
  proof_tree_core good = induction(
      outer, {induction(inner, {hypo(inner_bud, inner, {{403, 403}, {402, 404}}),
                                hypo(outer_bud, outer, {{401, 403}, {402, 402}})})});
  EXPECT_TRUE(induction::check_well_founded(good));

  // Two applications of one hypothesis, each shrinking one instance while
  // matching the other to an instance built afresh: each cycle alone
  // shrinks, but a path taking them in turn shrinks no thread for good.
  proof::goal first = goal({inst("u", "y", 405, a), inst("p", "q", 406)});
  proof::goal second = goal({inst("r", "s", 407), inst("v", "z", 408, b)});
  proof_tree_core bad = induction(outer, {hypo(first, outer, {{401, 405}, {402, 406}}),
                                          hypo(second, outer, {{401, 407}, {402, 408}})});
  EXPECT_FALSE(induction::check_well_founded(bad));
}

TEST_F(WellFounded, ALemmaProvedInTheSearchIsFollowedThroughItsProof) {
  // ent_n is the goal n, proved by induction with its own hypothesis. Used
  // at the root on an instance, it is an edge to n; n's proof is a proof.
  cast::view_form a = inst("x", "y", 501);
  proof::goal n = goal({a});
  proof_tree_core n_proof =
      induction(n, {closed(goal({})), hypo(goal({inst("u", "y", 502, a)}), n, {{501, 502}})});
  proof::theorem th{};
  th.name = "ent_" + std::to_string(n->id);
  th.proof = n_proof;
  proof::rule_theorem use{};
  use.theorem = th;
  use.left = true;
  use.matched = {{501, 601}};
  proof::goal root_goal = goal({inst("p", "q", 601)});
  EXPECT_TRUE(induction::check_well_founded(node(root_goal, use, {closed(goal({}))})));

  // A lemma whose proof leans on the hypothesis of a goal that was never
  // proved proves nothing.
  proof::goal never = goal({inst("s", "t", 701)});
  proof_tree_core leaning = induction(
      n, {hypo(goal({inst("u", "y", 702, a)}), never, {{701, 702}})});
  th.proof = leaning;
  use.theorem = th;
  EXPECT_FALSE(induction::check_well_founded(node(root_goal, use, {closed(goal({}))})));
  EXPECT_EQ(induction::open_hypotheses(leaning), std::vector<int64_t>{never->id});
}

}  // namespace
