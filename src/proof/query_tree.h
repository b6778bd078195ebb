// Questions about proof trees, rules and the prover state: the status and
// validity of a tree, its back-jump mark, who chose a rule or a node (the
// built-in heuristics or the learner), the heap positions a rule works on,
// whether a proof is inductive, which theorems a proof used, and the restart
// of a prover state's clock.
#pragma once

#include <utility>
#include <vector>

#include "core/globals.h"
#include "proof/types.h"

namespace proof {

const ptree_status& get_ptree_status(const proof_tree& pt);
// The core a PtValid or PtInfer status carries; null for the others.
proof_tree_core core_of_status(const ptree_status& st);
// MvlTrue, MvlFalse, MvlUnkn, MvlInfer for PtValid, PtInvalid, PtUnknown,
// PtInfer.
globals::mvl get_ptree_validity(const proof_tree& pt);
bool is_valid_ptree(const proof_tree& pt);
// A PtValid or PtInfer status gets its core's back-jump mark set to `bj`;
// other statuses stay as they are.
proof_tree update_ptree_backjump(const proof_tree& pt, const std::pair<int64_t, rule>& bj);

heuristic_source get_ptree_heur(const proof_tree& pt);
// Human for the kinds without a heuristic source.
heuristic_source get_rule_heur(const rule& r);
// Kinds without a heuristic source come back unchanged.
rule update_rule_heur(heuristic_source h, const rule& r);
heuristic_source get_rules_heur(const std::vector<rule>& rs);
heuristic_source combine_heurs(const std::vector<heuristic_source>& hs);

// (left position, right position) of the atoms the rule works on, in the
// goal's sides; HpUnkn where the kind works on no atom of that side.
std::pair<heap_pos, heap_pos> get_rule_heap_pos(const std::vector<cast::view_defn>& vds,
                                              const goal& g, const rule& r);

// A valid or inferred proof that rests on an induction hypothesis or on a
// synthesised lemma.
bool check_good_inductive_ptree(const proof_tree& pt);
bool is_induction_ptc(const proof_tree_core& c);

// Theorems applied in a valid proof, one per name.
std::vector<theorem> collect_used_theorems(const proof_tree& pt);
// The Theorem applications of the core and below it, each put in front of
// `acc`, the core before its sub-cores.
std::vector<theorem> collect(std::vector<theorem> acc, const proof_tree_core& c);

// Gives the next search attempt a time limit of t seconds from now.
void reset_pstate_timeout(prover_state& ps, double t);

}  // namespace proof
