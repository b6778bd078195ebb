// Programs and goals for the tests of induction, hypotheses and case splits,
// written as source text: list segments, null-terminated lists, a
// length-indexed segment, an even-length segment made of two mutually
// recursive predicates, a non-recursive cell, and an eight-field cell for
// near matches with conflicting arguments.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "core/cast/cast.h"
#include "core/globals.h"
#include "frontend/pipeline.h"
#include "proof/proof.h"
#include "pure/puretp.h"

namespace induction_fixture {

inline const char* kDefs = R"(
data node { node next; };
data n8 { n8 f1; n8 f2; n8 f3; n8 f4; n8 f5; n8 f6; n8 f7; n8 f8; };
pred ls(x, y) := emp & x = y \/ (exists u. x -> node{u} * ls(u, y) & x != y);
pred list(x) := emp & x = null \/ (exists u. x -> node{u} * list(u));
pred lsn(x, y, n) := emp & x = y & n = 0 \/ (exists u. x -> node{u} * lsn(u, y, n - 1) & n > 0);
pred cell(x) := x -> node{null};
)";

// The settings a test changes, restored when it ends.
class SearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    globals::reset_settings();
    puretp::reset_cache();
  }
  void TearDown() override { globals::reset_settings(); }

  // The program of the definitions above and `extra`.
  cast::program program(const std::string& extra) {
    return pipeline::program_of_text("induction_test.ss", std::string(kDefs) + extra);
  }

  // The entailments of the program's checks, in order.
  static std::vector<cast::entailment> entailments(const cast::program& prog) {
    std::vector<cast::entailment> es;
    for (const cast::command& c : prog.prog_commands)
      if (const auto* ce = std::get_if<cast::CheckEntail>(&c)) es.push_back(ce->ent);
    return es;
  }

  // A goal for the `i`-th checked entailment of `prog`.
  static proof::goal goal_of(const cast::program& prog, size_t i = 0,
                             globals::proof_mode mode = globals::proof_mode::ProveEntail) {
    auto es = entailments(prog);
    EXPECT_LT(i, es.size());
    return proof::mk_goal(prog, es.at(i).ent_lhs, es.at(i).ent_rhs, mode);
  }

  static proof::goal with_node(const proof::goal& g,
                               const std::function<void(proof::goal_node&)>& change) {
    proof::goal_node n = *g;
    change(n);
    return std::make_shared<const proof::goal_node>(std::move(n));
  }
};

}  // namespace induction_fixture
