// Programs written as source text for the prover's tests, and what the tests
// build from them: each `checkentail` of a text is one goal, goals are copied
// with some fields changed, and rules and trace items are made by hand to put
// the search in the situation a test needs.
//
// The declarations a test program starts with are spelled once here (kNode,
// kLs); each group of tests adds its own predicates in a prelude of its own
// below, in the order the group's programs have always declared them.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/cast/cast.h"
#include "core/debug.h"
#include "core/globals.h"
#include "frontend/pipeline.h"
#include "proof/proof.h"
#include "prover/rules/rules.h"
#include "prover/search/search.h"
#include "prover/unify/unify.h"
#include "pure/normalize.h"
#include "pure/puretp.h"

namespace program_fixture {

// ---------------------------------------------------------------------------
// Preludes

// Singly linked cells.
inline const std::string kNode = "data node { node next; };\n";

// List segments whose inductive case needs x != y: a segment never runs
// through its own end, so ls(x, x) is empty and two segments that meet close
// no cycle.
inline const std::string kLs =
    "pred ls(x, y) := emp & x = y \\/ (exists u. x -> node{u} * ls(u, y) & x != y);\n";

// Cells and list segments, the program most tests are written over.
inline const std::string kLists = kNode + kLs;

// ---------------------------------------------------------------------------
// Loading

// A program and what its commands state, each kind in order.
struct Loaded {
  cast::program prog;
  std::vector<cast::entailment> ents;                          // checkentail
  std::vector<std::pair<cast::formula, cast::formula>> pairs;  // processtwo
};

inline Loaded load_text(const std::string& file_name, const std::string& text) {
  Loaded l;
  l.prog = pipeline::program_of_text(file_name, text);
  for (const cast::command& c : l.prog.prog_commands) {
    if (const auto* ce = std::get_if<cast::CheckEntail>(&c)) l.ents.push_back(ce->ent);
    if (const auto* p = std::get_if<cast::ProcessTwo>(&c)) l.pairs.emplace_back(p->f1, p->f2);
  }
  return l;
}

// The entailments of the program's checks, in order.
inline std::vector<cast::entailment> entailments(const cast::program& prog) {
  std::vector<cast::entailment> es;
  for (const cast::command& c : prog.prog_commands)
    if (const auto* ce = std::get_if<cast::CheckEntail>(&c)) es.push_back(ce->ent);
  return es;
}

// The last entailment of the program: a checkentail, or an inferentail.
inline cast::entailment last_entailment(const cast::program& prog) {
  std::optional<cast::entailment> ent;
  for (const cast::command& c : prog.prog_commands) {
    if (const auto* ce = std::get_if<cast::CheckEntail>(&c)) ent = ce->ent;
    if (const auto* ie = std::get_if<cast::InferEntail>(&c)) ent = ie->ent;
  }
  if (!ent) throw std::runtime_error("no entailment in the test program");
  return *ent;
}

// ---------------------------------------------------------------------------
// Goals

// A goal for the `i`-th checked entailment.
inline proof::goal goal_of(const Loaded& l, size_t i,
                           globals::proof_mode m = globals::proof_mode::ProveEntail) {
  return proof::mk_goal(l.prog, l.ents.at(i).ent_lhs, l.ents.at(i).ent_rhs, m);
}

// A goal made as the search makes it from an entailment.
inline proof::goal mk_goal(const cast::program& prog, const cast::entailment& ent,
                           globals::proof_mode mode = globals::proof_mode::ProveEntail) {
  return proof::mk_goal_of_entail(prog, ent, mode);
}

// A copy of the goal with some fields changed (same identifier; statistics
// are not recomputed).
template <class F>
proof::goal with(const proof::goal& g, F&& change) {
  proof::goal_node n = *g;
  change(n);
  return std::make_shared<const proof::goal_node>(std::move(n));
}

// ---------------------------------------------------------------------------
// Rules and trace items made by hand

template <class R>
proof::rule wrap(R r) {
  return std::make_shared<const proof::rule_node>(proof::rule_node{std::move(r)});
}

inline proof::rule star_data(bool trivial) {
  proof::rule_star_data r{};
  r.trivial = trivial;
  return wrap(r);
}
inline proof::rule star_view(bool trivial) {
  proof::rule_star_view r{};
  r.trivial = trivial;
  return wrap(r);
}
inline proof::rule view_right(bool trivial) {
  proof::rule_view_right r{};
  r.trivial = trivial;
  return wrap(r);
}
inline proof::rule hypo() {
  return wrap(proof::rule_hypothesis{});
}
// An application of a hypothesis (a -> u) that leaves `residue` of the
// goal's left heap.
inline proof::rule hypo_leaving(cast::heap_form residue) {
  proof::rule_hypothesis h{};
  h.ssts = {{globals::var{"a", globals::typ_data("node")},
             cast::mk_exp_var(globals::var{"u", globals::typ_data("node")})}};
  h.residue_hf = std::move(residue);
  return wrap(h);
}
// A printable rule that handles no heap atom.
inline proof::rule emp_left(const cast::formula& f) {
  return wrap(proof::mk_rule_emp_left(f));
}

// A trace item of the rule with the given total size; its sides are `true`
// so that they never repeat a goal's sides.
inline proof::trace_item item(const proof::rule& r, int64_t total_size = 0) {
  proof::trace_item ti{};
  ti.rule = r;
  ti.lhs = cast::mk_fpure(cast::mk_bconst(true));
  ti.rhs = ti.lhs;
  ti.total_size = total_size;
  return ti;
}

// A trace item recording rule r as applied to g.
inline proof::trace_item item(const proof::goal& g, const proof::rule& r) {
  return proof::mk_trace_item(g, r);
}

// ---------------------------------------------------------------------------
// Settings and streams

// The settings a test changes, and the answers the pure prover remembers,
// start afresh for every test; the settings are restored when it ends.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    globals::reset_settings();
    puretp::reset_cache();
  }
  void TearDown() override { globals::reset_settings(); }
};

