// The solver front of relation inference: model queries over the unknown
// template coefficients with the conditions that rule out trivial and
// redundant templates.
#pragma once

#include <functional>
#include <tuple>
#include <utility>
#include <vector>

#include "core/cast/builders.h"
#include "core/cast/types.h"
#include "infer/template.h"
#include "pure/puretp.h"
#include "pure/z3m.h"

namespace fprover {

using cast::exp;
using cast::pure_form;
using cast::unk_coes_rel;
using globals::mvl;
using model = z3m::model;

using sat_fn = std::function<mvl(const pure_form&)>;
using model_fn = std::function<std::pair<mvl, model>(const std::vector<pure_form>&,
                                                     const std::vector<globals::var>&)>;
using imply_fn = std::function<mvl(const pure_form&, const pure_form&)>;

// Every kind is served by the solver process.
std::tuple<sat_fn, model_fn, imply_fn> choose_z3(puretp::prover_kind k);

exp mk_sum_of_exp(const std::vector<exp>& es);
exp mk_sum_of_abs(const std::vector<exp>& es);
// [f e_i e_{i+1} /\ ... /\ f e_i e_n] for i = 1 .. n-1.
template <class T>
std::vector<pure_form> mk_conj_constrs(const std::function<pure_form(const T&, const T&)>& f,
                                       const std::vector<T>& es) {
  std::vector<pure_form> r;
  for (size_t i = 0; i + 1 < es.size(); ++i) {
    std::vector<pure_form> row;
    for (size_t j = i + 1; j < es.size(); ++j) row.push_back(f(es[i], es[j]));
    r.push_back(cast::mk_pconj(row));
  }
  return r;
}
// The two coefficient vectors are not proportional. Vectors of different
// lengths raise globals::InvalidArgument.
pure_form mk_diff_cond(const std::vector<globals::var>& xs, const std::vector<globals::var>& ys);

std::pair<mvl, model> check_sat_and_get_opt_model(const template_::tk& k,
                                                  const std::vector<unk_coes_rel>& rels,
                                                  const pure_form& f);
std::vector<pure_form> gen_ptr_unk_coe_constr(const template_::tk& k, const unk_coes_rel& rel);
std::pair<mvl, model> check_sat_and_get_ptr_model(const template_::tk& k,
                                                  const std::vector<unk_coes_rel>& rels,
                                                  const pure_form& f);
mvl check_sat(const pure_form& f);

}  // namespace fprover
