/*
 * Builders and accessors for the input syntax tree. Every mk_ function wraps its parts in a node
 * held as a shared pointer to const, so built trees are never changed and subtrees can be shared
 * between them. Each node records the position it was built with; pos_of_exp and pos_of_f read it
 * back, looking inside the form struct for data, field and predicate atoms. collect_predicates
 * walks a formula and lists its spatial and predicate atoms.
 */
#include "frontend/syntax/iast.h"

#include "core/visit.h"

namespace iast {

namespace {

// The only places nodes are allocated; the const element type keeps every tree immutable after
// construction.
exp mk_e(decltype(exp_node::v) v) {
  return std::make_shared<const exp_node>(exp_node{std::move(v)});
}
formula mk_f(decltype(formula_node::v) v) {
  return std::make_shared<const formula_node>(formula_node{std::move(v)});
}

}  // namespace

var mk_var(std::string name, typ t) {
  return var{std::move(name), std::move(t)};
}

exp mk_null(const pos& p) {
  return mk_e(NullConst{p});
}
exp mk_exp_var(var v, const pos& p) {
  return mk_e(Var{std::move(v), p});
}
exp mk_iconst(int64_t value, const pos& p) {
  return mk_e(IConst{value, p});
}
exp mk_func(func fn, std::vector<exp> args, const pos& p) {
  return mk_e(Func{fn, std::move(args), p});
}
exp mk_bin_op(bin_op op, exp left, exp right, const pos& p) {
  return mk_e(BinOp{op, std::move(left), std::move(right), p});
}

formula mk_true(const pos& p) {
  return mk_f(BConst{true, p});
}
formula mk_false(const pos& p) {
  return mk_f(BConst{false, p});
}
formula mk_bconst(bool value, const pos& p) {
  return mk_f(BConst{value, p});
}
formula mk_bvar(var v, const pos& p) {
  return mk_f(BVar{std::move(v), p});
}
formula mk_bin_rel(bin_rel rel, exp left, exp right, const pos& p) {
  return mk_f(BinRel{rel, std::move(left), std::move(right), p});
}
formula mk_neg(formula f, const pos& p) {
  return mk_f(Neg{std::move(f), p});
}
formula mk_conj(formula left, formula right, const pos& p) {
  return mk_f(Conj{std::move(left), std::move(right), p});
}
formula mk_disj(formula left, formula right, const pos& p) {
  return mk_f(Disj{std::move(left), std::move(right), p});
}
formula mk_exists(const std::vector<var>& vs, formula body, const pos& p) {
  // Wraps from the last variable inward, so the first is outermost: variables x and y give Exists
  // x (Exists y body). An empty list returns the body unchanged, with no node at p.
  for (auto it = vs.rbegin(); it != vs.rend(); ++it) body = mk_f(Exists{*it, std::move(body), p});
  return body;
}
formula mk_forall(const std::vector<var>& vs, formula body, const pos& p) {
  for (auto it = vs.rbegin(); it != vs.rend(); ++it) body = mk_f(Forall{*it, std::move(body), p});
  return body;
}
formula mk_pred(std::string name, std::vector<exp> args, const pos& p) {
  // The position is stored in the pred_form, which is where pos_of_f looks for a Pred; mk_data and
  // mk_dataf do the same.
  return mk_f(Pred{pred_form{std::move(name), std::move(args), p}});
}
formula mk_data(exp root, std::string name, std::vector<exp> args, const pos& p) {
  return mk_f(Data{data_form{std::move(root), std::move(name), std::move(args), p}});
}
formula mk_dataf(exp root, std::string name, std::vector<std::pair<std::string, exp>> fields,
                 const pos& p) {
  return mk_f(Dataf{dataf_form{std::move(root), std::move(name), std::move(fields), p}});
}
formula mk_emp(const pos& p) {
  return mk_f(Emp{p});
}
formula mk_star(formula left, formula right, const pos& p) {
  return mk_f(Star{std::move(left), std::move(right), p});
}
formula mk_wand(formula left, formula right, const pos& p) {
  return mk_f(Wand{std::move(left), std::move(right), p});
}

entailment mk_entailment(formula lhs, formula rhs, const pos& p, globals::proof_mode mode) {
  return entailment{std::move(lhs), std::move(rhs), mode, p};
}

data_defn mk_data_defn(std::string name, std::vector<std::pair<typ, std::string>> fields,
                       const pos& p) {
  return data_defn{std::move(name), std::move(fields), p};
}

pred_defn mk_pred_defn(std::string name, std::vector<var> params,
                       std::optional<std::vector<formula>> cases, view_recur_type recur,
                       const pos& p) {
  // The member after recur always starts as std::nullopt; no parameter sets it here.
  return pred_defn{std::move(name), std::move(params), std::move(cases), recur, std::nullopt, p};
}

lemma mk_lemma(std::string name, formula lhs, formula rhs, bool unsafe, bool inferred,
               const pos& p) {
  // The arguments come in a different order from the members: unsafe and inferred are stored
  // before lhs and rhs.
  return lemma{std::move(name), unsafe, inferred, std::move(lhs), std::move(rhs), p};
}

InferRels mk_infer_rels(globals::infer_rels_typ kind, std::vector<entailment> ents) {
  return InferRels{kind, std::move(ents)};
}

command mk_expect_mvl(globals::mvl value) {
  return Expect{MvlResult{value}};
}

program mk_program() {
  // An empty program: empty name, four empty lists and no position.
  return program{"", {}, {}, {}, {}, globals::no_pos()};
}

const pos& pos_of_exp(const exp& e) {
  // Every expression node has its own pos member, so a generic lambda serves all alternatives.
  return std::visit([](const auto& n) -> const pos& { return n.pos; }, e->v);
}

const pos& pos_of_f(const formula& f) {
  return std::visit(
      [](const auto& n) -> const pos& {
        using T = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<T, Data>) {
          return n.df.pos;
        } else if constexpr (std::is_same_v<T, Dataf>) {
          return n.dff.pos;
        } else if constexpr (std::is_same_v<T, Pred>) {
          return n.pf.pos;
        } else {
          static_assert(lib::is_one_of<T, BVar, BConst, BinRel, Neg, Conj, Disj, Emp, Star, Wand,
                                       Forall, Exists>);
          return n.pos;
        }
      },
      f->v);
}