// Sets a global for the scope of one test and restores it after.
template <class T>
struct Setting {
  T& cell;
  T saved;
  Setting(T& c, T v) : cell(c), saved(c) { cell = v; }
  ~Setting() { cell = saved; }
};

// Standard input fed from a string and standard output collected, for the
// lifetime of the object; the mute switch set as asked.
class scripted_io {
 public:
  explicit scripted_io(const std::string& input, bool mute = false)
      : in_(input),
        old_in_(std::cin.rdbuf(in_.rdbuf())),
        old_out_(std::cout.rdbuf(out_.rdbuf())),
        old_mute_(debug::mute) {
    debug::mute = mute;
    std::cin.clear();
  }
  ~scripted_io() {
    std::cin.rdbuf(old_in_);
    std::cin.clear();
    std::cout.rdbuf(old_out_);
    debug::mute = old_mute_;
  }
  scripted_io(const scripted_io&) = delete;
  scripted_io& operator=(const scripted_io&) = delete;
  std::string out() const { return out_.str(); }

 private:
  std::istringstream in_;
  std::ostringstream out_;
  std::streambuf* old_in_;
  std::streambuf* old_out_;
  bool old_mute_;
};

inline size_t count_occurrences(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + part.size()))
    ++n;
  return n;
}

// ---------------------------------------------------------------------------
// The search's tests: their programs start with kLists.
namespace search_tests {

using source = Loaded;

inline source load(const std::string& text) {
  return load_text("search_fixture.ss", text);
}

}  // namespace search_tests

// ---------------------------------------------------------------------------
// Induction, hypotheses and case splits: list segments, null-terminated
// lists, a length-indexed segment, a non-recursive cell, and an eight-field
// cell for near matches with conflicting arguments.
namespace induction_tests {

inline const std::string kDefs =
    kNode + "data n8 { n8 f1; n8 f2; n8 f3; n8 f4; n8 f5; n8 f6; n8 f7; n8 f8; };\n" + kLs +
    "pred list(x) := emp & x = null \\/ (exists u. x -> node{u} * list(u));\n"
    "pred lsn(x, y, n) := emp & x = y & n = 0 \\/ "
    "(exists u. x -> node{u} * lsn(u, y, n - 1) & n > 0);\n"
    "pred cell(x) := x -> node{null};\n";

class SearchTest : public SettingsTest {
 protected:
  // The program of the definitions above and `extra`.
  cast::program program(const std::string& extra) {
    return pipeline::program_of_text("induction_test.ss", kDefs + extra);
  }

