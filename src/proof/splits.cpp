/*
 * Takes heap atoms one at a time out of a formula's base. walk_base peels the quantifier prefix
 * into a list of groups, innermost first. split_hf and the data-atom helpers walk the heap with a
 * star's left operand before its right, and each split pairs an atom with a rest. A data split's
 * rest is not built up front: all splits of one base share a table holding the whole heap, and
 * split_rest::heap builds the heap without atom i on first request and keeps it there. View splits
 * get their rest built at once and unfold their instance by every case of its definition, closing
 * each case in the split's groups again.
 */
#include "proof/splits.h"

#include <algorithm>
#include <memory>
#include <string>
#include <variant>

#include "core/cast/builders.h"
#include "core/cast/compare.h"
#include "core/cast/defaults.h"
#include "core/cast/traverse.h"
#include "core/cast/unfold.h"
#include "core/debug.h"
#include "core/globals.h"
#include "core/visit.h"
#include "proof/print.h"
#include "pure/normalize.h"

namespace proof {

namespace {

using cast::HAtom;
using cast::HEmp;
using cast::HStar;
using cast::HWand;

// The pairs (atom, heap without it) of one kind of atom. `atoms` picks the
// list of that kind out of an atom group and `rebuild` makes the group with
// that list replaced, everything else as it was.
template <class Atom, class Atoms, class Rebuild>
std::vector<std::pair<Atom, heap_form>> split_hf(const heap_form& hf, Atoms&& atoms,
                                                 Rebuild&& rebuild, const char* wand_msg) {
  // Splits come out in heap order: for a star, every split of the left operand comes before every
  // split of the right, and within one atom group they follow the list order of split_one.
  std::vector<std::pair<Atom, heap_form>> r;
  std::visit(lib::overloaded{[](const HEmp&) {},
                             [&](const HAtom& a) {
                               // Only the chosen kind's list is split, and rebuild keeps the
                               // group's other list and its position. For a group with data atoms
                               // d1, d2 and view v, splitting views yields one pair: v, and the
                               // group with d1, d2 and no views.
                               for (auto& [x, others] : split_one(atoms(a)))
                                 r.emplace_back(x, rebuild(a, std::move(others)));
                             },
                             [&](const HStar& s) {
                               // The operand that is not split is reused as it is; only the split
                               // side is rebuilt into a new star.
                               for (auto& [x, h1] : split_hf<Atom>(s.lhs, atoms, rebuild, wand_msg))
                                 r.emplace_back(x, cast::mk_hstar(h1, s.rhs));
                               for (auto& [x, h2] : split_hf<Atom>(s.rhs, atoms, rebuild, wand_msg))
                                 r.emplace_back(x, cast::mk_hstar(s.lhs, h2));
                             },
                             [&](const HWand&) { globals::error(wand_msg); }},
             hf->v);
  return r;
}

std::vector<std::pair<view_form, heap_form>> split_hf_view(const heap_form& hf) {
  // Splits the view atoms of each group, leaving its data atoms and position in place.
  return split_hf<view_form>(
      hf, [](const HAtom& a) -> const std::vector<view_form>& { return a.vfs; },
      [](const HAtom& a, std::vector<view_form> vfs) {
        return heap_form(
            std::make_shared<const cast::heap_form_node>(HAtom{a.dfs, std::move(vfs), a.pos}));
      },
      "split_view: handle HWand later");
}

// Walks the quantifier prefix of f, putting each group in front of the list,
// and hands the base with the groups to `at_base`.
template <class AtBase>
void walk_base(const formula& f, std::vector<qvar>& qvars, AtBase&& at_base) {
  // Each group goes to the front, so for exists a. forall b. B the list ends as [forall b, exists
  // a], innermost first, the order close_split_qvars reverses.
  if (auto* e = cast::as<cast::FExists>(f)) {
    qvars.insert(qvars.begin(), cast::QExists{e->vars});
    walk_base(e->body, qvars, at_base);
  } else if (auto* a = cast::as<cast::FForall>(f)) {
    qvars.insert(qvars.begin(), cast::QForall{a->vars});
    walk_base(a->body, qvars, at_base);
  } else {
    // Whatever lies under the prefix must be a base; any other kind makes std::get throw
    // std::bad_variant_access.
    at_base(f, std::get<cast::FBase>(f->v), qvars);
  }
}

}  // namespace

formula close_split_qvars(const std::vector<qvar>& qvars, const formula& f) {
  // cast::mk_qform puts its first group outermost; a split lists them the
  // other way round, so without the reversal a formula forall b. exists a. B
  // would come back as exists a. forall b. B.
  std::vector<qvar> outer_first(qvars.rbegin(), qvars.rend());
  return cast::mk_qform(outer_first, f);
}

pure_form close_split_qvars_pf(const std::vector<qvar>& qvars, const pure_form& pf) {
  std::vector<qvar> outer_first(qvars.rbegin(), qvars.rend());
  return cast::mk_qform_pf(outer_first, pf);
}

namespace {

// The data atoms and the number of all atoms, in the order split_hf lists
// its splits.
void list_data_atoms(const heap_form& hf, std::vector<data_form>& dfs, size_t& atoms) {
  // Appends rather than clears, so callers start from an empty list and a zero count. The walk
  // matches split_hf's left-before-right order, so index i here names the same atom as index i of
  // without_data_atom.
  std::visit(lib::overloaded{[](const HEmp&) {},
                             [&](const HAtom& a) {
                               dfs.insert(dfs.end(), a.dfs.begin(), a.dfs.end());
                               // Views count too: atoms is the total of heap atoms, from which a
                               // split's atoms_left is derived.
                               atoms += a.dfs.size() + a.vfs.size();
                             },
                             [&](const HStar& s) {
                               list_data_atoms(s.lhs, dfs, atoms);
                               list_data_atoms(s.rhs, dfs, atoms);
                             },
                             [](const HWand&) { globals::error("split_data: handle HWand later"); }},
             hf->v);
}

size_t count_data_atoms(const heap_form& hf) {
  std::vector<data_form> dfs;
  size_t atoms = 0;
  // Builds the whole list only to measure it, so each call walks the full subheap.
  list_data_atoms(hf, dfs, atoms);
  return dfs.size();
}

// The heap without its i-th data atom, built as split_hf_data builds the
// rest of that split.
heap_form without_data_atom(const heap_form& hf, size_t i) {
  // Index i counts data atoms across the heap in traversal order, and a star sends it to the
  // operand holding it, shifted by the left count. With 2 data atoms on the left and 3 on the
  // right, i = 3 becomes index 1 of the right.
  return std::visit(
      lib::overloaded{
          [&](const HAtom& a) -> heap_form {
            // Drops only the data atom at i from this group; its views and position stay.
            std::vector<data_form> others;
            others.reserve(a.dfs.size() - 1);
            for (size_t j = 0; j < a.dfs.size(); ++j)
              if (j != i) others.push_back(a.dfs[j]);
            return heap_form(std::make_shared<const cast::heap_form_node>(
                HAtom{std::move(others), a.vfs, a.pos}));
          },
          [&](const HStar& s) -> heap_form {
            const size_t in_lhs = count_data_atoms(s.lhs);
            if (i < in_lhs) return cast::mk_hstar(without_data_atom(s.lhs, i), s.rhs);
            return cast::mk_hstar(s.lhs, without_data_atom(s.rhs, i - in_lhs));
          },
          [&](const auto&) -> heap_form { globals::error("split_data: no such data atom"); }},
      hf->v);
}

// The data atoms of one base and the table their splits take their rests
// from, so that a split costs no allocation of its own.
struct base_datas {
  // The references point at walk_base's callback arguments, so the object must not outlive the
  // callback it is made in.
  base_datas(const formula& base, const cast::FBase& b, const std::vector<qvar>& q)
      : base(base), b(b), q(q) {
    list_data_atoms(b.hf, dfs, atoms);
    // The table starts with the whole heap and no built rests; split_rest::heap fills slot i the
    // first time a split asks for it.
    rests = std::make_shared<split_rest::data_rests>(split_rest::data_rests{b.hf, {}});
  }
  data_split split(size_t i) const {
    // The rest has one atom and one data atom fewer than the base, counts that let no_atoms and
    // no_datas answer before the heap is built. A base with 2 data atoms and 1 view gives
    // atoms_left 2 and datas_left 1.
    return {dfs[i], split_rest(rests, i, atoms - 1, dfs.size() - 1, b.pf), q, base};
  }
  const formula& base;
  const cast::FBase& b;
  const std::vector<qvar>& q;
  std::vector<data_form> dfs;
  size_t atoms = 0;
  std::shared_ptr<split_rest::data_rests> rests;
};

}  // namespace

std::vector<data_split> split_data(const formula& f) {
  return debug::trace_1("split_data", cast::pr_f, pr_dsplits, f, [&] {
    std::vector<data_split> r;
    std::vector<qvar> qvars;
    // walk_base reaches a single base, so the result holds one split per data atom, in heap order
    // and unsorted.
    walk_base(f, qvars, [&](const formula& base, const cast::FBase& b, const std::vector<qvar>& q) {
      base_datas d(base, b, q);
      for (size_t i = 0; i < d.dfs.size(); ++i) r.push_back(d.split(i));
    });
    return r;
  });
}

std::optional<data_split> first_sorted_data_split(
    const formula& f, const std::function<bool(const data_form&)>& keep) {
  std::optional<data_split> r;
  std::vector<qvar> qvars;
  walk_base(f, qvars, [&](const formula& base, const cast::FBase& b, const std::vector<qvar>& q) {
    base_datas d(base, b, q);
    std::optional<size_t> best;
    // The strict comparison keeps the earliest atom among equals, as a stable decreasing sort
    // would place first. With no accepted atom, best stays empty and so does the result.
    for (size_t i = 0; i < d.dfs.size(); ++i)
      if (keep(d.dfs[i]) && (!best || cast::compare_df(d.dfs[i], d.dfs[*best]) > 0)) best = i;
    // Only the chosen split is made, and its rest is still built only when asked for.
    if (best) r = d.split(*best);
  });
  return r;
}

// A rest given whole: the table has no heap to build from and holds hf among its built heaps.
split_rest::split_rest(heap_form hf, pure_form pf)
    : rests_(std::make_shared<data_rests>(data_rests{nullptr, {std::move(hf)}})),
      pf_(std::move(pf)) {}

split_rest::split_rest(std::shared_ptr<data_rests> rests, size_t index, size_t atoms_left,
                       size_t datas_left, pure_form pf)
    : rests_(std::move(rests)),
      index_(index),
      atoms_left_(atoms_left),
      datas_left_(datas_left),
      pf_(std::move(pf)) {}

const heap_form& split_rest::heap() const {
  // A rest without a table yields this one shared default heap.
  static const heap_form none;
  if (!rests_) return none;
  // The shared table grows on demand, so only the slots of requested splits are filled, each built
  // once for every split of the base.
  if (rests_->built.size() <= index_) rests_->built.resize(index_ + 1);
  std::optional<heap_form>& slot = rests_->built[index_];
  if (!slot) slot = without_data_atom(rests_->whole, index_);
  return *slot;
}

bool split_rest::no_atoms() const {
  // Before the heap is built, the answer comes from the count; afterwards, from the atoms of the
  // built heap.
  if (rests_ && !built()) return atoms_left_ == 0;
  return cast::collect_hatom_hf(heap()).empty();
}

bool split_rest::no_datas() const {
  if (rests_ && !built()) return datas_left_ == 0;
  return cast::collect_data_form_hf(heap()).empty();
}

std::vector<view_split> split_view(const cast::program& prog, const formula& f) {
  return debug::trace_1("split_view", cast::pr_f, pr_vsplits, f, [&] {
    std::vector<view_split> r;
    std::vector<qvar> qvars;
    walk_base(f, qvars, [&](const formula& base, const cast::FBase& b, const std::vector<qvar>& q) {
      // The rest keeps the whole pure part and is given already built, unlike a data split's.
      for (auto& [vf, hf] : split_hf_view(b.hf))
        r.push_back(mk_view_split(prog, base, vf, {hf, b.pf}, q));
    });
    return r;
  });
}

view_split mk_view_split(const cast::program& prog, const formula& base, const view_form& vf,
                         const split_rest& rest, const std::vector<qvar>& qvars) {
  // The definition is looked up by the instance's name; the split records its recursion type.
  const cast::view_defn& vd = cast::find_view_defn(prog.prog_view_defns, vf->name);
  auto cases = mk_form_unfold_cases(prog, base, vf, rest, qvars);
  return {vf, rest, vd.vd_recur_type, qvars, std::move(cases), base};
}

std::vector<unfold_case> mk_form_unfold_cases(const cast::program& prog, const formula& base,
                                              const view_form& vf, const split_rest& rest,
                                              const std::vector<qvar>& qvars) {
  return debug::trace_3(
      "mk_form_unfold_cases", cast::pr_f, cast::pr_vf, cast::pr_qvars, pr_unfold_cases, base, vf,
      qvars, [&] {
        std::vector<unfold_case> r;
        // One case per definition case of vf, as cast::unfold_vform lists them.
        for (const cast::view_defn_case& c : cast::unfold_vform(prog.prog_view_defns, vf)) {
          // The case's formula is starred with the rest's heap and pure part, so the unfolded
          // formula is the base with vf replaced by this case.
          formula whole =
              cast::mk_hstar_f_pf(cast::mk_hstar_f_hf(c.vdc_form, rest.heap()), rest.pure());
          // Closing before simplifying lets the simplifier see the quantifiers; case_form keeps
          // the case alone, unsimplified, under the same groups.
          formula unfolded = normalize::simplify_all(close_split_qvars(qvars, whole));
          formula case_form = close_split_qvars(qvars, c.vdc_form);
          // The counts are taken after simplification, so they describe the formula this case
          // leaves.
          auto num_views = static_cast<int64_t>(cast::collect_view_form(unfolded).size());
          auto num_datas = static_cast<int64_t>(cast::collect_data_form(unfolded).size());
          r.push_back({vf, base, c.vdc_id, case_form, c.vdc_base, unfolded, num_datas, num_views});
        }
        return r;
      });
}

int compare_dsp(const data_split& a, const data_split& b) {
  return cast::compare_df(a.data_atom, b.data_atom);
}

int compare_vsp(const view_split& a, const view_split& b) {
  return cast::compare_vf(a.view_atom, b.view_atom);
}

}  // namespace proof
