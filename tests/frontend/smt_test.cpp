// The SMT-LIB writer: the text of every construct, the file layout, the
// refused constructs, and what an export does to the target file.
#include "frontend/smt.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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

// data node { node next; int val; }, ls(x, y) := x = y & emp \/ exists u.
// x -> node{u} * ls(u, y), and one entailment check followed by an Expect.
program list_program() {
  program prog = mk_program("list.ss");
  prog.prog_data_defns.push_back(
      data_defn{"node", {{globals::typ_data("node"), "next"}, {globals::typ_int(), "val"}}, {}});
  var x = vp("x"), y = vp("y"), u = vp("u");
  view_defn ls;
  ls.vd_name = "ls";
  ls.vd_params = {x, y};
  // The cases are numbered 1 and 2, and only the base case carries true as its flag. The recursive
  // case wraps its heap and the trivial pure part T() in an existential over u.
  ls.vd_cases = {{1, base(emp(), rel(bin_rel::Eq, E(x), E(y))), true},
                 {2,
                  node<formula_node>(FExists{
                      {u}, base(atoms({pto(x, {E(u)})}, {inst("ls", {E(u), E(y)})}), T()), {}}),
                  false}};
  prog.prog_view_defns.push_back(ls);
  var a = vp("a");
  prog.prog_commands.push_back(CheckEntail{
      mk_entailment(base(atoms({}, {inst("ls", {E(a), mk_null({})})}), T()), base(emp(), T()))});
  prog.prog_commands.push_back(Expect{MvlResult{globals::mvl::MvlTrue}});
  return prog;
}

// Exact output of dump_prog(list_program()): the data section, the predicate section and one check
// block, separated by blank lines, with nothing added for the Expect. Binders are written ?x while
// their uses are a bare x. The double space in (ssep  (ls a null)) comes from the empty points-to
// list written before the predicate list.
const std::string list_text =
    ";; singleton heap \n\n(declare-sort node 0)\n\n"
    "(declare-fun next () (Field node node))\n(declare-fun val () (Field node int))\n"
    "\n\n"
    ";; heap predicates \n\n(define-fun ls((?x node) (?y node)) Space\n  (tospace \n    (or\n"
    "      (and (tobool emp) (= x y))\n"
    "      (exists ((?u node)) (and (tobool (ssep (pto x (ref u)) (ls u y))) true))\n)))"
    "\n\n"
    ";; check entailment\n\n(push 1)\n\n(assert (tobool (and (tobool (ssep  (ls a null))) true)))"
    "\n\n(assert (not (tobool (and (tobool emp) true))))\n\n(check-sat)\n\n(pop 1)";

// A linear term prints as (+, each term, the constant, then ). A coefficient of 1 prints the bare
// variable and any other coefficient prints (* c v). A zero constant is dropped together with its
// space. So {{3,x}} with -4 gives (+ (* 3 x) -4), and no terms with 5 gives (+ , the empty term
// list, a space, then 5).
TEST(SmtExport, Expressions) {
  var x = vi("x"), y = vi("y");
  struct Case {
    exp e;
    std::string text;
  } cases[] = {
      {mk_null({}), "null"},
      {E(x), "x"},
      {C(-7), "-7"},
      {LT({}, 5), "(+  5)"},
      {LT({}, 0), "(+ )"},
      {LT({{1, x}, {-2, y}}, 0), "(+ x (* -2 y))"},
      {LT({{3, x}}, -4), "(+ (* 3 x) -4)"},
      {node<exp_node>(Func{func::Max, {E(x), C(1)}, {}}), "(max x 1)"},
      {node<exp_node>(Func{func::Abs, {E(y)}, {}}), "(abs y)"},
      {node<exp_node>(BinOp{bin_op::Div, E(x), C(2), {}}), "(/ x 2)"},
      {node<exp_node>(BinOp{bin_op::Mul, E(x), E(y), {}}), "(* x y)"},
  };
  for (const auto& c : cases) EXPECT_EQ(smt::dump_exp(c.e), c.text);
}

