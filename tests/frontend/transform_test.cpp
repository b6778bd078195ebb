// Translation of typed input programs into the core language, and the whole
// front end over the benchmark corpus.
#include "frontend/transform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/cast/printers.h"
#include "core/errors.h"
#include "core/globals.h"
#include "frontend/iast_normalize.h"
#include "frontend/syntax/parser.h"
#include "frontend/typeinfer.h"

namespace {

namespace fs = std::filesystem;

// The front end up to the core program, identifiers numbered from 1.
cast::program core(const std::string& text) {
  globals::names().vars = 0;
  globals::entail_id_counter = 0;
  iast::program p = parser::parse_program("t.ss", text, [](const std::string&) {});
  return transform::trans_prog(typeinfer::infer_type_program(iast::normalize_prog(p)));
}

std::string fatal_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const globals::FatalError& e) {
    return e.message();
  }
  return "";
}

const std::string kNode = "data node { node next; };\n";

// The formula of the single "checksat F;" command, printed.
std::string sat(const std::string& f) {
  cast::program p = core(kNode + "checksat " + f + ";");
  return cast::pr_formula(std::get<cast::CheckSat>(p.prog_commands.at(0)).f);
}

TEST(Translate, SymbolicHeapShapes) {
  struct row {
    std::string in, out;
  };
  const std::vector<row> rows = {
      {"x -> node{y} & y = null", "x->node{y} & y=null"},
      {"emp & x = 1 & y = 2", "emp & x=1 & y=2"},
      {"x > y", "emp & y<x"},
      {"x >= 1", "emp & 1<=x"},
      {"x < 1 | !(x = 2)", "emp & x<1 | x!=2"},
      {"x -> node{y} * y -> node{x}", "x->node{y} * y->node{x}"},
      {"(exists u. (exists w. a -> node{u} * u -> node{w}))",
       "(exists u,w. a->node{u} * u->node{w})"},
      {"(forall u. (forall w. u = w))", "emp & (forall u,w. u=w)"},
      // a bound variable that does not occur is dropped by the builders
      {"(exists u. x -> node{y})", "x->node{y}"},
      {"x -> node{y} --* y -> node{x}", "(x->node{y}) --* (y->node{x})"},
      // merging one kind into a quantifier below keeps an unused outer variable
      {"(exists u. (exists w. x -> node{w}))", "(exists u,w. x->node{w})"},
      // runs of one kind merge, a change of kind starts a new quantifier
      {"(exists a. (forall b. (exists c. (exists d. a = c & b = d))))",
       "emp & (exists a. (forall b. (exists c,d. a=c & b=d)))"},
  };
  for (const auto& r : rows) EXPECT_EQ(sat(r.in), r.out) << r.in;
}

TEST(Translate, LongChainsOfAnonymousVariables) {
  // Every "_" gets its own quantifier in the input tree; many thousands of
  // them must end in a core formula, not in a stack overflow.
  const int n = 10000;
  std::string fields, values, vars;
  for (int i = 1; i <= n; ++i) {
    fields += "int f" + std::to_string(i) + "; ";
    values += std::string(i > 1 ? "," : "") + "_";
    vars += std::string(i > 1 ? "," : "") + "anon_" + std::to_string(i);
  }
  cast::program p =
      core("data big { " + fields + "};\ncheckentail x -> big{" + values + "} |- emp;");
  const auto& e = std::get<cast::CheckEntail>(p.prog_commands.at(0)).ent;
  EXPECT_EQ(cast::pr_formula(e.ent_lhs), "(exists " + vars + ". x->big{" + vars + "})");
}

TEST(Translate, ShapesThatAreNotSymbolicHeaps) {
  const std::string not_sh = "trans_form_aux: not a symbolic-heap formula: ";
  struct row {
    std::string in, err;
  };
  // the input printer shows a one-field atom of a "node..." type as root->value
  const std::vector<row> rows = {
      {"y = null & x -> node{y}", not_sh + "y=null & x->y"},
      {"(exists u. x -> node{u}) & x = y", not_sh + "(exists u: x->u) & x=y"},
      {"x -> node{y} | x = y", not_sh + "x->y | x=y"},
      {"!(x -> node{y})", not_sh + "!(x->y)"},
      // the failing sub-formula is quoted, not the whole formula
      {"emp & (z = 1 | y -> node{x}) & z = 2", not_sh + "z=1 | y->x"},
      {"(x = y) * x -> node{y}", "trans_form_aux_star: not a symbolic-heap formula: x=y * x->y"},
      {"(x = y) --* emp", not_sh + "x=y --* emp"},
      {"b", "trans_form_aux: handle BVar later: b"},
  };
  for (const auto& r : rows) EXPECT_EQ(fatal_of([&] { sat(r.in); }), r.err) << r.in;
}

