// Predicate invariants: what is inferred for typical predicates, and, above
// all, that every inferred invariant really holds. An invariant that is too
// strong makes every later proof that uses it unsound, so each one is checked
// as an inductive invariant: for every case, the case's pure part together
// with the invariants of the predicate instances it contains implies the
// invariant of the predicate itself.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/cast/cast.h"
#include "core/errors.h"
#include "core/globals.h"
#include "frontend/iast_normalize.h"
#include "frontend/syntax/parser.h"
#include "frontend/transform.h"
#include "frontend/typeinfer.h"
#include "prover/invariant.h"
#include "pure/normalize.h"
#include "pure/puretp.h"

namespace {

using cast::formula;
using cast::pure_form;
using cast::view_defn;
using globals::mvl;

// The predicate definitions as the front end has them when it infers their
// invariants (translated, not yet normalised).
std::vector<view_defn> translated_defns(const std::string& text) {
  return transform::trans_prog(typeinfer::infer_type_program(
                                   iast::normalize_prog(parser::parse_program("inv.ss", text))))
      .prog_view_defns;
}

const view_defn& defn(const std::vector<view_defn>& vds, const std::string& name) {
  return cast::find_view_defn(vds, name);
}

// The case without its existential quantifiers (their variables become free,
// which keeps the validity of an implication from the case).
const cast::FBase& base_of(const formula& f) {
  if (const auto* e = cast::as<cast::FExists>(f)) return base_of(e->body);
  return std::get<cast::FBase>(f->v);
}

// Every invariant part of the predicate, instantiated with its parameters.
pure_form invariant_of(const std::vector<view_defn>& vds, const view_defn& vd) {
  std::vector<cast::exp> params;
  for (const auto& v : vd.vd_params) params.push_back(cast::mk_exp_var(v));
  return normalize::encode_view_inv_vf(vds, cast::mk_view_form(vd.vd_name, params),
                                       globals::constr_typ::CstAll);
}

// The cases of every definition in which the invariants do not provably
// carry over, as readable texts; empty when all are inductive.
std::vector<std::string> non_inductive_cases(const std::vector<view_defn>& vds) {
  std::vector<std::string> bad;
  for (const auto& vd : vds) {
    const pure_form goal = invariant_of(vds, vd);
    for (const auto& c : vd.vd_cases) {
      const cast::FBase& b = base_of(c.vdc_form);
      std::vector<pure_form> premise{b.pf};
      for (const auto& vf : cast::collect_view_form_hf(b.hf))
        premise.push_back(normalize::encode_view_inv_vf(vds, vf, globals::constr_typ::CstAll));
      mvl r = puretp::check_imply(cast::mk_pconj(premise), goal);
      if (r != mvl::MvlTrue)
        bad.push_back(vd.vd_name + " case " + std::to_string(c.vdc_id) + ": " +
                      cast::pr_f(c.vdc_form) + "  does not give  " + cast::pr_pf(goal));
    }
  }
  return bad;
}

std::string joined(const std::vector<std::string>& ls) {
  std::string s;
  for (const auto& l : ls) s += l + "\n";
  return s;
}

class InvariantTest : public ::testing::Test {
 protected:
  void SetUp() override {
    globals::reset_settings();
    puretp::reset_cache();
  }
  void TearDown() override {
    globals::reset_settings();
    transform::invariant_strengthen_limit = saved_limit_;
  }

  // The definitions of `text` with their invariants inferred; fails the test
  // when one of them is not inductive.
  std::vector<view_defn> inferred(const std::string& text) {
    std::vector<view_defn> vds = transform::update_view_invariant(translated_defns(text));
    EXPECT_EQ(joined(non_inductive_cases(vds)), "");
    return vds;
  }

  static bool equivalent(const std::optional<pure_form>& inv, const std::string& text_of_expected,
                         const pure_form& expected) {
    EXPECT_TRUE(inv.has_value()) << "no invariant, expected " << text_of_expected;
    if (!inv) return false;
    return puretp::check_imply(*inv, expected) == mvl::MvlTrue &&
           puretp::check_imply(expected, *inv) == mvl::MvlTrue;
  }

