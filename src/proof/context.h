// What one check carries through its search besides the goals: its deadlines
// (one budget), the choices under way, whether refuted ones are pruned and
// the strategy it runs in.
//
// A check makes one context; every search it starts inside (a lemma's
// verification, an inference, a template's checks) gets the same context
// through its state, so an inner search sees the deadlines of the outer ones.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "core/globals.h"
#include "core/globals_settings.h"

namespace proof {

struct goal_node;
struct search_counters;
struct command_counters;

// The deadlines of a check: absolute times, one per scope that set a limit
// (a lemma template, or the state of one search). The search asks whether
// time is up and answers with an unknown tree; no deadline throws, and no
// signal handler is involved. A deadline found passed stays passed until its
// scope ends, also if the clock is set back.
//
// A template's deadline holds for every search inside it. The deadline of
// a search state (its mode's limit, or a phase of the staged check) holds
// for that state's own search only: a search started inside keeps a limit
// of its own, as long as no shared deadline ends it first.
class search_budget {
 public:
  using key = uint64_t;

  // A deadline `seconds` from now. A state's own deadline counts only when
  // asked by its key, and only while the setting use_timeout is on; the
  // others are shared and always count.
  key push(double seconds, bool state_own = false);
  void pop(key k);
  // Starts the deadline over, `seconds` from now.
  void restart(key k, double seconds);

  // Whether a shared deadline has passed.
  bool expired();
  // Whether this one has passed.
  bool expired(key k);
  // Seconds to the nearest shared deadline; infinity when there is none.
  double remaining() const;

 private:
  struct entry {
    key id;
    double at;
    bool state_own;
    bool passed = false;
  };
  std::vector<entry> entries_;
  key next_ = 0;
};

// A deadline for the lifetime of the scope.
class deadline_scope {
 public:
  deadline_scope(search_budget& b, double seconds, bool state_own = false)
      : budget_(b), key_(b.push(seconds, state_own)), seconds_(seconds) {}
  ~deadline_scope() { budget_.pop(key_); }
  deadline_scope(const deadline_scope&) = delete;
  deadline_scope& operator=(const deadline_scope&) = delete;

  bool expired() { return budget_.expired(key_); }
  void restart(double seconds) {
    seconds_ = seconds;
    budget_.restart(key_, seconds);
  }
  // The limit it was set to, in seconds.
  double seconds() const { return seconds_; }

 private:
  search_budget& budget_;
  search_budget::key key_;
  double seconds_;
};

// A subgoal of a matching choice whose search is under way.
struct open_choice {
  std::shared_ptr<const goal_node> subgoal;
  int64_t first_goal;  // the goal count when its search began
  bool looked = false;
  bool refuted = false;
};

struct search_context {
  search_context();
  // Adds the check's counters to the totals it was made under.
  ~search_context();
  search_context(const search_context&) = delete;
  search_context& operator=(const search_context&) = delete;

  search_budget budget;
  // Innermost last; the searches the check starts inside push theirs too.
  std::vector<open_choice> open_choices;
  // Whether the search gives up at once a subgoal of a matching choice that
  // a small counter-model refutes. Only automatic proofs of entailments set
  // it: an interactive search, or one whose proof is printed, explores as
  // asked.
  bool prune_refuted_subgoals = false;
  // The settings' switches when the check starts; a change of mode inside
  // the check changes this copy only.
  globals::strategy strategy = globals::strategy::from_settings();
  // The fresh names of an entailment check, from just past the numbers its
  // input ends names in; check_entailment makes it the current supply for
  // the length of the check. The other searches draw from the supply
  // current when they run.
  globals::name_supply names;
  // What the check's searches did (see proof/counters.h), and the totals of
  // the command, current when the check began, that take them at its end.
  std::unique_ptr<search_counters> counters;
  command_counters* totals;
};

std::shared_ptr<search_context> mk_search_context();

}  // namespace proof
