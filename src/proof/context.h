// What one check carries through its search besides the goals: its deadlines
// (one budget), the choices under way and whether refuted ones are pruned.
//
// A check makes one context; every search it starts inside (a lemma's
// verification, an inference, a template's checks) gets the same context
// through its state, so an inner search sees the deadlines of the outer ones.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace proof {

struct goal_node;

// The deadlines of a check: absolute times, one per scope that set a limit
// (the state of a search, a phase of the staged check, a lemma template).
// The search asks whether time is up and answers with an unknown tree; no
// deadline throws, and no signal handler is involved. A deadline found
// passed stays passed until its scope ends, also if the clock is set back.
class search_budget {
 public:
  using key = uint64_t;

  // A deadline `seconds` from now. One that `honours_use_timeout` counts
  // only while the setting use_timeout is on (the limit of a search state);
  // the others always count.
  key push(double seconds, bool honours_use_timeout = false);
  void pop(key k);
  // Starts the deadline over, `seconds` from now.
  void restart(key k, double seconds);

  // Whether any deadline in force has passed.
  bool expired();
  // Whether this one has passed.
  bool expired(key k);
  // Seconds to the nearest deadline in force; infinity when there is none.
  double remaining() const;

 private:
  struct entry {
    key id;
    double at;
    bool honours_use_timeout;
    bool passed = false;
  };
  bool in_force(const entry& e) const;
  std::vector<entry> entries_;
  key next_ = 0;
};

// A deadline for the lifetime of the scope.
class deadline_scope {
 public:
  deadline_scope(search_budget& b, double seconds, bool honours_use_timeout = false)
      : budget_(b), key_(b.push(seconds, honours_use_timeout)), seconds_(seconds) {}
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
  search_budget budget;
  // Innermost last; the searches the check starts inside push theirs too.
  std::vector<open_choice> open_choices;
  // Whether the search gives up at once a subgoal of a matching choice that
  // a small counter-model refutes. Only automatic proofs of entailments set
  // it: an interactive search, or one whose proof is printed, explores as
  // asked.
  bool prune_refuted_subgoals = false;
};

std::shared_ptr<search_context> mk_search_context();

}  // namespace proof
