// Builders and a file fixture shared by the tests of the three program
// writers: small core values without positions, the text of a fatal error,
// and a muted test with a fresh folder to write into.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/cast/builders.h"
#include "core/debug.h"
#include "core/errors.h"
#include "core/globals.h"
#include "support/test_support.h"

namespace export_fixture {

using namespace cast;

template <class N, class A>
std::shared_ptr<const N> node(A a) {
  return std::make_shared<const N>(std::move(a));
}

inline var vi(const std::string& n) {
  return mk_var(n, globals::typ_int());
}
inline var vp(const std::string& n) {
  return mk_var(n, globals::typ_data("node"));
}
inline exp E(const var& v) {
  return mk_exp_var(v);
}
inline exp C(int64_t n) {
  return node<exp_node>(IConst{n, {}});
}
inline exp LT(std::vector<lterm::term> ts, int64_t k) {
  return node<exp_node>(LTerm{lterm{std::move(ts), k}, {}});
}
inline pure_form rel(bin_rel r, const exp& a, const exp& b) {
  return node<pure_form_node>(BinRel{r, a, b, {}});
}
inline pure_form T() {
  return node<pure_form_node>(BConst{true, {}});
}
inline pure_form conj(std::vector<pure_form> ms) {
  return node<pure_form_node>(PConj{std::move(ms), {}});
}
inline pure_form disj(std::vector<pure_form> ms) {
  return node<pure_form_node>(PDisj{std::move(ms), {}});
}
inline data_form pto(const var& root, std::vector<exp> args, const std::string& name = "node") {
  return mk_data_form(E(root), name, std::move(args));
}
inline view_form inst(const std::string& name, std::vector<exp> args) {
  return mk_view_form(name, std::move(args));
}
inline heap_form atoms(std::vector<data_form> dfs, std::vector<view_form> vfs) {
  return node<heap_form_node>(HAtom{std::move(dfs), std::move(vfs), {}});
}
inline heap_form emp() {
  return node<heap_form_node>(HEmp{});
}
inline formula base(const heap_form& h, const pure_form& p) {
  return node<formula_node>(FBase{h, p, {}});
}
inline formula exists(std::vector<var> vs, const formula& f) {
  return node<formula_node>(FExists{std::move(vs), f, {}});
}

// The message of the fatal error `body` raises; a marker text when it raises
// none.
template <class F>
std::string fatal_text(F&& body) {
  try {
    body();
  } catch (const globals::FatalError& e) {
    return e.message();
  }
  return "<no fatal error>";
}

// A predicate whose cases are numbered from 1, the first one the base case.
inline view_defn mk_pred(const std::string& name, std::vector<var> params,
                         std::vector<formula> cases) {
  view_defn vd;
  vd.vd_name = name;
  vd.vd_params = std::move(params);
  int64_t id = 0;
  for (auto& f : cases) vd.vd_cases.push_back({++id, f, id == 1});
  return vd;
}

// Writing tests: progress messages muted, a fresh folder in `dir`.
class FileTest : public ::testing::Test {
 protected:
  void SetUp() override { debug::mute = true; }
  std::string dir = testsupport::make_temp_dir();
};

}  // namespace export_fixture
