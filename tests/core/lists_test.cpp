/*
 * Checks the list helpers in lib. Every comparator given to them returns a negative, zero or
 * positive int, as cmp_int does, and the helpers act on that sign or pass the value on. The sorts,
 * clustering and combination generators are checked for the exact order of their results, not just
 * their contents. The failure cases check both the exception type and its text. strong_components
 * is checked on a small graph of string vertices, with its output sorted first so that only the
 * grouping counts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/lib.h"

namespace {

using strs = std::vector<std::string>;
using table = std::vector<strs>;
using ints = std::vector<int64_t>;

// Three-way comparison: -1, 0 or 1.
int cmp_int(int64_t a, int64_t b) {
  return a < b ? -1 : (a > b ? 1 : 0);
}
bool eq_str(const std::string& a, const std::string& b) {
  return a == b;
}

// A proper prefix compares as less: {1, 2} against {1, 2, 0} gives -1.
TEST(Lists, CompareIsLexicographic) {
  EXPECT_EQ(lib::compare(cmp_int, ints{1, 2}, ints{1, 2, 0}), -1);
  EXPECT_EQ(lib::compare(cmp_int, ints{1, 3}, ints{1, 2, 0}), 1);
  // The longer list is greater when the shorter one is its prefix.
  EXPECT_EQ(lib::compare(cmp_int, ints{1, 2, 0}, ints{1, 2}), 1);
  EXPECT_EQ(lib::compare(cmp_int, ints{}, ints{}), 0);
  // The element comparison's value is passed on unchanged.
  auto far = [](int64_t a, int64_t b) { return static_cast<int>(a - b); };
  // At the second elements, far(9, 2) = 7, and compare returns that 7 as it is, not clamped to 1.
  EXPECT_EQ(lib::compare(far, ints{1, 9}, ints{1, 2}), 7);
}

// sortd sorts in descending order and sorti in ascending order, and both keep the input order of
// equal keys.
TEST(Lists, StableSortsKeepInputOrderOfTies) {
  using item = std::pair<int64_t, char>;
  auto by_first = [](const item& a, const item& b) { return cmp_int(a.first, b.first); };
  std::vector<item> l{{1, 'a'}, {2, 'b'}, {1, 'c'}};
  // The two items with key 1 stay as 'a' then 'c' in the descending result too, so ties are not
  // reversed.
  EXPECT_EQ(lib::sortd(by_first, l), (std::vector<item>{{2, 'b'}, {1, 'a'}, {1, 'c'}}));
  EXPECT_EQ(lib::sorti(by_first, l), (std::vector<item>{{1, 'a'}, {1, 'c'}, {2, 'b'}}));
  // Larger inputs: stable and sorted, compared against the standard stable sort.
  std::vector<item> big;
  // The keys (i * 37) % 11 take only 11 values over 200 items, so most items tie, and the letters
  // show whether their order survives.
  for (int i = 0; i < 200; ++i) big.push_back({(i * 37) % 11, static_cast<char>('a' + i % 26)});
  auto want = big;
  std::stable_sort(want.begin(), want.end(),
                   [](const item& a, const item& b) { return a.first < b.first; });
  // The standard stable sort with a less-than on first gives the expected ascending order.
  EXPECT_EQ(lib::sorti(by_first, big), want);
}

// A comparator that always answers 1 is not an ordering, so no sorted order exists to check
// against.
TEST(Lists, SortSurvivesAComparatorThatIsNotAnOrdering) {
  // Answers "greater" both ways; the result must still be a permutation.
  auto always_high = [](int64_t, int64_t) { return 1; };
  ints l{5, 3, 9, 1, 7, 2, 8};
  // Only the multiset of elements is checked: both lists are sorted before they are compared.
  auto s = lib::sorti(always_high, l);
  std::sort(s.begin(), s.end());
  std::sort(l.begin(), l.end());
  EXPECT_EQ(s, l);
}

TEST(Lists, SelectionHelpers) {
  // The first "a" is kept and the later one is dropped.
  EXPECT_EQ(lib::dedup(eq_str, strs{"a", "b", "a"}), (strs{"a", "b"}));
  EXPECT_EQ(lib::first_nth(2, strs{"a"}), (strs{"a"}));
  // A count of zero or below gives an empty list, and a count past the length gives the whole
  // list.
  EXPECT_EQ(lib::first_nth(0, strs{"a", "b"}), strs{});
  EXPECT_EQ(lib::first_nth(-1, strs{"a", "b"}), strs{});
  EXPECT_TRUE(
      lib::exists_pair([](int64_t x, int64_t y) { return x == y; }, ints{1, 2}, ints{3, 2}));
  EXPECT_FALSE(lib::for_all_pair([](int64_t x, int64_t y) { return x < y; }, ints{1, 2}, ints{2}));
  // Duplicates in the first list are kept when they occur in the second.
  EXPECT_EQ(lib::intersect(eq_str, strs{"a", "b", "a"}, strs{"a"}), (strs{"a", "a"}));
  EXPECT_EQ(lib::diff(eq_str, strs{"a", "b", "c"}, strs{"b"}), (strs{"a", "c"}));
  EXPECT_EQ(lib::exclude([](int64_t x) { return x % 2 == 0; }, ints{1, 2, 3, 4}), (ints{1, 3}));
  EXPECT_EQ(lib::count([](int64_t x) { return x > 1; }, ints{1, 2, 3}), 2);
  EXPECT_EQ(lib::max(ints{3, 9, 2}), 9);
  EXPECT_EQ(lib::max_ints({3, -9, 2}), 3);
  EXPECT_EQ(lib::min_ints({3, -9, 2}), -9);
  // Sums elements until one passes the stop test: 0 + 1 + 2 = 3, and -1 and 5 are never added.
  EXPECT_EQ(lib::fold_left_stop([](int64_t a, int64_t x) { return a + x; },
                                [](int64_t x) { return x < 0; }, int64_t{0}, ints{1, 2, -1, 5}),
            3);
  // Space, tab, form feed, carriage return and newline are stripped from both ends, and inner
  // spaces stay.
  EXPECT_EQ(lib::trim(" \t\f\r\nab c\n "), "ab c");
  // A vertical tab is not stripped.
  EXPECT_EQ(lib::trim("\vx"), "\vx");
}

TEST(Lists, FailuresCarryTheirTexts) {
  // Runs f and checks that it throws a Failure whose message is exactly text; returning normally
  // counts as a test failure.
  const auto expect_failure = [](auto f, const char* text) {
    try {
      f();
      ADD_FAILURE() << "no failure for " << text;
    } catch (const globals::Failure& e) {
      EXPECT_EQ(e.message(), text);
    }
  };
  expect_failure([] { lib::max_ints({}); }, "max_ints: empty list");
  expect_failure([] { lib::min_ints({}); }, "min_ints: empty list");
  expect_failure([] { lib::max(ints{}); }, "max: empty list");
  // Lists of unequal lengths make combine3 throw InvalidArgument, and so does splitting two
  // elements at position 3.
  EXPECT_THROW(lib::combine3(ints{1}, strs{"a"}, ints{}), globals::InvalidArgument);
  EXPECT_THROW(lib::split_nth(3, ints{1, 2}), globals::InvalidArgument);
}

TEST(Lists, Triples) {
  // Zips three lists into a list of triples; snd3 reads the middle element of a triple.
  auto t = lib::combine3(ints{1, 2}, strs{"a", "b"}, std::vector<char>{'x', 'y'});
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(lib::snd3(t[1]), "b");
  auto [a, b, c] = lib::split3(t);
  EXPECT_EQ(a, (ints{1, 2}));
  EXPECT_EQ(c, (std::vector<char>{'x', 'y'}));
  // An empty list of triples splits into three empty lists.
  auto [e1, e2, e3] = lib::split3(std::vector<std::tuple<int, int, int>>{});
  EXPECT_TRUE(e1.empty() && e2.empty() && e3.empty());
}

TEST(Lists, ExtractEach) {
  // Pairs each element with all the others, which keep their input order.
  auto r = lib::extract_each(strs{"a", "b", "c"});
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0], (std::pair<std::string, strs>{"a", {"b", "c"}}));
  EXPECT_EQ(r[1], (std::pair<std::string, strs>{"b", {"a", "c"}}));
  EXPECT_EQ(r[2], (std::pair<std::string, strs>{"c", {"a", "b"}}));
}

TEST(Lists, ClusterComesNewestFirstEachReversed) {
  // Groups of equal elements follow the order in which their key first appears, and each group
  // holds its members newest first.
  EXPECT_EQ(lib::cluster(cmp_int, ints{2, 1, 2}), (std::vector<ints>{{2, 2}, {1}}));
  using item = std::pair<int64_t, char>;
  auto by_first = [](const item& a, const item& b) { return cmp_int(a.first, b.first); };
  // Key 2 appears first, so its group comes first, and within it 'c' precedes 'a', the reverse of
  // the input.
  auto c = lib::cluster(by_first, std::vector<item>{{2, 'a'}, {1, 'b'}, {2, 'c'}, {1, 'd'}});
  EXPECT_EQ(c, (std::vector<std::vector<item>>{{{2, 'c'}, {2, 'a'}}, {{1, 'd'}, {1, 'b'}}}));
  EXPECT_TRUE(lib::cluster(cmp_int, ints{}).empty());
}

TEST(Combinatorics, Combinations) {
  const strs abc{"a", "b", "c"};
  // Combinations come in reverse lexicographic order: {b, c}, then {a, c}, then {a, b}.
  EXPECT_EQ(lib::gen_combinations(2, abc), (table{{"b", "c"}, {"a", "c"}, {"a", "b"}}));
  EXPECT_EQ(lib::gen_combinations(1, strs{"a", "b"}), (table{{"b"}, {"a"}}));
  EXPECT_EQ(lib::gen_combinations(3, strs{"a", "b"}), table{});
  // Choosing zero gives no combinations at all, not a single empty one.
  EXPECT_EQ(lib::gen_combinations(0, abc), table{});
  EXPECT_EQ(lib::gen_combinations(3, abc), (table{{"a", "b", "c"}}));
  EXPECT_EQ(lib::gen_combinations(2, strs{"a", "b", "c", "d"}),
            (table{{"c", "d"}, {"b", "d"}, {"b", "c"}, {"a", "d"}, {"a", "c"}, {"a", "b"}}));
}

TEST(Combinatorics, Permutations) {
  // The expected list fixes the exact order in which gen_permutations yields the six permutations.
  EXPECT_EQ(lib::gen_permutations(strs{"a", "b", "c"}), (table{{"a", "b", "c"},
                                                               {"b", "a", "c"},
                                                               {"b", "c", "a"},
                                                               {"a", "c", "b"},
                                                               {"c", "a", "b"},
                                                               {"c", "b", "a"}}));
  EXPECT_EQ(lib::gen_permutations(strs{"a"}), (table{{"a"}}));
  EXPECT_EQ(lib::gen_permutations(strs{"a", "b"}), (table{{"a", "b"}, {"b", "a"}}));
  // An empty input gives no permutations, not one empty permutation.
  EXPECT_EQ(lib::gen_permutations(strs{}), table{});
}

TEST(Combinatorics, CartesianProducts) {
  // The first list varies slowest and the last list fastest.
  EXPECT_EQ(lib::gen_cartesian(table{{"1", "2"}, {"a", "b"}}),
            (table{{"1", "a"}, {"1", "b"}, {"2", "a"}, {"2", "b"}}));
  // Any empty list among the inputs makes the product empty.
  EXPECT_EQ(lib::gen_cartesian(table{{"1", "2"}, {}, {"a"}}), table{});
  EXPECT_EQ(lib::gen_cartesian(table{{"1", "2"}}), (table{{"1"}, {"2"}}));
  EXPECT_EQ(lib::gen_cartesian(table{}), table{});
  EXPECT_EQ(lib::gen_permutations_with_repetition(2, strs{"a", "b"}),
            (table{{"a", "a"}, {"a", "b"}, {"b", "a"}, {"b", "b"}}));
  // With repetition, a length of zero gives one empty tuple, unlike gen_combinations(0, ...).
  EXPECT_EQ(lib::gen_permutations_with_repetition(0, strs{"a"}), (table{{}}));
  // Each tuple is non-decreasing in input order, so {b, a} is left out as a repeat of {a, b}.
  EXPECT_EQ(lib::gen_combinations_with_repetition(2, strs{"a", "b"}),
            (table{{"a", "a"}, {"a", "b"}, {"b", "b"}}));
  EXPECT_EQ(lib::gen_combinations_with_repetition(0, strs{"a"}), (table{{}}));
}

TEST(NameGraph, StronglyConnectedComponents) {
  lib::string_digraph g;
  // p <-> q mutually recursive, r calls itself, s calls p, t isolated.
  g.add_edge("p", "q");
  g.add_edge("q", "p");
  g.add_edge("r", "r");
  g.add_edge("s", "p");
  g.add_vertex("t");
  // Adding a vertex that is already in the graph does not add a second vertex.
  g.add_vertex("p");  // already there
  auto comps = lib::strong_components(g);
  // Components and their members are sorted so the check does not depend on the order
  // strong_components returns them in.
  for (auto& c : comps) std::sort(c.begin(), c.end());
  std::sort(comps.begin(), comps.end());
  // s and t have no cycle, yet each still forms its own one-vertex component.
  EXPECT_EQ(comps, (table{{"p", "q"}, {"r"}, {"s"}, {"t"}}));
  // An empty graph gives no components.
  EXPECT_TRUE(lib::strong_components(lib::string_digraph{}).empty());
}

}  // namespace
