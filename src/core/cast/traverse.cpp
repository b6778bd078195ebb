/*
 * Structural rewriting, walking and taking apart of formula trees built from shared, immutable
 * nodes (expressions, pure formulas, heap formulas, formulas). Each map or iteration first asks
 * the caller's function value for the node's kind and only rebuilds or descends when it gets no
 * answer. The map walks rebuild every inner node they pass, while childless leaves are returned as
 * they are and stay shared. On top of map_f, retag_instances gives predicate instances tags from
 * the process-wide counter in new_instance_tag. The rest flatten heaps and pure parts into
 * vectors, split off quantifier layers and build pairwise equalities.
 */
#include "core/cast/traverse.h"

#include <algorithm>
#include <string>
#include <type_traits>
#include <variant>

#include "core/cast/builders.h"
#include "core/cast/compare.h"
#include "core/cast/formula_tests.h"
#include "core/globals.h"
#include "core/visit.h"

namespace cast {

namespace {

// An empty map function value counts as "no answer", so the walk rebuilds the node itself.
template <class T>
std::optional<T> ask(const map_fn<T>& fn, const T& x) {
  if (!fn) return std::nullopt;
  return fn(x);
}

// An empty iteration function value answers false, which means "descend into the children".
template <class T>
bool ask(const iter_fn<T>& fn, const T& x) {
  return fn && fn(x);
}

// Wraps one variant alternative in a new const node, as the trees are never mutated in place.
template <class Node, class Alt>
std::shared_ptr<const Node> make(Alt&& alt) {
  return std::make_shared<const Node>(std::forward<Alt>(alt));
}

// Maps each expression in order, so fe sees them left to right and the result has the same length.
std::vector<exp> map_exps(const map_e_fn& fe, const std::vector<exp>& es) {
  std::vector<exp> out;
  out.reserve(es.size());
  for (const auto& e : es) out.push_back(map_e(fe, e));
  return out;
}

// The rebuilt data form keeps name, position and origin, but its last field is reset to
// std::nullopt instead of being copied. The arguments are mapped before the root, which matters
// when fe keeps state.
data_form map_df(const map_df_fn& fd, const map_e_fn& fe, const data_form& df) {
  if (auto r = ask(fd, df)) return *r;
  auto args = map_exps(fe, df->args);
  auto root = map_e(fe, df->root);
  return std::make_shared<const data_form_node>(
      data_form_node{root, df->name, std::move(args), df->pos, df->org, std::nullopt});
}

// Only the arguments are mapped. Tag and unfolded_from are copied, so a predicate instance keeps
// its identity, while the fifth field is reset to std::nullopt.
view_form map_vf(const map_vf_fn& fv, const map_e_fn& fe, const view_form& vf) {
  if (auto r = ask(fv, vf)) return *r;
  return std::make_shared<const view_form_node>(view_form_node{
      vf->name, map_exps(fe, vf->args), vf->pos, vf->org, std::nullopt, vf->tag, vf->unfolded_from});
}

}  // namespace

// ---- map -------------------------------------------------------------------

exp map_e(const map_e_fn& fe, const exp& e) {
  // When fe answers, its result replaces the whole subtree unwalked. Otherwise Func and BinOp are
  // rebuilt even if no child changed.
  if (auto r = ask(fe, e)) return *r;
  return std::visit(
      [&](const auto& n) -> exp {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, Func>) {
          return make<exp_node>(Func{n.fn, map_exps(fe, n.args), n.pos});
        } else if constexpr (std::is_same_v<N, BinOp>) {
          // The right operand is mapped before the left, so a stateful fe meets BinOp operands
          // right to left, unlike iter_e and the folds.
          auto rhs = map_e(fe, n.rhs);
          auto lhs = map_e(fe, n.lhs);
          return make<exp_node>(BinOp{n.op, lhs, rhs, n.pos});
        } else {
          static_assert(lib::is_one_of<N, NullConst, Var, IConst, LTerm>);  // no sub-expressions
          return e;
        }
      },
      e->v);
}

