/*
 * Checks the walkers and collectors over the cast syntax trees: map, iter and fold passes, atom,
 * conjunct and type collectors, quantifier extraction and pairwise-equality builders. Each test
 * builds small formulas with the fixture helpers and compares printed text from the pr_* printers,
 * so the expected strings also fix the order in which nodes are visited and returned. Shapes the
 * code rejects, such as a wand or lists of unequal length, are checked by catching
 * globals::FatalError and comparing its message exactly.
 */
#include "core/cast/traverse.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cast_fixture.h"
#include "core/cast/builders.h"
#include "core/cast/defaults.h"
#include "core/globals.h"

namespace {

using namespace cast;
using namespace cast_fixture;
using globals::typ_data;
using globals::typ_int;

// Two-argument "ls" view instance, used below as the list-segment heap atom next to the data atoms
// built by pto.
view_form ls(const exp& a, const exp& b) {
  return mk_view_form("ls", {a, b});
}

// Printing each element lets a whole result be compared as one vector of strings, order included.
std::vector<std::string> texts(const std::vector<pure_form>& pfs) {
  std::vector<std::string> out;
  for (const auto& pf : pfs) out.push_back(pr_pf(pf));
  return out;
}
std::vector<std::string> texts(const std::vector<heap_atom>& has) {
  std::vector<std::string> out;
  for (const auto& ha : has) out.push_back(pr_ha(ha));
  return out;
}

// Renames every variable v to v' through the expression function value.
map_e_fn prime_vars() {
  // Returning nullopt for anything but a variable lets the walker descend into compound
  // expressions and rebuild them around the renamed leaves.
  return [](const exp& e) -> std::optional<exp> {
    if (auto* v = as<Var>(e)) return mk_exp_var(mk_var(v->v.name + "'", v->v.type));
    return std::nullopt;
  };
}

TEST(TraverseTest, MapRebuildsNegationButNotConjunctions) {
  var x = iv("x"), y = iv("y"), z = iv("z");
  // The mapped negation prints as x'>=y', so map_p rebuilds the PNeg node with both operands
  // renamed.
  pure_form neg = raw_pf(PNeg{rel(bin_rel::Lt, ev(x), ev(y)), np()});
  EXPECT_EQ(pr_pf(map_p(nullptr, prime_vars(), neg)), "x'>=y'");

  pure_form inner = raw_pf(PConj{{rel(bin_rel::Eq, ev(y), ev(z))}, np()});
  pure_form nested = raw_pf(PConj{{rel(bin_rel::Eq, ev(x), ev(y)), inner}, np()});
  pure_form mapped = map_p(nullptr, prime_vars(), nested);
  // The inner PConj survives as the second member, so mapping keeps the nesting instead of
  // flattening it into three members.
  const auto* c = as<PConj>(mapped);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->members.size(), 2u);
  EXPECT_TRUE(is<PConj>(c->members[1]));

  // an answer replaces the node and is not walked further
  map_pf_fn stop_at_eq = [](const pure_form& pf) -> std::optional<pure_form> {
    if (is<BinRel>(pf)) return mk_true(np());
    return std::nullopt;
  };
  // Worked case: the outer x=y is a BinRel and becomes true; the inner PConj is not, so it is
  // walked and its y=z also becomes true. prime_vars never sees either relation, and the output
  // prints as "true & true".
  EXPECT_EQ(pr_pf(map_p(stop_at_eq, prime_vars(), nested)), "true & true");
}

TEST(TraverseTest, MapOfHeapKeepsListOrder) {
  var a = nv("a"), b = nv("b"), z = nv("z");
  heap_form hf = mk_hform({pto(b, {}), pto(a, {})}, {});
  // mk_hform was given b before a, yet a prints first; pinning this order here makes the next
  // check meaningful.
  ASSERT_EQ(pr_hf(hf), "a->node{} * b->node{}");
  map_df_fn reroot = [&](const data_form& df) -> std::optional<data_form> {
    // The match is on the printed root, so only the atom rooted at a is replaced.
    if (pr_e(df->root) == "a") return mk_data_form(ev(z), "node", {});
    return std::nullopt;
  };
  // z takes a's place at the front even though z would sort after b, so map_h keeps list positions
  // rather than re-sorting.
  EXPECT_EQ(pr_hf(map_h(nullptr, nullptr, reroot, nullptr, hf)), "z->node{} * b->node{}");
}

