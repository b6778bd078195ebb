// Programs and goals for the tests of the matching and unfolding rules,
// written as source text: each `checkentail` of the text is one goal.
#pragma once

#include <string>
#include <vector>

#include "core/cast/cast.h"
#include "core/globals.h"
#include "proof/proof.h"
#include "prover/program_fixture.h"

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

using program_fixture::goal_of;
using program_fixture::Loaded;
using program_fixture::with;

// The definitions above followed by `cmds`.
inline Loaded load(const std::string& cmds) {
  return program_fixture::load_text("spatial.ss", std::string(kDefs) + cmds);
}

}  // namespace spatial_fixture