// Bound variable lists of PForall and PExists are never passed to fe; only bodies are mapped.
pure_form map_p(const map_pf_fn& fp, const map_e_fn& fe, const pure_form& pf) {
  if (auto r = ask(fp, pf)) return *r;
  return std::visit(
      [&](const auto& n) -> pure_form {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, BConst>) {
          return pf;
        } else if constexpr (std::is_same_v<N, BinRel>) {
          // As in map_e, the right side goes through fe first.
          auto rhs = map_e(fe, n.rhs);
          auto lhs = map_e(fe, n.lhs);
          return make<pure_form_node>(BinRel{n.rel, lhs, rhs, n.pos});
        } else if constexpr (std::is_same_v<N, PRel>) {
          return make<pure_form_node>(PRel{rform{n.rf.name, map_exps(fe, n.rf.args), n.rf.pos}});
        } else if constexpr (std::is_same_v<N, PNeg>) {
          // The negation goes back through mk_pneg rather than a plain node, with the mapped body.
          return mk_pneg(map_p(fp, fe, n.body), n.pos);
        } else if constexpr (std::is_same_v<N, PConj> || std::is_same_v<N, PDisj>) {
          std::vector<pure_form> ms;
          ms.reserve(n.members.size());
          for (const auto& m : n.members) ms.push_back(map_p(fp, fe, m));
          return make<pure_form_node>(N{std::move(ms), n.pos});
        } else {
          static_assert(lib::is_one_of<N, PForall, PExists>);
          return make<pure_form_node>(N{n.vars, map_p(fp, fe, n.body), n.pos});
        }
      },
      pf->v);
}

// fv and fd are asked per view or data form inside each atom group. fh is asked for every heap
// node, including the star and wand nodes themselves.
heap_form map_h(const map_hf_fn& fh, const map_vf_fn& fv, const map_df_fn& fd, const map_e_fn& fe,
                const heap_form& hf) {
  if (auto r = ask(fh, hf)) return *r;
  return std::visit(
      [&](const auto& n) -> heap_form {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, HEmp>) {
          return hf;
        } else if constexpr (std::is_same_v<N, HAtom>) {
          std::vector<data_form> dfs;
          dfs.reserve(n.dfs.size());
          for (const auto& df : n.dfs) dfs.push_back(map_df(fd, fe, df));
          std::vector<view_form> vfs;
          vfs.reserve(n.vfs.size());
          for (const auto& vf : n.vfs) vfs.push_back(map_vf(fv, fe, vf));
          return make<heap_form_node>(HAtom{std::move(dfs), std::move(vfs), n.pos});
        } else {
          static_assert(lib::is_one_of<N, HStar, HWand>);
          // Right before left again: for a * b, instances in b reach fv before those in a.
          auto rhs = map_h(fh, fv, fd, fe, n.rhs);
          auto lhs = map_h(fh, fv, fd, fe, n.lhs);
          return make<heap_form_node>(N{lhs, rhs, n.pos});
        }
      },
      hf->v);
}

// Quantifier variable lists are carried over untouched. For FBase the heap part is mapped before
// the pure part.
formula map_f(const map_f_fn& ff, const map_hf_fn& fh, const map_vf_fn& fv, const map_df_fn& fd,
              const map_pf_fn& fp, const map_e_fn& fe, const formula& f) {
  if (auto r = ask(ff, f)) return *r;
  return std::visit(
      [&](const auto& n) -> formula {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, FBase>) {
          auto hf = map_h(fh, fv, fd, fe, n.hf);
          auto pf = map_p(fp, fe, n.pf);
          return make<formula_node>(FBase{hf, pf, n.pos});
        } else {
          static_assert(lib::is_one_of<N, FExists, FForall>);
          return make<formula_node>(N{n.vars, map_f(ff, fh, fv, fd, fp, fe, n.body), n.pos});
        }
      },
      f->v);
}

