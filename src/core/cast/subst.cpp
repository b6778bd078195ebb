#include "core/cast/subst.h"

#include <string>
#include <type_traits>
#include <variant>

#include "core/cast/builders.h"
#include "core/cast/compare.h"
#include "core/cast/defaults.h"
#include "core/cast/printers.h"
#include "core/debug.h"
#include "core/globals.h"

namespace cast {

namespace {

template <class Node, class Alt>
std::shared_ptr<const Node> make(Alt&& alt) {
  return std::make_shared<const Node>(std::forward<Alt>(alt));
}

template <class First>
bool names_repeat(const std::vector<std::pair<var, First>>& pairs) {
  vars olds;
  olds.reserve(pairs.size());
  for (const auto& pr : pairs) olds.push_back(pr.first);
  return check_dup_vs(olds);
}

}  // namespace

// ---- substitution ----------------------------------------------------------

void proof_check_consistency_subst(const subst& s) {
  if (!globals::mode_consistent) return;
  if (names_repeat(s)) globals::error("debug: inconsistent substitution: " + pr_substs(s));
}

exp subst_var(const subst& s, const var& v, const pos& p) {
  proof_check_consistency_subst(s);
  for (const auto& [x, e] : s)
    if (eq_var(x, v)) return update_pos_exp(e, p);
  return make<exp_node>(Var{v, p});
}

exp subst_exp(const subst& s, const exp& e) {
  return std::visit(
      [&](const auto& n) -> exp {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, NullConst> || std::is_same_v<N, IConst>) {
          return e;
        } else if constexpr (std::is_same_v<N, Var>) {
          return subst_var(s, n.v, n.pos);
        } else if constexpr (std::is_same_v<N, LTerm>) {
          const pos& p = n.pos;
          exp sum = make<exp_node>(IConst{0, p});
          for (const auto& t : n.lt.terms) {
            auto coef = make<exp_node>(IConst{t.coef, globals::no_pos()});
            auto repl = subst_var(s, t.v, p);
            auto prod = mk_bin_op(bin_op::Mul, coef, repl, p);
            sum = mk_bin_op(bin_op::Add, sum, prod, p);
          }
          return mk_bin_op(bin_op::Add, sum, make<exp_node>(IConst{n.lt.constant, p}),
                           globals::no_pos());
        } else if constexpr (std::is_same_v<N, Func>) {
          return make<exp_node>(Func{n.fn, subst_exps(s, n.args), n.pos});
        } else {
          auto lhs = subst_exp(s, n.lhs);
          auto rhs = subst_exp(s, n.rhs);
          return mk_bin_op(n.op, lhs, rhs, n.pos);
        }
      },
      e->v);
}

std::vector<exp> subst_exps(const subst& s, const std::vector<exp>& es) {
  std::vector<exp> out;
  out.reserve(es.size());
  for (const auto& e : es) out.push_back(subst_exp(s, e));
  return out;
}

pure_form subst_pf(const subst& s, const pure_form& pf) {
  return debug::trace_2(
      "subst_pf", [](const subst& x) { return pr_substs(x); },
      [](const pure_form& x) { return pr_pf(x); }, [](const pure_form& r) { return pr_pf(r); }, s,
      pf, [&] { return subst_pf_x(s, pf); });
}

pure_form subst_pf_x(const subst& s, const pure_form& pf) {
  return std::visit(
      [&](const auto& n) -> pure_form {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, BConst>) {
          return pf;
        } else if constexpr (std::is_same_v<N, BinRel>) {
          auto lhs = subst_exp(s, n.lhs);
          auto rhs = subst_exp(s, n.rhs);
          return make<pure_form_node>(BinRel{n.rel, lhs, rhs, n.pos});
        } else if constexpr (std::is_same_v<N, PRel>) {
          return make<pure_form_node>(PRel{rform{n.rf.name, subst_exps(s, n.rf.args), n.rf.pos}});
        } else if constexpr (std::is_same_v<N, PNeg>) {
          return mk_pneg(subst_pf_x(s, n.body), n.pos);
        } else if constexpr (std::is_same_v<N, PConj> || std::is_same_v<N, PDisj>) {
          std::vector<pure_form> ms;
          ms.reserve(n.members.size());
          for (const auto& m : n.members) ms.push_back(subst_pf_x(s, m));
          return make<pure_form_node>(N{std::move(ms), n.pos});
        } else {
          return make<pure_form_node>(
              N{n.vars, subst_pf_x(filter_substs(s, n.vars), n.body), n.pos});
        }
      },
      pf->v);
}

