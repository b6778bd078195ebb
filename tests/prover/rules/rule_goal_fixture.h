// Goals for the rule tests, written as source text: the last entailment of
// the program (a checkentail, or an inferentail in its inference mode)
// becomes the goal, with a prover state of its own.
#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>

#include "core/cast/cast.h"
#include "frontend/pipeline.h"
#include "proof/proof.h"

namespace rule_goal_fixture {

// Linked cells, plus the relations the tests mention: P known, R and S unknown.
inline const std::string kDecls = R"(
data node { node next; };
pred P(a) := a > 0;
pred R(a) := ?;
pred S(a, b) := ?;
)";

struct TextGoal {
  cast::program prog;
  proof::goal g;
  proof::prover_state ps;
};

inline cast::entailment last_entailment(const cast::program& prog) {
  std::optional<cast::entailment> ent;
  for (const cast::command& c : prog.prog_commands) {
    if (const auto* ce = std::get_if<cast::CheckEntail>(&c)) ent = ce->ent;
    if (const auto* ie = std::get_if<cast::InferEntail>(&c)) ent = ie->ent;
  }
  if (!ent) throw std::runtime_error("no entailment in the test program");
  return *ent;
}

// `cmd` is one command, e.g. "checkentail x = 1 |- x > 0;".
inline TextGoal goal_of(const std::string& cmd, const std::string& decls = kDecls) {
  cast::program prog = pipeline::program_of_text("rule_test.ss", decls + cmd + "\n");
  cast::entailment ent = last_entailment(prog);
  proof::goal g = proof::mk_goal(prog, ent.ent_lhs, ent.ent_rhs, ent.ent_mode);
  proof::prover_state ps = proof::mk_prover_state(prog, g);
  return {prog, g, ps};
}

// The same goal with some fields changed (statistics are not recomputed).
template <class F>
proof::goal with(const proof::goal& g, F&& change) {
  proof::goal_node n = *g;
  change(n);
  return std::make_shared<const proof::goal_node>(std::move(n));
}

inline proof::rule_kind kind(const proof::rule& r) {
  return proof::kind_of(r);
}

inline globals::mvl status_of(const proof::derivation& d) {
  return std::get<proof::DrvStatus>(d.kind).status;
}

inline proof::goal only_subgoal(const proof::derivation& d) {
  const auto& gs = std::get<proof::DrvGoals>(d.kind).goals;
  if (gs.size() != 1) throw std::runtime_error("expected exactly one subgoal");
  return gs.front();
}

}  // namespace rule_goal_fixture