// ---- iteration ---------------------------------------------------------------

void iter_e(const iter_fn<exp>& fe, const exp& e) {
  // A true answer skips the children. Operands are visited left to right here, the reverse of
  // map_e.
  if (ask(fe, e)) return;
  std::visit(
      lib::overloaded{
          [&](const Func& f) {
            for (const auto& a : f.args) iter_e(fe, a);
          },
          [&](const BinOp& b) {
            iter_e(fe, b.lhs);
            iter_e(fe, b.rhs);
          },
          [](const auto& n) {
            // no sub-expressions
            static_assert(lib::is_one_of<std::decay_t<decltype(n)>, NullConst, Var, IConst, LTerm>);
          }},
      e->v);
}

// BConst matches no branch and is visited as a leaf; bound variables are never handed to fe.
void iter_p(const iter_fn<pure_form>& fp, const iter_fn<exp>& fe, const pure_form& pf) {
  if (ask(fp, pf)) return;
  std::visit(
      [&](const auto& n) {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, BinRel>) {
          iter_e(fe, n.lhs);
          iter_e(fe, n.rhs);
        } else if constexpr (std::is_same_v<N, PRel>) {
          for (const auto& a : n.rf.args) iter_e(fe, a);
        } else if constexpr (std::is_same_v<N, PNeg>) {
          iter_p(fp, fe, n.body);
        } else if constexpr (std::is_same_v<N, PConj> || std::is_same_v<N, PDisj>) {
          for (const auto& m : n.members) iter_p(fp, fe, m);
        } else if constexpr (std::is_same_v<N, PForall> || std::is_same_v<N, PExists>) {
          iter_p(fp, fe, n.body);
        }
      },
      pf->v);
}

// Data and view forms have no function value of their own. Each data form gives its root and then
// its arguments to fe, and each view form gives its arguments. HEmp matches no branch and visits
// nothing.
void iter_h(const iter_fn<heap_form>& fh, const iter_fn<exp>& fe, const heap_form& hf) {
  if (ask(fh, hf)) return;
  std::visit(
      [&](const auto& n) {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, HAtom>) {
          for (const auto& df : n.dfs) {
            iter_e(fe, df->root);
            for (const auto& a : df->args) iter_e(fe, a);
          }
          for (const auto& vf : n.vfs)
            for (const auto& a : vf->args) iter_e(fe, a);
        } else if constexpr (std::is_same_v<N, HStar> || std::is_same_v<N, HWand>) {
          iter_h(fh, fe, n.lhs);
          iter_h(fh, fe, n.rhs);
        }
      },
      hf->v);
}

// Quantifier layers are passed straight to their body, and their variables are never visited.
void iter_f(const iter_fn<formula>& ff, const iter_fn<heap_form>& fh, const iter_fn<pure_form>& fp,
            const iter_fn<exp>& fe, const formula& f) {
  if (ask(ff, f)) return;
  std::visit(
      [&](const auto& n) {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, FBase>) {
          iter_h(fh, fe, n.hf);
          iter_p(fp, fe, n.pf);
        } else {
          static_assert(lib::is_one_of<N, FExists, FForall>);
          iter_f(ff, fh, fp, fe, n.body);
        }
      },
      f->v);
}

// ---- occurrences and origins -------------------------------------------------

namespace {
// Always answers, so each variable occurrence adds one or nothing; e.g. x + x > x counted for x
// gives 3.
fold_fn<int64_t, var> count_var(const var& v) {
  return [v](const int64_t& n, const var& x) -> std::optional<int64_t> {
    return eq_var(x, v) ? n + 1 : n;
  };
}
}  // namespace

int64_t count_var_occurrence_pf(const pure_form& pf, const var& v) {
  // Only variable occurrences inside expressions are counted. Variables bound by a quantifier's
  // list are not counted.
  return fold_p<int64_t>(nullptr, nullptr, count_var(v), 0, pf);
}

