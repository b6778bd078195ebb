// What heap formulas imply, as pure facts: allocated addresses differ from
// null and from each other, predicate instances satisfy their invariants.
// Also the inference encodings, currification and the variable closure.
#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/cast/cast.h"
#include "core/debug.h"
#include "core/interrupt.h"
#include "core/lib_cache.h"
#include "core/lib_comb.h"
#include "core/visit.h"
#include "pure/normalize.h"
#include "pure/normalize_raw.h"
#include "pure/puretp.h"

namespace normalize {

using namespace cast;
namespace R = raw;

// Printer for the constraint kind, handed to the traced calls below so their trace shows it.
static std::string pr_c(constr_typ c) {
  return globals::pr_constr(c);
}

// ---- heap encodings ------------------------------------------------------------------

// Results kept under their keys, the oldest forgotten first once they hold
// too much: an encoding of many atoms is large (its pairwise part grows with
// the square of the atoms), and a long search meets ever new ones. A traced
// run keeps nothing: its trace must show each call.
class kept_results {
 public:
  // The pointer refers to the value held in the cache, so callers copy it at once, as
  // simplify_encoding and encode_heap_facts do by returning *r.
  const pure_form* find(const std::string& key) const {
    auto it = kept_.find(key);
    return it == kept_.end() ? nullptr : &it->second;
  }
  void keep(std::string key, const pure_form& r) {
    // The result's key text grows with its tree; a node takes a few times
    // the bytes of its text.
    const size_t tree_bytes = 4 * puretp::cache_key_typed(r).size();
    kept_.emplace(std::move(key), r, tree_bytes);
  }

 private:
  // 16 << 20 is 16,777,216 bytes, so each kept_results instance holds at most about 16 MiB of
  // counted results.
  static constexpr size_t kKeptBytes = size_t{16} << 20;
  lib::bounded_cache<pure_form> kept_{kKeptBytes};
};

// Whether a fresh name was drawn since construction. A result that holds a
// name drawn by one check must not be handed to another: that check's
// supply may mint the same name for something else.
class names_drawn {
 public:
  // Compares the four counters now with those recorded when this object was made; any difference
  // means a fresh name was drawn in between.
  bool operator()() const {
    const globals::name_supply& now = globals::names();
    return now.vars != vars_ || now.templates != templates_ || now.lambdas != lambdas_ ||
           globals::pred_rel_name_counter != rel_;
  }

