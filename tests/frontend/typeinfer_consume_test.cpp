// Type inference that consumes its program: the same typed program as the
// inference that copies, with each untyped part freed once typed.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <variant>

#include "core/globals.h"
#include "frontend/iast_normalize.h"
#include "frontend/syntax/iast_print.h"
#include "frontend/syntax/parser.h"
#include "frontend/typeinfer.h"

namespace {

// Resets the variable-name and type-variable counters so that both inferences of one program
// number their fresh names identically, whichever runs first.
iast::program normalized(const std::string& text) {
  globals::names().vars = 0;
  typeinfer::tvar_counter = 0;
  return iast::normalize_prog(parser::parse_program("t.ss", text, [](const std::string&) {}));
}

// A const lvalue reaches the inference that copies, leaving p untouched.
std::string typed_by_copy(const std::string& text) {
  const iast::program p = normalized(text);
  return iast::pr_typed_program(typeinfer::infer_type_program(p));
}

// The temporary returned by normalized reaches the inference that consumes its argument.
std::string typed_by_move(const std::string& text) {
  return iast::pr_typed_program(typeinfer::infer_type_program(normalized(text)));
}

TEST(TypeInferenceConsuming, SameTypedProgramAsCopying) {
  const char* programs[] = {
      // Parameters typed from the cases; pointers, integers, a data type
      // declared after its use.
      "pred ls(x, y, n) := x = y & n = 0 \\/ (exists u. x -> cell{u, n} * ls(u, y, n - 1));\n"
      "data cell { cell next; int val; };\n"
      "checkentail ls(a, b, k) & k > 0 |- (exists c. a -> cell{c, k} * ls(c, b, k - 1));\n",
      // A bound variable shadowing a free one, in an entailment and in a lemma.
      "data node { node next; };\n"
      "pred q(x) := x = null \\/ (exists x1. x -> node{x1} * q(x1));\n"
      "lemma l1: q(x) * (exists x. x -> node{null}) |- q(x);\n"
      "checkentail x -> node{y} * (exists y. q(y)) |- (exists z. x -> node{z} * q(z));\n",
      // Every kind of command, an untyped relation and mutual predicates.
      "data node { node next; };\n"
      "pred ev(x) := x = null \\/ (exists u. x -> node{u} * od(u));\n"
      "pred od(x) := (exists u. x -> node{u} * ev(u));\n"
      "pred R(a, b) := ?;\n"
      "checksat [approx] ev(x) * od(y);\n"
      "inferrels [weak] R(a, b) & a = b |- a >= b;\n"
      "inferentail [lhs] ev(x) |- od(x);\n"
      "inferlemma [split] ev(x) |- od(x);\n"
      "process ev(a);\n"
      "processtwo ev(a) /\\ od(b);\n"
      "expect unknown;\n",
  };
  for (const char* text : programs) {
    // Shows which of the programs failed, since all three share one assertion.
    SCOPED_TRACE(text);
    EXPECT_EQ(typed_by_move(text), typed_by_copy(text));
  }
}

TEST(TypeInferenceConsuming, UntypedPartsAreFreed) {
  iast::program p = normalized(
      "data node { node next; };\n"
      "pred ls(x, y) := x = y \\/ (exists u. x -> node{u} * ls(u, y));\n"
      "checkentail ls(a, b) * b -> node{c} |- ls(a, c);\n");
  ASSERT_EQ(p.prog_commands.size(), 1u);
  ASSERT_TRUE(p.prog_pred_defns[0].pd_cases.has_value());
  // A weak_ptr observes the node without keeping it alive, so it expires once the program's last
  // owner lets it go.
  std::weak_ptr<const iast::formula_node> lhs =
      std::get<iast::CheckEntail>(p.prog_commands[0]).ent.ent_lhs;
  // Taken before the move, because p must not be read afterwards.
  std::weak_ptr<const iast::formula_node> second_case = p.prog_pred_defns[0].pd_cases->at(1);
  iast::program typed = typeinfer::infer_type_program(std::move(p));
  EXPECT_TRUE(lhs.expired());
  EXPECT_TRUE(second_case.expired());
  // The typed program still holds the predicate, so the freed untyped parts were rebuilt in typed
  // form rather than lost.
  EXPECT_NE(iast::pr_typed_program(typed).find("ls"), std::string::npos);
}

TEST(TypeInferenceConsuming, CopyingLeavesTheProgramWhole) {
  const iast::program p = normalized(
      "data node { node next; };\n"
      "checkentail a -> node{b} |- a -> node{b};\n");
  // The program is printed with its own flag set to true before inference, as a snapshot to
  // compare against.
  const std::string before = iast::pr_program(p, true);
  (void)typeinfer::infer_type_program(p);
  EXPECT_EQ(iast::pr_program(p, true), before);
}

}  // namespace
