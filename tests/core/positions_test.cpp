/*
 * Checks lexical positions: no_pos is one point at offset 0 in an empty file name. Equal file
 * texts share one file value, and a default position's file equals the empty name's.
 */
#include <gtest/gtest.h>

#include "core/globals.h"

TEST(Positions, EmptyPositionIsOnePoint) {
  const auto& p = globals::no_pos();
  EXPECT_EQ(p.start.file_name(), "");
  EXPECT_EQ(p.start.line_num, 0);
  EXPECT_EQ(p.end.char_offset, 0);
  EXPECT_EQ(p.start.file, p.end.file);
}

TEST(Positions, FileNamesAreShared) {
  auto a = globals::mk_lexpos("a.ss", 1, 0, 3);
  auto b = globals::mk_lexpos(std::string("a.ss"), 2, 10, 12);
  // Different lines and offsets do not matter: the same file text gives the same file value.
  EXPECT_EQ(a.file, b.file);
}

TEST(Positions, EmptyFileNameIsTheSharedEmptyName) {
  globals::lexpos fresh{};
  EXPECT_EQ(fresh.file, globals::no_pos().start.file);
  EXPECT_EQ(globals::mk_lexpos("", 0, 0, 0).file, fresh.file);
  // A non-empty file name gives a different value from the default one.
  EXPECT_NE(globals::mk_lexpos("b.ss", 0, 0, 0).file, fresh.file);
}