 private:
  // The default initialisers take the snapshot at construction, so the object must be made just
  // before the work it watches and read after it.
  int64_t vars_ = globals::names().vars;
  int64_t templates_ = globals::names().templates;
  int64_t lambdas_ = globals::names().lambdas;
  int64_t rel_ = globals::pred_rel_name_counter;
};

// Most goals of a search keep most of their parent's atoms, so the same
// encodings are simplified again and again. Without a program the
// simplification is a function of the formula alone, so its result is kept
// under the formula's typed key.
static pure_form simplify_encoding(const pure_form& pf) {
  // A traced run simplifies every time, so the trace shows each call.
  if (debug::trace) return simplify_all_pf(pf);
  static kept_results kept;
  std::string key = puretp::cache_key_typed(pf);
  if (const pure_form* r = kept.find(key)) return *r;
  // The snapshot is taken after the lookup, so only names drawn by this simplification decide
  // whether its result is kept.
  const names_drawn drawn;
  pure_form r = simplify_all_pf(pf);
  if (!drawn()) kept.keep(std::move(key), r);
  return r;
}

namespace {

// One shared condition: a long left side asks for it for every cell per goal.
const pure_form& always_allocated() {
  // Built on first use and shared by every caller, so no new true formula is made per cell.
  static const pure_form always = mk_true(globals::no_pos());
  return always;
}

}  // namespace

// A data atom gives one entry: its root, allocated unconditionally. A view atom gives each
// allocation entry of its definition, with condition and expression rewritten from the formal
// parameters to the atom's arguments.
std::vector<alloc_exp> get_alloc_exps(const program& prog, const heap_atom& ha) {
  if (auto* d = std::get_if<HData>(&ha)) return {{always_allocated(), d->df->root}};
  const view_form& vf = std::get<HView>(ha).vf;
  const view_defn& vd = find_view_defn(prog.prog_view_defns, vf->name);
  subst sst = mk_param_subst(vd.vd_params, vf->args);
  std::vector<alloc_exp> r;
  for (const auto& a : vd.vd_alloc) r.push_back({subst_pf(sst, a.cond), subst_exp(sst, a.e)});
  return r;
}

// Picks the invariant parts that the constraint kind asks for. CstAll takes all three and CstAuto
// takes none. Parts the definition leaves unset are dropped, and with nothing left the result is
// true. For example, CstAll with only inv_arith set yields that one part with the parameters
// substituted.
pure_form encode_view_inv_vf(const std::vector<view_defn>& vds, const view_form& vf,
                             constr_typ constr) {
  return debug::trace_1("encode_view_inv_vf", pr_vf, R::ppf, vf, [&] {
    const view_defn& vd = find_view_defn(vds, vf->name);
    subst sst = mk_param_subst(vd.vd_params, vf->args);
    const view_inv& inv = vd.vd_invariant;
    std::vector<std::optional<pure_form>> parts;
    switch (constr) {
      case constr_typ::CstArith:
        parts = {inv.inv_arith};
        break;
      case constr_typ::CstPointer:
        parts = {inv.inv_pointer};
        break;
      case constr_typ::CstAll:
        parts = {inv.inv_arith, inv.inv_pointer, inv.inv_all};
        break;
      case constr_typ::CstAuto:
        break;
    }
    std::vector<pure_form> present;
    for (const auto& p : parts)
      if (p) present.push_back(*p);
    if (present.empty()) return mk_true(globals::no_pos());
    // The substitution is applied once, to the conjunction, rather than to each part.
    return subst_pf(sst, mk_pconj(present));
  });
}

namespace {

// The parts of a heap encoding that are linear in the atoms.
struct heap_facts {
  std::vector<alloc_exp> al;
  std::vector<pure_form> invs;
};

// Allocation entries are gathered only for pointer or all constraints. Invariants are gathered for
// every view atom, but under CstAuto each of them is just true.
heap_facts collect_heap_facts(const program& prog, const std::vector<heap_atom>& has,
                              constr_typ constr) {
  heap_facts hf;
  if (constr == constr_typ::CstPointer || constr == constr_typ::CstAll) {
    hf.al.reserve(has.size());
    for (const auto& ha : has) {
      // A data atom gives the same single entry as get_alloc_exps, built here without an
      // intermediate vector.
      if (auto* d = std::get_if<HData>(&ha)) {
        hf.al.push_back({always_allocated(), d->df->root});
        continue;
      }
      auto a = get_alloc_exps(prog, ha);
      hf.al.insert(hf.al.end(), a.begin(), a.end());
    }
  }
  for (const auto& ha : has)
    if (auto* v = std::get_if<HView>(&ha))
      hf.invs.push_back(encode_view_inv_vf(prog.prog_view_defns, v->vf, constr));
  return hf;
}

// For n allocation entries the result conjoins n implications (condition implies the address is
// not null), n(n-1)/2 implications (both conditions imply the two addresses differ) and the
// invariants. For example, three data roots give three non-null facts and three distinctness
// facts.
pure_form encode_heap_facts(const heap_facts& hf, bool simplify) {
  const std::vector<alloc_exp>& al = hf.al;
  // The encoding is a function of the allocated expressions and the
  // invariants alone; a search meets the same ones again and again, and the
  // pairwise part grows with the square of the atoms.
  static kept_results kept;
  const bool keep = simplify && !debug::trace;
  // The key lists each entry as condition '>' expression ';', then '|', then the invariant keys.
  // This keeps the entry list and the invariant list from running into each other. Entry order is
  // part of the key.
  std::string key;
  if (keep) {
    for (const auto& a : al) {
      puretp::append_cache_key_typed(a.cond, key);
      key += '>';
      puretp::append_cache_key_typed(a.e, key);
      key += ';';
    }
    key += '|';
    for (const auto& i : hf.invs) puretp::append_cache_key_typed(i, key);
    if (const pure_form* r = kept.find(key)) return *r;
  }
  std::vector<pure_form> nonnull;
  for (const auto& a : al) nonnull.push_back(mk_pimpl(a.cond, mk_neq_null(a.e)));
  std::vector<pure_form> distinct;
  // Each pair is two distinct entries of al, so an address listed twice yields a pair of equal
  // expressions, whose distinctness fact contradicts itself.
  for (const auto& pair : lib::gen_combinations<alloc_exp>(2, al)) {
    // Quadratic in the atoms: a long left side must still stop on a signal.
    if (distinct.size() % 1024 == 0) interrupt::check();
    distinct.push_back(
        mk_pimpl(mk_pconj({pair[0].cond, pair[1].cond}), mk_neq_exp(pair[0].e, pair[1].e)));
  }
  pure_form enc = mk_pconj({mk_pconj(nonnull), mk_pconj(distinct), mk_pconj(hf.invs)});
  // The snapshot is taken before simplifying, so a result holding a name drawn by the
  // simplification is returned but never kept.
  const names_drawn drawn;
  if (simplify) enc = simplify_all_pf(enc);
  // Results are kept only when they were simplified, in an untraced run, and no fresh name was
  // drawn.
  if (keep && !drawn()) kept.keep(std::move(key), enc);
  return enc;
}

}  // namespace

static pure_form encode_hatoms_x(const program& prog, const std::vector<heap_atom>& has,
                                 constr_typ constr, bool simplify) {
  return encode_heap_facts(collect_heap_facts(prog, has, constr), simplify);
}

pure_form encode_hatoms(const program& prog, const std::vector<heap_atom>& has, constr_typ constr,
                        bool simplify) {
  return debug::trace_2("encode_hatoms", pr_has, pr_c, R::ppf, has, constr,
                        [&] { return encode_hatoms_x(prog, has, constr, simplify); });
}

// A heap formula is always encoded with simplification.
pure_form encode_hformula(const program& prog, const heap_form& hf, constr_typ constr) {
  return debug::trace_2("encode_hformula", pr_hf, pr_c, R::ppf, hf, constr,
                        [&] { return encode_hatoms(prog, collect_hatom_hf(hf), constr, true); });
}

// A base formula becomes its pure part conjoined with its heap encoding. An existential wraps the
// encoding of its body in the same quantifier. Any other shape is an error.
static pure_form encode_formula_rec(const program& prog, const formula& f, constr_typ constr) {
  if (auto* b = as<FBase>(f))
    return mk_pconj({b->pf, encode_hatoms(prog, collect_hatom_hf(b->hf), constr, true)});
  if (auto* q = as<FExists>(f))
    return mk_pexists(q->vars, encode_formula_rec(prog, q->body, constr));
  globals::error("encode_formula: expect FBase: " + pr_f(f));
}

// The formula is simplified with the program first, and only then encoded.
pure_form encode_formula(const program& prog, const formula& f, constr_typ constr) {
  return debug::trace_2("encode_formula", R::pf_, pr_c, R::ppf, f, constr,
                        [&] { return encode_formula_rec(prog, simplify_all(f, &prog), constr); });
}

// For a base formula the consumed atoms join its own atoms. Their addresses therefore also get
// non-null and pairwise-distinct facts, and the whole result passes through the kept
// simplification. An existential formula goes through encode_formula alone.
pure_form encode_formula_hconsumed(const program& prog, const formula& f,
                                   const std::vector<heap_atom>& consumed, constr_typ constr) {
  return debug::trace_3(
      "encode_formula_hconsumed", R::pf_, pr_has, pr_c, R::ppf, f, consumed, constr,
      [&]() -> pure_form {
        if (is<FBase>(f)) {
          std::vector<heap_atom> atoms = collect_hatom(f);
          atoms.insert(atoms.end(), consumed.begin(), consumed.end());
          pure_form enc = encode_hatoms(prog, atoms, constr, true);
          return simplify_encoding(mk_pconj({enc, extract_pf(f)}));
        }
        if (is<FExists>(f)) return encode_formula(prog, f, constr);
        globals::error("encode_formula_hconsumed: expect FBase or FExists: " + pr_f(f));
      });
}

// ---- the encoding of a goal's left side --------------------------------------------------

struct lhs_encoding::state {
  // Records which builder made the state, so that whole and for_sat_with finish the encoding the
  // way the matching direct function would.
  enum class shape : uint8_t { Plain, WithConsumed, Atoms };
  // Built at once when the parts cannot be sliced, on first use otherwise.
  std::optional<pure_form> whole;
  // True only when nothing is traced and neither the pure part nor any invariant has a quantifier;
  // see may_slice.
  bool sliceable = false;
  shape form = shape::Plain;
  heap_facts facts;
  pure_form pf;
  // What for_sat_with needs of the encoding itself, made on its first call:
  // the allocated expressions kept whatever the question (in order), and the
  // others by the variable that a question must mention to keep them.
  struct slicing {
    // Indices into facts.al, in increasing order, of entries that every sliced encoding keeps.
    std::vector<size_t> always;
    // (variable name, index) sorted: the names point into `facts`, which
    // the state keeps. One block instead of a node and a list per address.
    std::vector<std::pair<std::string_view, size_t>> by_name;
  };
  std::optional<slicing> slices;
  // Set by plain when building again would give the same encoding.
  const program* source_prog = nullptr;
  formula source;
};

namespace {

// Relations and constants count as quantifier-free. Conjunctions, disjunctions and negations are
// quantifier-free when all their members are.
bool quantifier_free(const pure_form& pf) {
  return std::visit(
      [](const auto& n) -> bool {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, PForall> || std::is_same_v<N, PExists>) {
          return false;
        } else if constexpr (std::is_same_v<N, PConj> || std::is_same_v<N, PDisj>) {
          for (const auto& m : n.members)
            if (!quantifier_free(m)) return false;
          return true;
        } else if constexpr (std::is_same_v<N, PNeg>) {
          return quantifier_free(n.body);
        } else {
          return true;
        }
      },
      pf->v);
}

// Slicing leaves the whole encoding unbuilt, so it must not matter when it
// is built: a quantifier would take fresh names when simplified, and a
// traced run must show the calls it always showed.
bool may_slice(const heap_facts& facts, const pure_form& pf) {
  // A traced run or any quantifier in the pure part or an invariant forces the whole encoding to
  // be built at once.
  if (debug::trace || !quantifier_free(pf)) return false;
  for (const auto& i : facts.invs)
    if (!quantifier_free(i)) return false;
  return true;
}

}  // namespace

