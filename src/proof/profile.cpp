/*
 * Turns a goal and a candidate rule into numbers for the learner. mk_goal_profile measures the
 * goal's left and right formula statistics against each other and counts rule kinds among the
 * latest spatial rules, giving named ratios. The things measured are shared roots, shared
 * variables, the recursion direction of views and bound variables. mk_rule_profile records the
 * rule's meta rule and the heap positions it works on. The dump functions write these values as
 * one element per line inside <profile> or <rprofile>, using this file's integer codes for meta
 * rules and heap positions; the goal itself is only read.
 */
#include "proof/profile.h"

#include <algorithm>
#include <string>

#include "core/cast/compare.h"
#include "core/cast/defn_queries.h"
#include "core/cast/formula_tests.h"
#include "core/cast/vars.h"
#include "proof/query_rules.h"
#include "proof/query_tree.h"
#include "proof/rules.h"

namespace learner {

using cast::data_form;
using cast::view_form;
using proof::rule_kind;

// Only eight meta rules have ids. MrGenLeft, MrNormalize and MrAxiom are not listed, so they fall
// through to -1, the id that MrUnknown has too.
const std::vector<std::pair<meta_rule, int64_t>> meta_rule_ids = {
    {meta_rule::MrStarData, 0},  {meta_rule::MrStarView, 1},  {meta_rule::MrViewLeft, 2},
    {meta_rule::MrViewRight, 3}, {meta_rule::MrInduction, 4}, {meta_rule::MrHypothesis, 5},
    {meta_rule::MrTheorem, 6},   {meta_rule::MrExclMid, 7},   {meta_rule::MrUnknown, -1}};

// Linear search through the table; a meta rule with no entry gives -1.
int64_t get_mrule_id(meta_rule m) {
  for (const auto& [mr, id] : meta_rule_ids)
    if (mr == m) return id;
  return -1;
}

// The first entry with a matching id wins. -1 and any unlisted id both give MrUnknown, so
// MrGenLeft encodes to -1 and decodes as MrUnknown.
meta_rule get_mrule_from_id(int64_t id) {
  for (const auto& [mr, n] : meta_rule_ids)
    if (n == id) return mr;
  return meta_rule::MrUnknown;
}

// Head is 1, tail 2, head-and-tail 3 and unknown 0. decode_heap_pos reverses this.
int64_t encode_heap_pos(heap_pos p) {
  switch (p) {
    case heap_pos::HpHead:
      return 1;
    case heap_pos::HpTail:
      return 2;
    case heap_pos::HpHdtl:
      return 3;
    case heap_pos::HpUnkn:
      return 0;
  }
  return 0;
}

// Any number other than 1, 2 or 3, negatives included, decodes to HpUnkn.
heap_pos decode_heap_pos(int64_t n) {
  switch (n) {
    case 1:
      return heap_pos::HpHead;
    case 2:
      return heap_pos::HpTail;
    case 3:
      return heap_pos::HpHdtl;
    default:
      return heap_pos::HpUnkn;
  }
}

namespace {

// The number of elements of `xs` that have a partner in `ys`; an element is
// counted once however many partners it has.
template <class T, class U, class P>
int64_t count_with_partner(const std::vector<T>& xs, const std::vector<U>& ys, P&& partners) {
  // For example, with xs = [a, b], if a partners both elements of ys and b partners none, the
  // result is 1.
  int64_t n = 0;
  for (const auto& x : xs)
    if (std::any_of(ys.begin(), ys.end(), [&](const U& y) { return partners(x, y); })) ++n;
  return n;
}

// Counts for one side of the goal. The first five count atoms with a partner on the other side;
// the dir_ fields count this side's views by recursion direction.
struct side_counts {
  int64_t same_root;
  int64_t common_data;
  int64_t common_view;
  int64_t common_root;
  int64_t common_heap;
  int64_t dir_head;
  int64_t dir_tail;
  int64_t dir_mix;
};

// The counts of side `s` measured against side `o`.
side_counts count_side(const std::vector<cast::view_defn>& vds, const proof::formula_stats& s,
                       const proof::formula_stats& o) {
  // Data atoms are paired when their roots are equal under eq_exp_basic.
  auto same_root = [](const data_form& a, const data_form& b) {
    return cast::eq_exp_basic(a->root, b->root);
  };
  // View atoms are paired when any root of one, as found from the view definitions, equals any
  // root of the other; every pair of roots is compared.
  auto common_root = [&](const view_form& a, const view_form& b) {
    const auto ra = cast::get_view_root(vds, a);
    const auto rb = cast::get_view_root(vds, b);
    for (const auto& ea : ra)
      for (const auto& eb : rb)
        if (cast::eq_exp(ea, eb)) return true;
    return false;
  };
  // This counts only this side's views, whatever the other side holds.
  auto dir = [&](cast::view_recur_direction d) {
    return static_cast<int64_t>(std::count_if(s->views.begin(), s->views.end(), [&](const auto& v) {
      return cast::get_view_recur_direction(vds, v) == d;
    }));
  };
  side_counts c{};
  c.same_root = count_with_partner(s->datas(), o->datas(), same_root);
  c.common_data = count_with_partner(s->datas(), o->datas(), cast::is_common_args_df);
  c.common_view = count_with_partner(s->views, o->views, cast::is_common_args_vf);
  c.common_root = count_with_partner(s->views, o->views, common_root);
  // A heap atom counts when at least one of its free variables is also free on the other side.
  c.common_heap = static_cast<int64_t>(std::count_if(
      s->hatoms().begin(), s->hatoms().end(),
      [&](const cast::heap_atom& h) { return cast::intersected_vs(cast::fv_ha(h), o->fvs()); }));
  c.dir_head = dir(cast::view_recur_direction::VrdHead);
  c.dir_tail = dir(cast::view_recur_direction::VrdTail);
  c.dir_mix = dir(cast::view_recur_direction::VrdMix);
  return c;
}

// The bound variables of `qs` free in at least one of the atoms.
template <class A, class F>
int64_t count_qvars_in(const std::vector<globals::var>& qs, const std::vector<A>& atoms, F&& fv) {
  return count_with_partner(
      qs, atoms, [&](const globals::var& q, const A& a) { return cast::mem_vs(q, fv(a)); });
}

std::string element_line(const std::string& name, const std::string& value) {
  return "  <" + name + "> " + value + " </" + name + ">";
}

std::string join_lines(const std::vector<std::string>& lines) {
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += "\n";
    out += lines[i];
  }
  return out;
}

}  // namespace

