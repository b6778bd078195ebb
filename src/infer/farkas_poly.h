// Polynomials with symbolic coefficients, and the road from pure formulas to
// them: every comparison rewritten into atoms e >= 0 over the integers, and
// such atoms turned into polynomials over the entailment's variables.
//
// Both inference engines share these; `farkasfix` re-exports them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/cast/types.h"
#include "core/globals.h"

namespace farkas {

using cast::exp;
using cast::pure_form;
using globals::var;

// Factors sorted by variable name, one per name, exponents >= 1.
using tvar = std::vector<std::pair<var, int64_t>>;

struct term {
  exp term_coe;
  tvar term_tvar;
};
using fterm = std::vector<term>;   // canonical order, see compare_term_var
using fform = std::vector<fterm>;  // conjunction of p >= 0

// An equality or disequality reaching the inequality rewriter.
struct UnexpectedOp {};

// ---- builders ------------------------------------------------------------------

term mk_term(const exp& coe, const tvar& tv);
term term_of_int(int64_t n);
term term_of_var(const std::vector<var>& vs, const var& v);
int64_t degree_of_term_var(const tvar& tv);
fterm remove_term_zero(const fterm& p);

// ---- order and algebra -------------------------------------------------------------

int64_t compare_same_degree(const tvar& a, const tvar& b);
int64_t compare_term_var(const tvar& a, const tvar& b);  // traced
tvar product(const tvar& a, const tvar& b);
tvar mk_mul_term_var(const tvar& a, const tvar& b);
fterm sum(const fterm& p1, const fterm& p2);
fterm mk_add_fterm(const fterm& p1, const fterm& p2);  // traced
term mk_mul_term(const term& t1, const term& t2);
fterm mk_mul_fterm(const fterm& p1, const fterm& p2);

// ---- printers ------------------------------------------------------------------------

std::string pr_tvar(const tvar& tv);
std::string pr_term(const term& t);
std::string pr_fterm(const fterm& p);
std::string pr_fform(const fform& f);
std::string pr_ents(const std::vector<cast::pure_entail>& pents);
std::string pr_rels(const std::vector<cast::rel_defn>& rds);
std::string pr_inf(bool strong);
namespace detail {
std::string pr_ents_bullet(const std::vector<cast::pure_entail>& pents, const std::string& bullet);
std::string pr_rels_bullet(const std::vector<cast::rel_defn>& rds, const std::string& bullet);
pure_form norm_p_null_x(const pure_form& pf);
}  // namespace detail

// ---- conversion ------------------------------------------------------------------------

// Failures (globals::Failure) on null, functions and divisions.
fterm fterm_of_exp(const std::vector<var>& vs, const exp& e);
// Failures on anything but true, false, e >= 0 and conjunctions of them.
fform fterm_of_pf(const std::vector<var>& vs, const pure_form& pf);

// ---- normalisation into atoms e >= 0 ----------------------------------------------------

pure_form norm_bin_rel_ineq(cast::bin_rel op, const exp& e1, const exp& e2,
                            const globals::pos& p = globals::no_pos());
pure_form norm_p_null(const pure_form& pf);
pure_form norm_p_eq(const pure_form& pf);
pure_form norm_p_neq(const pure_form& pf);
pure_form norm_p_ineq(const pure_form& pf);
pure_form norm_p(const pure_form& pf);
cast::pure_entail norm_pent(const cast::pure_entail& pent);

}  // namespace farkas
