// Profiles of a goal and of a rule application: the whole description of a
// goal that the learning script sees, and the nodes of the proof profiles
// and negative examples written to train it. Also the numbering of meta
// rules and the codes of heap positions that the script, the query files and
// the profile files share.
//
// Every function reads the goal, the rule and the program's predicate
// definitions and changes nothing.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/cast/types.h"
#include "core/lib.h"
#include "proof/types.h"

namespace learner {

using proof::heap_pos;
using proof::meta_rule;

// The fixed numbering of meta rules, in this order. GenLeft, Normalize and
// Axiom are not listed and number -1 like MrUnknown.
extern const std::vector<std::pair<meta_rule, int64_t>> meta_rule_ids;

// -1 when the meta rule is not listed.
int64_t get_mrule_id(meta_rule m);
// MrUnknown when no pair carries the number.
meta_rule get_mrule_from_id(int64_t id);

// HpHead 1, HpTail 2, HpHdtl 3, HpUnkn 0.
int64_t encode_heap_pos(heap_pos p);
// 1, 2, 3 give HpHead, HpTail, HpHdtl; every other number HpUnkn.
heap_pos decode_heap_pos(int64_t n);

// The 33 features of a goal, each a ratio (never reduced; the denominator
// may be 0) under its feature name, in their fixed order.
using goal_profile = std::vector<std::pair<std::string, lib::mvalue>>;

struct rule_profile {
  meta_rule mrule;
  heap_pos lhs_pos;  // of the atom the rule works on in the left side
  heap_pos rhs_pos;
};

goal_profile mk_goal_profile(const cast::program& prog, const proof::goal& g);
// "<profile>\n" one line per feature "\n</profile>", no final line break.
std::string dump_goal_profile(const cast::program& prog, const proof::goal& g);

// The program is not read.
rule_profile mk_rule_profile(const cast::program& prog, const proof::goal& g, const proof::rule& r);
// "<rprofile>\n" rule_id, heap_left, heap_right "\n</rprofile>".
std::string dump_rule_profile(const cast::program& prog, const proof::goal& g,
                              const proof::rule& r);

}  // namespace learner
