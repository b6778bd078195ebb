// Interned names: the file of a position and the name of a data type are
// held as numbers into one table of texts.
#include <gtest/gtest.h>

#include <string>

#include "core/globals.h"

namespace {

using globals::iname;

TEST(InternedNames, SameTextSameNumberOtherTextOtherNumber) {
  iname a("cell_interned");
  iname b(std::string("cell_") + "interned");
  iname c("cell_interned2");
  EXPECT_EQ(a.id(), b.id());
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a == c);
  EXPECT_EQ(a.str(), "cell_interned");
  EXPECT_EQ(c.str(), "cell_interned2");
  EXPECT_TRUE(a == std::string_view("cell_interned"));
  EXPECT_FALSE(a == std::string_view("cell_internedX"));
}

TEST(InternedNames, EmptyTextIsTheDefaultName) {
  iname none;
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(none.str(), "");
  EXPECT_TRUE(iname("") == none);
  EXPECT_FALSE(iname("x") == none);
  EXPECT_FALSE(iname("x").empty());
}

TEST(InternedNames, DataTypesCompareAndPrintByName) {
  using globals::eq_t;
  using globals::typ_data;
  EXPECT_TRUE(eq_t(typ_data("dnode"), typ_data(std::string("dnode"))));
  EXPECT_FALSE(eq_t(typ_data("dnode"), typ_data("node")));
  EXPECT_FALSE(eq_t(typ_data("node"), globals::typ_null()));
  EXPECT_EQ(globals::pr_typ(typ_data("dnode")), "dnode");
  // A name that is a prefix of another stays a different name.
  EXPECT_FALSE(eq_t(typ_data("nod"), typ_data("node")));
}

TEST(InternedNames, PositionsKeepTheirFileAndNumbers) {
  // The largest offset a readable source can reach (just under 2^31).
  const int32_t big = 2147483000;
  globals::pos p{globals::mk_lexpos("deep/dir/f.ss", 70000000, big - 10, big),
                 globals::mk_lexpos("deep/dir/f.ss", 70000000, big - 10, big + 5)};
  EXPECT_EQ(p.start.file_name(), "deep/dir/f.ss");
  EXPECT_EQ(p.start.file, p.end.file);
  EXPECT_EQ(globals::pr_pos(p), "70000000:10-70000000:15");
}

}  // namespace
