// The Z3 link: SMT-LIB text of formulas and scripts (golden texts), the
// status of answers, and queries against the real solver and against small
// fake solvers placed first on PATH.
#include "pure/z3bin.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/cast/builders.h"
#include "pure/puretp.h"
#include "support/test_support.h"

namespace {

using globals::mvl;

globals::var iv(const std::string& n) {
  return globals::var{n, globals::typ_int()};
}
cast::exp ev(const std::string& n) {
  return cast::mk_exp_var(iv(n));
}
cast::exp ic(int64_t n) {
  return cast::mk_iconst(n);
}

cast::exp raw_exp(cast::exp_node::variant_t v) {
  return std::make_shared<const cast::exp_node>(std::move(v));
}
cast::pure_form raw_pf(cast::pure_form_node::variant_t v) {
  return std::make_shared<const cast::pure_form_node>(std::move(v));
}
cast::exp lterm(std::vector<std::pair<int64_t, std::string>> terms, int64_t c) {
  cast::lterm lt;
  for (const auto& [k, n] : terms) lt.terms.push_back({k, iv(n)});
  lt.constant = c;
  return raw_exp(cast::LTerm{lt, globals::no_pos()});
}
cast::exp fn(cast::func f, std::vector<cast::exp> args) {
  return raw_exp(cast::Func{f, std::move(args), globals::no_pos()});
}
cast::pure_form rel(cast::bin_rel r, const cast::exp& a, const cast::exp& b) {
  return raw_pf(cast::BinRel{r, a, b, globals::no_pos()});
}
cast::pure_form prel(const std::string& name, std::vector<cast::exp> args) {
  return raw_pf(cast::PRel{cast::rform{name, std::move(args), globals::no_pos()}});
}
cast::pure_form neg(cast::pure_form body) {
  return raw_pf(cast::PNeg{std::move(body), globals::no_pos()});
}
cast::pure_form conj(std::vector<cast::pure_form> ms) {
  return raw_pf(cast::PConj{std::move(ms), globals::no_pos()});
}
cast::pure_form eq(const std::string& x, int64_t n) {
  return rel(cast::bin_rel::Eq, ev(x), ic(n));
}

// ---- SMT-LIB text ---------------------------------------------------------------

TEST(Z3binText, Expressions) {
  using cast::func;
  struct Case {
    cast::exp e;
    std::string text;
  };
  const std::vector<Case> cases = {
      {raw_exp(cast::NullConst{globals::no_pos()}), "0"},
      {ev("x"), "x"},
      {ic(-7), "-7"},
      {lterm({}, 5), "5"},
      {lterm({{2, "x"}, {-1, "y"}}, 3), "(+ (* 2 x) (* -1 y) 3)"},
      {lterm({{1, "x"}}, 0), "x"},
      {lterm({{-1, "x"}}, 0), "(* -1 x)"},
      {lterm({{1, "x"}, {3, "y"}}, 0), "(+ x (* 3 y))"},
      {lterm({{1, "x"}}, -2), "(+ x -2)"},
      {fn(func::Max, {ev("a"), ev("b"), ev("c")}), "(max_int (max_int a b) c)"},
      {fn(func::Max, {ev("a")}), "a"},
      {fn(func::Min, {ev("a"), ic(1)}), "(min_int a 1)"},
      {fn(func::Abs, {ev("a")}), "(abs_int a)"},
      // integer division truncating toward zero, not the solver's "/" of reals
      {raw_exp(cast::BinOp{cast::bin_op::Div, ev("a"), ic(2), globals::no_pos()}),
       "(ite (>= a 0) (div a 2) (- (div (- a) 2)))"},
      {raw_exp(cast::BinOp{cast::bin_op::Mul, ev("a"), ev("b"), globals::no_pos()}), "(* a b)"},
      // names that are not plain symbols are quoted; plain ones are not
      {ev("x'"), "|x'|"},
      {ev("a.b"), "a.b"},
      {ev("let"), "|let|"},
      {ev("\xe9t\xe9"), "|\xe9t\xe9|"},
  };
  for (const auto& c : cases) EXPECT_EQ(z3bin::trans_exp(c.e), c.text);
}

TEST(Z3binText, FunctionArityIsFatal) {
  try {
    z3bin::trans_exp(fn(cast::func::Abs, {ev("a"), ev("b")}));
    FAIL();
  } catch (const globals::FatalError& e) {
    EXPECT_EQ(e.message(), "z3bin: trans_exp: abs: expect only 1 argument");
  }
  try {
    z3bin::trans_exp(fn(cast::func::Min, {}));
    FAIL();
  } catch (const globals::FatalError& e) {
    EXPECT_EQ(e.message(), "z3bin: trans_exp: min/max: expect at least 1 argument");
  }
}

TEST(Z3binText, PureFormulas) {
  using cast::bin_rel;
  auto a = ev("a");
  auto b = ev("b");
  struct Case {
    cast::pure_form pf;
    std::string text;
  };
  const std::vector<Case> cases = {
      {raw_pf(cast::BConst{true, globals::no_pos()}), "true"},
      {raw_pf(cast::BConst{false, globals::no_pos()}), "false"},
      {rel(bin_rel::Lt, a, b), "(< a b)"},
      {rel(bin_rel::Le, a, b), "(<= a b)"},
      {rel(bin_rel::Gt, a, b), "(> a b)"},
      {rel(bin_rel::Ge, a, b), "(>= a b)"},
      {rel(bin_rel::Eq, a, b), "(= a b)"},
      {rel(bin_rel::Ne, a, b), "(not (= a b))"},
      {prel("r", {a, ic(1)}), "(r a 1)"},
      {prel("q", {}), "q"},
      {prel("q'", {a}), "(|q'| a)"},
      {neg(prel("q", {})), "(not q)"},
      {conj({rel(bin_rel::Lt, a, b), eq("a", 1)}), "(and (< a b) (= a 1))"},
      {raw_pf(cast::PDisj{{eq("a", 1), eq("b", 2)}, globals::no_pos()}), "(or (= a 1) (= b 2))"},
      // the solver rejects connectives without operands: their units are written
      {conj({}), "true"},
      {raw_pf(cast::PDisj{{}, globals::no_pos()}), "false"},
      {raw_pf(cast::PForall{{iv("a"), iv("b")}, rel(bin_rel::Lt, a, b), globals::no_pos()}),
       "(forall ((a Int) (b Int)) (< a b))"},
      {raw_pf(cast::PExists{{iv("a'")}, eq("a'", 0), globals::no_pos()}),
       "(exists ((|a'| Int)) (= |a'| 0))"},
  };
  for (const auto& c : cases) EXPECT_EQ(z3bin::trans_pf(c.pf), c.text);
}

TEST(Z3binText, FunctionDefinitions) {
  EXPECT_EQ(z3bin::define_func(cast::func::Max),
            "(define-fun max_int ((x Int) (y Int)) Int \n  (ite (<= x y) y x))");
  EXPECT_EQ(z3bin::define_func(cast::func::Min),
            "(define-fun min_int ((x Int) (y Int)) Int \n  (ite (<= x y) x y))");
  EXPECT_EQ(z3bin::define_func(cast::func::Abs),
            "(define-fun abs_int ((x Int)) Int \n  (ite (>= x 0) x (- x)))");
}

TEST(Z3binText, InputBlockSections) {
  using cast::bin_rel;
  using cast::func;
  auto t = raw_pf(cast::BConst{true, globals::no_pos()});
  auto x_lt_max = rel(bin_rel::Lt, ev("x"), fn(func::Max, {ev("y"), ic(1)}));
  auto abs_z = rel(bin_rel::Ge, fn(func::Abs, {ev("z")}), ic(0));
  struct Case {
    const char* what;
    std::vector<cast::pure_form> pfs;
    std::vector<globals::var> extra;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"only an assertion", {t}, {}, "(assert true)"},
      {"declarations",
       {eq("x", 1), rel(bin_rel::Lt, ev("y"), ev("x"))},
       {},
       "(declare-const x Int)\n(declare-const y Int)\n(assert (= x 1))\n(assert (< y x))"},
      {"extra variables after the formulas' own, without repeats",
       {eq("x", 1)},
       {iv("y"), iv("x")},
       "(declare-const x Int)\n(declare-const y Int)\n(assert (= x 1))"},
      {"no formulas", {}, {iv("x")}, "(declare-const x Int)\n"},
      {"definitions without repeats",
       {x_lt_max, abs_z, rel(bin_rel::Le, fn(func::Max, {ev("x"), ev("z")}), ic(3))},
       {},
       "(declare-const x Int)\n(declare-const y Int)\n(declare-const z Int)\n"
       "(define-fun max_int ((x Int) (y Int)) Int \n  (ite (<= x y) y x))\n"
       "(define-fun abs_int ((x Int)) Int \n  (ite (>= x 0) x (- x)))\n"
       "(assert (< x (max_int y 1)))\n(assert (>= (abs_int z) 0))\n"
       "(assert (<= (max_int x z) 3))"},
      {"relations: the first instance decides the arity; an empty line follows",
       {conj({prel("r", {ev("x")}), prel("q", {})}), prel("r", {ev("x"), ic(2)})},
       {},
       "(declare-const x Int)\n"
       "(declare-fun r (Int) Bool)\n(declare-fun q () Bool)\n\n"
       "(assert (and (r x) q))\n(assert (r x 2))"},
      {"relation without variables", {prel("q", {})}, {}, "(declare-fun q () Bool)\n\n(assert q)"},
      {"quantified variables are not declared",
       {raw_pf(cast::PForall{{iv("k")}, rel(bin_rel::Le, ev("k"), ev("n")), globals::no_pos()})},
       {},
       "(declare-const n Int)\n(assert (forall ((k Int)) (<= k n)))"},
  };
  for (const auto& c : cases) EXPECT_EQ(z3bin::mk_input(c.pfs, c.extra), c.text) << c.what;
}