// A traced run builds the whole encoding through encode_formula. Otherwise the formula is
// simplified once. A non-base result is encoded whole at once, while a base result keeps its heap
// facts and pure part, so that the heap encoding can be built later or in slices.
lhs_encoding lhs_encoding::plain(const program& prog, const formula& f, constr_typ constr) {
  lhs_encoding e;
  e.s_ = std::make_shared<state>();
  if (debug::trace) {
    e.s_->whole = encode_formula(prog, f, constr);
    return e;
  }
  // The snapshot covers the simplification and the fact collection below, since either may draw
  // names.
  const names_drawn drawn;
  // Simplified once, as encode_formula does: a simplification may take
  // fresh names.
  formula sf = simplify_all(f, &prog);
  const auto* b = as<FBase>(sf);
  if (b == nullptr) {
    e.s_->whole = encode_formula_rec(prog, sf, constr);
  } else {
    e.s_->facts = collect_heap_facts(prog, collect_hatom_hf(b->hf), constr);
    e.s_->pf = b->pf;
    e.s_->sliceable = may_slice(e.s_->facts, e.s_->pf);
    // This gives the same shape as encode_formula_rec's base case: the pure part conjoined with
    // the heap encoding.
    if (!e.s_->sliceable) e.s_->whole = mk_pconj({b->pf, encode_heap_facts(e.s_->facts, true)});
  }
  // Sliceable, nothing was taken from the kept encodings either: building
  // again would go the same way.
  if (e.s_->sliceable && constr == constr_typ::CstAll && !drawn()) {
    e.s_->source_prog = &prog;
    e.s_->source = f;
    // A new goal encodes its left side, its rule choice and its first
    // subgoals ask again: two are enough to span that.
    static std::array<std::shared_ptr<state>, 2> last;
    // The older state is dropped here and freed unless some lhs_encoding still shares it.
    last[1] = std::move(last[0]);
    last[0] = e.s_;
  }
  return e;
}

