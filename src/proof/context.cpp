/*
 * Keeps a check's deadlines as a vector of entries in start order. Each entry holds an absolute
 * time from lib::get_time and a sticky passed flag. A deadline_scope pushes an entry when made and
 * pops it when destroyed, and the counter next_ gives every push a distinct key. The shared
 * queries skip state-own entries, while expired(key) reads one entry. The context's destructor
 * adds its counters to the totals current when it was made.
 */
#include "proof/context.h"

#include <algorithm>

#include "core/globals_settings.h"
#include "core/lib_time.h"
#include "proof/counters.h"

namespace proof {

search_budget::key search_budget::push(double seconds, bool state_own) {
  entries_.push_back({next_, lib::get_time() + seconds, state_own});
  return next_++;
}

void search_budget::pop(key k) {
  // Scopes end in the reverse order of their start; the search from the
  // back finds the key at once.
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
    if (it->id == k) {
      // std::next(it).base() is the forward iterator to the element `it` points at; an unknown key
      // leaves the list as it is.
      entries_.erase(std::next(it).base());
      return;
    }
}

void search_budget::restart(key k, double seconds) {
  for (entry& e : entries_)
    if (e.id == k) {
      e.at = lib::get_time() + seconds;
      e.passed = false;
    }
}

bool search_budget::expired() {
  if (entries_.empty()) return false;
  const double now = lib::get_time();
  bool any = false;
  for (entry& e : entries_) {
    if (e.state_own) continue;
    // Only restart clears passed, so moving the clock back does not revive a deadline.
    if (!e.passed && now >= e.at) e.passed = true;
    any = any || e.passed;
  }
  return any;
}

bool search_budget::expired(key k) {
  for (entry& e : entries_)
    if (e.id == k) {
      if (!e.passed && lib::get_time() >= e.at) e.passed = true;
      // A passed state-own deadline answers false while use_timeout is off, yet stays marked
      // passed for later asks.
      return e.passed && (!e.state_own || globals::use_timeout);
    }
  return false;
}

double search_budget::remaining() const {
  double r = std::numeric_limits<double>::infinity();
  const double now = lib::get_time();
  for (const entry& e : entries_)
    if (!e.state_own) r = std::min(r, e.passed ? 0.0 : std::max(0.0, e.at - now));
  return r;
}

search_context::search_context()
    : counters(std::make_unique<search_counters>()), totals(counted()) {}

search_context::~search_context() {
  if (totals != nullptr) totals->search += *counters;
}

std::shared_ptr<search_context> mk_search_context() {
  return std::make_shared<search_context>();
}

}  // namespace proof
