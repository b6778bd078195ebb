// Heap unification: the ways of pairing the heap atoms of a source formula
// with those of a target formula, and the bindings of source variables that
// make the paired atoms equal. Only source variables that are not free in
// the target are bound; a binding that contradicts an accepted one is kept
// as a conflict for failure analysis.
//
// Enumeration limit: the alternatives come from reordering the argument
// pairs of two atoms (pairs whose source expressions print the same are
// tried in every order) and from trying every partner atom of the same kind,
// so they grow factorially with repeated arguments and with the number of
// atoms of one predicate. One unification (a call of unify_heap,
// unify_hatoms or unify_hatom from outside this module) enumerates at most
// `max_orderings` orderings of argument pairs, summed over all the atom
// pairs it tries; every atom pair tried takes at least one. Below the limit
// the result is exactly the full enumeration, in its order; at the limit the
// enumeration stops where it is, the result is what was found until then,
// and proof::command_counters::capped_enumerations counts the unification.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/cast/types.h"
#include "core/cast/vars.h"
#include "core/globals.h"
#include "proof/unification.h"

namespace unify {

// Orderings of argument pairs that one unification may enumerate (at least
// 1; a smaller value is taken as 1). The default is 8!, the orderings of
// eight pairs with the same source.
inline int64_t max_orderings = 40320;

// A partial unification.
struct usubst {
  cast::vars critical_vars;  // never given a conflicting binding
  cast::subst correct_ssts;
  cast::subst conflict_ssts;
};

using atom_pair = std::pair<cast::heap_atom, cast::heap_atom>;

usubst mk_usubst(const cast::vars& critical = {}, const cast::subst& correct = {},
                 const cast::subst& conflict = {});
// The usubst's bindings with the pairs and the residue; the critical
// variables are dropped.
unification mk_unification(const usubst& u, const std::vector<atom_pair>& pairs,
                           const std::vector<cast::heap_atom>& residue);

// `without_inductive_vars`: the strategy switch that lets two instances of a
// predicate unify on their inductive arguments like on the others. A search
// passes its check's; a command outside any check passes the settings'.
//
// The source's heap atoms matched against the target's: the conflict-free
// unifications when there is one, else those with at most one conflicting
// binding per variable. Empty when either formula is quantified.
std::vector<unification> unify_heap(const cast::program& prog, const cast::formula& source,
                                    const cast::formula& target, bool without_inductive_vars);
std::vector<unification> get_unf_success(const std::vector<unification>& unfs);
std::vector<unification> get_unf_failure(const std::vector<unification>& unfs);
// Every source atom paired with a distinct target atom of the same kind and
// name, in every way; unpaired target atoms are the residue. `pairs` are the
// pairs made so far (newest first).
std::vector<unification> unify_hatoms(const cast::program& prog,
                                      const std::vector<cast::heap_atom>& sources,
                                      const std::vector<cast::heap_atom>& targets,
                                      const std::vector<atom_pair>& pairs,
                                      const cast::vars& bindable, const usubst& u,
                                      bool without_inductive_vars);
std::vector<usubst> unify_hatom(const cast::program& prog, const cast::heap_atom& a1,
                                const cast::heap_atom& a2, const cast::vars& bindable,
                                const usubst& u, bool without_inductive_vars);
std::vector<usubst> unify_exp(const cast::exp& e1, const cast::exp& e2, const cast::vars& bindable,
                              const usubst& u);
// Linear term against linear term; only bindable variables not yet bound
// are solved for. Throws globals::InvalidArgument when a coefficient or constant would
// overflow.
std::vector<usubst> unify_lterm(const cast::lterm& lt1, const cast::lterm& lt2,
                                const cast::vars& bindable, const usubst& u);
std::vector<usubst> unify_var(const globals::var& v, const cast::exp& e, const cast::vars& bindable,
                              const usubst& u);
// Whether the target's pure part implies the source's (with the correct
// bindings applied) for a conflict-free unification. The mode and the
// program are not read.
bool unify_pure(globals::proof_mode mode, const cast::program& prog, const cast::formula& source,
                const cast::formula& target, const unification& w);
// Whether the source atoms, under the correct bindings, are the target atoms
// they were paired with: argument by argument equal after simplification, or
// equal by what `facts` (the target's pure knowledge) implies. The search's
// soundness rests on this, not on how the bindings were found: a hypothesis
// or lemma is applied only to atoms that are its instance.
bool fits(const unification& w, const cast::pure_form& facts);
// Two unifications are the same when their correct bindings and their
// conflicting bindings agree as sorted lists; of each group the last stays,
// at its own position.
std::vector<unification> dedup_unfs(const std::vector<unification>& unfs);

std::string pr_usubst(const usubst& u);
std::string pr_unf(const unification& u);
std::string pr_usubsts(const std::vector<usubst>& us);
std::string pr_unfs(const std::vector<unification>& us);

}  // namespace unify