  static std::vector<cast::entailment> entailments(const cast::program& prog) {
    return program_fixture::entailments(prog);
  }

  // A goal for the `i`-th checked entailment of `prog`.
  static proof::goal goal_of(const cast::program& prog, size_t i = 0,
                             globals::proof_mode mode = globals::proof_mode::ProveEntail) {
    auto es = entailments(prog);
    EXPECT_LT(i, es.size());
    return proof::mk_goal(prog, es.at(i).ent_lhs, es.at(i).ent_rhs, mode);
  }
};

}  // namespace induction_tests

// ---------------------------------------------------------------------------
// Lemma synthesis: singly linked lists from the head and from the tail, trees,
// and a predicate over a structure no other predicate uses.
namespace lemma_tests {

inline const std::string kDefs =
    kNode + "data tree { tree left; tree right; };\ndata other { other nxt; };\n" + kLs +
    "pred lsr(x, y) := emp & x = y \\/ (exists u. lsr(x, u) * u -> node{y} & x != y);\n"
    "pred tr(x) := emp & x = null \\/ (exists l, r. x -> tree{l, r} * tr(l) * tr(r));\n"
    "pred oth(x) := emp & x = null \\/ (exists u. x -> other{u} * oth(u));\n";

inline Loaded load(const std::string& cmds, const std::string& defs = kDefs) {
  return load_text("lemma.ss", defs + cmds);
}

}  // namespace lemma_tests

// ---------------------------------------------------------------------------
// Matching and unfolding: cells of one and two fields, integer cells, list
// segments, trees, a three-case predicate, a segment without end and a list
// with a length.
namespace spatial_tests {

inline const std::string kDefs =
    kNode +
    "data pair { node fst; node snd; };\ndata tree { tree left; tree right; };\n"
    "data cnt { int val; };\n" +
    kLs +
    "pred tr(x) := emp & x = null \\/ (exists l, r. x -> tree{l, r} * tr(l) * tr(r));\n"
    "pred cell(x) := x -> node{null};\n"
    "pred three(x) := emp & x = null \\/ x -> node{null} \\/ "
    "(exists u. x -> node{u} * three(u));\n"
    "pred inf(x) := (exists u. x -> node{u} * inf(u));\n"
    "pred lsn(x, n) := emp & x = null & n = 0 \\/ "
    "(exists u. x -> node{u} * lsn(u, n - 1) & n > 0);\n";

// The definitions above followed by `cmds`.
inline Loaded load(const std::string& cmds) {
  return load_text("spatial.ss", kDefs + cmds);
}

}  // namespace spatial_tests

