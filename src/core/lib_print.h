// Printing helpers: every printed form of the system is built from these, so
// their separators, brackets, spaces and line breaks are part of the output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace lib {

// Layout of `pr_list`. Callers name only the fields they change:
//   pr_list(pr, l, {.sep = "\n", .obr = "[", .cbr = "]"})
struct list_style {
  std::string_view sep = ", ";
  std::string_view obr = "";    // opening bracket
  std::string_view cbr = "";    // closing bracket
  int64_t indent = 0;           // indentation level (two spaces each)
  std::string_view extra = "";  // continuation prefix of every later element
};

// Joins already printed elements as `pr_list` lays them out.
std::string join_list(const std::vector<std::string>& items, const list_style& st = {});

template <class P, class L>
std::string pr_list(P&& pr, const L& l, const list_style& st = {}) {
  std::vector<std::string> items;
  items.reserve(std::size(l));
  for (const auto& x : l) items.push_back(pr(x));
  return join_list(items, st);
}

template <class P, class L>
std::string pr_list_sbrace(P&& pr, const L& l, list_style st = {}) {
  st.obr = "[";
  st.cbr = "]";
  return pr_list(pr, l, st);
}
template <class P, class L>
std::string pr_list_cbrace(P&& pr, const L& l, list_style st = {}) {
  st.obr = "{";
  st.cbr = "}";
  return pr_list(pr, l, st);
}
template <class P, class L>
std::string pr_list_pbrace(P&& pr, const L& l, list_style st = {}) {
  st.obr = "(";
  st.cbr = ")";
  return pr_list(pr, l, st);
}

struct items_style {
  std::string_view bullet = "-";
  std::string_view obr = "";
  std::string_view cbr = "";
  std::string_view extra = "";
};

// One item per line, each the bullet, one blank and the item; "[ ]" when empty.
template <class P, class L>
std::string pr_items(P&& pr, const L& l, const items_style& st = {}) {
  if (std::empty(l)) return "[ ]";
  std::string bullet(st.bullet);
  return pr_list([&](const auto& x) { return bullet + " " + pr(x); }, l,
                 {.sep = "\n", .obr = st.obr, .cbr = st.cbr, .indent = 0, .extra = st.extra});
}

template <class P, class L>
std::string pr_listln(P&& pr, const L& l) {
  return pr_list(pr, l, {.sep = "\n", .obr = "[", .cbr = "]"});
}

template <class P, class L>
std::string pr_args(P&& pr, const L& l) {
  return pr_list(pr, l, {.sep = ","});
}

template <class PA, class PB, class A, class B>
std::string pr_pair(PA&& pa, PB&& pb, const std::pair<A, B>& p) {
  return "(" + pa(p.first) + ", " + pb(p.second) + ")";
}

template <class PA, class PB, class L>
std::string pr_pairs(PA&& pa, PB&& pb, const L& l) {
  return pr_list([&](const auto& p) { return "(" + pa(p.first) + "," + pb(p.second) + ")"; }, l,
                 {.sep = ";"});
}

template <class P, class T>
std::string pr_opt(P&& pr, const std::optional<T>& o) {
  if (!o) return "None";
  return "Some " + pr(*o);
}

inline std::string pr_id(std::string_view s) {
  return std::string(s);
}
inline std::string pr_s(std::string_view s) {
  return std::string(s);
}
std::string pr_int(int64_t n);
// Decimal digits of |n|, without a sign; right for the least int64_t too.
inline std::string pr_magnitude(int64_t n) {
  const uint64_t m = n < 0 ? uint64_t{0} - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
  return std::to_string(m);
}
// "%.12g", with a point appended when only digits and a sign remain.
std::string pr_float(double f);
std::string pr_bool(bool b);
std::string pr_space(int64_t n);   // n blanks; empty when n <= 0
std::string pr_indent(int64_t n);  // 2n blanks
inline bool eq_s(std::string_view a, std::string_view b) {
  return a == b;
}

std::string pr_ints(const std::vector<int64_t>& l);
std::string pr_ids(const std::vector<std::string>& l);
std::string pr_ss(const std::vector<std::string>& l);

// The printed form of an exception (the system's own types, a time-out, or
// any std::exception by its what()).
std::string pr_exn(std::exception_ptr e);

// ---- small numeric values -----------------------------------------------------
using ratio = std::pair<int64_t, int64_t>;  // numerator, denominator
inline ratio mk_ratio(int64_t num, int64_t den) {
  return {num, den};
}
std::string pr_ratio(const ratio& r);
double float_of_ratio(const ratio& r);

// Constructor order: MvRatio, MvInt, MvInts.
using mvalue = std::variant<ratio, int64_t, std::vector<int64_t>>;
std::string pr_mvalue(const mvalue& v);

}  // namespace lib
