// Type environment, unification and type inference of whole programs.
#include "frontend/typeinfer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "core/globals.h"
#include "frontend/iast_normalize.h"
#include "frontend/syntax/iast_print.h"
#include "frontend/syntax/parser.h"

namespace {

using globals::typ_data;
using globals::typ_int;
using globals::typ_null;
using globals::typ_tvar;
using typeinfer::type_env;

// Reads, normalises and types a program with all counters reset, so type
// variables are numbered from TVar_1.
iast::program typed(const std::string& text) {
  globals::names().vars = 0;
  typeinfer::tvar_counter = 0;
  iast::program p = parser::parse_program("t.ss", text, [](const std::string&) {});
  return typeinfer::infer_type_program(iast::normalize_prog(p));
}

std::string typed_text(const std::string& text) {
  return iast::pr_typed_program(typed(text));
}

std::string fatal_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const globals::FatalError& e) {
    return e.message();
  }
  return "";
}

std::string type_error_of(const std::string& text) {
  return fatal_of([&] { typed(text); });
}

TEST(TypeEnv, UpdatesRemoveThenAppend) {
  type_env e = typeinfer::update_type_var("x", typ_int(), typeinfer::mk_type_env());
  e = typeinfer::update_type_data(e, "cell", {{"next", typ_data("cell")}});
  e = typeinfer::update_type_var("y", typ_tvar(3), e);
  e = typeinfer::update_type_var("x", typ_tvar(3), e);
  EXPECT_EQ(typeinfer::pr_type_env(e), "cell<next:cell>, y:TVar_3, x:TVar_3");
  // a substitution rewrites every entry; the first matching pair decides
  e = typeinfer::subst_type_env({{typ_tvar(3), typ_int()}, {typ_tvar(3), typ_null()}}, e);
  EXPECT_EQ(typeinfer::pr_type_env(e), "cell<next:cell>, y:Int, x:Int");
  EXPECT_THROW(typeinfer::find_type_var(e, "cell"), typeinfer::Type_not_found);
  EXPECT_THROW(typeinfer::find_type_data(e, "x"), typeinfer::Type_not_found);
  EXPECT_THROW(typeinfer::find_type_pred(e, "cell"), typeinfer::Type_not_found);
}

TEST(TypeEnv, MergingPredicateParameters) {
  type_env e = typeinfer::merge_type_pred({}, "P", {{"a", typ_tvar(1)}, {"b", typ_int()}});
  e = typeinfer::update_type_var("u", typ_tvar(1), e);
  // old type variable bound to the new type; new type variable bound to the
  // old concrete type; two different concrete types are left alone
  type_env m = typeinfer::merge_type_pred(e, "P", {{"a", typ_data("cell")}, {"b", typ_tvar(7)}});
  EXPECT_EQ(typeinfer::pr_type_env(m), "P<a:cell, b:Int>, u:cell");
  type_env c = typeinfer::merge_type_pred(m, "P", {{"a", typ_int()}, {"b", typ_null()}});
  EXPECT_EQ(typeinfer::pr_type_env(c), "P<a:cell, b:Int>, u:cell");
  // a different number of parameters appends a second entry
  type_env d = typeinfer::merge_type_pred(m, "P", {{"a", typ_int()}});
  EXPECT_EQ(typeinfer::pr_type_env(d), "P<a:cell, b:Int>, u:cell, P<a:Int>");
}

TEST(TypeInfer, EqualityGivesOneTypeVariableAndNullBindsNothing) {
  EXPECT_EQ(typed_text("checkentail x = y |- x = y;"),
            "CheckEntail (x:TVar_1)=(y:TVar_1) |- (x:TVar_1)=(y:TVar_1)");
  EXPECT_EQ(typed_text("checksat x = null;"), "CheckSat[SatSolverAppox] (x:TVar_1)=null");
  // the same name in two commands is typed separately
  EXPECT_EQ(typed_text("data cell { cell next; };\n"
                       "checksat x -> cell{null};\n"
                       "checksat x = 1;"),
            "cell {\n  cell next;\n}\n\n"
            "CheckSat[SatSolverAppox] (x:cell)->cell{null}\n\n"
            "CheckSat[SatSolverAppox] (x:Int)=1");
}

TEST(TypeInfer, TypeErrorsOfExpressionsAndVariables) {
  const std::string cell = "data cell { cell next; };\n";
  struct row {
    std::string text, want;
  };
  const std::vector<row> rows = {
      {cell + "checksat x -> cell{y} & x = 1;",
       "type error at position 2:28-2:29: expression 1: found type Int but expect type cell"},
      {cell + "checksat x -> cell{y} & 1 = x;",
       "type error at position 2:28-2:29: expression (x:TUnk): found type cell but expect type "
       "Int"},
      // the variable is printed with the type written on that occurrence
      {cell + "checksat (exists x : int. x -> cell{null});",
       "type error at position 2:26-2:27: expression (x:TUnk): found type Int but expect type "
       "cell"},
      {cell + "checksat x -> cell{y} & x < 2;",
       "type error at position 2:24-2:25: expression (x:TUnk): found type cell but expect type "
       "Int"},
      {cell + "checksat x -> cell{1+y};",
       "type error at position 2:19-2:22: expression 1+(y:TUnk): found type Int but expect type "
       "cell"},
      {"checksat b & b = 1;",
       "type error at position 1:17-1:18: expression 1: found type Int but expect type Bool"},
      {"checksat null < 1;",
       "type error at position 1:9-1:13: expression null: found type Null but expect type Int"},
      // the values that have fields are unified before the count is checked
      {cell + "checksat x -> cell{1, y};",
       "type error at position 2:19-2:20: expression 1: found type Int but expect type cell"},
      {cell + "checksat x -> cell{y, z};",
       "type error: data formula x->cell{y,z}: incorrect arity"},
  };
  for (const auto& r : rows) EXPECT_EQ(type_error_of(r.text), r.want) << r.text;
}