// If the state has expired the handle is empty, and whole() on it returns a default pure_form.
lhs_encoding lhs_encoding::recent::get() const {
  lhs_encoding e;
  e.s_ = s_.lock();
  return e;
}

// This holds only for a state recorded by plain, built from this same formula and this same
// program object.
bool lhs_encoding::is_plain_of(const program& prog, const formula& f) const {
  return s_ && s_->source && s_->source == f && s_->source_prog == &prog;
}

// Mirrors encode_formula_hconsumed: only an untraced base formula is kept in parts. Anything else
// is built at once by that function.
lhs_encoding lhs_encoding::with_consumed(const program& prog, const formula& f,
                                         const std::vector<heap_atom>& consumed,
                                         constr_typ constr) {
  lhs_encoding e;
  e.s_ = std::make_shared<state>();
  e.s_->form = state::shape::WithConsumed;
  if (!debug::trace && is<FBase>(f)) {
    std::vector<heap_atom> atoms = collect_hatom(f);
    atoms.insert(atoms.end(), consumed.begin(), consumed.end());
    e.s_->facts = collect_heap_facts(prog, atoms, constr);
    e.s_->pf = extract_pf(f);
    e.s_->sliceable = may_slice(e.s_->facts, e.s_->pf);
  }
  if (!e.s_->sliceable) e.s_->whole = encode_formula_hconsumed(prog, f, consumed, constr);
  return e;
}

