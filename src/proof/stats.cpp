/*
 * Gathers the measurements the search reads about traces, formulas and goals. Trace statistics are
 * folded from the oldest trace item on, counting rule kinds and details of excluded-middle steps.
 * A formula's stats node fills its counts, names, view splits, pure conjuncts and relation flags
 * at once. Its free variables, heap atoms, sorted data splits and chain ends are computed on first
 * request and cached in the node. Chain ends come from linking atoms through the expressions they
 * point to and their roots, using a hashed index rather than comparing every pair.
 */
#include "proof/stats.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_set>
#include <variant>

#include "core/cast/builders.h"
#include "core/cast/compare.h"
#include "core/cast/defn_queries.h"
#include "core/cast/formula_tests.h"
#include "core/cast/traverse.h"
#include "core/cast/unfold.h"
#include "core/cast/vars.h"
#include "core/debug.h"
#include "core/globals.h"
#include "core/lib_list.h"
#include "core/visit.h"
#include "proof/splits.h"

namespace proof {

namespace {

// Membership up to cast::eq_hatom rather than identity.
bool mem_hatom(const heap_atom& a, const std::vector<heap_atom>& l) {
  return std::any_of(l.begin(), l.end(), [&](const heap_atom& b) { return cast::eq_hatom(a, b); });
}

template <class T, class P>
int64_t count_if(const std::vector<T>& l, P&& p) {
  // Converts std::count_if's result to the int64_t the stats fields use.
  return static_cast<int64_t>(std::count_if(l.begin(), l.end(), p));
}

}  // namespace

trace_item mk_trace_item(const goal& g, const rule& r) {
  // Side sizes come from the goal's side stats; the last field is their sum.
  int64_t ls = g->lhs_stats->num_datas + g->lhs_stats->num_views;
  int64_t rs = g->rhs_stats->num_datas + g->rhs_stats->num_views;
  return {r, g->lhs, g->rhs, ls, rs, ls + rs};
}

trace_stats add_trace_step(const cast::program& prog, trace_stats s, const trace_item& item) {
  // Only the kinds listed have counters; any other kind falls to default and still lengthens the
  // trace.
  switch (kind_of(item.rule)) {
    case rule_kind::StarData:
      ++s.num_star_data;
      break;
    case rule_kind::StarView:
      ++s.num_star_view;
      break;
    case rule_kind::ViewLeft:
      ++s.num_view_left;
      break;
    case rule_kind::ViewRight:
      ++s.num_view_right;
      break;
    case rule_kind::Induction:
      ++s.num_induction;
      break;
    case rule_kind::Hypo:
      ++s.num_hypothesis;
      break;
    case rule_kind::Theorem:
      ++s.num_theorem;
      break;
    case rule_kind::DropLeft:
      ++s.num_drop_left;
      break;
    case rule_kind::DropRight:
      ++s.num_drop_right;
      break;
    case rule_kind::ExclMid: {
      const auto& em = std::get<rule_excl_mid>(item.rule->v);
      // Only single-case steps are classified; a step with several cases adds to neither counter.
      if (em.cases.size() == 1) {
        const excl_mid_case& c = em.cases.front();
        // Both conditions are needed: an unplanned case, and a condition that
        // cast::has_unk_rform_pf flags against the program's relation definitions.
        if (c.unplanned && cast::has_unk_rform_pf(prog.prog_rel_defns, c.cond))
          ++s.num_excl_mid_unknown_unplanned;
        else
          ++s.num_excl_mid_single_other;
      }
      // Newest first, as the trace itself.
      if (!em.seed.hypo_seeds.empty())
        s.excl_mid_seed_hypo_ids.insert(s.excl_mid_seed_hypo_ids.begin(),
                                        em.seed.hypo_seeds.front().hypothesis.hypothesis_id);
      // Counts the step once, however many view-right seeds it has, just as only the first
      // hypothesis seed's id is recorded above.
      if (!em.seed.view_right_seeds.empty()) ++s.num_excl_mid_view_right_seeded;
      break;
    }
    default:
      break;
  }
  // Every step counts, whatever its kind.
  ++s.trace_length;
  return s;
}

trace_stats mk_trace_stats(const cast::program& prog, const trace_list& trace) {
  trace_stats s;
  // Folding from the oldest item is what makes the front insertions into excl_mid_seed_hypo_ids
  // end newest first; s is moved through each step.
  for (const trace_item& item : trace.oldest_first()) s = add_trace_step(prog, std::move(s), item);
  return s;
}

namespace {

// The expressions an atom points to and the ones it is reached by, as
// check_hatom_link reads them.
std::vector<cast::exp> outgoing_exps(const std::vector<cast::view_defn>& vds, const heap_atom& a) {
  // A data atom points to all its arguments; a predicate instance points to its arguments except
  // those cast::get_view_root names as roots, compared by eq_exp.
  if (const auto* d = std::get_if<cast::HData>(&a)) return d->df->args;
  const auto& vf = std::get<cast::HView>(a).vf;
  return lib::diff([](const cast::exp& x, const cast::exp& y) { return cast::eq_exp(x, y); }, vf->args,
                   cast::get_view_root(vds, vf));
}

std::vector<cast::exp> incoming_exps(const std::vector<cast::view_defn>& vds, const heap_atom& a) {
  // A data atom is reached through its root, an instance through its roots.
  if (const auto* d = std::get_if<cast::HData>(&a)) return {d->df->root};
  return cast::get_view_root(vds, std::get<cast::HView>(a).vf);
}

// Variables and constants found by a key, other expressions compared one by
// one (eq_exp relates only expressions of the same kind): asking every pair
// of atoms whether they link made each goal of a long left side quadratic.
class exp_index {
 public:
  void add(const cast::exp& e) {
    // Expressions with a simple key go to the hash set; the rest are kept for a linear eq_exp
    // search.
    if (auto k = cast::simple_exp_key(e))
      simple_.insert(*k);
    else
      others_.push_back(e);
  }
  bool has(const cast::exp& e) const {
    if (auto k = cast::simple_exp_key(e)) return simple_.count(*k) > 0;
    return std::any_of(others_.begin(), others_.end(),
                       [&](const cast::exp& x) { return cast::eq_exp(x, e); });
  }

