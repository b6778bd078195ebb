// What `/` means, asked of every part that gives it a meaning: the
// builders' folding, the normal forms, the solver encoding, the evaluator of
// models, and the whole program's checks and satisfiability answers. The
// quotient truncates toward zero ((-7) / 2 is -3, where the solver's own
// "div" gives -4); the expected quotients below are worked out by hand from
// that definition, never taken from any of the paths.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/cast/cast.h"
#include "core/checked_int.h"
#include "prover/countermodel/evaluator.h"
#include "pure/normalize.h"
#include "pure/z3bin.h"
#include "support/test_support.h"

namespace {

using namespace cast;
using globals::mvl;
using prover::countermodel::eval_exp;
using prover::countermodel::eval_pf;
using prover::countermodel::tv;

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
constexpr int64_t k62 = int64_t{1} << 62;

struct Case {
  int64_t a, b;
  __int128 q;  // a / b truncated toward zero; 2^63 for kMin / -1
};

const std::vector<Case>& cases() {
  static const std::vector<Case> cs = {
      {7, 2, 3},
      {-7, 2, -3},
      {7, -2, -3},
      {-7, -2, 3},
      {6, 3, 2},
      {-6, 3, -2},
      {0, 5, 0},
      {1, -1, -1},
      {k62 - 1, 2, 2305843009213693951},      // the largest decimal literal, odd
      {-(k62 - 1), 2, -2305843009213693951},  // -(2^61 - 1/2): up, not down
      {k62, -3, -1537228672809129301},        // 2^62 = 3 * 1537228672809129301 + 1
      {kMax, 2, 4611686018427387903},
      {kMax, -1, -kMax},
      {kMin, 2, -k62},
      {kMin, -2, k62},
      {kMin, kMin, 1},
      {kMax, kMin, 0},
      {-1, kMin, 0},
      {kMin + 1, kMax, -1},
      {kMin, -1, __int128{1} << 63},  // no quotient in int64_t
  };
  return cs;
}

std::string name(const Case& c) {
  std::ostringstream s;
  s << c.a << " / " << c.b;
  return s.str();
}

std::optional<int64_t> narrow(__int128 v) {
  return checked::narrow(v);
}

exp K(int64_t n) {
  return mk_iconst(n);
}
var iv(const std::string& n) {
  return mk_var(n, globals::typ_int());
}
exp V(const std::string& n) {
  return mk_exp_var(iv(n));
}
// Nodes as given: the builders would fold them or keep them their own way.
exp raw(bin_op op, exp a, exp b) {
  return std::make_shared<const exp_node>(BinOp{op, std::move(a), std::move(b), globals::no_pos()});
}
pure_form raw_eq(exp a, exp b) {
  return std::make_shared<const pure_form_node>(
      BinRel{bin_rel::Eq, std::move(a), std::move(b), globals::no_pos()});
}
pure_form raw_conj(std::vector<pure_form> ms) {
  return std::make_shared<const pure_form_node>(PConj{std::move(ms), globals::no_pos()});
}
// An exact value as an expression: a constant, or a sum the solver adds up.
exp value(__int128 v) {
  if (auto n = narrow(v)) return K(*n);
  return raw(bin_op::Add, K(kMax), K(static_cast<int64_t>(v - kMax)));
}

// The input language's text of a value: decimal literals go up to 2^62 - 1,
// hexadecimal ones to 2^63 - 1, and a negative value is a difference.
std::string lit(__int128 v) {
  if (v < 0) {
    if (v == kMin) return "0 - 0x7fffffffffffffff - 1";
    return "0 - " + lit(-v);
  }
  if (v > kMax) return "0x7fffffffffffffff + " + lit(v - kMax);
  std::ostringstream s;
  if (v < k62)
    s << static_cast<int64_t>(v);
  else
    s << "0x" << std::hex << static_cast<int64_t>(v);
  return s.str();
}

// Constants are folded only by 1 and -1 (and only while the result fits);
// anything left is an operation for the solver, never a wrong number.
TEST(Division, TruncatesTowardZeroInTheBuildersAndTheNormalForms) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(name(c));
    exp r = mk_bin_op(bin_op::Div, K(c.a), K(c.b));
    if (!is<BinOp>(r)) {
      EXPECT_EQ(eval_exp(r, {}), narrow(c.q)) << pr_e(r);
    }
    // The normal forms decide the atoms only where they are right.
    for (bool right : {true, false}) {
      pure_form atom = mk_eq_exp(r, value(right ? c.q : c.q + 1));
      pure_form s = normalize::simplify_all_pf(atom);
      if (const auto* b = as<BConst>(s)) {
        EXPECT_EQ(b->value, right) << pr_pf(atom);
      }
    }
  }
}

