// The Cyclist writer: primes on existential variables, the text of every
// construct, the two files beside the source, and the refused constructs.
#include "frontend/cyclist.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/cast/builders.h"
#include "core/debug.h"
#include "core/globals.h"
#include "export_fixture.h"
#include "support/test_support.h"

using namespace cast;
using namespace export_fixture;

namespace {

// Of the four commands built here, only the two CheckEntail commands appear in list_tst. The
// Expect and CheckSat commands produce no text there.
program list_program(const std::string& name) {
  program prog = mk_program(name);
  prog.prog_data_defns.push_back(data_defn{"node", {{globals::typ_data("node"), "next"}}, {}});
  var x = vp("x"), y = vp("y"), u = vp("u"), a = vp("a");
  prog.prog_view_defns.push_back(
      mk_pred("ls", {x, y},
              {base(emp(), rel(bin_rel::Eq, E(x), E(y))),
               exists({u}, base(atoms({pto(x, {E(u)})}, {inst("ls", {E(u), E(y)})}), T()))}));
  prog.prog_view_defns.push_back(
      mk_pred("one", {x}, {base(atoms({pto(x, {mk_null({})})}, {}), T())}));
  prog.prog_commands.push_back(
      CheckEntail{mk_entailment(exists({u}, base(atoms({pto(x, {E(u)})}, {}), T())),
                                base(atoms({}, {inst("ls", {E(x), mk_null({})})}), T()))});
  prog.prog_commands.push_back(Expect{MvlResult{globals::mvl::MvlTrue}});
  prog.prog_commands.push_back(CheckSat{base(emp(), T()), globals::sat_solver::SatSolverAppox});
  prog.prog_commands.push_back(CheckEntail{
      mk_entailment(base(emp(), rel(bin_rel::Eq, E(a), mk_null({}))), base(emp(), T()))});
  return prog;
}

// Entailments are separated by a blank line. The existential u prints primed as u', null prints as
// nil, and a pure-only side prints its pure part, then " * emp".
const std::string list_tst = "x->u' |- ls(x,nil)\n\na=nil * emp |- emp";
// Each predicate becomes a block of its cases joined by " |" lines, each case written as "body =>
// head". Blocks are separated by " ;" and a blank line, and the last block takes no ";".
const std::string list_defs =
    "ls {\n  x=y * emp => ls(x,y) |\n  x->u' * ls(u',y) => ls(x,y)\n} ;\n\n"
    "one {\n  x->nil => one(x)\n}";

TEST(CyclistExport, ExpressionsAndPrimes) {
  var x = vi("x"), y = vi("y");
  // The existential set is matched by name: the node-typed "y" below is primed although the set's
  // y has a different type.
  const cyclist::evars ex{vi("y")};
  struct Case {
    exp e;
    std::string text;
  } cases[] = {
      {mk_null({}), "nil"},
      {E(x), "x"},
      {E(mk_var("y", globals::typ_data("node"))), "y'"},  // same name, other type
      {C(-3), "-3"},
      {LT({{2, x}, {-1, y}}, 3), "2 \\* x - y' + 3"},
      {LT({{-1, y}}, -1), "-y' - 1"},
      {LT({}, 0), "0"},
  };
  for (const auto& c : cases) EXPECT_EQ(cyclist::dump_exp(ex, c.e), c.text);
  EXPECT_EQ(fatal_text([&] {
              cyclist::dump_exp({}, node<exp_node>(Func{func::Abs, {E(x)}, {}}));
            }),
            "cyclist: dump_exp: handle Func later");
  EXPECT_EQ(fatal_text([&] {
              cyclist::dump_exp({}, node<exp_node>(BinOp{bin_op::Div, E(x), C(2), {}}));
            }),
            "cyclist: dump_exp: handle BinOp later");
}

TEST(CyclistExport, PureFormulas) {
  var x = vi("x"), y = vi("y"), n = vi("n");
  pure_form xy = rel(bin_rel::Le, E(x), E(y));
  EXPECT_EQ(cyclist::dump_pf({}, T()), "true");
  // False has no literal of its own and is written as "true!=true".
  EXPECT_EQ(cyclist::dump_pf({}, node<pure_form_node>(BConst{false, {}})), "true!=true");
  EXPECT_EQ(cyclist::dump_pf({}, rel(bin_rel::Ne, E(x), mk_null({}))), "x!=nil");
  EXPECT_EQ(cyclist::dump_pf({}, mk_prel(mk_rform("R", {E(x), E(y)}))), "R(x,y)");
  EXPECT_EQ(
      cyclist::dump_pf({}, node<pure_form_node>(PConj{{xy, rel(bin_rel::Gt, E(n), C(0))}, {}})),
      "x<=y * n>0");
  // An existential inside a pure formula is dropped, and its variable n is primed.
  EXPECT_EQ(
      cyclist::dump_pf({}, node<pure_form_node>(PExists{{n}, rel(bin_rel::Lt, E(x), E(n)), {}})),
      "x<n'");
  struct Refusal {
    pure_form p;
    std::string msg;
  } refusals[] = {
      {node<pure_form_node>(PNeg{xy, {}}), "cyclist: dump_pf: handle PNeg later"},
      {node<pure_form_node>(PDisj{{xy, T()}, {}}), "cyclist: dump_pf: handle PDisj later"},
      {node<pure_form_node>(PForall{{n}, xy, {}}), "cyclist: dump_f: not support forall"},
  };
  for (const auto& r : refusals) EXPECT_EQ(fatal_text([&] { cyclist::dump_pf({}, r.p); }), r.msg);
}

TEST(CyclistExport, HeapsAndFormulas) {
  var x = vp("x"), y = vp("y"), u = vp("u");
  heap_form px = atoms({}, {inst("P", {E(x), E(y)})});
  EXPECT_EQ(cyclist::dump_hf({}, atoms({}, {})), "emp");
  EXPECT_EQ(cyclist::dump_hf({}, atoms({pto(x, {})}, {})), "x->");
  // A points-to with no fields prints as "x->" with nothing after the arrow. Atoms and instances
  // are joined by " * ".
  EXPECT_EQ(cyclist::dump_hf({}, atoms({pto(x, {E(y), C(1)}), pto(y, {})}, {inst("Q", {})})),
            "x->y,1 * y-> * Q()");
  EXPECT_EQ(cyclist::dump_hf({}, node<heap_form_node>(HStar{px, emp(), {}})), "P(x,y) * emp");
  EXPECT_EQ(fatal_text([&] {
              cyclist::dump_hf({}, node<heap_form_node>(HWand{px, emp(), {}}));
            }),
            "cyclist: dump_hf: not support --*");
  // Primes reach into nested quantifiers; the set starts empty at each formula.
  formula f = exists({u}, exists({y}, base(atoms({pto(x, {E(u)})}, {inst("P", {E(u), E(y)})}),
                                           rel(bin_rel::Ne, E(y), E(x)))));
  EXPECT_EQ(cyclist::dump_f({}, f), "y'!=x * x->u' * P(u',y')");
  EXPECT_EQ(fatal_text([&] {
              cyclist::dump_f({}, node<formula_node>(FForall{{u}, base(px, T()), {}}));
            }),
            "cyclist: dump_f: not support forall");
}

TEST(CyclistExport, WholeProgram) {
  program prog = list_program("list.ent");
  EXPECT_EQ(cyclist::dump_all_entails(prog), list_tst);
  EXPECT_EQ(cyclist::dump_all_vdefns(prog), list_defs);
}

// The fixture supplies dir, a scratch directory the file tests write into.
class CyclistFileTest : public export_fixture::FileTest {};

// The two file names append ".tst" and ".defs" to the program's name, so they land beside the
// source in its subdirectory. Each written file ends with an extra newline.
TEST_F(CyclistFileTest, TwoFilesBesideTheSource) {
  std::filesystem::create_directory(dir + "/sub");
  program prog = list_program(dir + "/sub/list.ent");
  EXPECT_EQ(cyclist::tst_file_name(prog), dir + "/sub/list.ent.tst");
  EXPECT_EQ(cyclist::defs_file_name(prog), dir + "/sub/list.ent.defs");
  cyclist::export_prog(prog);
  EXPECT_EQ(testsupport::read_file(dir + "/sub/list.ent.tst"), list_tst + "\n");
  EXPECT_EQ(testsupport::read_file(dir + "/sub/list.ent.defs"), list_defs + "\n");
}

// With no entailments and no predicates, both files hold just the trailing newline.
TEST_F(CyclistFileTest, OnlyExpectCommands) {
  program prog = mk_program(dir + "/e.ss");
  prog.prog_commands.push_back(Expect{MvlResult{globals::mvl::MvlTrue}});
  cyclist::export_prog(prog);
  EXPECT_EQ(testsupport::read_file(dir + "/e.ss.tst"), "\n");
  EXPECT_EQ(testsupport::read_file(dir + "/e.ss.defs"), "\n");
}

// The refused construct sits in a predicate, yet neither file is overwritten. That includes the
// .tst, whose entailments print without trouble, so the refusal stops the export before either
// file is written.
TEST_F(CyclistFileTest, RefusalLeavesBothFilesUnchanged) {
  program prog = list_program(dir + "/r.ss");
  prog.prog_view_defns.push_back(
      mk_pred("bad", {vi("n")}, {base(emp(), node<pure_form_node>(PNeg{T(), {}}))}));
  testsupport::write_file(dir + "/r.ss.tst", "old tst\n");
  testsupport::write_file(dir + "/r.ss.defs", "old defs\n");
  EXPECT_EQ(fatal_text([&] { cyclist::export_prog(prog); }), "cyclist: dump_pf: handle PNeg later");
  EXPECT_EQ(testsupport::read_file(dir + "/r.ss.tst"), "old tst\n");
  EXPECT_EQ(testsupport::read_file(dir + "/r.ss.defs"), "old defs\n");
}

}  // namespace
