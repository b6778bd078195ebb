// Structural passes: negation normal form, unfolding of known relations,
// removal of empty heaps; and the fixed pipelines that chain all passes.
#include "core/cast/cast.h"
#include "core/debug.h"
#include "core/interrupt.h"
#include "core/lib_print.h"
#include "core/visit.h"
#include "pure/normalize.h"
#include "pure/normalize_raw.h"

namespace normalize {

using namespace cast;
namespace R = raw;

// ---- negation normal form and relation unfolding ----------------------------------

// One walk serves both passes: with `rels` set, relation instances that are
// not under a negation are unfolded.
static pure_form nnf(const pure_form& pf, const std::vector<rel_defn>* rels) {
  // Rebuilt connectives and quantifiers get no_pos, while a negated atom keeps its negation's
  // position.
  const pos& np = globals::no_pos();
  return std::visit(
      [&](const auto& n) -> pure_form {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, PRel>) {
          // With no definitions, as in push_negation_inward_pf, relation instances stay as they
          // are.
          if (!rels) return pf;
          try {
            // The unfolded form is returned without being walked again, so any negation inside it
            // is not pushed inward by this call.
            return unfold_rform_rf(*rels, n.rf);
          } catch (const globals::SystemError&) {
            // A SystemError raised during unfolding leaves the instance folded instead of ending
            // the pass.
            return pf;
          }
        } else if constexpr (std::is_same_v<N, PConj> || std::is_same_v<N, PDisj>) {
          std::vector<pure_form> ms;
          for (const auto& m : n.members) ms.push_back(nnf(m, rels));
          // N is the visited type, so a conjunction stays a conjunction and a disjunction stays a
          // disjunction, each member normalised.
          return std::make_shared<const pure_form_node>(N{std::move(ms), np});
        } else if constexpr (std::is_same_v<N, PForall> || std::is_same_v<N, PExists>) {
          return std::make_shared<const pure_form_node>(N{n.vars, nnf(n.body, rels), np});
        } else if constexpr (std::is_same_v<N, PNeg>) {
          const pure_form& b = n.body;
          return std::visit(
              [&](const auto& in) -> pure_form {
                using In = std::decay_t<decltype(in)>;
                if constexpr (lib::is_one_of<In, BConst, BinRel>) {
                  // A negated constant or comparison is already in normal form; it is rebuilt with
                  // mk_pneg from the same body and position.
                  return mk_pneg(b, n.pos);
                } else if constexpr (std::is_same_v<In, PRel>) {
                  // A negated relation instance is returned whole and is never unfolded, even when
                  // definitions are given.
                  return pf;
                } else if constexpr (std::is_same_v<In, PNeg>) {
                  // Double negation: not not p is normalised as p.
                  return nnf(in.body, rels);
                } else if constexpr (lib::is_one_of<In, PConj, PDisj>) {
                  std::vector<pure_form> ms;
                  // De Morgan: each member is negated and normalised again, so not (a and not b)
                  // becomes (not a) or b.
                  for (const auto& m : in.members) ms.push_back(nnf(mk_pneg(m), rels));
                  // The raw builders make the swapped connective exactly as built, without any
                  // further simplification.
                  return std::is_same_v<In, PConj> ? R::pdisj(std::move(ms), np)
                                                   : R::pconj(std::move(ms), np);
                } else if constexpr (std::is_same_v<In, PForall>) {
                  // not forall x. p becomes exists x. not p, with the same variable list.
                  return R::pexists(in.vars, nnf(mk_pneg(in.body), rels), np);
                } else {
                  static_assert(std::is_same_v<In, PExists>);
                  // not exists x. p becomes forall x. not p.
                  return R::pforall(in.vars, nnf(mk_pneg(in.body), rels), np);
                }
              },
              b->v);
        } else {
          static_assert(lib::is_one_of<N, BConst, BinRel>);
          return pf;
        }
      },
      pf->v);
}

pure_form push_negation_inward_pf(const pure_form& pf) {
  return debug::trace_1("push_negation_inward_pf", R::ppf, R::ppf, pf,
                        [&] { return nnf(pf, nullptr); });
}

