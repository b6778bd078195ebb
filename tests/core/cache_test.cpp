/*
 * Checks lib::bounded_cache. Inserting past the byte budget drops the oldest entries first, and a
 * repeated key keeps its first value. A key that alone exceeds the budget is not stored and evicts
 * nothing, and clear empties both the entries and the byte count.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/lib_cache.h"

namespace {

// Keys of 100 bytes cost 100 + the value's size + 64 each: a budget of 1000
// holds five of them.
std::string key(int i) { return std::string(99, 'k') + static_cast<char>('a' + i); }

TEST(BoundedCache, TheOldestAnswersGoFirstAndTheBudgetHolds) {
  lib::bounded_cache<int> c(1000);
  for (int i = 0; i < 12; ++i) {
    c.emplace(key(i), i);
    EXPECT_LE(c.bytes(), 1000u);
  }
  EXPECT_EQ(c.size(), 5u);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(c.count(key(i)), 0u) << i;
  for (int i = 7; i < 12; ++i) {
    auto it = c.find(key(i));
    ASSERT_NE(it, c.end()) << i;
    EXPECT_EQ(it->second, i);
  }
}

TEST(BoundedCache, AnAnswerIsKeptOnceAndAKeyPastTheBudgetNotAtAll) {
  lib::bounded_cache<int> c(1000);
  c.emplace("a", 1);
  c.emplace("a", 2);
  EXPECT_EQ(c.size(), 1u);
  EXPECT_EQ(c.find("a")->second, 1);
  c.emplace(std::string(2000, 'x'), 3);
  EXPECT_EQ(c.size(), 1u);
  c.clear();
  EXPECT_TRUE(c.empty());
  EXPECT_EQ(c.bytes(), 0u);
}

}  // namespace
