/*
 * Turns a pure entailment into polynomial obligations and then into Farkas constraints. mk_fent
 * unfolds relation definitions, puts the antecedent in DNF and the consequent in CNF, and emits
 * one implication per disjunct, clause and consequent polynomial; mk_pfent instead requires
 * antecedent and negated consequent to be unsatisfiable together. The generators weigh every
 * polynomial with a fresh multiplier and require the weighted sum's coefficients to vanish,
 * turning the unknown template coefficients into solvable constraints.
 */
#include "infer/farkas_constr.h"

#include "core/cast/cast.h"
#include "core/debug.h"
#include "core/lib.h"
#include "infer/template.h"
#include "pure/normalize.h"

namespace farkas {

using cast::bin_op;

int64_t fresh_lambda_index() {
  // Multiplier numbers come from one counter in the global name table, not from a counter per
  // entailment.
  return globals::next_name_number(globals::names().lambdas);
}

var fresh_lambda_var() {
  return cast::mk_var("lmd_" + std::to_string(fresh_lambda_index()), globals::typ_int());
}

std::string pr_fent(const fent& fe) {
  return pr_fform(fe.fent_ante) + " --> " + lib::pr_list(pr_term, fe.fent_cons, {.sep = " + "});
}

std::string pr_pfent(const pfent& pfe) {
  return pr_fform(pfe.pfent_form);
}

namespace {

std::vector<var> pent_vars(const pure_form& lhs, const pure_form& rhs) {
  std::vector<var> vs = cast::fv_pf(lhs);
  std::vector<var> r = cast::fv_pf(rhs);
  vs.insert(vs.end(), r.begin(), r.end());
  return cast::dedup_vs(vs);
}

std::vector<cast::unk_coes_rel> pent_unks(const cast::program& prog, const pure_form& lhs,
                                          const pure_form& rhs) {
  std::vector<cast::unk_coes_rel> u = template_::get_unk_coes_pf(prog, lhs);
  std::vector<cast::unk_coes_rel> r = template_::get_unk_coes_pf(prog, rhs);
  u.insert(u.end(), r.begin(), r.end());
  return template_::dedup_unk_coes_rels(u);
}

// Splits on the top-level connective only: a formula of the other shape, or an atom, is its own
// single member.
std::vector<pure_form> members_of(const pure_form& pf, bool disj) {
  if (disj) {
    if (auto* d = cast::as<cast::PDisj>(pf)) return d->members;
  } else {
    if (auto* c = cast::as<cast::PConj>(pf)) return c->members;
  }
  return {pf};
}

// -f - 1: the negation of f >= 0 over the integers.
fterm negate_fterm(const std::vector<var>& vs, const fterm& f) {
  fterm minus_one = fterm_of_exp(vs, cast::mk_iconst(-1));
  return mk_add_fterm(mk_mul_fterm(f, minus_one), minus_one);
}

// The weighted polynomial lambda * f.
fterm weigh(const std::vector<var>& vs, const var& lambda, const fterm& f) {
  return mk_mul_fterm({term_of_var(vs, lambda)}, f);
}

}  // namespace

namespace detail {

std::vector<fent> mk_fent_x(const cast::program& prog, const cast::pure_entail& pent,
                            const norm_fn& norm) {
  // Variables and unknown coefficients are taken from the entailment as written, before relation
  // definitions are unfolded.
  std::vector<var> vs = pent_vars(pent.pent_lhs, pent.pent_rhs);
  auto unk = pent_unks(prog, pent.pent_lhs, pent.pent_rhs);
  pure_form lhs = cast::unfold_rform_pf(prog.prog_rel_defns, pent.pent_lhs);
  pure_form rhs = cast::unfold_rform_pf(prog.prog_rel_defns, pent.pent_rhs);
  pure_form ante = normalize::transform_dnf(norm(normalize::simplify_all_pf(lhs)));
  pure_form cons = normalize::transform_cnf(norm(normalize::simplify_all_pf(rhs)));
  std::vector<fent> out;
  for (const auto& a_pf : members_of(ante, true)) {
    for (const auto& c_pf : members_of(cons, false)) {
      fform a = fterm_of_pf(vs, a_pf);
      fform cs;
      if (auto* d = cast::as<cast::PDisj>(c_pf)) {
        if (d->members.size() >= 2) {
          for (size_t i = 1; i < d->members.size(); ++i)
            for (const auto& f : fterm_of_pf(vs, d->members[i])) a.push_back(negate_fterm(vs, f));
          cs = fterm_of_pf(vs, d->members[0]);
        } else if (d->members.size() == 1) {
          cs = fterm_of_pf(vs, d->members[0]);
        }
      } else {
        cs = fterm_of_pf(vs, c_pf);
      }
      // One obligation per consequent polynomial, all sharing the same antecedent; a clause that
      // is an empty disjunction leaves cs empty and so yields none.
      for (const auto& c : cs) out.push_back({pent.pent_id, vs, unk, a, c, pent.pent_pos});
    }
  }
  return out;
}

std::vector<pfent> mk_pfent_x(const cast::program& prog, const cast::pure_entail& pent,
                              const norm_fn& norm) {
  // Unlike mk_fent_x, both sides are simplified before variables and unknown coefficients are
  // collected.
  pure_form slhs = normalize::simplify_all_pf(pent.pent_lhs);
  pure_form srhs = normalize::simplify_all_pf(pent.pent_rhs);
  std::vector<var> vs = pent_vars(slhs, srhs);
  auto unk = pent_unks(prog, slhs, srhs);
  pure_form lhs = cast::unfold_rform_pf(prog.prog_rel_defns, slhs);
  pure_form rhs = cast::unfold_rform_pf(prog.prog_rel_defns, srhs);
  pure_form f = normalize::transform_dnf(
      norm(normalize::simplify_all_pf(cast::mk_pconj({lhs, cast::mk_pneg(rhs)}))));
  std::vector<pfent> out;
  for (const auto& d : members_of(f, true))
    out.push_back({pent.pent_id, vs, unk, fterm_of_pf(vs, d), pent.pent_pos});
  return out;
}

constrs gen_farkas_constr_fent_x(const fent& fe, const lambda_fn& fresh) {
  const auto& vs = fe.fent_vars;
  fform antes = fe.fent_ante;
  // The constant 1 joins the antecedents so that its multiplier can take up a non-negative
  // constant slack in the consequent.
  antes.push_back(fterm_of_exp(vs, cast::mk_iconst(1)));
  std::vector<var> lambdas;
  std::vector<fterm> ws;
  for (const auto& f : antes) {
    var l = fresh();
    lambdas.push_back(l);
    ws.push_back(weigh(vs, l, f));
  }
  fterm neg;
  for (const auto& t : fe.fent_cons)
    neg.push_back({cast::mk_bin_op(bin_op::Mul, cast::mk_iconst(-1), t.term_coe), t.term_tvar});
  fterm s = neg;
  // Folds from the last weighted antecedent back to the first onto the negated consequent;
  // requiring every coefficient to be 0 makes the consequent equal lambda_1 * ante_1 + ... +
  // lambda_n * ante_n + lambda_{n+1}, for instance c * x + d = l1 * x + l2 for antecedent x.
  for (size_t i = ws.size(); i-- > 0;) s = mk_add_fterm(ws[i], s);
  std::vector<pure_form> cs;
  for (const auto& t : s)
    cs.push_back(cast::mk_bin_rel(cast::bin_rel::Eq, t.term_coe, cast::mk_iconst(0)));
  for (const auto& l : lambdas)
    cs.push_back(cast::mk_bin_rel(cast::bin_rel::Ge, cast::mk_exp_var(l), cast::mk_iconst(0)));
  return {cs, lambdas};
}

constrs gen_farkas_constr_pfent_x(const pfent& pfe, const lambda_fn& fresh) {
  const auto& vs = pfe.pfent_vars;
  std::vector<var> lambdas;
  std::vector<fterm> ws;
  for (const auto& f : pfe.pfent_form) {
    var l = fresh();
    lambdas.push_back(l);
    ws.push_back(weigh(vs, l, f));
  }
  var l0 = fresh();
  // s starts as l0 times a term with no variable part; with l0 > 0 below, the weighted sum of the
  // forms must equal a negative constant, which no point with every form >= 0 can meet.
  fterm s{{cast::mk_exp_var(l0), {}}};
  for (const auto& w : ws) s = mk_add_fterm(w, s);
  std::vector<pure_form> cs;
  for (const auto& t : s)
    cs.push_back(cast::mk_bin_rel(cast::bin_rel::Eq, t.term_coe, cast::mk_iconst(0)));
  for (const auto& l : lambdas)
    cs.push_back(cast::mk_bin_rel(cast::bin_rel::Ge, cast::mk_exp_var(l), cast::mk_iconst(0)));
  cs.push_back(cast::mk_bin_rel(cast::bin_rel::Gt, cast::mk_exp_var(l0), cast::mk_iconst(0)));
  // l0 is appended after the other multipliers, so it is always the last one returned.
  lambdas.push_back(l0);
  return {cs, lambdas};
}

}  // namespace detail

std::vector<fent> mk_fent(const cast::program& prog, const cast::pure_entail& pent) {
  // Only mk_fent is traced; both builders normalize with norm_p, and both generators draw from the
  // shared multiplier counter.
  return debug::trace_1(
      "mk_fent", cast::pr_pent, [](const std::vector<fent>& r) { return lib::pr_list(pr_fent, r); },
      pent, [&] { return detail::mk_fent_x(prog, pent, norm_p); });
}

std::vector<pfent> mk_pfent(const cast::program& prog, const cast::pure_entail& pent) {
  return detail::mk_pfent_x(prog, pent, norm_p);
}

constrs gen_farkas_constr_fent(const fent& fe) {
  return detail::gen_farkas_constr_fent_x(fe, fresh_lambda_var);
}

constrs gen_farkas_constr_pfent(const pfent& pfe) {
  return detail::gen_farkas_constr_pfent_x(pfe, fresh_lambda_var);
}

}  // namespace farkas
