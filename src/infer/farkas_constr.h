// Farkas entailments: a pure entailment whose relations carry templates is
// turned into polynomial entailments, and each of those into constraints over
// the unknown coefficients and fresh non-negative multipliers.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/cast/types.h"
#include "infer/farkas_poly.h"

namespace farkas {

// ante_1 >= 0 /\ ... /\ ante_n >= 0  implies  cons >= 0.
struct fent {
  int64_t fent_id;
  std::vector<var> fent_vars;
  std::vector<cast::unk_coes_rel> fent_unk_coes;
  fform fent_ante;
  fterm fent_cons;
  globals::pos fent_pos;
};

// form_1 >= 0 /\ ... /\ form_n >= 0 is unsatisfiable.
struct pfent {
  int64_t pfent_id;
  std::vector<var> pfent_vars;
  std::vector<cast::unk_coes_rel> pfent_unk_coes;
  fform pfent_form;
  globals::pos pfent_pos;
};

// (constraints, multipliers in creation order)
using constrs = std::pair<std::vector<pure_form>, std::vector<var>>;

// Multipliers "lmd_" n, numbered by globals::names().lambdas.
int64_t fresh_lambda_index();
var fresh_lambda_var();

std::vector<fent> mk_fent(const cast::program& prog, const cast::pure_entail& pent);  // traced
std::vector<pfent> mk_pfent(const cast::program& prog, const cast::pure_entail& pent);
constrs gen_farkas_constr_fent(const fent& fe);
constrs gen_farkas_constr_pfent(const pfent& pfe);
std::string pr_fent(const fent& fe);
std::string pr_pfent(const pfent& pfe);

namespace detail {
using lambda_fn = std::function<var()>;
using norm_fn = std::function<pure_form(const pure_form&)>;
std::vector<fent> mk_fent_x(const cast::program& prog, const cast::pure_entail& pent,
                            const norm_fn& norm);
std::vector<pfent> mk_pfent_x(const cast::program& prog, const cast::pure_entail& pent,
                              const norm_fn& norm);
constrs gen_farkas_constr_fent_x(const fent& fe, const lambda_fn& fresh);
constrs gen_farkas_constr_pfent_x(const pfent& pfe, const lambda_fn& fresh);
}  // namespace detail

}  // namespace farkas