data_form subst_df(const subst& s, const data_form& df) {
  auto root = subst_exp(s, df->root);
  auto args = subst_exps(s, df->args);
  return std::make_shared<const data_form_node>(
      data_form_node{root, df->name, std::move(args), df->pos, df->org, std::nullopt});
}

view_form subst_vf(const subst& s, const view_form& vf) {
  return std::make_shared<const view_form_node>(
      view_form_node{vf->name, subst_exps(s, vf->args), vf->pos, vf->org, std::nullopt});
}

heap_atom subst_ha(const subst& s, const heap_atom& ha) {
  if (auto* d = as<HData>(ha)) return HData{subst_df(s, d->df)};
  return HView{subst_vf(s, std::get<HView>(ha).vf)};
}

heap_form subst_hf(const subst& s, const heap_form& hf) {
  return std::visit(
      [&](const auto& n) -> heap_form {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, HEmp>) {
          return hf;
        } else if constexpr (std::is_same_v<N, HAtom>) {
          std::vector<data_form> dfs;
          dfs.reserve(n.dfs.size());
          for (const auto& df : n.dfs) dfs.push_back(subst_df(s, df));
          std::vector<view_form> vfs;
          vfs.reserve(n.vfs.size());
          for (const auto& vf : n.vfs) vfs.push_back(subst_vf(s, vf));
          return make<heap_form_node>(HAtom{std::move(dfs), std::move(vfs), n.pos});
        } else {
          auto rhs = subst_hf(s, n.rhs);
          auto lhs = subst_hf(s, n.lhs);
          return make<heap_form_node>(N{lhs, rhs, n.pos});
        }
      },
      hf->v);
}

formula subst_f(const subst& s, const formula& f) {
  return debug::trace_2(
      "subst", [](const subst& x) { return pr_substs(x); },
      [](const formula& x) { return pr_f(x); }, [](const formula& r) { return pr_f(r); }, s, f,
      [&] { return subst_x(s, f); });
}

formula subst_x(const subst& s, const formula& f) {
  return std::visit(
      [&](const auto& n) -> formula {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, FBase>) {
          auto pf = subst_pf(s, n.pf);
          auto hf = subst_hf(s, n.hf);
          return make<formula_node>(FBase{hf, pf, n.pos});
        } else {
          return make<formula_node>(N{n.vars, subst_x(filter_substs(s, n.vars), n.body), n.pos});
        }
      },
      f->v);
}

subst filter_substs(const subst& s, const vars& vs) {
  subst out;
  for (const auto& pr : s)
    if (!mem_vs(pr.first, vs)) out.push_back(pr);
  return out;
}

// ---- renaming ----------------------------------------------------------------

void proof_check_consistency_renaming(const renaming& r) {
  if (!globals::mode_consistent) return;
  if (names_repeat(r))
    globals::error("proof_check_consistency: inconsistent renaming: " + pr_renamings(r));
}

var rename_var(const renaming& r, const var& v) {
  proof_check_consistency_renaming(r);
  for (const auto& [x, y] : r)
    if (eq_var(x, v)) return y;
  return v;
}

exp rename_var_exp(const renaming& r, const exp& e) {
  return std::visit(
      [&](const auto& n) -> exp {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, NullConst> || std::is_same_v<N, IConst>) {
          return e;
        } else if constexpr (std::is_same_v<N, Var>) {
          return make<exp_node>(Var{rename_var(r, n.v), n.pos});
        } else if constexpr (std::is_same_v<N, LTerm>) {
          lterm lt = n.lt;
          for (auto& t : lt.terms) t.v = rename_var(r, t.v);
          return make<exp_node>(LTerm{std::move(lt), n.pos});
        } else if constexpr (std::is_same_v<N, Func>) {
          return make<exp_node>(Func{n.fn, rename_var_exps(r, n.args), n.pos});
        } else {
          auto lhs = rename_var_exp(r, n.lhs);
          auto rhs = rename_var_exp(r, n.rhs);
          return make<exp_node>(BinOp{n.op, lhs, rhs, n.pos});
        }
      },
      e->v);
}