TEST(Division, TruncatesTowardZeroInTheEvaluator) {
  const exp q = raw(bin_op::Div, V("x"), V("y"));
  for (const Case& c : cases()) {
    SCOPED_TRACE(name(c));
    const prover::countermodel::env_t env{{"x", c.a}, {"y", c.b}};
    // A quotient outside int64_t is no value: nothing is concluded from it.
    EXPECT_EQ(eval_exp(q, env), narrow(c.q));
    if (narrow(c.q) && narrow(c.q + 1)) {
      EXPECT_EQ(eval_pf(raw_eq(q, K(*narrow(c.q))), env), tv::True);
      EXPECT_EQ(eval_pf(raw_eq(q, K(*narrow(c.q + 1))), env), tv::False);
    }
  }
  EXPECT_EQ(eval_exp(q, {{"x", 7}, {"y", 0}}), std::nullopt);  // 7 / 0 has no value
}

TEST(Division, TruncatesTowardZeroInTheSolverEncoding) {
  const exp q = raw(bin_op::Div, V("x"), V("y"));
  for (const Case& c : cases()) {
    SCOPED_TRACE(name(c));
    const pure_form given = raw_conj({raw_eq(V("x"), K(c.a)), raw_eq(V("y"), K(c.b))});
    EXPECT_EQ(z3bin::check_imply(given, raw_eq(q, value(c.q))), mvl::MvlTrue);
    EXPECT_EQ(z3bin::check_imply(given, raw_eq(q, value(c.q + 1))), mvl::MvlFalse);
  }
}

// The whole program, one file: each case as entailment checks (a wrong
// quotient is refuted by a counter-model the evaluator or the solver
// confirms) and as satisfiability checks, approximated and by unfolding
// (whose models are checked by evaluation). A model that holds -2^63 is not
// read back from the solver, so where the answer needs one (Invalid, and
// Sat by unfolding) Unknown is the most that can be asked; never the
// opposite answer.
TEST(Division, TruncatesTowardZeroInChecksAndSatisfiability) {
  struct Want {
    std::string what, answer;
    bool needs_model;
  };
  std::string src;
  std::vector<Want> want;
  for (const Case& c : cases()) {
    const std::string given = "emp & x = " + lit(c.a) + " & y = " + lit(c.b);
    const bool min_in_model = c.a == kMin || c.b == kMin;
    for (bool right : {true, false}) {
      const std::string atom = "x / y = " + lit(right ? c.q : c.q + 1);
      const std::string what = name(c) + (right ? " = q" : " = q + 1");
      src += "checkentail " + given + " |- emp & " + atom + ";\n";
      want.push_back({what + ", checkentail", right ? "Valid" : "Invalid", !right && min_in_model});
      src += "checksat " + given + " & " + atom + ";\n";
      want.push_back({what + ", checksat", right ? "Sat" : "Unsat", false});
      src += "checksat [indt] " + given + " & " + atom + ";\n";
      want.push_back({what + ", checksat [indt]", right ? "Sat" : "Unsat", right && min_in_model});
    }
  }
  const std::string dir = testsupport::make_temp_dir();
  testsupport::write_file(dir + "/division.ss", src);
  testsupport::RunResult run = testsupport::run_talvenor({"division.ss"}, "", dir);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  std::vector<std::string> got;
  std::istringstream lines(run.out);
  const std::string tag = " ==> Result: ";
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(tag, 0) == 0) got.push_back(line.substr(tag.size()));
  ASSERT_EQ(got.size(), want.size()) << run.out;
  for (size_t i = 0; i < want.size(); ++i) {
    if (want[i].needs_model && got[i] == "Unknown") continue;
    EXPECT_EQ(got[i], want[i].answer) << want[i].what;
  }
}

}  // namespace