TEST(Z3binText, QueryScripts) {
  EXPECT_EQ(z3bin::mk_sat_script({eq("x", 1)}),
            "(push)\n(set-option :produce-models false)\n(declare-const x Int)\n"
            "(assert (= x 1))\n(check-sat)\n(pop)\n(echo \"Z3EOF\")\n");
  EXPECT_EQ(z3bin::mk_model_script({eq("x", 1)}, {iv("x"), iv("y")}),
            "(reset)\n(push)\n(set-option :produce-models true)\n(declare-const x Int)\n"
            "(declare-const y Int)\n(assert (= x 1))\n(check-sat)\n(get-model)\n(pop)\n"
            "(echo \"Z3EOF\")\n");
  // each exchange frames its script with markers of its own number
  EXPECT_EQ(z3bin::mk_exchange_script(z3bin::mk_sat_script({eq("x", 1)}), 17),
            "(echo \"Z3BEGIN 17\")\n(push)\n(set-option :produce-models false)\n"
            "(declare-const x Int)\n(assert (= x 1))\n(check-sat)\n(pop)\n(echo \"Z3EOF 17\")\n");
}

TEST(Z3binStatus, FirstStatusLineDecides) {
  struct Case {
    std::string answer;
    mvl status;
  };
  const std::vector<Case> cases = {
      {"sat\nZ3EOF", mvl::MvlTrue},
      {"unsat\nZ3EOF", mvl::MvlFalse},
      {"unknown\nZ3EOF", mvl::MvlUnkn},
      {"UNSAT\nZ3EOF", mvl::MvlFalse},
      {"Z3EOF", mvl::MvlUnkn},
      {"", mvl::MvlUnkn},
      // error lines never decide, whatever names they echo
      // a rejected assertion weakens the problem: "sat" no longer answers it
      {"(error \"line 4 column 10: unknown constant unsat_r\")\nsat\nZ3EOF", mvl::MvlUnkn},
      {"sat\n(error \"model is not available\")\nZ3EOF", mvl::MvlTrue},
      {"(error \"line 4 column 10: unknown constant unsat_r\")\nZ3EOF", mvl::MvlUnkn},
      {"(error \"sat\")\nunsat\nZ3EOF", mvl::MvlFalse},
      {"unsat\n(error \"model is not available\")\nZ3EOF", mvl::MvlFalse},
      {"satisfiable\nZ3EOF", mvl::MvlUnkn},
  };
  for (const auto& c : cases) EXPECT_EQ(z3bin::parse_sat_status(c.answer), c.status) << c.answer;
}

