// List, pair, option and text helpers used throughout the system.
//
// Lists are std::vector. The orders documented here (which duplicate is kept,
// how ties sort, the order of clusters) are relied on by callers, so each
// helper keeps the exact order it promises.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "core/errors.h"

namespace lib {

// ---- basic helpers ----------------------------------------------------------

template <class T>
const T& identity(const T& x) {
  return x;
}

// Function composition: compose_left(f, g)(x) = f(g(x)); compose_right(f, g)(x) = g(f(x)).
template <class F, class G>
auto compose_left(F f, G g) {
  return [f, g](auto&& x) { return f(g(std::forward<decltype(x)>(x))); };
}
template <class F, class G>
auto compose_right(F f, G g) {
  return [f, g](auto&& x) { return g(f(std::forward<decltype(x)>(x))); };
}

template <class A, class B, class C>
const A& fst3(const std::tuple<A, B, C>& t) {
  return std::get<0>(t);
}
template <class A, class B, class C>
const B& snd3(const std::tuple<A, B, C>& t) {
  return std::get<1>(t);
}
template <class A, class B, class C>
const C& thr3(const std::tuple<A, B, C>& t) {
  return std::get<2>(t);
}

int64_t max_ints(const std::vector<int64_t>& l);  // Failure "max_ints: empty list"
int64_t min_ints(const std::vector<int64_t>& l);  // Failure "min_ints: empty list"

// ---- text helpers ------------------------------------------------------------

// The blanks that trimming removes: space, tab, line feed, form feed and
// carriage return (not vertical tab).
bool is_blank(char c);
std::string trim(std::string_view s);
// `exists` text part: part occurs somewhere in text.
bool exists(std::string_view text, std::string_view part);
bool starts_with(std::string_view text, std::string_view prefix);
bool ends_with(std::string_view text, std::string_view suffix);
std::string lowercase(std::string_view s);  // ASCII only
std::string uppercase(std::string_view s);  // ASCII only

// ---- list helpers --------------------------------------------------------------

template <class A, class B, class C>
std::vector<std::tuple<A, B, C>> combine3(const std::vector<A>& a, const std::vector<B>& b,
                                          const std::vector<C>& c) {
  if (a.size() != b.size() || b.size() != c.size()) throw globals::InvalidArgument("List.combine3");
  std::vector<std::tuple<A, B, C>> r;
  r.reserve(a.size());
  for (size_t i = 0; i < a.size(); ++i) r.emplace_back(a[i], b[i], c[i]);
  return r;
}

template <class A, class B, class C>
std::tuple<std::vector<A>, std::vector<B>, std::vector<C>> split3(
    const std::vector<std::tuple<A, B, C>>& l) {
  std::tuple<std::vector<A>, std::vector<B>, std::vector<C>> r;
  for (const auto& [x, y, z] : l) {
    std::get<0>(r).push_back(x);
    std::get<1>(r).push_back(y);
    std::get<2>(r).push_back(z);
  }
  return r;
}

template <class P, class A, class B>
bool exists_pair(P&& p, const std::vector<A>& a, const std::vector<B>& b) {
  for (const auto& x : a)
    for (const auto& y : b)
      if (p(x, y)) return true;
  return false;
}

template <class P, class A, class B>
bool for_all_pair(P&& p, const std::vector<A>& a, const std::vector<B>& b) {
  for (const auto& x : a)
    for (const auto& y : b)
      if (!p(x, y)) return false;
  return true;
}

// Lexicographic comparison; the first non-zero element comparison is returned
// unchanged, a proper prefix is smaller (-1 / 1).
template <class Cmp, class T>
int compare(Cmp&& cmp, const std::vector<T>& a, const std::vector<T>& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    int c = cmp(a[i], b[i]);
    if (c != 0) return c;
  }
  if (a.size() < b.size()) return -1;
  if (a.size() > b.size()) return 1;
  return 0;
}

namespace detail {
// Stable merge sort asking only `before_or_tie(x, y)` = "x may stay in front of
// y". Some comparators of the system are not orderings (they can answer "high"
// both ways); std::sort and std::stable_sort have undefined behaviour on those,
// this sort merely yields some permutation.
template <class T, class Le>
void merge_sort(std::vector<T>& v, Le&& le) {
  const size_t n = v.size();
  if (n < 2) return;
  std::vector<T> tmp(n);
  for (size_t width = 1; width < n; width *= 2) {
    for (size_t lo = 0; lo < n; lo += 2 * width) {
      size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
      size_t i = lo, j = mid, k = lo;
      while (i < mid && j < hi) {
        if (le(v[i], v[j]))
          tmp[k++] = std::move(v[i++]);
        else
          tmp[k++] = std::move(v[j++]);
      }
      while (i < mid) tmp[k++] = std::move(v[i++]);
      while (j < hi) tmp[k++] = std::move(v[j++]);
    }
    v.swap(tmp);
  }
}
}  // namespace detail

