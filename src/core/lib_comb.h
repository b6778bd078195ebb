// Generators of combinations, permutations and cartesian products. Callers
// depend on the order of the results, so each generator fixes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lib {

// Every choice of k elements, each in list order; the choices come in reverse
// lexicographic order of positions: for a, b, c and k = 2 the result is
// [b, c], [a, c], [a, b]. Empty when k <= 0 or k exceeds the length.
template <class T>
std::vector<std::vector<T>> gen_combinations(int64_t k, const std::vector<T>& l) {
  std::vector<std::vector<T>> r;
  if (k <= 0 || static_cast<uint64_t>(k) > l.size()) return r;
  const size_t n = l.size(), m = static_cast<size_t>(k);
  std::vector<size_t> idx(m);
  for (size_t i = 0; i < m; ++i) idx[i] = i;
  while (true) {
    std::vector<T> choice;
    choice.reserve(m);
    for (size_t i : idx) choice.push_back(l[i]);
    r.push_back(std::move(choice));
    // next choice in lexicographic order of positions
    size_t i = m;
    while (i > 0 && idx[i - 1] == n - m + (i - 1)) --i;
    if (i == 0) break;
    ++idx[i - 1];
    for (size_t j = i; j < m; ++j) idx[j] = idx[j - 1] + 1;
  }
  return {r.rbegin(), r.rend()};
}

// Every ordering: for x followed by r, each permutation p of r (in its own
// order) gives the insertions of x into p from the front to the back. For
// a, b, c: abc, bac, bca, acb, cab, cba. The empty list gives no permutation.
template <class T>
std::vector<std::vector<T>> gen_permutations(const std::vector<T>& l) {
  if (l.empty()) return {};
  std::vector<std::vector<T>> perms{{l.back()}};
  for (size_t i = l.size() - 1; i-- > 0;) {
    const T& x = l[i];
    std::vector<std::vector<T>> next;
    next.reserve(perms.size() * (perms.front().size() + 1));
    for (const auto& p : perms) {
      for (size_t at = 0; at <= p.size(); ++at) {
        std::vector<T> q;
        q.reserve(p.size() + 1);
        q.insert(q.end(), p.begin(), p.begin() + at);
        q.push_back(x);
        q.insert(q.end(), p.begin() + at, p.end());
        next.push_back(std::move(q));
      }
    }
    perms = std::move(next);
  }
  return perms;
}

// One element from each list, the first list varying slowest. Empty when the
// outer list or any inner list is empty.
template <class T>
std::vector<std::vector<T>> gen_cartesian(const std::vector<std::vector<T>>& ls) {
  if (ls.empty()) return {};
  std::vector<std::vector<T>> picks{{}};
  for (const auto& li : ls) {
    std::vector<std::vector<T>> next;
    next.reserve(picks.size() * li.size());
    for (const auto& p : picks)
      for (const auto& x : li) {
        std::vector<T> q = p;
        q.push_back(x);
        next.push_back(std::move(q));
      }
    picks = std::move(next);
    if (picks.empty()) break;
  }
  return picks;
}

// Every multiset of k elements as a list in list order, in lexicographic order
// of positions; k = 0 gives one empty choice, k < 0 none.
template <class T>
std::vector<std::vector<T>> gen_combinations_with_repetition(int64_t k, const std::vector<T>& l) {
  if (k < 0) return {};
  if (k == 0) return {{}};
  std::vector<std::vector<T>> r;
  if (l.empty()) return r;
  const size_t m = static_cast<size_t>(k), n = l.size();
  std::vector<size_t> idx(m, 0);
  while (true) {
    std::vector<T> choice;
    choice.reserve(m);
    for (size_t i : idx) choice.push_back(l[i]);
    r.push_back(std::move(choice));
    size_t i = m;
    while (i > 0 && idx[i - 1] == n - 1) --i;
    if (i == 0) break;
    ++idx[i - 1];
    for (size_t j = i; j < m; ++j) idx[j] = idx[i - 1];
  }
  return r;
}

// Every sequence of length k over the list, the first position varying
// slowest; k <= 0 gives one empty sequence.
template <class T>
std::vector<std::vector<T>> gen_permutations_with_repetition(int64_t k, const std::vector<T>& l) {
  if (k <= 0) return {{}};
  std::vector<std::vector<T>> ls(static_cast<size_t>(k), l);
  return gen_cartesian(ls);
}

}  // namespace lib
