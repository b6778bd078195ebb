// Invariants of inductive predicates.
//
// Every predicate definition gets, per kind of parameter (integers, pointers,
// all), a pure formula over those parameters that holds in every case of the
// definition: an "_inv" relation is inferred from one pure entailment per
// case and then strengthened while the entailments stay valid. The front end
// runs `update_view_invariant` once per program, before any command.
#pragma once

#include <cstdint>
#include <vector>

#include "core/cast/types.h"

namespace transform {

// Strengthening steps one invariant may take. Each step is proved valid, so
// the bound costs precision only; without it a predicate with no finite
// model (every body holds of its empty set of models) would be strengthened
// for ever, before the program's first command.
inline int64_t invariant_strengthen_limit = 32;

// The same definitions in the same order, each with `vd_invariant`
// recomputed (its `inv_user` kept); every other field unchanged.
std::vector<cast::view_defn> update_view_invariant(const std::vector<cast::view_defn>& vds);

// The arithmetic, pointer and combined invariants of the definition, each
// absent when none was found; `inv_user` copied.
cast::view_inv compute_view_invariant(const cast::view_defn& vd);

// rd's known body made stronger, one unit of one comparison at a time, as long
// as every entailment stays valid with the relation unfolded to it (at most
// `invariant_strengthen_limit` steps). rd itself when its body is not known.
cast::rel_defn strengthen_invariant(const cast::program& prog, const cast::rel_defn& rd,
                                    const std::vector<cast::pure_entail>& pents);

}  // namespace transform
