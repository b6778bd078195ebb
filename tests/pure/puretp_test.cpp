// The pure prover front against the real solver, and a property test of the
// simplification pipelines asked of the solver directly.
#include "pure/puretp.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <random>

#include "normalize_fixture.h"
#include "pure/normalize.h"
#include "pure/z3bin.h"
#include "support/test_support.h"

namespace {

using namespace nt;
using exp = cast::exp;
using globals::mvl;
namespace T = puretp;
using globals::constr_typ;

// Each test starts with caching on, the Z3bin prover chosen and reset_cache called, so counts and
// entries left by earlier tests do not carry over; TearDown puts the switch and prover back
// because tests change these globals and they outlive the test.
class PureTp : public ::testing::Test {
 protected:
  void SetUp() override {
    globals::puretp_cache = true;
    T::prover = T::prover_kind::Z3bin;
    T::reset_cache();
  }
  void TearDown() override {
    globals::puretp_cache = true;
    T::prover = T::prover_kind::Z3bin;
  }
};

TEST_F(PureTp, CountersAndCacheSwitch) {
  pure_form f = eq(X("x"), C(1));
  EXPECT_EQ(T::check_sat(f), mvl::MvlTrue);
  EXPECT_EQ(T::check_sat(eq(X("x"), C(1))), mvl::MvlTrue);
  // Both calls are counted, and the second one hits even though its formula is built anew, so the
  // cache matches equal formulas and not only the same object.
  EXPECT_EQ(T::sat_check_count, 2);
  EXPECT_EQ(T::sat_cache_hit, 1);
  EXPECT_EQ(T::check_imply(f, ge(X("x"), C(0))), mvl::MvlTrue);
  EXPECT_EQ(T::check_imply(f, ge(X("x"), C(0))), mvl::MvlTrue);
  EXPECT_EQ(T::imply_check_count, 2);
  EXPECT_EQ(T::imply_cache_hit, 1);
  T::reset_cache();
  // With caching off, three solver calls move no counter and store nothing.
  globals::puretp_cache = false;
  EXPECT_EQ(T::check_sat(f), mvl::MvlTrue);
  EXPECT_EQ(T::check_sat(f), mvl::MvlTrue);
  EXPECT_EQ(T::check_imply(f, lt(X("x"), C(0))), mvl::MvlFalse);
  EXPECT_EQ(T::sat_check_count + T::sat_cache_hit + T::imply_check_count + T::imply_cache_hit, 0);
  EXPECT_TRUE(T::sat_cache().empty());
}

TEST_F(PureTp, CacheTellsApartFormulasThatPrintAlike) {
  // (x+y)*z and x+y*z print the same text
  exp e1 = mk_bin_op(bin_op::Mul, mk_bin_op(bin_op::Add, X("x"), X("y")), X("z"));
  exp e2 = mk_bin_op(bin_op::Add, X("x"), mk_bin_op(bin_op::Mul, X("y"), X("z")));
  pure_form fixed = conj({eq(X("x"), C(1)), eq(X("y"), C(1)), eq(X("z"), C(2))});
  pure_form a = conj({fixed, eq(e1, C(4))});
  pure_form b = conj({fixed, eq(e2, C(4))});
  ASSERT_EQ(pr_pf(a), pr_pf(b));
  // The keys differ where the text does not, so b cannot reuse a's answer. With x=1, y=1 and z=2,
  // e1 is (1+1)*2=4 and matches the 4, while e2 is 1+1*2=3 and does not, so a is satisfiable and b
  // is not.
  EXPECT_NE(T::cache_key(a), T::cache_key(b));
  EXPECT_EQ(T::check_sat(a), mvl::MvlTrue);
  EXPECT_EQ(T::check_sat(b), mvl::MvlFalse);
  // an empty conjunction and an empty disjunction both print as nothing
  EXPECT_EQ(pr_pf(conj({})), pr_pf(disj({})));
  EXPECT_NE(T::cache_key(conj({})), T::cache_key(disj({})));
  // Zero hits shows that neither pair shared an entry.
  EXPECT_EQ(T::sat_cache_hit, 0);
}

TEST_F(PureTp, SlicedImplicationAsksOnlyTiedConjuncts) {
  pure_form x1 = eq(X("x"), C(1)), y2 = eq(X("y"), C(2)), closed = lt(C(1), C(2));
  pure_form rhs = ge(X("x"), C(0));
  EXPECT_EQ(T::check_imply(conj({x1, y2}), rhs), mvl::MvlTrue);
  EXPECT_EQ(T::check_imply_slice_lhs(conj({x1, y2, closed}), rhs), mvl::MvlTrue);
  // The sliced check stores x1 & closed: y2 shares no variable with rhs and is dropped, while the
  // variable-free 1<2 stays. The cache then holds two entries, one from each check.
  EXPECT_EQ(
      T::imply_cache().count(T::cache_key(mk_pconj({x1, closed})) + " |- " + T::cache_key(rhs)),
      1u);
  EXPECT_EQ(T::imply_cache().size(), 2u);
}

TEST_F(PureTp, ConsistencyEquivalenceAndEntailments) {
  // no shared variable: the question is about true
  EXPECT_EQ(T::check_consistency(lt(X("x"), C(0)), conj({gt(X("y"), C(0)), lt(X("y"), C(0))})),
            mvl::MvlTrue);
  // Here x is shared: x<0 together with x>0 has no integer solution.
  EXPECT_EQ(T::check_consistency(lt(X("x"), C(0)), gt(X("x"), C(0))), mvl::MvlFalse);
  // Over the integers x<1 and x<=0 have the same solutions, while x<=1 also admits x=1.
  EXPECT_TRUE(T::check_equiv(lt(X("x"), C(1)), le(X("x"), C(0))));
  EXPECT_FALSE(T::check_equiv(lt(X("x"), C(1)), le(X("x"), C(1))));
  cast::pure_entail good = mk_pure_entail(eq(X("x"), C(2)), gt(X("x"), C(1)));
  cast::pure_entail bad = mk_pure_entail(eq(X("x"), C(2)), gt(X("x"), C(5)));
  EXPECT_EQ(T::check_pure_entail(good), mvl::MvlTrue);
  // The whole list fails if any member fails, and x=2 does not give x>5.
  EXPECT_EQ(T::check_pure_entails({good, bad}), mvl::MvlFalse);
  EXPECT_EQ(T::check_pure_entails({good, good}), mvl::MvlTrue);
}

TEST_F(PureTp, UniqueModels) {
  pure_form f = conj({eq(X("x"), C(2)), ge(X("y"), C(0))});
  // x is fixed at 2, while y is only bounded below and so has many values.
  EXPECT_TRUE(T::has_unique_model(f, {iv("x")}));
  EXPECT_FALSE(T::has_unique_model(f, {iv("y")}));
  EXPECT_TRUE(T::unsat_or_has_unique_model_one_var(f));
  // The one-variable form holds because x is unique; the all-variables form fails because of y.
  EXPECT_FALSE(T::unsat_or_has_unique_model_all_vars(f));
  pure_form unsat = conj({lt(X("x"), C(0)), gt(X("x"), C(0))});
  // An unsatisfiable formula passes whatever variables are asked for.
  EXPECT_TRUE(T::unsat_or_has_unique_model(unsat, {iv("x")}, nullptr, constr_typ::CstAuto));
  EXPECT_FALSE(T::unsat_or_has_unique_model(f, {iv("x")}, nullptr, constr_typ::CstAuto));
  // With no variable in it, 1<0 gives false here even though it is unsatisfiable.
  EXPECT_FALSE(T::unsat_or_has_unique_model_one_var(lt(C(1), C(0))));
  EXPECT_FALSE(T::has_unique_model(unsat, {iv("x")}));
}

// The names map as follows: "z3" to Z3bin, "z3lib" to the kind printed Z3lib, and "oc" to Omega,
// which check_sat_core rejects with a FatalError naming the prover.
TEST_F(PureTp, ProverKinds) {
  T::set_prover("z3");
  EXPECT_EQ(T::prover, T::prover_kind::Z3bin);
  T::set_prover("z3lib");
  EXPECT_EQ(T::pr_prover(T::prover), "Z3lib");
  EXPECT_EQ(T::check_sat(eq(X("x"), C(5))), mvl::MvlTrue);
  T::stop_all_provers();  // Z3lib: the solver keeps running
  EXPECT_NE(z3bin::solver_proc().proc_pid, process::dummy_pid);
  T::set_prover("oc");
  try {
    T::check_imply(tt(), tt());
    FAIL();
  } catch (const globals::FatalError& e) {
    EXPECT_EQ(std::string(e.what()), "check_sat_core: unsupported prover: Omega");
  }
  // Model requests are rejected under Omega as well.
  EXPECT_THROW(T::check_sat_get_model(tt(), {iv("x")}), globals::FatalError);
}

// A solver whose model leaves out the variable asked for: excluding that
// model excludes nothing, so uniqueness is not shown (the exclusion must not
// become the empty disjunction, false, which would make every formula unique).
class PureTpFakeSolver : public PureTp {
 protected:
  // Stops any running solver so that the next start finds the script. The script named z3 is put
  // first on PATH. It repeats the quoted text after a Z3BEGIN marker. At a Z3EOF marker it answers
  // sat with an empty model if a get-model line came since the last marker, and unsat otherwise,
  // then repeats that marker's text.
  void SetUp() override {
    PureTp::SetUp();
    const char* p = std::getenv("PATH");
    saved_path_ = p ? p : "";
    z3bin::stop_prover();
    std::string dir = testsupport::make_temp_dir();
    testsupport::write_file(
        dir + "/z3",
        "#!/bin/sh\nmodel=no\n"
        "while IFS= read -r line; do\n  case \"$line\" in\n"
        "    *get-model*) model=yes;;\n"
        "    *'\"Z3BEGIN '*) m=${line#*\\\"}; printf '%s\\n' \"${m%\\\"*}\";;\n"
        "    *'\"Z3EOF'*) m=${line#*\\\"}; m=${m%\\\"*}\n"
        "      if [ $model = yes ]; then printf 'sat\\n(\\n)\\n'; else printf 'unsat\\n'; fi\n"
        "      printf '%s\\n' \"$m\"; model=no;;\n"
        "  esac\ndone\n");
    chmod((dir + "/z3").c_str(), 0755);
    setenv("PATH", (dir + ":" + saved_path_).c_str(), 1);
  }
  // Stops the fake so that later tests start whatever solver the restored PATH finds.
  void TearDown() override {
    z3bin::stop_prover();
    setenv("PATH", saved_path_.c_str(), 1);
    PureTp::TearDown();
  }
  std::string saved_path_;
};

TEST_F(PureTpFakeSolver, ModelWithoutTheVariableShowsNoUniqueness) {
  pure_form f = ge(X("y"), C(0));
  // y>=0 is reported satisfiable with an empty model, and that must not count as unique.
  EXPECT_FALSE(T::has_unique_model(f, {iv("y")}));
  EXPECT_FALSE(T::unsat_or_has_unique_model(f, {iv("y")}));
}

// ---- property test ---------------------------------------------------------------------

class Gen {
 public:
  explicit Gen(unsigned seed) : rng_(seed) {}

