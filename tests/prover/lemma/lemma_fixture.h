// Programs for the lemma-synthesis tests, written as source text: each
// `checkentail` of the text is one goal.
#pragma once

#include <string>
#include <vector>

#include "core/cast/cast.h"
#include "core/globals.h"
#include "proof/proof.h"
#include "prover/program_fixture.h"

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

using program_fixture::goal_of;
using program_fixture::Loaded;
using program_fixture::with;

inline Loaded load(const std::string& cmds, const char* defs = kDefs) {
  return program_fixture::load_text("lemma.ss", std::string(defs) + cmds);
}

}  // namespace lemma_fixture
