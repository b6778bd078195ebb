// One template iteration of relation inference: install a template, build
// the Farkas constraints of the entailments, search the solver for a model
// of the unknown coefficients that keeps the relations and premises
// feasible, and substitute the model into the template.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/cast/types.h"
#include "infer/farkas_constr.h"
#include "infer/template.h"
#include "pure/z3m.h"

namespace farkas {

using cast::program;
using cast::pure_entail;
using cast::rel_defn;
using globals::mvl;
using model = z3m::model;
using search_answer = std::pair<mvl, model>;
using templ_answer = std::tuple<mvl, model, program>;
using solver_fn = std::function<search_answer(const pure_form&)>;

// Models one search may ask the solver for before it gives up (MvlUnkn, []).
// The searches that have no bound of their own (the pointer search here, both
// searches of the fixed-template engine) would otherwise ask for ever when
// the solver keeps finding models that the entailments reject. Generous: a
// search that succeeds almost always does so within a handful of models.
inline int64_t model_search_limit = 64;

bool is_feasible_rel_defn(const rel_defn& rd, const model& m);
bool is_feasible_model(const program& prog, const std::vector<pure_entail>& pents, const model& m);
// Every failure of the search (globals::SystemError other than a fatal
// error) becomes (MvlUnkn, []) and is counted as absorbed; so does running
// past `model_search_limit` models.
search_answer find_feasible_model(const solver_fn& solver, const program& prog,
                                  const std::vector<pure_entail>& pents, const pure_form& c);
search_answer find_feasible_model_full(int64_t count, const template_::tk& k,
                                       const std::vector<cast::unk_coes_rel>& unks,
                                       const program& prog, const std::vector<pure_entail>& pents,
                                       const pure_form& c);
program gen_templ(const template_::tk& k, const program& prog,
                  const std::vector<std::string>& names);
templ_answer solve_pentails_templ(const template_::tk& k, const program& prog,
                                  const std::vector<std::string>& names,
                                  const std::vector<pure_form>& extra,
                                  const std::vector<pure_entail>& pents);
templ_answer solve_pentails_ptr_templ(const template_::tk& k, const program& prog,
                                      const std::vector<std::string>& names,
                                      const std::vector<pure_form>& extra,
                                      const std::vector<pure_entail>& pents);
pure_form normalize_ptr(const pure_form& f);
std::vector<var> extract_vars(const exp& e);
std::vector<rel_defn> sst_model_rels(bool pointer, const program& prog,
                                     const std::vector<pure_entail>& pents, const model& m);

namespace detail {
// Satisfied by the coefficient vectors not proportional to m.
pure_form block_model(const model& m);
// The safe point of a model search, before each query: throws lib::Timeout
// when a time limit has struck and interrupt::Interrupted on a stop signal.
void search_checkpoint();
// The model with every listed coefficient that it lacks set to 0 (the
// solver leaves out what no assertion constrains), sorted like the solver's
// models, by decreasing name.
model complete_model(const model& m, const std::vector<var>& coes);
std::vector<rel_defn> sst_model_rels_x(bool pointer, bool filter, const program& prog,
                                       const std::vector<pure_entail>& pents, const model& m);
bool is_feasible_rel_defn_x(const rel_defn& rd, const model& m, bool fix);
bool is_feasible_model_x(const std::vector<rel_defn>& rds, const std::vector<pure_entail>& pents,
                         const model& m);
}  // namespace detail

}  // namespace farkas
