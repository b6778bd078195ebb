#pragma once
// A memo table of bounded size: a long search asks a great many distinct
// questions, and keeping every answer would let the table grow with the
// search. When the keys held pass the byte budget, the oldest entries go
// first; an evicted answer is simply computed again.

#include <cstddef>
#include <deque>
#include <string>
#include <unordered_map>
#include <utility>

namespace lib {

template <class V>
class bounded_cache {
 public:
  using map_t = std::unordered_map<std::string, V>;
  using const_iterator = typename map_t::const_iterator;

  explicit bounded_cache(size_t max_bytes) : max_bytes_(max_bytes) {}

  const_iterator find(const std::string& key) const { return map_.find(key); }
  const_iterator end() const { return map_.end(); }
  size_t count(const std::string& key) const { return map_.count(key); }
  size_t size() const { return map_.size(); }
  bool empty() const { return map_.empty(); }
  // The bytes of the keys held: what the budget limits.
  size_t bytes() const { return bytes_; }

  void clear() {
    map_.clear();
    order_.clear();
    bytes_ = 0;
  }

  // `value_bytes`: what the value holds beyond itself (a tree it shares,
  // say), as well as the caller can tell.
  void emplace(std::string key, V value, size_t value_bytes = 0) {
    const size_t n = key.size() + sizeof(V) + 64 + value_bytes;
    if (n > max_bytes_) return;
    auto [it, added] = map_.emplace(std::move(key), std::move(value));
    if (!added) return;
    // Element addresses stay put when the table rehashes: the order can
    // point at the keys instead of copying them.
    order_.push_back({&it->first, n});
    bytes_ += n;
    while (bytes_ > max_bytes_) {
      auto [oldest, cost] = order_.front();
      order_.pop_front();
      bytes_ -= cost;
      map_.erase(*oldest);
    }
  }

 private:
  size_t max_bytes_;
  size_t bytes_ = 0;
  map_t map_;
  std::deque<std::pair<const std::string*, size_t>> order_;
};

}  // namespace lib