// Data form roots count as occurrences too, along with all data and view form arguments.
int64_t count_var_occurrence_hf(const heap_form& hf, const var& v) {
  return fold_h<int64_t>(nullptr, nullptr, count_var(v), 0, hf);
}

// Unlike map_h, there is no function value; every atom is rebuilt with org. View forms get tag 0
// and a null unfolded_from, and data forms get std::nullopt in their last field, so
// identify_instances will later give them fresh tags.
heap_form change_origin_hf(heap_org org, const heap_form& hf) {
  return std::visit(
      [&](const auto& n) -> heap_form {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, HEmp>) {
          return hf;
        } else if constexpr (std::is_same_v<N, HAtom>) {
          std::vector<data_form> dfs;
          dfs.reserve(n.dfs.size());
          for (const auto& df : n.dfs)
            dfs.push_back(std::make_shared<const data_form_node>(
                data_form_node{df->root, df->name, df->args, df->pos, org, std::nullopt}));
          std::vector<view_form> vfs;
          vfs.reserve(n.vfs.size());
          for (const auto& vf : n.vfs)
            vfs.push_back(std::make_shared<const view_form_node>(
                view_form_node{vf->name, vf->args, vf->pos, org, std::nullopt, 0, nullptr}));
          return make<heap_form_node>(HAtom{std::move(dfs), std::move(vfs), n.pos});
        } else {
          static_assert(lib::is_one_of<N, HStar, HWand>);
          auto lhs = change_origin_hf(org, n.lhs);
          auto rhs = change_origin_hf(org, n.rhs);
          return make<heap_form_node>(N{lhs, rhs, n.pos});
        }
      },
      hf->v);
}

// The counter is shared by all callers in the process. The first call gives 1, so 0 stays free to
// mean "no tag yet".
int64_t new_instance_tag() {
  static int64_t last = 0;
  return ++last;
}

namespace {

// `f` with each predicate instance replaced by `retag` of it (or kept when it
// answers none).
formula retag_instances(const formula& f,
                        const std::function<std::optional<view_form>(const view_form&)>& retag) {
  // changed is captured by reference and set only when retag gives a replacement.
  bool changed = false;
  map_vf_fn fv = [&](const view_form& vf) -> std::optional<view_form> {
    auto r = retag(vf);
    if (r) changed = true;
    return r;
  };
  // When nothing was retagged, the rebuilt copy is dropped and the caller gets the very same
  // formula object back.
  formula out = map_f(nullptr, nullptr, fv, nullptr, nullptr, nullptr, f);
  return changed ? out : f;
}

}  // namespace

// Every instance gets a fresh tag, even an already tagged one. Tags follow map_h's order, so the
// right side of a star is numbered before the left.
formula mark_unfolded(const formula& f, const view_form& from) {
  return retag_instances(f, [&](const view_form& vf) -> std::optional<view_form> {
    // A mutable copy of the node, so tag and unfolded_from can be set before it is returned as a
    // const view_form.
    auto n = std::make_shared<view_form_node>(*vf);
    n->tag = new_instance_tag();
    n->unfolded_from = from;
    return n;
  });
}

namespace {

// Checks only HAtom groups reached through stars and wands; HEmp has no instances and yields
// false.
bool has_untagged_instance(const heap_form& hf) {
  if (const auto* a = as<HAtom>(hf))
    return std::any_of(a->vfs.begin(), a->vfs.end(),
                       [](const view_form& v) { return v->tag == 0; });
  if (const auto* s = as<HStar>(hf))
    return has_untagged_instance(s->lhs) || has_untagged_instance(s->rhs);
  if (const auto* w = as<HWand>(hf))
    return has_untagged_instance(w->lhs) || has_untagged_instance(w->rhs);
  return false;
}

}  // namespace

