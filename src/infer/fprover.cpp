/*
 * Sends relation-inference queries to the Z3 binary and adds side conditions on the unknown
 * template coefficients before a model is asked for. An arithmetic query requires each conjunct to
 * keep at least one non-zero parameter coefficient and no two conjuncts of a relation to be
 * proportional. For EqArithT it first tries the stricter rule that every parameter coefficient is
 * non-zero. Pointer queries limit the coefficients to a few small shapes. Every model that comes
 * back as sure-sat is filled out so that unconstrained coefficients read as 0.
 */
#include "infer/fprover.h"

#include "core/cast/cast.h"
#include "core/debug.h"
#include "infer/farkas_model.h"
#include "pure/z3bin.h"

namespace fprover {

using globals::var;

// The prover kind is unnamed and never read, so the same three z3bin calls come back whatever kind
// is passed; the lambdas capture nothing.
std::tuple<sat_fn, model_fn, imply_fn> choose_z3(puretp::prover_kind) {
  return {[](const pure_form& f) { return z3bin::check_sat(f); },
          [](const std::vector<pure_form>& fs, const std::vector<var>& vs) {
            return z3bin::check_sat_and_get_model(fs, vs);
          },
          [](const pure_form& a, const pure_form& b) { return z3bin::check_imply(a, b); }};
}

namespace {

std::pair<mvl, model> get_model(const std::vector<pure_form>& fs, const std::vector<var>& vs) {
  // Builds the whole triple on each call but uses only the model function, element 1.
  auto solver = choose_z3(puretp::prover);
  return std::get<1>(solver)(fs, vs);
}

std::vector<exp> var_exps(const std::vector<var>& vs) {
  std::vector<exp> r;
  for (const auto& v : vs) r.push_back(cast::mk_exp_var(v));
  return r;
}

// The solver leaves out coefficients that no assertion constrains; such a
// coefficient may take any value, and 0 is the one that keeps it out of the
// inferred body.
std::pair<mvl, model> with_missing_coes_zero(std::pair<mvl, model> r, const std::vector<var>& vs) {
  // Only a sure-sat answer is filled out; false or undecided answers pass through with whatever
  // model they carry.
  if (r.first != mvl::MvlTrue) return r;
  r.second = farkas::detail::complete_model(r.second, vs);
  return r;
}

// Trace output shows the model only, not the mvl answer.
std::string pr_model_part(const std::pair<mvl, model>& r) {
  return cast::pr_model(r.second);
}

}  // namespace

// Left-nested: (e0, e1, e2) becomes (e0 + e1) + e2; an empty list gives the constant 0.
exp mk_sum_of_exp(const std::vector<exp>& es) {
  if (es.empty()) return cast::mk_iconst(0);
  exp sum = es.front();
  for (size_t i = 1; i < es.size(); ++i) sum = cast::mk_bin_op(cast::bin_op::Add, sum, es[i]);
  return sum;
}

// Sum of |e_i|; for an empty list this is 0, so a "> 0" test on it cannot hold.
exp mk_sum_of_abs(const std::vector<exp>& es) {
  std::vector<exp> abs;
  for (const auto& e : es) abs.push_back(cast::mk_func(cast::func::Abs, {e}));
  return mk_sum_of_exp(abs);
}

pure_form mk_diff_cond(const std::vector<var>& xs, const std::vector<var>& ys) {
  if (xs.size() != ys.size()) throw globals::InvalidArgument("List.combine");
  if (xs.size() < 2) return cast::mk_true(globals::no_pos());
  exp x1 = cast::mk_exp_var(xs[0]);
  exp y1 = cast::mk_exp_var(ys[0]);
  std::vector<pure_form> eqs;
  for (size_t k = 1; k < xs.size(); ++k) {
    exp l = cast::mk_bin_op(cast::bin_op::Mul, x1, cast::mk_exp_var(ys[k]));
    exp r = cast::mk_bin_op(cast::bin_op::Mul, y1, cast::mk_exp_var(xs[k]));
    eqs.push_back(cast::mk_eq_exp(l, r));
  }
  return cast::mk_pneg(cast::mk_pconj(eqs));
}

std::pair<mvl, model> check_sat_and_get_opt_model(const template_::tk& k,
                                                  const std::vector<unk_coes_rel>& rels,
                                                  const pure_form& f) {
  return debug::trace_1("check_sat_and_get_opt_model", cast::pr_pf, pr_model_part, f, [&] {
    // The coefficient order is all parameter coefficients first, then all base coefficients; the
    // same vs is passed to both solver calls and to model completion.
    std::vector<var> params, bases;
    for (const auto& u : rels) {
      auto p = template_::get_unk_param_coes(u);
      params.insert(params.end(), p.begin(), p.end());
    }
    for (const auto& u : rels) {
      auto b = template_::get_unk_base_coes(u);
      bases.insert(bases.end(), b.begin(), b.end());
    }
    std::vector<var> vs = params;
    vs.insert(vs.end(), bases.begin(), bases.end());
    // For EqArithT, first try the strict form in which every parameter coefficient has |p| > 0.
    // This attempt is kept when its model is non-empty, whatever the mvl says. Otherwise it falls
    // through to the weaker conditions below.
    if (k.tag == template_::tk_tag::EqArithT) {
      std::vector<pure_form> fs{f};
      for (const auto& p : params)
        fs.push_back(cast::mk_rel_gt(cast::mk_abs_var(p), cast::mk_iconst(0)));
      auto r = get_model(fs, vs);
      if (!r.second.empty()) return with_missing_coes_zero(r, vs);
    }
    // The weaker form needs at least one non-zero parameter coefficient in each conjunct, so no
    // conjunct is trivially true.
    std::vector<pure_form> fs{f};
    for (const auto& u : rels)
      for (const auto& c : u.conjs)
        fs.push_back(cast::mk_rel_gt(mk_sum_of_abs(var_exps(c.param_coes)), cast::mk_iconst(0)));
    // Wrapping the function in std::function lets mk_conj_constrs deduce T as std::vector<var>.
    std::function<pure_form(const std::vector<var>&, const std::vector<var>&)> diff = mk_diff_cond;
    for (const auto& u : rels) {
      std::vector<std::vector<var>> vecs;
      for (const auto& c : u.conjs) {
        // Each conjunct's full vector is its parameter coefficients followed by its base
        // coefficients. Pairs are compared within one relation only, and a relation with a single
        // conjunct adds nothing.
        std::vector<var> v = c.param_coes;
        v.insert(v.end(), c.base_coes.begin(), c.base_coes.end());
        vecs.push_back(std::move(v));
      }
      auto cs = mk_conj_constrs(diff, vecs);
      fs.insert(fs.end(), cs.begin(), cs.end());
    }
    return with_missing_coes_zero(get_model(fs, vs), vs);
  });
}

// Each coefficient lies in [-1, 1], the sum of their absolute values lies in [1, 2], and their sum
// lies in [0, 1]. If the absolute sum is 1, that one non-zero coefficient must be 1. If it is 2,
// the plain sum must be 0, so one coefficient is 1 and another is -1, as in x - y.
std::vector<pure_form> gen_ptr_unk_coe_constr(const template_::tk& k, const unk_coes_rel& rel) {
  std::vector<exp> cs = var_exps(template_::get_unk_param_coes(rel));
  std::vector<var> bs = template_::get_unk_base_coes(rel);
  // Any base coefficient is pinned to 0 for EqPtrT and to -1 for every other kind.
  exp kc = cast::mk_iconst(k.tag == template_::tk_tag::EqPtrT ? 0 : -1);
  exp sum_abs = mk_sum_of_abs(cs);
  exp sum = mk_sum_of_exp(cs);
  std::vector<pure_form> r;
  r.push_back(cast::mk_bin_rel(cast::bin_rel::Ge, sum_abs, cast::mk_iconst(1)));
  r.push_back(cast::mk_bin_rel(cast::bin_rel::Le, sum_abs, cast::mk_iconst(2)));
  r.push_back(cast::mk_bin_rel(cast::bin_rel::Le, cast::mk_iconst(0), sum));
  r.push_back(cast::mk_bin_rel(cast::bin_rel::Le, sum, cast::mk_iconst(1)));
  for (const auto& c : cs) {
    r.push_back(cast::mk_bin_rel(cast::bin_rel::Le, cast::mk_iconst(-1), c));
    r.push_back(cast::mk_bin_rel(cast::bin_rel::Le, c, cast::mk_iconst(1)));
  }
  for (const auto& b : bs) r.push_back(cast::mk_eq_exp(cast::mk_exp_var(b), kc));
  return r;
}

std::pair<mvl, model> check_sat_and_get_ptr_model(const template_::tk& k,
                                                  const std::vector<unk_coes_rel>& rels,
                                                  const pure_form& f) {
  return debug::trace_1("check_sat_and_get_ptr_model", cast::pr_pf, pr_model_part, f, [&] {
    std::vector<pure_form> fs{f};
    std::vector<var> vs;
    for (const auto& u : rels) {
      auto e = gen_ptr_unk_coe_constr(k, u);
      fs.insert(fs.end(), e.begin(), e.end());
      auto a = template_::get_all_unk_coes(u);
      vs.insert(vs.end(), a.begin(), a.end());
    }
    // A coefficient listed by more than one relation is asked for only once.
    std::vector<var> coes = cast::dedup_vs(vs);
    return with_missing_coes_zero(get_model(fs, coes), coes);
  });
}

// Goes through puretp, not choose_z3.
mvl check_sat(const pure_form& f) {
  return puretp::check_sat(f);
}

}  // namespace fprover
