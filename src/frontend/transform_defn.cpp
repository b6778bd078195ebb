// The structural analyses of predicate definitions.
#include "frontend/transform_defn.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/cast/builders.h"
#include "core/cast/compare.h"
#include "core/cast/defaults.h"
#include "core/cast/defn_queries.h"
#include "core/cast/formula_tests.h"
#include "core/cast/traverse.h"
#include "core/cast/unfold.h"
#include "core/cast/vars.h"
#include "core/debug.h"
#include "core/globals.h"
#include "core/lib_graph.h"
#include "core/lib_list.h"

namespace transform {

using cast::view_defn;
using cast::view_recur_type;
using vdefns = std::vector<view_defn>;

namespace {

// The names a recursion type carries; none for VrtNone, VrtSelf, VrtUnkn.
const std::vector<std::string>* carried_names(const view_recur_type& t) {
  if (auto* m = cast::as<cast::VrtMutual>(t)) return &m->names;
  if (auto* i = cast::as<cast::VrtIndirect>(t)) return &i->names;
  if (auto* x = cast::as<cast::VrtMix>(t)) return &x->names;
  return nullptr;
}

bool is_param_exp(const globals::var& p, const cast::exp& e) {
  return cast::eq_exp(cast::mk_exp_var(p), e);
}

bool some_param_equals(const std::vector<globals::var>& params, const cast::exp& e) {
  return std::any_of(params.begin(), params.end(),
                     [&](const globals::var& p) { return is_param_exp(p, e); });
}

// The recursion names of a case: what its instances recurse through.
std::vector<std::string> case_recur_names(const vdefns& vds, const cast::formula& f) {
  std::vector<std::string> names;
  for (const auto& vf : cast::collect_view_form(f)) {
    view_recur_type t = cast::get_view_recur_type(vds, vf);
    if (cast::is<cast::VrtSelf>(t)) {
      names.push_back(vf->name);
    } else if (const auto* ns = carried_names(t)) {
      names.insert(names.end(), ns->begin(), ns->end());
    }
  }
  return names;
}

// Adds a and b without passing the "no finite size" value.
int64_t add_size(int64_t a, int64_t b) {
  if (a >= no_finite_min_size - b) return no_finite_min_size;
  return a + b;
}

// A case as the minimum-size equations see it: its points-to atoms and the
// definitions (by index, repetitions kept) of its predicate instances.
struct case_shape {
  int64_t atoms = 0;
  std::vector<size_t> insts;
};

std::vector<std::vector<case_shape>> case_shapes(const vdefns& vds) {
  std::map<std::string, size_t> index;
  for (size_t i = 0; i < vds.size(); ++i) index.emplace(vds[i].vd_name, i);
  std::vector<std::vector<case_shape>> shapes(vds.size());
  for (size_t i = 0; i < vds.size(); ++i) {
    for (const auto& c : vds[i].vd_cases) {
      case_shape sh;
      for (const auto& ha : cast::collect_hatom(c.vdc_form)) {
        if (cast::is<cast::HData>(ha)) {
          sh.atoms = add_size(sh.atoms, 1);
          continue;
        }
        const std::string& name = std::get<cast::HView>(ha).vf->name;
        auto it = index.find(name);
        if (it == index.end()) {
          (void)cast::find_view_defn(vds, name);  // fails as every lookup by name does
          continue;
        }
        sh.insts.push_back(it->second);
      }
      shapes[i].push_back(std::move(sh));
    }
  }
  return shapes;
}

}  // namespace

std::vector<std::string> get_used_vnames(const view_defn& vd) {
  globals::strings names;
  for (const auto& c : vd.vd_cases)
    for (const auto& vf : cast::collect_view_form(c.vdc_form)) names.push_back(vf->name);
  return globals::dedup_ss(names);
}

// ---- recursion type -------------------------------------------------------------------

vdefns update_view_recur_type(const vdefns& vds) {
  std::vector<std::pair<std::string, std::vector<std::string>>> pairs;
  pairs.reserve(vds.size());
  for (const auto& vd : vds) pairs.emplace_back(vd.vd_name, get_used_vnames(vd));

  std::map<std::string, view_recur_type> table;
  auto record = [&](const std::string& name, view_recur_type t) {
    table.emplace(name, std::move(t));  // the first record of a name stays
  };
  for (const auto& [name, used] : pairs)
    if (used.size() == 1 && used[0] == name) record(name, cast::VrtSelf{});

  lib::string_digraph g;
  for (const auto& [name, used] : pairs)
    for (const auto& u : used) g.add_edge(name, u);
  const auto components = lib::strong_components(g);
  for (const auto& [name, used] : pairs) {
    for (const auto& comp : components) {
      if (std::find(comp.begin(), comp.end(), name) == comp.end()) continue;
      if (comp.size() > 1) record(name, cast::VrtMutual{comp});
      break;
    }
  }

  auto used_of = [&](const std::string& name) -> const std::vector<std::string>* {
    for (const auto& p : pairs)
      if (p.first == name) return &p.second;
    return nullptr;
  };
  bool changed = true;
  while (changed) {
    changed = false;
    for (const auto& [name, used] : pairs) {
      if (table.count(name) != 0) continue;
      if (globals::mem_ss(name, used)) {
        record(name, cast::VrtMix{used});
        changed = true;
        continue;
      }
      bool reaches = std::any_of(used.begin(), used.end(), [&](const std::string& u) {
        auto it = table.find(u);
        return it != table.end() && !cast::is<cast::VrtNone>(it->second);
      });
      if (!reaches) continue;
      globals::strings names;
      for (const auto& u : used)
        if (const auto* uu = used_of(u)) names.insert(names.end(), uu->begin(), uu->end());
      record(name, cast::VrtIndirect{globals::dedup_ss(names)});
      changed = true;
    }
  }

  vdefns out = vds;
  for (auto& vd : out) {
    auto it = table.find(vd.vd_name);
    vd.vd_recur_type = it != table.end() ? it->second : view_recur_type{cast::VrtNone{}};
  }
  return out;
}

// ---- data names ---------------------------------------------------------------------

vdefns update_view_data_names(const vdefns& vds) {
  vdefns cur = vds;
  for (auto& vd : cur) {
    globals::strings names;
    for (const auto& c : vd.vd_cases)
      for (const auto& df : cast::collect_data_form(c.vdc_form)) names.push_back(df->name);
    vd.vd_data_names = globals::dedup_ss(names);
  }
  bool changed = true;
  while (changed) {
    changed = false;
    vdefns next = cur;
    for (size_t i = 0; i < cur.size(); ++i) {
      const view_defn& vd = cur[i];
      globals::strings acc;
      if (const auto* ns = carried_names(vd.vd_recur_type)) {
        for (const auto& n : *ns) {
          const auto& other = cast::find_view_defn(cur, n).vd_data_names;
          acc.insert(acc.end(), other.begin(), other.end());
          acc = globals::dedup_ss(acc);
        }
      }
      acc.insert(acc.end(), vd.vd_data_names.begin(), vd.vd_data_names.end());
      globals::strings candidate = globals::dedup_ss(acc);
      if (candidate.size() > vd.vd_data_names.size()) {
        next[i].vd_data_names = std::move(candidate);
        changed = true;
      }
    }
    cur = std::move(next);
  }
  return cur;
}

// ---- minimum size ------------------------------------------------------------------------

// The sizes are the least solution of
//   size(d) = max(start(d), min over the cases c of d of
//                 (atoms(c) + sum of size(e) over the instances e of c))
// from the starting values up, which is where sweeps that only ever raise a
// size to its least case size would settle. Such sweeps can need as many
// rounds as the answer is large (a definition whose base case has 2^30 atoms
// and whose recursive case adds one atom takes 2^30 of them) and never end
// for a definition without a finite unfolding, so the solution is computed
// in increasing order of size instead, a few definitions at a time: at most
// one round per definition.
//
// In a round, with the sizes of the settled definitions known, the least size
// t among the others is the least value for which some set M of unsettled
// definitions can all have size t: each member starts at most at t and has a
// case whose unsettled instances all lie in M and whose size, those instances
// counted as t, is at most t. Such a case has no unsettled instance and at
// most t of size, or exactly one unsettled instance and nothing else of size,
// or (only for t = 0) several unsettled instances and nothing else of size.
// The largest such M for that t is exactly the set of definitions of size t.
// When no t admits a set, every unsettled definition has no finite size.
vdefns update_view_min_size(const vdefns& vds) {
  const size_t n = vds.size();
  const std::vector<std::vector<case_shape>> shapes = case_shapes(vds);
  std::vector<int64_t> start(n);
  for (size_t i = 0; i < n; ++i)
    start[i] = std::clamp<int64_t>(vds[i].vd_min_size, 0, no_finite_min_size);
  std::vector<bool> settled(n, false);
  std::vector<int64_t> size(n, 0);

  // Size of the settled part of a case, and how many unsettled instances it has.
  auto settled_part = [&](const case_shape& c, int64_t& known, size_t& open) {
    known = c.atoms;
    open = 0;
    for (size_t e : c.insts) {
      if (settled[e])
        known = add_size(known, size[e]);
      else
        ++open;
    }
  };

  for (size_t round = 0; round < n; ++round) {
    std::vector<int64_t> levels{0};
    for (size_t i = 0; i < n; ++i) {
      if (settled[i]) continue;
      levels.push_back(start[i]);
      for (const auto& c : shapes[i]) {
        int64_t known = 0;
        size_t open = 0;
        settled_part(c, known, open);
        if (open == 0) levels.push_back(std::max(start[i], known));
      }
    }
    std::sort(levels.begin(), levels.end());
    levels.erase(std::unique(levels.begin(), levels.end()), levels.end());

    std::vector<bool> members;
    int64_t found = -1;
    for (int64_t t : levels) {
      members.assign(n, false);
      for (size_t i = 0; i < n; ++i) members[i] = !settled[i];
      bool changed = true;
      while (changed) {
        changed = false;
        for (size_t i = 0; i < n; ++i) {
          if (!members[i]) continue;
          bool keeps = start[i] <= t &&
                       std::any_of(shapes[i].begin(), shapes[i].end(), [&](const case_shape& c) {
                         int64_t known = 0;
                         size_t open = 0;
                         settled_part(c, known, open);
                         for (size_t e : c.insts)
                           if (!settled[e] && !members[e]) return false;
                         if (open == 0) return known <= t;
                         return known == 0 && (open == 1 || t == 0);
                       });
          if (!keeps) {
            members[i] = false;
            changed = true;
          }
        }
      }
      if (std::find(members.begin(), members.end(), true) != members.end()) {
        found = t;
        break;
      }
    }
    if (found < 0) break;
    for (size_t i = 0; i < n; ++i) {
      if (!members[i]) continue;
      settled[i] = true;
      size[i] = found;
    }
  }

  vdefns out = vds;
  for (size_t i = 0; i < n; ++i) out[i].vd_min_size = settled[i] ? size[i] : no_finite_min_size;
  return out;
}

// ---- recursion direction and null termination -----------------------------------------

namespace {

view_defn recur_direction_one(const vdefns& vds, const view_defn& vd) {
  std::vector<cast::formula> base_fs, recur_fs;
  for (const auto& c : vd.vd_cases) {
    auto names = case_recur_names(vds, c.vdc_form);
    if (names.empty())
      base_fs.push_back(c.vdc_form);
    else if (globals::mem_ss(vd.vd_name, names))
      recur_fs.push_back(c.vdc_form);
  }
  auto addressed_in = [&](const std::vector<cast::formula>& fs) {
    std::vector<globals::var> roots;
    for (const auto& p : vd.vd_params) {
      bool found = false;
      for (const auto& f : fs) {
        for (const auto& df : cast::collect_data_form(f))
          if (is_param_exp(p, df->root)) found = true;
      }
      if (found) roots.push_back(p);
    }
    return roots;
  };
  std::vector<globals::var> roots = addressed_in(base_fs);
  if (roots.empty()) roots = addressed_in(recur_fs);

  auto root_addressed = [&](const cast::data_form& df) {
    return std::any_of(roots.begin(), roots.end(),
                       [&](const globals::var& r) { return is_param_exp(r, df->root); });
  };
  bool head = false, tail = false;
  for (const auto& f : recur_fs)
    for (const auto& df : cast::collect_data_form(f))
      if (root_addressed(df)) head = true;
  if (!head) {
    for (const auto& f : recur_fs)
      for (const auto& df : cast::collect_data_form(f))
        for (const auto& a : df->args)
          if (some_param_equals(vd.vd_params, a)) tail = true;
  }
  bool mid = !recur_fs.empty() && !head && !tail;

  bool null_term = false;
  for (const auto& f : base_fs)
    for (const auto& df : cast::collect_data_form(f))
      if (root_addressed(df) &&
          std::any_of(df->args.begin(), df->args.end(),
                      [](const cast::exp& a) { return cast::is_null_exp(a); }))
        null_term = true;

  view_defn out = vd;
  using cast::view_recur_direction;
  out.vd_recur_direction = head   ? view_recur_direction::VrdHead
                           : tail ? view_recur_direction::VrdTail
                           : mid  ? view_recur_direction::VrdMid
                                  : view_recur_direction::VrdNone;
  out.vd_null_terminate = null_term;
  return out;
}

}  // namespace

vdefns update_view_recur_direction(const vdefns& vds) {
  return debug::trace_1("update_view_recur_direction", cast::pr_vdefns, cast::pr_vdefns, vds, [&] {
    vdefns out;
    out.reserve(vds.size());
    for (const auto& vd : vds) out.push_back(recur_direction_one(vds, vd));
    return out;
  });
}

// ---- roots ---------------------------------------------------------------------------------

vdefns update_view_root(const vdefns& vds) {
  return debug::trace_1("update_view_root", cast::pr_vdefns, cast::pr_vdefns, vds, [&] {
    vdefns out = vds;
    for (auto& vd : out) {
      std::vector<globals::var> addrs;
      for (const auto& c : vd.vd_cases)
        for (const auto& df : cast::collect_data_form(c.vdc_form))
          if (const auto* v = cast::as<cast::Var>(df->root)) addrs.push_back(v->v);
      vd.vd_roots = cast::intersect_vs(cast::dedup_vs(addrs), vd.vd_params);
    }
    return out;
  });
}

// ---- case kinds --------------------------------------------------------------------------

vdefns update_view_case_type(const vdefns& vds) {
  return debug::trace_1("update_view_case_type", cast::pr_vdefns, cast::pr_vdefns, vds, [&] {
    vdefns out = vds;
    for (auto& vd : out) {
      bool empty_base = true;
      for (auto& c : vd.vd_cases) {
        auto vfs = cast::collect_view_form(c.vdc_form);
        c.vdc_base = std::all_of(vfs.begin(), vfs.end(), [&](const cast::view_form& vf) {
          return cast::is<cast::VrtNone>(cast::get_view_recur_type(vds, vf));
        });
        if (c.vdc_base && !cast::is_pure_f(c.vdc_form)) empty_base = false;
      }
      vd.vd_empty_base_case = empty_base;
    }
    return out;
  });
}

// ---- inductive variables -------------------------------------------------------------------

view_defn update_view_inductive_vars(const view_defn& vd) {
  return debug::trace_1("update_view_inductive_vars", cast::pr_vdefn, cast::pr_vdefn, vd, [&] {
    std::vector<globals::var> vs;
    for (const auto& c : vd.vd_cases)
      for (const auto& vf : cast::collect_view_form(c.vdc_form)) {
        auto fvs = cast::fv_vf(vf);
        vs.insert(vs.end(), fvs.begin(), fvs.end());
      }
    view_defn out = vd;
    out.vd_inductive_vars = cast::intersect_vs(cast::dedup_vs(vs), vd.vd_params);
    return out;
  });
}

}  // namespace transform