// ---------------------------------------------------------------------------
// Heap unification: each `processtwo F1 /\ F2;` gives a (source, target) pair
// and each `checkentail` a goal. ls passes y unchanged to its recursive
// instance (y is inductive); tr, p2, p3 and q4 have no inductive parameter;
// lsn's inductive parameter is n.
namespace unify_tests {

inline const std::string kDefs =
    kNode + "data tree { tree left; tree right; };\n" + kLs +
    "pred tr(x) := emp & x = null \\/ (exists l, r. x -> tree{l, r} * tr(l) * tr(r));\n"
    "pred p2(x, y) := x -> node{y};\n"
    "pred p3(x, y, z) := x -> node{y} * y -> node{z};\n"
    "pred q4(a, b, c, d) := a -> node{b} * c -> node{d};\n"
    "pred lsn(x, n) := emp & x = null & n = 0 \\/ "
    "(exists u. x -> node{u} * lsn(u, n - 1) & n > 0);\n";

inline Loaded load(const std::string& cmds) {
  return load_text("unify.ss", kDefs + cmds);
}

// The unifications of one `processtwo` text; `without_inductive_vars` as in
// unify::unify_heap.
inline std::vector<::unify::unification> unify_text(const std::string& f1_f2,
                                                    bool without_inductive_vars = false) {
  Loaded l = load("processtwo " + f1_f2 + ";");
  return ::unify::unify_heap(l.prog, l.pairs.at(0).first, l.pairs.at(0).second,
                             without_inductive_vars);
}

inline cast::var ivar(const std::string& n) {
  return cast::mk_var(n, globals::typ_int());
}
inline cast::var pvar(const std::string& n) {
  return cast::mk_var(n, globals::typ_data("node"));
}
inline cast::exp iv(const std::string& n) {
  return cast::mk_exp_var(ivar(n));
}
inline cast::exp pv(const std::string& n) {
  return cast::mk_exp_var(pvar(n));
}
inline cast::exp k(int64_t n) {
  return cast::mk_iconst(n);
}
// A linear-term node exactly as given (no normalisation).
inline cast::exp lt(std::vector<std::pair<int64_t, std::string>> terms, int64_t c) {
  cast::lterm l;
  for (auto& [coef, name] : terms) l.terms.push_back({coef, ivar(name)});
  l.constant = c;
  return std::make_shared<const cast::exp_node>(cast::LTerm{l, globals::no_pos()});
}
inline cast::vars vs(const std::vector<std::string>& names) {
  cast::vars r;
  for (const auto& n : names) r.push_back(ivar(n));
  return r;
}

// The printed substitutions of unifications or of their substitution parts.
template <class U>
std::vector<std::string> correct_texts(const std::vector<U>& us) {
  std::vector<std::string> r;
  for (const auto& u : us) r.push_back(cast::pr_substs(u.correct_ssts));
  return r;
}
template <class U>
std::vector<std::string> conflict_texts(const std::vector<U>& us) {
  std::vector<std::string> r;
  for (const auto& u : us) r.push_back(cast::pr_substs(u.conflict_ssts));
  return r;
}

}  // namespace unify_tests

// ---------------------------------------------------------------------------
// The rules' tests on a single goal with a prover state of its own: linked
// cells, plus the relations the tests mention (P known, R and S unknown).
namespace rule_tests {

inline const std::string kDecls = kNode +
                                  "pred P(a) := a > 0;\n"
                                  "pred R(a) := ?;\n"
                                  "pred S(a, b) := ?;\n";

struct TextGoal {
  cast::program prog;
  proof::goal g;
  proof::prover_state ps;
};

// `cmd` is one command, e.g. "checkentail x = 1 |- x > 0;"; the last
// entailment (a checkentail, or an inferentail in its inference mode) becomes
// the goal.
inline TextGoal goal_of(const std::string& cmd, const std::string& decls = kDecls) {
  cast::program prog = pipeline::program_of_text("rule_test.ss", decls + cmd + "\n");
  cast::entailment ent = last_entailment(prog);
  proof::goal g = proof::mk_goal(prog, ent.ent_lhs, ent.ent_rhs, ent.ent_mode);
  proof::prover_state ps = proof::mk_prover_state(prog, g);
  return {prog, g, ps};
}

inline proof::rule_kind kind(const proof::rule& r) {
  return proof::kind_of(r);
}

inline globals::mvl status_of(const proof::derivation& d) {
  return std::get<proof::DrvStatus>(d.kind).status;
}

inline proof::goal only_subgoal(const proof::derivation& d) {
  const auto& gs = std::get<proof::DrvGoals>(d.kind).goals;
  if (gs.size() != 1) throw std::runtime_error("expected exactly one subgoal");
  return gs.front();
}

}  // namespace rule_tests

