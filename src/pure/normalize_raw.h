// Direct node construction for the normalisation passes: where a pass
// rebuilds a node in a given shape without the simplifications of the mk_
// builders. Internal to the pure library.
#pragma once

#include <memory>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "core/cast/defaults.h"
#include "core/cast/types.h"
#include "core/visit.h"

namespace normalize::raw {

using namespace cast;

// The node holds exactly the arguments given, with no flattening or folding; the member vector is
// moved in, so the caller's vector is left moved-from.
inline pure_form pconj(std::vector<pure_form> ms, const pos& p) {
  return std::make_shared<const pure_form_node>(PConj{std::move(ms), p});
}
inline pure_form pdisj(std::vector<pure_form> ms, const pos& p) {
  return std::make_shared<const pure_form_node>(PDisj{std::move(ms), p});
}
// The body is shared by pointer, so the new node and the caller refer to the same subtree.
inline pure_form pneg(const pure_form& b, const pos& p) {
  return std::make_shared<const pure_form_node>(PNeg{b, p});
}
// The variable list is not checked: an empty list still yields a PForall node rather than the bare
// body.
inline pure_form pforall(std::vector<var> vs, const pure_form& b, const pos& p) {
  return std::make_shared<const pure_form_node>(PForall{std::move(vs), b, p});
}
inline pure_form pexists(std::vector<var> vs, const pure_form& b, const pos& p) {
  return std::make_shared<const pure_form_node>(PExists{std::move(vs), b, p});
}
inline pure_form bconst(bool b, const pos& p) {
  return std::make_shared<const pure_form_node>(BConst{b, p});
}
inline pure_form binrel(bin_rel r, const exp& a, const exp& b, const pos& p) {
  return std::make_shared<const pure_form_node>(BinRel{r, a, b, p});
}
// Unlike the other builders, this one takes no position; the PRel node carries only the relation
// form.
inline pure_form prel(rform rf) {
  return std::make_shared<const pure_form_node>(PRel{std::move(rf)});
}
inline exp lterm_exp(lterm lt, const pos& p) {
  return std::make_shared<const exp_node>(LTerm{std::move(lt), p});
}
// The heap and pure parts are shared with the caller, not copied.
inline formula fbase(const heap_form& h, const pure_form& pf, const pos& p) {
  return std::make_shared<const formula_node>(FBase{h, pf, p});
}
inline formula fexists(std::vector<var> vs, const formula& b, const pos& p) {
  return std::make_shared<const formula_node>(FExists{std::move(vs), b, p});
}
inline formula fforall(std::vector<var> vs, const formula& b, const pos& p) {
  return std::make_shared<const formula_node>(FForall{std::move(vs), b, p});
}
inline heap_form hemp(const pos& p) {
  return std::make_shared<const heap_form_node>(HEmp{p});
}
// Empty data and view lists give an HAtom with no parts, not an HEmp; simplify_emp_hf later turns
// such an atom into HEmp.
inline heap_form hatom(std::vector<data_form> dfs, std::vector<view_form> vfs, const pos& p) {
  return std::make_shared<const heap_form_node>(HAtom{std::move(dfs), std::move(vfs), p});
}
inline heap_form hstar(const heap_form& a, const heap_form& b, const pos& p) {
  return std::make_shared<const heap_form_node>(HStar{a, b, p});
}
inline heap_form hwand(const heap_form& a, const heap_form& b, const pos& p) {
  return std::make_shared<const heap_form_node>(HWand{a, b, p});
}

// Every variable bound by a quantifier somewhere in the formula. Substitution
// does not rename bound variables, so replacing a variable by an expression
// that mentions one of these could capture it.
inline void bound_vars_pf(const pure_form& pf, std::vector<var>& out) {
  // The walk is pre-order and only appends to out, which is never cleared, so repeated bindings
  // repeat: forall x. exists x. p appends x twice.
  std::visit(
      [&](const auto& n) {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, PNeg>) {
          bound_vars_pf(n.body, out);
        } else if constexpr (lib::is_one_of<N, PConj, PDisj>) {
          for (const auto& m : n.members) bound_vars_pf(m, out);
        } else if constexpr (lib::is_one_of<N, PForall, PExists>) {
          // A quantifier's own variables go in before any that are bound inside its body.
          out.insert(out.end(), n.vars.begin(), n.vars.end());
          bound_vars_pf(n.body, out);
        } else {
          // A pure node kind added later fails to compile here until this walk handles it.
          static_assert(lib::is_one_of<N, BConst, BinRel, PRel>);  // binds nothing
        }
      },
      pf->v);
}
// The formula-level quantifier variables come first, then those of the base's pure part; the heap
// part is not searched.
inline void bound_vars_f(const formula& f, std::vector<var>& out) {
  std::visit(
      [&](const auto& n) {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, FBase>) {
          bound_vars_pf(n.pf, out);
        } else {
          static_assert(lib::is_one_of<N, FExists, FForall>);
          out.insert(out.end(), n.vars.begin(), n.vars.end());
          bound_vars_f(n.body, out);
        }
      },
      f->v);
}
// Printers for tracing.
inline std::string ppf(const pure_form& x) {
  // These wrappers give single-argument printers that debug::trace_1 can show for arguments and
  // results.
  return pr_pf(x);
}
inline std::string pf_(const formula& x) {
  return pr_f(x);
}
inline std::string pb(bool b) {
  return b ? "true" : "false";
}

}  // namespace normalize::raw
