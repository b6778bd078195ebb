// Normalisation of core formulas: the rewriting passes (quantifier pushing
// and merging, redundancy, tautologies and the arithmetic normal form,
// substitutions from equalities, negation and relation unfolding, emp
// removal, integer equality elimination), the fixed pipelines that chain
// them, the normal forms used by relation inference, the encodings of heap
// formulas into pure facts, currification and the variable closure.
//
// Passes come in twins: `_pf` for a pure formula, `_hf` for a heap formula,
// no suffix for a formula. No pass changes its argument. Unless said
// otherwise, a rebuilt node keeps its own position.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/cast/types.h"
#include "core/cast/vars.h"
#include "core/globals.h"

namespace normalize {

using cast::entailment;
using cast::exp;
using cast::formula;
using cast::heap_atom;
using cast::heap_form;
using cast::program;
using cast::pure_form;
using cast::rel_defn;
using cast::vars;
using cast::view_defn;
using cast::view_form;
using globals::constr_typ;
using globals::var;

// ---- quantifier pushing and unshadowing ----------------------------------

pure_form push_qvars_inward_pf(const pure_form& pf);
formula push_qvars_inward(const formula& f);
// (new bound variables: fresh copies of those in use, then the others;
//  renaming of each bound variable in use to its copy)
std::pair<vars, cast::renaming> create_unshadowing_renaming(const vars& qvs, const vars& used);
pure_form rename_shadowing_var_pf(const vars& used, const pure_form& pf);
formula rename_shadowing_var(const vars& used, const formula& f);
entailment rename_shadowing_var_ent(const entailment& ent);
view_defn rename_shadowing_var_vdefn(const view_defn& vd);

// ---- redundancy, tautologies and arithmetic ---------------------------------

pure_form simplify_redundant_pf(const pure_form& pf);
// Atoms only (constants and comparisons); anything else is fatal.
bool check_patom_tauto(const pure_form& pf);
bool check_patom_contra(const pure_form& pf);
pure_form simplify_tauto_contra_pf(const pure_form& pf);
formula simplify_tauto_contra(const formula& f);
exp simplify_arith_exp(const exp& e);
pure_form simplify_arith_pf(const pure_form& pf);
formula simplify_arith(const formula& f);
heap_form simplify_arith_hf(const heap_form& hf);

// ---- substitutions from equalities --------------------------------------------

cast::subst collect_substs_from_equal_pf(const pure_form& pf);
cast::subst collect_substs_from_equal(const formula& f);
cast::subst collect_substs_var_var_from_equal(const formula& f);
// The left side's equalities substituted into both sides until none is left.
std::pair<formula, formula> simplify_equal_lhs_rhs(const formula& lhs, const formula& rhs);
std::pair<pure_form, pure_form> simplify_equal_lhs_rhs_pf(const pure_form& lhs,
                                                          const pure_form& rhs);

// ---- quantifier elimination ------------------------------------------------------

pure_form combine_qvars_pf(const pure_form& pf);
formula combine_qvars(const formula& f);
pure_form simplify_exists_var_by_equal_pf(const pure_form& pf);
formula simplify_exists_var_by_equal(const formula& f);
pure_form simplify_unused_quantifiers_pf(const pure_form& pf);
pure_form simplify_quantifiers_pf(const pure_form& pf);
formula remove_all_heap_exists_vars(const formula& f);
pure_form remove_all_exists_vars_pf(const pure_form& pf);
formula remove_all_exists_vars(const formula& f);
pure_form remove_all_qvars_pf(const pure_form& pf);
formula remove_all_qvars(const formula& f);
formula remove_heap_exists_vars(const formula& f, const vars& vs);
pure_form remove_rform_exists_vars_pf(const pure_form& pf);

// ---- negation, relation unfolding, emp removal -------------------------------------

pure_form push_negation_inward_pf(const pure_form& pf);
formula push_negation_inward(const formula& f);
pure_form unfold_relation_pf(const std::vector<rel_defn>& rels, const pure_form& pf);
formula unfold_relation(const std::vector<rel_defn>& rels, const formula& f);
heap_form simplify_emp_hf(const heap_form& hf);
formula simplify_emp(const formula& f);

// ---- integer equality elimination ----------------------------------------------------

pure_form simplify_equality_pf(const pure_form& pf);
formula simplify_equality(const formula& f);

// ---- pipelines ------------------------------------------------------------------------

// Statistics cells (seconds); nothing adds to them.
extern double time_simplify_all;
extern double time_simplify_all_pf;
// Zeroes the cells; `append_stats` adds their lines of the "-dd" statistics.
void reset_stats();
void append_stats(std::vector<std::string>& lines);

pure_form simplify_all_pf(const pure_form& pf, const program* prog = nullptr,
                          bool skip_equality = false);
std::vector<pure_form> simplify_all_pfs(const std::vector<pure_form>& pfs,
                                        bool skip_equality = false);
formula simplify_all(const formula& f, const program* prog = nullptr, bool skip_equality = false);
std::pair<pure_form, pure_form> simplify_all_lhs_rhs_pf(const pure_form& lhs, const pure_form& rhs,
                                                        const program* prog = nullptr,
                                                        bool skip_equality = false);
std::pair<formula, formula> simplify_all_lhs_rhs(const program& prog, const formula& lhs,
                                                 const formula& rhs, bool skip_equality = false);
entailment simplify_all_ent(const program& prog, const entailment& ent, bool skip_equality = false);

// ---- normal forms -----------------------------------------------------------------------

pure_form transform_ne(const pure_form& pf);
pure_form flatten_conj(const pure_form& pf);
pure_form flatten_disj(const pure_form& pf);
pure_form transform_cnf(const pure_form& pf);
pure_form transform_dnf(const pure_form& pf);
// The distribution steps alone, on formulas already prepared for them.
pure_form convert_cnf(const pure_form& pf);
pure_form convert_dnf(const pure_form& pf);
pure_form filter_constr_pf(const std::function<bool(const pure_form&)>& keep, const pure_form& pf);
pure_form filter_constr_typ(const pure_form& pf, constr_typ constr = constr_typ::CstAll);

// ---- encodings of heap formulas ---------------------------------------------------------

std::vector<cast::alloc_exp> get_alloc_exps(const program& prog, const heap_atom& ha);
pure_form encode_view_inv_vf(const std::vector<view_defn>& vds, const view_form& vf,
                             constr_typ constr = constr_typ::CstAll);
pure_form encode_hatoms(const program& prog, const std::vector<heap_atom>& has,
                        constr_typ constr = constr_typ::CstAll, bool simplify = true);
pure_form encode_hformula(const program& prog, const heap_form& hf,
                          constr_typ constr = constr_typ::CstAll);
pure_form encode_formula(const program& prog, const formula& f,
                         constr_typ constr = constr_typ::CstAll);
pure_form encode_formula_hconsumed(const program& prog, const formula& f,
                                   const std::vector<heap_atom>& consumed,
                                   constr_typ constr = constr_typ::CstAll);
// What a left side's heap and pure part imply, with the pairwise
// distinctness of its allocated addresses left unbuilt until asked for. That
// part grows with the square of the atoms, but a question about a few
// variables needs only the pairs among them (for_sat_with); a long left side
// would otherwise make every goal of its proof quadratic.
class lhs_encoding {
 public:
  lhs_encoding() = default;
  // As encode_formula.
  static lhs_encoding plain(const program& prog, const formula& f,
                            constr_typ constr = constr_typ::CstAll);
  // The encoding `plain(prog, f)` would make again, if this is one: made by
  // plain from that very formula and program, sliceable (so that nothing
  // was taken from a cache), drawing no fresh name on the way, and outside
  // tracing (which shows every encoding made). Goals that share a left side
  // then share its encoding.
  bool is_plain_of(const program& prog, const formula& f) const;
  bool empty() const { return s_ == nullptr; }

