// Recognising candidates that differ only in names or in the order of
// conjuncts: syntactic equivalence and de-duplication of relation
// definitions and of relation-inference results; the name of a lemma shape;
// and the record, kept in the prover state, of the shapes for which a lemma
// was already inferred, so that none is tried twice.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/cast/types.h"
#include "proof/types.h"

namespace proof {

// ---- relation definitions --------------------------------------------------------

// Same name, both bodies known, and, after renaming d1's parameters to d2's,
// the same set of conjuncts (syntactically; no solver is asked). Unknown and
// template bodies are never equivalent, not even to themselves.
bool check_equiv_rdefn(const cast::rel_defn& d1, const cast::rel_defn& d2);
// Later definitions equivalent to an earlier kept one are dropped.
std::vector<cast::rel_defn> dedup_rdefns(const std::vector<cast::rel_defn>& ds);
bool check_equiv_rdefns(const std::vector<cast::rel_defn>& ds1,
                        const std::vector<cast::rel_defn>& ds2);
// The solvers are not compared.
bool check_equiv_infer_rdefn(const infer_rdefn& r1, const infer_rdefn& r2);
std::vector<std::vector<cast::rel_defn>> dedup_rdefnss(
    const std::vector<std::vector<cast::rel_defn>>& dss);
std::vector<infer_rdefn> dedup_infer_rdefns(const std::vector<infer_rdefn>& rs);

// ---- lemma names ---------------------------------------------------------------------

// The heap atoms of a lemma's left and right sides.
using lemma_shape = std::pair<std::vector<cast::heap_atom>, std::vector<cast::heap_atom>>;

// "_" <left names> "__entail__" <right names> "_", each side's data and
// predicate names sorted and joined by "_": shapes with the same multisets of
// names share a name, whatever the arguments.
std::string create_lemma_name_hatoms(const std::vector<cast::heap_atom>& l,
                                     const std::vector<cast::heap_atom>& r);
std::string create_lemma_name(const cast::formula& f1, const cast::formula& f2);
bool check_equiv_lemma_template_hatoms(const lemma_shape& s1, const lemma_shape& s2);

// ---- lemma-inference attempts -----------------------------------------------------------

// Records the shape's name in ps.attempted_lemmas unless already there.
void update_attempt_inferring_lemma_hatoms(prover_state& ps, const std::vector<cast::heap_atom>& l,
                                           const std::vector<cast::heap_atom>& r);
void update_attempt_inferring_lemma(prover_state& ps, const cast::formula& f1,
                                    const cast::formula& f2);
bool check_attempt_inferring_lemma_hatoms(const prover_state& ps,
                                          const std::vector<cast::heap_atom>& l,
                                          const std::vector<cast::heap_atom>& r);
bool check_attempt_inferring_lemma(const prover_state& ps, const cast::formula& f1,
                                   const cast::formula& f2);

}  // namespace proof
