// Lemma templates: candidate lemmas whose sides are fresh copies of heap
// atoms of a goal, the right side's variables all existential, no pure part.
// The builders only read the prover state; their one side effect is the
// template-variable counter.

#include <string>
#include <variant>
#include <vector>

#include "core/cast/cast.h"
#include "core/debug.h"
#include "core/globals.h"
#include "core/lib_comb.h"
#include "core/lib_list.h"
#include "proof/lemma_names.h"
#include "prover/lemma/lemma.h"

namespace prover {

using cast::formula;
using cast::heap_atom;
using cast::lemma_template;
using cast::view_defn;
using globals::lemma_typ;

namespace {

// Each template numbers its unknowns afresh in the current supply:
// templates share names, and a template's names do not depend on the
// templates made before it.
void restart_template_names() {
  // Called before each combine or split template, and once when the split builder starts. The
  // convert builder never calls it.
  globals::names().templates = 0;
}

bool is_data(const heap_atom& a) {
  return cast::is_hatom_df(a);
}

// True for atoms whose origin is an unfolding.
bool is_unfolded(const heap_atom& a) {
  return cast::get_origin_hatom(a) == cast::heap_org::HorgUnfold;
}

// True when every parameter type admits arithmetic constraints, which includes a definition with
// no parameters.
bool all_int_params(const view_defn& d) {
  for (const auto& v : d.vd_params)
    if (!globals::check_typ_constr(globals::constr_typ::CstArith, v.type)) return false;
  return true;
}

// The predicate instances as atoms, one per predicate name (the first kept).
std::vector<heap_atom> views_dedup_by_name(const formula& f) {
  std::vector<heap_atom> has;
  for (const auto& vf : cast::collect_view_form(f)) has.push_back(cast::mk_hatom_vf(vf));
  return lib::dedup(check_same_name, has);
}

// The names of the distinct predicates of a case formula.
size_t num_view_names(const formula& f) {
  // For example, a case whose formula holds p(x), p(y) and q(z) gives 2.
  std::vector<std::string> names;
  for (const auto& vf : cast::collect_view_form(f))
    if (!globals::mem_ss(vf->name, names)) names.push_back(vf->name);
  return names.size();
}

// Self and mutual recursion are kept, and indirect or mixed recursion is kept when it involves at
// most three names; every other recursion type is dropped. Indirect definitions are also dropped
// if any case mentions two or more distinct predicates.
bool keep_left_convert_defn(const view_defn& d) {
  bool kept = std::visit(
      [](const auto& t) -> bool {
        using T = std::decay_t<decltype(t)>;
        if constexpr (std::is_same_v<T, cast::VrtSelf> || std::is_same_v<T, cast::VrtMutual>)
          return true;
        else if constexpr (std::is_same_v<T, cast::VrtIndirect> || std::is_same_v<T, cast::VrtMix>)
          return t.names.size() <= 3;
        else
          return false;
      },
      d.vd_recur_type);
  if (!kept) return false;
  if (std::holds_alternative<cast::VrtIndirect>(d.vd_recur_type))
    for (const auto& c : d.vd_cases)
      if (num_view_names(c.vdc_form) >= 2) return false;
  return true;
}

std::vector<view_defn> defns_of_names(const cast::program& prog,
                                      const std::vector<std::string>& names) {
  std::vector<view_defn> ds;
  for (const auto& n : names) ds.push_back(cast::find_view_defn(prog.prog_view_defns, n));
  return ds;
}

formula heap_only(const heap_atom& a) {
  return cast::mk_fheap(cast::mk_hform_ha(a));
}

// A fresh copy of the atoms, existentially quantified over all its variables.
formula fresh_exists_form(const std::vector<heap_atom>& has) {
  // The variables are taken from the fresh copy, so the quantifier binds the new names.
  formula f = cast::fresh_form_template(has);
  return cast::mk_fexists(cast::fv(f), f);
}

using shape = proof::lemma_shape;

// Shapes that check_equiv_lemma_template_hatoms finds equivalent are collapsed into one.
std::vector<shape> dedup_shapes(const std::vector<shape>& cands) {
  return lib::dedup(proof::check_equiv_lemma_template_hatoms, cands);
}

}  // namespace

// Compares names only, so p(x) and p(y) count as the same.
bool check_same_name(const heap_atom& a, const heap_atom& b) {
  return cast::get_hatom_name(a) == cast::get_hatom_name(b);
}

// No template is made for a predicate against itself. None is made either when d's minimum size is
// smaller than e's and all of d's parameters are arithmetic. Otherwise a template is needed only
// if the two predicates share a data name.
bool need_infer(const view_defn& d, const view_defn& e) {
  if (d.vd_name == e.vd_name) return false;
  if (d.vd_min_size < e.vd_min_size && all_int_params(d)) return false;
  for (const auto& n : d.vd_data_names)
    if (globals::mem_ss(n, e.vd_data_names)) return true;
  return false;
}

std::vector<lemma_template> create_lemma_template_convert(const prover_state& ps,
                                                          const formula& lhs, const formula& rhs,
                                                          bool /*all*/) {
  return debug::trace_2(
      "create_lemma_template_convert", cast::pr_f, cast::pr_f, cast::pr_lmts, lhs, rhs, [&] {
        const cast::program& prog = ps.prog;
        std::vector<std::string> lnames;
        // Instances whose origin is HorgHypo are skipped, and only predicates that pass
        // keep_left_convert_defn go on the left.
        for (const auto& vf : cast::collect_view_form(lhs))
          if (vf->org != cast::heap_org::HorgHypo) lnames.push_back(vf->name);
        std::vector<view_defn> lds;
        for (const auto& d : defns_of_names(prog, globals::dedup_ss(lnames)))
          if (keep_left_convert_defn(d)) lds.push_back(d);
        std::vector<std::string> rnames;
        for (const auto& vf : cast::collect_view_form(rhs)) rnames.push_back(vf->name);
        std::vector<view_defn> rds;
        // Only directly recursive predicates are used on the right side.
        for (const auto& d : defns_of_names(prog, globals::dedup_ss(rnames)))
          if (cast::is_recur_direct_vd(d)) rds.push_back(d);
        std::vector<lemma_template> res;
        for (const auto& d : lds)
          for (const auto& e : rds) {
            if (!need_infer(d, e)) continue;
            // Numbering goes on across the pairs: the counter is not reset.
            cast::view_form dvf = cast::fresh_vform_template(d);
            cast::view_form evf = cast::fresh_vform_template(e);
            formula l = heap_only(cast::mk_hatom_vf(dvf));
            formula r0 = heap_only(cast::mk_hatom_vf(evf));
            // The left side keeps its variables free, while the right side binds every variable of
            // its fresh atom.
            formula r = cast::mk_fexists(cast::dedup_vs(cast::fv_vf(evf)), r0);
            if (proof::check_attempt_inferring_lemma(ps, l, r)) continue;
            res.push_back(cast::mk_lemma_template(l, r, lemma_typ::LemmaConvert));
          }
        return res;
      });
}

std::vector<lemma_template> create_lemma_template_combine(const prover_state& ps,
                                                          const formula& lhs, const formula& rhs,
                                                          bool all) {
  return debug::trace_2(
      "create_lemma_template_combine", cast::pr_f, cast::pr_f, cast::pr_lmts, lhs, rhs,
      [&]() -> std::vector<lemma_template> {
        std::vector<heap_atom> has = cast::collect_hatom(lhs);
        // Fewer than two atoms leave nothing to combine.
        if (has.size() < 2) return {};
        std::vector<heap_atom> cands = lib::dedup(check_same_name, has);
        // A second copy of a predicate met twice or more lets two instances of
        // one predicate be combined.
        size_t n = cands.size();
        // The loop runs over the original n entries, so copies appended here are not counted
        // again. Data atoms never get a copy. For example, p(a), p(b), q(c) gives the candidates
        // p, q and p, so the pair (p, p) becomes possible.
        for (size_t i = 0; i < n; ++i) {
          if (is_data(cands[i])) continue;
          int count = 0;
          for (const auto& a : has)
            if (check_same_name(a, cands[i])) ++count;
          if (count >= 2) cands.push_back(cands[i]);
        }
        std::vector<heap_atom> rights = views_dedup_by_name(rhs);
        cast::vars rfv = cast::fv(rhs);
        std::vector<shape> shapes;
        for (const auto& pair : lib::gen_combinations(2, cands)) {
          const heap_atom& a = pair[0];
          const heap_atom& b = pair[1];
          // Two data atoms are never paired.
          if (is_data(a) && is_data(b)) continue;
          if (!all && (is_unfolded(a) || is_unfolded(b) ||
                       !cast::intersected_vs(cast::fv_ha(a), cast::fv_ha(b))))
            continue;
          cast::vars pfv = cast::fv_has(pair);
          for (const auto& r : rights) {
            cast::vars vs = cast::fv_ha(r);
            // A right atom is taken when all is set, or when none of its variables is free in the
            // whole right side, or when it shares a variable with the pair.
            bool taken = all || cast::disjoint_vs(vs, rfv) || cast::intersected_vs(vs, pfv);
            if (!taken) continue;
            if (proof::check_attempt_inferring_lemma_hatoms(ps, pair, {r})) continue;
            shapes.push_back({pair, {r}});
          }
        }
        std::vector<lemma_template> res;
        // The counter restarts for each shape, so every template numbers its unknowns from zero.
        for (const auto& [l, r] : dedup_shapes(shapes)) {
          restart_template_names();
          formula nl = cast::fresh_form_template(l);
          formula nr = fresh_exists_form(r);
          res.push_back(cast::mk_lemma_template(nl, nr, lemma_typ::LemmaCombine));
        }
        return res;
      });
}

std::vector<lemma_template> create_lemma_template_split(const prover_state& ps,
                                                        const formula& lhs, const formula& rhs,
                                                        bool all) {
  return debug::trace_2(
      "infer_lemma_split", cast::pr_f, cast::pr_f, cast::pr_lmts, lhs, rhs, [&] {
        restart_template_names();
        std::vector<heap_atom> lefts = views_dedup_by_name(lhs);
        cast::vars rfv = cast::fv(rhs);
        std::vector<shape> shapes;
        // The pairs come from every atom of the right side, with no name dedup, while the left
        // candidates are deduped by name.
        for (const auto& pair : lib::gen_combinations(2, cast::collect_hatom(rhs))) {
          const heap_atom& a = pair[0];
          const heap_atom& b = pair[1];
          if (is_data(a) && is_data(b)) continue;
          // Unlike combine, pairs with no shared variable are allowed even when all is false.
          if (!all && (is_unfolded(a) || is_unfolded(b))) continue;
          cast::vars v = cast::dedup_vs(cast::fv_has(pair));
          for (const auto& l : lefts) {
            // A left atom is taken when all is set, or when the pair's variables are disjoint from
            // those free in the right side, or when the atom shares a variable with the pair.
            bool taken =
                all || cast::disjoint_vs(v, rfv) || cast::intersected_vs(cast::fv_ha(l), v);
            if (!taken) continue;
            if (proof::check_attempt_inferring_lemma_hatoms(ps, {l}, pair)) continue;
            shapes.push_back({{l}, pair});
          }
        }
        std::vector<lemma_template> res;
        for (const auto& [l, r] : dedup_shapes(shapes)) {
          restart_template_names();
          formula nl = cast::fresh_form_template(l);
          formula nr = fresh_exists_form(r);
          res.push_back(cast::mk_lemma_template(nl, nr, lemma_typ::LemmaSplit));
        }
        return res;
      });
}

}  // namespace prover