// The pure part is true, so only the invariants can rule out slicing.
lhs_encoding lhs_encoding::of_atoms(const program& prog, const std::vector<heap_atom>& has,
                                    constr_typ constr) {
  lhs_encoding e;
  e.s_ = std::make_shared<state>();
  e.s_->form = state::shape::Atoms;
  if (!debug::trace) {
    e.s_->facts = collect_heap_facts(prog, has, constr);
    e.s_->pf = mk_true(globals::no_pos());
    e.s_->sliceable = may_slice(e.s_->facts, e.s_->pf);
  }
  if (!e.s_->sliceable) e.s_->whole = encode_hatoms(prog, has, constr, true);
  return e;
}

// Builds the encoding on first call and keeps it in the shared state, so copies of this
// lhs_encoding reuse it. Plain gives pure part and heap encoding; WithConsumed gives the same
// simplified through simplify_encoding, as encode_formula_hconsumed does; Atoms gives the heap
// encoding alone.
const pure_form& lhs_encoding::whole() const {
  static const pure_form none;
  if (!s_) return none;
  if (!s_->whole) {
    pure_form enc = encode_heap_facts(s_->facts, true);
    switch (s_->form) {
      case state::shape::Plain:
        s_->whole = mk_pconj({s_->pf, enc});
        break;
      case state::shape::WithConsumed:
        s_->whole = simplify_encoding(mk_pconj({enc, s_->pf}));
        break;
      case state::shape::Atoms:
        s_->whole = enc;
        break;
    }
  }
  return *s_->whole;
}

// Drops the allocation entries whose address is a variable that is allocated once and is named
// nowhere else in the encoding or in others. For example, with entries x, y, z, a pure part that
// mentions x and others that mention z, only x and z are kept, giving x≠null, z≠null and x≠z. The
// slicing is worked out once and stored in the state.
pure_form lhs_encoding::for_sat_with(const std::vector<pure_form>& others) const {
  if (!s_ || !s_->sliceable) return whole();
  const std::vector<alloc_exp>& al = s_->facts.al;
  if (!s_->slices) {
    // The names the encoding mentions beside the allocated variables.
    std::unordered_set<std::string> used;
    auto use = [&](const pure_form& p) {
      for (const auto& v : fv_pf_x(p)) used.insert(v.name);
    };
    use(s_->pf);
    for (const auto& i : s_->facts.invs) use(i);
    state::slicing sl;
    std::vector<std::pair<std::string_view, size_t>> allocated;
    for (size_t i = 0; i < al.size(); ++i) {
      if (!is_true_pf(al[i].cond)) use(al[i].cond);
      if (const auto* v = as<Var>(al[i].e))
        allocated.emplace_back(v->v.name, i);
      else
        for (const auto& v : fv_exp(al[i].e)) used.insert(v.name);
    }
    // Sorting by name and then index puts duplicates next to each other and lets lower_bound find
    // a name's first entry.
    std::sort(allocated.begin(), allocated.end());
    for (size_t i = 0; i < allocated.size(); ++i) {
      const std::string_view name = allocated[i].first;
      // An address allocated twice contradicts itself whatever its value.
      bool twice = (i > 0 && allocated[i - 1].first == name) ||
                   (i + 1 < allocated.size() && allocated[i + 1].first == name);
      if (twice || used.count(std::string(name)) > 0) continue;
      sl.by_name.push_back(allocated[i]);
    }
    // Every entry not listed by name goes to always, in the order of al.
    std::vector<bool> sliced(al.size(), false);
    for (const auto& entry : sl.by_name) sliced[entry.second] = true;
    for (size_t i = 0; i < al.size(); ++i)
      if (!sliced[i]) sl.always.push_back(i);
    s_->slices = std::move(sl);
  }
  const state::slicing& sl = *s_->slices;
  std::vector<size_t> keep = sl.always;
  std::unordered_set<std::string> asked;
  for (const auto& o : others)
    for (const auto& v : fv_pf_x(o))
      if (asked.insert(v.name).second) {
        // An index of 0 sorts at or before every entry with that name, so the search lands on the
        // name's first entry.
        auto it = std::lower_bound(sl.by_name.begin(), sl.by_name.end(),
                                   std::pair<std::string_view, size_t>(v.name, 0));
        for (; it != sl.by_name.end() && it->first == v.name; ++it) keep.push_back(it->second);
      }
  // When nothing is dropped the whole encoding is returned, built once and kept.
  if (keep.size() == al.size()) return whole();
  // Restores the order of al, so the slice is encoded like the whole and its cache key does not
  // depend on the order of the questions.
  std::sort(keep.begin(), keep.end());
  heap_facts kept;
  // Invariants are kept in every slice; only allocation entries are dropped.
  kept.invs = s_->facts.invs;
  for (size_t i : keep) kept.al.push_back(al[i]);
  pure_form enc = encode_heap_facts(kept, true);
  switch (s_->form) {
    case state::shape::Plain:
      return mk_pconj({s_->pf, enc});
    case state::shape::WithConsumed:
      // The slice is simplified directly, outside the kept results of simplify_encoding.
      return simplify_all_pf(mk_pconj({enc, s_->pf}));
    case state::shape::Atoms:
      break;
  }
  return enc;
}