// Only untagged instances (tag 0) get a new tag; tagged ones answer none and keep their identity.
formula identify_instances(const formula& f) {
  // Most goals have nothing new to name: looking costs less than rebuilding.
  if (!has_untagged_instance(extract_hf(f))) return f;
  return retag_instances(f, [](const view_form& vf) -> std::optional<view_form> {
    if (vf->tag != 0) return std::nullopt;
    auto n = std::make_shared<view_form_node>(*vf);
    n->tag = new_instance_tag();
    return n;
  });
}

formula change_origin(heap_org org, const formula& f) {
  return std::visit(
      [&](const auto& n) -> formula {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, FBase>) {
          // The pure part is shared unchanged; only the heap is rebuilt with the new origin.
          return make<formula_node>(FBase{change_origin_hf(org, n.hf), n.pf, n.pos});
        } else {
          static_assert(lib::is_one_of<N, FExists, FForall>);
          return make<formula_node>(N{n.vars, change_origin(org, n.body), n.pos});
        }
      },
      f->v);
}

// Any atom that is not HData is read as HView through std::get.
heap_org get_origin_hatom(const heap_atom& ha) {
  if (auto* d = as<HData>(ha)) return d->df->org;
  return std::get<HView>(ha).vf->org;
}

// ---- collectors ----------------------------------------------------------------

namespace {

template <class T>
void append(std::vector<T>& to, const std::vector<T>& from) {
  to.insert(to.end(), from.begin(), from.end());
}

// Descends through negation and quantifiers, so a negated or bound atom is collected without its
// negation or binder.
void collect_atoms(const pure_form& pf, std::vector<pure_form>& out) {
  std::visit(
      [&](const auto& n) {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, BConst> || std::is_same_v<N, BinRel> ||
                      std::is_same_v<N, PRel>) {
          out.push_back(pf);
        } else if constexpr (std::is_same_v<N, PConj> || std::is_same_v<N, PDisj>) {
          for (const auto& m : n.members) collect_atoms(m, out);
        } else {
          static_assert(lib::is_one_of<N, PRel, PNeg, PForall, PExists>);
          collect_atoms(n.body, out);
        }
      },
      pf->v);
}

// Flattens nested conjunctions and unwraps one-member disjunctions; other disjunctions and
// negations stay whole. E.g. a & (b & c) gives [a, b, c].
void collect_conjuncts(const pure_form& pf, std::vector<pure_form>& out) {
  if (auto* c = as<PConj>(pf)) {
    for (const auto& m : c->members) collect_conjuncts(m, out);
  } else if (auto* d = as<PDisj>(pf); d && d->members.size() == 1) {
    collect_conjuncts(d->members.front(), out);
  } else {
    out.push_back(pf);
  }
}

// BConst and BinRel contribute nothing; relation instances under negation or quantifiers are still
// collected.
void collect_rforms(const pure_form& pf, std::vector<rform>& out) {
  std::visit(
      [&](const auto& n) {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, PRel>) {
          out.push_back(n.rf);
        } else if constexpr (std::is_same_v<N, PNeg> || std::is_same_v<N, PForall> ||
                             std::is_same_v<N, PExists>) {
          collect_rforms(n.body, out);
        } else if constexpr (std::is_same_v<N, PConj> || std::is_same_v<N, PDisj>) {
          for (const auto& m : n.members) collect_rforms(m, out);
        }
      },
      pf->v);
}

// Heap atoms of a heap formula, left side of a star before the right.
// `who` names the collector in the message for a magic wand.
template <class Take>
void collect_heap(const heap_form& hf, const char* who, Take&& take) {
  // HEmp contributes nothing. A wand is reported through globals::error with the collector's name
  // instead of being collected.
  std::visit(
      [&](const auto& n) {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, HAtom>) {
          take(n);
        } else if constexpr (std::is_same_v<N, HStar>) {
          collect_heap(n.lhs, who, take);
          collect_heap(n.rhs, who, take);
        } else if constexpr (std::is_same_v<N, HWand>) {
          globals::error(std::string(who) + ": handle Wand later");
        }
      },
      hf->v);
}