// ---------------------------------------------------------------------------
// Theorem application, generalisation and pruning. Goals may be edited
// afterwards (mode, trace statistics, trace) to put a rule in the situation a
// test needs.
namespace theorem_tests {

// Segments built from the head (ls) and from the tail (lsr), lists of cells
// of length n (lsv) and of length at most k (lsb), and a lemma that turns a
// tail-built segment into a head-built one. Neither segment here requires
// x != y: with it in ls alone the lemma would not hold (a tail-built segment
// may run through its end), so this ls is not kLs.
inline const std::string kProgram =
    kNode +
    "data cell { int val; cell next; };\n"
    "pred ls(x, y) := emp & x = y \\/ (exists u. x -> node{u} * ls(u, y));\n"
    "pred lsr(x, y) := emp & x = y \\/ (exists u. lsr(x, u) * u -> node{y});\n"
    "pred lsv(x, y, n) := emp & x = y & n = 0 \\/ "
    "(exists u, m. x -> cell{m, u} * lsv(u, y, n - 1));\n"
    "pred lsb(x, y, k) := emp & x = y & k >= 0 \\/ "
    "(exists u, m. x -> cell{m, u} * lsb(u, y, k - 1));\n"
    "pred pt(x) := x -> node{null};\n"
    "lemma tail_to_head: lsr(x, y) |- ls(x, y);\n";

struct Fixture : ::testing::Test {
  void SetUp() override { globals::reset_settings(); }
  void TearDown() override { globals::reset_settings(); }

  // The program above followed by `extra` (commands, further lemmas).
  static cast::program program(const std::string& extra = "") {
    return pipeline::program_of_text("theorem_fixture.ss", kProgram + extra);
  }

  // The goals of the program's entailment checks, in order.
  static std::vector<proof::goal> goals(
      const cast::program& prog, globals::proof_mode mode = globals::proof_mode::ProveEntail) {
    std::vector<proof::goal> out;
    for (const cast::entailment& e : entailments(prog))
      out.push_back(proof::mk_goal(prog, e.ent_lhs, e.ent_rhs, mode));
    return out;
  }

  // The single entailment check `text` (without "checkentail" and ";").
  static proof::goal goal_of(const cast::program& prog, const std::string& text,
                             globals::proof_mode mode = globals::proof_mode::ProveEntail) {
    cast::program p = pipeline::program_of_text("theorem_fixture_goal.ss",
                                                kProgram + "checkentail " + text + ";\n");
    auto gs = goals(p, mode);
    EXPECT_EQ(gs.size(), 1u);
    // Re-made under `prog` so that the goal's statistics use its definitions.
    return proof::mk_goal(prog, gs.at(0)->lhs, gs.at(0)->rhs, mode);
  }
};

inline const proof::theorem& find_theorem(const proof::prover_state& ps, const std::string& name) {
  for (const proof::theorem& th : ps.theorems)
    if (th.name == name) return th;
  throw std::runtime_error("no theorem " + name);
}

inline std::string text(const cast::formula& f) {
  return cast::pr_formula(f);
}

}  // namespace theorem_tests

// ---------------------------------------------------------------------------
// Relation inference: requests written as source text, and the check that an
// inferred answer is right (every entailment it was inferred from must be
// valid once the relations are replaced by the answer's bodies).
namespace relation_tests {

inline const std::string kRels =
    "pred R(x : int) := ?;\n"
    "pred S(x : int, y : int) := ?;\n"
    "pred Q(a : int) := a = 1 \\/ a = 2;\n";

struct request {
  cast::program prog;
  globals::infer_rels_typ kind;
  std::vector<cast::pure_entail> pents;
};

class RelationTest : public SettingsTest {
 protected:
  // The request of the single "inferrels" command of `command`, over the
  // relations above.
  static request parse(const std::string& command) {
    cast::program prog = pipeline::program_of_text("relation_test.ss", kRels + command);
    for (const auto& c : prog.prog_commands)
      if (const auto* ir = std::get_if<cast::InferRels>(&c)) return {prog, ir->kind, ir->pents};
    ADD_FAILURE() << "no inferrels command in " << command;
    return {prog, globals::infer_rels_typ::InferRelsWeak, {}};
  }