// ---- the connection ---------------------------------------------------------------

class Z3binSolver : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* p = std::getenv("PATH");
    saved_path_ = p ? p : "";
    z3bin::stop_prover();
    z3bin::reset_health();
  }
  void TearDown() override {
    z3bin::stop_prover();
    z3bin::reset_health();
    z3bin::exchange_seconds = saved_seconds_;
    z3bin::max_answer_bytes = saved_bytes_;
    z3bin::max_failed_exchanges = saved_failures_;
    setenv("PATH", saved_path_.c_str(), 1);
  }
  // Puts a fake "z3" first on PATH.
  void use_fake(const std::string& body) {
    std::string dir = testsupport::make_temp_dir();
    std::string path = dir + "/z3";
    testsupport::write_file(path, "#!/bin/sh\n" + body);
    chmod(path.c_str(), 0755);
    setenv("PATH", (dir + ":" + saved_path_).c_str(), 1);
  }
  void use_real() { setenv("PATH", saved_path_.c_str(), 1); }

  // A fake that reads scripts line by line: at a begin marker it runs
  // `on_begin` and then echoes the marker; at an end marker it runs `on_end`
  // with the marker's text in $m (which it must print itself). $n counts the
  // exchanges this fake has seen.
  static std::string fake(const std::string& on_end, const std::string& on_begin = ":") {
    return R"(n=0
while IFS= read -r line; do
  case "$line" in
    *'"Z3BEGIN '*) m=${line#*\"}; n=$((n + 1)); )" +
           on_begin + R"(; printf '%s\n' "${m%\"*}";;
    *'"Z3EOF'*) m=${line#*\"}; m=${m%\"*}; )" +
           on_end + R"(;;
  esac
done
)";
  }
  // A fake that answers every script with the given lines, then its end
  // marker, then `after`.
  static std::string answering(const std::string& lines, const std::string& after = "") {
    return fake("printf '" + lines + "'; printf '%s\\n' \"$m\"; printf '" + after + "'");
  }
  // The real solver behind a relay that, from its answer number `from` on,
  // prints a stray "unsat" 5 ms after each end marker.
  void use_stray_relay(int from) {
    const std::string real = testsupport::find_in_path("z3");
    ASSERT_FALSE(real.empty());
    use_fake("\"" + real + R"(" "$@" | {
  n=0
  while IFS= read -r line; do
    printf '%s\n' "$line"
    case "$line" in
      Z3EOF*) n=$((n + 1)); if [ $n -ge )" + std::to_string(from) +
             R"( ]; then (sleep 0.005; echo unsat) & fi;;
    esac
  done
}
)");
  }

  std::string saved_path_;
  double saved_seconds_ = z3bin::exchange_seconds;
  size_t saved_bytes_ = z3bin::max_answer_bytes;
  int saved_failures_ = z3bin::max_failed_exchanges;
};

TEST_F(Z3binSolver, AnswersOfTheRealSolver) {
  using cast::bin_rel;
  EXPECT_EQ(z3bin::check_imply(eq("x", 1), rel(bin_rel::Ge, ev("x"), ic(0))), mvl::MvlTrue);
  EXPECT_EQ(z3bin::check_imply(rel(bin_rel::Ge, ev("x"), ic(0)), eq("x", 1)), mvl::MvlFalse);
  EXPECT_EQ(
      z3bin::check_sat_conj({rel(bin_rel::Lt, ev("x"), ic(0)), rel(bin_rel::Gt, ev("x"), ic(0))}),
      mvl::MvlFalse);
  EXPECT_EQ(z3bin::check_sat(eq("x", 1)), mvl::MvlTrue);
  EXPECT_EQ(z3bin::check_sat(conj({})), mvl::MvlTrue);
  EXPECT_EQ(z3bin::check_sat(raw_pf(cast::PDisj{{}, globals::no_pos()})), mvl::MvlFalse);
  // relations, with and without arguments, and quoted names reach the solver intact
  auto r = prel("r", {ev("x'")});
  EXPECT_EQ(z3bin::check_sat_conj({r, raw_pf(cast::PNeg{r, globals::no_pos()})}), mvl::MvlFalse);
  auto q = prel("q", {});
  EXPECT_EQ(z3bin::check_imply(conj({q, eq("x'", 2)}), q), mvl::MvlTrue);
  // |a| = 3 implies min(a, 0) >= -3: the function definitions are sent along
  EXPECT_EQ(z3bin::check_imply(rel(bin_rel::Eq, fn(cast::func::Abs, {ev("a")}), ic(3)),
                               rel(bin_rel::Ge, fn(cast::func::Min, {ev("a"), ic(0)}), ic(-3))),
            mvl::MvlTrue);
}