  const int64_t saved_limit_ = transform::invariant_strengthen_limit;
};

const char* kData = "data node { node next; };\n";

cast::exp var_int(const std::string& n) {
  return cast::mk_exp_var(cast::mk_var(n, globals::typ_int()));
}

TEST_F(InvariantTest, LengthIndexedListsGetTheirLeastLength) {
  auto vds = inferred(std::string(kData) +
                      "pred ls(x, n) := emp & x = null & n = 0 \\/ "
                      "(exists u, m. x -> node{u} * ls(u, m) & n = m + 1);\n"
                      "pred nels(x, n) := x -> node{null} & n = 1 \\/ "
                      "(exists u, m. x -> node{u} * nels(u, m) & n = m + 1);\n"
                      "pred ls3(x, n) := (exists u. x -> node{u} * ls(u, n - 3));\n");
  const auto ge = [](int64_t k) { return cast::mk_rel_le(cast::mk_iconst(k), var_int("n")); };
  EXPECT_TRUE(equivalent(defn(vds, "ls").vd_invariant.inv_arith, "n >= 0", ge(0)));
  EXPECT_TRUE(equivalent(defn(vds, "nels").vd_invariant.inv_arith, "n >= 1", ge(1)));
  // A case that uses another predicate names a second relation: no answer.
  EXPECT_FALSE(defn(vds, "ls3").vd_invariant.inv_arith.has_value());
}

// The unknown coefficients of ls's invariant template are named ls_inv_c_1_0,
// ls_inv_c_1_1, ...; a parameter or an existential of those names is the
// predicate's own and must leave the invariant what it is under other names.
TEST_F(InvariantTest, CoefficientNamesInTheDefinitionChangeNothing) {
  struct row {
    const char* length;  // the parameter
    const char* tail;    // the existential length of the tail
  };
  for (const row& r : {row{"n", "m"}, row{"ls_inv_c_1_0", "m"}, row{"ls_inv_c_1_1", "m"},
                       row{"n", "ls_inv_c_1_0"}, row{"n", "ls_inv_c_1_1"}}) {
    SCOPED_TRACE(std::string(r.length) + ", " + r.tail);
    const std::string n = r.length, m = r.tail;
    auto vds = inferred(std::string(kData) + "pred ls(x, " + n + ") := emp & x = null & " + n +
                        " = 0 \\/ (exists u, " + m + ". x -> node{u} * ls(u, " + m + ") & " + n +
                        " = " + m + " + 1);\n");
    EXPECT_TRUE(equivalent(defn(vds, "ls").vd_invariant.inv_arith, n + " >= 0",
                           cast::mk_rel_le(cast::mk_iconst(0), var_int(n))));
  }
}

TEST_F(InvariantTest, PointerOnlyPredicatesGetNoArithmeticInvariant) {
  auto vds = inferred(std::string(kData) +
                      "pred lseg(x, y) := emp & x = y \\/ "
                      "(exists u. x -> node{u} * lseg(u, y) & x != y);\n"
                      "pred cell(x, d) := x -> node{d} & d != null;\n");
  // The recursive instance has no integer argument to stand for it.
  EXPECT_FALSE(defn(vds, "lseg").vd_invariant.inv_arith.has_value());
  // Nothing about the integers of a predicate that has none.
  EXPECT_FALSE(defn(vds, "cell").vd_invariant.inv_arith.has_value());
  // What the single case states about the parameters is kept.
  const auto d = cast::mk_var("d", globals::typ_data("node"));
  EXPECT_TRUE(equivalent(defn(vds, "cell").vd_invariant.inv_pointer, "d != null",
                         cast::mk_neq_null_var(d)));
}

// A pointer invariant reads as a comparison of pointers, not as the
// arithmetic the solver used for them: "x-y!=0" means x != y.
TEST_F(InvariantTest, PointerInvariantIsWrittenWithPointers) {
  auto vds = inferred(std::string(kData) +
                      "pred lsx(x, y) := x -> node{y} & x != y \\/ "
                      "(exists u. x -> node{u} * lsx(u, y) & x != y);\n");
  const auto& inv = defn(vds, "lsx").vd_invariant.inv_pointer;
  ASSERT_TRUE(inv.has_value());
  EXPECT_EQ(cast::pr_pf(*inv), "x!=y");
}

TEST_F(InvariantTest, UserInvariantIsKept) {
  std::vector<view_defn> vds = translated_defns(std::string(kData) +
                                                "pred one(x) := x -> node{null};\n");
  vds[0].vd_invariant.inv_user = cast::mk_neq_null_var(vds[0].vd_params[0]);
  auto out = transform::update_view_invariant(vds);
  ASSERT_EQ(out.size(), 1u);
  ASSERT_TRUE(out[0].vd_invariant.inv_user.has_value());
  EXPECT_TRUE(cast::eq_pf(*out[0].vd_invariant.inv_user, *vds[0].vd_invariant.inv_user));
}

// Strengthening n >= 0 against the cases of a non-empty list: n >= 1 holds in
// every case, n >= 2 fails in the base case, so one step is taken.
TEST_F(InvariantTest, StrengtheningStopsAtTheFirstInvalidStep) {
  const std::string r = "nels_inv";
  const auto n = cast::mk_var("n", globals::typ_int());
  const auto m = cast::mk_var("m", globals::typ_int());
  cast::program prog = cast::mk_program("inv");
  prog.prog_rel_defns = {cast::mk_rel_defn_unknown(r, {n})};
  const pure_form rn = cast::mk_prel(cast::mk_rform(r, {cast::mk_exp_var(n)}));
  const pure_form rm = cast::mk_prel(cast::mk_rform(r, {cast::mk_exp_var(m)}));
  std::vector<cast::pure_entail> pents{
      cast::mk_pure_entail(cast::mk_eq_iconst_var(n, 1), rn),
      cast::mk_pure_entail(
          cast::mk_pconj({rm, cast::mk_eq_exp(cast::mk_exp_var(n),
                                              cast::mk_bin_op(cast::bin_op::Add,
                                                              cast::mk_exp_var(m),
                                                              cast::mk_iconst(1)))}),
          rn)};
  const auto body = [&](int64_t k) {
    return cast::mk_rel_le(cast::mk_iconst(k), cast::mk_exp_var(n));
  };
  cast::rel_defn d = cast::mk_rel_defn(r, {n}, cast::RelKnown{body(0)});
  cast::rel_defn s = transform::strengthen_invariant(prog, d, pents);
  const auto* k = std::get_if<cast::RelKnown>(&s.rel_body);
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(puretp::check_imply(k->pf, body(1)), mvl::MvlTrue);
  EXPECT_EQ(puretp::check_imply(body(1), k->pf), mvl::MvlTrue);

  // Nothing to strengthen in an unknown body or in an equality.
  cast::rel_defn u = cast::mk_rel_defn_unknown(r, {n});
  EXPECT_TRUE(std::holds_alternative<cast::RelUnknown>(
      transform::strengthen_invariant(prog, u, pents).rel_body));
  cast::rel_defn e = cast::mk_rel_defn(r, {n}, cast::RelKnown{cast::mk_eq_iconst_var(n, 1)});
  EXPECT_TRUE(cast::eq_pf(
      std::get<cast::RelKnown>(transform::strengthen_invariant(prog, e, pents).rel_body).pf,
      cast::mk_eq_iconst_var(n, 1)));
}

// Without a finite model every strengthening step stays valid; the bound on
// the steps ends the loop, and what it returns is still an invariant.
TEST_F(InvariantTest, PredicateWithoutFiniteModelTerminates) {
  transform::invariant_strengthen_limit = 4;
  auto vds = inferred("pred inf(n) := (exists m. inf(m) & n = m + 1);\n");
  EXPECT_TRUE(defn(vds, "inf").vd_invariant.inv_arith.has_value());
}

TEST_F(InvariantTest, UniversalCaseIsFatal) {
  std::vector<view_defn> vds = translated_defns(std::string(kData) +
                                                "pred one(x) := x -> node{null};\n");
  const cast::formula f = vds[0].vd_cases[0].vdc_form;
  vds[0].vd_cases[0].vdc_form = std::make_shared<const cast::formula_node>(
      cast::FForall{{cast::mk_var("z", globals::typ_int())}, f, globals::no_pos()});
  try {
    transform::update_view_invariant(vds);
    FAIL() << "a universal case formula must end the run";
  } catch (const globals::FatalError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("encode_lhs_inv: not expect: ", 0), 0u) << e.what();
  }
}

