/*
 * Compares relation definitions up to parameter renaming and conjunct order, and removes
 * duplicates from lists by that equivalence, keeping the first of each class. Lemmas are named
 * from the sorted heap-atom names of their two sides, so atom order and all pure parts are
 * ignored. The prover_state's attempted_lemmas list records each tried name once, and later checks
 * look the name up there to tell whether a lemma shape was attempted.
 */
#include "proof/lemma_names.h"

#include <algorithm>
#include <variant>

#include "core/cast/builders.h"
#include "core/cast/compare.h"
#include "core/cast/subst.h"
#include "core/cast/traverse.h"
#include "core/lib.h"

namespace proof {

namespace {

// Every element of `xs` is eq_pf to some element of `ys`.
bool all_in(const std::vector<cast::pure_form>& xs, const std::vector<cast::pure_form>& ys) {
  // An empty `xs` gives true; the cost is the product of both sizes.
  return std::all_of(xs.begin(), xs.end(), [&](const cast::pure_form& x) {
    return std::any_of(ys.begin(), ys.end(),
                       [&](const cast::pure_form& y) { return cast::eq_pf(x, y); });
  });
}

// Walking in order, an element is kept when it is equivalent to none kept so
// far.
template <class T, class Equiv>
std::vector<T> dedup_by(const std::vector<T>& l, Equiv&& equiv) {
  // The equivalence need not be transitive, so the kept elements can depend on the input order.
  std::vector<T> kept;
  for (const auto& x : l) {
    bool dup = std::any_of(kept.begin(), kept.end(), [&](const T& k) { return equiv(x, k); });
    if (!dup) kept.push_back(x);
  }
  return kept;
}

std::string hatom_name(const cast::heap_atom& ha) {
  if (const auto* d = std::get_if<cast::HData>(&ha)) return d->df->name;
  // A heap atom that is not HData is taken as HView; any other alternative makes std::get throw
  // std::bad_variant_access.
  return std::get<cast::HView>(ha).vf->name;
}

std::string joined_sorted_names(const std::vector<cast::heap_atom>& has) {
  std::vector<std::string> names;
  names.reserve(has.size());
  for (const auto& ha : has) names.push_back(hatom_name(ha));
  // For atoms node, ls, dll the result is "dll_ls_node". Duplicates stay, so two node atoms give
  // "node_node".
  std::stable_sort(names.begin(), names.end());
  std::string s;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) s += "_";
    s += names[i];
  }
  return s;
}

bool contains(const std::vector<std::string>& l, const std::string& s) {
  return std::find(l.begin(), l.end(), s) != l.end();
}

}  // namespace

// ---- relation definitions --------------------------------------------------------

bool check_equiv_rdefn(const cast::rel_defn& d1, const cast::rel_defn& d2) {
  if (d1.rel_name != d2.rel_name) return false;
  const auto* b1 = std::get_if<cast::RelKnown>(&d1.rel_body);
  const auto* b2 = std::get_if<cast::RelKnown>(&d2.rel_body);
  // A definition whose body is not RelKnown matches nothing, not even a same-named definition of
  // the same kind.
  if (!b1 || !b2) return false;
  // Definitions of one relation have the same arity; should they not, the
  // extra parameters stay unrenamed.
  cast::subst sst;
  // d1's parameters are renamed to d2's by position before the bodies are compared.
  size_t n = std::min(d1.rel_params.size(), d2.rel_params.size());
  for (size_t i = 0; i < n; ++i)
    sst.emplace_back(d1.rel_params[i], cast::mk_exp_var(d2.rel_params[i]));
  std::vector<cast::pure_form> cs1 = cast::collect_pure_conjuncts_pf(cast::subst_pf(sst, b1->pf));
  std::vector<cast::pure_form> cs2 = cast::collect_pure_conjuncts_pf(b2->pf);
  // Conjuncts are compared as sets both ways, so order and repeats are ignored: "x>0 & y=x"
  // matches "y=x & x>0 & x>0".
  return all_in(cs2, cs1) && all_in(cs1, cs2);
}