// Calls count_side twice, once for each side against the other. cl therefore holds the left side's
// counts and cr the right side's counts.
goal_profile mk_goal_profile(const cast::program& prog, const proof::goal& g) {
  const auto& vds = prog.prog_view_defns;
  const proof::formula_stats& L = g->lhs_stats;
  const proof::formula_stats& R = g->rhs_stats;
  const side_counts cl = count_side(vds, L, R);
  const side_counts cr = count_side(vds, R, L);

  // The latest spatial rules, at most 5 of them, are the window; the trace ratios below always
  // divide by 5.
  const std::vector<proof::rule> window = proof::get_latest_spatial_rules(g, 5);
  auto kind = [&](rule_kind k) {
    return static_cast<int64_t>(std::count_if(
        window.begin(), window.end(), [&](const auto& r) { return proof::kind_of(r) == k; }));
  };

  // Counts for the bound variables of the right side: the total, and how many occur free in at
  // least one data atom or view atom there.
  const int64_t nq = static_cast<int64_t>(R->qvars.size());
  const int64_t q_datas = count_qvars_in(R->qvars, R->datas(), cast::fv_df);
  const int64_t q_views = count_qvars_in(R->qvars, R->views, cast::fv_vf);

  auto ratio = [](int64_t n, int64_t d) { return lib::mvalue{lib::mk_ratio(n, d)}; };
  // The ratio names follow one scheme. lratio_ and rratio_ measure one side, gratio_ adds both
  // sides' counts over both sides' totals, and tratio_ comes from the rule window.
  return {
      {"lratio_datas", ratio(L->num_datas, L->num_hatoms)},
      {"lratio_views", ratio(L->num_views, L->num_hatoms)},
      {"lratio_data_same_root", ratio(cl.same_root, L->num_datas)},
      {"lratio_data_common_var", ratio(cl.common_data, L->num_datas)},
      {"lratio_view_common_var", ratio(cl.common_view, L->num_views)},
      {"lratio_view_common_roots", ratio(cl.common_root, L->num_views)},
      {"lratio_heap_common_var", ratio(cl.common_heap, L->num_hatoms)},
      {"lratio_views_hdrec", ratio(cl.dir_head, L->num_hatoms)},
      {"lratio_views_tlrec", ratio(cl.dir_tail, L->num_hatoms)},
      {"lratio_views_mxrec", ratio(cl.dir_mix, L->num_hatoms)},
      {"rratio_datas", ratio(R->num_datas, R->num_hatoms)},
      {"rratio_views", ratio(R->num_views, R->num_hatoms)},
      {"rratio_data_same_root", ratio(cr.same_root, R->num_datas)},
      {"rratio_data_common_var", ratio(cr.common_data, R->num_datas)},
      {"rratio_view_common_var", ratio(cr.common_view, R->num_views)},
      // Measured against the left side's view atoms: the learning script was
      // trained on this denominator.
      {"rratio_view_common_roots", ratio(cr.common_root, L->num_views)},
      {"rratio_heap_common_var", ratio(cr.common_heap, R->num_hatoms)},
      {"rratio_views_hdrec", ratio(cr.dir_head, R->num_hatoms)},
      {"rratio_views_tlrec", ratio(cr.dir_tail, R->num_hatoms)},
      {"rratio_views_mxrec", ratio(cr.dir_mix, R->num_hatoms)},
      {"rratio_qvars_datas", ratio(q_datas, nq)},
      {"rratio_qvars_views", ratio(q_views, nq)},
      {"gratio_data_same_root", ratio(cl.same_root + cr.same_root, L->num_datas + R->num_datas)},
      {"gratio_data_common_var",
       ratio(cl.common_data + cr.common_data, L->num_datas + R->num_datas)},
      {"gratio_view_common_var",
       ratio(cl.common_view + cr.common_view, L->num_views + R->num_views)},
      {"gratio_view_common_roots",
       ratio(cl.common_root + cr.common_root, L->num_views + R->num_views)},
      {"gratio_heap_common_var",
       ratio(cl.common_heap + cr.common_heap, L->num_hatoms + R->num_hatoms)},
      {"tratio_hypothesis", ratio(kind(rule_kind::Hypo), 5)},
      {"tratio_induction", ratio(kind(rule_kind::Induction), 5)},
      {"tratio_view_left", ratio(kind(rule_kind::ViewLeft), 5)},
      {"tratio_view_right", ratio(kind(rule_kind::ViewRight), 5)},
      {"tratio_star_data", ratio(kind(rule_kind::StarData), 5)},
      {"tratio_star_view", ratio(kind(rule_kind::StarView), 5)},
  };
}