TEST(TraverseTest, MapOrderVisitsRightOperandFirst) {
  var x = iv("x"), y = iv("y");
  std::vector<std::string> seen;
  map_e_fn record = [&](const exp& e) -> std::optional<exp> {
    if (is<Var>(e)) seen.push_back(pr_e(e));
    return std::nullopt;
  };
  // For x<y, map_p hands the callback y before x, while iter_p below sees x before y; code that
  // depends on visit order must pick the walker accordingly.
  map_p(nullptr, record, rel(bin_rel::Lt, ev(x), ev(y)));
  EXPECT_EQ(seen, (std::vector<std::string>{"y", "x"}));
  seen.clear();
  iter_p(
      nullptr,
      [&](const exp& e) {
        if (is<Var>(e)) seen.push_back(pr_e(e));
        // With false returned for every node, both operands are still visited.
        return false;
      },
      rel(bin_rel::Lt, ev(x), ev(y)));
  EXPECT_EQ(seen, (std::vector<std::string>{"x", "y"}));
}

TEST(TraverseTest, FoldVisitsBodiesButNotBinders) {
  var x = iv("x"), y = iv("y");
  // exists x. x = y + 1
  exp y1 = mk_bin_op(bin_op::Add, ev(y), mk_iconst(1));
  pure_form pf = raw_pf(PExists{{x}, rel(bin_rel::Eq, ev(x), y1), np()});
  // The binder list {x} of the PExists is not passed to the var callback: x is reported once, from
  // the body, then y; the constant 1 contributes nothing.
  auto names = fold_p<std::vector<std::string>>(
      nullptr, nullptr,
      [](const std::vector<std::string>& acc,
         const var& v) -> std::optional<std::vector<std::string>> {
        auto r = acc;
        r.push_back(v.name);
        return r;
      },
      {}, pf);
  EXPECT_EQ(names, (std::vector<std::string>{"x", "y"}));
  // Only the occurrence in the body counts, not the binder.
  EXPECT_EQ(count_var_occurrence_pf(pf, x), 1);
  // y is looked up with a bool type yet still counted once, so the count does not depend on the
  // variable's type.
  EXPECT_EQ(count_var_occurrence_pf(pf, mk_var("y", globals::typ_bool())), 1);

  var a = nv("a");
  heap_form hf = mk_hform({pto(a, {ev(a)})}, {ls(ev(a), mk_null(np()))});
  // a occurs as the root of the data atom, as its field and as the first argument of ls: three
  // occurrences; null adds none.
  EXPECT_EQ(count_var_occurrence_hf(hf, a), 3);
}

TEST(TraverseTest, ChangeOriginReachesEveryAtom) {
  var a = nv("a"), b = nv("b");
  formula f =
      raw_f(FExists{{b}, mk_fheap(mk_hform({pto(a, {ev(b)})}, {ls(ev(b), mk_null(np()))})), np()});
  // change_origin must reach the atoms beneath the FExists; the second loop shows f itself still
  // reports HorgInput afterwards.
  formula g = change_origin(heap_org::HorgHypo, f);
  for (const auto& ha : collect_hatom(g)) EXPECT_EQ(get_origin_hatom(ha), heap_org::HorgHypo);
  for (const auto& ha : collect_hatom(f)) EXPECT_EQ(get_origin_hatom(ha), heap_org::HorgInput);
}

