// The pure prover front: satisfiability, implication, consistency, unique
// models, equivalence and pure entailments of heap-free formulas, answered by
// the solver connection and remembered in two answer caches.
//
// The caches are keyed on an unambiguous structural rendering of the
// formulas: the default printed text drops parentheses ((x+y)*z and x+y*z
// print alike) and prints an empty conjunction and an empty disjunction both
// as nothing, so it cannot tell every two different formulas apart.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/cast/types.h"
#include "core/globals.h"
#include "core/lib_cache.h"
#include "pure/z3m.h"

namespace puretp {

using cast::program;
using cast::pure_form;
using globals::constr_typ;
using globals::mvl;
using globals::var;

enum class prover_kind : uint8_t { Omega, Z3lib, Z3bin };

// ---- state (the driver resets the caches, the counters and z3_time) ----------

inline prover_kind prover = prover_kind::Z3bin;
inline double z3_time = 0.1;  // seconds spent in satisfiability queries
// Each answer cache holds at most this many bytes of keys (with a small
// charge per entry), the oldest answers evicted first.
constexpr size_t kCacheBytes = size_t{24} << 20;
lib::bounded_cache<mvl>& sat_cache();
lib::bounded_cache<mvl>& imply_cache();
inline int64_t sat_cache_hit = 0;
inline int64_t sat_check_count = 0;
inline int64_t imply_cache_hit = 0;
inline int64_t imply_check_count = 0;

// The cache key of a formula: distinct for structurally different formulas.
std::string cache_key(const pure_form& pf);
// The same with every variable's type: distinct also for formulas that differ
// only in the types of same-named variables.
std::string cache_key_typed(const pure_form& pf);
// The typed keys of a formula and of an expression, appended to `out`.
void append_cache_key_typed(const pure_form& pf, std::string& out);
void append_cache_key_typed(const cast::exp& e, std::string& out);

// ---- kinds ------------------------------------------------------------------------

// "oc", "z3lib", "z3bin"; any other text leaves the kind unchanged.
void set_prover(const std::string& s);
std::string pr_prover(prover_kind k);
void stop_all_provers();
void restart_prover();

// ---- queries -------------------------------------------------------------------------
// `prog`, when given, lets the simplification unfold its relation definitions.

mvl check_sat_core(const pure_form& f);
mvl check_sat(const pure_form& f, const program* prog = nullptr);
std::pair<mvl, z3m::model> check_sat_get_model(const pure_form& f, const std::vector<var>& vs,
                                               const program* prog = nullptr);
bool has_unique_model(const pure_form& f, const std::vector<var>& vs,
                      const program* prog = nullptr);
bool has_unique_model_all_vars(const pure_form& f, const program* prog = nullptr);
bool has_unique_model_one_var(const pure_form& f, const program* prog = nullptr);
bool unsat_or_has_unique_model(const pure_form& f, const std::vector<var>& vs,
                               const program* prog = nullptr,
                               constr_typ constr = constr_typ::CstAll);
bool unsat_or_has_unique_model_all_vars(const pure_form& f, const program* prog = nullptr,
                                        constr_typ constr = constr_typ::CstAll);
bool unsat_or_has_unique_model_one_var(const pure_form& f, const program* prog = nullptr,
                                       constr_typ constr = constr_typ::CstAll);
mvl check_consistency(const pure_form& f, const pure_form& g);
mvl check_imply_core(const pure_form& lhs, const pure_form& rhs);
mvl check_imply(const pure_form& lhs, const pure_form& rhs, const program* prog = nullptr,
                bool simplify = false);
// Only the left conjuncts tied to the right side's variables are asked.
mvl check_imply_slice_lhs(const pure_form& lhs, const pure_form& rhs);
bool check_equiv(const pure_form& a, const pure_form& b);
mvl check_pure_entail(const cast::pure_entail& e, const program* prog = nullptr,
                      bool simplify = true);
mvl check_pure_entails(const std::vector<cast::pure_entail>& es, const program* prog = nullptr,
                       bool simplify = true);

// Empties both caches and zeroes the four counters (not z3_time).
void reset_cache();
// Per command: the caches, the counters and z3_time. `append_stats` adds
// their lines of the "-dd" statistics.
void reset_stats();
void append_stats(std::vector<std::string>& lines);

}  // namespace puretp
