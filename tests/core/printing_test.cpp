/*
 * Checks lib's printers of lists, pairs, options, spacing and numbers, each case pairing a printed
 * result with its expected text. pr_list takes designated options for separator, brackets, indent
 * level and a prefix for later elements. The float cases fix how many digits are printed and when
 * an exponent is used. The last test checks that globals offers the same printers.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/globals.h"
#include "core/lib.h"

namespace {

using strs = std::vector<std::string>;

// Identity printer for string elements.
std::string id(const std::string& s) {
  return s;
}

struct print_case {
  const char* what;
  std::string got;
  std::string expected;
};

TEST(Printing, ListLayouts) {
  // Brackets are printed even for an empty list, so an empty list gives "<>" with brackets and ""
  // without them.
  const print_case cases[] = {
      {"defaults", lib::pr_list(id, strs{"a", "b", "c"}), "a, b, c"},
      {"empty, no brackets", lib::pr_list(id, strs{}), ""},
      {"empty, brackets", lib::pr_list(id, strs{}, {.obr = "<", .cbr = ">"}), "<>"},
      {"sbrace", lib::pr_list_sbrace(lib::pr_int, std::vector<int64_t>{1, 2}), "[1, 2]"},
      {"sbrace empty", lib::pr_list_sbrace(lib::pr_int, std::vector<int64_t>{}), "[]"},
      {"sbrace two-line element", lib::pr_list_sbrace(id, strs{"a\nb"}), "[ a\nb ]"},
      {"listln", lib::pr_listln(id, strs{"a", "b"}), "[ a\n  b ]"},
      {"listln one", lib::pr_listln(id, strs{"a"}), "[a]"},
      {"listln three", lib::pr_listln(id, strs{"a", "b", "c"}), "[ a\n  b\n  c ]"},
      {"wide bracket aligns after it",
       lib::pr_list(id, strs{"a", "b"}, {.sep = "\n", .obr = "{{", .cbr = "}}"}), "{{ a\n   b }}"},
      {"indent and prefix",
       lib::pr_list(id, strs{"a", "b"}, {.sep = ";\n", .indent = 1, .extra = "& "}), "a;\n  & b"},
      {"indent with bracket",
       lib::pr_list(id, strs{"a", "b"}, {.sep = "\n", .obr = "[", .cbr = "]", .indent = 1}),
       "  [ a\n    b ]"},
      {"items", lib::pr_items(id, strs{"a", "b"}), "- a\n- b"},
      {"items bullet", lib::pr_items(id, strs{"a", "b"}, {.bullet = "  #"}), "  # a\n  # b"},
      {"items empty", lib::pr_items(id, strs{}), "[ ]"},
      {"items empty bullet", lib::pr_items(id, strs{}, {.bullet = "*"}), "[ ]"},
      {"args", lib::pr_args(id, strs{"x", "y"}), "x,y"},
      {"pair", lib::pr_pair(lib::pr_int, lib::pr_int, std::pair<int64_t, int64_t>{1, 2}), "(1, 2)"},
      {"pairs",
       lib::pr_pairs(lib::pr_int, id,
                     std::vector<std::pair<int64_t, std::string>>{{1, "a"}, {2, "b"}}),
       "(1,a);(2,b)"},
      {"opt absent", lib::pr_opt(lib::pr_int, std::optional<int64_t>{}), "None"},
      {"opt present", lib::pr_opt(lib::pr_int, std::optional<int64_t>{-3}), "Some -3"},
      {"space", lib::pr_space(3), "   "},
      {"space negative", lib::pr_space(-1), ""},
      {"indent", lib::pr_indent(2), "    "},
      {"ints", lib::pr_ints({1, -2}), "[1, -2]"},
      {"mvalue ratio", lib::pr_mvalue(lib::mk_ratio(1, 3)), "1/3"},
      {"mvalue ints", lib::pr_mvalue(std::vector<int64_t>{1, 2, 3}), "1,2,3"},
      {"mvalue int", lib::pr_mvalue(int64_t{-4}), "-4"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
}

TEST(Printing, Floats) {
  // The cases fit at most 12 significant digits, an exponent for large values, and a trailing dot
  // on whole numbers printed without one.
  const std::pair<double, const char*> cases[] = {
      {30000.0, "30000."},
      {0.1, "0.1"},
      {0.0, "0."},
      {2.0, "2."},
      {0.5, "0.5"},
      {-3.0, "-3."},
      {1e20, "1e+20"},
      {1.0 / 3, "0.333333333333"},
      {123456789012345.0, "1.23456789012e+14"},
  };
  for (const auto& [f, text] : cases) EXPECT_EQ(lib::pr_float(f), text) << f;
}

TEST(Printing, GlobalsOffersTheSameHelpers) {
  EXPECT_EQ(globals::pr_list_sbrace(id, strs{"p", "q"}), "[p, q]");
  EXPECT_EQ(globals::pr_float(30000.0), "30000.");
}

}  // namespace
