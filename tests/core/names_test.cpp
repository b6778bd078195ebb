/*
 * Checks the name helpers in globals. A name is split into a prefix and a numeric suffix after its
 * last underscore. Fresh names are made from that prefix and counters in the current supply,
 * names(), which name_supply_scope swaps out for a scope. A name_reservation keeps drawn numbers
 * clear of numbers already in use and never lowers a counter. Counters that reach the end of
 * int64_t fail instead of wrapping. Later tests cover printers of enumerations and positions, type
 * constraint choice, and string and int set operations. The fixture resets every global counter,
 * so numbering starts at 1 in each test.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/globals.h"

namespace {

using namespace globals;
using strs = std::vector<std::string>;

// A suffix is an optional sign followed by decimal digits, and leading zeros are allowed. A name
// with no such suffix, with a non-digit after the digits, or with a number too large for int64_t
// stays whole, with suffix -1.
TEST(Names, SplitPrefixAndSuffix) {
  const struct {
    const char* name;
    const char* prefix;
    int64_t suffix;
  } cases[] = {
      {"x_12", "x", 12},    {"next_x", "next_x", -1},
      {"x_", "x_", -1},     {"a_b_3", "a_b", 3},
      {"x", "x", -1},       {"x_-4", "x", -4},
      {"x_+5", "x", 5},     {"x_-", "x_-", -1},
      {"x_1a", "x_1a", -1}, {"_7", "", 7},
      {"x_007", "x", 7},    {"x_99999999999999999999", "x_99999999999999999999", -1},
  };
  for (const auto& c : cases) {
    auto [p, s] = extract_var_name_prefix_suffix(c.name);
    EXPECT_EQ(p, c.prefix) << c.name;
    EXPECT_EQ(s, c.suffix) << c.name;
  }
}

// Resets the variable counter in names() and the separate relation, lemma, entail and assumption
// counters before each test.
class FreshNames : public ::testing::Test {
 protected:
  void SetUp() override {
    names().vars = 0;
    pred_rel_name_counter = 0;
    lemma_name_counter = 0;
    entail_id_counter = 0;
    infer_assumption_id_counter = 0;
  }
};

// fv_, anon_ and fresh_var_name all draw from one counter. A numeric suffix is replaced (x_12
// gives x_3), while any other name keeps its whole text, so "x_" becomes "x__5".
TEST_F(FreshNames, VariableNamesShareTheCounter) {
  EXPECT_EQ(fresh_var_new_name(), "fv_1");
  EXPECT_EQ(fresh_var_anonym_name(), "anon_2");
  EXPECT_EQ(fresh_var_name("x_12"), "x_3");
  EXPECT_EQ(fresh_var_name("next_x"), "next_x_4");
  EXPECT_EQ(fresh_var_name("x_"), "x__5");
  // fresh_var renames the variable and keeps its type.
  var v = fresh_var({"y_1", typ_int()});
  EXPECT_EQ(v.name, "y_6");
  EXPECT_TRUE(is_int_typ(v.type));
  var w = fresh_var_of_type(typ_data("node"));
  EXPECT_EQ(w.name, "fv_7");
  EXPECT_EQ(pr_typ(w.type), "node");
  // Seven names were drawn, so the counter stands at 7.
  EXPECT_EQ(names().vars, 7);
}

// The new number replaces the old suffix instead of being appended, so x_40 gives x_41 and not
// x_40_41.
TEST_F(FreshNames, NamesNeverAccumulateSuffixes) {
  names().vars = 39;
  std::string n = fresh_var_name("x_12");
  EXPECT_EQ(n, "x_40");
  EXPECT_EQ(fresh_var_name(n), "x_41");
}

// With a counter passed in, that counter is advanced and names().vars stays at 0.
TEST_F(FreshNames, OwnCounter) {
  int64_t mine = 10;
  EXPECT_EQ(fresh_var_name("z", mine), "z_11");
  EXPECT_EQ(fresh_var_new_name(mine), "fv_12");
  EXPECT_EQ(fresh_var_suffix(mine), "13");
  EXPECT_EQ(names().vars, 0);
}

// A check's supply: names drawn inside the scope come from it, the supply
// outside is untouched meanwhile, and after the scope the outer supply goes
// on past both its own names and the inner one's: a supply never falls back
// below a name it handed out.
TEST_F(FreshNames, ScopedSupplyIsCurrentThenHandsItsNumbersBack) {
  // The three fields are the variables, templates and lambdas counters, as the checks after the
  // scope read them.
  names() = {40, 5, 7};
  name_supply check;
  {
    name_supply_scope scope{check};
    EXPECT_EQ(&names(), &check);
    // Inside the scope, names come from check, which starts at 0, so x_40 is renamed x_1.
    EXPECT_EQ(fresh_var_name("x_40"), "x_1");
    EXPECT_EQ(fresh_var_new_name(), "fv_2");
    name_supply inner{10, 0, 0};
    {
      name_supply_scope nested{inner};
      // The nested supply starts at 10, so its first name is anon_11.
      EXPECT_EQ(fresh_var_anonym_name(), "anon_11");
    }
    // The nested supply's numbers carry into the enclosing one.
    EXPECT_EQ(&names(), &check);
    // check goes on from the nested supply's 11, so its next name is fv_12.
    EXPECT_EQ(fresh_var_new_name(), "fv_12");
    // Lowered below the outer supply's 5; after the scope the outer value of 5 stays.
    names().templates = 3;
  }
  EXPECT_NE(&names(), &check);
  // On leaving the scope, each outer counter takes the larger of its own value and check's: vars
  // is max(40, 12) = 40.
  EXPECT_EQ(names().vars, 40) << "the outer supply had handed out names up to 40";
  EXPECT_EQ(names().templates, 5);
  EXPECT_EQ(names().lambdas, 7);
  EXPECT_EQ(fresh_var_new_name(), "fv_41");
  // An inner supply that went further carries every counter out.
  {
    // Every counter of later is higher, so all three outer counters rise to 100, 50 and 60.
    name_supply later{100, 50, 60};
    name_supply_scope scope{later};
  }
  EXPECT_EQ(names().vars, 100);
  EXPECT_EQ(names().templates, 50);
  EXPECT_EQ(names().lambdas, 60) << "every counter follows the check's, not only the variables'";
  names() = {};
}

// A supply reserved with names mints only numbers past their small ones,
// for every kind of name, and steps over their large ones; a reservation
// never lowers a counter.
TEST_F(FreshNames, ReservedWithNames) {
  // vars starts below the reservation's floor of 7, and lambdas above it at 9.
  names() = {3, 0, 9};
  name_reservation r;
  // Only u_7 and p_2^52 are taken in: next and x_ have no numeric suffix, and y_-3 has a negative
  // one.
  for (const char* n : {"u_7", "p_4503599627370496", "next", "x_", "y_-3"}) r.add(n);
  // As the next test also shows, numbers up to 2^52 - 1 count toward the floor, while 2^52 and
  // above are kept in large() to be stepped over.
  EXPECT_EQ(r.floor(), 7);
  EXPECT_EQ(r.large(), (std::vector<int64_t>{int64_t{1} << 52}));
  // Counters below the floor rise to it (vars 3 to 7, templates 0 to 7), and lambdas stays at 9.
  reserve_names(r);
  EXPECT_EQ(fresh_var_name("u_7"), "u_8") << "one huge number leaves the small ones reserved";
  EXPECT_EQ(names().templates, 7);
  EXPECT_EQ(names().lambdas, 9);
  // The relation and lemma counters are raised to the floor of 7 as well.
  EXPECT_EQ(fresh_rel_name(), "rel_8");
  EXPECT_EQ(fresh_lemma_name("lemma_convert"), "lemma_convert_8");
  // An empty reservation leaves vars at 8 and does not lower it.
  reserve_names(name_reservation{});
  EXPECT_EQ(names().vars, 8);
  names() = {};
}

// The boundaries of the range counted through: the largest small number
// sets where counting starts, and the large numbers right after it are
// stepped over, by variables, multipliers' and relations' counters alike.
TEST_F(FreshNames, CountingStepsOverLargeNumbersItReaches) {
  // The floor comes from a_, 2^52 - 1. The large numbers are 2^52, 2^52 + 1, 2^52 + 3 and
  // INT64_MAX, whatever prefix they carry.
  name_reservation r;
  for (const char* n : {"a_4503599627370495", "b_4503599627370496", "c_4503599627370497",
                        "rel_4503599627370499", "d_9223372036854775807"})
    r.add(n);
  EXPECT_EQ(r.floor(), (int64_t{1} << 52) - 1);
  reserve_names(r);
  // Counting starts after the floor at 2^52, steps over 2^52 and 2^52 + 1, and lands on 2^52 + 2.
  EXPECT_EQ(fresh_var_new_name(), "fv_4503599627370498");
  // 2^52 + 3, taken from rel_, is reserved for variables too, so the next number is 2^52 + 4.
  EXPECT_EQ(fresh_var_new_name(), "fv_4503599627370500");
  // The relation counter steps over the same numbers.
  EXPECT_EQ(fresh_rel_name(), "rel_4503599627370498");
  EXPECT_EQ(fresh_rel_name(), "rel_4503599627370500");
  names() = {};
}

// A counter never wraps or stays put: at the end of int64_t, or with only
// reserved numbers left before it, the next name is a fatal error.
TEST_F(FreshNames, CounterAtTheEndOfItsRangeFails) {
  // The fourth field lists reserved large numbers. The only number left, INT64_MAX, is reserved,
  // so drawing a name must fail.
  names() = {std::numeric_limits<int64_t>::max() - 1, 0, 0, {std::numeric_limits<int64_t>::max()}};
  EXPECT_THROW(fresh_var_new_name(), FatalError);
  // A counter already at INT64_MAX cannot advance without overflow.
  names() = {std::numeric_limits<int64_t>::max(), 0, 0};
  EXPECT_THROW(fresh_var_anonym_name(), FatalError);
  names() = {};
}

// Whatever numbers the names in use end in, no name drawn equals one of
// them: names of every kind are drawn from a supply reserved with the set
// and compared as text.
TEST_F(FreshNames, NoDrawnNameEqualsANameInUse) {
  // The sets mix suffixes at the small and large boundary, at and past INT64_MAX, with leading
  // zeros and with signs, against prefixes of every kind of name.
  const std::vector<strs> sets = {
      {"u_1", "u_2", "u_3", "p_4503599627370496"},
      {"u_1", "x_4503599627370495", "x_4503599627370496", "x_4503599627370497"},
      {"fv_4503599627370496", "fv_4503599627370497", "anon_4503599627370498", "x_4503599627370495"},
      {"u_9223372036854775807", "u_9223372036854775806", "u_2", "rel_3"},
      {"u_9223372036854775808", "u_1234567890123456789012345", "u_1", "lemma_split_2"},
      {"x_007", "x_8", "x_0000000000000000000000009", "pred_10"},
      {"u_-5", "u_+6", "u_0", "anon_1"},
  };
  for (const strs& used : sets) {
    names() = {};
    pred_rel_name_counter = 0;
    lemma_name_counter = 0;
    name_reservation r;
    for (const std::string& n : used) r.add(n);
    reserve_names(r);
    strs drawn;
    // Four rounds of each kind of name, so counting goes past the reserved numbers.
    for (int i = 0; i < 4; ++i) {
      for (const std::string& n : used) drawn.push_back(fresh_var_name(n));
      drawn.push_back(fresh_var_new_name());
      drawn.push_back(fresh_var_anonym_name());
      // Draws with the templates counter passed as the name's own counter.
      drawn.push_back(fresh_var_name("x", names().templates));
      drawn.push_back(fresh_pred_name());
      drawn.push_back(fresh_rel_name());
      drawn.push_back(fresh_lemma_name(lemma_split_prefix));
    }
    // Drawn names are checked as text against the names in use, so x_007 and x_7 count as
    // different names.
    for (const std::string& d : drawn) EXPECT_FALSE(mem_ss(d, used)) << d;
  }
  names() = {};
}

// Predicate and relation names share one counter (pred_1, then rel_2). Lemma, entail and
// assumption numbers each have their own counter, starting at 1.
TEST_F(FreshNames, PredicateRelationLemmaAndIds) {
  EXPECT_EQ(fresh_pred_name(), "pred_1");
  EXPECT_EQ(fresh_rel_name(), "rel_2");
  EXPECT_EQ(fresh_lemma_name(lemma_split_prefix), "lemma_split_1");
  EXPECT_EQ(fresh_lemma_name("lemma_convert"), "lemma_convert_2");
  EXPECT_EQ(new_entail_id(), 1);
  EXPECT_EQ(new_entail_id(), 2);
  EXPECT_EQ(new_infer_assumption_id(), 1);
}

TEST(Enumerations, PrintedNames) {
  const std::pair<std::string, std::string> cases[] = {
      {pr_typ(typ_int()), "Int"},
      {pr_typ(typ_bool()), "Bool"},
      {pr_typ(typ_unk()), "TUnk"},
      {pr_typ(typ_void()), "Void"},
      {pr_typ(typ_null()), "Null"},
      {pr_typ(typ_data("node")), "node"},
      {pr_typ(typ_tvar(5)), "TVar_5"},
      {pr_mvl(mvl::MvlInfer), "MvlInfer"},
      {pr_proof_mode(proof_mode::PrfVerifyIndtLemma), "PrfVerifyIndtLemma"},
      {pr_proof_mode(proof_mode::ProveUnsat), "ProveUnsat"},
      {pr_constr(constr_typ::CstPointer), "CstPointer"},
      {pr_lemma_typ(lemma_typ::LemmaSplit), "split"},
      {pr_lemma_typ(lemma_typ::LemmaCombine), "combine"},
      {pr_lemma_typ(lemma_typ::LemmaConvert), "convert"},
      {pr_infer_rels_typ(infer_rels_typ::InferRelsStrong), "InferRelsStrong"},
      {pr_sat_solver(sat_solver::SatSolverAppox), "SatSolverAppox"},
      {pr_sat_solver(sat_solver::SatSolverInduction), "SatSolverInduction"},
  };
  for (const auto& [got, want] : cases) EXPECT_EQ(got, want);
}

TEST(Enumerations, Positions) {
  // The column is the third offset minus the second: 104 - 100 gives column 4, and 117 - 100 gives
  // 17.
  pos p{mk_lexpos("f.ss", 3, 100, 104), mk_lexpos("f.ss", 3, 100, 117)};
  EXPECT_EQ(pr_pos(p), "3:4-3:17");
  EXPECT_EQ(pr_lexpos(mk_lexpos("f.ss", 7, 50, 50)), "7:0");
  EXPECT_EQ(pr_pos(no_pos()), "0:0-0:0");
}

TEST(Enumerations, MvlAndProofModes) {
  // True and false swap; unknown and infer stay as they are.
  EXPECT_EQ(neg_mvl(mvl::MvlTrue), mvl::MvlFalse);
  EXPECT_EQ(neg_mvl(mvl::MvlFalse), mvl::MvlTrue);
  EXPECT_EQ(neg_mvl(mvl::MvlUnkn), mvl::MvlUnkn);
  EXPECT_EQ(neg_mvl(mvl::MvlInfer), mvl::MvlInfer);
  // Among these modes, InferAll, InferRhs and InferLhs map to strong relations, and the rest to
  // weak ones.
  const std::pair<proof_mode, infer_rels_typ> modes[] = {
      {proof_mode::InferAll, infer_rels_typ::InferRelsStrong},
      {proof_mode::InferBasic, infer_rels_typ::InferRelsWeak},
      {proof_mode::InferRhs, infer_rels_typ::InferRelsStrong},
      {proof_mode::InferLhs, infer_rels_typ::InferRelsStrong},
      {proof_mode::PrfVerifyIndtLemma, infer_rels_typ::InferRelsWeak},
      {proof_mode::ProveEntail, infer_rels_typ::InferRelsWeak},
  };
  for (const auto& [m, r] : modes) EXPECT_EQ(get_infer_rels_type(m), r) << pr_proof_mode(m);
}

TEST(Types, ConstraintKinds) {
  // An empty list, or one of only bool and void, gives CstAuto; int with null gives CstAll, int
  // with bool gives CstArith, and a data type gives CstPointer.
  EXPECT_EQ(choose_infer_constr_typ({}), constr_typ::CstAuto);
  EXPECT_EQ(choose_infer_constr_typ({typ_bool(), typ_void()}), constr_typ::CstAuto);
  EXPECT_EQ(choose_infer_constr_typ({typ_int(), typ_null()}), constr_typ::CstAll);
  EXPECT_EQ(choose_infer_constr_typ({typ_int(), typ_bool()}), constr_typ::CstArith);
  EXPECT_EQ(choose_infer_constr_typ({typ_data("node")}), constr_typ::CstPointer);
  EXPECT_FALSE(check_typ_constr(constr_typ::CstPointer, typ_tvar(1)));
  EXPECT_TRUE(check_typ_constr(constr_typ::CstAll, typ_unk()));
  EXPECT_FALSE(check_typ_constr(constr_typ::CstAuto, typ_int()));
  EXPECT_TRUE(check_var_constr(constr_typ::CstArith, {"x", typ_int()}));
  EXPECT_TRUE(eq_t(typ_data("a"), typ_data("a")));
  EXPECT_FALSE(eq_t(typ_data("a"), typ_data("b")));
  EXPECT_FALSE(eq_t(typ_tvar(1), typ_tvar(2)));
  // The last occurrence is kept, so the first Int is dropped and a comes before Int.
  auto d = dedup_ts({typ_int(), typ_data("a"), typ_int()});
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(pr_typ(d[0]), "a");
  EXPECT_EQ(pr_typ(d[1]), "Int");
}

TEST(StringSets, Operations) {
  // As with dedup_ts, the last occurrence of each string is kept.
  EXPECT_EQ(dedup_ss({"a", "b", "a"}), (strs{"b", "a"}));
  EXPECT_EQ(intersect_ss({"a", "a", "c"}, {"a"}), (strs{"a", "a"}));
  // Duplicates count: two a's are not contained in a list with only one a.
  EXPECT_FALSE(submset_ss({"a", "a"}, {"a", "b"}));
  EXPECT_TRUE(submset_ss({"a", "b"}, {"b", "a", "a"}));
  // Equality ignores duplicates and order.
  EXPECT_TRUE(eq_ss({"a", "a"}, {"a"}));
  EXPECT_FALSE(eq_ss({"a"}, {"a", "b"}));
  // Elements not removed keep their duplicates.
  EXPECT_EQ(diff_ss({"a", "b", "c", "b"}, {"c"}), (strs{"a", "b", "b"}));
  EXPECT_EQ(count_ss("a", {"a", "b", "a"}), 2);
  EXPECT_TRUE(subset_ss({}, {"a"}));
  EXPECT_TRUE(intersected_ss({"x", "y"}, {"y"}));
  // The same whitespace as trim: vertical tab does not count.
  EXPECT_TRUE(is_empty_s(" \t\n\f\r"));
  EXPECT_FALSE(is_empty_s("\v"));
  EXPECT_EQ(inter_ints({1, 2, 2, 3}, {2}), (std::vector<int64_t>{2, 2}));
  EXPECT_TRUE(eq_ints({1, 2}, {2, 1, 1}));
  EXPECT_EQ(compare_int(-5, 3), -1);
  EXPECT_EQ(compare_int(3, 3), 0);
  // dedup_gen keeps the last occurrence and asks eq(earlier, later).
  std::vector<std::pair<int, char>> l{{1, 'a'}, {2, 'b'}, {1, 'c'}};
  auto d = dedup_gen([](auto x, auto y) { return x.first == y.first; }, l);
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0].second, 'b');
  EXPECT_EQ(d[1].second, 'c');
  EXPECT_TRUE(is_builtin_data("node2"));
  EXPECT_FALSE(is_builtin_data("nod"));
}

}  // namespace

namespace {
// fnone gives an empty optional for any input, and fid returns its argument.
TEST(Helpers, DefaultFunctions) {
  std::function<std::optional<int64_t>(const std::string&)> f = globals::fnone;
  EXPECT_FALSE(f("x").has_value());
  EXPECT_EQ(globals::fid(std::string("y")), "y");
}
}  // namespace
