// Variables, renaming and normalisation of the input tree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors.h"
#include "core/globals.h"
#include "frontend/iast_normalize.h"
#include "frontend/pipeline.h"
#include "frontend/iast_ops.h"
#include "frontend/syntax/iast.h"
#include "frontend/syntax/iast_print.h"
#include "frontend/syntax/parser.h"

namespace {

using globals::typ_unk;

// Parses with the fresh-name counter reset, so the lexer's names for "_"
// start at anon_1.
iast::program parse(const std::string& text) {
  globals::names().vars = 0;
  return parser::parse_program("t.ss", text, [](const std::string&) {});
}

iast::formula sat_formula(const std::string& f) {
  return std::get<iast::CheckSat>(parse("checksat " + f + ";").prog_commands.at(0)).f;
}

std::string names(const std::vector<globals::var>& vs) {
  std::string r;
  for (const auto& v : vs) r += (r.empty() ? "" : ",") + v.name;
  return r;
}

iast::var var(const std::string& n) {
  return iast::mk_var(n, typ_unk());
}

TEST(InputVariables, FreeAndAllVariables) {
  iast::formula f = sat_formula("(exists x. x = y & y = z)");
  EXPECT_EQ(names(iast::fv_f(f)), "y,z");
  EXPECT_EQ(names(iast::av_f(f)), "x,y,z");
  // a name bound on the left may still be free on the right
  iast::formula g = sat_formula("(exists x. x = y) & x = 1");
  EXPECT_EQ(names(iast::fv_f(g)), "y,x");
  iast::formula h = sat_formula("a -> cell{b, a} * P(c, max(d, b+e))");
  EXPECT_EQ(names(iast::fv_f(h)), "a,b,c,d,e");
}

TEST(InputVariables, SetOperationsCompareNamesOnly) {
  std::vector<iast::var> vs = {var("a"), iast::mk_var("b", globals::typ_int()), var("a")};
  EXPECT_TRUE(iast::mem_vs(var("b"), vs));
  EXPECT_EQ(names(iast::dedup_vs(vs)), "a,b");
  EXPECT_EQ(names(iast::diff_vs(vs, {var("a")})), "b");
}

TEST(InputRenaming, QuantifierShieldsItsVariable) {
  iast::formula f = sat_formula("(forall x. x = y) & x = 1");
  iast::formula r = iast::rename_var_f({{var("x"), var("w")}}, f);
  EXPECT_EQ(iast::pr_f(r), "(forall x: x=y) & w=1");
  // the first renaming of a name wins
  EXPECT_EQ(iast::rename_var({{var("x"), var("u")}, {var("x"), var("v")}}, var("x")).name, "u");
}

TEST(InputRenaming, ShadowingVariables) {
  struct row {
    std::string lhs, rhs, want;
  };
  const std::vector<row> rows = {
      // a bound name used on the left side is renamed on the right
      {"x = 1", "(exists x. x = 2)", "x=1 |- (exists x_1: x_1=2)"},
      {"x = 1", "(exists y. y = 2)", "x=1 |- (exists y: y=2)"},
      // the second of two quantifiers over one name is renamed, the first kept
      {"(exists x. x = 1) & (exists x. x = 2)", "emp",
       "(exists x: x=1) & (exists x_1: x_1=2) |- emp"},
      // nested quantifiers over one name
      {"(exists x. (exists x. x = 1))", "emp", "(exists x: (exists x_1: x_1=1)) |- emp"},
      // names of left operands count however deep the operands nest, and a
      // name leaves with its operand: b is free again for the inner exists
      {"a = 1 & (exists b. b = 2) & (exists a. a = 3) & (exists b. b = 4)", "emp",
       "a=1 & (exists b: b=2) & (exists a_1: a_1=3) & (exists b_2: b_2=4) |- emp"},
      {"(a = 1 & b = 2) | (exists b. b = 3)", "emp", "a=1 & b=2 | (exists b_1: b_1=3) |- emp"},
      {"(a = 1 | (exists b. b = 3)) & (exists b. b = 4)", "emp",
       "a=1 | (exists b: b=3) & (exists b_1: b_1=4) |- emp"},  // printed without parentheses
  };
  for (const auto& r : rows) {
    globals::names().vars = 0;
    iast::entailment e =
        iast::mk_entailment(sat_formula(r.lhs), sat_formula(r.rhs), globals::no_pos());
    globals::names().vars = 0;
    EXPECT_EQ(iast::pr_entailment(iast::rename_shadowing_var_ent(e)), r.want) << r.lhs;
  }
}

TEST(InputRenaming, PredicateCasesRenamedApartFromParameters) {
  iast::program p = parse("pred P(x) := (exists x. x = 1) \\/ y = x \\/ (exists y. y = 2);");
  globals::names().vars = 0;
  iast::pred_defn d = iast::rename_shadowing_var_pred_defn(p.prog_pred_defns.at(0));
  EXPECT_EQ(iast::pr_pd(d),
            "pred P(x) := (exists x_1: x_1=1)\n  \\/ y=x\n  \\/ (exists y_2: y_2=2)");
  // a definition to be inferred has nothing to rename
  iast::program q = parse("pred R(x) := ?;");
  EXPECT_FALSE(iast::rename_shadowing_var_pred_defn(q.prog_pred_defns.at(0)).pd_cases);
}

TEST(InputFolds, HookStopsTheDescent) {
  iast::formula f = sat_formula("P(a) * (exists b. b -> cell{c}) & d = e+f");
  // count expressions, not descending into binary operations
  auto fhook = [](int, const iast::formula&) -> std::optional<int> { return std::nullopt; };
  auto ehook = [](int acc, const iast::exp& e) -> std::optional<int> {
    if (std::holds_alternative<iast::BinOp>(e->v)) return acc + 100;
    return std::nullopt;
  };
  auto count_vars = [&](int acc, const iast::exp& e) -> std::optional<int> {
    if (auto r = ehook(acc, e)) return r;
    return std::holds_alternative<iast::Var>(e->v) ? std::optional<int>(acc + 1) : std::nullopt;
  };
  // a, the atom's root b (the quantifier's own b is not visited), c, d, then
  // e+f as one stop
  EXPECT_EQ(iast::fold_f(std::make_pair(fhook, count_vars), 0, f), 104);
}

TEST(InputLookups, NotFoundIsCatchable) {
  iast::program p = parse("data cell { cell next; }; pred P(x) := x = 1;");
  EXPECT_EQ(iast::find_data_defn(p.prog_data_defns, "cell").dd_name, "cell");
  EXPECT_EQ(iast::find_pred_defn(p.prog_pred_defns, "P").pd_name, "P");
  EXPECT_THROW(iast::find_data_defn(p.prog_data_defns, "P"), globals::Failure);
  EXPECT_THROW(iast::find_pred_defn(p.prog_pred_defns, "cell"), globals::Failure);
}

const char* kNode = "data node { int val; node next; };\n";

std::string normalized_commands(const std::string& text) {
  iast::program p = iast::normalize_prog(parse(text));
  std::string r;
  for (const auto& c : p.prog_commands) r += iast::pr_cmd(c, true) + "\n";
  return r;
}

TEST(Normalize, NamedFieldsBecomePositional) {
  // the missing field gets a fresh anonymous variable of its declared type
  EXPECT_EQ(normalized_commands(std::string(kNode) + "checksat x -> node{next: y};"),
            "CheckSat[SatSolverAppox] (exists (anon_1:Int): "
            "(x:TUnk)->{(anon_1:Int),(y:TUnk)})\n");
  // the first of two values, undeclared fields dropped
  EXPECT_EQ(
      normalized_commands(std::string(kNode) + "checksat x -> node{val: 1, val: 2, extra: z};"),
      "CheckSat[SatSolverAppox] (exists (anon_1:node): (x:TUnk)->{1,(anon_1:node)})\n");
}

TEST(Normalize, EachSideBindsItsOwnAnonymousVariables) {
  EXPECT_EQ(
      normalized_commands(std::string(kNode) + "checkentail x -> node{_, y} |- x -> node{_, y};"),
      "CheckEntail (exists (anon_1:TUnk): (x:TUnk)->{(anon_1:TUnk),(y:TUnk)}) |- "
      "(exists (anon_2:TUnk): (x:TUnk)->{(anon_2:TUnk),(y:TUnk)})\n");
}

TEST(Normalize, UserWrittenAnonNamesStayFree) {
  // "anon_5" is the user's variable: quantifying it would change the formula.
  // The reader's names count on past every number the text ends a name in.
  EXPECT_EQ(normalized_commands(std::string(kNode) +
                                "checkentail anon_5 -> node{1, _} |- anon_5 = anon_9;"),
            "CheckEntail (exists (anon_10:TUnk): (anon_5:TUnk)->{1,(anon_10:TUnk)}) |- "
            "(anon_5:TUnk)=(anon_9:TUnk)\n");
}

// A shadowing quantifier is renamed past every name of the text: the name
// it gets is never one its check already uses (here the second check's
// right side would have been renamed to y_2, the very name it shadows).
TEST(Normalize, ShadowingRenamedPastEveryNameOfTheText) {
  const std::string text =
      "data node { node next; };\n"
      "pred list(x) := emp & x = null \\/ (exists u. x -> node{u} * list(u));\n"
      "checkentail (exists y_2. list(y_2) * y_2 -> node{y_3}) |- (exists y_2. list(y_2));\n"
      "checkentail (exists y_2. list(y_3) & y_2 = null) |- (exists y_2. list(y_2) * list(y_3));\n"
      "checkentail list(y_3) & fv_2 = null |- list(fv_2) * list(y_3);\n";
  cast::program p = pipeline::program_of_text("shadow.ss", text);
  EXPECT_EQ(p.prog_commands.size(), 3u);
}

TEST(Normalize, SystemNamesNeverCaptureTheUsersVariable) {
  // The lexer's name for "_" and the filler of an unwritten field come from
  // the counter of fresh names; when that gives a name the user wrote, the
  // system's variable takes the next free one and the user's stays free.
  struct row {
    std::string text, want;
  };
  const std::vector<row> rows = {
      {"checkentail x -> node{_, anon_1} |- emp;",
       "CheckEntail (exists (anon_2:TUnk): (x:TUnk)->{(anon_2:TUnk),(anon_1:TUnk)}) |- emp\n"},
      {"checksat x -> node{next: anon_1} & anon_2 = y;",
       "CheckSat[SatSolverAppox] (exists (anon_3:Int): (x:TUnk)->{(anon_3:Int),(anon_1:TUnk)} "
       "& (anon_2:TUnk)=(y:TUnk))\n"},
      // a quantifier the user wrote over such a name counts as well
      {"checksat (exists anon_1. x -> node{anon_1, _});",
       "CheckSat[SatSolverAppox] (exists (anon_2:TUnk): (exists (anon_1:TUnk): "
       "(x:TUnk)->{(anon_1:TUnk),(anon_2:TUnk)}))\n"},
  };
  for (const auto& r : rows) EXPECT_EQ(normalized_commands(std::string(kNode) + r.text), r.want);
}

TEST(Normalize, OrderOfFreshNames) {
  // predicate definitions first, then commands, then lemmas; the right
  // operand of a connective and the second formula of processtwo first
  std::string text = std::string(kNode) +
                     "lemma L: x -> node{next: a} |- emp;\n"
                     "processtwo x -> node{next: a} /\\ y -> node{next: b};\n"
                     "checksat x -> node{next: a} * y -> node{val: 3};\n"
                     "pred P(x) := x -> node{next: u};\n";
  iast::program p = iast::normalize_prog(parse(text));
  EXPECT_EQ(iast::pr_pd(p.prog_pred_defns.at(0)), "pred P(x) := (exists anon_1: x->{anon_1,u})");
  EXPECT_EQ(iast::pr_cmd(p.prog_commands.at(0)),
            "ProcessTwo (exists anon_3: x->{anon_3,a}) ~|~ (exists anon_2: y->{anon_2,b})");
  EXPECT_EQ(iast::pr_cmd(p.prog_commands.at(1)),
            "CheckSat[SatSolverAppox] (exists anon_5: (exists anon_4: x->{anon_5,a} * "
            "y->{3,anon_4}))");
  EXPECT_EQ(iast::pr_lemma(p.prog_lemmas.at(0)),
            "Lemma L (safe): (exists anon_6: x->{anon_6,a}) |- emp");
}

TEST(Normalize, SecondPassChangesNothing) {
  std::string text = std::string(kNode) +
                     "pred P(x) := x -> node{next: _} \\/ emp;\n"
                     "checkentail x -> node{_, y} |- x -> node{val: 2};\n";
  iast::program once = iast::normalize_prog(parse(text));
  int64_t counter = globals::names().vars;
  iast::program twice = iast::normalize_prog(once);
  EXPECT_EQ(iast::pr_program(twice, true), iast::pr_program(once, true));
  EXPECT_EQ(globals::names().vars, counter);
}

TEST(Normalize, UndeclaredDataStructureIsAnUnexpectedFailure) {
  EXPECT_THROW(iast::normalize_prog(parse("checksat x -> cell{next: y};")), globals::Failure);
}

}  // namespace