TEST(TraverseTest, PureCollectors) {
  var x = iv("x"), y = iv("y");
  pure_form a = rel(bin_rel::Eq, ev(x), ev(y));
  pure_form b = rel(bin_rel::Lt, ev(x), ev(y));
  pure_form c = mk_prel(mk_rform("P", {ev(x)}));
  pure_form nested = raw_pf(PConj{{a, raw_pf(PConj{{b, c}, np()})}, np()});
  // Nested conjunctions are flattened into one list in left-to-right order.
  EXPECT_EQ(texts(collect_pure_conjuncts_pf(nested)),
            (std::vector<std::string>{"x=y", "x<y", "P(x)"}));
  // A one-member disjunction is looked through, whereas a disjunction with two members is returned
  // whole as a single conjunct.
  pure_form single_disj = raw_pf(PDisj{{raw_pf(PConj{{a, b}, np()})}, np()});
  EXPECT_EQ(texts(collect_pure_conjuncts_pf(single_disj)),
            (std::vector<std::string>{"x=y", "x<y"}));
  pure_form disj = raw_pf(PDisj{{a, b}, np()});
  EXPECT_EQ(texts(collect_pure_conjuncts_pf(disj)), (std::vector<std::string>{"x=y | x<y"}));

  pure_form deep = raw_pf(PConj{
      {raw_pf(PNeg{a, np()}), raw_pf(PExists{{x}, raw_pf(PDisj{{b, c}, np()}), np()})}, np()});
  // Atoms are collected through negation, exists and disjunction alike, and the relation instance
  // P(x) counts as an atom.
  EXPECT_EQ(texts(collect_pure_atom_pf(deep)), (std::vector<std::string>{"x=y", "x<y", "P(x)"}));
  auto rfs = collect_rform_pf(deep);
  ASSERT_EQ(rfs.size(), 1u);
  EXPECT_EQ(rfs[0].name, "P");
}

TEST(TraverseTest, FormulaCollectorsLookThroughQuantifiersExceptConjuncts) {
  var a = nv("a"), u = nv("u");
  formula body = mk_fbase(mk_hform({pto(a, {ev(u)})}, {ls(ev(u), mk_null(np()))}),
                          rel(bin_rel::Ne, ev(a), mk_null(np())));
  formula f = raw_f(FExists{{u}, body, np()});
  // Under the FExists no conjuncts are returned, although the body alone yields a!=null; view and
  // heap-atom collectors do look through the quantifier.
  EXPECT_TRUE(collect_pure_conjuncts(f).empty());
  EXPECT_EQ(collect_pure_conjuncts(body).size(), 1u);
  ASSERT_EQ(collect_view_form(f).size(), 1u);
  EXPECT_EQ(texts(collect_hatom(f)), (std::vector<std::string>{"a->node{u}", "ls(u,null)"}));
}

TEST(TraverseTest, HeapCollectorsWalkStarsLeftFirstAndStopOnWand) {
  var a = nv("a"), b = nv("b");
  heap_form left = mk_hform({}, {ls(ev(b), mk_null(np()))});
  heap_form right = mk_hform({pto(a, {ev(b)})}, {});
  heap_form star = raw_hf(HStar{left, right, np()});
  // Within one hform data atoms print first, but across a star the left operand's atoms come
  // first, so ls(b,null) leads here.
  EXPECT_EQ(texts(collect_hatom_hf(star)), (std::vector<std::string>{"ls(b,null)", "a->node{b}"}));

  heap_form wand = raw_hf(HWand{left, right, np()});
  struct Case {
    const char* msg;
    std::function<void()> run;
  };
  std::vector<Case> cases = {
      {"collect_view_form_hf: handle Wand later", [&] { collect_view_form_hf(wand); }},
      {"collect_data_form_hf: handle Wand later", [&] { collect_data_form_hf(wand); }},
      {"collect_hatom_hf: handle Wand later", [&] { collect_hatom_hf(wand); }},
  };
  for (const auto& c : cases) {
    try {
      c.run();
      ADD_FAILURE() << "no error for " << c.msg;
    } catch (const globals::FatalError& e) {
      // Each collector fails on a wand with a message naming itself.
      EXPECT_EQ(e.message(), c.msg);
    }
  }
}

TEST(TraverseTest, TypeCollectorsDeduplicate) {
  var a = nv("a"), n = iv("n");
  data_form df = pto(a, {ev(a), ev(n), mk_null(np())});
  // a appears twice and is counted once, so the three types are a's data type, n's int and the
  // type of null.
  auto ts = collect_typ_df(df);
  ASSERT_EQ(ts.size(), 3u);
  pure_form pf = rel(bin_rel::Lt, ev(n), mk_bin_op(bin_op::Add, ev(n), mk_iconst(1)));
  auto pts = collect_typ_pf(pf);
  // n, n+1 and the constant 1 all give int, deduplicated to one entry.
  ASSERT_EQ(pts.size(), 1u);
  EXPECT_EQ(pts[0].kind, globals::typ_kind::Int);
}

