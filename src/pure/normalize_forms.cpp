// Conjunctive and disjunctive normal forms of pure formulas, with their
// preparatory rewrites, and the atom filter by constraint kind.
#include "core/cast/cast.h"
#include "core/debug.h"
#include "core/lib_comb.h"
#include "core/visit.h"
#include "pure/normalize.h"
#include "pure/normalize_raw.h"

namespace normalize {

using namespace cast;
namespace R = raw;

// Rebuilds negations, connectives and quantifiers around rewritten children.
template <class F>
static pure_form rebuild_children(const pure_form& pf, F&& rec) {
  return std::visit(
      [&](const auto& n) -> pure_form {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, PNeg>) {
          return R::pneg(rec(n.body), n.pos);
        } else if constexpr (std::is_same_v<N, PConj> || std::is_same_v<N, PDisj>) {
          std::vector<pure_form> ms;
          for (const auto& m : n.members) ms.push_back(rec(m));
          return std::make_shared<const pure_form_node>(N{std::move(ms), n.pos});
        } else if constexpr (std::is_same_v<N, PForall> || std::is_same_v<N, PExists>) {
          return std::make_shared<const pure_form_node>(N{n.vars, rec(n.body), n.pos});
        } else {
          static_assert(lib::is_one_of<N, BConst, BinRel, PRel>);
          return pf;
        }
      },
      pf->v);
}

// Each `a != b` becomes `a < b \/ b < a`, sharing the relation's position; for example `x != 3`
// gives `x < 3 \/ 3 < x`. Only the left operand is inspected: a null constant there, or a variable
// whose type kind is Null or TData, leaves the relation as it is.
pure_form transform_ne(const pure_form& pf) {
  if (auto* r = as<BinRel>(pf)) {
    if (r->rel != bin_rel::Ne) return pf;
    if (is<NullConst>(r->lhs)) return pf;
    if (auto* v = as<Var>(r->lhs)) {
      auto k = v->v.type.kind;
      if (k == globals::typ_kind::Null || k == globals::typ_kind::TData) return pf;
    }
    return R::pdisj({R::binrel(bin_rel::Lt, r->lhs, r->rhs, r->pos),
                     R::binrel(bin_rel::Lt, r->rhs, r->lhs, r->pos)},
                    r->pos);
  }
  // Relations other than Ne stop at the first branch; every other node is rebuilt so that Ne
  // relations under negations, connectives and quantifiers are also rewritten.
  return rebuild_children(pf, transform_ne);
}

template <class Outer>
static pure_form flatten(const pure_form& pf) {
  if (auto* o = as<Outer>(pf)) {
    std::vector<pure_form> ms;
    for (const auto& m0 : o->members) {
      pure_form m = flatten<Outer>(m0);
      if (auto* inner = as<Outer>(m))
        ms.insert(ms.end(), inner->members.begin(), inner->members.end());
      else
        ms.push_back(m);
    }
    // Only the outermost node's position survives; the positions of spliced inner nodes are
    // dropped.
    return std::make_shared<const pure_form_node>(Outer{std::move(ms), o->pos});
  }
  return rebuild_children(pf, flatten<Outer>);
}

pure_form flatten_conj(const pure_form& pf) {
  return flatten<PConj>(pf);
}
pure_form flatten_disj(const pure_form& pf) {
  return flatten<PDisj>(pf);
}

// The distribution step: Outer is kept at its nodes, Inner is distributed.
template <class Outer, class Inner>
static pure_form distribute(const pure_form& pf, const char* neg_msg) {
  // Precondition: negations must sit directly on a PRel. A negation over any other node, a BinRel
  // included, is reported through globals::error with the printed formula.
  if (auto* ng = as<PNeg>(pf)) {
    if (is<PRel>(ng->body)) return pf;
    globals::error(std::string(neg_msg) + pr_pf(pf));
  }
  // An Outer node keeps its kind. Each member is distributed, and any result that is itself an
  // Outer node is spliced in, so the output has no Outer directly under Outer.
  if (auto* o = as<Outer>(pf)) {
    std::vector<pure_form> ms;
    for (const auto& m0 : o->members) {
      pure_form m = distribute<Outer, Inner>(m0, neg_msg);
      if (auto* om = as<Outer>(m))
        ms.insert(ms.end(), om->members.begin(), om->members.end());
      else
        ms.push_back(m);
    }
    return std::make_shared<const pure_form_node>(Outer{std::move(ms), o->pos});
  }
  if (auto* in = as<Inner>(pf)) {
    std::vector<std::vector<pure_form>> alts;
    for (const auto& m0 : in->members) {
      pure_form m = distribute<Outer, Inner>(m0, neg_msg);
      if (auto* om = as<Outer>(m))
        alts.push_back(om->members);
      else
        alts.push_back({m});
    }
    constexpr bool cnf = std::is_same_v<Outer, PConj>;
    std::vector<pure_form> choices;
    for (const auto& choice : lib::gen_cartesian(alts))
      choices.push_back(cnf ? mk_pdisj(choice) : mk_pconj(choice));
    return cnf ? mk_pconj(choices) : mk_pdisj(choices);
  }
  // Quantifiers and atoms are returned untouched, so distribution never goes under a quantifier.
  return pf;
}

