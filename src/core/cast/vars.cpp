/*
 * Computes the variables and built-in functions that core-language formulas mention, fills name
 * reservations, and reads positions and types off nodes. Two private walkers do the work:
 * var_collector gathers variables, either free ones only, keeping a stack of the names bound by
 * enclosing quantifiers, or all of them with the quantified lists included; func_collector gathers
 * functions. Each public entry builds a fresh collector, feeds it one or more nodes and returns
 * its list, so results keep first-occurrence order and no name repeats. walk_formula visits the
 * heap part before the pure part, which fixes the order that fv, fhv and fv_and_fhv share.
 */
#include "core/cast/vars.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_set>

#include "core/cast/compare.h"
#include "core/cast/defaults.h"
#include "core/debug.h"
#include "core/visit.h"

namespace cast {

namespace {

// A linear scan that compares names only; the variable's type plays no part.
bool has_name(const std::string& name, const vars& vs) {
  for (const var& v : vs)
    if (v.name == name) return true;
  return false;
}

using lib::overloaded;

// Beyond this many names a list is looked up through a hash set of them: a
// long left side has thousands of variables, and scanning the list for each
// one made a walk quadratic.
constexpr size_t kListLookup = 32;

// Collects variables in walk order, first occurrence of each name kept.
// Deduplicating the whole walk once gives the same list as deduplicating at
// every level, and removing the names bound by the enclosing quantifiers
// during the walk gives the same list as removing them level by level.
struct var_collector {
  bool free_only;  // skip occurrences bound by an enclosing quantifier
  // The result: each name once, with the type of its first occurrence, in walk order.
  vars out;
  // Names of the enclosing quantifiers, used as a stack: under() pushes a list and truncates back
  // to the old size afterwards, so a name bound by two nested scopes stays bound until both end.
  vars bound;
  // The names of `out` once it is long.
  std::unordered_set<std::string> seen;

  // Short lists are checked by scanning. Once out holds kListLookup entries, the hash set is
  // filled from out on first need and used from then on, so out and seen hold the same names. With
  // 32 names already collected, the next add fills seen with those 32 and then inserts the new
  // name.
  void add(const var& v) {
    // In free mode, a name bound by any enclosing quantifier is dropped before the repeat check,
    // so it never reaches out.
    if (free_only && has_name(v.name, bound)) return;
    if (out.size() < kListLookup) {
      if (!has_name(v.name, out)) out.push_back(v);
      return;
    }
    if (seen.empty())
      for (const var& o : out) seen.insert(o.name);
    if (seen.insert(v.name).second) out.push_back(v);
  }
  void add_all(const vars& vs) {
    for (const var& v : vs) add(v);
  }

  // Expressions hold no binders, so every variable occurrence is added left to right. Constants
  // add nothing, linear terms add each term's variable, and functions and binary operations
  // recurse into their operands.
  void exp(const cast::exp& e) {
    std::visit(
        overloaded{[](const NullConst&) {}, [](const IConst&) {}, [&](const Var& x) { add(x.v); },
                   [&](const LTerm& x) {
                     for (const auto& t : x.lt.terms) add(t.v);
                   },
                   [&](const Func& x) {
                     for (const auto& a : x.args) exp(a);
                   },
                   [&](const BinOp& x) {
                     exp(x.lhs);
                     exp(x.rhs);
                   }},
        e->v);
  }
  void exps(const std::vector<cast::exp>& es) {
    for (const auto& e : es) exp(e);
  }

  // Scope handling for one quantifier list. In free mode the list only shadows names for the body.
  // In all mode the list itself is added first, so quantified variables come before the body's in
  // the result even when the body never uses them.
  template <class Body>
  void under(const vars& vs, Body&& body) {
    if (free_only) {
      size_t n = bound.size();
      bound.insert(bound.end(), vs.begin(), vs.end());
      body();
      // Truncating rather than erasing by name restores exactly the outer scope, even when the
      // pushed list repeats outer names.
      bound.resize(n);
    } else {
      add_all(vs);
      body();
    }
  }