// Returns a reference into f's own nodes, valid only as long as f is kept alive.
const formula& base_of(const formula& f) {
  const formula* g = &f;
  while (true) {
    if (auto* e = as<FExists>(*g)) {
      g = &e->body;
    } else if (auto* a = as<FForall>(*g)) {
      g = &a->body;
    } else {
      return *g;
    }
  }
}

}  // namespace

std::vector<pure_form> collect_pure_atom_pf(const pure_form& pf) {
  std::vector<pure_form> out;
  collect_atoms(pf, out);
  return out;
}

std::vector<pure_form> collect_pure_conjuncts_pf(const pure_form& pf) {
  std::vector<pure_form> out;
  collect_conjuncts(pf, out);
  return out;
}

// Unlike the heap and relation collectors, a quantified formula is not looked through here and
// yields an empty list.
std::vector<pure_form> collect_pure_conjuncts(const formula& f) {
  if (auto* b = as<FBase>(f)) return collect_pure_conjuncts_pf(b->pf);
  return {};
}

std::vector<pure_form> collect_pure_conjuncts_ent(const entailment& ent) {
  // Left side conjuncts come first, then those of the right side.
  auto out = collect_pure_conjuncts(ent.ent_lhs);
  append(out, collect_pure_conjuncts(ent.ent_rhs));
  return out;
}

std::vector<pure_form> collect_pure_conjuncts_pent(const pure_entail& pent) {
  auto out = collect_pure_conjuncts_pf(pent.pent_lhs);
  append(out, collect_pure_conjuncts_pf(pent.pent_rhs));
  return out;
}

std::vector<view_form> collect_view_form_hf(const heap_form& hf) {
  std::vector<view_form> out;
  collect_heap(hf, "collect_view_form_hf", [&](const HAtom& a) { append(out, a.vfs); });
  return out;
}

std::vector<view_form> collect_view_form(const formula& f) {
  // base_of strips quantifier layers, so the std::get expects an FBase beneath them.
  return collect_view_form_hf(std::get<FBase>(base_of(f)->v).hf);
}

std::vector<data_form> collect_data_form_hf(const heap_form& hf) {
  std::vector<data_form> out;
  collect_heap(hf, "collect_data_form_hf", [&](const HAtom& a) { append(out, a.dfs); });
  return out;
}

std::vector<data_form> collect_data_form(const formula& f) {
  return collect_data_form_hf(std::get<FBase>(base_of(f)->v).hf);
}

std::vector<heap_atom> collect_hatom_hf(const heap_form& hf) {
  std::vector<heap_atom> out;
  collect_heap(hf, "collect_hatom_hf", [&](const HAtom& a) {
    // Most heaps are one group: one allocation for a long left side.
    if (out.empty()) out.reserve(a.dfs.size() + a.vfs.size());
    // Within a group all data forms come before its view forms, so the output order does not
    // follow the source order across kinds.
    for (const auto& df : a.dfs) out.push_back(HData{df});
    for (const auto& vf : a.vfs) out.push_back(HView{vf});
  });
  return out;
}

std::vector<heap_atom> collect_hatom(const formula& f) {
  return collect_hatom_hf(std::get<FBase>(base_of(f)->v).hf);
}

std::vector<heap_atom> collect_hatom_ent(const entailment& ent) {
  auto out = collect_hatom(ent.ent_lhs);
  append(out, collect_hatom(ent.ent_rhs));
  return out;
}

std::vector<rform> collect_rform_pf(const pure_form& pf) {
  std::vector<rform> out;
  collect_rforms(pf, out);
  return out;
}

std::vector<rform> collect_rform(const formula& f) {
  return collect_rform_pf(std::get<FBase>(base_of(f)->v).pf);
}

std::vector<rform> collect_rform_fs(const std::vector<formula>& fs) {
  std::vector<rform> out;
  for (const auto& f : fs) append(out, collect_rform(f));
  return out;
}

