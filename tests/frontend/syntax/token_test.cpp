// The token module's services to the reader: printing a token, the filter
// between lexer and reader (identity until a transformer is defined; the
// keyword set cannot change), and the module's error type.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.h"
#include "frontend/syntax/lexer.h"
#include "frontend/syntax/token.h"

namespace {

using token::kind;
namespace tf = token::filter;

TEST(TokenPrint, WritesThePrintedForm) {
  struct row {
    token::token tok;
    const char* text;
  };
  const std::vector<row> rows = {
      {token::mk_const(kind::OBRACE), "{"},
      {token::mk_const(kind::CBRACE), "}"},
      {token::mk_const(kind::MULT), "\\*"},
      {token::mk_const(kind::NULL_), "null"},
      {token::mk_const(kind::EOF_), ""},
      {token::mk_id("lseg"), "lseg"},
      // literals print as written: hexadecimal kept, type suffix gone
      {token::mk_int(255, "0xFf"), "0xFf"},
      {token::mk_string("a\"b", "a\\\"b"), "a\\\"b"},
  };
  for (const row& r : rows) {
    std::ostringstream os;
    token::print(os, r.tok);
    EXPECT_EQ(os.str(), r.text);
  }
}

// The texts of the tokens of a stream up to the end of the input.
std::vector<std::string> texts(const tf::stream& s) {
  std::vector<std::string> out;
  for (;;) {
    token::located_token t = s();
    if (t.tok.k == kind::EOF_) return out;
    out.push_back(token::to_string(t.tok));
  }
}

// A stream over the lexer of a text; the text must outlive it.
tf::stream lexed(std::shared_ptr<lexer::Lexer> lex) {
  return [lex] { return lex->next(); };
}

std::shared_ptr<lexer::Lexer> lexer_of(std::string_view text) {
  return std::make_shared<lexer::Lexer>(text, "t.ss");
}

constexpr std::string_view kText = "pred p(x) := x -> node{null};";
const std::vector<std::string> kTokens = {"pred", "p",    "(",    "x", ")", ":=", "x",
                                          "->",   "node", "{",    "null", "}", ";"};

TEST(TokenFilter, PassesTheStreamUnchangedUntilATransformerIsDefined) {
  int asked = 0;
  tf::token_filter f = tf::mk([&](std::string_view) {
    ++asked;
    return true;
  });
  EXPECT_EQ(texts(tf::filter(f, lexed(lexer_of(kText)))), kTokens);
  // the keyword set is the fixed table: adding or removing changes nothing
  tf::keyword_added(f, "node");
  tf::keyword_removed(f, "pred");
  EXPECT_EQ(texts(tf::filter(f, lexed(lexer_of(kText)))), kTokens);
  EXPECT_EQ(asked, 0) << "the keyword predicate is never consulted";
}

TEST(TokenFilter, DefinedTransformersApplyToTheCurrentOne) {
  tf::token_filter f = tf::mk(lexer::is_keyword);
  // drops separators
  tf::define_filter(f, [](tf::transformer t) -> tf::transformer {
    return [t](tf::stream s) -> tf::stream {
      tf::stream in = t(std::move(s));
      return [in] {
        for (;;) {
          token::located_token tok = in();
          if (tok.tok.k != kind::SEMICOLON) return tok;
        }
      };
    };
  });
  // upper-cases identifiers, after the transformer before it
  tf::define_filter(f, [](tf::transformer t) -> tf::transformer {
    return [t](tf::stream s) -> tf::stream {
      tf::stream in = t(std::move(s));
      return [in] {
        token::located_token tok = in();
        if (tok.tok.k == kind::ID)
          for (char& c : tok.tok.text) c = static_cast<char>(c - 'a' + 'A');
        return tok;
      };
    };
  });
  EXPECT_EQ(texts(tf::filter(f, lexed(lexer_of("a; b;;c")))),
            (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_TRUE(lexer::is_keyword("nil"));
  EXPECT_FALSE(lexer::is_keyword("Nil"));
}

TEST(TokenError, CarriesItsMessageUnchanged) {
  const token::error::E e("bad token \"@Q\"");
  EXPECT_EQ(token::error::to_string(e), "bad token \"@Q\"");
  std::ostringstream os;
  token::error::print(os, e);
  EXPECT_EQ(os.str(), "bad token \"@Q\"");
  // one of the system's own failures, for handlers of those
  EXPECT_THROW(throw e, globals::SystemError);
}

}  // namespace
