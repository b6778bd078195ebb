/*
 * Builds the records a proof keeps from goals, lemmas and formulas: hypotheses, theorems, counter
 * theorems, inferred assumptions and the inference results. Most builders first rename the
 * entailment's two sides together, then compute the right side's statistics before the left
 * side's, because computing statistics draws fresh names. Records made from a goal also carry a
 * context rebuilt by renamed_context with the same renaming as the sides, so the context and the
 * sides name the same variables. mk_theorem and mk_theorem_of_goal share build_theorem, which
 * hands its renaming back through an optional out-pointer.
 */
#include "proof/theorems.h"

#include <optional>
#include <tuple>
#include <utility>

#include "core/cast/builders.h"
#include "core/cast/compare.h"
#include "core/cast/vars.h"
#include "core/cast/formula_ops.h"
#include "core/cast/subst.h"
#include "core/cast/traverse.h"
#include "core/cast/unfold.h"
#include "core/globals.h"
#include "proof/stats.h"
#include "pure/normalize.h"

namespace proof {

namespace {

// The goal's context renamed with `ren`, the context's own variables given
// fresh names: (atoms, facts).
//
// A proof learns from a consumed cell only that its address is allocated,
// apart from every other (the pure encoding of consumed atoms), never what
// the cell holds: the cell's fields are left open, so that the context asks
// for an allocated cell at that address and nothing more. A consumed
// predicate instance tells what its arguments allocate and its invariant,
// so it stays as it is.
std::pair<std::vector<heap_atom>, pure_form> renamed_context(const cast::program& prog,
                                                             const goal& g,
                                                             cast::renaming ren) {
  // Only view instances among the theorem atoms add facts, each through its view invariant; data
  // atoms there add nothing.
  std::vector<pure_form> facts;
  for (const heap_atom& ha : g->theorem_hatoms)
    if (const auto* hv = std::get_if<cast::HView>(&ha))
      facts.push_back(normalize::encode_view_inv_vf(prog.prog_view_defns, hv->vf));
  std::vector<heap_atom> atoms;
  // Consumed predicate instances are copied unchanged; each consumed data cell keeps its root and
  // type name, and its fields are replaced.
  for (const heap_atom& ha : g->consumed_hatoms) {
    const auto* hd = std::get_if<cast::HData>(&ha);
    if (hd == nullptr) {
      atoms.push_back(ha);
      continue;
    }
    const cast::data_defn& dd = cast::find_data_defn(prog.prog_data_defns, hd->df->name);
    std::vector<cast::exp> open;
    // Each field gets its own fresh variable, named after the field and given its type, so two
    // consumed cells never share a field variable.
    for (const auto& [t, name] : dd.dd_fields)
      open.push_back(cast::mk_exp_var(globals::fresh_var(var{name, t})));
    atoms.push_back(cast::HData{cast::mk_data_form(hd->df->root, hd->df->name, std::move(open))});
  }
  // The atoms and facts are packed into one formula so that a single free-variable pass and a
  // single renaming cover both.
  formula ctx = cast::mk_fbase(cast::mk_hstar_hatoms(atoms), cast::mk_pconj(facts));
  // Variables the caller's renaming already maps keep that mapping, and every other variable is
  // mapped to a fresh name. `ren` is a by-value copy, so the caller's renaming is left unchanged.
  for (const var& v : cast::fv(ctx)) {
    bool renamed = false;
    for (const auto& [a, b] : ren) renamed = renamed || cast::eq_var(a, v);
    if (!renamed) ren.emplace_back(v, globals::fresh_var(v));
  }
  // After renaming, the formula is split back into its heap atoms and its pure part, which gives
  // the returned pair.
  formula r = cast::rename_var_f(ren, ctx);
  return {cast::collect_hatom(r), cast::extract_pf(r)};
}

// Declared here so that mk_theorem and mk_theorem_of_goal can use it before its definition further
// down.
theorem build_theorem(const cast::program& prog, const std::string& name, const formula& lhs0,
                      const formula& rhs0, cast::lemma_origin origin, cast::renaming* ren);

}  // namespace

hypothesis mk_hypothesis(const cast::program& prog, const goal& g) {
  // The renaming is kept in the hypothesis and is also reused for the context, so the context
  // speaks of the hypothesis's own variable names.
  auto [lhs, rhs, ren] = cast::rename_all_var_entail(g->lhs, g->rhs);
  formula_stats rhs_stats = mk_formula_stats(prog, rhs);
  formula_stats lhs_stats = mk_formula_stats(prog, lhs);
  auto [ctx, facts] = renamed_context(prog, g, ren);
  return {g->id,
          std::move(ren),
          lhs,
          rhs,
          std::move(lhs_stats),
          std::move(rhs_stats),
          std::move(ctx),
          std::move(facts)};
}

theorem mk_theorem(const cast::program& prog, const std::string& name, const formula& lhs0,
                   const formula& rhs0, cast::lemma_origin origin) {
  return build_theorem(prog, name, lhs0, rhs0, origin, nullptr);
}

std::optional<theorem> mk_theorem_of_goal(const cast::program& prog, const std::string& name,
                                          const goal& g) {
  cast::renaming ren;
  // The origin is not Synthesised, so build_theorem renames both sides and fills `ren` before
  // simplifying.
  theorem th = build_theorem(prog, name, g->lhs, g->rhs, cast::lemma_origin::MutualInduction, &ren);
  // Simplification may substitute a variable away; the context would then
  // speak of a variable the sides no longer tie down.
  cast::vars before;
  // The goal's free variables are put through `ren`, so they are compared under the names they
  // carry in the renamed sides.
  for (const var& v : cast::union_vs(cast::fv(g->lhs), cast::fv(g->rhs)))
    before.push_back(cast::rename_var(ren, v));
  cast::vars after = cast::union_vs(cast::fv(th.lhs), cast::fv(th.rhs));
  // If any of these variables is missing after simplification, no theorem is returned.
  if (!cast::subset_vs(before, after)) return std::nullopt;
  // The context is built with the renaming that produced the theorem's sides, so it refers to the
  // same variables.
  std::tie(th.context, th.context_facts) = renamed_context(prog, g, ren);
  return th;
}

namespace {

theorem build_theorem(const cast::program& prog, const std::string& name, const formula& lhs0,
                      const formula& rhs0, cast::lemma_origin origin, cast::renaming* ren) {
  formula lhs = lhs0;
  formula rhs = rhs0;
  // Synthesised sides keep their variable names. In that case `*ren` is never written, even when a
  // pointer is passed.
  if (origin != cast::lemma_origin::Synthesised) {
    cast::renaming r;
    std::tie(lhs, rhs, r) = cast::rename_all_var_entail(lhs0, rhs0);
    if (ren != nullptr) *ren = std::move(r);
  }
  std::tie(lhs, rhs) = normalize::simplify_all_lhs_rhs(prog, lhs, rhs, false);
  std::string lhs_name = cast::create_formula_name(lhs);
  std::string rhs_name = cast::create_formula_name(rhs);
  formula_stats rhs_stats = mk_formula_stats(prog, rhs);
  formula_stats lhs_stats = mk_formula_stats(prog, lhs);
  // The trailing fields start out null, empty, empty and true; only mk_theorem_of_goal fills in
  // the context and context facts afterwards.
  return {name,
          lhs,
          rhs,
          std::move(lhs_name),
          std::move(rhs_name),
          origin,
          std::move(lhs_stats),
          std::move(rhs_stats),
          nullptr,
          {},
          {},
          cast::mk_true(globals::no_pos())};
}

}  // namespace

theorem mk_theorem_from_lemma(const cast::program& prog, const cast::lemma& lm) {
  // The lemma is simplified here and then again inside build_theorem, after its renaming, unless
  // its origin is Synthesised.
  auto [lhs, rhs] = normalize::simplify_all_lhs_rhs(prog, lm.lm_lhs, lm.lm_rhs, false);
  return mk_theorem(prog, lm.lm_name, lhs, rhs, lm.lm_origin);
}

cast::lemma mk_lemma_from_theorem(const theorem& th) {
  return {th.name, th.origin, false, true, th.lhs, th.rhs, globals::no_pos()};
}

counter_theorem mk_counter_theorem(const cast::program& prog, const std::string& name,
                                   const formula& lhs0, const formula& rhs0, mvl status) {
  // Both sides are renamed together, and the right side's statistics are computed first, as in the
  // other builders.
  auto [lhs, rhs, ren] = cast::rename_all_var_entail(lhs0, rhs0);
  formula_stats rhs_stats = mk_formula_stats(prog, rhs);
  formula_stats lhs_stats = mk_formula_stats(prog, lhs);
  return {name, lhs, rhs, status, std::move(lhs_stats), std::move(rhs_stats)};
}

infer_assumption mk_infer_assumption(const formula& lhs, const formula& rhs,
                                     const std::vector<heap_atom>& consumed,
                                     const trace_list& trace) {
  // Only the right side is simplified. Each call takes a new identifier from a global counter, so
  // two assumptions built from equal arguments still differ by id.
  formula simplified = normalize::simplify_exists_var_by_equal(rhs);
  int64_t id = globals::new_infer_assumption_id();
  return {id, lhs, simplified, consumed, trace};
}

infer_assumption mk_infer_assumption_false(const formula& lhs,
                                           const std::vector<heap_atom>& consumed,
                                           const trace_list& trace) {
  formula rhs = cast::mk_fpure(cast::mk_bconst(false));
  // The consumed atoms are put through the same renaming as the left side, so they still match its
  // variables; the trace is stored without renaming.
  auto [renamed, ren] = cast::rename_all_var(lhs);
  std::vector<heap_atom> renamed_consumed;
  renamed_consumed.reserve(consumed.size());
  for (const heap_atom& ha : consumed) renamed_consumed.push_back(cast::rename_var_ha(ren, ha));
  int64_t id = globals::new_infer_assumption_id();
  return {id, renamed, rhs, std::move(renamed_consumed), trace};
}

cast::pure_entail mk_pure_infer_assum(const infer_state& st, const cast::program& prog,
                                      const infer_assumption& a) {
  // Simplified with the flag set to true, whereas the theorem builders pass false.
  auto [lhs, rhs] = normalize::simplify_all_lhs_rhs(prog, a.lhs, a.rhs, true);
  auto A = normalize::currify_prel_null_ptr(cast::extract_pf(lhs));
  auto B = normalize::currify_prel_null_ptr(normalize::encode_infer_rhs(prog, rhs, st.constr_kind));
  // Both parts of the left side's curried pure formula and the second part of the encoded right
  // side form the premise; the first part of the encoded right side is the conclusion.
  return cast::mk_pure_entail(cast::mk_pconj({A.first, A.second, B.second}), B.first);
}

infer_entail mk_infer_entail(const std::optional<proof_tree>& ptree,
                             const std::vector<cast::rel_defn>& relations, const goal& goal_origin,
                             const cast::entailment& entail_inferred) {
  return {ptree, false, relations, goal_origin, entail_inferred};
}

infer_rdefn mk_infer_rdefn(const cast::infer_solver& solver,
                           const std::vector<cast::rel_defn>& rdefns) {
  return {rdefns, solver};
}

verify_ifent mk_verify_ifent(const std::vector<infer_entail>& ifents, bool continue_flag,
                             const std::string& msg) {
  return {ifents, continue_flag, msg};
}

}  // namespace proof