// Inequality prints as != and a named relation prints in call form, R(x y). Quantifier binders
// take the ? prefix and their type, int here since vi makes int variables.
TEST(SmtExport, PureFormulas) {
  var x = vi("x"), y = vi("y"), n = vi("n");
  struct Case {
    pure_form p;
    std::string text;
  } cases[] = {
      {T(), "true"},
      {node<pure_form_node>(BConst{false, {}}), "false"},
      {rel(bin_rel::Lt, E(x), E(y)), "(< x y)"},
      {rel(bin_rel::Le, E(x), C(0)), "(<= x 0)"},
      {rel(bin_rel::Gt, E(x), E(y)), "(> x y)"},
      {rel(bin_rel::Ge, E(x), E(y)), "(>= x y)"},
      {rel(bin_rel::Ne, E(x), mk_null({})), "(!= x null)"},
      {mk_prel(mk_rform("R", {E(x), E(y)})), "R(x y)"},
      {node<pure_form_node>(PNeg{rel(bin_rel::Eq, E(x), E(y)), {}}), "(not (= x y))"},
      {node<pure_form_node>(PConj{{T(), rel(bin_rel::Eq, E(x), E(y))}, {}}), "(and true (= x y))"},
      {node<pure_form_node>(PDisj{{T(), T()}, {}}), "(or true true)"},
      {node<pure_form_node>(PForall{{n, x}, rel(bin_rel::Lt, E(n), E(x)), {}}),
       "(forall ((?n int) (?x int)) (< n x))"},
      {node<pure_form_node>(PExists{{n}, rel(bin_rel::Eq, E(n), C(1)), {}}),
       "(exists ((?n int)) (= n 1))"},
  };
  for (const auto& c : cases) EXPECT_EQ(smt::dump_pf(c.p), c.text);
}

// A heap of atoms prints as (ssep, the points-to atoms joined by spaces, one space, the predicate
// instances, then ). With both lists empty this leaves (ssep  ). A points-to with several values
// lists them all after ref, as in (ref y 1).
TEST(SmtExport, HeapAtomsAndFormulas) {
  var x = vp("x"), y = vp("y");
  EXPECT_EQ(smt::dump_hf(emp()), "emp");
  EXPECT_EQ(smt::dump_hf(atoms({pto(x, {E(y)})}, {})), "(ssep (pto x (ref y)) )");
  EXPECT_EQ(smt::dump_hf(atoms({}, {})), "(ssep  )");
  EXPECT_EQ(smt::dump_hf(atoms({pto(x, {E(y), C(1)})}, {inst("P", {})})),
            "(ssep (pto x (ref y 1)) (P ))");
  heap_form star = node<heap_form_node>(HStar{atoms({}, {inst("P", {E(x)})}), emp(), {}});
  EXPECT_EQ(smt::dump_hf(star), "(ssep (ssep  (P x)) emp)");
  EXPECT_EQ(smt::dump_f(node<formula_node>(
                FForall{{vi("k")}, base(emp(), rel(bin_rel::Eq, E(vi("k")), C(0))), {}})),
            "(forall ((?k int)) (and (tobool emp) (= k 0)))");
  // A magic wand has no SMT form, so dumping any formula that contains one is refused with the
  // message below.
  heap_form wand = node<heap_form_node>(HWand{emp(), emp(), {}});
  EXPECT_EQ(fatal_text([&] { smt::dump_f(base(wand, T())); }),
            "smt: dump_hf: handle HWand later: ");
}

// A data definition with no fields still writes its header and sort declaration, followed by three
// line breaks.
TEST(SmtExport, Definitions) {
  EXPECT_EQ(smt::dump_ddefn(data_defn{"cell", {}, {}}),
            ";; singleton heap \n\n(declare-sort cell 0)\n\n\n");
  EXPECT_EQ(smt::dump_typ(globals::typ_bool()), "bool");
  // Types with no SMT counterpart print their own names: TUnk for an unknown type and TVar_3 for
  // type variable 3.
  EXPECT_EQ(smt::dump_typ(globals::typ_unk()), "TUnk");
  EXPECT_EQ(smt::dump_typ(globals::typ_void()), "void");
  EXPECT_EQ(smt::dump_typ(globals::typ_null()), "null");
  EXPECT_EQ(smt::dump_typ(globals::typ_tvar(3)), "TVar_3");
}

TEST(SmtExport, WholeProgramSkipsCommandsWithoutForm) {
  EXPECT_EQ(smt::dump_prog(list_program()), list_text);
  // With no definitions and no commands, only the separators between the empty sections remain,
  // four line breaks in all.
  EXPECT_EQ(smt::dump_prog(mk_program("empty.ss")), "\n\n\n\n");
}