  // Every entailment holds with the answer's bodies in place.
  static bool proves_all(const cast::program& prog, const std::vector<cast::rel_defn>& rds,
                         const std::vector<cast::pure_entail>& pents) {
    const cast::program p = cast::replace_prog_rdefns(prog, rds);
    for (const auto& pe : pents)
      if (puretp::check_pure_entail(pe, &p) != globals::mvl::MvlTrue) return false;
    return true;
  }

  static const cast::pure_form& body(const cast::rel_defn& rd) {
    return std::get<cast::RelKnown>(rd.rel_body).pf;
  }

  // Both directions proved.
  static bool equivalent(const cast::pure_form& a, const cast::pure_form& b) {
    return puretp::check_imply(a, b) == globals::mvl::MvlTrue &&
           puretp::check_imply(b, a) == globals::mvl::MvlTrue;
  }

  static cast::exp param(const cast::rel_defn& rd, size_t i) {
    return cast::mk_exp_var(rd.rel_params.at(i));
  }
};

inline bool is_farkas(const proof::infer_rdefn& a) {
  return std::holds_alternative<cast::Farkas>(a.solver.v);
}
inline bool is_iprover(const proof::infer_rdefn& a) {
  return std::holds_alternative<cast::Iprover>(a.solver.v);
}

}  // namespace relation_tests

// ---------------------------------------------------------------------------
// Entailment inference: commands written as source text over list segments,
// with the infer state the driver would build for them.
namespace infer_entail_tests {

inline const std::string kInferDefs = kLists +
                                      "pred loop(x) := (exists u. x -> node{u} * loop(u));\n"
                                      "pred R(a, b) := ?;\n"
                                      "pred P(n : int) := ?;\n";

struct command {
  cast::program prog;
  cast::entailment ent;
};

class InferEntailTest : public SettingsTest {
 protected:
  // The single "inferentail" command of `text`, over the definitions above.
  static command parse(const std::string& text) {
    cast::program prog = pipeline::program_of_text("infer_entail_test.ss", kInferDefs + text);
    for (const auto& c : prog.prog_commands)
      if (const auto* ie = std::get_if<cast::InferEntail>(&c)) return {prog, ie->ent};
    ADD_FAILURE() << "no inferentail command in " << text;
    return {prog, {}};
  }

  // The state the driver builds for the command.
  static proof::infer_state state_of(const command& c) {
    const cast::vars rel_vars = cast::fv_rfs(cast::collect_rform_ent(c.ent));
    std::vector<globals::typ> types;
    for (const auto& v : rel_vars) types.push_back(v.type);
    return proof::mk_infer_state(c.ent.ent_mode, globals::choose_infer_constr_typ(types), c.prog,
                                 cast::intersect_vs(rel_vars, cast::fhv(c.ent.ent_lhs)),
                                 cast::intersect_vs(rel_vars, cast::ahv(c.ent.ent_rhs)));
  }

  static proof::goal goal_of(const command& c) {
    return proof::mk_goal_of_entail(c.prog, normalize::simplify_all_ent(c.prog, c.ent),
                                    c.ent.ent_mode);
  }

  // A definition of the relation `name` (R or P above) with `body` written
  // over its parameters (a, b or n).
  static cast::rel_defn defn(const std::string& name, const std::string& body) {
    const std::string params = name == "P" ? "n : int" : "a, b";
    cast::program p = pipeline::program_of_text(
        "infer_entail_defn.ss", "pred T" + name + "(" + params + ") := " + body + ";");
    for (const auto& rd : p.prog_rel_defns)
      if (rd.rel_name == "T" + name)
        return cast::mk_rel_defn(name, rd.rel_params, rd.rel_body, rd.rel_pos);
    ADD_FAILURE() << "no relation T" << name;
    return {};
  }

  // The inferred entailment proved with its relations in place.
  static globals::mvl check_inferred(const cast::program& prog, const proof::infer_entail& ie) {
    const cast::program p = cast::replace_prog_rdefns(prog, ie.relations, true);
    const cast::entailment& e = ie.entail_inferred;
    return prover::check_entail_direct(p, e.ent_lhs, e.ent_rhs);
  }
};

}  // namespace infer_entail_tests

}  // namespace program_fixture