std::vector<exp> rename_var_exps(const renaming& r, const std::vector<exp>& es) {
  std::vector<exp> out;
  out.reserve(es.size());
  for (const auto& e : es) out.push_back(rename_var_exp(r, e));
  return out;
}

pure_form rename_var_pf(const renaming& r, const pure_form& pf) {
  return std::visit(
      [&](const auto& n) -> pure_form {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, BConst>) {
          return pf;
        } else if constexpr (std::is_same_v<N, BinRel>) {
          auto lhs = rename_var_exp(r, n.lhs);
          auto rhs = rename_var_exp(r, n.rhs);
          return make<pure_form_node>(BinRel{n.rel, lhs, rhs, n.pos});
        } else if constexpr (std::is_same_v<N, PRel>) {
          return make<pure_form_node>(
              PRel{rform{n.rf.name, rename_var_exps(r, n.rf.args), n.rf.pos}});
        } else if constexpr (std::is_same_v<N, PNeg>) {
          return mk_pneg(rename_var_pf(r, n.body), n.pos);
        } else if constexpr (std::is_same_v<N, PConj> || std::is_same_v<N, PDisj>) {
          std::vector<pure_form> ms;
          ms.reserve(n.members.size());
          for (const auto& m : n.members) ms.push_back(rename_var_pf(r, m));
          return make<pure_form_node>(N{std::move(ms), n.pos});
        } else {
          return make<pure_form_node>(
              N{n.vars, rename_var_pf(filter_renamings(r, n.vars), n.body), n.pos});
        }
      },
      pf->v);
}

data_form rename_var_df(const renaming& r, const data_form& df) {
  auto root = rename_var_exp(r, df->root);
  auto args = rename_var_exps(r, df->args);
  return std::make_shared<const data_form_node>(
      data_form_node{root, df->name, std::move(args), df->pos, df->org, std::nullopt});
}

view_form rename_var_vf(const renaming& r, const view_form& vf) {
  return std::make_shared<const view_form_node>(
      view_form_node{vf->name, rename_var_exps(r, vf->args), vf->pos, vf->org, std::nullopt});
}

heap_atom rename_var_ha(const renaming& r, const heap_atom& ha) {
  if (auto* d = as<HData>(ha)) return HData{rename_var_df(r, d->df)};
  return HView{rename_var_vf(r, std::get<HView>(ha).vf)};
}

heap_form rename_var_hf(const renaming& r, const heap_form& hf) {
  return std::visit(
      [&](const auto& n) -> heap_form {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, HEmp>) {
          return hf;
        } else if constexpr (std::is_same_v<N, HAtom>) {
          std::vector<data_form> dfs;
          dfs.reserve(n.dfs.size());
          for (const auto& df : n.dfs) dfs.push_back(rename_var_df(r, df));
          std::vector<view_form> vfs;
          vfs.reserve(n.vfs.size());
          for (const auto& vf : n.vfs) vfs.push_back(rename_var_vf(r, vf));
          return make<heap_form_node>(HAtom{std::move(dfs), std::move(vfs), n.pos});
        } else {
          auto rhs = rename_var_hf(r, n.rhs);
          auto lhs = rename_var_hf(r, n.lhs);
          return make<heap_form_node>(N{lhs, rhs, n.pos});
        }
      },
      hf->v);
}

formula rename_var_f(const renaming& r, const formula& f) {
  return std::visit(
      [&](const auto& n) -> formula {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, FBase>) {
          auto pf = rename_var_pf(r, n.pf);
          auto hf = rename_var_hf(r, n.hf);
          return make<formula_node>(FBase{hf, pf, n.pos});
        } else {
          return make<formula_node>(
              N{n.vars, rename_var_f(filter_renamings(r, n.vars), n.body), n.pos});
        }
      },
      f->v);
}

renaming filter_renamings(const renaming& r, const vars& vs) {
  renaming out;
  for (const auto& pr : r)
    if (!mem_vs(pr.first, vs)) out.push_back(pr);
  return out;
}