std::vector<cast::rel_defn> dedup_rdefns(const std::vector<cast::rel_defn>& ds) {
  return dedup_by(ds, check_equiv_rdefn);
}

bool check_equiv_rdefns(const std::vector<cast::rel_defn>& ds1,
                        const std::vector<cast::rel_defn>& ds2) {
  // Duplicates are removed first so that repeats do not upset the size comparison: [A, A, B] and
  // [A, B] both leave two definitions.
  std::vector<cast::rel_defn> u1 = dedup_rdefns(ds1);
  std::vector<cast::rel_defn> u2 = dedup_rdefns(ds2);
  if (u1.size() != u2.size()) return false;
  return std::all_of(u2.begin(), u2.end(), [&](const cast::rel_defn& d2) {
    return std::any_of(u1.begin(), u1.end(),
                       [&](const cast::rel_defn& d1) { return check_equiv_rdefn(d2, d1); });
  });
}

bool check_equiv_infer_rdefn(const infer_rdefn& r1, const infer_rdefn& r2) {
  return check_equiv_rdefns(r1.rdefns, r2.rdefns);
}

std::vector<std::vector<cast::rel_defn>> dedup_rdefnss(
    const std::vector<std::vector<cast::rel_defn>>& dss) {
  return dedup_by(dss, check_equiv_rdefns);
}

std::vector<infer_rdefn> dedup_infer_rdefns(const std::vector<infer_rdefn>& rs) {
  return dedup_by(rs, check_equiv_infer_rdefn);
}

// ---- lemma names ---------------------------------------------------------------------

std::string create_lemma_name_hatoms(const std::vector<cast::heap_atom>& l,
                                     const std::vector<cast::heap_atom>& r) {
  // Left node and ls with right ls gives "_ls_node__entail__ls_". An empty left side gives
  // "___entail__ls_".
  return "_" + joined_sorted_names(l) + "__entail__" + joined_sorted_names(r) + "_";
}

std::string create_lemma_name(const cast::formula& f1, const cast::formula& f2) {
  return create_lemma_name_hatoms(cast::collect_hatom(f1), cast::collect_hatom(f2));
}

bool check_equiv_lemma_template_hatoms(const lemma_shape& s1, const lemma_shape& s2) {
  // Two shapes match when each side holds the same multiset of atom names, whatever their
  // arguments.
  return create_lemma_name_hatoms(s1.first, s1.second) ==
         create_lemma_name_hatoms(s2.first, s2.second);
}

// ---- lemma-inference attempts -----------------------------------------------------------

void update_attempt_inferring_lemma_hatoms(prover_state& ps, const std::vector<cast::heap_atom>& l,
                                           const std::vector<cast::heap_atom>& r) {
  std::string name = create_lemma_name_hatoms(l, r);
  // The name is appended only if the list does not already hold it, so repeated attempts are
  // recorded once.
  if (!contains(ps.attempted_lemmas, name)) ps.attempted_lemmas.push_back(std::move(name));
}

void update_attempt_inferring_lemma(prover_state& ps, const cast::formula& f1,
                                    const cast::formula& f2) {
  update_attempt_inferring_lemma_hatoms(ps, cast::collect_hatom(f1), cast::collect_hatom(f2));
}

bool check_attempt_inferring_lemma_hatoms(const prover_state& ps,
                                          const std::vector<cast::heap_atom>& l,
                                          const std::vector<cast::heap_atom>& r) {
  // Formulas that differ only in pure parts or atom arguments count as already attempted.
  return contains(ps.attempted_lemmas, create_lemma_name_hatoms(l, r));
}

bool check_attempt_inferring_lemma(const prover_state& ps, const cast::formula& f1,
                                   const cast::formula& f2) {
  return check_attempt_inferring_lemma_hatoms(ps, cast::collect_hatom(f1), cast::collect_hatom(f2));
}

}  // namespace proof