  pure_form formula(int depth) {
    // At depth zero or below only atoms can be chosen, which ends the recursion. Otherwise atoms
    // and quantifiers each take two of the seven choices.
    int k = pick(depth <= 0 ? 2 : 7);
    switch (k) {
      case 0:
      case 1:
        return atom();
      case 2:
        return conj({formula(depth - 1), formula(depth - 1), formula(depth - 1)});
      case 3:
        return disj({formula(depth - 1), formula(depth - 1)});
      case 4:
        return neg(formula(depth - 1));
      case 5:
      case 6: {
        // bound names are never reused, so substitution cannot capture
        var b = iv("e" + std::to_string(++bound_));
        // The bound name is in scope only while the body is built, so only the body's atoms can
        // use it. The universal branch draws its formula after the name is popped. One quantifier
        // in three is universal.
        bound_ints_.push_back(b.name);
        pure_form body = conj({eq(mk_exp_var(b), int_exp()), formula(depth - 1)});
        bound_ints_.pop_back();
        return pick(3) == 0 ? all({b}, formula(depth - 1)) : ex({b}, body);
      }
    }
    return atom();
  }

 private:
  // Uniform over 0 to n-1.
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  exp int_var() {
    std::vector<std::string> names{"a", "b", "c"};
    // Choices are a, b, c and any bound names in scope at this point.
    names.insert(names.end(), bound_ints_.begin(), bound_ints_.end());
    return X(names[static_cast<size_t>(pick(static_cast<int>(names.size())))]);
  }
  exp int_exp() {
    switch (pick(5)) {
      case 0:
        // Constants run from -3 to 3, coefficients from -2 to 2, and subtracted constants from 0
        // to 4.
        return C(pick(7) - 3);
      case 1:
        return int_var();
      case 2:
        return times(pick(5) - 2, int_var());
      case 3:
        return plus(int_var(), int_var());
      default:
        return bin(bin_op::Sub, int_var(), C(pick(5)));
    }
  }
  exp ptr_exp() {
    switch (pick(3)) {
      case 0:
        return null();
      case 1:
        return P("p");
      default:
        return P("q");
    }
  }
  pure_form atom() {
    // One atom in four compares pointers drawn from null, p and q. The rest compare integers under
    // one of the first six bin_rel values.
    if (pick(4) == 0) return pick(2) ? eq(ptr_exp(), ptr_exp()) : ne(ptr_exp(), ptr_exp());
    return rel(static_cast<bin_rel>(pick(6)), int_exp(), int_exp());
  }
  std::mt19937 rng_;
  int bound_ = 0;
  std::vector<std::string> bound_ints_;
};

// Counts undecided solver answers across the test. agree accepts an unknown on either side as
// agreement but counts it.
int unknowns = 0;
bool agree(mvl a, mvl b) {
  if (a == mvl::MvlUnkn || b == mvl::MvlUnkn) return ++unknowns, true;
  return a == b;
}
// Only a definite false fails; an unknown passes and is counted.
bool holds_or_unknown(mvl m) {
  if (m == mvl::MvlUnkn) ++unknowns;
  return m != mvl::MvlFalse;
}

TEST(PipelineSoundness, SimplifiedFormulasMeanTheSame) {
  // The fixed seed makes every run draw the same 300 formulas. Satisfiability and implication in
  // both directions must match between each formula and its simplification.
  Gen gen(20240611);
  for (int i = 0; i < 300; ++i) {
    pure_form f = gen.formula(3);
    pure_form s = normalize::simplify_all_pf(f);
    SCOPED_TRACE(pr_pf(f) + "  ==>  " + pr_pf(s));
    ASSERT_TRUE(agree(z3bin::check_sat(f), z3bin::check_sat(s)));
    ASSERT_TRUE(holds_or_unknown(z3bin::check_imply(f, s)));
    ASSERT_TRUE(holds_or_unknown(z3bin::check_imply(s, f)));
    // f implying f must come back true, which shows the solver is deciding and not only giving
    // unknowns.
    ASSERT_EQ(z3bin::check_imply(f, f), mvl::MvlTrue);  // the solver does answer
    // an implication claimed of the simplified sides holds of the originals
    pure_form g = gen.formula(2);
    auto [l, r] = normalize::simplify_all_lhs_rhs_pf(f, g);
    // The claim only goes one way: if the simplified sides are shown to imply, the originals must,
    // but a failed implication proves nothing.
    if (z3bin::check_imply(l, r) == mvl::MvlTrue) {
      ASSERT_TRUE(holds_or_unknown(z3bin::check_imply(f, g))) << pr_pf(g);
    }
    auto [l2, r2] = normalize::simplify_equal_lhs_rhs_pf(f, g);
    if (z3bin::check_imply(l2, r2) == mvl::MvlTrue) {
      ASSERT_TRUE(holds_or_unknown(z3bin::check_imply(f, g))) << pr_pf(g);
    }
  }
  // undecided answers would hide faults: they must stay rare
  EXPECT_LT(unknowns, 30);
}

}  // namespace
