// Results that a search carries up its call chain, and the module's timers.
//
// The comparators, rule choosers, lemma synthesis and the proof of one goal
// leave early by throwing one of these values; the caller that started the
// work catches it and takes the value out. They are control flow, not
// errors, so none derives from globals::SystemError and a handler of "any
// failure" never swallows them.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/cast/types.h"
#include "proof/types.h"

namespace proof {

struct EPrio {
  priority prio;
  std::string msg;  // the criterion that decided, for debugging only
};
struct ERules {
  std::vector<rule> rules;  // empty: the chooser found no rule of its kind
};
struct EPtree {
  proof_tree ptree;
};
struct EIAssumes {
  std::vector<infer_assumption> iassums;
};
struct ELemmas {
  std::vector<cast::lemma> lemmas;
};
struct ELemmaTemplates {
  std::vector<cast::lemma_template> templates;
};
struct EIfents {
  std::vector<infer_entail> ifents;
};
struct EVifent {
  verify_ifent vifent;
};

[[noreturn]] void raise_prio(priority p, std::string msg = "");
[[noreturn]] void raise_rules(std::vector<rule> rules);
[[noreturn]] void raise_ptree(proof_tree ptree);
[[noreturn]] void raise_lemmas(std::vector<cast::lemma> lemmas);
[[noreturn]] void raise_lemma_templates(std::vector<cast::lemma_template> templates);
[[noreturn]] void raise_ifents(std::vector<infer_entail> ifents);
[[noreturn]] void raise_vifent(verify_ifent vifent);

// PrioHigh and PrioLow swap; PrioEqual stays.
priority neg_prio(priority p);

// Seconds; the driver zeroes them before each command and prints them.
// Nothing adds to them.
inline double time_choose_hypo = 0.0;
inline double time_extra = 0.0;
inline double time_choose_lemma = 0.0;

}  // namespace proof
