// The Mirvo writer: the text of every construct, "self" in predicate
// definitions, the reserved names, the refused constructs, and what an
// export does to the target file.
#include "frontend/mirvo.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/cast/builders.h"
#include "core/cast/printers.h"
#include "core/debug.h"
#include "core/globals.h"
#include "export_fixture.h"
#include "support/test_support.h"

using namespace cast;
using namespace export_fixture;

namespace {

// Builds one data declaration with fields next and val, a two-case list predicate ls, and three
// commands with an Expect on each side of a CheckEntail, so only the middle command has Mirvo
// text.
program list_program() {
  program prog = mk_program("list.ss");
  prog.prog_data_defns.push_back(
      data_defn{"node", {{globals::typ_data("node"), "next"}, {globals::typ_int(), "val"}}, {}});
  var x = vp("x"), y = vp("y"), u = vp("u");
  // The first parameter x is the predicate's root, so in the text it becomes self and only y stays
  // in the parameter list, giving "pred ls<y>".
  prog.prog_view_defns.push_back(mk_pred(
      "ls", {x, y},
      {base(emp(), rel(bin_rel::Eq, E(x), E(y))),
       node<formula_node>(FExists{
           {u}, base(atoms({pto(x, {E(u), C(1)})}, {inst("ls", {E(u), E(y)})}), T()), {}})}));
  var a = vp("a");
  // Expect commands have no Mirvo form; dump_prog leaves them out, so list_text holds only the
  // checkentail line.
  prog.prog_commands.push_back(Expect{MvlResult{globals::mvl::MvlTrue}});
  prog.prog_commands.push_back(CheckEntail{
      mk_entailment(base(atoms({}, {inst("ls", {E(a), mk_null({})})}), T()), base(emp(), T()))});
  prog.prog_commands.push_back(Expect{MvlResult{globals::mvl::MvlTrue}});
  return prog;
}

// Fields keep their declared order, cases are joined by "\n  or", a pure part that is just true is
// left out, and blank lines separate the sections.
const std::string list_text =
    "data node{\n  node next;\n  int val;\n}."
    "\n\n"
    "pred ls<y> == emp & self = y\n  or (exists u: self::node<u, 1> * u::ls<y>)."
    "\n\n"
    "checkentail a::ls<null> |- emp.";

// len and par get the suffix _nv while parent does not. Coefficient 1 is dropped, -1 prints as a
// leading minus, and a negative constant follows as " - 4". The least int64_t prints whole, and
// Mul over Add gets no parentheses.
TEST(MirvoExport, Expressions) {
  var x = vi("x"), y = vi("y");
  const int64_t least = std::numeric_limits<int64_t>::min();
  struct Case {
    exp e;
    std::string text;
  } cases[] = {
      {mk_null({}), "null"},
      {E(vi("len")), "len_nv"},
      {E(vi("par")), "par_nv"},
      {E(vi("parent")), "parent"},
      {C(-7), "-7"},
      {LT({{2, x}, {-1, y}}, 3), "2 \\* x - y + 3"},
      {LT({{-1, x}}, 0), "-x"},
      {LT({{-3, x}, {4, y}}, -4), "-3 \\* x + 4 \\* y - 4"},
      {LT({{least, x}}, least), "-9223372036854775808 \\* x - 9223372036854775808"},
      {LT({}, 0), "0"},
      {LT({}, -5), "-5"},
      {node<exp_node>(Func{func::Min, {E(x), C(1)}, {}}), "min(x, 1)"},
      {node<exp_node>(Func{func::Max, {}, {}}), "max( )"},
      {node<exp_node>(
           BinOp{bin_op::Mul, node<exp_node>(BinOp{bin_op::Add, E(x), C(1), {}}), E(y), {}}),
       "x + 1 * y"},
  };
  for (const auto& c : cases) EXPECT_EQ(mirvo::dump_exp(c.e), c.text);
}

// Negating an atom prints it bare, while negating a conjunction, or nesting one in a disjunction,
// adds parentheses. A quantifier with no variables prints only its parenthesised body, and len is
// renamed inside the variable list too.
TEST(MirvoExport, PureFormulas) {
  var x = vi("x"), y = vi("y"), n = vi("n"), len = vi("len");
  pure_form xy = rel(bin_rel::Eq, E(x), E(y));
  pure_form lt = rel(bin_rel::Lt, E(x), C(1));
  struct Case {
    pure_form p;
    std::string text;
  } cases[] = {
      {node<pure_form_node>(BConst{false, {}}), "false"},
      {rel(bin_rel::Ne, E(x), mk_null({})), "x != null"},
      {rel(bin_rel::Ge, E(x), E(y)), "x >= y"},
      {mk_prel(mk_rform("R", {E(x), E(y)})), "R(x, y)"},
      {mk_prel(mk_rform("R", {})), "R( )"},
      {node<pure_form_node>(PNeg{xy, {}}), "! x = y"},
      {node<pure_form_node>(PNeg{conj({xy, lt}), {}}), "! (x = y & x < 1)"},
      {conj({xy, disj({lt, T()})}), "x = y & (x < 1 | true)"},
      {disj({conj({xy, lt}), T()}), "(x = y & x < 1) | true"},
      {node<pure_form_node>(PExists{{n, len}, conj({xy, lt}), {}}),
       "exists n, len_nv. (x = y & x < 1)"},
      {node<pure_form_node>(PForall{{n}, lt, {}}), "forall n. x < 1"},
      {node<pure_form_node>(PForall{{}, disj({xy, lt}), {}}), "(x = y | x < 1)"},
  };
  for (const auto& c : cases) EXPECT_EQ(mirvo::dump_pf(c.p), c.text);
}

// Data atoms print before view atoms. A view's first argument is its root, so P(x) prints as
// "x::P< >", and a compound operand of * or --* is parenthesised.
TEST(MirvoExport, HeapsAndFormulas) {
  var x = vp("x"), y = vp("y");
  heap_form px = atoms({}, {inst("P", {E(x)})});
  heap_form wand = node<heap_form_node>(HWand{px, emp(), {}});
  heap_form star = node<heap_form_node>(HStar{px, emp(), {}});
  struct Case {
    heap_form h;
    std::string text;
  } cases[] = {
      {emp(), "emp"},
      {atoms({}, {}), "emp"},
      {px, "x::P< >"},
      {atoms({pto(x, {}, "cell")}, {}), "x::cell< >"},
      {atoms({pto(x, {E(y)}), pto(y, {mk_null({})})}, {inst("Q", {E(x), E(y), C(2)})}),
       "x::node<y> * y::node<null> * x::Q<y, 2>"},
      {node<heap_form_node>(HStar{wand, px, {}}), "(x::P< > --* emp) * x::P< >"},
      {node<heap_form_node>(HWand{star, star, {}}), "(x::P< > * emp) --* (x::P< > * emp)"},
  };
  for (const auto& c : cases) EXPECT_EQ(mirvo::dump_hf(c.h), c.text);
  // A view with no arguments has no root to print, so dumping it raises a fatal error instead of
  // returning text.
  EXPECT_EQ(fatal_text([&] { mirvo::dump_hf(atoms({}, {inst("P", {})})); }),
            "mirvo: dump_vf: view has empty args");

  // A universal formula is wrapped in parentheses with a colon, and an existential with an empty
  // variable list prints only its body.
  var k = vi("k");
  formula body = base(px, rel(bin_rel::Eq, E(k), C(0)));
  EXPECT_EQ(mirvo::dump_f(body), "x::P< > & k = 0");
  EXPECT_EQ(mirvo::dump_f(base(px, T())), "x::P< >");
  EXPECT_EQ(mirvo::dump_f(node<formula_node>(FForall{{k}, body, {}})),
            "(forall k: x::P< > & k = 0)");
  EXPECT_EQ(mirvo::dump_f(node<formula_node>(FExists{{}, body, {}})), "x::P< > & k = 0");
}

// A definition whose only parameter is the root prints empty brackets, "P<>", and a data
// declaration with no fields still prints the blank line between its braces.
TEST(MirvoExport, Definitions) {
  var x = vp("x"), len = vi("len"), z = vp("z");
  EXPECT_EQ(mirvo::dump_vdefn(mk_pred("P", {x}, {base(atoms({pto(x, {})}, {}), T())})),
            "pred P<> == self::node< >.");
  EXPECT_EQ(mirvo::dump_vdefn(mk_pred("Q", {x, len, z},
                                      {base(emp(), rel(bin_rel::Eq, E(len), C(0))),
                                       base(atoms({pto(x, {E(z)})}, {}), T())})),
            "pred Q<len_nv,z> == emp & len_nv = 0\n  or self::node<z>.");
  // With no parameters there is no root to become self, so dump_vdefn refuses the definition.
  EXPECT_EQ(fatal_text([] { mirvo::dump_vdefn(mk_pred("E", {}, {})); }),
            "mirvo: dump_vdefn: not expect empty args in view");
  EXPECT_EQ(mirvo::dump_ddefn(data_defn{"cell", {}, {}}), "data cell{\n\n}.");
}

TEST(MirvoExport, WholeProgramSkipsCommandsWithoutForm) {
  EXPECT_EQ(mirvo::dump_prog(list_program()), list_text);
  // A program with no declarations or commands still prints its four line breaks.
  EXPECT_EQ(mirvo::dump_prog(mk_program("empty.ss")), "\n\n\n\n");
  command c = Expect{MvlResult{globals::mvl::MvlTrue}};
  // Dumping one formless command directly is fatal, and the message carries the command as pr_cmd
  // prints it.
  EXPECT_EQ(fatal_text([&] { mirvo::dump_command(c); }),
            "mirvo: dump_command: handle " + pr_cmd(c));
}

// Gives these file tests their own suite name while reusing the muted messages and fresh folder of
// FileTest.
class MirvoFileTest : public export_fixture::FileTest {};

TEST_F(MirvoFileTest, WritesTextAndLineBreak) {
  const std::string path = dir + "/out.slk";
  // The tab after the name is not part of the file read back, and the file holds the dumped text
  // plus one final newline.
  mirvo::export_prog(list_program(), path + "\t");
  EXPECT_EQ(testsupport::read_file(path), list_text + "\n");
}

TEST_F(MirvoFileTest, NoFileName) {
  EXPECT_EQ(fatal_text([] { mirvo::export_prog(mk_program("p.ss"), ""); }),
            "Mirvo: export_prog: output file is not specified!");
}

// A parameterless predicate makes the dump fail, and the old content surviving shows the text is
// built before the target file is written.
TEST_F(MirvoFileTest, RefusalLeavesExistingFileUnchanged) {
  const std::string path = dir + "/keep.slk";
  testsupport::write_file(path, "old content\n");
  program prog = list_program();
  prog.prog_view_defns.push_back(mk_pred("E", {}, {}));
  EXPECT_EQ(fatal_text([&] { mirvo::export_prog(prog, path); }),
            "mirvo: dump_vdefn: not expect empty args in view");
  EXPECT_EQ(testsupport::read_file(path), "old content\n");
}

}  // namespace