// Only view atoms contribute, each with its selected invariant. Data atoms add nothing, and no
// allocation facts are made.
static pure_form view_invs_hf(const std::vector<view_defn>& vds, const heap_form& hf,
                              constr_typ constr) {
  std::vector<pure_form> invs;
  for (const auto& ha : collect_hatom_hf(hf))
    if (auto* v = std::get_if<HView>(&ha)) invs.push_back(encode_view_inv_vf(vds, v->vf, constr));
  return mk_pconj(invs);
}

// Base formulas conjoin their pure part with the view invariants; existentials keep their
// quantifier around the encoded body. Any other shape is an error.
static pure_form view_inv_f_rec(const std::vector<view_defn>& vds, const formula& f,
                                constr_typ constr) {
  if (auto* b = as<FBase>(f)) return mk_pconj({b->pf, view_invs_hf(vds, b->hf, constr)});
  if (auto* q = as<FExists>(f)) return mk_pexists(q->vars, view_inv_f_rec(vds, q->body, constr));
  globals::error("encode_view_inv_f: expect FBase or FExists: " + pr_f(f));
}

pure_form encode_view_inv_f(const std::vector<view_defn>& vds, const formula& f,
                            constr_typ constr) {
  return debug::trace_2("encode_view_inv_f", R::pf_, pr_c, R::ppf, f, constr,
                        [&] { return view_inv_f_rec(vds, f, constr); });
}

pure_form encode_view_inv_hf(const std::vector<view_defn>& vds, const heap_form& hf,
                             constr_typ constr) {
  return debug::trace_2("encode_view_inv_hf", pr_hf, pr_c, R::ppf, hf, constr,
                        [&] { return view_invs_hf(vds, hf, constr); });
}

// ---- inference encodings ------------------------------------------------------------------

pure_form encode_infer_rhs(const program&, const formula& f, constr_typ) {
  // The result is the formula's pure part alone; its heap part is not encoded.
  return extract_pf(f);
}

// CstArith and CstAuto add each view's arithmetic invariant. CstPointer and CstAuto add a non-null
// fact for each data root and each view's pointer invariant. No distinctness facts are made.
// CstAll matches neither test, so it yields the pure part alone.
pure_form encode_infer_lhs(const std::vector<view_defn>& vds, const formula& f,
                           const std::vector<heap_atom>& consumed, constr_typ constr) {
  auto* b = as<FBase>(f);
  if (!b) globals::error("encode_infer_lhs: expect FBase: " + pr_f(f));
  std::vector<heap_atom> atoms = collect_hatom_hf(b->hf);
  atoms.insert(atoms.end(), consumed.begin(), consumed.end());
  std::vector<pure_form> parts{b->pf};
  if (constr == constr_typ::CstArith || constr == constr_typ::CstAuto)
    for (const auto& ha : atoms)
      if (auto* v = std::get_if<HView>(&ha))
        parts.push_back(encode_view_inv_vf(vds, v->vf, constr_typ::CstArith));
  if (constr == constr_typ::CstPointer || constr == constr_typ::CstAuto)
    for (const auto& ha : atoms) {
      if (auto* d = std::get_if<HData>(&ha))
        parts.push_back(mk_neq_null(d->df->root));
      else
        parts.push_back(encode_view_inv_vf(vds, std::get<HView>(ha).vf, constr_typ::CstPointer));
    }
  return mk_pconj(parts);
}

// ---- currification ----------------------------------------------------------------------