TEST_F(Z3binSolver, DivisionIsOnIntegersTruncatingTowardZero) {
  using cast::bin_op;
  using cast::bin_rel;
  auto div = [](cast::exp a, cast::exp b) {
    return raw_exp(cast::BinOp{bin_op::Div, a, b, globals::no_pos()});
  };
  struct Case {
    int64_t x, d, q;
  };
  for (const auto& c : std::vector<Case>{{7, 2, 3}, {-7, 2, -3}, {7, -2, -3}, {-7, -2, 3}}) {
    SCOPED_TRACE(std::to_string(c.x) + "/" + std::to_string(c.d));
    EXPECT_EQ(z3bin::check_imply(eq("x", c.x), rel(bin_rel::Eq, div(ev("x"), ic(c.d)), ic(c.q))),
              mvl::MvlTrue);
    // 7/2 is not 3.5: x = 7 does not refute x/2 = 3
    EXPECT_EQ(z3bin::check_imply(eq("x", c.x), rel(bin_rel::Ne, div(ev("x"), ic(c.d)), ic(c.q))),
              mvl::MvlFalse);
  }
}

// x / 0 has no value, and an atom with one is neither true nor false; the
// solver's own "div" by 0 is a value of its choosing. No answer may rest on
// that choice: each row is judged by hand under the language's reading.
TEST_F(Z3binSolver, NoAnswerRestsOnAQuotientByZero) {
  using cast::bin_op;
  using cast::bin_rel;
  auto div = [](cast::exp a, cast::exp b) {
    return raw_exp(cast::BinOp{bin_op::Div, a, b, globals::no_pos()});
  };
  auto disj = [](std::vector<cast::pure_form> ms) {
    return raw_pf(cast::PDisj{std::move(ms), globals::no_pos()});
  };
  const cast::exp q = div(ev("x"), ev("y"));
  const cast::pure_form y_is_0 =
      conj({rel(bin_rel::Ge, ev("y"), ic(0)), rel(bin_rel::Le, ev("y"), ic(0))});
  struct Sat {
    const char* what;
    cast::pure_form f;
    mvl want;
  };
  const std::vector<Sat> sats = {
      // only a quotient by 0 could be 1: no model of the language
      {"y = 0 & x/y = 1", conj({y_is_0, rel(bin_rel::Eq, q, ic(1))}), mvl::MvlUnkn},
      {"x/(1-1) = 1", rel(bin_rel::Eq, div(ev("x"), lterm({}, 0)), ic(1)), mvl::MvlUnkn},
      // a model with y != 0 exists
      {"x/y = 3 & x = 7", conj({rel(bin_rel::Eq, q, ic(3)), eq("x", 7)}), mvl::MvlTrue},
      // unsatisfiable whatever the quotients: stays Unsat
      {"y = 0 & x/y = 1 & x/y = 2",
       conj({y_is_0, rel(bin_rel::Eq, q, ic(1)), rel(bin_rel::Eq, q, ic(2))}), mvl::MvlFalse},
      // holds with x = 1, but only where y is 0: not claimed either way
      {"y = 0 & (x = 1 | x/y = 3)", conj({y_is_0, disj({eq("x", 1), rel(bin_rel::Eq, q, ic(3))})}),
       mvl::MvlUnkn},
      // a divisor of a quantified variable cannot be guarded: Sat is not claimed
      {"exists y. x/y = 1",
       raw_pf(cast::PExists{{iv("y")}, rel(bin_rel::Eq, q, ic(1)), globals::no_pos()}),
       mvl::MvlUnkn},
  };
  for (const auto& c : sats) EXPECT_EQ(z3bin::check_sat(c.f), c.want) << c.what;

  struct Imply {
    const char* what;
    cast::pure_form lhs, rhs;
    mvl want;
  };
  const std::vector<Imply> implies = {
      // the right side has no truth value where y is 0
      {"y = 0 |- x/y = x/y", y_is_0, rel(bin_rel::Eq, q, q), mvl::MvlUnkn},
      {"y = 0 |- x/y = 1", y_is_0, rel(bin_rel::Eq, q, ic(1)), mvl::MvlUnkn},
      {"y != 0 |- x/y = x/y", rel(bin_rel::Ne, ev("y"), ic(0)), rel(bin_rel::Eq, q, q),
       mvl::MvlTrue},
      // the left side holds only where x/y has a value, and so does the right
      {"z = x/y |- z = x/y", rel(bin_rel::Eq, ev("z"), q), rel(bin_rel::Eq, ev("z"), q),
       mvl::MvlTrue},
      {"x = -7 & y = 2 |- x/y = -3", conj({eq("x", -7), eq("y", 2)}), rel(bin_rel::Eq, q, ic(-3)),
       mvl::MvlTrue},
      {"x = -7 & y = 2 |- x/y = -4", conj({eq("x", -7), eq("y", 2)}), rel(bin_rel::Eq, q, ic(-4)),
       mvl::MvlFalse},
      // refuted only by the solver's value of 7/0
      {"x = 7 & y = 0 |- x/y = 1", conj({eq("x", 7), y_is_0}), rel(bin_rel::Eq, q, ic(1)),
       mvl::MvlUnkn},
  };
  for (const auto& c : implies) EXPECT_EQ(z3bin::check_imply(c.lhs, c.rhs), c.want) << c.what;

  // A model is one in which every quotient has a value: 7/y = 3 needs y = 2.
  auto [status, model] =
      z3bin::check_sat_and_get_model({conj({eq("x", 7), rel(bin_rel::Eq, q, ic(3))})}, {iv("y")});
  EXPECT_EQ(status, mvl::MvlTrue);
  ASSERT_EQ(model.size(), 1u);
  EXPECT_EQ(std::get<cast::IConst>(model[0].second->v).value, 2);
  EXPECT_EQ(
      z3bin::check_sat_and_get_model({conj({y_is_0, rel(bin_rel::Eq, q, ic(1))})}, {iv("x")}).first,
      mvl::MvlUnkn);
}

