// The fixed-template relation-inference engine: a short fixed list of
// template kinds, each tried on the program it was given; the first kind
// with a feasible model answers. Shares the polynomial algebra with the
// incremental engine and numbers its multipliers "lambda_" n on a counter of
// its own that is never reset.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "infer/farkas_constr.h"
#include "infer/farkas_model.h"
#include "infer/farkas_poly.h"
#include "infer/template.h"

namespace farkasfix {

using cast::program;
using cast::pure_entail;
using cast::pure_form;
using cast::rel_defn;
using farkas::constrs;
using farkas::fent;
using farkas::fform;
using farkas::fterm;
using farkas::model;
using farkas::pfent;
using farkas::search_answer;
using farkas::solver_fn;
using farkas::templ_answer;
using farkas::term;
using farkas::tvar;
using farkas::UnexpectedOp;
using globals::var;

using farkas::compare_same_degree;
using farkas::compare_term_var;
using farkas::degree_of_term_var;
using farkas::extract_vars;
using farkas::fterm_of_exp;
using farkas::fterm_of_pf;
using farkas::gen_templ;
using farkas::mk_add_fterm;
using farkas::mk_mul_fterm;
using farkas::mk_mul_term;
using farkas::mk_mul_term_var;
using farkas::mk_term;
using farkas::norm_bin_rel_ineq;
using farkas::norm_p_eq;
using farkas::norm_p_ineq;
using farkas::norm_p_neq;
using farkas::normalize_ptr;
using farkas::pr_fent;
using farkas::pr_fform;
using farkas::pr_fterm;
using farkas::pr_inf;
using farkas::pr_pfent;
using farkas::pr_term;
using farkas::pr_tvar;
using farkas::product;
using farkas::remove_term_zero;
using farkas::sum;
using farkas::term_of_int;
using farkas::term_of_var;

// An inline variable, so every translation unit that includes this header shares one counter; it
// starts at 0 and is declared here for the lambda index and variable functions below.
inline int64_t lambda_counter = 0;

std::string pr_ents(const std::vector<pure_entail>& pents);  // bullet "  #"
std::string pr_rels(const std::vector<rel_defn>& rds);

pure_form norm_p_null(const pure_form& pf);  // not traced here
pure_form norm_p(const pure_form& pf);
pure_entail norm_pent(const pure_entail& pent);

int64_t fresh_lambda_index();
var fresh_lambda_var();
// Returns a vector, so one entailment may turn into none, one or several Farkas entailments;
// mk_pfent does the same for the pointer form.
std::vector<fent> mk_fent(const program& prog, const pure_entail& pent);
std::vector<pfent> mk_pfent(const program& prog, const pure_entail& pent);
// Each entailment gets its own constraint set; the arithmetic and pointer forms each have a
// separate generator.
constrs gen_farkas_constr_fent(const fent& fe);
constrs gen_farkas_constr_pfent(const pfent& pfe);

// A model is checked against one relation definition here, and against a whole list together with
// the entailments in is_feasible_model.
bool is_feasible_rel_defn(const rel_defn& rd, const farkas::model& m);
bool is_feasible_model(const std::vector<rel_defn>& rds, const std::vector<pure_entail>& pents,
                       const farkas::model& m);
// No handler: exceptions reach the caller. At most
// farkas::model_search_limit models are asked for; past that (MvlUnkn, []).
search_answer find_feasible_model(const solver_fn& solver, const program& prog,
                                  const std::vector<pure_entail>& pents, const pure_form& c);
// Arithmetic and pointer kinds have separate solvers with the same arguments; both give a
// templ_answer for the kind k and the relations listed in names.
templ_answer solve_pentails_templ(const template_::tk& k, const program& prog,
                                  const std::vector<std::string>& names,
                                  const std::vector<pure_entail>& pents);
templ_answer solve_pentails_ptr_templ(const template_::tk& k, const program& prog,
                                      const std::vector<std::string>& names,
                                      const std::vector<pure_entail>& pents);
// The flag picks the pointer or arithmetic reading of the model m; the result is the list of
// relation definitions built from that model.
std::vector<rel_defn> sst_model_rels(bool pointer, const program& prog,
                                     const std::vector<pure_entail>& pents, const farkas::model& m);

using continuation = std::function<std::vector<rel_defn>()>;

// names is optional, so an absent list and an empty list are different inputs; strong is passed on
// as a plain flag.
std::vector<rel_defn> solve_pentails_precise(const program& prog,
                                             const std::optional<std::vector<std::string>>& names,
                                             bool strong, const std::vector<pure_entail>& pents);
// kont takes no arguments and yields relation definitions by itself, so the caller decides what is
// computed when this kind gives no answer.
std::vector<rel_defn> solve_pentails_ptr(const template_::tk& k, const program& prog,
                                         const std::vector<std::string>& names,
                                         const std::vector<pure_entail>& pents,
                                         const continuation& kont);
std::vector<rel_defn> solve_pentails_arith(const template_::tk& k, const program& prog,
                                           const std::vector<std::string>& names,
                                           const std::vector<pure_entail>& pents,
                                           const continuation& kont);
// Only the weak variant takes a number n; the strong variant has none.
std::vector<rel_defn> solve_pentails_arith_weak(const program& prog, int64_t n,
                                                const std::vector<std::string>& names,
                                                const std::vector<pure_entail>& pents);
std::vector<rel_defn> solve_pentails_arith_strong(const program& prog,
                                                  const std::vector<std::string>& names,
                                                  const std::vector<pure_entail>& pents);

}  // namespace farkasfix