std::vector<rform> collect_rform_ent(const entailment& ent) {
  auto out = collect_rform(ent.ent_lhs);
  append(out, collect_rform(ent.ent_rhs));
  return out;
}

std::vector<rform> collect_rform_pent(const pure_entail& pent) {
  auto out = collect_rform_pf(pent.pent_lhs);
  append(out, collect_rform_pf(pent.pent_rhs));
  return out;
}

formula extract_rform(const formula& f) {
  // The relation instances of f's innermost pure part are rebuilt as one pure conjunction, without
  // the heap or any quantifiers.
  return mk_fpure(mk_pconj_rfs(collect_rform(f)));
}

std::vector<typ> collect_typ_pf(const pure_form& pf) {
  std::vector<typ> ts;
  // Types come from the free variables of pf, so variables bound inside pf add nothing.
  for (const auto& v : fv_pf(pf)) ts.push_back(typ_of_var(v));
  return globals::dedup_ts(ts);
}

namespace {
std::vector<typ> typs_of_exps(const std::vector<exp>& es) {
  std::vector<typ> ts;
  ts.reserve(es.size());
  for (const auto& e : es) ts.push_back(typ_of_exp(e));
  return ts;
}
}  // namespace

std::vector<typ> collect_typ_df(const data_form& df) {
  // The root's type comes first, then the types of the arguments, before duplicates are removed.
  std::vector<typ> ts{typ_of_exp(df->root)};
  append(ts, typs_of_exps(df->args));
  return globals::dedup_ts(ts);
}

std::vector<typ> collect_typ_vf(const view_form& vf) {
  return globals::dedup_ts(typs_of_exps(vf->args));
}

std::vector<typ> collect_typ_hf(const heap_form& hf) {
  // Data form types and view form types are deduplicated separately and then once more together,
  // so data types stay in front.
  std::vector<typ> dts;
  for (const auto& df : collect_data_form_hf(hf)) append(dts, collect_typ_df(df));
  std::vector<typ> vts;
  for (const auto& vf : collect_view_form_hf(hf)) append(vts, collect_typ_vf(vf));
  auto ts = globals::dedup_ts(dts);
  append(ts, globals::dedup_ts(vts));
  return globals::dedup_ts(ts);
}

std::vector<typ> collect_typ_ha(const heap_atom& ha) {
  if (auto* d = as<HData>(ha)) return collect_typ_df(d->df);
  return collect_typ_vf(std::get<HView>(ha).vf);
}

std::vector<typ> collect_typ_has(const std::vector<heap_atom>& has) {
  std::vector<typ> ts;
  for (const auto& ha : has) append(ts, collect_typ_ha(ha));
  return globals::dedup_ts(ts);
}

std::vector<typ> collect_typ_hfs(const std::vector<heap_form>& hfs) {
  std::vector<typ> ts;
  for (const auto& hf : hfs) append(ts, collect_typ_hf(hf));
  return globals::dedup_ts(ts);
}

// ---- extraction and injection ------------------------------------------------

pure_form extract_pf(const formula& f) {
  // The heap part is dropped, but each quantifier layer is kept as a pure quantifier over the pure
  // part.
  return std::visit(
      [&](const auto& n) -> pure_form {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, FBase>) {
          return n.pf;
        } else if constexpr (std::is_same_v<N, FExists>) {
          return mk_pexists(n.vars, extract_pf(n.body), n.pos);
        } else {
          static_assert(lib::is_one_of<N, FForall>);
          return mk_pforall(n.vars, extract_pf(n.body), n.pos);
        }
      },
      f->v);
}

heap_form extract_hf(const formula& f) {
  return std::get<FBase>(base_of(f)->v).hf;
}