// ---- fresh renaming ------------------------------------------------------------

namespace {

// One fresh copy per variable, drawn in list order.
std::pair<vars, renaming> fresh_copies(const vars& vs, int64_t& c) {
  vars fresh;
  renaming r;
  fresh.reserve(vs.size());
  r.reserve(vs.size());
  for (const auto& v : vs) {
    var nv = globals::fresh_var(v, c);
    fresh.push_back(nv);
    r.emplace_back(v, nv);
  }
  return {std::move(fresh), std::move(r)};
}

}  // namespace

pure_form rename_all_qvars_pf(const pure_form& pf, int64_t& c) {
  return std::visit(
      [&](const auto& n) -> pure_form {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, BConst> || std::is_same_v<N, BinRel> ||
                      std::is_same_v<N, PRel>) {
          return pf;
        } else if constexpr (std::is_same_v<N, PNeg>) {
          return mk_pneg(rename_all_qvars_pf(n.body, c), n.pos);
        } else if constexpr (std::is_same_v<N, PConj> || std::is_same_v<N, PDisj>) {
          std::vector<pure_form> ms;
          ms.reserve(n.members.size());
          for (const auto& m : n.members) ms.push_back(rename_all_qvars_pf(m, c));
          return make<pure_form_node>(N{std::move(ms), n.pos});
        } else {
          // Outer quantifier first: its fresh names are drawn before the body's.
          auto [fresh, r] = fresh_copies(n.vars, c);
          auto body = rename_all_qvars_pf(n.body, c);
          return make<pure_form_node>(N{std::move(fresh), rename_var_pf(r, body), n.pos});
        }
      },
      pf->v);
}

formula rename_all_qvars(const formula& f, int64_t& c) {
  return debug::trace_1(
      "rename_all_qvars", [](const formula& x) { return pr_f(x); },
      [](const formula& x) { return pr_f(x); }, f, [&] { return rename_all_qvars_x(f, c); });
}

formula rename_all_qvars_x(const formula& f, int64_t& c) {
  return std::visit(
      [&](const auto& n) -> formula {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, FBase>) {
          return make<formula_node>(FBase{n.hf, rename_all_qvars_pf(n.pf, c), n.pos});
        } else {
          // Inner quantifiers first: the body's fresh names are drawn before ours.
          auto body = rename_all_qvars(n.body, c);
          auto [fresh, r] = fresh_copies(n.vars, c);
          return make<formula_node>(N{std::move(fresh), rename_var_f(r, body), n.pos});
        }
      },
      f->v);
}

std::pair<formula, renaming> rename_all_var(const formula& f, int64_t& c) {
  auto g = rename_all_qvars(f, c);
  auto [fresh, r] = fresh_copies(fv(g), c);
  return {rename_var_f(r, g), r};
}

std::tuple<formula, formula, renaming> rename_all_var_entail(const formula& lhs, const formula& rhs,
                                                             int64_t& c) {
  auto rhs1 = rename_all_qvars(rhs, c);
  auto lhs1 = rename_all_qvars(lhs, c);
  vars fvs = fv(lhs1);
  for (const auto& v : fv(rhs1))
    if (!mem_vs(v, fvs)) fvs.push_back(v);
  auto [fresh, r] = fresh_copies(fvs, c);
  auto lhs2 = rename_var_f(r, lhs1);
  auto rhs2 = rename_var_f(r, rhs1);
  return {lhs2, rhs2, r};
}

std::tuple<pure_form, pure_form, renaming> rename_all_var_entail_pure(const pure_form& lhs,
                                                                      const pure_form& rhs,
                                                                      int64_t& c) {
  auto rhs1 = rename_all_qvars_pf(rhs, c);
  auto lhs1 = rename_all_qvars_pf(lhs, c);
  vars fvs = fv_pf(lhs1);
  for (const auto& v : fv_pf(rhs1))
    if (!mem_vs(v, fvs)) fvs.push_back(v);
  auto [fresh, r] = fresh_copies(fvs, c);
  auto lhs2 = rename_var_pf(r, lhs1);
  auto rhs2 = rename_var_pf(r, rhs1);
  return {lhs2, rhs2, r};
}

}  // namespace cast
