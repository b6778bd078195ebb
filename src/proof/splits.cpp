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
  std::vector<std::pair<Atom, heap_form>> r;
  std::visit(lib::overloaded{[](const HEmp&) {},
                             [&](const HAtom& a) {
                               for (auto& [x, others] : split_one(atoms(a)))
                                 r.emplace_back(x, rebuild(a, std::move(others)));
                             },
                             [&](const HStar& s) {
                               for (auto& [x, h1] : split_hf<Atom>(s.lhs, atoms, rebuild, wand_msg))
                                 r.emplace_back(x, cast::mk_hstar(h1, s.rhs));
                               for (auto& [x, h2] : split_hf<Atom>(s.rhs, atoms, rebuild, wand_msg))
                                 r.emplace_back(x, cast::mk_hstar(s.lhs, h2));
                             },
                             [&](const HWand&) { globals::error(wand_msg); }},
             hf->v);
  return r;
}

std::vector<std::pair<data_form, heap_form>> split_hf_data(const heap_form& hf) {
  return split_hf<data_form>(
      hf, [](const HAtom& a) -> const std::vector<data_form>& { return a.dfs; },
      [](const HAtom& a, std::vector<data_form> dfs) {
        return heap_form(
            std::make_shared<const cast::heap_form_node>(HAtom{std::move(dfs), a.vfs, a.pos}));
      },
      "split_data: handle HWand later");
}

std::vector<std::pair<view_form, heap_form>> split_hf_view(const heap_form& hf) {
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
  if (auto* e = cast::as<cast::FExists>(f)) {
    qvars.insert(qvars.begin(), cast::QExists{e->vars});
    walk_base(e->body, qvars, at_base);
  } else if (auto* a = cast::as<cast::FForall>(f)) {
    qvars.insert(qvars.begin(), cast::QForall{a->vars});
    walk_base(a->body, qvars, at_base);
  } else {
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

std::vector<data_split> split_data(const formula& f) {
  return debug::trace_1("split_data", cast::pr_f, pr_dsplits, f, [&] {
    std::vector<data_split> r;
    std::vector<qvar> qvars;
    walk_base(f, qvars, [&](const formula& base, const cast::FBase& b, const std::vector<qvar>& q) {
      for (auto& [df, hf] : split_hf_data(b.hf)) r.push_back({df, {hf, b.pf}, q, base});
    });
    return r;
  });
}

std::vector<view_split> split_view(const cast::program& prog, const formula& f) {
  return debug::trace_1("split_view", cast::pr_f, pr_vsplits, f, [&] {
    std::vector<view_split> r;
    std::vector<qvar> qvars;
    walk_base(f, qvars, [&](const formula& base, const cast::FBase& b, const std::vector<qvar>& q) {
      for (auto& [vf, hf] : split_hf_view(b.hf))
        r.push_back(mk_view_split(prog, base, vf, {hf, b.pf}, q));
    });
    return r;
  });
}

view_split mk_view_split(const cast::program& prog, const formula& base, const view_form& vf,
                         const split_rest& rest, const std::vector<qvar>& qvars) {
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
        for (const cast::view_defn_case& c : cast::unfold_vform(prog.prog_view_defns, vf)) {
          formula whole =
              cast::mk_hstar_f_pf(cast::mk_hstar_f_hf(c.vdc_form, rest.first), rest.second);
          formula unfolded = normalize::simplify_all(close_split_qvars(qvars, whole));
          formula case_form = close_split_qvars(qvars, c.vdc_form);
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
