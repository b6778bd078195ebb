// Lemma synthesis: templates built from the sides of a goal, the pure
// constraints that make a template valid, inference per template under a
// time limit, the "inferlemma" command and synthesis when a search is stuck.
//
//   lemma/templates.cpp    the convert, combine and split template builders
//   lemma/constraints.cpp  unknown relations added to a template and inferred
//   lemma/synthesize.cpp   one template, the kind procedures, the command
//   lemma/need.cpp         whether a stuck goal wants a lemma, ranking, clusters
//
// synthesize_lemmas is declared with the driver's entry points. The search
// calls the need tests and synthesis by need, and synthesis runs searches of
// its own: the two include each other's headers.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/cast/types.h"
#include "core/globals.h"
#include "proof/types.h"
#include "prover/search/search.h"

namespace prover {

// ---- templates (templates.cpp) ----------------------------------------------------------

// `all` (the permissive flag) lifts the origin and shared-variable filters of
// combine and split; convert ignores it.
std::vector<cast::lemma_template> create_lemma_template_convert(const prover_state& ps,
                                                                const cast::formula& lhs,
                                                                const cast::formula& rhs,
                                                                bool all = false);
std::vector<cast::lemma_template> create_lemma_template_combine(const prover_state& ps,
                                                                const cast::formula& lhs,
                                                                const cast::formula& rhs,
                                                                bool all = false);
std::vector<cast::lemma_template> create_lemma_template_split(const prover_state& ps,
                                                              const cast::formula& lhs,
                                                              const cast::formula& rhs,
                                                              bool all = false);
bool need_infer(const cast::view_defn& d, const cast::view_defn& e);
bool check_same_name(const cast::heap_atom& a, const cast::heap_atom& b);

// ---- need (need.cpp) ----------------------------------------------------------------------

bool need_infer_lemma(prover_state& ps, const goal& g, const rules_t& rules);
// Asked by the search: whether a goal wants a lemma before any rule is
// tried, whether it can never want one, and the lemmas inferred for a goal
// whose rules are stuck.
bool need_infer_lemma_early(prover_state& ps, const goal& g);
bool noneed_infer_lemma(const cast::program& prog, const goal& g, bool without_inductive_vars);
std::vector<cast::lemma> infer_lemma_by_need(prover_state& ps, const goal& g, const rules_t& rules);
std::vector<cast::lemma_template> choose_lemma_template_important(
    const prover_state& ps, const goal& g, const std::vector<cast::lemma_template>& tmpls);
// 1: t1 is preferred, -1: t2 is, 0: neither. Not an ordering: sort it only
// with the list library's merge sort.
int compare_lemma_template(const cast::program& prog, const goal& g,
                           const cast::lemma_template& t1, const cast::lemma_template& t2);

// ---- constraint inference (constraints.cpp) ------------------------------------------------

// (InferLhs or InferRhs, constraint kind)
using lemma_action = std::pair<globals::proof_mode, globals::constr_typ>;

// The inferences run their searches in the given context (a new one when
// none is given), under its deadlines.
using context_ptr = std::shared_ptr<proof::search_context>;
std::vector<cast::lemma> infer_lemma_constr_basic(globals::constr_typ c, const cast::program& prog,
                                                  const cast::formula& lhs,
                                                  const cast::formula& rhs,
                                                  const context_ptr& ctx = nullptr);
std::vector<cast::lemma> infer_lemma_constr_lhs(globals::constr_typ c, const cast::program& prog,
                                                const cast::formula& lhs, const cast::formula& rhs,
                                                const context_ptr& ctx = nullptr);
std::vector<cast::lemma> infer_lemma_constr_rhs(globals::constr_typ c, const cast::program& prog,
                                                const cast::formula& lhs, const cast::formula& rhs,
                                                const context_ptr& ctx = nullptr);
std::vector<cast::lemma> infer_lemma_constr(globals::proof_mode mode, globals::constr_typ c,
                                            const cast::program& prog, const cast::formula& lhs,
                                            const cast::formula& rhs,
                                            const context_ptr& ctx = nullptr);
std::vector<cast::lemma> infer_lemma_constr_actions(const cast::program& prog,
                                                    const cast::lemma& lm,
                                                    const std::vector<lemma_action>& actions,
                                                    const context_ptr& ctx = nullptr);

// ---- per template and the command (synthesize.cpp) -------------------------------------------

// synthesize_lemmas: prover/prover.h.
std::vector<cast::lemma> infer_lemma_convert(prover_state& ps, const cast::formula& lhs,
                                             const cast::formula& rhs);
std::vector<cast::lemma> infer_lemma_split(prover_state& ps, const cast::formula& lhs,
                                           const cast::formula& rhs);
std::vector<cast::lemma> infer_lemma_combine(prover_state& ps, const cast::formula& lhs,
                                             const cast::formula& rhs);
std::vector<cast::lemma> infer_one_lemma_template(prover_state& ps, const goal& g,
                                                  const cast::lemma_template& t);
std::vector<cast::lemma> infer_one_lemma_convert(prover_state& ps, const cast::formula& lhs,
                                                 const cast::formula& rhs);
std::vector<cast::lemma> infer_one_lemma_combine(prover_state& ps, const cast::formula& lhs,
                                                 const cast::formula& rhs);
std::vector<cast::lemma> infer_one_lemma_split(prover_state& ps, const cast::formula& lhs,
                                               const cast::formula& rhs);

// Whether a deadline of the context has passed (that of the template whose
// inference runs, or one of the check's); the kind procedures ask before
// each step and give up with what they have.
bool lemma_deadline_passed(const std::shared_ptr<proof::search_context>& ctx);

}  // namespace prover
