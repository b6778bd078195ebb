// The mk_ builders of the core language. Every subsystem builds core values
// through them; they return normal shapes:
// - linear terms normalised (terms by ascending variable name, one per name,
//   no zero coefficient) and arithmetic folded into one linear term;
// - conjunctions and disjunctions flattened, true and false absorbed;
// - comparisons and constants flipped by negation;
// - quantifiers only over variables that occur free in their body;
// - heap atom lists kept sorted (stably, duplicates kept) and merged, never a
//   new HStar.
// An optional position defaults to the empty position.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/cast/types.h"
#include "core/globals.h"

namespace cast {

// ---- expressions and linear terms ----------------------------------------

var mk_var(const std::string& name, const typ& t);
exp mk_null(const pos& p);
exp mk_exp_var(const var& v, const pos& p = globals::no_pos());
exp mk_iconst(int64_t n, const pos& p = globals::no_pos());
// The integer constant 0 at the empty position, one shared value.
const exp& exp_zero();

// Exact arithmetic on linear terms: a coefficient or constant outside int64_t
// throws checked::Overflow, never wraps.
lterm mk_add_lterm(const lterm& a, const lterm& b);
lterm sum(const lterm& a, const lterm& b);  // same as mk_add_lterm
lterm mk_mult_lterm(int64_t k, const lterm& lt);
lterm mk_subt_lterm(const lterm& a, const lterm& b);

// The linear part of an expression and the residue that is not linear (null,
// function applications, divisions, products of two non-constant factors,
// and sums or products whose linear part would leave int64_t, kept whole);
// an absent residue counts as 0. Traced as "convert_exp_to_lterm".
std::pair<lterm, std::optional<exp>> convert_exp_to_lterm(const exp& e);
std::pair<lterm, std::optional<exp>> convert_exp_to_lterm_x(const exp& e);
// Var for a single term with coefficient 1 and constant 0, else LTerm.
exp mk_lterm_exp(const lterm& lt, const pos& p = globals::no_pos());
// The normalised arithmetic operation. A division by the constant 0 is
// fatal, except while a zero_divisor_scope lives: then it throws
// globals::ZeroDivisor. An operation whose folding would leave int64_t is
// built as written, so the result always denotes the exact integer value.
// Traced as "mk_bin_op".
exp mk_bin_op(bin_op op, const exp& e1, const exp& e2, const pos& p = globals::no_pos());
exp mk_bin_op_x(bin_op op, const exp& e1, const exp& e2, const pos& p);
exp mk_func(func f, std::vector<exp> args, const pos& p = globals::no_pos());
exp mk_abs(const exp& e, const pos& p = globals::no_pos());
exp mk_abs_var(const var& v, const pos& p = globals::no_pos());

// A `/ 0` that the reader builds was written so in the input: an error,
// which ends the run. Once the commands run, a zero divisor comes from a
// command's own rewriting of well-formed input; the driver opens this scope
// around each command so that it ends the command, not the run. Scopes
// nest; the last one closed restores the setting before it.
class zero_divisor_scope {
 public:
  zero_divisor_scope();
  ~zero_divisor_scope();
  zero_divisor_scope(const zero_divisor_scope&) = delete;
  zero_divisor_scope& operator=(const zero_divisor_scope&) = delete;

