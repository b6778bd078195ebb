// Taking one heap atom at a time out of a formula: the data and view splits
// that the spatial rules choose among, and the unfolding of a predicate
// instance by each case of its definition.
//
// Every view split unfolds its instance once, drawing fresh variable names
// from the shared counter, so the order in which callers split formulas shows
// in the names.
#pragma once

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "core/cast/types.h"
#include "proof/types.h"

namespace proof {

// Each element paired with the other elements, both in list order.
template <class T>
std::vector<std::pair<T, std::vector<T>>> split_one(const std::vector<T>& l) {
  std::vector<std::pair<T, std::vector<T>>> r;
  r.reserve(l.size());
  for (size_t i = 0; i < l.size(); ++i) {
    std::vector<T> others;
    others.reserve(l.size() - 1);
    for (size_t j = 0; j < l.size(); ++j)
      if (j != i) others.push_back(l[j]);
    r.emplace_back(l[i], std::move(others));
  }
  return r;
}

// A magic wand in the heap is fatal ("split_data: handle HWand later").
std::vector<data_split> split_data(const formula& f);
// Of the data splits that keep(atom) accepts, the one that sorting all of
// them by compare_dsp (decreasing, ties in order) puts first; without
// building the others, whose rests a long left side would make costly.
std::optional<data_split> first_sorted_data_split(
    const formula& f, const std::function<bool(const data_form&)>& keep);
// Fatal on a magic wand ("split_view: handle HWand later") and on an
// instance of an undefined predicate.
std::vector<view_split> split_view(const cast::program& prog, const formula& f);

view_split mk_view_split(const cast::program& prog, const formula& base, const view_form& vf,
                         const split_rest& rest, const std::vector<qvar>& qvars);
std::vector<unfold_case> mk_form_unfold_cases(const cast::program& prog, const formula& base,
                                              const view_form& vf, const split_rest& rest,
                                              const std::vector<qvar>& qvars);

// Orders of the splits by their atoms (cast::compare_df, cast::compare_vf).
int compare_dsp(const data_split& a, const data_split& b);
int compare_vsp(const view_split& a, const view_split& b);

// A split's groups (innermost first) put back around a formula or a pure
// formula in the nesting they had in the split formula.
formula close_split_qvars(const std::vector<qvar>& qvars, const formula& f);
pure_form close_split_qvars_pf(const std::vector<qvar>& qvars, const pure_form& pf);

}  // namespace proof
