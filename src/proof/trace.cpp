/*
 * Keeps a proof trace as a persistent singly linked list of shared, immutable cells, newest item
 * at the head, so pushing onto a copy shares the whole older tail. Each cell caches the list's
 * size and whether it or any older cell carries an unplanned excluded-middle case, so both answers
 * come from the head alone. The destructor releases cells in a loop rather than recursively. It
 * stops at the first cell that another list still holds.
 */
#include <memory>
#include <utility>
#include <variant>
#include <vector>

#include "proof/rules.h"
#include "proof/types.h"

namespace proof {

namespace {

// True only for an excluded-middle rule that has at least one unplanned case; every other rule
// gives false.
bool has_unplanned_case(const trace_item& item) {
  const auto* em = std::get_if<rule_excl_mid>(&item.rule->v);
  if (!em) return false;
  for (const excl_mid_case& c : em->cases)
    if (is_unplanned_excl_mid_case(c)) return true;
  return false;
}

}  // namespace

trace_list::trace_list(const std::vector<trace_item>& newest_first) {
  // The vector is walked from its oldest item, so the last push leaves the vector's first item at
  // the head.
  for (auto it = newest_first.rbegin(); it != newest_first.rend(); ++it) push_front(*it);
}

// Letting the cells go one by one: the default destructor would release a
// long trace recursively, one stack frame per step.
trace_list::~trace_list() {
  std::shared_ptr<const cell> c = std::move(head_);
  // The loop stops at a cell that another list also owns (use count above one), because that list
  // keeps the rest of the chain alive.
  while (c && c.use_count() == 1) {
    std::shared_ptr<const cell> next = std::move(c->next);
    c = std::move(next);
  }
}

void trace_list::push_front(trace_item item) {
  // The new flag is this item's flag joined with the flag of the list before the push, so a single
  // unplanned case anywhere stays visible at the head.
  bool unplanned = has_unplanned_case(item) || has_unplanned_excl_mid();
  size_t n = size() + 1;
  head_ = std::make_shared<const cell>(cell{std::move(item), std::move(head_), n, unplanned});
}

const trace_item& trace_list::back() const {
  // Walks the whole chain, so it takes linear time. It reads through the head without checking it,
  // so the list must not be empty.
  const cell* c = head_.get();
  while (c->next) c = c->next.get();
  return c->item;
}

std::vector<trace_item> trace_list::newest_first() const {
  return std::vector<trace_item>(begin(), end());
}

std::vector<trace_item> trace_list::oldest_first() const {
  // Builds the newest-first vector and then copies it in reverse order, so the oldest item comes
  // first.
  std::vector<trace_item> r = newest_first();
  return std::vector<trace_item>(r.rbegin(), r.rend());
}

}  // namespace proof