// Stable sort, increasing by the three-way comparison cmp.
template <class Cmp, class T>
std::vector<T> sorti(Cmp&& cmp, std::vector<T> l) {
  detail::merge_sort(l, [&](const T& x, const T& y) { return cmp(x, y) <= 0; });
  return l;
}

// Stable sort, decreasing by cmp; elements cmp finds equal keep their order.
template <class Cmp, class T>
std::vector<T> sortd(Cmp&& cmp, std::vector<T> l) {
  detail::merge_sort(l, [&](const T& x, const T& y) { return cmp(y, x) <= 0; });
  return l;
}

template <class T>
std::vector<T> first_nth(int64_t n, const std::vector<T>& l) {
  if (n <= 0) return {};
  size_t m = std::min<size_t>(static_cast<uint64_t>(n), l.size());
  return std::vector<T>(l.begin(), l.begin() + m);
}

template <class P, class T>
std::vector<T> exclude(P&& p, const std::vector<T>& l) {
  std::vector<T> r;
  for (const auto& x : l)
    if (!p(x)) r.push_back(x);
  return r;
}

template <class P, class T>
std::vector<T> filter(P&& p, const std::vector<T>& l) {
  std::vector<T> r;
  for (const auto& x : l)
    if (p(x)) r.push_back(x);
  return r;
}

// `mem` eq x l: some y of l has eq(y, x).
template <class Eq, class T>
bool mem(Eq&& eq, const T& x, const std::vector<T>& l) {
  for (const auto& y : l)
    if (eq(y, x)) return true;
  return false;
}

// Elements x of a for which some y of b has eq(x, y), in the order of a.
template <class Eq, class T>
std::vector<T> intersect(Eq&& eq, const std::vector<T>& a, const std::vector<T>& b) {
  std::vector<T> r;
  for (const auto& x : a)
    for (const auto& y : b)
      if (eq(x, y)) {
        r.push_back(x);
        break;
      }
  return r;
}

// Elements x of a for which no y of b has eq(x, y), in the order of a.
template <class Eq, class T>
std::vector<T> diff(Eq&& eq, const std::vector<T>& a, const std::vector<T>& b) {
  std::vector<T> r;
  for (const auto& x : a) {
    bool found = false;
    for (const auto& y : b)
      if (eq(x, y)) {
        found = true;
        break;
      }
    if (!found) r.push_back(x);
  }
  return r;
}

template <class T>
bool empty(const std::vector<T>& l) {
  return l.empty();
}
template <class T>
bool not_empty(const std::vector<T>& l) {
  return !l.empty();
}

// The first n elements and the rest; InvalidArgument when the list is shorter
// than n or n is negative.
template <class T>
std::pair<std::vector<T>, std::vector<T>> split_nth(int64_t n, const std::vector<T>& l) {
  if (n < 0 || static_cast<uint64_t>(n) > l.size()) throw globals::InvalidArgument("split_nth");
  return {std::vector<T>(l.begin(), l.begin() + n), std::vector<T>(l.begin() + n, l.end())};
}

// For each position: the element there and the list without it.
template <class T>
std::vector<std::pair<T, std::vector<T>>> extract_each(const std::vector<T>& l) {
  std::vector<std::pair<T, std::vector<T>>> r;
  r.reserve(l.size());
  for (size_t i = 0; i < l.size(); ++i) {
    std::vector<T> rest;
    rest.reserve(l.size() - 1);
    for (size_t j = 0; j < l.size(); ++j)
      if (j != i) rest.push_back(l[j]);
    r.emplace_back(l[i], std::move(rest));
  }
  return r;
}