// Rewrites only the pure part of the innermost FBase; the heap part, the quantifier prefix and all
// positions are kept.
template <class F>
static formula map_base(const formula& f, F&& on_pf) {
  return std::visit(
      [&](const auto& n) -> formula {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, FBase>) {
          return R::fbase(n.hf, on_pf(n.pf), n.pos);
        } else {
          static_assert(lib::is_one_of<N, FExists, FForall>);
          return std::make_shared<const formula_node>(N{n.vars, map_base(n.body, on_pf), n.pos});
        }
      },
      f->v);
}

formula push_negation_inward(const formula& f) {
  return debug::trace_1("push_negation_inward", R::pf_, R::pf_, f,
                        [&] { return map_base(f, push_negation_inward_pf); });
}

pure_form unfold_relation_pf(const std::vector<rel_defn>& rels, const pure_form& pf) {
  // This is the same walk with definitions given, so unfolding also pushes negations inward.
  return debug::trace_1("unfold_relation_pf", R::ppf, R::ppf, pf, [&] { return nnf(pf, &rels); });
}

formula unfold_relation(const std::vector<rel_defn>& rels, const formula& f) {
  return debug::trace_1("unfold_relation", R::pf_, R::pf_, f, [&] {
    // Each base's pure part is unfolded by the pure entry, which traces it as a separate call.
    return map_base(f, [&](const pure_form& p) { return unfold_relation_pf(rels, p); });
  });
}

// ---- emp removal ------------------------------------------------------------------------

heap_form simplify_emp_hf(const heap_form& hf) {
  // Drops empty atoms from star trees bottom-up: HStar(HAtom{}, HStar(a, HAtom{})) becomes a.
  return std::visit(
      [&](const auto& n) -> heap_form {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, HAtom>) {
          // An atom with neither data nor view parts stands for the empty heap; an atom with any
          // part is returned unchanged.
          if (n.dfs.empty() && n.vfs.empty()) return R::hemp(n.pos);
          return hf;
        } else if constexpr (std::is_same_v<N, HStar>) {
          heap_form h1 = simplify_emp_hf(n.lhs);
          heap_form h2 = simplify_emp_hf(n.rhs);
          // When both sides are empty, h2 is returned, which is itself an HEmp.
          if (is<HEmp>(h1)) return h2;
          if (is<HEmp>(h2)) return h1;
          return R::hstar(h1, h2, n.pos);
        } else if constexpr (std::is_same_v<N, HWand>) {
          globals::error("simplify_emp_hf: handle Wand later");
        } else {
          static_assert(lib::is_one_of<N, HEmp>);
          return hf;
        }
      },
      hf->v);
}

// Only the heap part of the base is rewritten; the pure part and the quantifier prefix are kept.
formula simplify_emp(const formula& f) {
  return std::visit(
      [&](const auto& n) -> formula {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, FBase>) {
          return R::fbase(simplify_emp_hf(n.hf), n.pf, n.pos);
        } else {
          static_assert(lib::is_one_of<N, FExists, FForall>);
          return std::make_shared<const formula_node>(N{n.vars, simplify_emp(n.body), n.pos});
        }
      },
      f->v);
}

// ---- pipelines --------------------------------------------------------------------------------

double time_simplify_all = 0.0;
double time_simplify_all_pf = 0.0;

// Sets both time totals back to zero; append_stats prints whatever they hold.
void reset_stats() {
  time_simplify_all = 0.0;
  time_simplify_all_pf = 0.0;
}

void append_stats(std::vector<std::string>& lines) {
  lines.push_back("   - Time simplify all: " + lib::pr_float(time_simplify_all) + " s");
  lines.push_back("   - Time simplify all pf: " + lib::pr_float(time_simplify_all_pf) + " s");
}

static const std::vector<rel_defn>& rels_of(const program* prog) {
  // With no program an empty definition list is used, so no relation is unfolded from a
  // definition.
  static const std::vector<rel_defn> none;
  return prog ? prog->prog_rel_defns : none;
}

