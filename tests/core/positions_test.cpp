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
  EXPECT_EQ(a.file, b.file);
}