// Groups equal elements. The clusters come newest first (decreasing by cmp),
// and each cluster holds its elements in the reverse of their sorted order.
template <class Cmp, class T>
std::vector<std::vector<T>> cluster(Cmp&& cmp, const std::vector<T>& l) {
  std::vector<T> sorted = sorti(cmp, l);
  // Built oldest-first with elements appended, then both levels reversed. Each
  // element is compared with the newest member of the newest cluster.
  std::vector<std::vector<T>> clusters;
  for (auto& x : sorted) {
    if (!clusters.empty() && cmp(clusters.back().back(), x) == 0)
      clusters.back().push_back(std::move(x));
    else
      clusters.push_back({std::move(x)});
  }
  for (auto& c : clusters) std::reverse(c.begin(), c.end());
  std::reverse(clusters.begin(), clusters.end());
  return clusters;
}

// Duplicates removed, the first occurrence staying.
template <class Eq, class T>
std::vector<T> dedup(Eq&& eq, const std::vector<T>& l) {
  std::vector<T> r;
  for (const auto& x : l) {
    bool seen = false;
    for (const auto& y : r)
      if (eq(y, x)) {
        seen = true;
        break;
      }
    if (!seen) r.push_back(x);
  }
  return r;
}

// The greatest element by the natural order; Failure "max: empty list".
template <class T>
T max(const std::vector<T>& l) {
  if (l.empty()) throw globals::Failure("max: empty list");
  const T* best = &l[0];
  for (const auto& x : l)
    if (*best < x) best = &x;
  return *best;
}

// Folds from the left, stopping before the first element for which stop holds.
template <class F, class S, class A, class T>
A fold_left_stop(F&& f, S&& stop, A acc, const std::vector<T>& l) {
  for (const auto& x : l) {
    if (stop(x)) break;
    acc = f(std::move(acc), x);
  }
  return acc;
}

template <class F, class T>
auto map_concat(F&& f, const std::vector<T>& l) {
  using R = std::decay_t<decltype(f(l.front()))>;
  R r;
  for (const auto& x : l) {
    auto part = f(x);
    r.insert(r.end(), part.begin(), part.end());
  }
  return r;
}

template <class F, class T>
auto map(F&& f, const std::vector<T>& l) {
  using R = std::decay_t<decltype(f(l.front()))>;
  std::vector<R> r;
  r.reserve(l.size());
  for (const auto& x : l) r.push_back(f(x));
  return r;
}

template <class P, class T>
int64_t count(P&& p, const std::vector<T>& l) {
  int64_t n = 0;
  for (const auto& x : l)
    if (p(x)) ++n;
  return n;
}

// ---- pair helpers ---------------------------------------------------------------
namespace pair {
// The second component is computed first, as callers of the original order
// expect (the functions are free of side effects, so this is not observable).
template <class F, class T>
auto map(F&& f, const std::pair<T, T>& p) {
  auto b = f(p.second);
  auto a = f(p.first);
  return std::make_pair(std::move(a), std::move(b));
}
template <class F, class G, class A, class B>
auto map2(F&& f, G&& g, const std::pair<A, B>& p) {
  auto b = g(p.second);
  auto a = f(p.first);
  return std::make_pair(std::move(a), std::move(b));
}
}  // namespace pair

// ---- optional-value helpers ---------------------------------------------------
namespace option {
template <class F, class T>
auto map(F&& f, const std::optional<T>& o) -> std::optional<std::decay_t<decltype(f(*o))>> {
  if (!o) return std::nullopt;
  return f(*o);
}
template <class F, class T>
void iter(F&& f, const std::optional<T>& o) {
  if (o) f(*o);
}
template <class T>
T expose(const T& dflt, const std::optional<T>& o) {
  return o ? *o : dflt;
}
}  // namespace option

// ---- function helpers --------------------------------------------------------
namespace func {
template <class F, class T>
bool for_all(const std::vector<F>& fs, const T& x) {
  for (const auto& f : fs)
    if (!f(x)) return false;
  return true;
}
template <class F, class T>
bool exists(const std::vector<F>& fs, const T& x) {
  for (const auto& f : fs)
    if (f(x)) return true;
  return false;
}
template <class F, class T>
bool for_all_not(const std::vector<F>& fs, const T& x) {
  for (const auto& f : fs)
    if (f(x)) return false;
  return true;
}
template <class F, class T>
bool exists_not(const std::vector<F>& fs, const T& x) {
  for (const auto& f : fs)
    if (!f(x)) return true;
  return false;
}
template <class F, class A, class B>
auto apply_fst(F&& f, const std::pair<A, B>& p) {
  return f(p.first);
}
template <class F, class A, class B>
auto apply_snd(F&& f, const std::pair<A, B>& p) {
  return f(p.second);
}
}  // namespace func

}  // namespace lib