// The check above must catch an invariant that is too strong.
TEST_F(InvariantTest, TooStrongInvariantIsCaught) {
  auto vds = inferred(std::string(kData) +
                      "pred ls(x, n) := emp & x = null & n = 0 \\/ "
                      "(exists u, m. x -> node{u} * ls(u, m) & n = m + 1);\n");
  vds[0].vd_invariant.inv_arith = cast::mk_rel_le(cast::mk_iconst(1), var_int("n"));
  EXPECT_EQ(non_inductive_cases(vds).size(), 1u);  // the base case n = 0
}

// A table of common shapes; each invariant inferred is checked inductive.
TEST_F(InvariantTest, InferredInvariantsHoldInEveryCase) {
  inferred(
      "data node { node next; };\n"
      "data dnode { dnode next; dnode prev; };\n"
      "data tree { tree left; tree right; };\n"
      "data inode { int val; inode next; };\n"
      "pred dll(h, p, t, n, k) := emp & h = n & p = t & k = 0 \\/ "
      "(exists u. h -> dnode{u, p} * dll(u, h, t, n, k - 1) & h != n);\n"
      "pred tr(x, s) := emp & x = null & s = 0 \\/ "
      "(exists l, r, a, b. x -> tree{l, r} * tr(l, a) * tr(r, b) & s = a + b + 1);\n"
      "pred srt(x, lo) := emp & x = null \\/ "
      "(exists v, u. x -> inode{v, u} * srt(u, v) & lo <= v);\n"
      "pred bnd(x, lo, hi) := emp & x = null & lo <= hi \\/ "
      "(exists u. x -> node{u} * bnd(u, lo + 1, hi) & lo < hi);\n"
      "pred ev(x, n) := emp & x = null & n = 0 \\/ "
      "(exists u, v. x -> node{u} * u -> node{v} * ev(v, n - 2));\n"
      "pred from5(x, n) := emp & x = null & n = 5 \\/ "
      "(exists u. x -> node{u} * from5(u, n - 1) & n > 5);\n"
      "pred cyc(x, y) := x -> node{y} & x != y \\/ "
      "(exists u. x -> node{u} * cyc(u, y) & x != y);\n");
}

// The same check over every program of the benchmark corpus, when asked for
// (slow: it infers the invariants of every predicate there).
TEST_F(InvariantTest, CorpusInvariantsHoldInEveryCase) {
  const char* want = std::getenv("TALVENOR_INVARIANT_CORPUS");
  if (want == nullptr || std::string(want) != "1")
    GTEST_SKIP() << "set TALVENOR_INVARIANT_CORPUS=1 to check the corpus's invariants";
  const std::string dir = TALVENOR_SOURCE_DIR "/../shared/corpus";
  if (!std::filesystem::exists(dir)) GTEST_SKIP() << "no corpus at " << dir;
  size_t files = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    if (e.path().extension() != ".ss") continue;
    std::ifstream in(e.path());
    std::stringstream ss;
    ss << in.rdbuf();
    std::vector<view_defn> vds;
    try {
      vds = transform::update_view_invariant(translated_defns(ss.str()));
    } catch (const globals::SystemError& err) {
      ADD_FAILURE() << e.path() << ": " << err.what();
      continue;
    }
    EXPECT_EQ(joined(non_inductive_cases(vds)), "") << e.path();
    ++files;
  }
  EXPECT_GT(files, 0u);
}

}  // namespace