pure_form convert_cnf(const pure_form& pf) {
  return distribute<PConj, PDisj>(pf, "transform_cnf: PNeg ins't inward: ");
}

pure_form convert_dnf(const pure_form& pf) {
  return distribute<PDisj, PConj>(pf, "transform_dnf: PNeg isn't inward : ");
}

pure_form transform_cnf(const pure_form& pf) {
  // Order matters. Simplifying and pushing negations inward establish the precondition that
  // distribute checks. Disjunctions are flattened before CNF distribution. Unlike the DNF path,
  // this one leaves Ne relations unsplit.
  return debug::trace_1("transform_cnf", R::ppf, R::ppf, pf, [&] {
    pure_form r = simplify_all_pf(pf);
    r = push_negation_inward_pf(r);
    r = flatten_disj(r);
    return convert_cnf(r);
  });
}

pure_form transform_dnf(const pure_form& pf) {
  return debug::trace_1("transform_dnf", R::ppf, R::ppf, pf, [&] {
    pure_form r = simplify_all_pf(pf);
    r = push_negation_inward_pf(r);
    // Ne is split after negations are pushed in, so any Ne produced by that step is split too, and
    // each split relation adds two alternatives to the distribution.
    r = transform_ne(r);
    r = flatten_conj(r);
    return convert_dnf(r);
  });
}

// ---- filter by constraint kind -------------------------------------------------------

static std::optional<pure_form> filter_opt(const std::function<bool(const pure_form&)>& keep,
                                           const pure_form& pf) {
  // Returns nullopt when nothing remains. Atoms go through keep. Negations and disjunctions are
  // returned whole, without keep being applied to anything inside them.
  return std::visit(
      [&](const auto& n) -> std::optional<pure_form> {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, BConst> || std::is_same_v<N, BinRel> ||
                      std::is_same_v<N, PRel>) {
          if (keep(pf)) return pf;
          return std::nullopt;
        } else if constexpr (std::is_same_v<N, PNeg> || std::is_same_v<N, PDisj>) {
          return pf;
        } else if constexpr (std::is_same_v<N, PConj>) {
          std::vector<pure_form> ms;
          for (const auto& m : n.members)
            if (auto k = filter_opt(keep, m)) ms.push_back(*k);
          // A conjunction that loses all its members yields nullopt, so its parent drops it as
          // well, up to the top level.
          if (ms.empty()) return std::nullopt;
          return R::pconj(std::move(ms), n.pos);
        } else {
          static_assert(lib::is_one_of<N, PRel, PForall, PExists>);
          // A quantifier survives only if its body does, and it keeps its variables even if the
          // atoms naming them were dropped.
          auto b = filter_opt(keep, n.body);
          if (!b) return std::nullopt;
          return std::make_shared<const pure_form_node>(N{n.vars, *b, n.pos});
        }
      },
      pf->v);
}

pure_form filter_constr_pf(const std::function<bool(const pure_form&)>& keep, const pure_form& pf) {
  if (auto r = filter_opt(keep, pf)) return *r;
  // When nothing survives, the result is true at no position.
  return mk_true(globals::no_pos());
}

pure_form filter_constr_typ(const pure_form& pf, constr_typ constr) {
  auto pr_c = [](constr_typ c) { return globals::pr_constr(c); };
  return debug::trace_2("filter_constr_typ", pr_c, R::ppf, R::ppf, constr, pf, [&] {
    std::function<bool(const pure_form&)> keep;
    switch (constr) {
      // An atom is kept unless one of its free variables has a pointer type. An atom with no free
      // variables is kept here and also by CstPointer.
      case constr_typ::CstArith:
        keep = [](const pure_form& a) {
          for (const auto& v : fv_pf(a))
            if (globals::is_ptr_typ(v.type)) return false;
          return true;
        };
        break;
      case constr_typ::CstPointer:
        keep = [](const pure_form& a) {
          for (const auto& v : fv_pf(a))
            if (globals::is_int_typ(v.type)) return false;
          return true;
        };
        break;
      case constr_typ::CstAll:
        keep = [](const pure_form&) { return true; };
        break;
      // CstAuto keeps no atom, so a conjunction of atoms reduces to true, while top-level
      // negations and disjunctions still come through whole.
      case constr_typ::CstAuto:
        keep = [](const pure_form&) { return false; };
        break;
    }
    return filter_constr_pf(keep, pf);
  });
}

}  // namespace normalize