TEST_F(Z3binSolver, ModelsSortedByNameDecreasing) {
  auto [status, model] =
      z3bin::check_sat_and_get_model({conj({eq("x", 1), eq("y", 2)})}, {iv("x"), iv("y")});
  EXPECT_EQ(status, mvl::MvlTrue);
  ASSERT_EQ(model.size(), 2u);
  EXPECT_EQ(model[0].first.name, "y");
  EXPECT_EQ(std::get<cast::IConst>(model[0].second->v).value, 2);
  EXPECT_EQ(model[1].first.name, "x");
  EXPECT_EQ(std::get<cast::IConst>(model[1].second->v).value, 1);

  // Relations in the formula are listed by the solver and skipped; a quoted
  // name comes back; the unsatisfiable case has no model.
  auto [s2, m2] =
      z3bin::check_sat_and_get_model({conj({prel("r", {ev("x'")}), eq("x'", -4)})}, {iv("x'")});
  EXPECT_EQ(s2, mvl::MvlTrue);
  ASSERT_EQ(m2.size(), 1u);
  EXPECT_EQ(std::get<cast::IConst>(m2[0].second->v).value, -4);
  auto [s3, m3] = z3bin::check_sat_and_get_model(
      {rel(cast::bin_rel::Lt, ev("x"), ic(0)), rel(cast::bin_rel::Gt, ev("x"), ic(0))}, {iv("x")});
  EXPECT_EQ(s3, mvl::MvlFalse);
  EXPECT_TRUE(m3.empty());
}

// Names the solver would misread: the helper functions a query defines, a
// word it refuses even between bars, and a name of the escape's own shape.
// Each answers as a plain name does, and its model value comes back under it.
TEST_F(Z3binSolver, NamesOfHelpersAndRefusedWordsAnswerAsPlainNames) {
  using cast::bin_rel;
  for (const std::string n : {"x", "max_int", "min_int", "abs_int", "as", "x#", "as#"}) {
    SCOPED_TRACE(n);
    // n = -3 implies max(n, 2) = 2, min(n, 5) = -3 and abs(n) = 3.
    const auto facts = conj({rel(bin_rel::Eq, fn(cast::func::Max, {ev(n), ic(2)}), ic(2)),
                             rel(bin_rel::Eq, fn(cast::func::Min, {ev(n), ic(5)}), ic(-3)),
                             rel(bin_rel::Eq, fn(cast::func::Abs, {ev(n)}), ic(3))});
    EXPECT_EQ(z3bin::check_imply(eq(n, -3), facts), mvl::MvlTrue);
    EXPECT_EQ(z3bin::check_imply(eq(n, 3), facts), mvl::MvlFalse);
    auto [status, model] = z3bin::check_sat_and_get_model({conj({facts, eq("y", 1)})}, {iv(n)});
    EXPECT_EQ(status, mvl::MvlTrue);
    ASSERT_EQ(model.size(), 1u);
    EXPECT_EQ(model[0].first.name, n);
    EXPECT_EQ(std::get<cast::IConst>(model[0].second->v).value, -3);
  }
  // Two names one "#" apart stay two variables.
  EXPECT_EQ(z3bin::check_sat(conj({eq("as", 1), eq("as#", 2), eq("as##", 3)})), mvl::MvlTrue);
}