  struct state;
  // A handle that does not keep its encoding alive. The last few encodings
  // plain made stay alive, so that goals following one another share one
  // without every goal of a long proof holding its own.
  class recent {
   public:
    recent() = default;
    explicit recent(const lhs_encoding& e) : s_(e.s_) {}
    // The encoding, or an empty one when it has been let go.
    lhs_encoding get() const;

   private:
    std::weak_ptr<state> s_;
  };
  // As encode_formula_hconsumed.
  static lhs_encoding with_consumed(const program& prog, const formula& f,
                                    const std::vector<heap_atom>& consumed,
                                    constr_typ constr = constr_typ::CstAll);
  // As encode_hatoms.
  static lhs_encoding of_atoms(const program& prog, const std::vector<heap_atom>& has,
                               constr_typ constr = constr_typ::CstAll);
  // The whole encoding, built on first use and kept. The parts that draw
  // fresh names (simplifying a quantifier or a relation's definition) are
  // built at once, so that names drawn later stay what they were.
  const pure_form& whole() const;
  // A formula that together with the others is satisfiable exactly when the
  // whole encoding together with them is: it leaves out the pairs with an
  // address that nothing else mentions, since such an address can always be
  // given a value of its own (every sort of a query is Int). The whole
  // encoding when nothing can be left out.
  pure_form for_sat_with(const std::vector<pure_form>& others) const;

 private:
  std::shared_ptr<state> s_;
};

pure_form encode_view_inv_f(const std::vector<view_defn>& vds, const formula& f,
                            constr_typ constr = constr_typ::CstAll);
pure_form encode_view_inv_hf(const std::vector<view_defn>& vds, const heap_form& hf,
                             constr_typ constr = constr_typ::CstAll);

// ---- inference encodings, currification, variable closure ----------------------------------

pure_form encode_infer_rhs(const program& prog, const formula& f,
                           constr_typ constr = constr_typ::CstAll);
pure_form encode_infer_lhs(const std::vector<view_defn>& vds, const formula& f,
                           const std::vector<heap_atom>& consumed,
                           constr_typ constr = constr_typ::CstAll);
// (the expression or its fresh replacement, the equalities old = new)
std::pair<exp, std::vector<pure_form>> currify_exp(const exp& e,
                                                   constr_typ constr = constr_typ::CstAll);
exp fresh_exp(const globals::typ& t);
// (rewritten formula, conjunction of the equalities of the replaced nulls)
std::pair<pure_form, pure_form> currify_prel_null_ptr(const pure_form& pf);
std::pair<cast::data_form, pure_form> currify_df(const cast::data_form& df,
                                                 constr_typ constr = constr_typ::CstAll);
std::pair<view_form, pure_form> currify_vf(const view_form& vf,
                                           constr_typ constr = constr_typ::CstAll);
formula currify_f(const formula& f, constr_typ constr = constr_typ::CstAll);
formula currify_lhs(const formula& f);
vars collect_closure_vars_pf(const vars& vs, const pure_form& pf);
vars collect_closure_vars(const vars& vs, const formula& f);

}  // namespace normalize