// Each quantifier layer becomes its own group, even when two adjacent layers are of the same kind.
std::tuple<std::vector<qvar>, heap_form, pure_form> extract_components_f(const formula& f) {
  std::vector<qvar> groups;
  const formula* g = &f;
  while (true) {
    if (auto* e = as<FExists>(*g)) {
      groups.push_back(QExists{e->vars});
      g = &e->body;
    } else if (auto* a = as<FForall>(*g)) {
      groups.push_back(QForall{a->vars});
      g = &a->body;
    } else {
      // This std::get expects an FBase below the quantifier layers.
      const auto& b = std::get<FBase>((*g)->v);
      return {std::move(groups), b.hf, b.pf};
    }
  }
}

formula mk_hstar_inject_pf(const formula& f, const pure_form& pf) {
  // The new pure formula is conjoined after the existing pure part, under the same quantifier
  // groups and with the heap unchanged.
  auto [groups, hf, pf0] = extract_components_f(f);
  auto conj = mk_pconj({pf0, pf});
  return mk_qform(groups, mk_fbase(hf, conj));
}

// ---- quantifier groups -----------------------------------------------------------

vars get_exists_vars(const std::vector<qvar>& qvs) {
  vars out;
  for (const auto& q : qvs)
    if (auto* e = as<QExists>(q)) append(out, e->vars);
  return out;
}

vars get_forall_vars(const std::vector<qvar>& qvs) {
  vars out;
  for (const auto& q : qvs)
    if (auto* a = as<QForall>(q)) append(out, a->vars);
  return out;
}

vars vars_of_qvars(const std::vector<qvar>& qvs) {
  vars out;
  for (const auto& q : qvs) std::visit([&](const auto& g) { append(out, g.vars); }, q);
  return out;
}

// Each group keeps its kind. A group left with no variables after removing vs is dropped, so the
// output can be shorter than qvs.
std::vector<qvar> diff_qvs(const std::vector<qvar>& qvs, const vars& vs) {
  std::vector<qvar> out;
  for (const auto& q : qvs) {
    std::visit(
        [&](const auto& g) {
          using G = std::decay_t<decltype(g)>;
          auto rest = diff_vs(g.vars, vs);
          if (!rest.empty()) out.push_back(G{std::move(rest)});
        },
        q);
  }
  return out;
}

// ---- pairwise equalities ---------------------------------------------------------

namespace {
// The rest of the list is built first. For [a, b] and [c, d] this yields a = c & b = d, a single
// pair yields just its equality, and two empty lists yield true.
pure_form eq_el_from(const std::vector<exp>& xs, const std::vector<exp>& ys, size_t i,
                     const pos& p) {
  if (i == xs.size() && i == ys.size()) return mk_true(p);
  // Lists of different lengths are reported once the shorter one runs out.
  if (i == xs.size() || i == ys.size()) globals::error("mk_eq_exp: two exp list of different size");
  auto rest = eq_el_from(xs, ys, i + 1, p);
  auto eq = mk_eq_exp(xs[i], ys[i], p);
  if (is_true_pf(rest)) return eq;
  return mk_pconj({eq, rest}, p);
}

pure_form eq_vl_from(const vars& xs, const vars& ys, size_t i, const pos& p) {
  if (i == xs.size() && i == ys.size()) return mk_true(p);
  if (i == xs.size() || i == ys.size()) globals::error("mk_eq_vl: two var list of different size");
  auto rest = eq_vl_from(xs, ys, i + 1, p);
  // Pairs of equal variables are skipped. For [x, y] and [x, z] only y = z remains, and when all
  // pairs are equal the result is true.
  if (eq_var(xs[i], ys[i])) return rest;
  auto eq = mk_eq_var(xs[i], ys[i], p);
  if (is_true_pf(rest)) return eq;
  return mk_pconj({eq, rest}, p);
}
}  // namespace

// Recursion depth equals the list length, with one stack frame per pair.
pure_form mk_eq_el(const std::vector<exp>& xs, const std::vector<exp>& ys, const pos& p) {
  return eq_el_from(xs, ys, 0, p);
}

pure_form mk_eq_vl(const vars& xs, const vars& ys, const pos& p) {
  return eq_vl_from(xs, ys, 0, p);
}

}  // namespace cast