// The numbers the solver is sent and the models it returns at the ends of
// int64_t: written exactly (the least value without negating it), and a model
// value outside int64_t is no model, never a wrapped one.
TEST_F(Z3binSolver, NumbersAtTheEndsOfTheRange) {
  using cast::bin_op;
  using cast::bin_rel;
  const int64_t min = INT64_MIN, max = INT64_MAX;
  EXPECT_EQ(z3bin::trans_int(min), "-9223372036854775808");
  // x = min: below min + 1, not above it, and one less is no int64_t
  EXPECT_EQ(z3bin::check_sat_conj({eq("x", min), rel(bin_rel::Lt, ev("x"), ic(min + 1))}),
            mvl::MvlTrue);
  EXPECT_EQ(z3bin::check_sat_conj({eq("x", min), rel(bin_rel::Gt, ev("x"), ic(min + 1))}),
            mvl::MvlFalse);
  // sums past the ends, as the builders leave them unfolded
  auto add = [](cast::exp a, cast::exp b) {
    return raw_exp(cast::BinOp{bin_op::Add, a, b, globals::no_pos()});
  };
  EXPECT_EQ(z3bin::check_sat_conj({rel(bin_rel::Eq, add(ic(max), ic(1)), ic(min))}), mvl::MvlFalse);
  EXPECT_EQ(z3bin::check_sat_conj({rel(bin_rel::Gt, add(ic(max), ic(max)), ic(max))}),
            mvl::MvlTrue);
  // The only model has x = 2^64: not read as 0 or any other number.
  const cast::exp c = ic(4611686018427387903);
  auto [s1, m1] = z3bin::check_sat_and_get_model(
      {rel(bin_rel::Eq, ev("x"), add(add(add(add(c, c), c), c), ic(4)))}, {iv("x")});
  EXPECT_EQ(s1, mvl::MvlUnkn);
  EXPECT_TRUE(m1.empty());
  // the ends themselves read back exactly
  auto [s2, m2] = z3bin::check_sat_and_get_model({eq("x", max)}, {iv("x")});
  ASSERT_EQ(s2, mvl::MvlTrue);
  ASSERT_EQ(m2.size(), 1u);
  EXPECT_EQ(std::get<cast::IConst>(m2[0].second->v).value, max);
  auto [s3, m3] = z3bin::check_sat_and_get_model({eq("x", min + 1)}, {iv("x")});
  ASSERT_EQ(s3, mvl::MvlTrue);
  ASSERT_EQ(m3.size(), 1u);
  EXPECT_EQ(std::get<cast::IConst>(m3[0].second->v).value, min + 1);
  // The solver writes min as (- 9223372036854775808), whose magnitude is no
  // int64_t: no model rather than a wrong one.
  auto [s4, m4] = z3bin::check_sat_and_get_model({eq("x", min)}, {iv("x")});
  EXPECT_TRUE(s4 == mvl::MvlUnkn || (s4 == mvl::MvlTrue && m4.size() == 1u &&
                                     std::get<cast::IConst>(m4[0].second->v).value == min));
}

TEST_F(Z3binSolver, OneLongLivedSolver) {
  EXPECT_EQ(z3bin::solver_proc().proc_pid, process::dummy_pid);
  EXPECT_EQ(z3bin::solver_proc().proc_args,
            (std::vector<std::string>{"z3", "-smt2", "-in", "-t:5000"}));
  z3bin::check_sat(eq("x", 1));
  int64_t first = z3bin::solver_proc().proc_pid;
  EXPECT_GT(first, 0);
  z3bin::check_sat(eq("x", 2));
  EXPECT_EQ(z3bin::solver_proc().proc_pid, first);
  z3bin::stop_prover();
  EXPECT_EQ(z3bin::solver_proc().proc_pid, process::dummy_pid);
  EXPECT_FALSE(process::check_proc_alive(process::process{"", "", {}, first, {}, {}, {}}));
  z3bin::check_sat(eq("x", 3));
  EXPECT_GT(z3bin::solver_proc().proc_pid, 0);
}

TEST_F(Z3binSolver, StopBeforeAnyQueryChangesNothing) {
  z3bin::stop_prover();
  z3bin::stop_prover();
  EXPECT_EQ(z3bin::solver_proc().proc_pid, process::dummy_pid);
  EXPECT_NE(fcntl(STDIN_FILENO, F_GETFD), -1);
  EXPECT_NE(fcntl(STDOUT_FILENO, F_GETFD), -1);
}

TEST_F(Z3binSolver, ScriptLargerThanThePipeBuffer) {
  std::vector<cast::pure_form> pfs;
  for (int i = 0; i < 8000; ++i) pfs.push_back(eq("v" + std::to_string(i), i));
  ASSERT_GT(z3bin::mk_sat_script(pfs).size(), 4u * 65536u);
  EXPECT_EQ(z3bin::check_sat_conj(pfs), mvl::MvlTrue);
  pfs.push_back(eq("v0", 1));
  EXPECT_EQ(z3bin::check_sat_conj(pfs), mvl::MvlFalse);
}

// A stand-in that exits at once is a broken installation: each query is
// Unknown, the first failure is reported, and after a few new solvers that
// failed at once the run ends with a clear error instead of starting a
// solver for every query.
TEST_F(Z3binSolver, SolverThatExitsAtOnceEndsTheRunAfterAFewTries) {
  use_fake("exit 0\n");
  EXPECT_EQ(z3bin::check_sat(eq("x", 1)), mvl::MvlUnkn);
  auto [s, m] = z3bin::check_sat_and_get_model({eq("x", 1)}, {iv("x")});
  EXPECT_EQ(s, mvl::MvlUnkn);
  EXPECT_TRUE(m.empty());
  try {
    z3bin::check_imply(eq("x", 1), eq("x", 1));
    FAIL() << "a third failed start must end the run";
  } catch (const globals::FatalError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Z3 does not work: it failed 3 times in a row", 0), 0u)
        << e.what();
  }
  // a working solver later is used normally
  use_real();
  z3bin::reset_health();
  EXPECT_EQ(z3bin::check_sat(eq("x", 1)), mvl::MvlTrue);
}