  // PRel contributes only its arguments; the relation name is not a variable. Pure quantifiers go
  // through under(), so they bind names the same way formula quantifiers do.
  void pf(const pure_form& p) {
    std::visit(
        overloaded{[](const BConst&) {},
                   [&](const BinRel& x) {
                     exp(x.lhs);
                     exp(x.rhs);
                   },
                   [&](const PRel& x) { exps(x.rf.args); }, [&](const PNeg& x) { pf(x.body); },
                   [&](const PConj& x) {
                     for (const auto& m : x.members) pf(m);
                   },
                   [&](const PDisj& x) {
                     for (const auto& m : x.members) pf(m);
                   },
                   [&](const PForall& x) { under(x.vars, [&] { pf(x.body); }); },
                   [&](const PExists& x) { under(x.vars, [&] { pf(x.body); }); }},
        p->v);
  }

  void df(const data_form& d) {
    exp(d->root);
    exps(d->args);
  }
  void vf(const view_form& v) { exps(v->args); }

  // Separating conjunction and wand are walked left side first, and an atom's data forms are
  // visited before its predicate forms.
  void hf(const heap_form& h) {
    std::visit(overloaded{[](const HEmp&) {},
                          [&](const HAtom& x) {
                            for (const auto& d : x.dfs) df(d);
                            for (const auto& v : x.vfs) vf(v);
                          },
                          [&](const HStar& x) {
                            hf(x.lhs);
                            hf(x.rhs);
                          },
                          [&](const HWand& x) {
                            hf(x.lhs);
                            hf(x.rhs);
                          }},
               h->v);
  }
};

// The formula walks: `with_pure` adds the pure part after the heap part
// (through `pure`, so that `fv` passes the pure part to the traced `fv_pf`);
// `bind_quantified` lists (or removes) the quantifier lists.
template <class Pure>
void walk_formula(var_collector& c, const formula& f, bool with_pure, Pure&& pure) {
  // A formula's base sits only at the end of its quantifier chain, so pure is called once per
  // formula: after the heap walk and inside every formula-level scope.
  std::visit(overloaded{[&](const FBase& x) {
                          c.hf(x.hf);
                          if (with_pure) pure(x.pf);
                        },
                        [&](const FExists& x) {
                          c.under(x.vars, [&] { walk_formula(c, x.body, with_pure, pure); });
                        },
                        [&](const FForall& x) {
                          c.under(x.vars, [&] { walk_formula(c, x.body, with_pure, pure); });
                        }},
             f->v);
}

// Gathers built-in functions over the same shapes as var_collector. Quantifiers are walked
// straight through because they bind variables, not functions. Repeats are always found by a
// linear scan through mem_funcs.
struct func_collector {
  funcs out;
  void add(func f) {
    if (!mem_funcs(f, out)) out.push_back(f);
  }
  // Only Func and BinOp nodes can hold functions. A function's own symbol is recorded before the
  // functions nested in its arguments, so f(g(x)) gives [f, g].
  void exp(const cast::exp& e) {
    if (auto* x = as<Func>(e)) {
      add(x->fn);
      for (const auto& a : x->args) exp(a);
    } else if (auto* b = as<BinOp>(e)) {
      exp(b->lhs);
      exp(b->rhs);
    }
  }
  void exps(const std::vector<cast::exp>& es) {
    for (const auto& e : es) exp(e);
  }
  void pf(const pure_form& p) {
    std::visit(
        overloaded{[](const BConst&) {},
                   [&](const BinRel& x) {
                     exp(x.lhs);
                     exp(x.rhs);
                   },
                   [&](const PRel& x) { exps(x.rf.args); }, [&](const PNeg& x) { pf(x.body); },
                   [&](const PConj& x) {
                     for (const auto& m : x.members) pf(m);
                   },
                   [&](const PDisj& x) {
                     for (const auto& m : x.members) pf(m);
                   },
                   [&](const PForall& x) { pf(x.body); }, [&](const PExists& x) { pf(x.body); }},
        p->v);
  }
  void df(const data_form& d) {
    exp(d->root);
    exps(d->args);
  }
  void vf(const view_form& v) { exps(v->args); }
  void hf(const heap_form& h) {
    std::visit(overloaded{[](const HEmp&) {},
                          [&](const HAtom& a) {
                            for (const auto& d : a.dfs) df(d);
                            for (const auto& v : a.vfs) vf(v);
                          },
                          [&](const HStar& s) {
                            hf(s.lhs);
                            hf(s.rhs);
                          },
                          [&](const HWand& w) {
                            hf(w.lhs);
                            hf(w.rhs);
                          }},
               h->v);
  }
};

// Starts with an empty bound stack, so at top level nothing is shadowed until a quantifier is
// entered.
var_collector free_collector() {
  return var_collector{true, {}, {}, {}};
}
var_collector all_collector() {
  return var_collector{false, {}, {}, {}};
}

}  // namespace

// ---- variable lists as sets ------------------------------------------------

bool mem_vs(const var& v, const vars& vs) {
  // Uses eq_var, not the collectors' plain name comparison.
  for (const var& w : vs)
    if (eq_var(v, w)) return true;
  return false;
}

// An empty a is a subset of anything; repeats and order are ignored.
bool subset_vs(const vars& a, const vars& b) {
  for (const var& v : a)
    if (!mem_vs(v, b)) return false;
  return true;
}

// Tests mutual inclusion, so [x, x, y] and [y, x] count as equivalent.
bool equiv_vs(const vars& a, const vars& b) {
  return subset_vs(a, b) && subset_vs(b, a);
}

bool disjoint_vs(const vars& a, const vars& b) {
  for (const var& v : a)
    if (mem_vs(v, b)) return false;
  return true;
}

vars diff_vs(const vars& a, const vars& b) {
  vars r;
  for (const var& v : a)
    if (!mem_vs(v, b)) r.push_back(v);
  return r;
}

vars intersect_vs(const vars& a, const vars& b) {
  vars r;
  for (const var& v : a)
    if (mem_vs(v, b)) r.push_back(v);
  return r;
}

bool intersected_vs(const vars& a, const vars& b) {
  return !disjoint_vs(a, b);
}

// Example: a = [x, z] and b = [y, x] give [y, x, z]. Repeats already inside b are kept.
vars union_vs(const vars& a, const vars& b) {
  vars r = b;
  for (const var& v : a)
    if (!mem_vs(v, r)) r.push_back(v);
  return r;
}

vars dedup_vs(const vars& vs) {
  vars r;
  // Variables are equal by name.
  if (vs.size() > kListLookup && !debug::trace) {
    // Hashing the names gives the same first-occurrence result as the loop below. The views point
    // into vs, which outlives the set.
    std::unordered_set<std::string_view> seen;
    for (const var& v : vs)
      if (seen.insert(v.name).second) r.push_back(v);
    return r;
  }
  // This path serves short lists, and any list while tracing is on.
  for (const var& v : vs)
    if (!mem_vs(v, r)) r.push_back(v);
  return r;
}

// Compares each element with every earlier one and stops at the first repeat; an empty or
// one-element list has none.
bool check_dup_vs(const vars& vs) {
  for (size_t i = 0; i < vs.size(); ++i)
    for (size_t j = 0; j < i; ++j)
      if (eq_var(vs[j], vs[i])) return true;
  return false;
}

bool mem_funcs(func f, const funcs& fs) {
  for (func g : fs)
    if (eq_func(f, g)) return true;
  return false;
}

funcs dedup_funcs(const funcs& fs) {
  funcs r;
  // Keeps the first of each group of equal functions, in input order.
  for (func f : fs)
    if (!mem_funcs(f, r)) r.push_back(f);
  return r;
}

// ---- free variables ----------------------------------------------------------

vars fv_lterm(const lterm& lt) {
  auto c = free_collector();
  // Every term variable counts, since a linear term binds nothing.
  for (const auto& t : lt.terms) c.add(t.v);
  return c.out;
}

vars fv_exp(const exp& e) {
  auto c = free_collector();
  c.exp(e);
  return c.out;
}

vars fv_exps(const std::vector<exp>& es) {
  auto c = free_collector();
  c.exps(es);
  return c.out;
}

vars fv_rf(const rform& rf) {
  return fv_exps(rf.args);
}

vars fv_rfs(const std::vector<rform>& rfs) {
  auto c = free_collector();
  // One collector spans all the relations, so a variable shared by two relation instances appears
  // once, at its first position.
  for (const auto& rf : rfs) c.exps(rf.args);
  return c.out;
}

vars fv_pf_x(const pure_form& pf) {
  auto c = free_collector();
  c.pf(pf);
  return c.out;
}

vars fv_pf(const pure_form& pf) {
  return debug::trace_1("fv_pf", pr_pf, pr_vs, pf, [&] { return fv_pf_x(pf); });
}

vars fv_pfs(const std::vector<pure_form>& pfs) {
  auto c = free_collector();
  for (const auto& pf : pfs) c.pf(pf);
  return c.out;
}

vars fv_df(const data_form& df) {
  auto c = free_collector();
  c.df(df);
  return c.out;
}

vars fv_dfs(const std::vector<data_form>& dfs) {
  auto c = free_collector();
  for (const auto& df : dfs) c.df(df);
  return c.out;
}

vars fv_vf(const view_form& vf) {
  auto c = free_collector();
  c.vf(vf);
  return c.out;
}

vars fv_ha(const heap_atom& ha) {
  // Any heap atom that is not HData is read as HView.
  if (auto* d = as<HData>(ha)) return fv_df(d->df);
  return fv_vf(std::get<HView>(ha).vf);
}

vars fv_has(const std::vector<heap_atom>& has) {
  // Unlike calling fv_ha on each atom, one collector is shared, so a name that repeats across
  // atoms appears once.
  auto c = free_collector();
  for (const auto& ha : has) {
    if (auto* d = as<HData>(ha))
      c.df(d->df);
    else
      c.vf(std::get<HView>(ha).vf);
  }
  return c.out;
}

vars fv_hf(const heap_form& hf) {
  auto c = free_collector();
  c.hf(hf);
  return c.out;
}

vars fv_hfs(const std::vector<heap_form>& hfs) {
  auto c = free_collector();
  for (const auto& hf : hfs) c.hf(hf);
  return c.out;
}

vars fv_x(const formula& f) {
  auto c = free_collector();
  // fv_pf gives the pure part's own free variables, and add_all then drops those bound by the
  // formula's quantifiers. For exists x. emp & x = y, the pure list [x, y] becomes [y].
  walk_formula(c, f, true, [&](const pure_form& pf) { c.add_all(fv_pf(pf)); });
  return c.out;
}

vars fv(const formula& f) {
  return debug::trace_1("fv", pr_f, pr_vs, f, [&] { return fv_x(f); });
}

std::pair<vars, vars> fv_and_fhv(const formula& f) {
  auto c = free_collector();
  size_t heap_count = 0;
  walk_formula(c, f, true, [&](const pure_form& pf) {
    // Recorded when the pure part is reached, so it counts exactly the heap's free variables;
    // since out has no repeats, the pure part appends only new names. Example: heap x->node{y}
    // with pure y = z gives heap_count 2, fv [x, y, z] and fhv [x, y].
    heap_count = c.out.size();
    c.add_all(fv_pf(pf));
  });
  // The prefix is copied before out is moved into the pair.
  vars heap(c.out.begin(), c.out.begin() + static_cast<std::ptrdiff_t>(heap_count));
  return {std::move(c.out), std::move(heap)};
}

vars fhv(const formula& f) {
  auto c = free_collector();
  // With with_pure false, the no-op callback is never invoked.
  walk_formula(c, f, false, [](const pure_form&) {});
  return c.out;
}

vars fhv_fs(const std::vector<formula>& fs) {
  auto c = free_collector();
  // Each fhv result already excludes its own bound names. This collector's bound stack stays
  // empty, so it only merges the lists without repeats.
  for (const auto& f : fs) c.add_all(fhv(f));
  return c.out;
}

vars fhv_ent(const entailment& ent) {
  auto c = free_collector();
  c.add_all(fhv(ent.ent_lhs));
  c.add_all(fhv(ent.ent_rhs));
  return c.out;
}

// ---- all variables -------------------------------------------------------------

vars av_exp(const exp& e) {
  // Expressions bind nothing, so their free and all variables coincide. The same holds for the
  // data and predicate forms below, whose parts are only expressions.
  return fv_exp(e);
}
vars av_exps(const std::vector<exp>& es) {
  return fv_exps(es);
}

// In all mode, a pure quantifier's list comes before its body's variables.
vars av_pf(const pure_form& pf) {
  auto c = all_collector();
  c.pf(pf);
  return c.out;
}

vars av_df(const data_form& df) {
  return fv_df(df);
}
vars av_vf(const view_form& vf) {
  return fv_vf(vf);
}

vars av_hf(const heap_form& hf) {
  auto c = all_collector();
  c.hf(hf);
  return c.out;
}

vars av_x(const formula& f) {
  auto c = all_collector();
  walk_formula(c, f, true, [&](const pure_form& pf) { c.pf(pf); });
  return c.out;
}

vars av(const formula& f) {
  return debug::trace_1("av", pr_f, pr_vs, f, [&] { return av_x(f); });
}

vars ahv(const formula& f) {
  // The quantifier lists themselves are not listed: only heap occurrences.
  const formula_node* n = f.get();
  // Peels the quantifier chain down to the base. Heap variables bound by those quantifiers are
  // still returned, because av_hf sees no binders.
  while (true) {
    if (auto* e = std::get_if<FExists>(&n->v)) {
      n = e->body.get();
    } else if (auto* a = std::get_if<FForall>(&n->v)) {
      n = a->body.get();
    } else {
      return av_hf(std::get<FBase>(n->v).hf);
    }
  }
}

vars ahv_fs(const std::vector<formula>& fs) {
  auto c = all_collector();
  // The collector never enters a scope here; it only merges the per-formula lists without repeats.
  for (const auto& f : fs) c.add_all(ahv(f));
  return c.out;
}

vars ahv_ent(const entailment& ent) {
  auto c = all_collector();
  c.add_all(ahv(ent.ent_lhs));
  c.add_all(ahv(ent.ent_rhs));
  return c.out;
}

// ---- built-in functions --------------------------------------------------------

funcs ff_exp(const exp& e) {
  func_collector c;
  c.exp(e);
  return c.out;
}

funcs ff_exps(const std::vector<exp>& es) {
  func_collector c;
  c.exps(es);
  return c.out;
}

funcs ff_pf_x(const pure_form& pf) {
  func_collector c;
  c.pf(pf);
  return c.out;
}

funcs ff_pf(const pure_form& pf) {
  return debug::trace_1("ff_pf", pr_pf, pr_funcs, pf, [&] { return ff_pf_x(pf); });
}

funcs ff_df(const data_form& df) {
  func_collector c;
  c.df(df);
  return c.out;
}

funcs ff_vf(const view_form& vf) {
  func_collector c;
  c.vf(vf);
  return c.out;
}

funcs ff_hf(const heap_form& hf) {
  func_collector c;
  c.hf(hf);
  return c.out;
}

funcs ff_x(const formula& f) {
  // Quantifier lists are skipped without a scope, since they can hold no functions. The base's
  // heap functions come before its pure ones.
  const formula_node* n = f.get();
  while (true) {
    if (auto* e = std::get_if<FExists>(&n->v)) {
      n = e->body.get();
    } else if (auto* a = std::get_if<FForall>(&n->v)) {
      n = a->body.get();
    } else {
      const auto& b = std::get<FBase>(n->v);
      func_collector c;
      c.hf(b.hf);
      c.pf(b.pf);
      return c.out;
    }
  }
}

funcs ff(const formula& f) {
  return debug::trace_1("ff", pr_f, pr_funcs, f, [&] { return ff_x(f); });
}

// ---- positions and types -------------------------------------------------------

const pos& pos_of_exp(const exp& e) {
  // Every expression alternative stores its own pos field.
  return std::visit([](const auto& x) -> const pos& { return x.pos; }, e->v);
}

const pos& pos_of_pf(const pure_form& pf) {
  return std::visit(
      [](const auto& x) -> const pos& {
        // A relation instance keeps its position inside its rform, not on the node alternative.
        if constexpr (std::is_same_v<std::decay_t<decltype(x)>, PRel>)
          return x.rf.pos;
        else
          return x.pos;
      },
      pf->v);
}

const pos& pos_of_ha(const heap_atom& ha) {
  if (auto* d = as<HData>(ha)) return d->df->pos;
  return std::get<HView>(ha).vf->pos;
}

const pos& pos_of_hf(const heap_form& hf) {
  return std::visit([](const auto& x) -> const pos& { return x.pos; }, hf->v);
}

const pos& pos_of_f(const formula& f) {
  return std::visit([](const auto& x) -> const pos& { return x.pos; }, f->v);
}

exp update_pos_exp(const exp& e, const pos& p) {
  // Copies the node's variant, sets the position on whichever alternative it holds, and builds a
  // new node. e itself, and any node sharing it, keep the old position.
  auto alt = e->v;
  std::visit([&](auto& x) { x.pos = p; }, alt);
  auto r = std::make_shared<exp_node>(std::move(alt));
  r->text = e->text;  // positions are never printed
  return r;
}

const std::string& name_of_var(const var& v) {
  return v.name;
}

typ typ_of_exp(const exp& e) {
  // Null is typed null and a variable carries its own type. Every other expression (constants,
  // linear terms, functions, binary operations) is typed int.
  if (is<NullConst>(e)) return globals::typ_null();
  if (auto* x = as<Var>(e)) return x->v.type;
  return globals::typ_int();
}

std::vector<typ> typs_of_rdefn(const rel_defn& rd) {
  vars vs = rd.rel_params;
  // For a known relation, the types come from the body's free variables instead of the declared
  // parameters. Any other body falls back to the parameters.
  if (auto* k = as<RelKnown>(rd.rel_body)) vs = fv_pf(k->pf);
  std::vector<typ> ts;
  ts.reserve(vs.size());
  for (const var& v : vs) ts.push_back(v.type);
  return globals::dedup_ts(ts);
}

typ typ_of_data_form(const data_form& df) {
  return globals::typ_data(df->name);
}
typ typ_of_data_defn(const data_defn& dd) {
  return globals::typ_data(dd.dd_name);
}

bool is_ptr_var(const var& v) {
  return is_ptr_typ(v.type);
}
bool is_int_var(const var& v) {
  return v.type.kind == globals::typ_kind::Int;
}

std::optional<int64_t> int_of_exp(const exp& e) {
  // Only a literal constant yields a value. An expression such as 1 + 2 gives nullopt, since
  // nothing is folded here.
  if (auto* c = as<IConst>(e)) return c->value;
  return std::nullopt;
}


// ---- the names a value holds, for a fresh-name reservation ----------------------

namespace {

void add_names_vs(globals::name_reservation& r, const vars& vs) {
  // Only names are reserved; types are dropped.
  for (const var& v : vs) r.add(v.name);
}

// Relation names occur in pure formulas: an inferred relation's name must
// not meet one of the input's either.
void add_rel_names_pf(globals::name_reservation& r, const pure_form& p) {
  // Comparisons name no relation. Every other connective recurses, so relations under negation or
  // quantifiers are reserved too.
  std::visit(overloaded{[](const BConst&) {}, [](const BinRel&) {},
                        [&](const PRel& x) { r.add(x.rf.name); },
                        [&](const PNeg& x) { add_rel_names_pf(r, x.body); },
                        [&](const PConj& x) {
                          for (const auto& c : x.members) add_rel_names_pf(r, c);
                        },
                        [&](const PDisj& x) {
                          for (const auto& c : x.members) add_rel_names_pf(r, c);
                        },
                        [&](const PForall& x) { add_rel_names_pf(r, x.body); },
                        [&](const PExists& x) { add_rel_names_pf(r, x.body); }},
             p->v);
}

}  // namespace

void add_names_pf(globals::name_reservation& r, const pure_form& pf) {
  // The all-variables collector keeps quantified names, so bound variable names are reserved along
  // with free ones.
  auto c = all_collector();
  c.pf(pf);
  add_names_vs(r, c.out);
  add_rel_names_pf(r, pf);
}

void add_names_f(globals::name_reservation& r, const formula& f) {
  auto c = all_collector();
  // The walk covers heap variables and formula quantifier lists. The callback adds the pure part's
  // variables to the same collector and its relation names straight into r.
  walk_formula(c, f, true, [&](const pure_form& pf) {
    c.pf(pf);
    add_rel_names_pf(r, pf);
  });
  add_names_vs(r, c.out);
}

void add_names_ent(globals::name_reservation& r, const entailment& ent) {
  add_names_f(r, ent.ent_lhs);
  add_names_f(r, ent.ent_rhs);
}

void add_names_prog(globals::name_reservation& r, const program& prog) {
  auto pf = [&](const pure_form& p) { add_names_pf(r, p); };
  // Invariants are optional; absent ones add nothing.
  auto opf = [&](const std::optional<pure_form>& p) {
    if (p) pf(*p);
  };
  for (const view_defn& vd : prog.prog_view_defns) {
    r.add(vd.vd_name);
    add_names_vs(r, vd.vd_params);
    for (const view_defn_case& c : vd.vd_cases) add_names_f(r, c.vdc_form);
    for (const alloc_exp& a : vd.vd_alloc) {
      pf(a.cond);
      // The allocation condition went through add_names_pf above; the allocated expression adds
      // only its variables.
      add_names_vs(r, fv_exp(a.e));
    }
    opf(vd.vd_invariant.inv_arith);
    opf(vd.vd_invariant.inv_pointer);
    opf(vd.vd_invariant.inv_all);
    opf(vd.vd_invariant.inv_user);
    for (const pure_form& c : vd.vd_emid_cases) pf(c);
  }
  for (const rel_defn& rd : prog.prog_rel_defns) {
    r.add(rd.rel_name);
    add_names_vs(r, rd.rel_params);
    // Bodies that are neither known nor template contribute nothing beyond the relation's name and
    // parameters.
    if (const auto* k = std::get_if<RelKnown>(&rd.rel_body)) pf(k->pf);
    if (const auto* t = std::get_if<RelTemplate>(&rd.rel_body)) pf(t->pf);
  }
  for (const lemma& lm : prog.prog_lemmas) {
    r.add(lm.lm_name);
    add_names_f(r, lm.lm_lhs);
    add_names_f(r, lm.lm_rhs);
  }
}

void add_names_cmd(globals::name_reservation& r, const command& cmd) {
  // UnknownCommand and Expect carry no formula, so they reserve nothing.
  std::visit(overloaded{[](const UnknownCommand&) {}, [](const Expect&) {},
                        [&](const CheckEntail& c) { add_names_ent(r, c.ent); },
                        [&](const CheckSat& c) { add_names_f(r, c.f); },
                        [&](const InferLemma& c) { add_names_ent(r, c.ent); },
                        [&](const InferEntail& c) { add_names_ent(r, c.ent); },
                        [&](const InferRels& c) {
                          // Both sides of each pure entailment are reserved, their relation names
                          // included.
                          for (const pure_entail& p : c.pents) {
                            add_names_pf(r, p.pent_lhs);
                            add_names_pf(r, p.pent_rhs);
                          }
                        },
                        [&](const Process& c) { add_names_f(r, c.f); },
                        [&](const ProcessTwo& c) {
                          add_names_f(r, c.f1);
                          add_names_f(r, c.f2);
                        }},
             cmd);
}

}  // namespace cast