TEST(TraverseTest, ExtractionKeepsOrDropsQuantifiers) {
  var x = nv("x"), y = nv("y");
  formula f = raw_f(FExists{{x}, mk_fheap(mk_hform_df(pto(x, {mk_null(np())}))), np()});
  // extract_hf drops the existential around the heap part.
  EXPECT_EQ(pr_hf(extract_hf(f)), "x->node{null}");

  formula g = raw_f(FExists{{x}, mk_fpure(rel(bin_rel::Eq, ev(x), ev(y))), np()});
  // extract_pf keeps the quantifier around the pure part.
  EXPECT_EQ(pr_pf(extract_pf(g)), "(exists x. x=y)");
}

TEST(TraverseTest, UniversalLayersStayUniversal) {
  var x = nv("x"), y = nv("y"), z = iv("z");
  formula base = mk_fbase(mk_hform_df(pto(x, {ev(y)})), rel(bin_rel::Lt, ev(z), mk_iconst(3)));
  formula f = raw_f(FForall{{z}, raw_f(FExists{{y}, base, np()}), np()});
  // Quantifier groups come outer-first, followed by the heap and pure parts of the innermost body.
  auto [groups, hf, pf] = extract_components_f(f);
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_TRUE(is<QForall>(groups[0]));
  EXPECT_TRUE(is<QExists>(groups[1]));
  // vars_of_qvars concatenates group variables in group order, forall z before exists y.
  EXPECT_EQ(pr_vs(vars_of_qvars(groups)), "[z, y]");
  EXPECT_EQ(pr_vs(get_exists_vars(groups)), "[y]");
  EXPECT_EQ(pr_vs(get_forall_vars(groups)), "[z]");

  formula injected = mk_hstar_inject_pf(f, rel(bin_rel::Ne, ev(x), mk_null(np())));
  EXPECT_TRUE(is<FForall>(injected));
  // The new conjunct is placed inside both quantifier layers, after the existing z<3, and the
  // outer node stays universal.
  EXPECT_EQ(pr_f(injected), "(forall z. (exists y. x->node{y} & z<3 & x!=null))");

  // Removing y empties the existential group, which then disappears, leaving only the forall
  // group.
  auto left = diff_qvs(groups, {y});
  ASSERT_EQ(left.size(), 1u);
  EXPECT_TRUE(is<QForall>(left[0]));
}

TEST(TraverseTest, ExtractRformKeepsOnlyRelationInstances) {
  var x = iv("x");
  formula f =
      mk_fpure(mk_pconj({mk_prel(mk_rform("P", {ev(x)})), rel(bin_rel::Lt, ev(x), mk_iconst(0)),
                         mk_prel(mk_rform("Q", {ev(x)}))}));
  // Only the P and Q instances are kept, in their original order; x<0 is dropped and the heap part
  // prints as emp.
  EXPECT_EQ(pr_f(extract_rform(f)), "emp & P(x) & Q(x)");
}

TEST(TraverseTest, PairwiseEqualities) {
  var a = iv("a"), b = iv("b"), c = iv("c"), d = iv("d"), x = iv("x"), y = iv("y"), z = iv("z");
  // Expressions are paired by position; two empty lists give true, and unequal lengths are fatal
  // with a message naming mk_eq_exp.
  EXPECT_EQ(pr_pf(mk_eq_el({ev(a), ev(b)}, {ev(c), ev(d)})), "a=c & b=d");
  EXPECT_EQ(pr_pf(mk_eq_el({}, {})), "true");
  try {
    mk_eq_el({ev(a)}, {});
    FAIL() << "expected a fatal error";
  } catch (const globals::FatalError& e) {
    EXPECT_EQ(e.message(), "mk_eq_exp: two exp list of different size");
  }
  // The pair x, x yields no equation, so only y=z remains.
  EXPECT_EQ(pr_pf(mk_eq_vl({x, y}, {x, z})), "y=z");
  try {
    mk_eq_vl({x}, {x, y});
    FAIL() << "expected a fatal error";
  } catch (const globals::FatalError& e) {
    EXPECT_EQ(e.message(), "mk_eq_vl: two var list of different size");
  }
}

}  // namespace
