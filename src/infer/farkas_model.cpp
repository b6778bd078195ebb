/*
 * Finds models for the Farkas constraints and turns them into relation definitions. The template
 * solvers install templates of a kind, build arithmetic or pointer constraints for every
 * entailment, add the extra constraints and run a search loop. The loop rejects a model outright
 * when a relation body becomes unsatisfiable under it, accepts it when some relevant antecedent
 * stays satisfiable, and otherwise blocks it and its multiples and asks again. sst_model_rels then
 * substitutes the accepted model into the templates.
 */
#include "infer/farkas_model.h"

#include <optional>

#include "core/cast/cast.h"
#include "core/debug.h"
#include "core/interrupt.h"
#include "core/lib.h"
#include "core/lib_time.h"
#include "infer/absorbed.h"
#include "infer/fprover.h"
#include "infer/readings.h"
#include "pure/normalize.h"
#include "pure/puretp.h"

namespace farkas {

using cast::bin_op;
using cast::bin_rel;

namespace detail {

bool is_feasible_rel_defn_x(const rel_defn& rd, const model& m, bool fix) {
  pure_form f;
  // Only known and template bodies can be checked; an unknown relation is a fatal error whose
  // message depends on fix.
  if (auto* k = std::get_if<cast::RelKnown>(&rd.rel_body))
    f = k->pf;
  else if (auto* t = std::get_if<cast::RelTemplate>(&rd.rel_body))
    f = t->pf;
  else if (fix)
    globals::error("is_feasible_rel_defn: not expect Unknown relation");
  else
    globals::error("is_feasible_rel_defn: unknown relation: " + cast::pr_rdefn(rd));
  // Quantified variables get fresh names before the model is substituted, so that the substitution
  // cannot reach a bound variable of the same name.
  pure_form g = cast::rename_all_qvars_pf(f, globals::names().vars);
  return readings::possibly_sat(fprover::check_sat(cast::subst_pf(m, g)));
}

bool is_feasible_model_x(const std::vector<rel_defn>& rds, const std::vector<pure_entail>& pents,
                         const model& m) {
  // Only entailments whose two sides can hold together, relation applications not yet unfolded,
  // take part; with none left, every model passes.
  std::vector<const pure_entail*> ps;
  for (const auto& p : pents)
    if (readings::possibly_sat(
            fprover::check_sat(cast::mk_pconj({p.pent_lhs, p.pent_rhs}, globals::no_pos()))))
      ps.push_back(&p);
  if (ps.empty()) return true;
  // A model passes when at least one kept antecedent, unfolded and instantiated, may still be
  // satisfiable; a model that makes them all unsatisfiable meets the entailments only vacuously.
  for (const auto* p : ps) {
    pure_form lhs = cast::subst_pf(m, cast::unfold_rform_pf(rds, p->pent_lhs));
    if (readings::possibly_sat(fprover::check_sat(lhs))) return true;
  }
  return false;
}

pure_form block_model(const model& m) {
  std::vector<std::pair<exp, exp>> entries;
  // Cross products a * vb = b * va hold when two values keep their ratio from m, so the negated
  // conjunction blocks m and, over the pairs fprover::mk_conj_constrs forms, its multiples: from m
  // = {a: 1, b: 2}, also a = 2, b = 4.
  for (const auto& [v, n] : m) entries.emplace_back(cast::mk_exp_var(v), n);
  std::function<pure_form(const std::pair<exp, exp>&, const std::pair<exp, exp>&)> f =
      [](const std::pair<exp, exp>& a, const std::pair<exp, exp>& b) {
        exp l = cast::mk_bin_op(bin_op::Mul, a.first, b.second);
        exp r = cast::mk_bin_op(bin_op::Mul, b.first, a.second);
        return cast::mk_eq_exp(l, r);
      };
  return cast::mk_pneg(cast::mk_pconj(fprover::mk_conj_constrs(f, entries), globals::no_pos()));
}

void search_checkpoint() {
  lib::check_timeout();
  interrupt::check();
}

model complete_model(const model& m, const std::vector<var>& coes) {
  model r = m;
  bool added = false;
  // Only coefficients missing from the model get 0; a name listed twice is added once, since the
  // second pass finds the first addition.
  for (const auto& v : coes) {
    bool present = false;
    for (const auto& e : r) present = present || cast::eq_var(e.first, v);
    if (present) continue;
    r.emplace_back(v, cast::mk_iconst(0));
    added = true;
  }
  // An untouched model keeps its order; after any addition the whole model is sorted by
  // coefficient name.
  if (!added) return r;
  return lib::sortd(
      [](const std::pair<var, exp>& x, const std::pair<var, exp>& y) {
        return x.first.name.compare(y.first.name);
      },
      std::move(r));
}

std::vector<rel_defn> sst_model_rels_x(bool pointer, bool filter, const program& prog,
                                       const std::vector<pure_entail>& pents, const model& m) {
  std::vector<pure_form> pfs;
  for (const auto& p : pents) {
    pfs.push_back(p.pent_lhs);
    pfs.push_back(p.pent_rhs);
  }
  std::vector<rel_defn> rds = cast::find_rel_defn_pfs(prog.prog_rel_defns, pfs);
  std::vector<rel_defn> out;
  for (const auto& rd : rds) {
    if (std::holds_alternative<cast::RelUnknown>(rd.rel_body))
      globals::error("sst_model_rels: unknown relation: " + cast::pr_rdefn(rd));
    // Known relations are left out of the result; only templates produce definitions.
    if (std::holds_alternative<cast::RelKnown>(rd.rel_body)) continue;
    const auto& t = std::get<cast::RelTemplate>(rd.rel_body);
    rel_defn nrd = rd;
    if (t.dummy) {
      nrd.rel_body = cast::RelUnknown{};
    } else {
      // A coefficient the model lacks is unconstrained: 0, so that no
      // coefficient name survives into the inferred body.
      model full = complete_model(m, template_::get_all_unk_coes(t.unk_coes));
      pure_form g = normalize::simplify_all_pf(cast::subst_pf(full, t.pf));
      if (pointer) g = normalize::simplify_all_pf(normalize_ptr(g));
      // The filter drops every conjunct that puretp reports as unsatisfiable or as fixing all its
      // variables to one value.
      if (filter) {
        std::vector<pure_form> kept;
        for (const auto& c : cast::collect_pure_conjuncts_pf(g))
          if (!puretp::unsat_or_has_unique_model_all_vars(c)) kept.push_back(c);
        g = cast::mk_pconj(kept, globals::no_pos());
      }
      nrd.rel_body = cast::RelKnown{g};
    }
    // Inserting at the front returns the definitions in the reverse of the order find_rel_defn_pfs
    // gave them.
    out.insert(out.begin(), std::move(nrd));
  }
  return out;
}

}  // namespace detail

bool is_feasible_rel_defn(const rel_defn& rd, const model& m) {
  return detail::is_feasible_rel_defn_x(rd, m, false);
}

bool is_feasible_model(const program& prog, const std::vector<pure_entail>& pents, const model& m) {
  return detail::is_feasible_model_x(prog.prog_rel_defns, pents, m);
}

namespace {

bool rels_feasible(const program& prog, const std::vector<pure_entail>& pents, const model& m) {
  // A model is rejected if any relation the entailments use becomes unsatisfiable under it; an
  // unknown relation here is fatal.
  for (const auto& rd : cast::find_rel_defn_pents(prog.prog_rel_defns, pents))
    if (!is_feasible_rel_defn(rd, m)) return false;
  return true;
}

}  // namespace

search_answer find_feasible_model(const solver_fn& solver, const program& prog,
                                  const std::vector<pure_entail>& pents, const pure_form& c0) {
  try {
    pure_form c = c0;
    // asked counts solver calls from 1, so a limit of L allows at most L calls before the answer
    // is unknown.
    for (int64_t asked = 1;; ++asked) {
      detail::search_checkpoint();
      if (asked > model_search_limit) return {mvl::MvlUnkn, {}};
      auto [st, m] = solver(c);
      if (st != mvl::MvlTrue) return {st, m};
      // Infeasible relation bodies end the search as unknown instead of blocking the model and
      // retrying.
      if (!rels_feasible(prog, pents, m)) return {mvl::MvlUnkn, {}};
      if (is_feasible_model(prog, pents, m)) return {mvl::MvlTrue, m};
      // Every relevant antecedent became unsatisfiable: the model and its multiples are blocked
      // and the solver is asked again.
      c = cast::mk_pconj({c, detail::block_model(m)}, globals::no_pos());
    }
  } catch (const globals::SystemError& e) {
    // A failure of the system's own code becomes unknown and is counted as absorbed; other
    // exceptions pass through.
    infer_failures::absorb("find_feasible_model", e);
    return {mvl::MvlUnkn, {}};
  }
}

search_answer find_feasible_model_full(int64_t count, const template_::tk& k,
                                       const std::vector<cast::unk_coes_rel>& unks,
                                       const program& prog, const std::vector<pure_entail>& pents,
                                       const pure_form& c0) {
  try {
    pure_form c = c0;
    // count starts where the caller says, and the limit is checked only after a model is found and
    // its relations pass: from 0 with limit 4, the sixth model is answered as unknown without its
    // feasibility check.
    for (;; ++count) {
      detail::search_checkpoint();  // bounded by farkas_limit_4 below
      auto [st, m] = fprover::check_sat_and_get_opt_model(k, unks, c);
      if (st != mvl::MvlTrue) return {st, m};
      if (!rels_feasible(prog, pents, m)) return {mvl::MvlUnkn, {}};
      if (count > globals::farkas_limit_4) return {mvl::MvlUnkn, {}};
      if (is_feasible_model(prog, pents, m)) return {mvl::MvlTrue, m};
      c = cast::mk_pconj({c, detail::block_model(m)}, globals::no_pos());
    }
  } catch (const globals::SystemError& e) {
    infer_failures::absorb("find_feasible_model_full", e);
    return {mvl::MvlUnkn, {}};
  }
}

program gen_templ(const template_::tk& k, const program& prog,
                  const std::vector<std::string>& names) {
  // The template object of kind k gives the named relations template definitions in the returned
  // program.
  return template_::mk_templ_object(k)->update_rel_defn(k, prog, names);
}

templ_answer solve_pentails_templ(const template_::tk& k, const program& prog,
                                  const std::vector<std::string>& names,
                                  const std::vector<pure_form>& extra,
                                  const std::vector<pure_entail>& pents) {
  program p1 = gen_templ(k, prog, names);
  std::vector<fent> fents;
  for (const auto& p : pents) {
    auto fs = mk_fent(p1, p);
    fents.insert(fents.end(), fs.begin(), fs.end());
  }
  // No implication at all leaves the coefficients unconstrained, so the answer is unknown, with
  // the templated program.
  if (fents.empty()) return {mvl::MvlUnkn, {}, p1};
  std::vector<cast::unk_coes_rel> unks;
  for (const auto& f : fents)
    unks.insert(unks.end(), f.fent_unk_coes.begin(), f.fent_unk_coes.end());
  unks = template_::dedup_unk_coes_rels(unks);
  std::vector<pure_form> cs;
  for (const auto& f : fents) {
    auto r = gen_farkas_constr_fent(f);
    cs.insert(cs.end(), r.first.begin(), r.first.end());
  }
  cs.insert(cs.end(), extra.begin(), extra.end());
  pure_form c = cast::mk_pconj(cs, globals::no_pos());
  auto [st, m] = find_feasible_model_full(0, k, unks, p1, pents, c);
  return {st, m, p1};
}

templ_answer solve_pentails_ptr_templ(const template_::tk& k, const program& prog,
                                      const std::vector<std::string>& names,
                                      const std::vector<pure_form>& extra,
                                      const std::vector<pure_entail>& pents) {
  program p1 = gen_templ(k, prog, names);
  std::vector<pfent> pfents;
  for (const auto& p : pents) {
    auto fs = mk_pfent(p1, p);
    pfents.insert(pfents.end(), fs.begin(), fs.end());
  }
  // Same shape as the arithmetic path, but with unsatisfiability obligations and the pointer model
  // solver driving the plain search loop and its own call limit.
  if (pfents.empty()) return {mvl::MvlUnkn, {}, p1};
  std::vector<cast::unk_coes_rel> unks;
  for (const auto& f : pfents)
    unks.insert(unks.end(), f.pfent_unk_coes.begin(), f.pfent_unk_coes.end());
  unks = template_::dedup_unk_coes_rels(unks);
  std::vector<pure_form> cs;
  for (const auto& f : pfents) {
    auto r = gen_farkas_constr_pfent(f);
    cs.insert(cs.end(), r.first.begin(), r.first.end());
  }
  cs.insert(cs.end(), extra.begin(), extra.end());
  pure_form c = cast::mk_pconj(cs, globals::no_pos());
  solver_fn solver = [&](const pure_form& f) {
    return fprover::check_sat_and_get_ptr_model(k, unks, f);
  };
  auto [st, m] = find_feasible_model(solver, p1, pents, c);
  return {st, m, p1};
}

std::vector<var> extract_vars(const exp& e) {
  // Recognises only a variable, x - y as a linear term with coefficients 1 and -1 in either order
  // and constant 0, or a subtraction of two variables; anything else yields no variables.
  if (auto* v = cast::as<cast::Var>(e)) return {v->v};
  if (auto* l = cast::as<cast::LTerm>(e)) {
    const auto& ts = l->lt.terms;
    if (ts.size() == 2 && l->lt.constant == 0 &&
        ((ts[0].coef == 1 && ts[1].coef == -1) || (ts[0].coef == -1 && ts[1].coef == 1)))
      return {ts[0].v, ts[1].v};
    return {};
  }
  if (auto* b = cast::as<cast::BinOp>(e)) {
    if (b->op == bin_op::Sub) {
      auto* v1 = cast::as<cast::Var>(b->lhs);
      auto* v2 = cast::as<cast::Var>(b->rhs);
      if (v1 && v2) return {v1->v, v2->v};
    }
  }
  return {};
}

namespace {
// The value of an integer constant: a literal, or a linear term without
// variables (the simplifier leaves the zero of "x - y != 0" as one).
std::optional<int64_t> iconst_value(const exp& e) {
  if (auto* k = cast::as<cast::IConst>(e)) return k->value;
  if (auto* l = cast::as<cast::LTerm>(e); l && l->lt.terms.empty()) return l->lt.constant;
  return std::nullopt;
}
}  // namespace

pure_form normalize_ptr(const pure_form& f) {
  std::vector<pure_form> out;
  for (const auto& c : cast::collect_pure_conjuncts_pf(f)) {
    pure_form nc = c;
    // Only an equality or disequality with an integer constant on one side, the right side tried
    // first, and a pointer-typed variable on the other is rewritten.
    if (auto* r = cast::as<cast::BinRel>(c);
        r && (r->rel == bin_rel::Eq || r->rel == bin_rel::Ne)) {
      exp e = r->lhs;
      std::optional<int64_t> n = iconst_value(r->rhs);
      if (!n) {
        n = iconst_value(r->lhs);
        e = r->rhs;
      }
      bool has_ptr = false;
      if (n)
        for (const auto& v : cast::fv_exp(e))
          if (cast::is_ptr_typ(v.type)) has_ptr = true;
      if (n && has_ptr) {
        auto vs = extract_vars(e);
        // Equality with 0 becomes a null test or an aliasing equality, and with any other constant
        // the opposite: x - y = 3 becomes a disequality of x and y.
        if (r->rel == bin_rel::Eq) {
          if (vs.size() == 1)
            nc = *n == 0 ? cast::mk_eq_null_var(vs[0]) : cast::mk_neq_null_var(vs[0]);
          else if (vs.size() == 2)
            nc = *n == 0 ? cast::mk_eq_var(vs[0], vs[1]) : cast::mk_neq_var(vs[0], vs[1]);
        } else if (*n == 0) {
          // A disequality is rewritten only against 0, so x - y != 5 stays as it is.
          if (vs.size() == 1)
            nc = cast::mk_neq_null_var(vs[0]);
          else if (vs.size() == 2)
            nc = cast::mk_neq_var(vs[0], vs[1]);
        }
      }
    }
    out.push_back(nc);
  }
  return cast::mk_pconj(out, globals::no_pos());
}

std::vector<rel_defn> sst_model_rels(bool pointer, const program& prog,
                                     const std::vector<pure_entail>& pents, const model& m) {
  return debug::trace_1(
      "sst_model_rels",
      [](const model& x) {
        return lib::pr_list(
            [](const std::pair<var, exp>& p) {
              return "(" + cast::pr_var(p.first) + ", " + cast::pr_exp(p.second) + ")";
            },
            x);
      },
      pr_rels, m, [&] { return detail::sst_model_rels_x(pointer, true, prog, pents, m); });
}

}  // namespace farkas