// A solver that fails once in the middle of a run costs that query only.
TEST_F(Z3binSolver, SolverThatFailsOnceGivesUnknownForThatQueryOnly) {
  std::string dir = testsupport::make_temp_dir();
  use_fake(fake("c=$(cat " + dir + "/count 2>/dev/null || echo 0); c=$((c + 1))\n"
                "      echo $c > " + dir + "/count\n"
                "      if [ $c -eq 2 ]; then exit 0; fi\n"
                "      printf 'unsat\\n%s\\n' \"$m\""));
  const int64_t failed = z3bin::failed_queries();
  EXPECT_EQ(z3bin::check_sat(eq("x", 1)), mvl::MvlFalse);
  EXPECT_EQ(z3bin::check_sat(eq("x", 2)), mvl::MvlUnkn);
  EXPECT_EQ(z3bin::failed_queries(), failed + 1);
  for (int i = 3; i < 8; ++i) EXPECT_EQ(z3bin::check_sat(eq("x", i)), mvl::MvlFalse) << i;
}

// Each way a solver can stop answering ends the query within the bound, with
// Unknown (no model) and no solver left behind; the status words the stand-in
// printed before it failed decide nothing.
TEST_F(Z3binSolver, SolverFaultsEndInBoundedTimeWithUnknown) {
  z3bin::exchange_seconds = 0.5;
  z3bin::max_answer_bytes = 1 << 20;
  z3bin::max_failed_exchanges = 100;
  struct Case {
    std::string name;
    std::string script;
  };
  const std::vector<Case> cases = {
      {"never reads", "exec sleep 60\n"},
      {"reads, never answers", "while IFS= read -r line; do :; done\n"},
      {"closes its input and waits", "exec 0<&-\nexec sleep 60\n"},
      {"echoes its input", "exec cat\n"},
      {"floods lines", "exec yes unsat\n"},
      {"floods without a line break", "exec cat /dev/zero\n"},
      {"killed mid-answer",
       fake("printf 'unsat\\n(model\\n'; kill -9 $$")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    use_fake(c.script);
    z3bin::reset_health();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(z3bin::check_imply(eq("x", 1), eq("x", 2)), mvl::MvlUnkn);
    const int64_t pid = z3bin::solver_proc().proc_pid;
    EXPECT_EQ(pid, process::dummy_pid);
    auto [s, m] = z3bin::check_sat_and_get_model({eq("x", 1)}, {iv("x")});
    EXPECT_EQ(s, mvl::MvlUnkn);
    EXPECT_TRUE(m.empty());
    // a failed query is no "unsatisfiable" for the callers either
    EXPECT_FALSE(puretp::unsat_or_has_unique_model(eq("x", 1), {iv("x")}));
    const double secs =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(secs, 5.0);
  }
}

// A line that belongs to an earlier exchange is never read as an answer,
// however late it comes: each fake answers "sat" and adds a stray "unsat",
// which read as an answer would make "x = 1 implies x = 2" valid.
TEST_F(Z3binSolver, StrayLinesNeverAnswerAQuery) {
  struct Case {
    std::string name;
    std::string script;
    int64_t discarded;  // stray lines that came outside any answer
  };
  const std::vector<Case> cases = {
      {"right after each end marker", answering("sat\\n", "unsat\\n"), 5},
      // arrives once the next query has been sent, before its answer
      {"when the next query comes",
       fake(R"(printf 'sat\n%s\n' "$m"; owe=1)",
            R"(if [ "${owe:-0}" = 1 ]; then echo unsat; fi; owe=0)"),
       5},
      // inside the bracket of the second answer: that query is asked again
      {"inside one answer",
       fake(R"(if [ $n -eq 2 ]; then echo sat; echo unsat; else echo sat; fi; printf '%s\n' "$m")"),
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    use_fake(c.script);
    z3bin::stop_prover();
    z3bin::reset_health();
    const int64_t failed = z3bin::failed_queries();
    EXPECT_EQ(z3bin::check_sat(eq("x", 1)), mvl::MvlTrue);
    const int64_t pid = z3bin::solver_proc().proc_pid;
    for (int i = 0; i < 5; ++i)
      EXPECT_EQ(z3bin::check_imply(eq("x", 1), eq("x", 2)), mvl::MvlFalse) << i;
    EXPECT_EQ(z3bin::failed_queries(), failed);
    EXPECT_EQ(z3bin::solver_proc().proc_pid, pid);
    EXPECT_EQ(z3bin::discarded_lines, c.discarded);
  }
}

// The real solver behind a relay that adds a stray "unsat" 5 ms after each
// answer from its sixth on: whether the stray arrives before the next query,
// while it is answered or after, no answer changes.
TEST_F(Z3binSolver, LateStrayLinesOfARelayChangeNoAnswer) {
  use_stray_relay(6);
  const int64_t failed = z3bin::failed_queries();
  for (int i = 0; i < 60; ++i) {
    SCOPED_TRACE(i);
    // not valid: x = i + 1 is a counter-example
    EXPECT_EQ(z3bin::check_imply(rel(cast::bin_rel::Ge, ev("x"), ic(0)), eq("x", i)),
              mvl::MvlFalse);
    EXPECT_EQ(z3bin::check_sat(eq("x", i)), mvl::MvlTrue);
    auto [status, model] = z3bin::check_sat_and_get_model({eq("x", i)}, {iv("x")});
    EXPECT_EQ(status, mvl::MvlTrue);
    ASSERT_EQ(model.size(), 1u);
    EXPECT_EQ(std::get<cast::IConst>(model[0].second->v).value, i);
  }
  EXPECT_EQ(z3bin::failed_queries(), failed);
}

// Failures that keep coming end the run with a clear error, wherever they
// happen: right after each start or after an answer or two. Failures apart
// by three answers in a row are forgiven, each costing its query only.
TEST_F(Z3binSolver, FailuresThatKeepComingEndTheRun) {
  z3bin::exchange_seconds = 0.3;
  std::string dir = testsupport::make_temp_dir();
  struct Case {
    std::string name;
    std::string script;
    int fatal_at;         // the query that ends the run; 0: none of the twelve
    std::string message;  // the start of the error
  };
  const std::string one_answer_then = "if [ $n -ge 2 ]; then ";
  const std::string answer = "printf 'sat\\n%s\\n' \"$m\"";
  const std::vector<Case> cases = {
      {"hangs after one answer per start", fake(one_answer_then + "sleep 60; fi; " + answer), 6,
       "Z3 does not work: it failed 3 times with only 2 answers in between (no answer within "
       "0.3 seconds)"},
      {"garbage after one answer per start",
       fake("if [ $n -ge 2 ]; then echo hello; else echo sat; fi; printf '%s\\n' \"$m\""), 6,
       "Z3 does not work: it failed 3 times with only 2 answers in between (an answer without a "
       "status)"},
      {"dies after one answer per start", fake(one_answer_then + "exit 0; fi; " + answer), 6,
       "Z3 does not work: it failed 3 times with only 2 answers in between ("},
      {"answers always out of step", answering("sat\\nunsat\\n"), 3,
       "Z3 does not work: it failed 3 times in a row right after starting (answers out of step "
       "with the queries)"},
      // the second, sixth and tenth exchange of the run fail
      {"fails every fourth query",
       fake("c=$(cat " + dir + "/count 2>/dev/null || echo 0); c=$((c + 1)); echo $c > " + dir +
            "/count; if [ $((c % 4)) -eq 2 ]; then exit 0; fi; " + answer),
       0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    use_fake(c.script);
    z3bin::stop_prover();
    z3bin::reset_health();
    const auto start = std::chrono::steady_clock::now();
    int ended_at = 0;
    for (int q = 1; q <= 12 && ended_at == 0; ++q) {
      try {
        mvl r = z3bin::check_imply(eq("x", 1), eq("x", 2));
        EXPECT_NE(r, mvl::MvlTrue) << q;
      } catch (const globals::FatalError& e) {
        ended_at = q;
        EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
      }
    }
    EXPECT_EQ(ended_at, c.fatal_at);
    if (c.fatal_at != 0) {
      EXPECT_EQ(z3bin::solver_proc().proc_pid, process::dummy_pid);
    }
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
              10.0);
  }
}

TEST_F(Z3binSolver, ErrorLineNamingUnsatDoesNotDecide) {
  use_fake(answering("(error \"line 4 column 10: unknown constant unsat_r\")\\nsat\\n"));
  // the word in the error decides nothing, and the "sat" that follows a
  // rejected assertion answers a weaker problem: neither answer is known
  EXPECT_EQ(z3bin::check_sat(eq("x", 1)), mvl::MvlUnkn);
  EXPECT_EQ(z3bin::check_imply(eq("x", 1), eq("x", 2)), mvl::MvlUnkn);
}

TEST_F(Z3binSolver, ModelAfterARejectedAssertionIsUnknown) {
  // the model answers a weaker problem than the one asked
  use_fake(
      answering("(error \"line 4 column 10: unknown constant q\")\\nsat\\n(\\n"
                "  (define-fun x () Int\\n    1)\\n)\\n"));
  auto [s, m] = z3bin::check_sat_and_get_model({eq("x", 1)}, {iv("x")});
  EXPECT_EQ(s, mvl::MvlUnkn);
  EXPECT_TRUE(m.empty());
}

TEST_F(Z3binSolver, OnlyAnErrorLineIsUnknown) {
  use_fake(answering("(error \"line 4 column 10: unknown constant unsat_r\")\\n"));
  EXPECT_EQ(z3bin::check_imply(eq("x", 1), eq("x", 2)), mvl::MvlUnkn);
}

TEST_F(Z3binSolver, GarbageGivesUnknownAndANewSolver) {
  use_fake(answering("hello\\n"));
  EXPECT_EQ(z3bin::check_sat(eq("x", 1)), mvl::MvlUnkn);
  EXPECT_EQ(z3bin::solver_proc().proc_pid, process::dummy_pid);
  auto [s, m] = z3bin::check_sat_and_get_model({eq("x", 1)}, {iv("x")});
  EXPECT_EQ(s, mvl::MvlUnkn);
  EXPECT_TRUE(m.empty());
}

TEST_F(Z3binSolver, UnreadableModelIsUnknown) {
  use_fake(answering("sat\\n(model (define-fun x () Int #x01))\\n"));
  auto [s, m] = z3bin::check_sat_and_get_model({eq("x", 1)}, {iv("x")});
  EXPECT_EQ(s, mvl::MvlUnkn);
  EXPECT_TRUE(m.empty());
}

TEST_F(Z3binSolver, SolverThatCannotStart) {
  std::string dir = testsupport::make_temp_dir();
  setenv("PATH", dir.c_str(), 1);  // no z3 anywhere: the child exits with 127
  EXPECT_EQ(z3bin::check_sat(eq("x", 1)), mvl::MvlUnkn);
}

}  // namespace