exp fresh_exp(const globals::typ& t) {
  // Draws from the shared supply, so a names_drawn snapshot taken earlier will report it.
  return mk_exp_var(var{globals::fresh_var_new_name(globals::names().vars), t});
}

// Variables are never replaced. CstArith replaces every non-null non-variable argument with a
// fresh int variable, CstPointer replaces only null with a fresh null-typed one, CstAll replaces
// any non-variable argument, and CstAuto replaces none. A replaced argument e becomes v, together
// with the equation e = v.
std::pair<exp, std::vector<pure_form>> currify_exp(const exp& e, constr_typ constr) {
  if (is<Var>(e)) return {e, {}};
  const bool null = is<NullConst>(e);
  bool replace = false;
  switch (constr) {
    case constr_typ::CstArith:
      replace = !null;
      break;
    case constr_typ::CstPointer:
      replace = null;
      break;
    case constr_typ::CstAll:
      replace = true;
      break;
    case constr_typ::CstAuto:
      replace = false;
      break;
  }
  if (!replace) return {e, {}};
  exp v = fresh_exp(null ? globals::typ_null() : globals::typ_int());
  return {v, {mk_eq_exp(e, v)}};
}

// Equations are appended to eqs in argument order; the returned arguments keep their positions.
static std::vector<exp> currify_exps(const std::vector<exp>& es, constr_typ constr,
                                     std::vector<pure_form>& eqs) {
  std::vector<exp> out;
  for (const auto& e : es) {
    auto [ne, es2] = currify_exp(e, constr);
    out.push_back(ne);
    eqs.insert(eqs.end(), es2.begin(), es2.end());
  }
  return out;
}

// Only relation arguments are rewritten, and only null is replaced, so each collected equation
// mentions no bound variable, even when it comes from inside a quantifier.
static pure_form currify_prel_rec(const pure_form& pf, std::vector<pure_form>& eqs) {
  return std::visit(
      [&](const auto& n) -> pure_form {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, PRel>) {
          rform rf = n.rf;
          rf.args = currify_exps(n.rf.args, constr_typ::CstPointer, eqs);
          return R::prel(std::move(rf));
        } else if constexpr (std::is_same_v<N, PNeg>) {
          return R::pneg(currify_prel_rec(n.body, eqs), n.pos);
        } else if constexpr (std::is_same_v<N, PConj> || std::is_same_v<N, PDisj>) {
          std::vector<pure_form> ms;
          for (const auto& m : n.members) ms.push_back(currify_prel_rec(m, eqs));
          return std::is_same_v<N, PConj> ? mk_pconj(ms) : mk_pdisj(ms);
        } else if constexpr (std::is_same_v<N, PForall> || std::is_same_v<N, PExists>) {
          return std::make_shared<const pure_form_node>(
              N{n.vars, currify_prel_rec(n.body, eqs), n.pos});
        } else {
          static_assert(lib::is_one_of<N, BConst, BinRel>);
          return pf;
        }
      },
      pf->v);
}

std::pair<pure_form, pure_form> currify_prel_null_ptr(const pure_form& pf) {
  std::vector<pure_form> eqs;
  pure_form r = currify_prel_rec(pf, eqs);
  return {r, mk_pconj(eqs)};
}

std::pair<data_form, pure_form> currify_df(const data_form& df, constr_typ constr) {
  std::vector<pure_form> eqs;
  // The node is copied so the original stays unchanged. Its text is cleared because the copy's
  // arguments differ from the original's.
  auto n = std::make_shared<data_form_node>(*df);
  n->args = currify_exps(df->args, constr, eqs);
  n->text.reset();
  return {n, mk_pconj(eqs)};
}

std::pair<view_form, pure_form> currify_vf(const view_form& vf, constr_typ constr) {
  std::vector<pure_form> eqs;
  auto n = std::make_shared<view_form_node>(*vf);
  n->args = currify_exps(vf->args, constr, eqs);
  n->text.reset();
  return {n, mk_pconj(eqs)};
}