std::string dump_goal_profile(const cast::program& prog, const proof::goal& g) {
  std::vector<std::string> lines;
  // Each entry becomes one line "  <name> value </name>", in the order in which the profile is
  // iterated.
  for (const auto& [name, value] : mk_goal_profile(prog, g))
    lines.push_back(element_line(name, lib::pr_mvalue(value)));
  // join_lines adds no trailing line break, so a closing line break is added here. With no entries
  // the text would be "<profile>\n\n</profile>".
  return "<profile>\n" + join_lines(lines) + "\n</profile>";
}

rule_profile mk_rule_profile(const cast::program& prog, const proof::goal& g, const proof::rule& r) {
  // The left and right heap positions come from get_rule_heap_pos, which reads the goal, the rule
  // and the program's view definitions.
  const auto [lpos, rpos] = proof::get_rule_heap_pos(prog.prog_view_defns, g, r);
  return {proof::get_meta_rule(r), lpos, rpos};
}

std::string dump_rule_profile(const cast::program& prog, const proof::goal& g,
                              const proof::rule& r) {
  const rule_profile rp = mk_rule_profile(prog, g, r);
  // The meta rule and both positions are written as the integer codes of get_mrule_id and
  // encode_heap_pos, not as names.
  const std::vector<std::string> lines = {
      element_line("rule_id", lib::pr_int(get_mrule_id(rp.mrule))),
      element_line("heap_left", lib::pr_int(encode_heap_pos(rp.lhs_pos))),
      element_line("heap_right", lib::pr_int(encode_heap_pos(rp.rhs_pos))),
  };
  return "<rprofile>\n" + join_lines(lines) + "\n</rprofile>";
}

}  // namespace learner
