// Programs for the lemma-synthesis tests, written as source text: each
// `checkentail` of the text is one goal.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/cast/cast.h"
#include "core/globals.h"
#include "frontend/pipeline.h"
#include "proof/proof.h"

namespace lemma_fixture {

// Singly linked lists from the head and from the tail, a list with a length,
// trees, and a predicate over a structure no other predicate uses.
inline const char* kDefs = R"(
data node { node next; };
data tree { tree left; tree right; };
data other { other nxt; };
pred ls(x, y) := emp & x = y \/ (exists u. x -> node{u} * ls(u, y) & x != y);
pred lsr(x, y) := emp & x = y \/ (exists u. lsr(x, u) * u -> node{y} & x != y);
pred tr(x) := emp & x = null \/ (exists l, r. x -> tree{l, r} * tr(l) * tr(r));
pred oth(x) := emp & x = null \/ (exists u. x -> other{u} * oth(u));
)";

struct Loaded {
  cast::program prog;
  std::vector<cast::entailment> ents;
};

inline Loaded load(const std::string& cmds, const char* defs = kDefs) {
  Loaded l;
  l.prog = pipeline::program_of_text("lemma.ss", std::string(defs) + cmds);
  for (const cast::command& c : l.prog.prog_commands)
    if (const auto* ce = std::get_if<cast::CheckEntail>(&c)) l.ents.push_back(ce->ent);
  return l;
}

inline proof::goal goal_of(const Loaded& l, size_t i,
                           globals::proof_mode m = globals::proof_mode::ProveEntail) {
  return proof::mk_goal(l.prog, l.ents.at(i).ent_lhs, l.ents.at(i).ent_rhs, m);
}

template <class F>
proof::goal with(const proof::goal& g, F&& change) {
  proof::goal_node n = *g;
  change(n);
  return std::make_shared<const proof::goal_node>(std::move(n));
}

}  // namespace lemma_fixture
