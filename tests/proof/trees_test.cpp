// Priorities, derivations, proof trees, cores and their walks.
#include <gtest/gtest.h>

#include "proof/proof.h"
#include "proof/proof_fixture.h"

namespace {

using namespace proof_fixture;
using proof::priority;

TEST(Priorities, NegationSwapsHighAndLow) {
  // Negating twice gives back every priority, so neg_prio is its own inverse.
  for (priority p : {priority::PrioHigh, priority::PrioLow, priority::PrioEqual})
    EXPECT_EQ(proof::neg_prio(proof::neg_prio(p)), p);
  EXPECT_EQ(proof::neg_prio(priority::PrioHigh), priority::PrioLow);
  EXPECT_EQ(proof::neg_prio(priority::PrioEqual), priority::PrioEqual);
}

// The fixture goal is x->node{y} |- x->node{y}; pure is a PureEntail rule with true on both sides,
// and star is a StarData rule pairing the first points-to split of each side.
class TreesTest : public ::testing::Test {
 protected:
  void SetUp() override { globals::reset_settings(); }
  cast::program prog = mk_prog();
  proof::goal g = proof::mk_goal(prog, heap({df("x", "y")}), heap({df("x", "y")}));
  proof::rule pure = proof::mk_rule(proof::mk_rule_pure_entail(
      cast::mk_bconst(true), cast::mk_bconst(true), globals::mvl::MvlTrue));
  proof::rule star = proof::mk_rule(
      proof::mk_rule_star_data(g, g->lhs_stats->data_splits()[0], g->rhs_stats->data_splits()[0]));
};

TEST_F(TreesTest, DerivationsAndTrees) {
  // A backjump derivation records the target id 5 and the goals passed to it.
  auto d = proof::mk_derivation_backjump(5, star, g, {g});
  auto* bj = std::get_if<proof::DrvBackjump>(&d.kind);
  ASSERT_NE(bj, nullptr);
  EXPECT_EQ(bj->target, 5);
  EXPECT_EQ(bj->goals.size(), 1u);
  // An infer derivation is a DrvStatus carrying MvlInfer.
  EXPECT_EQ(std::get<proof::DrvStatus>(proof::mk_derivation_infer(pure, g).kind).status,
            globals::mvl::MvlInfer);

  // A fresh search tree starts Unknown, credited to the Human heuristic, with no sub-trees.
  auto t = proof::mk_ptree_search_unkn(g);
  const auto& s = std::get<proof::PtSearch>(t->v);
  EXPECT_TRUE(std::holds_alternative<proof::PtUnknown>(s.status));
  EXPECT_EQ(s.heur, proof::heuristic_source::Human);
  EXPECT_TRUE(s.sub_trees.empty());
}

TEST_F(TreesTest, CoreStatistics) {
  // A core without children has height 1 and size 1 but width 0, since width counts the children
  // of a node. With a PureEntail rule no StarData, StarView or ExclMid rule is counted.
  auto leaf = proof::mk_proof_tree_core(g, pure, {});
  const auto& ls = leaf->stats;
  EXPECT_EQ(ls.num_rule_star_data + ls.num_rule_star_view + ls.num_rule_excl_mid, 0);
  EXPECT_EQ(ls.proof_tree_width, 0);
  EXPECT_EQ(ls.proof_tree_height, 1);
  EXPECT_EQ(ls.proof_tree_size, 1);
  EXPECT_FALSE(leaf->core_backjump.has_value());

  auto star_leaf = proof::mk_proof_tree_core(g, star, {});
  // The StarData count covers the root and star_leaf but not the PureEntail leaves, giving 2.
  // Three children give width 3, the longest path is 2 nodes, and the size is the root plus 3
  // nodes, 4 in all.
  auto three = proof::mk_proof_tree_core(g, star, {leaf, star_leaf, leaf});
  EXPECT_EQ(three->stats.num_rule_star_data, 2);
  EXPECT_EQ(three->stats.proof_tree_width, 3);
  EXPECT_EQ(three->stats.proof_tree_height, 2);
  EXPECT_EQ(three->stats.proof_tree_size, 4);

  // width is the widest node anywhere; height the longest path
  auto top = proof::mk_proof_tree_core(g, pure, {three});
  // The new root has one child, but width stays 3 from the widest node below. Height and size each
  // grow by one, and a PureEntail root adds nothing to the StarData count.
  EXPECT_EQ(top->stats.proof_tree_width, 3);
  EXPECT_EQ(top->stats.proof_tree_height, 3);
  EXPECT_EQ(top->stats.proof_tree_size, 5);
  EXPECT_EQ(top->stats.num_rule_star_data, 2);
}

TEST_F(TreesTest, WalksOverCores) {
  auto leaf = proof::mk_proof_tree_core(g, pure, {});
  auto star_leaf = proof::mk_proof_tree_core(g, star, {});
  auto root = proof::mk_proof_tree_core(g, star, {leaf, star_leaf});

  std::string seen;
  // The goal callback is left unset here, so only the goal and rule callbacks record anything.
  proof::ptcore_visitor v{nullptr, [&](const proof::goal&) { seen += "g"; },
                          [&](const proof::rule& r) {
                            seen += proof::kind_of(r) == proof::rule_kind::StarData ? "S" : "P";
                          }};
  // Walking root(star), leaf(pure) and star_leaf(star) prints each core's rule and then its goal
  // before moving on to its children in order.
  proof::iter_ptcore(v, root);
  EXPECT_EQ(seen, "SgPgSg") << "rule, then goal, then the sub-cores in order";

  seen.clear();
  // A visit_core that returns true for a core ends the walk at that core, so the root's own rule
  // and goal are never reached.
  v.visit_core = [&](const proof::proof_tree_core& c) { return c == root; };
  proof::iter_ptcore(v, root);
  EXPECT_EQ(seen, "") << "an answer at the root visits nothing else";

  // count StarData rules, but stop below a core whose rule is PureEntail
  proof::ptcore_fold_visitor<int> f{
      [](const int& acc, const proof::proof_tree_core& c) -> std::optional<int> {
        // Returning a value for a core replaces the accumulator and stops descent into that core,
        // so a PureEntail core's own rule is never folded.
        if (proof::kind_of(c->rule) == proof::rule_kind::PureEntail) return acc + 100;
        return std::nullopt;
      },
      nullptr,
      [](const int& acc, const proof::rule& r) -> std::optional<int> {
        // An unset goal callback adds nothing, and rules that are not StarData return nullopt and
        // leave the accumulator as it is.
        if (proof::kind_of(r) == proof::rule_kind::StarData) return acc + 1;
        return std::nullopt;
      }};
  // Root core gives nullopt, and its StarData rule makes 1; the leaf core is PureEntail and jumps
  // to 101 without descent; star_leaf's rule adds 1, giving 102.
  EXPECT_EQ(proof::fold_ptcore(f, 0, root), 102);
}

}  // namespace
