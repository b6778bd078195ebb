/*
 * Runs the fixed-template inference engine. Each step installs a template into the program,
 * expands each entailment into Farkas entailments, and generates constraints using fresh lambda
 * multipliers. It then asks the solver for models of the unknown coefficients and blocks models
 * that leave the premises infeasible. A model found is substituted into the relations; otherwise a
 * continuation tries the next template in a chain. Pointer entailments use a chain of pointer
 * templates. Arithmetic ones use either a weak chain of growing conjunctions or a strong chain of
 * equality templates.
 */
#include "infer/farkasfix.h"

#include <algorithm>

#include "core/cast/cast.h"
#include "core/debug.h"
#include "core/lib.h"
#include "infer/fprover.h"

namespace farkasfix {

using globals::mvl;
using template_::tk;

// Same layout as the farkas printers, with the bullet "  #" instead of "  # ".
std::string pr_ents(const std::vector<pure_entail>& pents) {
  return farkas::detail::pr_ents_bullet(pents, "  #");
}
std::string pr_rels(const std::vector<rel_defn>& rds) {
  return farkas::detail::pr_rels_bullet(rds, "  #");
}

// Untraced, unlike the farkas version; norm_p below has its own trace.
pure_form norm_p_null(const pure_form& pf) {
  return farkas::detail::norm_p_null_x(pf);
}
pure_form norm_p(const pure_form& pf) {
  return debug::trace_1("norm_p", cast::pr_pf, cast::pr_pf, pf,
                        [&] { return norm_p_ineq(norm_p_neq(norm_p_eq(norm_p_null(pf)))); });
}
pure_entail norm_pent(const pure_entail& pent) {
  pure_entail r = pent;
  r.pent_rhs = norm_p(pent.pent_rhs);
  r.pent_lhs = norm_p(pent.pent_lhs);
  return r;
}

int64_t fresh_lambda_index() {
  // The numbering runs on through the run, but never below the numbers the
  // current command reserved, nor onto one it steps over: a multiplier never
  // takes the name of a variable of the constraints.
  lambda_counter = std::max(lambda_counter, globals::names().lambdas);
  return globals::next_name_number(lambda_counter);
}
// Multipliers are integer variables named lambda_ followed by the next index, so every call yields
// a new name.
var fresh_lambda_var() {
  return cast::mk_var("lambda_" + std::to_string(fresh_lambda_index()), globals::typ_int());
}

// Passes this file's norm_p, so the entailments are normalised the same way this engine normalises
// elsewhere.
std::vector<fent> mk_fent(const program& prog, const pure_entail& pent) {
  return debug::trace_1(
      "mk_fent", cast::pr_pent, [](const std::vector<fent>& r) { return lib::pr_list(pr_fent, r); },
      pent, [&] { return farkas::detail::mk_fent_x(prog, pent, norm_p); });
}
std::vector<pfent> mk_pfent(const program& prog, const pure_entail& pent) {
  return farkas::detail::mk_pfent_x(prog, pent, norm_p);
}
// Draws its multipliers from the shared counter, so the constraints of different entailments never
// share a lambda.
constrs gen_farkas_constr_fent(const fent& fe) {
  return farkas::detail::gen_farkas_constr_fent_x(fe, fresh_lambda_var);
}
constrs gen_farkas_constr_pfent(const pfent& pfe) {
  return farkas::detail::gen_farkas_constr_pfent_x(pfe, fresh_lambda_var);
}

bool is_feasible_rel_defn(const rel_defn& rd, const farkas::model& m) {
  return farkas::detail::is_feasible_rel_defn_x(rd, m, true);
}
bool is_feasible_model(const std::vector<rel_defn>& rds, const std::vector<pure_entail>& pents,
                       const farkas::model& m) {
  return farkas::detail::is_feasible_model_x(rds, pents, m);
}

// Each round honours the checkpoint, then stops with unknown once model_search_limit models have
// been asked. With a limit of 64, the 65th round returns before a 65th solver call. A non-true
// solver answer is returned as it is.
search_answer find_feasible_model(const solver_fn& solver, const program& prog,
                                  const std::vector<pure_entail>& pents, const pure_form& c0) {
  pure_form c = c0;
  for (int64_t asked = 1;; ++asked) {
    farkas::detail::search_checkpoint();
    if (asked > farkas::model_search_limit) return {mvl::MvlUnkn, {}};
    auto [st, m] = solver(c);
    if (st != mvl::MvlTrue) return {st, m};
    // A model that makes a relation definition used by pents infeasible ends the whole search as
    // unknown, rather than being blocked and retried.
    for (const auto& rd : cast::find_rel_defn_pents(prog.prog_rel_defns, pents))
      if (!is_feasible_rel_defn(rd, m)) return {mvl::MvlUnkn, {}};
    if (is_feasible_model(prog.prog_rel_defns, pents, m)) return {mvl::MvlTrue, m};
    debug::dhprint("infeasible model: ", cast::pr_model, m);
    // Blocking m makes the next query reject any coefficient vector proportional to it, so the
    // same model is not returned again.
    c = cast::mk_pconj({c, farkas::detail::block_model(m)}, globals::no_pos());
  }
}

namespace {

// Installs the template to give p1, expands each entailment over p1, and gathers their unknown
// coefficient relations without duplicates for the solver. All constraints from gen are conjoined
// and searched. p1 is returned so the caller can substitute the model into the instantiated
// relations. The solver lambda captures k and unks by reference; it is used only within this call.
template <class Ent, class MkEnt, class Unks, class Gen>
templ_answer solve_with(const tk& k, const program& prog, const std::vector<std::string>& names,
                        const std::vector<pure_entail>& pents, MkEnt mk, Unks unks_of, Gen gen,
                        bool pointer) {
  program p1 = gen_templ(k, prog, names);
  std::vector<Ent> ents;
  for (const auto& p : pents) {
    auto fs = mk(p1, p);
    ents.insert(ents.end(), fs.begin(), fs.end());
  }
  std::vector<cast::unk_coes_rel> unks;
  for (const auto& f : ents) {
    const auto& u = unks_of(f);
    unks.insert(unks.end(), u.begin(), u.end());
  }
  unks = template_::dedup_unk_coes_rels(unks);
  std::vector<pure_form> cs;
  for (const auto& f : ents) {
    auto r = gen(f);
    // Only the first component of gen's result, the constraints, enters the query.
    cs.insert(cs.end(), r.first.begin(), r.first.end());
  }
  pure_form c = cast::mk_pconj(cs, globals::no_pos());
  solver_fn solver = [&](const pure_form& f) {
    return pointer ? fprover::check_sat_and_get_ptr_model(k, unks, f)
                   : fprover::check_sat_and_get_opt_model(k, unks, f);
  };
  auto [st, m] = find_feasible_model(solver, p1, pents, c);
  return {st, m, p1};
}

}  // namespace

templ_answer solve_pentails_templ(const tk& k, const program& prog,
                                  const std::vector<std::string>& names,
                                  const std::vector<pure_entail>& pents) {
  return solve_with<fent>(
      k, prog, names, pents, mk_fent, [](const fent& f) -> const auto& { return f.fent_unk_coes; },
      gen_farkas_constr_fent, false);
}

templ_answer solve_pentails_ptr_templ(const tk& k, const program& prog,
                                      const std::vector<std::string>& names,
                                      const std::vector<pure_entail>& pents) {
  return solve_with<pfent>(
      k, prog, names, pents, mk_pfent,
      [](const pfent& f) -> const auto& { return f.pfent_unk_coes; }, gen_farkas_constr_pfent,
      true);
}

// Passes filter = false to the substitution.
std::vector<rel_defn> sst_model_rels(bool pointer, const program& prog,
                                     const std::vector<pure_entail>& pents,
                                     const farkas::model& m) {
  return debug::trace_1(
      "sst_model_rels",
      [](const farkas::model& x) {
        return lib::pr_list(
            [](const std::pair<var, cast::exp>& p) {
              return "(" + cast::pr_var(p.first) + ", " + cast::pr_exp(p.second) + ")";
            },
            x);
      },
      pr_rels, m, [&] { return farkas::detail::sst_model_rels_x(pointer, false, prog, pents, m); });
}

std::vector<rel_defn> solve_pentails_ptr(const tk& k, const program& prog,
                                         const std::vector<std::string>& names,
                                         const std::vector<pure_entail>& pents,
                                         const continuation& kont) {
  auto [st, m, p1] = solve_pentails_ptr_templ(k, prog, names, pents);
  // Both false and unknown answers hand over to the continuation.
  if (st == mvl::MvlTrue) return sst_model_rels(true, p1, pents, m);
  return kont();
}

std::vector<rel_defn> solve_pentails_arith(const tk& k, const program& prog,
                                           const std::vector<std::string>& names,
                                           const std::vector<pure_entail>& pents,
                                           const continuation& kont) {
  auto [st, m, p1] = solve_pentails_templ(k, prog, names, pents);
  if (st == mvl::MvlTrue) return sst_model_rels(false, p1, pents, m);
  return kont();
}

// n = 1 uses LinearT and larger n use ConjT(n); each failure retries with n + 1. Past
// globals::farkas_iter_limit the result is empty.
std::vector<rel_defn> solve_pentails_arith_weak(const program& prog, int64_t n,
                                                const std::vector<std::string>& names,
                                                const std::vector<pure_entail>& pents) {
  if (n < 1 || n > globals::farkas_iter_limit) return {};
  tk k = n == 1 ? template_::LinearT() : template_::ConjT(n);
  return solve_pentails_arith(k, prog, names, pents,
                              [&] { return solve_pentails_arith_weak(prog, n + 1, names, pents); });
}

std::vector<rel_defn> solve_pentails_arith_strong(const program& prog,
                                                  const std::vector<std::string>& names,
                                                  const std::vector<pure_entail>& pents) {
  auto none = [] { return std::vector<rel_defn>{}; };
  // An empty result counts as failure, so the conjunctive equality template is tried next.
  auto r = solve_pentails_arith(template_::EqArithT(), prog, names, pents, none);
  if (!r.empty()) return r;
  return solve_pentails_arith(template_::EqArithConjT(1), prog, names, pents, none);
}

std::vector<rel_defn> solve_pentails_precise(const program& prog,
                                             const std::optional<std::vector<std::string>>& names,
                                             bool strong, const std::vector<pure_entail>& pents) {
  // A non-empty names list is used as given; otherwise the names come from the relations the
  // entailments mention. If any entailment is a pointer one, the pointer chain runs and strong is
  // ignored: first NePtrT, then EqPtrConjT(2), and then EqPtrConjT(2) once more.
  return debug::trace_2("solve_pentails_precise", pr_ents, pr_inf, pr_rels, pents, strong, [&] {
    std::vector<std::string> ns;
    if (names && !names->empty())
      ns = *names;
    else
      ns = cast::find_template_rel_names(prog.prog_rel_defns, pents);
    bool ptr = false;
    for (const auto& p : pents) ptr = ptr || cast::is_ptr_pure_entail(p);
    if (ptr) {
      auto none = [] { return std::vector<rel_defn>{}; };
      auto third = [&] {
        return solve_pentails_ptr(template_::EqPtrConjT(2), prog, ns, pents, none);
      };
      auto second = [&] {
        return solve_pentails_ptr(template_::EqPtrConjT(2), prog, ns, pents, third);
      };
      return solve_pentails_ptr(template_::NePtrT(), prog, ns, pents, second);
    }
    if (!strong) return solve_pentails_arith_weak(prog, 1, ns, pents);
    return solve_pentails_arith_strong(prog, ns, pents);
  });
}

}  // namespace farkasfix
