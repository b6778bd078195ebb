// Goals and states for the tests of theorem application, generalisation and
// pruning, written as source text. Goals may be edited afterwards (mode,
// trace statistics, trace) to put a rule in the situation a test needs.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/cast/cast.h"
#include "core/globals.h"
#include "frontend/pipeline.h"
#include "proof/proof.h"
#include "prover/rules/rules.h"

namespace theorem_fixture {

// Singly linked cells, list segments built from the head (ls) and from the
// tail (lsr), lists of cells of length n (lsv) and of length at most k (lsb),
// and a lemma that turns a tail-built segment into a head-built one.
inline const char* const kProgram = R"(
data node { node next; };
data cell { int val; cell next; };
pred ls(x, y) := emp & x = y \/ (exists u. x -> node{u} * ls(u, y));
pred lsr(x, y) := emp & x = y \/ (exists u. lsr(x, u) * u -> node{y});
pred lsv(x, y, n) := emp & x = y & n = 0 \/ (exists u, m. x -> cell{m, u} * lsv(u, y, n - 1));
pred lsb(x, y, k) := emp & x = y & k >= 0 \/ (exists u, m. x -> cell{m, u} * lsb(u, y, k - 1));
pred pt(x) := x -> node{null};
lemma tail_to_head: lsr(x, y) |- ls(x, y);
)";

struct Fixture : ::testing::Test {
  void SetUp() override { globals::reset_settings(); }
  void TearDown() override { globals::reset_settings(); }

  // The program above followed by `extra` (commands, further lemmas).
  static cast::program program(const std::string& extra = "") {
    return pipeline::program_of_text("theorem_fixture.ss", std::string(kProgram) + extra);
  }

  // The goals of the program's entailment checks, in order.
  static std::vector<proof::goal> goals(const cast::program& prog,
                                        globals::proof_mode mode = globals::proof_mode::ProveEntail) {
    std::vector<proof::goal> out;
    for (const cast::command& c : prog.prog_commands)
      if (const auto* ce = std::get_if<cast::CheckEntail>(&c))
        out.push_back(proof::mk_goal(prog, ce->ent.ent_lhs, ce->ent.ent_rhs, mode));
    return out;
  }

  // The single entailment check `text` (without "checkentail" and ";").
  static proof::goal goal_of(const cast::program& prog, const std::string& text,
                             globals::proof_mode mode = globals::proof_mode::ProveEntail) {
    cast::program p = pipeline::program_of_text(
        "theorem_fixture_goal.ss", std::string(kProgram) + "checkentail " + text + ";\n");
    auto gs = goals(p, mode);
    EXPECT_EQ(gs.size(), 1u);
    // Re-made under `prog` so that the goal's statistics use its definitions.
    return proof::mk_goal(prog, gs.at(0)->lhs, gs.at(0)->rhs, mode);
  }

  static proof::goal edit(const proof::goal& g, const std::function<void(proof::goal_node&)>& f) {
    proof::goal_node n = *g;
    f(n);
    return std::make_shared<const proof::goal_node>(std::move(n));
  }
};

inline const proof::theorem& find_theorem(const proof::prover_state& ps, const std::string& name) {
  for (const proof::theorem& th : ps.theorems)
    if (th.name == name) return th;
  throw std::runtime_error("no theorem " + name);
}

inline std::string text(const cast::formula& f) {
  return cast::pr_formula(f);
}

// A trace item recording rule r as applied to g.
inline proof::trace_item item(const proof::goal& g, const proof::rule& r) {
  return proof::mk_trace_item(g, r);
}

}  // namespace theorem_fixture