 private:
  bool saved_;
};

// ---- pure formulas -----------------------------------------------------------

pure_form mk_true(const pos& p);
pure_form mk_false(const pos& p);
pure_form mk_bconst(bool b, const pos& p = globals::no_pos());
// With norm on, Gt and Ge become Lt and Le with the operands swapped.
pure_form mk_bin_rel(bin_rel rel, const exp& e1, const exp& e2, const pos& p = globals::no_pos(),
                     bool norm = true);
pure_form mk_rel_lt(const exp& e1, const exp& e2, const pos& p = globals::no_pos(),
                    bool norm = true);
pure_form mk_rel_le(const exp& e1, const exp& e2, const pos& p = globals::no_pos(),
                    bool norm = true);
pure_form mk_rel_gt(const exp& e1, const exp& e2, const pos& p = globals::no_pos(),
                    bool norm = true);
pure_form mk_rel_ge(const exp& e1, const exp& e2, const pos& p = globals::no_pos(),
                    bool norm = true);
pure_form mk_rel_eq(const exp& e1, const exp& e2, const pos& p = globals::no_pos(),
                    bool norm = true);
pure_form mk_rel_ne(const exp& e1, const exp& e2, const pos& p = globals::no_pos(),
                    bool norm = true);
pure_form mk_eq_exp(const exp& e1, const exp& e2, const pos& p = globals::no_pos());
pure_form mk_neq_exp(const exp& e1, const exp& e2, const pos& p = globals::no_pos());
pure_form mk_eq_var(const var& x, const var& y, const pos& p = globals::no_pos());
pure_form mk_neq_var(const var& x, const var& y, const pos& p = globals::no_pos());
pure_form mk_neq_var_exp(const var& x, const exp& e, const pos& p = globals::no_pos());
pure_form mk_eq_null(const exp& e, const pos& p = globals::no_pos());
pure_form mk_neq_null(const exp& e, const pos& p = globals::no_pos());
pure_form mk_eq_null_var(const var& v, const pos& p = globals::no_pos());
pure_form mk_neq_null_var(const var& v, const pos& p = globals::no_pos());
pure_form mk_eq_iconst(const exp& e, int64_t n, const pos& p = globals::no_pos());
pure_form mk_neq_iconst(const exp& e, int64_t n, const pos& p = globals::no_pos());
pure_form mk_eq_iconst_var(const var& v, int64_t n, const pos& p = globals::no_pos());
pure_form mk_neq_iconst_var(const var& v, int64_t n, const pos& p = globals::no_pos());
rform mk_rform(const std::string& name, std::vector<exp> args, const pos& p = globals::no_pos());
pure_form mk_prel(const rform& rf);
// Flips constants and comparisons; anything else gets a PNeg node.
pure_form mk_pneg(const pure_form& pf, const pos& p = globals::no_pos());
// Traced as "mk_pconj" / "mk_pdisj". The first member is taken as it is (or
// by its members when it has the same connective); the others are flattened
// with the constants absorbed.
pure_form mk_pconj(const std::vector<pure_form>& pfs, const pos& p = globals::no_pos());
pure_form mk_pconj_x(const std::vector<pure_form>& pfs, const pos& p);
pure_form mk_pdisj(const std::vector<pure_form>& pfs, const pos& p = globals::no_pos());
pure_form mk_pdisj_x(const std::vector<pure_form>& pfs, const pos& p);
pure_form mk_pconj_rfs(const std::vector<rform>& rfs);
std::vector<pure_form> combine_pfs_pf(std::vector<pure_form> pfs, const pure_form& pf);
pure_form mk_pimpl(const pure_form& p1, const pure_form& p2, const pos& p = globals::no_pos());
// Bind only the variables free in the body; nested quantifiers of the same
// kind merge into one node at the inner position.
pure_form mk_pexists(const std::vector<var>& vs, const pure_form& pf,
                     const pos& p = globals::no_pos());
pure_form mk_pforall(const std::vector<var>& vs, const pure_form& pf,
                     const pos& p = globals::no_pos());
// The first group ends outermost.
pure_form mk_qform_pf(const std::vector<qvar>& qvs, const pure_form& pf);

// ---- heap atoms, heap formulas and formulas ------------------------------------

data_form mk_data_form(const exp& root, const std::string& name, std::vector<exp> args,
                       const pos& p = globals::no_pos());
view_form mk_view_form(const std::string& name, std::vector<exp> args,
                       const pos& p = globals::no_pos());
heap_atom mk_hdata(const exp& root, const std::string& name, std::vector<exp> args,
                   const pos& p = globals::no_pos());
heap_atom mk_hview(const std::string& name, std::vector<exp> args,
                   const pos& p = globals::no_pos());
heap_atom mk_hatom_df(const data_form& df);
heap_atom mk_hatom_vf(const view_form& vf);
heap_form mk_hemp(const pos& p);
// Both lists sorted stably (compare_df, compare_vf).
heap_form mk_hform(std::vector<data_form> dfs, std::vector<view_form> vfs,
                   const pos& p = globals::no_pos());
heap_form mk_hform_df(const data_form& df);
heap_form mk_hform_vf(const view_form& vf);
heap_form mk_hform_ha(const heap_atom& ha);
heap_form mk_hform_has(const std::vector<heap_atom>& has);
heap_form mk_hstar_dfs(std::vector<data_form> dfs);
heap_form mk_hstar_vfs(std::vector<view_form> vfs);
heap_form mk_hstar_hatoms(const std::vector<heap_atom>& has);
// Separating conjunction: sorted lists merged; a magic wand can only be
// starred with the empty heap.
heap_form mk_hstar(const heap_form& h1, const heap_form& h2, const pos& p = globals::no_pos());
heap_form mk_hstar_hfs(const std::vector<heap_form>& hfs);
heap_form mk_hwand(const heap_form& h1, const heap_form& h2, const pos& p = globals::no_pos());
// Starring into a formula goes under its quantifiers without renaming them.
formula mk_hstar_f_hf(const formula& f, const heap_form& hf);
formula mk_hstar_hf_f(const heap_form& hf, const formula& f);
formula mk_hstar_f_df(const formula& f, const data_form& df);
formula mk_hstar_f_vf(const formula& f, const view_form& vf);
formula mk_hstar_f_pf(const formula& f, const pure_form& pf);
formula mk_hstar_pf_f(const pure_form& pf, const formula& f);
formula mk_hstar_f_f(const formula& f1, const formula& f2);
formula mk_hstar_fs(const std::vector<formula>& fs);
formula mk_fbase(const heap_form& hf, const pure_form& pf, const pos& p = globals::no_pos());
formula mk_fheap(const heap_form& hf, const pos& p = globals::no_pos());
formula mk_fpure(const pure_form& pf, const pos& p = globals::no_pos());
formula mk_ftrue(const pos& p);
formula mk_ffalse(const pos& p);
// Variables that the heap does not mention are quantified in the pure part.
formula mk_fexists(const std::vector<var>& vs, const formula& f, const pos& p = globals::no_pos());
formula mk_fforall(const std::vector<var>& vs, const formula& f, const pos& p = globals::no_pos());
formula mk_fexists_all(const formula& f);
qvar mk_qexists(std::vector<var> vs);
qvar mk_qforall(std::vector<var> vs);
// The first group ends outermost.
formula mk_qform(const std::vector<qvar>& qvs, const formula& f);

// ---- definitions, entailments, lemmas and programs -------------------------

// Draws a fresh entailment identifier.
entailment mk_entailment(const formula& lhs, const formula& rhs,
                         globals::proof_mode mode = globals::proof_mode::ProveEntail,
                         const pos& p = globals::no_pos());
// Draws a fresh identifier from the same counter as mk_entailment.
pure_entail mk_pure_entail(const pure_form& lhs, const pure_form& rhs,
                           const pos& p = globals::no_pos());
lemma mk_lemma(const std::string& name, const formula& lhs, const formula& rhs, bool inferred,
               lemma_origin origin);
lemma mk_lemma_ent(const std::string& name, const entailment& ent, bool inferred,
                   lemma_origin origin);
lemma_template mk_lemma_template(const formula& lhs, const formula& rhs, globals::lemma_typ kind);
counter_lemma mk_counter_lemma(int64_t n, globals::mvl status, const formula& lhs,
                               const formula& rhs);
rel_defn mk_rel_defn(const std::string& name, std::vector<var> params, rel_body body,
                     const pos& p = globals::no_pos());
rel_defn mk_rel_defn_unknown(const std::string& name, std::vector<var> params,
                             const pos& p = globals::no_pos());
data_defn mk_data_defn(const std::string& name, std::vector<std::pair<typ, std::string>> fields,
                       const pos& p);
const view_inv& mk_view_invariant();
view_defn mk_view_defn(const std::string& name, std::vector<var> params,
                       std::vector<view_defn_case> cases, const pos& p);
program mk_program(const std::string& name);
std::pair<command, result> mk_unknown_unit_test();

}  // namespace cast