// Every data and view atom adds one conjunction of equations to eqs, even an empty one. A
// separating implication (wand) is an error, and emp comes back unchanged.
static heap_form currify_hf(const heap_form& hf, constr_typ constr, std::vector<pure_form>& eqs) {
  return std::visit(
      [&](const auto& n) -> heap_form {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, HAtom>) {
          std::vector<data_form> dfs;
          for (const auto& df : n.dfs) {
            auto [d, e] = currify_df(df, constr);
            dfs.push_back(d);
            eqs.push_back(e);
          }
          std::vector<view_form> vfs;
          for (const auto& vf : n.vfs) {
            auto [v, e] = currify_vf(vf, constr);
            vfs.push_back(v);
            eqs.push_back(e);
          }
          return R::hatom(std::move(dfs), std::move(vfs), n.pos);
        } else if constexpr (std::is_same_v<N, HStar>) {
          heap_form l = currify_hf(n.lhs, constr, eqs);
          heap_form r = currify_hf(n.rhs, constr, eqs);
          return R::hstar(l, r, n.pos);
        } else if constexpr (std::is_same_v<N, HWand>) {
          globals::error("currify_f: not expect: " + pr_hf(hf));
        } else {
          static_assert(lib::is_one_of<N, HEmp>);
          return hf;
        }
      },
      hf->v);
}

static formula currify_f_rec(const formula& f, constr_typ constr) {
  return std::visit(
      [&](const auto& n) -> formula {
        using N = std::decay_t<decltype(n)>;
        // The equations for a base formula are conjoined into that same base's pure part, so under
        // a quantifier they stay inside its scope.
        if constexpr (std::is_same_v<N, FBase>) {
          std::vector<pure_form> eqs;
          heap_form h = currify_hf(n.hf, constr, eqs);
          std::vector<pure_form> parts{n.pf};
          parts.insert(parts.end(), eqs.begin(), eqs.end());
          return R::fbase(h, mk_pconj(parts), n.pos);
        } else {
          static_assert(lib::is_one_of<N, FExists, FForall>);
          return std::make_shared<const formula_node>(
              N{n.vars, currify_f_rec(n.body, constr), n.pos});
        }
      },
      f->v);
}

// The fresh variables are exactly the free variables of the result that are not free in f. They
// are bound by one new outer existential.
formula currify_f(const formula& f, constr_typ constr) {
  return debug::trace_1("currify_f", R::pf_, R::pf_, f, [&] {
    formula r = currify_f_rec(f, constr);
    return mk_fexists(diff_vs(fv(r), fv(f)), r);
  });
}

formula currify_lhs(const formula& f) {
  formula r = currify_f(f, constr_typ::CstAll);
  // The outer existential is peeled off so that the fresh variables stay free on the left side.
  if (auto* q = as<FExists>(r)) return q->body;
  return r;
}

// ---- variable closure -----------------------------------------------------------------------

static bool same_key(const var& a, const var& b) {
  // Two variables match only when both their name and their type match.
  return a.name == b.name && globals::eq_t(a.type, b.type);
}

// Starts from vs and repeatedly adds every variable of a conjunct that already shares a variable
// with the list, until a full pass adds nothing. For vs = [x] and conjuncts x=y, y<z, w>0, the
// first pass adds y and then z, and the second pass adds nothing, giving [x, y, z]. Each added
// pass grows the list from a finite set, so the loop ends.
vars collect_closure_vars_pf(const vars& vs, const pure_form& pf) {
  auto pr = [](const vars& x) { return pr_vs(x); };
  return debug::trace_2("collect_closure_vars_pf", pr, R::ppf, pr, vs, pf, [&] {
    std::vector<vars> groups;
    for (const auto& c : collect_pure_conjuncts_pf(pf)) groups.push_back(fv_pf(c));
    vars table = vs;  // insertion order; the starting list enters as it is
    auto in_table = [&](const var& v) {
      for (const auto& t : table)
        if (same_key(t, v)) return true;
      return false;
    };
    bool entered = true;
    while (entered) {
      entered = false;
      for (const auto& g : groups) {
        bool some_in = false, some_out = false;
        // This sets some_in or some_out depending on where the variable is found.
        for (const auto& v : g) (in_table(v) ? some_in : some_out) = true;
        // Groups wholly inside or wholly outside the list are skipped; only a mixed group pulls
        // its remaining variables in.
        if (!(some_in && some_out)) continue;
        for (const auto& v : g)
          if (!in_table(v)) table.push_back(v);
        entered = true;
      }
    }
    return table;
  });
}

vars collect_closure_vars(const vars& vs, const formula& f) {
  auto pr = [](const vars& x) { return pr_vs(x); };
  return debug::trace_2("collect_closure_vars", pr, R::pf_, pr, vs, f, [&] {
    // Quantified variables are pushed inward before the pure part is split into conjuncts.
    return collect_closure_vars_pf(vs, push_qvars_inward_pf(extract_pf(f)));
  });
}

}  // namespace normalize
