// Programs and goals for the tests of the matching and unfolding rules,
// written as source text: each `checkentail` of the text is one goal.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/cast/cast.h"
#include "core/globals.h"
#include "frontend/pipeline.h"
#include "proof/proof.h"

namespace spatial_fixture {

// Cells of one and two fields, integer cells, list segments whose inductive case needs
// x != y, trees, a three-case predicate and a list with a length.
inline const char* kDefs = R"(
data node { node next; };
data pair { node fst; node snd; };
data tree { tree left; tree right; };
data cnt { int val; };
pred ls(x, y) := emp & x = y \/ (exists u. x -> node{u} * ls(u, y) & x != y);
pred tr(x) := emp & x = null \/ (exists l, r. x -> tree{l, r} * tr(l) * tr(r));
pred cell(x) := x -> node{null};
pred three(x) := emp & x = null \/ x -> node{null} \/ (exists u. x -> node{u} * three(u));
pred inf(x) := (exists u. x -> node{u} * inf(u));
pred lsn(x, n) := emp & x = null & n = 0 \/ (exists u. x -> node{u} * lsn(u, n - 1) & n > 0);
)";

struct Loaded {
  cast::program prog;
  std::vector<cast::entailment> ents;
};

// The definitions above followed by `cmds`.
inline Loaded load(const std::string& cmds) {
  Loaded l;
  l.prog = pipeline::program_of_text("spatial.ss", std::string(kDefs) + cmds);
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

}  // namespace spatial_fixture