TEST(TypeInfer, ShadowingQuantifierIsRefused) {
  globals::names().vars = 0;
  iast::program p = parser::parse_program("t.ss", "checksat (exists x. x = 1);", {});
  iast::formula f = std::get<iast::CheckSat>(p.prog_commands.at(0)).f;
  type_env e = typeinfer::update_type_var("x", typ_int(), {});
  EXPECT_EQ(fatal_of([&] { typeinfer::unify_type_f(f, e); }),
            "type error: shadowing variable x must be renamed");
  // renaming apart prevents it when a whole entailment is typed
  EXPECT_EQ(typed_text("checkentail x = 1 |- (exists x. x = 2);"),
            "CheckEntail (x:Int)=1 |- (exists (x_1:Int): (x_1:Int)=2)");
}

TEST(TypeInfer, PredicateParametersFromTheirCases) {
  // a predicate used before its own definition; unannotated parameters get
  // the types their cases give them; an unknown relation keeps type variables
  EXPECT_EQ(typed_text("data cell { int val; cell next; };\n"
                       "pred P(x, n) := Q(x) & n = 0 \\/ x -> cell{n, null};\n"
                       "pred Q(y) := y -> cell{1, null};\n"
                       "pred R(a, b : int) := ?;\n"
                       "checkentail P(u, k) |- R(u, k);"),
            "cell {\n  Int val;\n  cell next;\n}\n\n"
            "pred P((x:cell),(n:Int)) := Q((x:cell)) & (n:Int)=0\n"
            "  \\/ (x:cell)->cell{(n:Int),null}\n\n"
            "pred Q((y:cell)) := (y:cell)->cell{1,null}\n\n"
            "pred R((a:TVar_4),(b:Int)) := Unknown\n\n"
            "CheckEntail P((u:cell),(k:Int)) |- R((u:cell),(k:Int))");
}

// Cycles of mutually recursive predicates (twelve and four long, each
// passing its parameters on to the next): every first parameter points to a
// cell, and so does the second where a case compares it with the first.
// Typing them once took time and memory doubling with each predicate of a
// cycle.
TEST(TypeInfer, LongCyclesOfMutuallyRecursivePredicates) {
  std::string text = "data node { node next; };\n";
  for (const auto& [prefix, n] : {std::pair<std::string, int>{"p", 12}, {"q", 4}})
    for (int i = 0; i < n; ++i)
      text += "pred " + prefix + std::to_string(i) + "(x, y) := " + (i == 0 ? "x = y \\/ " : "") +
              "(exists u. x -> node{u} * " + prefix + std::to_string((i + 1) % n) + "(u, y));\n";
  text += "checkentail p0(x, y) * p0(y, z) |- q0(x, z);";
  iast::program p = typed(text);
  ASSERT_EQ(p.prog_pred_defns.size(), 16u);
  for (const auto& d : p.prog_pred_defns) {
    ASSERT_EQ(d.pd_params.size(), 2u) << d.pd_name;
    EXPECT_EQ(globals::pr_typ(d.pd_params[0].type), "node") << d.pd_name;
    if (d.pd_name == "p0" || d.pd_name == "q0") {
      EXPECT_EQ(globals::pr_typ(d.pd_params[1].type), "node") << d.pd_name;
    }
  }
}

TEST(TypeInfer, ConflictingParameterUseCaughtBySecondPass) {
  // x is a pointer in one case and an integer in the other: the merge after
  // the first pass keeps the pointer type silently, and the second pass over
  // the typed definition then meets the integer use
  EXPECT_EQ(type_error_of("data cell { cell next; };\n"
                          "pred P(x) := x -> cell{null} \\/ x = 1;"),
            "type error at position 2:36-2:37: expression 1: found type Int but expect type cell");
}

TEST(TypeInfer, DeclarationErrorsInOrderOfWork) {
  // the data definitions are checked before the predicates, the predicates
  // before the commands
  EXPECT_EQ(type_error_of("pred P(x) := x = 1;\npred P(y) := y = 2;\n"
                          "data cell { cell next; int next; };"),
            "type error: data definition cell: duplicated field: next");
  EXPECT_EQ(type_error_of("checksat Z(x);\npred P(x, x) := x = 1;"),
            "type error: pred definition P: duplicated field: x");
  EXPECT_EQ(type_error_of("checksat Z(x);"), "unify_type_hf: pred Z: type not found");
  EXPECT_EQ(type_error_of("checksat x -> foo{y};"), "type error: data foo: type not found");
}

TEST(TypeInfer, TypeVariablesNumberedAcrossPrograms) {
  globals::names().vars = 0;
  typeinfer::tvar_counter = 0;
  iast::program p = parser::parse_program("t.ss", "pred R(a) := ?;", {});
  iast::program first = typeinfer::infer_type_program(p);
  iast::program second = typeinfer::infer_type_program(p);
  EXPECT_EQ(iast::pr_typed_program(first), "pred R((a:TVar_1)) := Unknown");
  EXPECT_EQ(iast::pr_typed_program(second), "pred R((a:TVar_2)) := Unknown");
}

TEST(TypeInfer, ProcessTwoTypesTheSecondFormulaFirst) {
  EXPECT_EQ(typed_text("processtwo x = y /\\ u = v;"),
            "ProcessTwo (x:TVar_4)=(y:TVar_4) ~|~ (u:TVar_1)=(v:TVar_1)");
}

}  // namespace
