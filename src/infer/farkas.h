// The incremental relation-inference engine: template iterations chained by
// their outcome. Weak inference stops at the first template that works and
// otherwise grows conjunctions of inequalities; strong inference keeps
// conjoining further independent equalities and falls back to inequalities.
#pragma once

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "infer/farkas_constr.h"
#include "infer/farkas_model.h"
#include "infer/farkas_poly.h"
#include "infer/template.h"

namespace farkas {

// (program after the iteration, definitions produced, model)
using iter_result = std::tuple<program, std::vector<rel_defn>, model>;

// One definition per relation name. Without names, the template relations
// the entailments use.
std::vector<rel_defn> solve_pentails_precise(const program& prog,
                                             const std::optional<std::vector<std::string>>& names,
                                             bool strong, const std::vector<pure_entail>& pents);
std::vector<rel_defn> solve_pentails_incr(const program& prog,
                                          const std::vector<std::string>& names, bool strong,
                                          const std::vector<pure_entail>& pents);
iter_result solve_pentails_incr_one_conj(const template_::tk& k, const program& prog,
                                         const std::vector<std::string>& names,
                                         const std::vector<pure_form>& extra,
                                         const std::vector<pure_entail>& pents);
pure_form mk_distinct_constr(const model& m);
program normalize_dummy_rdefn(const program& prog);

}  // namespace farkas