// Each entailment check gets its own push 1 / pop 1 pair, so the assertions of one check do not
// carry into the next. The blocks are joined by a blank line after the empty definition sections.
TEST(SmtExport, EachCheckHasItsOwnScope) {
  program prog = mk_program("two.ss");
  for (int i = 0; i < 2; ++i)
    prog.prog_commands.push_back(CheckEntail{mk_entailment(base(emp(), T()), base(emp(), T()))});
  const std::string one =
      ";; check entailment\n\n(push 1)\n\n(assert (tobool (and (tobool emp) true)))\n\n"
      "(assert (not (tobool (and (tobool emp) true))))\n\n(check-sat)\n\n(pop 1)";
  EXPECT_EQ(smt::dump_prog(prog), "\n\n\n\n" + one + "\n\n" + one);
}

TEST(SmtExport, CommandWithoutFormIsRefusedWhenAskedFor) {
  command c = Expect{MvlResult{globals::mvl::MvlTrue}};
  // has_form tells which commands dump_prog writes. Asking dump_command for a command without a
  // form fails with a message that names the command as pr_cmd prints it.
  EXPECT_FALSE(smt::has_form(c));
  EXPECT_EQ(fatal_text([&] { smt::dump_command(c); }), "SMT: dump_command: handle " + pr_cmd(c));
}

class SmtFileTest : public export_fixture::FileTest {};

// Blanks around the file name are trimmed. The file receives the dumped text plus one final line
// break, and a second export replaces the earlier content.
TEST_F(SmtFileTest, WritesTextAndLineBreakWithBlanksAroundNameIgnored) {
  const std::string path = dir + "/out.smt2";
  smt::export_prog(list_program(), "  " + path + " ");
  EXPECT_EQ(testsupport::read_file(path), list_text + "\n");
  smt::export_prog(mk_program("empty.ss"), path);
  EXPECT_EQ(testsupport::read_file(path), "\n\n\n\n\n");
}

// A name made only of blanks and tabs counts as no name at all.
TEST_F(SmtFileTest, NoFileName) {
  EXPECT_EQ(fatal_text([] { smt::export_prog(mk_program("p.ss"), " \t"); }),
            "SMT: export_prog: output file is not specified!");
}

// A check that cannot be dumped stops the export before the target is touched: the old content
// stays and no other file appears beside it.
TEST_F(SmtFileTest, RefusalLeavesExistingFileUnchanged) {
  const std::string path = dir + "/keep.smt2";
  testsupport::write_file(path, "old content\n");
  program prog = list_program();
  prog.prog_commands.push_back(CheckEntail{
      mk_entailment(base(node<heap_form_node>(HWand{emp(), emp(), {}}), T()), base(emp(), T()))});
  EXPECT_EQ(fatal_text([&] { smt::export_prog(prog, path); }),
            "smt: dump_hf: handle HWand later: ");
  EXPECT_EQ(testsupport::read_file(path), "old content\n");
  EXPECT_EQ(testsupport::dir_entries(dir), std::vector<std::string>{"keep.smt2"});
}

// Replacing an existing file keeps its 0600 mode. A path under a missing directory and a path that
// is itself a directory both throw globals::Failure, and neither leaves anything behind in dir.
TEST_F(SmtFileTest, ReplacingKeepsPermissionsAndUnwritablePlaceFails) {
  const std::string path = dir + "/mode.smt2";
  testsupport::write_file(path, "x");
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  smt::export_prog(mk_program("e.ss"), path);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_THROW(smt::export_prog(mk_program("e.ss"), dir + "/no/such/dir/f.smt2"), globals::Failure);
  EXPECT_THROW(smt::export_prog(mk_program("e.ss"), dir), globals::Failure);
  EXPECT_EQ(testsupport::dir_entries(dir),
            std::vector<std::string>{"mode.smt2"});  // no temporary file left
}

// "-smt /dev/stdout" and the like: the text goes through the device or pipe,
// which stays what it was.
TEST_F(SmtFileTest, PipeIsWrittenInPlace) {
  const std::string path = dir + "/pipe";
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  // The read end is opened nonblocking first, so the open succeeds without a writer, and the
  // export's open for writing then finds a reader instead of blocking.
  const int rd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(rd, 0);
  smt::export_prog(mk_program("e.ss"), path);
  char buf[64] = {};
  const ssize_t n = ::read(rd, buf, sizeof buf);
  ::close(rd);
  // read may return -1 or 0, so the length is clamped at zero. The pipe receives the same text a
  // regular file would: four separators and the final line break.
  EXPECT_EQ(std::string(buf, n > 0 ? static_cast<size_t>(n) : 0), "\n\n\n\n\n");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The path is still a FIFO, so the export wrote through it rather than replacing it with a
  // regular file.
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(testsupport::dir_entries(dir), std::vector<std::string>{"pipe"});
}

}  // namespace