TEST(Translate, PredicatesAndRelations) {
  cast::program p = core(kNode +
                         "pred q(x) := x = 1 \\/ x = 2;\n"
                         "pred ls(x, y) := emp & x = y \\/ x -> node{z} * ls(z, y);\n"
                         "pred r(x) := ?;\n"
                         "pred e(x) := emp;\n"
                         "checkentail ls(a, b) & q(c) & r(a) |- e(a);");
  ASSERT_EQ(p.prog_rel_defns.size(), 2u);
  EXPECT_EQ(cast::pr_rel_defn(p.prog_rel_defns[0]), "q(x) := x=1 | x=2");
  EXPECT_EQ(cast::pr_rel_defn(p.prog_rel_defns[1]), "r(x) := Unknown");
  ASSERT_EQ(p.prog_view_defns.size(), 2u);
  const cast::view_defn& ls = p.prog_view_defns[0];
  EXPECT_EQ(ls.vd_name, "ls");
  EXPECT_EQ(p.prog_view_defns[1].vd_name, "e");
  // facts not computed yet: every case numbered -1 and marked base
  ASSERT_EQ(ls.vd_cases.size(), 2u);
  for (const auto& c : ls.vd_cases) {
    EXPECT_EQ(c.vdc_id, -1);
    EXPECT_TRUE(c.vdc_base);
  }
  EXPECT_EQ(cast::pr_formula(ls.vd_cases[1].vdc_form), "x->node{z} * ls(z,y)");
  EXPECT_TRUE(cast::is<cast::VrtNone>(ls.vd_recur_type));
  EXPECT_FALSE(ls.vd_invariant.inv_user.has_value());
  EXPECT_EQ(globals::pr_typ(ls.vd_params[0].type), "node");
  // instances of heap predicates are heap atoms, the others relation atoms
  EXPECT_EQ(cast::pr_cmd(p.prog_commands.at(0)), "CheckEntail ls(a,b) & q(c) & r(a) |- e(a)");
}

TEST(Translate, EveryCommandKindAndItsIdentifiers) {
  cast::program p = core(kNode +
                         "lemma L: x -> node{y} |- emp;\n"
                         "checkentail emp |- emp;\n"
                         "checksat emp;\n"
                         "inferentail [lhs] emp |- emp;\n"
                         "inferrels x = 1 |- x > 0, y = 2 |- true;\n"
                         "inferlemma [split convert] emp |- emp;\n"
                         "expect unknown;\n"
                         "process emp;\n"
                         "processtwo x -> node{y} /\\ emp;\n"
                         "checkentail emp |- emp;");
  const auto& cs = p.prog_commands;
  ASSERT_EQ(cs.size(), 9u);
  EXPECT_EQ(std::get<cast::CheckEntail>(cs[0]).ent.ent_id, 1);
  EXPECT_EQ(std::get<cast::CheckEntail>(cs[0]).ent.ent_mode, globals::proof_mode::ProveEntail);
  EXPECT_EQ(std::get<cast::CheckSat>(cs[1]).solver, globals::sat_solver::SatSolverAppox);
  EXPECT_EQ(std::get<cast::InferEntail>(cs[2]).ent.ent_id, 2);
  EXPECT_EQ(std::get<cast::InferEntail>(cs[2]).ent.ent_mode, globals::proof_mode::InferLhs);
  // two entailments of a relation-inference command draw four identifiers:
  // each translated entailment, then its pure entailment
  const auto& rels = std::get<cast::InferRels>(cs[3]);
  ASSERT_EQ(rels.pents.size(), 2u);
  EXPECT_EQ(rels.pents[0].pent_id, 4);
  EXPECT_EQ(rels.pents[1].pent_id, 6);
  EXPECT_EQ(cast::pr_pure_entail(rels.pents[0]), "x=1 |- 0<x");
  const auto& lm = std::get<cast::InferLemma>(cs[4]);
  EXPECT_EQ(lm.ent.ent_id, 7);
  EXPECT_EQ(lm.kinds, (std::vector<globals::lemma_typ>{globals::lemma_typ::LemmaSplit,
                                                       globals::lemma_typ::LemmaConvert}));
  EXPECT_EQ(cast::pr_result(std::get<cast::Expect>(cs[5]).res), "MvlUnkn");
  EXPECT_TRUE(cast::is<cast::Process>(cs[6]));
  EXPECT_EQ(cast::pr_cmd(cs[7]), "ProcessTwo x->node{y} ~|~ emp");
  // lemmas are translated after the commands and draw no identifier
  EXPECT_EQ(std::get<cast::CheckEntail>(cs[8]).ent.ent_id, 8);
  ASSERT_EQ(p.prog_lemmas.size(), 1u);
  EXPECT_EQ(p.prog_lemmas[0].lm_origin, cast::lemma_origin::Input);
  EXPECT_FALSE(p.prog_lemmas[0].lm_unsafe);
  EXPECT_EQ(globals::entail_id_counter, 8);
}

TEST(Translate, InferRelsRefusesHeapParts) {
  EXPECT_EQ(fatal_of([] { core(kNode + "inferrels emp |- x -> node{y};"); }),
            "inferrels: expect pure entailments:  emp |- x->node{y}");
}

TEST(FrontEnd, EveryCorpusProgramIsTranslated) {
  const fs::path dir = fs::path(TALVENOR_SOURCE_DIR) / ".." / "shared" / "corpus";
  if (!fs::is_directory(dir)) GTEST_SKIP() << "no corpus at " << dir;
  size_t n = 0;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (!e.is_regular_file() || e.path().extension() != ".ss") continue;
    ++n;
    try {
      iast::program p = parser::parse_file(e.path().string(), [](const std::string&) {});
      cast::program c =
          transform::trans_prog(typeinfer::infer_type_program(iast::normalize_prog(p)));
      EXPECT_EQ(c.prog_name, e.path().string());
      EXPECT_EQ(c.prog_commands.size(), p.prog_commands.size()) << e.path();
      EXPECT_EQ(c.prog_view_defns.size() + c.prog_rel_defns.size(), p.prog_pred_defns.size())
          << e.path();
    } catch (const globals::SystemError& x) {
      ADD_FAILURE() << e.path() << ": " << x.message();
    }
  }
  EXPECT_GT(n, 0u);
}

}  // namespace
