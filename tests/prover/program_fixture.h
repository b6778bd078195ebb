// Programs written as source text for the prover's tests: each `checkentail`
// of the text is one goal, and goals are copied with some fields changed.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/cast/cast.h"
#include "core/globals.h"
#include "frontend/pipeline.h"
#include "proof/proof.h"

namespace program_fixture {

struct Loaded {
  cast::program prog;
  std::vector<cast::entailment> ents;
};

inline Loaded load_text(const std::string& file_name, const std::string& text) {
  Loaded l;
  l.prog = pipeline::program_of_text(file_name, text);
  for (const cast::command& c : l.prog.prog_commands)
    if (const auto* ce = std::get_if<cast::CheckEntail>(&c)) l.ents.push_back(ce->ent);
  return l;
}

inline proof::goal goal_of(const Loaded& l, size_t i,
                           globals::proof_mode m = globals::proof_mode::ProveEntail) {
  return proof::mk_goal(l.prog, l.ents.at(i).ent_lhs, l.ents.at(i).ent_rhs, m);
}

// A copy of the goal with some fields changed.
template <class F>
proof::goal with(const proof::goal& g, F&& change) {
  proof::goal_node n = *g;
  change(n);
  return std::make_shared<const proof::goal_node>(std::move(n));
}

}  // namespace program_fixture
