// Reading the solver's answers to model queries: tokens, grammar, value
// arithmetic and the scaling of models to integers.
#include "pure/z3m.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/cast/types.h"
#include "pure/z3mlexer.h"
#include "pure/z3mparser.h"

namespace {

using globals::mvl;
using z3mlexer::tok_kind;

// Runs the lexer and the parser over the whole text in one go. Lexer and parser exceptions reach
// the caller unchanged, so the syntax tests below can expect them straight from this helper.
z3m::z3_res read_answer(const std::string& text) {
  z3mlexer::lexbuf lb(text);
  return z3mparser::output(z3mlexer::tokenizer, lb);
}

// The END token is pushed before the loop stops, so every token list this returns ends with END.
// That is why each expected kind list in the lexer test ends with it too.
std::vector<z3mlexer::token> tokens(const std::string& text) {
  z3mlexer::lexbuf lb(text);
  std::vector<z3mlexer::token> out;
  while (true) {
    z3mlexer::token t = z3mlexer::tokenizer(lb);
    out.push_back(t);
    if (t.kind == tok_kind::END) return out;
  }
}

// Each variable made here is typed Int. The model cases list these in the order their values are
// expected to come out.
globals::var v(const std::string& name) {
  return globals::var{name, globals::typ_int()};
}

// The model as "name=value" texts, in order.
std::vector<std::string> model_texts(const z3m::model& m) {
  // Values that are not integer constants print as "?". Such an entry then fails the comparison
  // with the expected texts instead of throwing.
  std::vector<std::string> out;
  for (const auto& [var, e] : m) {
    const auto* c = std::get_if<cast::IConst>(&e->v);
    out.push_back(var.name + "=" + (c ? std::to_string(c->value) : std::string("?")));
  }
  return out;
}

// ---- lexer ---------------------------------------------------------------------

TEST(Z3mLexer, LongestMatchThenEarlierRow) {
  struct Case {
    std::string text;
    std::vector<tok_kind> kinds;
  };
  // For example, "satx" is longer as an identifier than as the keyword SAT, so it reads as IDENT.
  // "sat" is the same length either way, and the keyword's earlier row wins the tie. The same
  // holds for "define" against "define-fun".
  const std::vector<Case> cases = {
      {"sat", {tok_kind::SAT, tok_kind::END}},
      {"satx", {tok_kind::IDENT, tok_kind::END}},
      {"unsat_r", {tok_kind::IDENT, tok_kind::END}},
      {"define", {tok_kind::IDENT, tok_kind::END}},
      {"define-fun", {tok_kind::DEFINE_FUN, tok_kind::END}},
      {"to_int Int Real model error unknown",
       {tok_kind::TO_INT, tok_kind::INT, tok_kind::REAL, tok_kind::MODEL, tok_kind::ERROR,
        tok_kind::UNKNOWN, tok_kind::END}},
      // the marker ends the reading: nothing after it is a token
      {"Z3EOF sat", {tok_kind::END}},
      {"Z3EOFx", {tok_kind::IDENT, tok_kind::END}},
      {"-3", {tok_kind::MINUS, tok_kind::NUMERAL, tok_kind::END}},
      {"( ) * / -",
       {tok_kind::LPAREN, tok_kind::RPAREN, tok_kind::STAR, tok_kind::SLASH, tok_kind::MINUS,
        tok_kind::END}},
      {"12 1.5 2. .25",
       {tok_kind::NUMERAL, tok_kind::DECIMAL, tok_kind::DECIMAL, tok_kind::DECIMAL, tok_kind::END}},
      {"x!0 _a !b", {tok_kind::IDENT, tok_kind::IDENT, tok_kind::IDENT, tok_kind::END}},
      {"\t\r\n", {tok_kind::END}},
  };
  // Each case is compared on its kinds only. The failure message names the text, so a mismatch
  // points at its case.
  for (const auto& c : cases) {
    std::vector<tok_kind> got;
    for (const auto& t : tokens(c.text)) got.push_back(t.kind);
    EXPECT_EQ(got, c.kinds) << c.text;
  }
}

TEST(Z3mLexer, Values) {
  auto ts = tokens("42 2.5 .5 3. x!1 |x'| \"a\\tb\\\\c\\/\"");
  EXPECT_EQ(ts[0].num, 42);
  EXPECT_EQ(ts[1].dec, 2.5);
  EXPECT_EQ(ts[2].dec, 0.5);
  EXPECT_EQ(ts[3].dec, 3.0);
  EXPECT_EQ(ts[4].text, "x!1");
  EXPECT_EQ(ts[5].kind, tok_kind::IDENT);
  EXPECT_EQ(ts[5].text, "x'");
  EXPECT_EQ(ts[6].kind, tok_kind::STRING);
  EXPECT_EQ(ts[6].text, "a\tb\\c/");
}

TEST(Z3mLexer, Failures) {
  for (const std::string bad : {"#", "%", "99999999999999999999"}) {
    EXPECT_THROW(tokens(bad), globals::Failure) << bad;
  }
  // try/catch is used instead of EXPECT_THROW so the exact message can be checked as well. FAIL()
  // catches the case where nothing is thrown.
  try {
    tokens("\"never closed");
    FAIL();
  } catch (const z3mlexer::SyntaxError& e) {
    EXPECT_EQ(e.message(), "String is not terminated");
  }
  try {
    tokens("\"bad \\q escape\"");
    FAIL();
  } catch (const z3mlexer::SyntaxError& e) {
    EXPECT_EQ(e.message(), "Illegal string character: \\");
  }
}

// ---- grammar and models ---------------------------------------------------------------

struct ModelCase {
  // Label shown by SCOPED_TRACE, so a failing case names itself.
  const char* what;
  std::string answer;
  // The variables the caller asks for, in order. A model entry whose name is not among them is
  // dropped.
  std::vector<globals::var> vars;
  mvl status;
  // Expected "name=value" texts in the order model_texts yields them.
  std::vector<std::string> model;
};

TEST(Z3mParse, CannedAnswers) {
  const std::vector<ModelCase> cases = {
      {"unsat, then the error of get-model",
       "unsat\n(error \"line 9 column 10: model is not available\")\nZ3EOF",
       {v("x")},
       mvl::MvlFalse,
       {}},
      {"unknown", "unknown\nZ3EOF", {v("x")}, mvl::MvlUnkn, {}},
      {"the marker alone", "Z3EOF", {v("x")}, mvl::MvlUnkn, {}},
      {"the empty answer", "", {v("x")}, mvl::MvlUnkn, {}},
      {"error lines before the model are skipped",
       "(error \"a\")\n(error \"b\")\nsat\n(model\n  (define-fun x () Int\n    1)\n)\nZ3EOF",
       {v("x")},
       mvl::MvlTrue,
       {"x=1"}},
      {"the form without the word model (Z3 4.8.12)",
       "sat\n(\n  (define-fun q () Bool\n    true)\n  (define-fun x () Int\n    1)\n"
       "  (define-fun |x'| () Int\n    (- 3))\n  (define-fun y () Int\n    2)\n"
       "  (define-fun r ((x!0 Int)) Bool\n    (ite (= x!0 1) true false))\n)\nZ3EOF",
       {v("x"), v("x'"), v("y")},
       mvl::MvlTrue,
       {"x=1", "x'=-3", "y=2"}},
      {"an empty model without the word", "sat\n(\n)\nZ3EOF", {v("x")}, mvl::MvlTrue, {}},
      {"negation of a numeral",
       "sat (model (define-fun x () Int (- 3)))",
       {v("x")},
       mvl::MvlTrue,
       {"x=-3"}},
      {"a fraction scales the whole model",
       "sat (model (define-fun x () Real (/ 1.0 3.0)) (define-fun y () Int 2))",
       {v("x"), v("y")},
       mvl::MvlTrue,
       {"x=1", "y=6"}},
      {"a negative fraction",
       "sat (model (define-fun x () Real (- (/ 1.0 2.0))) (define-fun y () Int 3))",
       {v("x"), v("y")},
       mvl::MvlTrue,
       {"x=-1", "y=6"}},
      {"to_int of a decimal is not rounded",
       "sat (model (define-fun x () Int (to_int 2.0)))",
       {v("x")},
       mvl::MvlTrue,
       {"x=2"}},
      {"an integral decimal",
       "sat (model (define-fun x () Real 2.0))",
       {v("x")},
       mvl::MvlTrue,
       {"x=2"}},
      {"a product",
       "sat (model (define-fun x () Int (* 2 (- 3))))",
       {v("x")},
       mvl::MvlTrue,
       {"x=-6"}},
      {"names not asked for are dropped; a repeated name goes to the first",
       "sat (model (define-fun z () Int 5) (define-fun x () Int 7))",
       {globals::var{"x", globals::typ_int()}, globals::var{"x", globals::typ_bool()}},
       mvl::MvlTrue,
       {"x=7"}},
      {"what follows the first result is dropped",
       "sat (model (define-fun x () Int 1)) unsat",
       {v("x")},
       mvl::MvlTrue,
       {"x=1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // parse turns the parsed result and the requested variables into a status and a model. For sat
    // answers this includes scaling fractions to integers.
    auto [status, model] = z3m::parse(c.vars, read_answer(c.answer));
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(model_texts(model), c.model);
    // The label is compared character for character. If the label text changes, this Int-type
    // check quietly stops running.
    if (!model.empty() && c.what == std::string("names not asked for are dropped; a repeated name "
                                                "goes to the first")) {
      // The repeated name x is bound to the first variable in the list, the Int one, not the Bool
      // one.
      EXPECT_EQ(model.front().first.type.kind, globals::typ_kind::Int);
    }
  }
}

TEST(Z3mParse, SyntaxErrors) {
  const std::vector<std::string> bad = {
      "sat (model )",                                        // a model needs an entry
      "sat\nZ3EOF",                                          // sat without a model
      "sat (model (define-fun x () Int (/ 1 3)))",           // a fraction takes decimals
      "sat (model (define-fun x () Int (- (to_int 2.0))))",  // to_int only where a value stands
      "sat (model (define-fun x () Int 1)",                  // unbalanced
      "sat (model (define-fun x () Int 1)) garbage",         // the rest must fit too
      "(error \"a\") oops",
      "(define-fun x () Int 1)",
  };
  // Each bad answer must fail inside read_answer, that is while parsing, before parse ever sees
  // it.
  for (const auto& b : bad) EXPECT_THROW(read_answer(b), z3mparser::Error) << b;
}

// These answers parse cleanly. They fail only in parse, when the model is scaled to integers.
TEST(Z3mParse, ScalingFailuresReachTheCaller) {
  // A non-integral numerator after scaling, and a zero denominator.
  EXPECT_THROW(z3m::parse({v("x")}, read_answer("sat (model (define-fun x () Real (/ 1.5 2.0)))")),
               z3m::Invalid_Z3_val);
  // A zero denominator throws InvalidArgument rather than Invalid_Z3_val.
  EXPECT_THROW(z3m::parse({v("x")}, read_answer("sat (model (define-fun x () Real (/ 1.0 0.0)))")),
               globals::InvalidArgument);
  // 2.5 has no integer value, so it cannot serve as a scaling denominator.
  EXPECT_THROW(z3m::parse({v("x")}, read_answer("sat (model (define-fun x () Real (/ 1.0 2.5)))")),
               z3m::Invalid_Z3_val);
}

// ---- arithmetic -------------------------------------------------------------------------

TEST(Z3mArith, GcdLcm) {
  EXPECT_EQ(z3m::gcd(12, 18), 6);
  // A zero second argument returns the first, 7.
  EXPECT_EQ(z3m::gcd(7, 0), 7);
  EXPECT_EQ(z3m::gcd(4, -6), -2);  // the remainder keeps the sign of the dividend
  EXPECT_EQ(z3m::lcm(4, 6), 12);
  EXPECT_THROW(z3m::lcm(0, 0), globals::InvalidArgument);
  EXPECT_EQ(z3m::lcm_l({}), 1);
  EXPECT_EQ(z3m::lcm_l({5}), 5);
  EXPECT_EQ(z3m::lcm_l({2, 0, 3}), 0);
  EXPECT_EQ(z3m::lcm_l({2, 3, 4}), 12);
  // A list of only zeros gives 1, not 0. Zeros elsewhere in a list do not change the result, as
  // the next two lines show.
  EXPECT_EQ(z3m::gcd_l({0, 0}), 1);
  EXPECT_EQ(z3m::gcd_l({0, 12, 18}), 6);
  EXPECT_EQ(z3m::gcd_l({0, 9}), 9);
}

// Only finite values with an exact int64_t integer value are accepted. Fractions, 1e300 and NaN
// all throw.
TEST(Z3mArith, IntOfFloat) {
  EXPECT_EQ(z3m::int_of_float(-3.0), -3);
  EXPECT_EQ(z3m::int_of_float(0.0), 0);
  EXPECT_THROW(z3m::int_of_float(2.5), z3m::Invalid_Z3_val);
  EXPECT_THROW(z3m::int_of_float(1e300), z3m::Invalid_Z3_val);
  EXPECT_THROW(z3m::int_of_float(std::nan("")), z3m::Invalid_Z3_val);
}

// A model value, or a step of scaling a model to integers, outside int64_t
// makes the model unusable (Invalid_Z3_val, or the lexer's failure for a
// numeral too large); nothing wraps into another number.
TEST(Z3mArith, NothingOutsideTheRangeIsRead) {
  // Here big is 2^62. lcm(2^62, 3) = 3·2^62 is more than INT64_MAX and throws. lcm(2^62, 2) is
  // 2^62 and fits.
  const int64_t big = int64_t{1} << 62;
  EXPECT_THROW(z3m::lcm(big, 3), z3m::Invalid_Z3_val);
  EXPECT_EQ(z3m::lcm(big, 2), big);
  EXPECT_THROW(z3m::lcm_l({3, big}), z3m::Invalid_Z3_val);
  // INT64_MIN has no int64_t negation, since 2^63 is one past the maximum.
  EXPECT_THROW(z3m::z3_val_neg(z3m::Z3Int{INT64_MIN}), z3m::Invalid_Z3_val);
  // Both products below equal 2^63 and overflow. -2^62 · 2 equals -2^63, which is exactly
  // INT64_MIN and fits.
  EXPECT_THROW(z3m::z3_val_mult(z3m::Z3Int{big}, z3m::Z3Int{2}), z3m::Invalid_Z3_val);
  EXPECT_THROW(z3m::z3_val_mult(z3m::Z3Int{-big}, z3m::Z3Int{-2}), z3m::Invalid_Z3_val);
  EXPECT_EQ(std::get<z3m::Z3Int>(z3m::z3_val_mult(z3m::Z3Int{-big}, z3m::Z3Int{2})).value,
            INT64_MIN);
  // scaled by the denominator 2, 2^62 becomes 2^63
  EXPECT_THROW(z3m::z3_val_to_int({z3m::Z3Frac{1.0, 2.0}, z3m::Z3Int{big}}), z3m::Invalid_Z3_val);
  // past 2^53 a float no longer tells neighbouring integers apart
  EXPECT_EQ(z3m::int_of_float(9007199254740991.0), 9007199254740991);
  EXPECT_THROW(z3m::int_of_float(9007199254740992.0), z3m::Invalid_Z3_val);
  // The bound is symmetric, so -2^53 is refused as well.
  EXPECT_THROW(z3m::int_of_float(-9007199254740992.0), z3m::Invalid_Z3_val);
  // read from the solver's text
  EXPECT_THROW(read_answer("sat (model (define-fun x () Int 9223372036854775808))"),
               globals::SystemError);
  // The product is worked out while reading. 2^62 · 2 overflows in read_answer itself, before
  // parse runs.
  EXPECT_THROW(read_answer("sat (model (define-fun x () Int (* 4611686018427387904 2)))"),
               z3m::Invalid_Z3_val);
  // y's denominator 2 makes the model's scale 2. x = 2^62 then becomes 2^63, so the whole model is
  // rejected, not just y.
  EXPECT_THROW(
      z3m::parse({v("x")}, read_answer("sat (model (define-fun x () Int 4611686018427387904)"
                                       " (define-fun y () Real (/ 1.0 2.0)))")),
      z3m::Invalid_Z3_val);
  // -(2^63 - 1) is written as the negation of a numeral, because 2^63 itself cannot be lexed. The
  // value must come back unchanged.
  const std::string least_but_one = "sat (model (define-fun x () Int (- 9223372036854775807)))";
  EXPECT_EQ(model_texts(z3m::parse({v("x")}, read_answer(least_but_one)).second),
            std::vector<std::string>{"x=-9223372036854775807"});
}

TEST(Z3mArith, ValuesAndPrinters) {
  // Multiplying an Int by a fraction scales the numerator only: 3 · 2/5 = 6/5.
  auto m = z3m::z3_val_mult(z3m::Z3Int{3}, z3m::Z3Frac{2.0, 5.0});
  ASSERT_TRUE(std::holds_alternative<z3m::Z3Frac>(m));
  EXPECT_EQ(std::get<z3m::Z3Frac>(m).num, 6.0);
  EXPECT_EQ(std::get<z3m::Z3Frac>(m).den, 5.0);
  // The two numerators and the two denominators are multiplied: 1/2 · 3/4 = 3/8. The parts print
  // as floats, which gives the trailing dots.
  auto ff = z3m::z3_val_mult(z3m::Z3Frac{1.0, 2.0}, z3m::Z3Frac{3.0, 4.0});
  EXPECT_EQ(z3m::pr_z3_val(ff), "3./8.");
  EXPECT_EQ(z3m::pr_z3_val(z3m::z3_val_neg(z3m::Z3Int{4})), "-4");
  // A fraction with denominator 1 still prints as a fraction and is not turned into an integer.
  EXPECT_EQ(z3m::pr_z3_val(z3m::Z3Frac{0.5, 1.0}), "0.5/1.");
  EXPECT_EQ(z3m::pr_z3_res(z3m::Z3Unsat{}), "unsat");
  EXPECT_EQ(z3m::pr_z3_res(z3m::Z3Unknown{}), "unknown");
  EXPECT_EQ(z3m::pr_z3_res(z3m::Z3Sat{{{"x", z3m::Z3Int{1}}, {"y", z3m::Z3Frac{1.0, 3.0}}}}),
            "sat: (x, 1), (y, 1./3.)");
  // The scale is the lcm of the denominators, here 2. 1/2 becomes 1 and 3 becomes 6.
  EXPECT_EQ(z3m::z3_val_to_int({z3m::Z3Frac{1.0, 2.0}, z3m::Z3Int{3}}),
            (std::vector<int64_t>{1, 6}));
}

}  // namespace