namespace {

// Emp, Data, Dataf and Pred are collected; BVar, BConst and BinRel match no branch and add
// nothing. Negation, the binary connectives and quantifiers are walked left before right, and
// repeated atoms are kept.
void collect_atoms(const formula& f, std::vector<formula>& acc) {
  std::visit(
      [&](const auto& n) {
        using T = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<T, Emp> || std::is_same_v<T, Data> ||
                      std::is_same_v<T, Dataf> || std::is_same_v<T, Pred>) {
          acc.push_back(f);
        } else if constexpr (std::is_same_v<T, Neg>) {
          collect_atoms(n.f, acc);
        } else if constexpr (std::is_same_v<T, Conj> || std::is_same_v<T, Disj> ||
                             std::is_same_v<T, Star> || std::is_same_v<T, Wand>) {
          collect_atoms(n.left, acc);
          collect_atoms(n.right, acc);
        } else if constexpr (std::is_same_v<T, Forall> || std::is_same_v<T, Exists>) {
          collect_atoms(n.body, acc);
        }
      },
      f->v);
}

}  // namespace

std::vector<formula> collect_predicates(const formula& f) {
  // Gathered left to right, then reversed: the order of an accumulator that
  // puts each atom in front.
  std::vector<formula> acc;
  collect_atoms(f, acc);
  // For example, a star of data atom a and predicate b gathers a then b and is returned as b, a.
  return {acc.rbegin(), acc.rend()};
}

}  // namespace iast
