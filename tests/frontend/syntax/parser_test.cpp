/*
 * Tests the reader of the specification language by feeding it text and checking the program it
 * builds, the printed forms of commands and formulas, the positions it records, and the messages
 * of the fatal errors it throws. Every test reads through `parse`, which names the input "t.ss"
 * and can collect warnings in a vector. Failures are observed through `error_of`, which turns a
 * thrown globals::FatalError into its message. `sat_formula` wraps one formula in a checksat
 * command, so precedence and points-to forms can be checked on a single tree. Further tests cover
 * the built-in data definitions registered per field count, the limit of 1000 nesting levels, and
 * long flat chains that must not count as nesting.
 */
#include "frontend/syntax/parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/globals.h"
#include "frontend/syntax/iast.h"
#include "frontend/syntax/iast_print.h"

namespace {

// The lambda captures `warnings` by reference, and a null pointer drops every warning, so tests
// that ignore warnings pass nothing.
iast::program parse(const std::string& text, std::vector<std::string>* warnings = nullptr) {
  return parser::parse_program("t.ss", text, [&](const std::string& w) {
    if (warnings) warnings->push_back(w);
  });
}

// The message of the fatal error that reading `text` ends with, or "" when it
// is read.
std::string error_of(const std::string& text) {
  // Only globals::FatalError is caught here. Any other exception escapes to gtest and fails the
  // test, so an empty result means the text was read without a fatal error.
  try {
    parse(text);
  } catch (const globals::FatalError& e) {
    return e.message();
  }
  return "";
}

bool is_syntax_error(const std::string& text) {
  // rfind with start 0 can only match at position 0, so this is a prefix test. It tells grammar
  // errors apart from the kind errors of WrongKindMessages, whose messages start with a lowercase
  // "syntax error: position:" and fail it.
  return error_of(text).rfind("Syntax error!\nMessage: ", 0) == 0;
}

// The formula of "checksat F;".
iast::formula sat_formula(const std::string& f) {
  iast::program p = parse("checksat " + f + ";");
  // at(0) throws on an empty command list, and std::get throws std::bad_variant_access if the
  // first command is not a CheckSat, so a misread fails loudly.
  return std::get<iast::CheckSat>(p.prog_commands.at(0)).f;
}

std::string pr(const iast::formula& f) {
  return iast::pr_formula(f);
}

TEST(Parser, ListSegmentProgram) {
  // The predicate has two cases split by \\/ and refers to itself, so it is expected to be
  // self-recursive, and its untyped parameters get TUnk.
  iast::program p = parse(
      "data node { node next; }; pred ls(x, y) := x = y & emp \\/ x -> node{z} * ls(z, y); "
      "checkentail ls(a, b) * ls(b, null) |- ls(a, null); expect valid;");
  EXPECT_EQ(p.prog_name, "t.ss");
  ASSERT_EQ(p.prog_data_defns.size(), 1u);
  EXPECT_EQ(p.prog_data_defns[0].dd_name, "node");
  ASSERT_EQ(p.prog_pred_defns.size(), 1u);
  const auto& pd = p.prog_pred_defns[0];
  ASSERT_TRUE(pd.pd_cases.has_value());
  EXPECT_EQ(pd.pd_cases->size(), 2u);
  EXPECT_EQ(pd.pd_recur_type, iast::view_recur_type::VrtSelf);
  EXPECT_EQ(pd.pd_params.size(), 2u);
  EXPECT_EQ(pd.pd_params[0].type.kind, globals::typ_kind::TUnk);
  ASSERT_EQ(p.prog_commands.size(), 2u);
  ASSERT_TRUE(std::holds_alternative<iast::CheckEntail>(p.prog_commands[0]));
  EXPECT_EQ(std::get<iast::CheckEntail>(p.prog_commands[0]).ent.ent_mode,
            globals::proof_mode::ProveEntail);
  ASSERT_TRUE(std::holds_alternative<iast::Expect>(p.prog_commands[1]));
  EXPECT_TRUE(p.prog_lemmas.empty());
  // The program's own position is the empty 0:0-0:0, not the span of its text.
  EXPECT_EQ(globals::pr_pos(p.prog_pos), "0:0-0:0");
}

// Data definitions, lemmas and commands go to separate lists, each kept in source order even when
// the kinds are interleaved as here.
TEST(Parser, EmptyFileAndItemsInSourceOrder) {
  iast::program p = parse("");
  EXPECT_TRUE(p.prog_data_defns.empty());
  EXPECT_TRUE(p.prog_pred_defns.empty());
  EXPECT_TRUE(p.prog_commands.empty());
  p = parse(
      "data a {} lemma l: emp |- emp; data b {} expect valid; lemma m: emp |- emp; expect "
      "invalid;");
  ASSERT_EQ(p.prog_data_defns.size(), 2u);
  EXPECT_EQ(p.prog_data_defns[1].dd_name, "b");
  ASSERT_EQ(p.prog_lemmas.size(), 2u);
  EXPECT_EQ(p.prog_lemmas[1].lm_name, "m");
  // The second command is the last expect, and "invalid" maps to MvlFalse.
  EXPECT_EQ(iast::pr_cmd(p.prog_commands[1]), "Expect MvlFalse");
}

TEST(Parser, BuiltinTypesBelongToTheirFile) {
  iast::program p = parse("data n2 {} checksat x -> {a, b} * y -> {c} * w -> node{} * z -> d, e;");
  // Three definitions are expected: the declared n2, then node_2 from {a, b}, which `d, e` reuses,
  // then node_1 from {c}. `node{}` adds none.
  ASSERT_EQ(p.prog_data_defns.size(), 3u);
  EXPECT_EQ(p.prog_data_defns[0].dd_name, "n2");
  // registered in reading order, once per field count, after the declared ones
  EXPECT_EQ(iast::pr_data_defn(p.prog_data_defns[1]),
            "node_2 {\n  node_2 field_2_1;\n  node_2 field_2_2;\n}");
  EXPECT_EQ(iast::pr_data_defn(p.prog_data_defns[2]), "node_1 {\n  node_1 field_1_1;\n}");
  // Built-in definitions carry the empty position because they have no text of their own.
  EXPECT_EQ(globals::pr_pos(p.prog_data_defns[2].dd_pos), "0:0-0:0");
  // a later file does not see them
  EXPECT_TRUE(parse("").prog_data_defns.empty());
  // a declared "node_2" does not stop the built-in one
  p = parse("data node_2 { int a; } checksat x -> {a, b};");
  ASSERT_EQ(p.prog_data_defns.size(), 2u);
  EXPECT_EQ(p.prog_data_defns[1].dd_pos.start.line_num, 0);
}

TEST(Parser, BuiltinRegistryHelpers) {
  std::vector<iast::data_defn> b;
  // A repeat of a field count already in the vector adds nothing, so the vector ends with node_2
  // then node_1 in call order.
  parser::update_builtin_data_defn(b, parser::mk_str_default_data(2), 2);
  parser::update_builtin_data_defn(b, parser::mk_str_default_data(2), 2);
  parser::update_builtin_data_defn(b, parser::mk_str_default_data(1), 1);
  ASSERT_EQ(b.size(), 2u);
  EXPECT_EQ(b[0].dd_name, "node_2");
  EXPECT_EQ(b[1].dd_name, "node_1");
  // With 2 and 3 this yields two fields, the first named field_3_2 and the second typed node_3. A
  // start past the end, as with 4 and 3, yields none.
  auto fields = parser::mk_data_fields({}, 2, 3, "node_3");
  ASSERT_EQ(fields.size(), 2u);
  EXPECT_EQ(fields[0].second, "field_3_2");
  EXPECT_EQ(globals::pr_typ(fields[1].first), "node_3");
  EXPECT_TRUE(parser::mk_data_fields({}, 4, 3, "node_3").empty());
}

TEST(Parser, CommandOptionsAndDefaults) {
  struct Case {
    const char* text;
    const char* printed;
  };
  // A bracketed option selects the mode. Without one, checksat defaults to SatSolverAppox,
  // inferentail to InferAll and inferrels to InferRelsWeak, while inferlemma needs its brackets
  // even when they are empty.
  const Case cases[] = {
      {"checksat x = 1;", "CheckSat[SatSolverAppox] x=1"},
      {"checksat [approx] emp;", "CheckSat[SatSolverAppox] emp"},
      {"checksat [indt] emp;", "CheckSat[SatSolverInduction] emp"},
      {"inferentail e |- f;", "InferEntail [InferAll]: e |- f"},
      {"inferentail [lhs] e |- f;", "InferEntail [InferLhs]: e |- f"},
      {"inferentail [basic] e |- f;", "InferEntail [InferBasic]: e |- f"},
      {"inferentail [rhs] e |- f;", "InferEntail [InferRhs]: e |- f"},
      {"inferentail [all] e |- f;", "InferEntail [InferAll]: e |- f"},
      {"inferrels e |- f, g |- h;", "InferRels[InferRelsWeak]\n  # e |- f\n  # g |- h"},
      {"inferrels [strong] e |- f;", "InferRels[InferRelsStrong]\n  # e |- f"},
      {"inferrels [weak] e |- f;", "InferRels[InferRelsWeak]\n  # e |- f"},
      {"inferlemma [] e |- f;", "InferLemma[]e |- f"},
      {"inferlemma [split combine] e |- f;", "InferLemma[split, combine]e |- f"},
      {"inferlemma [convert] e |- f;", "InferLemma[convert]e |- f"},
      {"expect valid;", "Expect MvlTrue"},
      {"expect true;", "Expect MvlTrue"},
      {"expect invalid;", "Expect MvlFalse"},
      {"expect false;", "Expect MvlFalse"},
      {"expect unknown;", "Expect MvlUnkn"},
      {"process x -> {y};", "Process x->y"},
      {"processtwo a /\\ b * c;", "ProcessTwo a ~|~ b * c"},
  };
  // ASSERT inside the loop stops the test at the first case that does not yield exactly one
  // command.
  for (const auto& c : cases) {
    iast::program p = parse(c.text);
    ASSERT_EQ(p.prog_commands.size(), 1u) << c.text;
    EXPECT_EQ(iast::pr_cmd(p.prog_commands[0]), c.printed) << c.text;
  }
  // entailments of checkentail, inferrels and inferlemma keep ProveEntail
  iast::program p = parse("inferrels a |- b, c |- d; inferlemma [] a |- b; checkentail a |- b;");
  for (const auto& e : std::get<iast::InferRels>(p.prog_commands[0]).ents) {
    EXPECT_EQ(e.ent_mode, globals::proof_mode::ProveEntail);
  }
  EXPECT_EQ(std::get<iast::InferLemma>(p.prog_commands[1]).ent.ent_mode,
            globals::proof_mode::ProveEntail);
  EXPECT_EQ(std::get<iast::CheckEntail>(p.prog_commands[2]).ent.ent_mode,
            globals::proof_mode::ProveEntail);
}

TEST(Parser, SyntaxErrors) {
  // Each text must fail in the grammar itself with the "Syntax error!" report, not in a later kind
  // check.
  const char* bad[] = {
      "pred p(all) := emp;",  // every keyword is reserved
      "inferlemma [split, combine] e |- f;",
      "inferlemma e |- f;",
      "checksat x -> {};",
      "checksat ! ! a;",
      "checksat - - x;",
      "checksat x -> node{y : int};",
      "checksat [foo] emp;",
      "checkentail a |- b",  // missing ";"
      "checkentail a |- b @P;",
      "checkentail a && b |- b;",
      "checkentail a == b |- b;",
      "checksat x :: y;",
      "checksat \"s\";",
      "checksat x;;",
      "checksat P(x,);",
      "expect maybe;",
      "lemma l @X: a |- b;",
      "lemma l a |- b;",
      "data d { int; }",
      "data d { int a }; data e { int a;;; }",
      "pred p := emp;",
      "pred p(x) emp;",
      "foo;",
      "checksat (exists . x = 1);",
      "checksat (exists x x = 1);",
      "checksat max x;",
      "checksat x : foo bar;",
  };
  // The thrown message is streamed with the failing text, so a case rejected the wrong way shows
  // what was reported instead.
  for (const char* text : bad) EXPECT_TRUE(is_syntax_error(text)) << text << "\n" << error_of(text);
}

TEST(Parser, AcceptedForms) {
  // Several entries mirror rejected forms: doubled `!` and `-` are accepted only with parentheses,
  // and `@S` is an accepted lemma tag where `@X` is not.
  const char* good[] = {
      "data node { int val; node next }",
      "data node { int val; node next; };",
      "data node { int val;; }",
      "data node {}",
      "data node { bool b; void v; int i; }",
      "lemma l @S: a |- b;",
      "pred p() := emp;",
      "pred p(x : int, y : node, z) := x = 1;",
      "checksat !(!a);",
      "checksat -(-x) = 1;",
      "checksat (forall x, y : int. x = y) & (exists z. z = 1);",
      "checksat abs(x) = min(x, y) + max(1, 2, 3);",
      "checksat P() * P(x : int, y);",
      "checksat x -> node{next: y, val: 1};",
      "checksat x <= y & x < y & x >= y & x > y & x != y | x = y;",
      "checksat a --* b * c;",
      "checksat x = y - z + 1 / 2 \\* 3;",
      "checksat nil = x;",
  };
  for (const char* text : good) EXPECT_EQ(error_of(text), "") << text;
}

TEST(Parser, PredicateDefinitions) {
  iast::program p = parse(
      "pred p(x) := ?; pred q(x) := x = 1 \\/ x = 2; pred r(x) := x = 1 \\/ emp; "
      "pred s(x) := !(x -> {y});");
  // `?` leaves the body unknown, giving no cases and VrtUnkn, while q's cases mention no heap and
  // give VrtNone.
  ASSERT_EQ(p.prog_pred_defns.size(), 4u);
  EXPECT_FALSE(p.prog_pred_defns[0].pd_cases.has_value());
  EXPECT_EQ(p.prog_pred_defns[0].pd_recur_type, iast::view_recur_type::VrtUnkn);
  EXPECT_EQ(p.prog_pred_defns[1].pd_recur_type, iast::view_recur_type::VrtNone);
  // r calls nothing yet is VrtSelf, because a case holding a heap atom, emp included, is enough.
  EXPECT_EQ(p.prog_pred_defns[2].pd_recur_type, iast::view_recur_type::VrtSelf);
  // heap atoms count under negations too
  EXPECT_EQ(p.prog_pred_defns[3].pd_recur_type, iast::view_recur_type::VrtSelf);
  for (const auto& pd : p.prog_pred_defns) EXPECT_FALSE(pd.pd_invariant.has_value());
  // a case that is a bare variable is a boolean variable
  p = parse("pred b(x) := x;");
  // The case list holds pointers, so the variant is reached through ->v.
  EXPECT_TRUE(std::holds_alternative<iast::BVar>((*p.prog_pred_defns[0].pd_cases)[0]->v));
  // pred position: from the name to the ";"
  p = parse("pred  p(x) :=\n emp;");
  EXPECT_EQ(globals::pr_pos(p.prog_pred_defns[0].pd_pos), "1:6-2:5");
}

TEST(Parser, Lemmas) {
  iast::program p = parse("lemma l @S: a |- b; lemma m: a |- b; lemma n @U: a |- b;");
  ASSERT_EQ(p.prog_lemmas.size(), 3u);
  // `@S` and no tag both give a safe lemma, and only `@U` sets lm_unsafe.
  EXPECT_FALSE(p.prog_lemmas[0].lm_unsafe);
  EXPECT_FALSE(p.prog_lemmas[1].lm_unsafe);
  EXPECT_TRUE(p.prog_lemmas[2].lm_unsafe);
  EXPECT_FALSE(p.prog_lemmas[2].lm_inferred);
  // The lemma span runs from the name l at column 6 to just past the ";" at column 19.
  EXPECT_EQ(globals::pr_pos(p.prog_lemmas[0].lm_pos), "1:6-1:19");
  EXPECT_EQ(iast::pr_lemma(p.prog_lemmas[2]), "Lemma n (unsafe): a |- b");
}

TEST(Parser, Precedence) {
  struct Case {
    const char* text;
    const char* printed;  // with parentheses added by `shape` below
  };
  // Shows the tree with every operator node parenthesised.
  struct Shape {
    // Only BinOp nodes get parentheses. A prefix minus is stored as a BinOp 0 - x, so it shows as
    // (0-a).
    static std::string exp(const iast::exp& e) {
      if (const auto* b = std::get_if<iast::BinOp>(&e->v)) {
        // Any operator other than Add, Sub and Mul prints as "/".
        const char* op = b->op == iast::bin_op::Add   ? "+"
                         : b->op == iast::bin_op::Sub ? "-"
                         : b->op == iast::bin_op::Mul ? "*"
                                                      : "/";
        return "(" + exp(b->left) + op + exp(b->right) + ")";
      }
      return iast::pr_exp(e);
    }
    // Connectives print spaced and parenthesised, and every relation prints in brackets with "~"
    // whatever it is, so the cases check grouping but not which relation was read. Bare names read
    // as formulas print as b:name.
    static std::string f(const iast::formula& g) {
      return std::visit(
          [&](const auto& n) -> std::string {
            using T = std::decay_t<decltype(n)>;
            if constexpr (std::is_same_v<T, iast::Conj>) {
              return "(" + f(n.left) + " & " + f(n.right) + ")";
            } else if constexpr (std::is_same_v<T, iast::Disj>) {
              return "(" + f(n.left) + " | " + f(n.right) + ")";
            } else if constexpr (std::is_same_v<T, iast::Star>) {
              return "(" + f(n.left) + " * " + f(n.right) + ")";
            } else if constexpr (std::is_same_v<T, iast::Wand>) {
              return "(" + f(n.left) + " --* " + f(n.right) + ")";
            } else if constexpr (std::is_same_v<T, iast::Neg>) {
              return "!" + f(n.f);
            } else if constexpr (std::is_same_v<T, iast::BinRel>) {
              return "[" + exp(n.left) + " ~ " + exp(n.right) + "]";
            } else if constexpr (std::is_same_v<T, iast::BVar>) {
              return "b:" + n.v.name;
            } else {
              return iast::pr_formula(g);
            }
          },
          g->v);
    }
  };
  // Plain `*` is the separating conjunction and `\\*` is multiplication, so "x = y * z" gives [x ~
  // y] * b:z. "a | b & c" groups as ((a|b)&c), and "! a * b" negates only a while "! a = b"
  // negates the whole relation.
  const Case cases[] = {
      {"x = y * z", "([x ~ y] * b:z)"},
      {"x = y \\* z", "[x ~ (y*z)]"},
      {"a - b - c = 0", "[((a-b)-c) ~ 0]"},
      {"a = b + c \\* d", "[a ~ (b+(c*d))]"},
      {"! a = b", "![a ~ b]"},
      {"! a * b", "(!b:a * b:b)"},
      {"- a \\* b = 0", "[((0-a)*b) ~ 0]"},
      {"-5 = x", "[(0-5) ~ x]"},
      {"a | b & c", "((b:a | b:b) & b:c)"},
      {"a & b | c", "((b:a & b:b) | b:c)"},
      {"a * b & c", "((b:a * b:b) & b:c)"},
      {"a --* b * c", "((b:a --* b:b) * b:c)"},
      {"(a & b) * c", "((b:a & b:b) * b:c)"},
      {"x -> {a} * y -> {b}", "(x->a * y->b)"},
  };
  for (const auto& c : cases) EXPECT_EQ(Shape::f(sat_formula(c.text)), c.printed) << c.text;
}

TEST(Parser, PointsToForms) {
  struct Case {
    const char* text;
    const char* printed;
  };
  // A brace list without a type name and a bare comma list after -> print alike as {a,b}, and
  // node{} prints as an anonymous empty record.
  const Case cases[] = {
      {"x -> {a, b}", "x->{a,b}"},
      {"x -> a, b", "x->{a,b}"},
      {"x -> node{}", "x->{}"},
      {"x -> dll{}", "x->dll{}"},
      {"x -> dll{a, b+1}", "x->dll{a,b+1}"},
      {"x -> dll{next: y, prev: z}", "x->dll{next: y,prev: z}"},
      {"x -> a+1", "x->a+1"},
  };
  for (const auto& c : cases) EXPECT_EQ(pr(sat_formula(c.text)), c.printed) << c.text;
  // Named field: value pairs give a Dataf node, whereas an empty node{} gives Data with the type
  // name kept and no arguments.
  iast::formula f = sat_formula("x -> dll{next: y}");
  ASSERT_TRUE(std::holds_alternative<iast::Dataf>(f->v));
  f = sat_formula("x -> node{}");
  ASSERT_TRUE(std::holds_alternative<iast::Data>(f->v));
  EXPECT_EQ(std::get<iast::Data>(f->v).df.name, "node");
  EXPECT_TRUE(std::get<iast::Data>(f->v).df.args.empty());
}

TEST(Parser, TypedVariablesAndBooleanVariables) {
  iast::formula f = sat_formula("P(x : int, y)");
  const auto& args = std::get<iast::Pred>(f->v).pf.args;
  ASSERT_EQ(args.size(), 2u);
  // The second argument of pr_exp turns on type annotations, and an unannotated variable shows
  // TUnk.
  EXPECT_EQ(iast::pr_exp(args[0], true), "(x:Int)");
  EXPECT_EQ(iast::pr_exp(args[1], true), "(y:TUnk)");
  EXPECT_EQ(std::get<iast::Pred>(sat_formula("P()")->v).pf.args.size(), 0u);
  // The annotation binds to x alone before the +, so the sum is (x:Int)+1.
  f = sat_formula("x : int + 1 = y");
  EXPECT_EQ(iast::pr_formula(f, true), "(x:Int)+1=(y:TUnk)");
  // A bare name on the left of |- is read as a boolean variable, not as an expression.
  iast::program p = parse("checkentail b |- b;");
  EXPECT_TRUE(std::holds_alternative<iast::BVar>(
      std::get<iast::CheckEntail>(p.prog_commands[0]).ent.ent_lhs->v));
  // quantified variables with and without types
  f = sat_formula("(exists a : node, b. a = b)");
  // only the binding occurrence carries the annotation
  EXPECT_EQ(iast::pr_formula(f, true), "(exists (a:node): (exists (b:TUnk): (a:TUnk)=(b:TUnk)))");
}

TEST(Parser, WrongKindMessages) {
  struct Case {
    const char* text;
    const char* message;
  };
  // These texts pass the grammar but use an operand of one kind where the other is needed, and the
  // message carries that operand's span. In "x -> a * y -> b" the value after -> absorbs "a *
  // y->b", columns 14 to 24, which is a formula where a term is needed.
  const Case cases[] = {
      {"checksat a = b = c;",
       "syntax error: position: 1:9-1:14: expect var or exp but found formula: a=b"},
      {"checksat x -> a * y -> b;",
       "syntax error: position: 1:14-1:24: expect var or exp but found formula: a * y->b"},
      {"checksat P(x -> a, b);",
       "syntax error: position: 1:11-1:20: expect var or exp but found formula: x->{a,b}"},
      {"checksat emp + 1;",
       "syntax error: position: 1:9-1:12: expect var or exp but found formula: emp"},
      {"checksat 1 & x;", "syntax error: position: 1:9-1:10: expect formula but found exp: 1"},
      {"checksat (x = 1) = y;",
       "syntax error: position: 1:10-1:15: expect var or exp but found formula: x=1"},
      {"checksat x + 1;", "syntax error: position: 1:9-1:14: expect formula but found exp: x+1"},
      // the right operand is unwrapped first
      {"checkentail 1 |- 2;", "syntax error: position: 1:17-1:18: expect formula but found exp: 2"},
      {"checksat 1 * 2;", "syntax error: position: 1:13-1:14: expect formula but found exp: 2"},
      // values of a list are unwrapped from the last one back
      {"checksat x -> a & b, c & d;",
       "syntax error: position: 1:21-1:26: expect var or exp but found formula: c & d"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of(c.text), c.message) << c.text;
}

TEST(Parser, SyntaxErrorReport) {
  // The report has a fixed heading, then a message naming what was expected after what and in
  // which rule, then the file and span. A missing ";" at the end of input points to the empty span
  // at the start of the next line.
  EXPECT_EQ(error_of("checkentail a |- b\n"),
            "Syntax error!\nMessage: SEMICOLON expected after [entailment] (in [command])\n"
            "Location: File: t.ss. Line/Column: 2:0-2:0");
  EXPECT_EQ(error_of("pred p(all) := emp;"),
            "Syntax error!\nMessage: ID _ expected after OPAREN (in [pred_params])\n"
            "Location: File: t.ss. Line/Column: 1:7-1:10");
  EXPECT_EQ(error_of("expect valid;\n  @P"),
            "Syntax error!\nMessage: [program] expected after [command] (in [program])\n"
            "Location: File: t.ss. Line/Column: 2:2-2:4");
  // An integer literal too large for int is reported over the span of its digits, columns 9 to 28.
  EXPECT_EQ(error_of("checksat 4611686018427387904;"),
            "Syntax error!\nMessage: Integer literal exceeds the range of representable "
            "integers of type int\nLocation: File: t.ss. Line/Column: 1:9-1:28");
  EXPECT_EQ(error_of("/* open"),
            "Syntax error!\nMessage: Comment not terminated\n"
            "Location: File: t.ss. Line/Column: 1:0-1:7");
}

TEST(Parser, Positions) {
  iast::program p = parse("checkentail  x = (y + 1) |-\n  (a) * -z = 0;");
  const auto& ent = std::get<iast::CheckEntail>(p.prog_commands[0]).ent;
  EXPECT_EQ(globals::pr_pos(ent.ent_pos), "1:13-2:14");
  const auto& lhs = std::get<iast::BinRel>(ent.ent_lhs->v);
  EXPECT_EQ(globals::pr_pos(lhs.pos), "1:13-1:24");
  EXPECT_EQ(globals::pr_pos(iast::pos_of_exp(lhs.left)), "1:13-1:14");
  // a parenthesised term keeps the position of what is inside
  EXPECT_EQ(globals::pr_pos(iast::pos_of_exp(lhs.right)), "1:18-1:23");
  const auto& star = std::get<iast::Star>(ent.ent_rhs->v);
  // an infix rule starts where the left operand's text starts
  EXPECT_EQ(globals::pr_pos(star.pos), "2:2-2:14");
  EXPECT_EQ(globals::pr_pos(iast::pos_of_f(star.left)), "2:3-2:4");
  const auto& rel = std::get<iast::BinRel>(star.right->v);
  const auto& neg = std::get<iast::BinOp>(rel.left->v);
  // "-z" spans columns 8 to 10, the minus and the variable.
  EXPECT_EQ(globals::pr_pos(neg.pos), "2:8-2:10");
  // the 0 of a prefix minus carries the position of the whole negated term
  EXPECT_EQ(globals::pr_pos(iast::pos_of_exp(neg.left)), "2:8-2:10");
  // a typed variable covers its annotation
  iast::formula f = sat_formula("P(x : int)");
  EXPECT_EQ(globals::pr_pos(iast::pos_of_exp(std::get<iast::Pred>(f->v).pf.args[0])), "1:11-1:18");
  EXPECT_EQ(p.prog_commands.size(), 1u);
  EXPECT_EQ(ent.ent_pos.start.file_name(), "t.ss");
  // data declarations: from the name to the brace or the ";"
  p = parse("data  d {}; data e { int a; }");
  // d starts at column 6 and the span ends after its ";" at 11. e starts at 17 and ends after its
  // "}" at 29.
  EXPECT_EQ(globals::pr_pos(p.prog_data_defns[0].dd_pos), "1:6-1:11");
  EXPECT_EQ(globals::pr_pos(p.prog_data_defns[1].dd_pos), "1:17-1:29");
}

TEST(Parser, WarningsReachTheSink) {
  std::vector<std::string> w;
  iast::program p = parse("checksat a */ b;", &w);
  EXPECT_EQ(iast::pr_cmd(p.prog_commands[0]), "CheckSat[SatSolverAppox] a * b");
  ASSERT_EQ(w.size(), 1u);
  EXPECT_EQ(w[0], "Warning: File: t.ss. Line/Column: 1:11-1:13: this is not the end of a comment");
}

TEST(Parser, DeepNestingIsASyntaxError) {
  const size_t n = 100000;
  struct Case {
    std::string name;
    std::string text;
  };
  // Each input nests 100000 levels, far past the 1000-level limit, and each must end with the
  // nesting message.
  const Case cases[] = {
      {"parentheses", "checksat " + std::string(n, '(') + "x" + std::string(n, ')') + ";"},
      {"negations",
       [&] {
         std::string s = "checksat ";
         for (size_t i = 0; i < n; ++i) s += "!(";
         return s + "a;";
       }()},
      {"instances",
       [&] {
         std::string s = "checksat ";
         for (size_t i = 0; i < n; ++i) s += "P(";
         return s + "a;";
       }()},
  };
  for (const auto& c : cases) {
    const std::string e = error_of(c.text);
    EXPECT_NE(e.find("terms nested more than 1000 levels deep"), std::string::npos)
        << c.name << ": " << e.substr(0, 200);
  }
  // nesting within the limit is read
  EXPECT_EQ(error_of("checksat " + std::string(500, '(') + "x" + std::string(500, ')') + ";"), "");
}

// Chains of operators and lists are read in loops: however long, they are
// not nesting. What is nested inside them still counts.
TEST(Parser, LongChainsAndListsAreNotNesting) {
  const size_t n = 10000;
  // repeat joins `first` with n-1 copies of `more`, each followed by its index, so the names run
  // from 0 to 9999.
  auto repeat = [&](const std::string& first, const std::string& more) {
    std::string s = first;
    for (size_t i = 1; i < n; ++i) s += more + std::to_string(i);
    return s;
  };
  struct Case {
    std::string name;
    std::string text;
  };
  const Case cases[] = {
      {"separated atoms", "checkentail " + repeat("x0 -> node{y}", " * x") + " -> node{y} |- emp;"},
      {"conjuncts", "checksat " + repeat("a0 = 1", " & a") + " = 1;"},
      {"sum", "checksat x = " + repeat("y0", " + y") + ";"},
      {"arguments", "checksat P(" + repeat("a0", ", a") + ");"},
      {"quantified variables", "checksat (exists " + repeat("v0", ", v") + ". emp);"},
      {"commands", repeat("checksat a0", "; checksat a") + ";"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of(c.text), "") << c.name;

  // the separated atoms keep their order in one flat list of stars
  iast::program p = parse("checksat " + repeat("x0 -> node{y}", " * x") + " -> node{y};");
  std::string printed = iast::pr_cmd(p.prog_commands[0]);
  // x0 must be the very first atom, right after the command prefix, and x9999 must appear later,
  // so the list of stars keeps source order.
  EXPECT_EQ(printed.find("x0->"), std::string("CheckSat[SatSolverAppox] ").size());
  EXPECT_NE(printed.find(" * x9999->"), std::string::npos);

  // a chain inside real nesting does not hide the nesting
  std::string deep = "checksat ";
  // 1001 parentheses, each opened after a conjunct, exceed the limit even though & chains are
  // otherwise flat.
  for (int i = 0; i < 1001; ++i) deep += "a & (";
  deep += "a" + std::string(1001, ')') + ";";
  EXPECT_NE(error_of(deep).find("terms nested more than 1000 levels deep"), std::string::npos);
}

TEST(Parser, ParseFileReadsTheNamedFile) {
  // A missing file and the path in TALVENOR_SOURCE_DIR both raise globals::Failure rather than
  // yielding a program.
  EXPECT_THROW(parser::parse_file("/nonexistent/dir/x.ss"), globals::Failure);
  EXPECT_THROW(parser::parse_file(TALVENOR_SOURCE_DIR), globals::Failure);
}

}  // namespace
