// Entailment-inference commands written as source text over singly linked
// lists, with the infer state the driver would build for them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "core/cast/cast.h"
#include "core/globals.h"
#include "frontend/pipeline.h"
#include "proof/proof.h"
#include "prover/search/search.h"
#include "pure/normalize.h"
#include "pure/puretp.h"

namespace infer_entail_fixture {

inline const char* kLists = R"(
data node { node next; };
pred ls(x, y) := emp & x = y
  \/ (exists u. x -> node{u} * ls(u, y) & x != y);
pred loop(x) := (exists u. x -> node{u} * loop(u));
pred R(a, b) := ?;
pred P(n : int) := ?;
)";

struct command {
  cast::program prog;
  cast::entailment ent;
};

class InferEntailTest : public ::testing::Test {
 protected:
  void SetUp() override {
    globals::reset_settings();
    puretp::reset_cache();
  }
  void TearDown() override { globals::reset_settings(); }

  // The single "inferentail" command of `text`, over the definitions above.
  static command parse(const std::string& text) {
    cast::program prog =
        pipeline::program_of_text("infer_entail_test.ss", std::string(kLists) + text);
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

}  // namespace infer_entail_fixture