pure_form simplify_all_pf(const pure_form& pf, const program* prog, bool skip_equality) {
  return debug::trace_1("simplify_all_pf", R::ppf, R::ppf, pf, [&] {
    // Each pass walks the whole formula, and the encoding of a long left
    // side has a quadratic number of conjuncts: a stop signal is looked
    // at between the passes.
    pure_form r = unfold_relation_pf(rels_of(prog), pf);
    interrupt::check();
    r = simplify_quantifiers_pf(r);
    interrupt::check();
    r = push_negation_inward_pf(r);
    // This runs after negations are pushed, so it sees quantifiers as that pass flipped them.
    r = combine_qvars_pf(r);
    interrupt::check();
    r = simplify_arith_pf(r);
    interrupt::check();
    r = simplify_tauto_contra_pf(r);
    interrupt::check();
    // With skip_equality set, equalities are left for the caller and this last pass does not run.
    if (!skip_equality) r = simplify_equality_pf(r);
    return r;
  });
}

std::vector<pure_form> simplify_all_pfs(const std::vector<pure_form>& pfs, bool skip_equality) {
  std::vector<pure_form> r;
  r.reserve(pfs.size());
  // No program is passed, so relation instances are never unfolded from definitions here.
  for (const auto& pf : pfs) r.push_back(simplify_all_pf(pf, nullptr, skip_equality));
  return r;
}

formula simplify_all(const formula& f, const program* prog, bool skip_equality) {
  // Unlike simplify_all_pf, this pipeline has no stop-signal checks between its passes.
  return debug::trace_1("simplify_all", R::pf_, R::pf_, f, [&] {
    // Empty heaps are removed before anything else runs.
    formula r = simplify_emp(f);
    r = unfold_relation(rels_of(prog), r);
    r = push_qvars_inward(r);
    r = simplify_exists_var_by_equal(r);
    r = push_negation_inward(r);
    // This second run sees the formula after negations have been pushed inward.
    r = simplify_exists_var_by_equal(r);
    r = combine_qvars(r);
    r = simplify_arith(r);
    r = simplify_tauto_contra(r);
    if (!skip_equality) r = simplify_equality(r);
    return r;
  });
}

std::pair<pure_form, pure_form> simplify_all_lhs_rhs_pf(const pure_form& lhs, const pure_form& rhs,
                                                        const program* prog, bool skip_equality) {
  auto pr = [](const std::pair<pure_form, pure_form>& p) {
    return lib::pr_pair(R::ppf, R::ppf, p);
  };
  return debug::trace_2("simplify_all_lhs_rhs_pf", R::ppf, R::ppf, pr, lhs, rhs, [&] {
    // Each side goes through the same pipeline on its own with the same settings; the pair is
    // traced as one call.
    pure_form l = simplify_all_pf(lhs, prog, skip_equality);
    pure_form r = simplify_all_pf(rhs, prog, skip_equality);
    return std::make_pair(l, r);
  });
}

std::pair<formula, formula> simplify_all_lhs_rhs(const program& prog, const formula& lhs,
                                                 const formula& rhs, bool skip_equality) {
  auto pr = [](const std::pair<formula, formula>& p) { return lib::pr_pair(R::pf_, R::pf_, p); };
  return debug::trace_2("simplify_all_lhs_rhs", R::pf_, R::pf_, pr, lhs, rhs, [&] {
    // Both sides are unfolded before simplify_equal_lhs_rhs sees them together; simplify_all then
    // unfolds each side again.
    formula l1 = unfold_relation(prog.prog_rel_defns, lhs);
    formula r1 = unfold_relation(prog.prog_rel_defns, rhs);
    auto [l2, r2] = simplify_equal_lhs_rhs(l1, r1);
    formula l3 = simplify_all(l2, &prog, skip_equality);
    formula r3 = simplify_all(r2, &prog, skip_equality);
    // Only one outer existential layer is removed from the left side, so its variables become
    // free; any FExists nested under it stays.
    if (auto* q = as<FExists>(l3)) l3 = q->body;
    return std::make_pair(l3, r3);
  });
}

entailment simplify_all_ent(const program& prog, const entailment& ent, bool skip_equality) {
  return debug::trace_1("simplify_all_ent", pr_ent, pr_ent, ent, [&] {
    auto [l, r] = simplify_all_lhs_rhs(prog, ent.ent_lhs, ent.ent_rhs, skip_equality);
    // The entailment is copied, so every field other than the two sides keeps its value.
    entailment e = ent;
    e.ent_lhs = l;
    e.ent_rhs = r;
    return e;
  });
}

}  // namespace normalize
