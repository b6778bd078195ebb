// Programs, formulas and helpers for the heap-unification tests. Formulas are
// written as source text: each `processtwo F1 /\ F2;` gives a (source,
// target) pair and each `checkentail` a goal.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/cast/cast.h"
#include "core/globals.h"
#include "frontend/pipeline.h"
#include "proof/proof.h"
#include "prover/unify/unify.h"

namespace unify_fixture {

// ls passes y unchanged to its recursive instance (y is inductive); tr, p2,
// p3 and q4 have no inductive parameter; lsn's inductive parameter is n.
inline const char* kDefs = R"(
data node { node next; };
data tree { tree left; tree right; };
pred ls(x, y) := emp & x = y \/ (exists u. x -> node{u} * ls(u, y) & x != y);
pred tr(x) := emp & x = null \/ (exists l, r. x -> tree{l, r} * tr(l) * tr(r));
pred p2(x, y) := x -> node{y};
pred p3(x, y, z) := x -> node{y} * y -> node{z};
pred q4(a, b, c, d) := a -> node{b} * c -> node{d};
pred lsn(x, n) := emp & x = null & n = 0 \/ (exists u. x -> node{u} * lsn(u, n - 1) & n > 0);
)";

struct Loaded {
  cast::program prog;
  std::vector<std::pair<cast::formula, cast::formula>> pairs;
  std::vector<cast::entailment> ents;
};

inline Loaded load(const std::string& cmds) {
  Loaded l;
  l.prog = pipeline::program_of_text("unify.ss", std::string(kDefs) + cmds);
  for (const cast::command& c : l.prog.prog_commands) {
    if (const auto* p = std::get_if<cast::ProcessTwo>(&c)) l.pairs.emplace_back(p->f1, p->f2);
    if (const auto* e = std::get_if<cast::CheckEntail>(&c)) l.ents.push_back(e->ent);
  }
  return l;
}

// The unifications of one `processtwo` text.
inline std::vector<unify::unification> unify_text(const std::string& f1_f2) {
  Loaded l = load("processtwo " + f1_f2 + ";");
  return unify::unify_heap(l.prog, l.pairs.at(0).first, l.pairs.at(0).second);
}

inline cast::var ivar(const std::string& n) { return cast::mk_var(n, globals::typ_int()); }
inline cast::var pvar(const std::string& n) { return cast::mk_var(n, globals::typ_data("node")); }
inline cast::exp iv(const std::string& n) { return cast::mk_exp_var(ivar(n)); }
inline cast::exp pv(const std::string& n) { return cast::mk_exp_var(pvar(n)); }
inline cast::exp k(int64_t n) { return cast::mk_iconst(n); }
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

inline std::vector<std::string> correct_texts(const std::vector<unify::usubst>& us) {
  std::vector<std::string> r;
  for (const auto& u : us) r.push_back(cast::pr_substs(u.correct_ssts));
  return r;
}
inline std::vector<std::string> conflict_texts(const std::vector<unify::usubst>& us) {
  std::vector<std::string> r;
  for (const auto& u : us) r.push_back(cast::pr_substs(u.conflict_ssts));
  return r;
}
inline std::vector<std::string> correct_texts(const std::vector<unify::unification>& us) {
  std::vector<std::string> r;
  for (const auto& u : us) r.push_back(cast::pr_substs(u.correct_ssts));
  return r;
}
inline std::vector<std::string> conflict_texts(const std::vector<unify::unification>& us) {
  std::vector<std::string> r;
  for (const auto& u : us) r.push_back(cast::pr_substs(u.conflict_ssts));
  return r;
}

// Sets a global for the scope of one test and restores it after.
template <class T>
struct Setting {
  T& cell;
  T saved;
  Setting(T& c, T v) : cell(c), saved(c) { cell = v; }
  ~Setting() { cell = saved; }
};

}  // namespace unify_fixture
