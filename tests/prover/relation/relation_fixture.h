// Relation-inference requests written as source text, and the check that an
// inferred answer is right: every entailment it was inferred from must be
// valid once the relations are replaced by the answer's bodies.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "core/cast/cast.h"
#include "core/globals.h"
#include "frontend/pipeline.h"
#include "proof/proof.h"
#include "pure/puretp.h"

namespace relation_fixture {

inline const char* kRels = R"(
pred R(x : int) := ?;
pred S(x : int, y : int) := ?;
pred Q(a : int) := a = 1 \/ a = 2;
)";

struct request {
  cast::program prog;
  globals::infer_rels_typ kind;
  std::vector<cast::pure_entail> pents;
};

class RelationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    globals::reset_settings();
    puretp::reset_cache();
  }
  void TearDown() override { globals::reset_settings(); }

  // The request of the single "inferrels" command of `command`, over the
  // relations above.
  static request parse(const std::string& command) {
    cast::program prog = pipeline::program_of_text("relation_test.ss", std::string(kRels) + command);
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

}  // namespace relation_fixture
