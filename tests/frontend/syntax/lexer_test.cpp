/*
 * Drives the lexer and the token module through two helpers and compares what they return. scan
 * calls Lexer::next until the first end-of-input token and collects warnings through the callback.
 * When a LocatedError is thrown, scan keeps its message, its location and the tokens read before
 * it. show renders those tokens by kind name, adding the text of identifiers and literals, so each
 * case compares against one short line. The cases cover keywords, identifiers, integer literals
 * and their ranges, symbols, comments, strings, errors and warnings with their positions, and how
 * lines and columns are counted.
 */
#include "frontend/syntax/lexer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/globals.h"
#include "frontend/syntax/token.h"

namespace {

using token::kind;

struct Scan {
  std::vector<lexer::located_token> toks;  // up to and including the first EOF
  std::vector<std::string> warnings;
  std::string error;  // message of the located error, if one was raised
  globals::pos error_loc;
};

Scan scan(const std::string& text) {
  Scan s;
  // The file name f.ss given here is the one that appears in the warning messages.
  lexer::Lexer lx(text, "f.ss", [&](const std::string& w) { s.warnings.push_back(w); });
  try {
    for (;;) {
      s.toks.push_back(lx.next());
      if (s.toks.back().tok.k == kind::EOF_) break;
    }
  } catch (const lexer::LocatedError& e) {
    s.error = e.message();
    s.error_loc = e.loc();
  }
  return s;
}

// Tokens shown as NAME or NAME:text, the end of input left out.
std::string show(const Scan& s) {
  std::string out;
  for (const auto& t : s.toks) {
    if (t.tok.k == kind::EOF_) break;
    if (!out.empty()) out += " ";
    std::string name(token::kind_name(t.tok.k));
    // Only the kind name up to its first space is kept. When there is no space, find returns npos
    // and the whole name stays.
    out += name.substr(0, name.find(' '));
    if (t.tok.k == kind::ID || t.tok.k == kind::INT_LITER || t.tok.k == kind::STRING_LITER) {
      out += ":" + t.tok.text;
    }
  }
  return out;
}

TEST(Token, PrintedFormsAndStrings) {
  EXPECT_EQ(token::to_string(token::mk_const(kind::OBRACE)), "{");
  EXPECT_EQ(token::to_string(token::mk_const(kind::CBRACE)), "}");
  // Printed forms are the source spellings, so MULT is a backslash followed by a star and the end
  // of input prints as nothing.
  EXPECT_EQ(token::to_string(token::mk_const(kind::MULT)), "\\*");
  EXPECT_EQ(token::to_string(token::mk_const(kind::METAAND)), "/\\");
  EXPECT_EQ(token::to_string(token::mk_const(kind::METAOR)), "\\/");
  EXPECT_EQ(token::to_string(token::mk_const(kind::INFERENTAIL)), "inferentail");
  EXPECT_EQ(token::to_string(token::mk_const(kind::NULL_)), "null");
  EXPECT_EQ(token::to_string(token::mk_const(kind::EOF_)), "");
  EXPECT_EQ(token::to_string(token::mk_id("abc")), "abc");
  // extract_string gives text only for tokens that carry some, identifiers and integers here.
  // Constant tokens give the empty string.
  EXPECT_EQ(token::extract_string(token::mk_const(kind::EOF_)), "");
  EXPECT_EQ(token::extract_string(token::mk_const(kind::PRED)), "");
  EXPECT_EQ(token::extract_string(token::mk_id("abc")), "abc");
  EXPECT_EQ(token::extract_string(token::mk_int(12, "12")), "12");
  EXPECT_FALSE(token::match_keyword("pred", token::mk_const(kind::PRED)));
  // The table size is pinned, so adding or removing a keyword must also change this count.
  EXPECT_EQ(std::size(token::keyword_table), 39u);
}

TEST(Lexer, EveryKeywordAndItsPrintedForm) {
  for (const auto& e : token::keyword_table) {
    Scan s = scan(std::string(e.text));
    ASSERT_EQ(s.toks.size(), 2u) << e.text;
    EXPECT_EQ(s.toks[0].tok.k, e.k) << e.text;
    // nil scans as NULL_, whose printed form is null, so for nil only the kind is checked.
    if (e.text != "nil") {
      EXPECT_EQ(token::to_string(s.toks[0].tok), e.text);
    }
  }
}

TEST(Lexer, TokenSequences) {
  struct Case {
    const char* text;
    const char* want;
  };
  const Case cases[] = {
      // keywords are whole, case-sensitive words
      {"nil null Nil NULL Pred", "NULL NULL ID:Nil ID:NULL ID:Pred"},
      {"preds data1", "ID:preds ID:data1"},
      // identifiers: one apostrophe, dotted parts
      {"x1'", "ID:x1'"},
      {"x'.y a.b.c", "ID:x'.y ID:a.b.c"},
      {"a.1", "ID:a DOT INT_LITER:1"},
      {"_x __ x_1", "ID:_x ID:__ ID:x_1"},
      // integer literals: text without suffix
      {"12l 7L 3n 1_000", "INT_LITER:12 INT_LITER:7 INT_LITER:3 INT_LITER:1_000"},
      {"0x_1", "INT_LITER:0 ID:x_1"},
      {"0x1F 0o17 0b101 0XfF", "INT_LITER:0x1F INT_LITER:0o17 INT_LITER:0b101 INT_LITER:0XfF"},
      {"0b2", "INT_LITER:0 ID:b2"},
      // longest match among symbols
      {"--* -- -> - >", "WAND MINUS MINUS ARROW MINUS GT"},
      {"... .. .", "DOTDOT DOT DOTDOT DOT"},
      {"<- <= >= < > = == !=", "LT MINUS LE GE LT GT EQ EQEQ NE"},
      {"|- || | |->", "DERIVE OROR OR DERIVE GT"},
      {"&& & ! ?", "ANDAND AND NOT QUESTION"},
      {":: := :", "COLONCOLON COLONEQ COLON"},
      {"\\* * / \\/ /\\", "MULT STAR DIV METAOR METAAND"},
      {"@P @S @U", "AT_P AT_S AT_U"},
      {"{}()[],;+", "OBRACE CBRACE OPAREN CPAREN OSQUARE CSQUARE COMMA SEMICOLON PLUS"},
      // comments
      {"/* a /* b */ c */ x", "ID:x"},
      {"a /* x\n y */ b", "ID:a ID:b"},
      {"x // rest\ny", "ID:x ID:y"},
      {"x // comment at the end", "ID:x"},
      {"\"a\\nb\" s", "STRING_LITER:a\\nb ID:s"},
      {"\t\f x\r\n", "ID:x"},
  };
  for (const auto& c : cases) {
    Scan s = scan(c.text);
    EXPECT_EQ(s.error, "") << c.text;
    EXPECT_EQ(show(s), c.want) << c.text;
    EXPECT_TRUE(s.warnings.empty()) << c.text;
  }
}

TEST(Lexer, IntegerValues) {
  struct Case {
    std::string text;
    int64_t value;
  };
  // Decimal literals stop at 2^62 - 1, which is 4611686018427387903. 0x4000000000000000 is 2^62
  // and is accepted, and so is the binary 1 followed by 62 zeros, although the same decimal value
  // is refused.
  const Case cases[] = {
      {"12l", 12},
      {"1_000", 1000},
      {"0x1F", 31},
      {"0o17", 15},
      {"0b101", 5},
      {"4611686018427387903", 4611686018427387903},
      // other bases reach 2^63 - 1, each literal the number it writes
      {"0x3fffffffffffffff", 4611686018427387903},
      {"0x4000000000000000", 4611686018427387904},
      {"0x7fffffffffffffff", 9223372036854775807},
      {"0o777777777777777777777", 9223372036854775807},
      {"0b1" + std::string(62, '0'), 4611686018427387904},
  };
  for (const auto& c : cases) {
    Scan s = scan(c.text);
    ASSERT_EQ(s.error, "") << c.text;
    ASSERT_EQ(s.toks[0].tok.k, kind::INT_LITER) << c.text;
    EXPECT_EQ(s.toks[0].tok.value, c.value) << c.text;
  }
}

// Locations print as line:column-line:column, with lines counted from 1 and columns from 0. The
// range message names the type chosen by the suffix: int with no suffix, int32 for l, int64 for L
// and nativeint for n.
TEST(Lexer, ErrorsWithTheirLocations) {
  struct Case {
    const char* text;
    const char* message;
    const char* where;  // pr_pos of the error's location
  };
  // An identifier takes a single apostrophe, so the second one in x'' is located alone at 1:2-1:3.
  // A bad escape after an apostrophe is an error reaching from the apostrophe to the escaped
  // letter, whereas inside a string it only warns. A control character prints as a backslash and
  // three digits. An unterminated string is located from its opening quote to the end of the
  // input, here 2:3.
  const Case cases[] = {
      {"x''", "Illegal character (\\')", "1:2-1:3"},
      {"'a'", "Illegal character (\\')", "1:0-1:1"},
      {"x.y'", "Illegal character (\\')", "1:3-1:4"},
      {"  '\\q", "Illegal backslash escape in string or character (q)", "1:2-1:5"},
      {"x @Q", "Illegal character (@)", "1:2-1:3"},
      {"\\", "Illegal character (\\\\)", "1:0-1:1"},
      {"a\n\x01", "Illegal character (\\001)", "2:0-2:1"},
      {"#", "Illegal character (#)", "1:0-1:1"},
      {"4611686018427387904",
       "Integer literal exceeds the range of representable integers of type int", "1:0-1:19"},
      {"4611686018427387904l",
       "Integer literal exceeds the range of representable integers of type int32", "1:0-1:20"},
      {"4611686018427387904L",
       "Integer literal exceeds the range of representable integers of type int64", "1:0-1:20"},
      {"0x8000000000000000n",
       "Integer literal exceeds the range of representable integers of type nativeint", "1:0-1:19"},
      {"0o1000000000000000000000",
       "Integer literal exceeds the range of representable integers of type int", "1:0-1:24"},
      {"99999999999999999999999",
       "Integer literal exceeds the range of representable integers of type int", "1:0-1:23"},
      {"x \"abc\ndef", "String literal not terminated", "1:2-2:3"},
      // from the start of the token before the comment to the end of the input
      {"ab /* x", "Comment not terminated", "1:0-1:7"},
      {"ab /* /* */", "Comment not terminated", "1:0-1:11"},
  };
  for (const auto& c : cases) {
    Scan s = scan(c.text);
    EXPECT_EQ(s.error, c.message) << c.text;
    EXPECT_EQ(globals::pr_pos(s.error_loc), c.where) << c.text;
  }
}

TEST(Lexer, WarningsDoNotStopTheScan) {
  Scan s = scan("a */ b");
  EXPECT_EQ(show(s), "ID:a STAR ID:b");
  ASSERT_EQ(s.warnings.size(), 1u);
  EXPECT_EQ(s.warnings[0],
            "Warning: File: f.ss. Line/Column: 1:2-1:4: this is not the end of a comment");
  // the star's location starts one character before it
  EXPECT_EQ(globals::pr_pos(s.toks[1].loc), "1:1-1:4");

  s = scan("/*/ x */ y");
  EXPECT_EQ(show(s), "ID:y");
  ASSERT_EQ(s.warnings.size(), 1u);
  EXPECT_EQ(s.warnings[0],
            "Warning: File: f.ss. Line/Column: 1:0-1:3: this is the start of a comment");

  // An unknown escape inside a string only warns, and the token keeps the text as written.
  s = scan("\"a\\qb\" c");
  EXPECT_EQ(show(s), "STRING_LITER:a\\qb ID:c");
  ASSERT_EQ(s.warnings.size(), 1u);
  EXPECT_EQ(s.warnings[0],
            "Warning: File: f.ss. Line/Column: 1:2-1:4: Illegal backslash escape in string or "
            "character (q)");
}

TEST(Lexer, StringLiteralsKeepTheWrittenText) {
  Scan s = scan("\"x\\\"y\\065\\x41\" ");
  ASSERT_EQ(s.toks[0].tok.k, kind::STRING_LITER);
  EXPECT_EQ(token::to_string(s.toks[0].tok), "x\\\"y\\065\\x41");
  // to_string keeps the escapes as written, while str_value holds the decoded characters: the
  // decimal \065 and the hexadecimal \x41 both give A.
  EXPECT_EQ(s.toks[0].tok.str_value, "x\"yAA");
  // The span covers all 14 characters, from the opening quote to the closing one.
  EXPECT_EQ(globals::pr_pos(s.toks[0].loc), "1:0-1:14");
  // an escaped line break continues on the next line after its blanks
  s = scan("\"a\\\n   b\" c");
  EXPECT_EQ(s.toks[0].tok.str_value, "ab");
  // "b" is in column 0 of line 2
  EXPECT_EQ(globals::pr_pos(s.toks[1].loc), "2:3-2:4");
}

TEST(Lexer, PositionsCountLinesAndColumns) {
  Scan s = scan("ab\n  cd\r\nef\rg");
  ASSERT_EQ(s.toks.size(), 5u);
  EXPECT_EQ(globals::pr_pos(s.toks[0].loc), "1:0-1:2");
  EXPECT_EQ(globals::pr_pos(s.toks[1].loc), "2:2-2:4");
  EXPECT_EQ(globals::pr_pos(s.toks[2].loc), "3:0-3:2");
  EXPECT_EQ(globals::pr_pos(s.toks[3].loc), "4:0-4:1");
  // cd starts at offset 5, after a, b, the line break and two blanks, and its line begins at
  // offset 3.
  EXPECT_EQ(s.toks[1].loc.start.char_offset, 5);
  EXPECT_EQ(s.toks[1].loc.start.line_start, 3);
  EXPECT_EQ(s.toks[1].loc.start.file_name(), "f.ss");
  // a line comment at the very end still counts as a line break
  s = scan("x // c");
  ASSERT_EQ(s.toks.size(), 2u);
  EXPECT_EQ(s.toks[1].tok.k, kind::EOF_);
  EXPECT_EQ(s.toks[1].loc.start.line_num, 2);
}

TEST(Lexer, EndOfInputRepeats) {
  lexer::Lexer lx("x", "f.ss");
  EXPECT_EQ(lx.next().tok.k, kind::ID);
  EXPECT_EQ(lx.next().tok.k, kind::EOF_);
  EXPECT_EQ(lx.next().tok.k, kind::EOF_);
  EXPECT_EQ(lx.next().tok.k, kind::EOF_);
}

TEST(Lexer, EachUnderscoreIsAFreshName) {
  // A lone underscore is replaced by a generated name, while _x keeps its text.
  Scan s = scan("_ _ _x");
  ASSERT_EQ(s.toks.size(), 4u);
  const std::string a = s.toks[0].tok.text;
  const std::string b = s.toks[1].tok.text;
  auto [pa, na] = globals::extract_var_name_prefix_suffix(a);
  auto [pb, nb] = globals::extract_var_name_prefix_suffix(b);
  EXPECT_EQ(pa, "anon");
  EXPECT_EQ(pb, "anon");
  // Both generated names share the prefix anon, and the second one's number is one more than the
  // first's.
  EXPECT_EQ(nb, na + 1);
  EXPECT_EQ(s.toks[2].tok.text, "_x");
}

}  // namespace
