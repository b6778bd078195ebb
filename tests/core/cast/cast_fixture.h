// Small builders shared by the core-language tests. The mk_ builders make the
// normal shapes; the raw_ ones build exactly the node given, for the shapes
// the builders would never make.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/cast/builders.h"
#include "core/cast/defaults.h"
#include "core/errors.h"
#include "core/globals.h"

// The same shared node (gtest cannot print the nodes themselves).
#define EXPECT_SAME(a, b) EXPECT_EQ((a).get(), (b).get())

namespace cast_fixture {

using namespace cast;

inline const pos& np() {
  return globals::no_pos();
}

// Variables and expressions by name: iv/vi an integer, nv/vp a node pointer.
inline var iv(const std::string& n) {
  return mk_var(n, globals::typ_int());
}
inline var nv(const std::string& n) {
  return mk_var(n, globals::typ_data("node"));
}
inline var vi(const std::string& n) {
  return iv(n);
}
inline var vp(const std::string& n) {
  return nv(n);
}
inline exp ev(const var& v) {
  return mk_exp_var(v);
}
inline exp X(const std::string& n) {
  return mk_exp_var(vi(n));
}
inline exp C(int64_t n) {
  return mk_iconst(n);
}
inline exp null() {
  return mk_null(np());
}

template <class Alt>
exp raw_e(Alt&& alt) {
  return std::make_shared<const exp_node>(std::forward<Alt>(alt));
}
template <class Alt>
pure_form raw_pf(Alt&& alt) {
  return std::make_shared<const pure_form_node>(std::forward<Alt>(alt));
}
template <class Alt>
heap_form raw_hf(Alt&& alt) {
  return std::make_shared<const heap_form_node>(std::forward<Alt>(alt));
}
template <class Alt>
formula raw_f(Alt&& alt) {
  return std::make_shared<const formula_node>(std::forward<Alt>(alt));
}

// a r b exactly, without the builders' simplifications.
inline pure_form rel(bin_rel r, const exp& a, const exp& b) {
  return raw_pf(BinRel{r, a, b, np()});
}
// x->node{args}
inline data_form pto(const var& x, std::vector<exp> args) {
  return mk_data_form(ev(x), "node", std::move(args));
}

// The message of the fatal error raised by `body`.
template <class F>
std::string fatal_text(F&& body) {
  try {
    body();
  } catch (const globals::FatalError& e) {
    return e.message();
  }
  return "<no fatal error>";
}

}  // namespace cast_fixture