 private:
  std::unordered_set<std::string> simple_;
  std::vector<cast::exp> others_;
};

// With `heads`, the atoms that no atom links to; otherwise the atoms that
// link to no atom.
std::vector<heap_atom> unlinked_atoms(const std::vector<cast::view_defn>& vds,
                                      const std::vector<heap_atom>& has, bool heads) {
  // For heads, the index holds every expression any atom points to, and an atom qualifies when
  // none of its roots is there. For tails, the index holds every root, and an atom qualifies when
  // none of its targets is a root. With data atoms rooted at x pointing to y, and rooted at y
  // pointing to null, heads gives the x atom and tails the y atom.
  exp_index index;
  for (const heap_atom& b : has)
    for (const cast::exp& e : heads ? outgoing_exps(vds, b) : incoming_exps(vds, b)) index.add(e);
  std::vector<heap_atom> r;
  for (const heap_atom& a : has) {
    // An atom's own expressions are in the index too, so one pointing to its own root is neither
    // head nor tail, while one with an empty list passes vacuously.
    std::vector<cast::exp> mine = heads ? incoming_exps(vds, a) : outgoing_exps(vds, a);
    if (std::none_of(mine.begin(), mine.end(), [&](const cast::exp& e) { return index.has(e); }))
      r.push_back(a);
  }
  return r;
}

}  // namespace

std::vector<heap_atom> find_hatom_heads(const std::vector<cast::view_defn>& vds,
                                        const std::vector<heap_atom>& has) {
  return unlinked_atoms(vds, has, true);
}

std::vector<heap_atom> find_hatom_tails(const std::vector<cast::view_defn>& vds,
                                        const std::vector<heap_atom>& has) {
  return unlinked_atoms(vds, has, false);
}

namespace {

// The data atoms of a side in the order the sorted splits list them, and the
// distinct names among them in that order, without building the splits.
void count_atoms(const heap_form& hf, int64_t& datas, std::vector<std::string>& names) {
  // datas accumulates and names gains only names not yet present, so names keep first-seen order;
  // callers start with zero and an empty list.
  std::visit(lib::overloaded{[](const cast::HEmp&) {},
                             [&](const cast::HAtom& a) {
                               datas += static_cast<int64_t>(a.dfs.size());
                               for (const data_form& d : a.dfs)
                                 if (!globals::mem_ss(d->name, names)) names.push_back(d->name);
                             },
                             [&](const cast::HStar& s) {
                               count_atoms(s.lhs, datas, names);
                               count_atoms(s.rhs, datas, names);
                             },
                             // Splitting the side was the first thing to fail.
                             [](const cast::HWand&) {
                               globals::error("split_data: handle HWand later");
                             }},
             hf->v);
}

}  // namespace

formula_stats mk_formula_stats(const cast::program& prog, const formula& f) {
  const auto& vds = prog.prog_view_defns;
  // The node keeps f for the parts computed lazily below.
  auto s = std::make_shared<formula_stats_node>(f);
  s->components = cast::extract_components_f(f);
  const auto& [qs, hf, pf] = s->components;
  s->qvars = cast::vars_of_qvars(qs);
  s->rforms = cast::collect_rform_pf(pf);
  // The splits list the atoms sorted by name first, decreasing: the names
  // come in that order.
  std::vector<std::string> dnames, vnames;
  // Counts every data atom without building a single split.
  count_atoms(hf, s->num_datas, dnames);
  // A traced run shows the walks where they were always made.
  if (debug::trace) s->data_splits();
  // View splits are built here, sorted decreasing by compare_vsp, and that order also fixes views
  // and view_names.
  s->view_splits = lib::sortd(compare_vsp, split_view(prog, f));

  for (const view_split& v : s->view_splits) s->views.push_back(v.view_atom);
  s->all_rforms = cast::collect_rform(f);
  // The data names are already distinct, so only their order is set; view names, one per instance,
  // are deduplicated instead.
  std::sort(dnames.begin(), dnames.end(), std::greater<>());
  for (const view_form& v : s->views) vnames.push_back(v->name);
  s->data_names = std::move(dnames);
  s->view_names = globals::dedup_ss(vnames);

  // These flags read the view atoms against the program's predicate definitions.
  s->has_recur_views = std::any_of(s->views.begin(), s->views.end(),
                                   [&](const view_form& v) { return cast::is_recur_vf(vds, v); });
  s->has_direct_recur_views = std::any_of(
      s->views.begin(), s->views.end(),
      [&](const view_form& v) { return cast::is_recur_direct(cast::get_view_recur_type(vds, v)); });
  s->has_int_arg_views = std::any_of(s->views.begin(), s->views.end(),
                                     [](const view_form& v) { return cast::has_int_arg_vf(v); });
  s->num_indirect_views =
      count_if(s->views, [&](const view_form& v) { return cast::is_recur_indirect_vf(vds, v); });

  // Conjuncts that are true are left out, so a formula whose pure part is only true has none.
  for (const pure_form& c : cast::collect_pure_conjuncts(f))
    if (!cast::is_true_pf(c)) s->pure_conjuncts.push_back(c);

  pure_form whole_pf = cast::extract_pf(f);
  // Both relation flags check the pure part extracted from f against the program's relation
  // definitions.
  s->has_unk_rforms = cast::has_unk_rform_pf(prog.prog_rel_defns, whole_pf);
  s->has_known_rforms = cast::has_known_rform_pf(prog.prog_rel_defns, whole_pf);

  s->num_rforms = static_cast<int64_t>(s->rforms.size());
  s->num_views = static_cast<int64_t>(s->views.size());
  // Data atoms come from count_atoms and views from the splits; is_emp holds exactly when both
  // counts are zero.
  s->num_hatoms = s->num_datas + s->num_views;
  s->has_datas = s->num_datas > 0;
  s->has_views = !s->views.empty();
  s->is_emp = !s->has_datas && !s->has_views;
  // In a traced run the free variables are computed here too, so their trace output appears with
  // the rest.
  if (debug::trace) s->fvs();
  return s;
}

const formula_stats_node::var_lists& formula_stats_node::vars() const {
  // Computed once and cached; a node without a formula caches empty lists.
  if (!vars_) {
    var_lists v;
    if (f_) {
      // Traced runs get the two lists from separate calls, other runs from one combined pass.
      if (debug::trace) {
        v.fvs = cast::fv(f_);
        v.fhvs = cast::fhv(f_);
      } else {
        std::tie(v.fvs, v.fhvs) = cast::fv_and_fhv(f_);
      }
      // Without quantifiers the heap's variables are its free ones, found in
      // the same order.
      const auto& [qs, hf, pf] = components;
      v.heap_fvs = qs.empty() ? v.fhvs : cast::fv_hf(hf);
      // The quantified variables that occur in the heap.
      v.heap_qvars = cast::intersect_vs(qvars, v.heap_fvs);
    }
    vars_ = std::move(v);
  }
  return *vars_;
}

const std::vector<heap_atom>& formula_stats_node::hatoms() const {
  // Cached on first call; with no formula, an empty list.
  if (!hatoms_) hatoms_ = f_ ? cast::collect_hatom(f_) : std::vector<heap_atom>{};
  return *hatoms_;
}

const std::vector<data_split>& formula_stats_node::data_splits() const {
  if (!datas_) {
    data_lists d;
    // Splits sorted decreasing by compare_dsp; datas lists their atoms in the same order, so index
    // k of either names the same atom.
    if (f_) d.splits = lib::sortd(compare_dsp, split_data(f_));
    for (const data_split& x : d.splits) d.datas.push_back(x.data_atom);
    datas_ = std::move(d);
  }
  return datas_->splits;
}

const std::vector<data_form>& formula_stats_node::datas() const {
  // Called for its side effect of filling the cache that datas_ reads.
  data_splits();
  return datas_->datas;
}

const formula_stats_node::chain_ends& formula_stats_node::chains(
    const std::vector<cast::view_defn>& vds) const {
  // Cached on the first call, so later calls get that result whatever vds they pass.
  if (!chains_) {
    chain_ends c;
    auto heads = find_hatom_heads(vds, hatoms());
    auto tails = find_hatom_tails(vds, hatoms());
    // An atom that is both head and tail, such as a lone unlinked atom, goes to hdtls only; heads
    // and tails keep the atoms found in just one of the two lists.
    for (const heap_atom& h : heads) {
      if (mem_hatom(h, tails))
        c.hdtls.push_back(h);
      else
        c.heads.push_back(h);
    }
    for (const heap_atom& t : tails)
      if (!mem_hatom(t, heads)) c.tails.push_back(t);
    chains_ = std::move(c);
  }
  return *chains_;
}

goal_stats mk_goal_stats(const cast::program& prog, const formula_stats& lhs,
                         const formula_stats& rhs) {
  // Takes its first list by value and returns it extended, leaving the stats' own lists untouched.
  auto concat = [](auto a, const auto& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  goal_stats s;
  auto rfs = concat(lhs->all_rforms, rhs->all_rforms);
  // The variables of all relation instances on both sides, each counted once.
  s.num_rform_vars = static_cast<int64_t>(cast::dedup_vs(cast::fv_rfs(rfs)).size());
  std::vector<std::string> rnames;
  for (const cast::rform& rf : rfs) rnames.push_back(rf.name);
  s.num_rform_names = static_cast<int64_t>(globals::dedup_ss(rnames).size());
  s.view_names = globals::dedup_ss(concat(lhs->view_names, rhs->view_names));
  s.data_names = globals::dedup_ss(concat(lhs->data_names, rhs->data_names));
  s.num_view_names = static_cast<int64_t>(s.view_names.size());
  s.num_data_names = static_cast<int64_t>(s.data_names.size());
  s.num_hatoms = lhs->num_hatoms + rhs->num_hatoms;
  // Indirectly recursive instances of both sides together, duplicates included.
  s.num_indirect_views = count_if(concat(lhs->views, rhs->views), [&](const view_form& v) {
    return cast::is_recur_indirect_vf(prog.prog_view_defns, v);
  });
  // share holds when some predicate name occurs on both sides; differ follows globals::eq_ss on
  // the two name lists.
  s.share_view_names = !globals::intersect_ss(lhs->view_names, rhs->view_names).empty();
  s.differ_view_names = !globals::eq_ss(lhs->view_names, rhs->view_names);
  return s;
}

bool share_heap_vars(const formula_stats& lhs, const formula_stats& rhs) {
  // The atoms are those of the heap part, whose variables heap_fvs lists.
  return cast::intersected_vs(rhs->heap_fvs(), lhs->heap_fvs());
}

heap_pos get_heap_pos(const std::vector<cast::view_defn>& vds, const formula_stats& fs,
                      const heap_atom& ha) {
  const auto& c = fs->chains(vds);
  // Tests heads, then tails, then hdtls; an atom in none of them, such as one linked at both ends
  // or not in fs at all, is HpUnkn.
  if (mem_hatom(ha, c.heads)) return heap_pos::HpHead;
  if (mem_hatom(ha, c.tails)) return heap_pos::HpTail;
  if (mem_hatom(ha, c.hdtls)) return heap_pos::HpHdtl;
  return heap_pos::HpUnkn;
}

}  // namespace proof
