// Small programs for the proof-model tests: singly linked cells "node" with
// one field, the list segment ls(x, y), a non-recursive predicate cell(x),
// and two mutually recursive predicates even(x) / odd(x).
#pragma once

#include <string>
#include <vector>

#include "core/cast/cast.h"
#include "core/globals.h"

namespace proof_fixture {

using cast::exp;
using cast::formula;
using globals::var;

inline var pv(const std::string& n) {
  return cast::mk_var(n, globals::typ_data("node"));
}
inline var iv(const std::string& n) {
  return cast::mk_var(n, globals::typ_int());
}
inline exp ev(const var& v) {
  return cast::mk_exp_var(v);
}
inline exp ev(const std::string& n) {
  return ev(pv(n));
}
inline cast::data_form df(const exp& root, const exp& next) {
  return cast::mk_data_form(root, "node", {next});
}
inline cast::data_form df(const std::string& x, const std::string& y) {
  return df(ev(x), ev(y));
}
inline cast::view_form vf(const std::string& name, const std::vector<std::string>& args) {
  std::vector<exp> es;
  for (const auto& a : args) es.push_back(ev(a));
  return cast::mk_view_form(name, es);
}
inline formula heap(std::vector<cast::data_form> dfs, std::vector<cast::view_form> vfs = {},
                    const cast::pure_form& pf = cast::mk_bconst(true)) {
  return cast::mk_fbase(cast::mk_hform(std::move(dfs), std::move(vfs)), pf);
}

inline cast::view_defn mk_vdefn(const std::string& name, std::vector<var> params,
                                std::vector<cast::view_defn_case> cases, cast::view_recur_type rt) {
  cast::view_defn vd =
      cast::mk_view_defn(name, std::move(params), std::move(cases), globals::no_pos());
  vd.vd_roots = {vd.vd_params.front()};
  vd.vd_recur_type = std::move(rt);
  return vd;
}

inline cast::program mk_prog() {
  cast::program p = cast::mk_program("fixture");
  p.prog_data_defns.push_back(
      cast::mk_data_defn("node", {{globals::typ_data("node"), "next"}}, globals::no_pos()));
  var x = pv("x"), y = pv("y"), u = pv("u");
  // ls(x, y): emp & x = y  |  exists u. x->node{u} * ls(u, y)
  formula base = cast::mk_fpure(cast::mk_eq_exp(ev(x), ev(y)));
  formula ind = cast::mk_fexists({u}, heap({df(ev(x), ev(u))}, {vf("ls", {"u", "y"})}));
  p.prog_view_defns.push_back(
      mk_vdefn("ls", {x, y}, {{1, base, true}, {2, ind, false}}, cast::VrtSelf{}));
  // cell(x): x->node{null}
  p.prog_view_defns.push_back(
      mk_vdefn("cell", {x}, {{1, heap({df(ev(x), cast::mk_null(globals::no_pos()))}), false}},
               cast::VrtNone{}));
  // even(x): emp & x = null | exists u. x->node{u} * odd(u); odd(x): exists u. x->node{u} * even(u)
  formula ebase = cast::mk_fpure(cast::mk_eq_null(ev(x)));
  formula eind = cast::mk_fexists({u}, heap({df(ev(x), ev(u))}, {vf("odd", {"u"})}));
  formula oind = cast::mk_fexists({u}, heap({df(ev(x), ev(u))}, {vf("even", {"u"})}));
  p.prog_view_defns.push_back(mk_vdefn("even", {x}, {{1, ebase, true}, {2, eind, false}},
                                       cast::VrtMutual{{"even", "odd"}}));
  p.prog_view_defns.push_back(
      mk_vdefn("odd", {x}, {{1, oind, false}}, cast::VrtMutual{{"even", "odd"}}));
  return p;
}

}  // namespace proof_fixture
