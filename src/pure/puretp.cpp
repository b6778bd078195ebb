/*
 * Answers satisfiability, implication, consistency and unique-model questions about pure formulas
 * by sending them to the z3bin solver connection, optionally simplifying them first against a
 * program's relation definitions. Satisfiability and implication answers are kept in two bounded
 * caches keyed on a length-prefixed prefix rendering of the formulas. An answer is stored only
 * when the solver's failed-query counter did not move during the query. The unique-model checks
 * build on check_sat_get_model plus a second satisfiability query that excludes the found model.
 * Timing and cache counters live in globals that reset_stats clears per command.
 */
#include "pure/puretp.h"

#include "core/cast/cast.h"
#include "core/debug.h"
#include "core/lib_print.h"
#include "core/lib_time.h"
#include "core/visit.h"
#include "pure/normalize.h"
#include "pure/z3bin.h"

namespace puretp {

using namespace cast;

// Function-local statics, so each cache is built on first use whatever the order of static
// initialisation; both share the same byte bound.
lib::bounded_cache<mvl>& sat_cache() {
  static lib::bounded_cache<mvl> t(kCacheBytes);
  return t;
}

lib::bounded_cache<mvl>& imply_cache() {
  static lib::bounded_cache<mvl> t(kCacheBytes);
  return t;
}

// ---- cache keys ---------------------------------------------------------------------
// A prefix rendering in which every name is preceded by its length, so no two
// different trees give the same text. Types are left out: the solver sees
// every variable as an integer.

static void key_name(const std::string& s, std::string& out) {
  // The length prefix keeps names with separator characters apart: "ab" renders as "2:ab", so a
  // name cannot run into the text that follows it.
  out += std::to_string(s.size());
  out += ':';
  out += s;
}

// A variable by name, and with its type when the key must tell apart
// same-named variables of different types.
static void key_var(const var& v, bool typed, std::string& out) {
  key_name(v.name, out);
  if (typed) key_name(globals::pr_typ(v.type), out);
}

static void key_exp(const exp& e, bool typed, std::string& out) {
  std::visit(
      [&](const auto& n) {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, NullConst>) {
          out += 'N';
        } else if constexpr (std::is_same_v<N, Var>) {
          out += 'V';
          key_var(n.v, typed, out);
        } else if constexpr (std::is_same_v<N, IConst>) {
          // The trailing ';' closes the number, so adjacent constants 1 and 23 give "I1;I23;"
          // rather than running together as digits.
          out += 'I' + std::to_string(n.value) + ';';
        } else if constexpr (std::is_same_v<N, LTerm>) {
          // A linear term renders each coefficient and variable, then its constant: 2*x + 3 with
          // no types gives "L[2*1:x]3;".
          out += "L[";
          for (const auto& t : n.lt.terms) {
            out += std::to_string(t.coef) + '*';
            key_var(t.v, typed, out);
          }
          out += ']' + std::to_string(n.lt.constant) + ';';
        } else if constexpr (std::is_same_v<N, Func>) {
          out += 'F' + std::to_string(static_cast<int>(n.fn)) + '(';
          for (const auto& a : n.args) key_exp(a, typed, out);
          out += ')';
        } else {
          // The static_assert makes this branch compile only while BinOp is the one remaining
          // alternative, so a new expression kind must be given its own key branch.
          static_assert(lib::is_one_of<N, BinOp>);
          out += 'B' + std::to_string(static_cast<int>(n.op)) + '(';
          key_exp(n.lhs, typed, out);
          key_exp(n.rhs, typed, out);
          out += ')';
        }
      },
      e->v);
}

static void key_vars(const std::vector<var>& vs, bool typed, std::string& out) {
  out += '[';
  for (const auto& v : vs) key_var(v, typed, out);
  out += ']';
}

static void key_pf(const pure_form& pf, bool typed, std::string& out) {
  std::visit(
      [&](const auto& n) {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, BConst>) {
          out += n.value ? 'T' : 'F';
        } else if constexpr (std::is_same_v<N, BinRel>) {
          out += 'R' + std::to_string(static_cast<int>(n.rel)) + '(';
          key_exp(n.lhs, typed, out);
          key_exp(n.rhs, typed, out);
          out += ')';
        } else if constexpr (std::is_same_v<N, PRel>) {
          out += 'P';
          key_name(n.rf.name, out);
          out += '(';
          for (const auto& a : n.rf.args) key_exp(a, typed, out);
          out += ')';
        } else if constexpr (std::is_same_v<N, PNeg>) {
          out += "!(";
          key_pf(n.body, typed, out);
          out += ')';
        } else if constexpr (std::is_same_v<N, PConj> || std::is_same_v<N, PDisj>) {
          out += std::is_same_v<N, PConj> ? "&(" : "|(";
          for (const auto& m : n.members) key_pf(m, typed, out);
          out += ')';
        } else {
          static_assert(lib::is_one_of<N, PForall, PExists>);
          out += std::is_same_v<N, PForall> ? 'A' : 'E';
          // Quantified variables go into the key, so forall x. P and forall y. P get different
          // keys even where they mean the same.
          key_vars(n.vars, typed, out);
          out += '(';
          key_pf(n.body, typed, out);
          out += ')';
        }
      },
      pf->v);
}

std::string cache_key(const pure_form& pf) {
  std::string out;
  // The untyped key is the one both caches use, since the solver treats every variable as an
  // integer and types cannot change its answer.
  key_pf(pf, false, out);
  return out;
}

std::string cache_key_typed(const pure_form& pf) {
  std::string out;
  key_pf(pf, true, out);
  return out;
}

void append_cache_key_typed(const pure_form& pf, std::string& out) {
  key_pf(pf, true, out);
}

void append_cache_key_typed(const exp& e, std::string& out) {
  key_exp(e, true, out);
}

// ---- kinds --------------------------------------------------------------------------------

void set_prover(const std::string& s) {
  // Any other text leaves the current kind in place.
  if (s == "oc")
    prover = prover_kind::Omega;
  else if (s == "z3lib")
    prover = prover_kind::Z3lib;
  else if (s == "z3bin")
    prover = prover_kind::Z3bin;
}

std::string pr_prover(prover_kind k) {
  switch (k) {
    case prover_kind::Omega:
      return "Omega";
    case prover_kind::Z3lib:
      return "Z3lib";
    case prover_kind::Z3bin:
      return "Z3bin";
  }
  return "";
}

void stop_all_provers() {
  // Only the binary solver keeps a process, so the other kinds have nothing to stop or restart.
  if (prover == prover_kind::Z3bin) z3bin::stop_prover();
}

void restart_prover() {
  if (prover == prover_kind::Z3bin) z3bin::restart_prover();
}

[[noreturn]] static void unsupported() {
  // Callers reach this only when the kind is Omega, so the message names that kind.
  globals::error("check_sat_core: unsupported prover: " + pr_prover(prover_kind::Omega));
}

// ---- satisfiability ----------------------------------------------------------------------------

static std::string pr_m(mvl m) {
  return globals::pr_mvl(m);
}
static std::string ppf(const pure_form& pf) {
  return pr_pf(pf);
}

mvl check_sat_core(const pure_form& f) {
  // Every kind other than Omega, Z3lib included, is answered through the z3bin connection.
  if (prover == prover_kind::Omega) unsupported();
  double start = lib::get_time();
  mvl r = z3bin::check_sat(f);
  z3_time += lib::get_time() - start;
  return r;
}

mvl check_sat(const pure_form& f0, const program* prog) {
  return debug::trace_1("check_sat", ppf, pr_m, f0, [&]() -> mvl {
    // Simplification happens before the key is built, so formulas that simplify alike share one
    // cache entry.
    pure_form f = prog ? normalize::simplify_all_pf(f0, prog) : f0;
    if (!globals::puretp_cache) return check_sat_core(f);
    ++sat_check_count;
    std::string key = cache_key(f);
    auto it = sat_cache().find(key);
    if (it != sat_cache().end()) {
      ++sat_cache_hit;
      return it->second;
    }
    // The failure counter is read before and after the query; a change means this answer came from
    // a failed exchange and must not be cached, so a later identical query asks the solver again.
    const int64_t failed_before = z3bin::failed_queries();
    mvl r = check_sat_core(f);
    // A query the solver failed on says nothing about the formula: asked
    // again, it gets a new chance.
    if (z3bin::failed_queries() == failed_before) sat_cache().emplace(std::move(key), r);
    return r;
  });
}

std::pair<mvl, z3m::model> check_sat_get_model(const pure_form& f0, const std::vector<var>& vs,
                                               const program* prog) {
  auto pr_res = [](const std::pair<mvl, z3m::model>& r) {
    return "(" + globals::pr_mvl(r.first) + ", " + z3bin::pr_model(r.second) + ")";
  };
  return debug::trace_2("check_sat_get_model", ppf, pr_vs, pr_res, f0, vs,
                        [&]() -> std::pair<mvl, z3m::model> {
                          if (prover == prover_kind::Omega) unsupported();
                          pure_form f = prog ? normalize::simplify_all_pf(f0, prog) : f0;
                          double start = lib::get_time();
                          std::pair<mvl, z3m::model> r;
                          // With variables the model query goes straight to the solver and
                          // bypasses the cache; with none, only the status is needed, so the
                          // cached check_sat answers.
                          if (!vs.empty())
                            r = z3bin::check_sat_and_get_model({f}, vs);
                          else
                            r = {check_sat(f, prog), {}};
                          z3_time += lib::get_time() - start;
                          return r;
                        });
}

// Whether f with the model excluded is unsatisfiable. A model that leaves
// out a variable asked for excludes nothing about it (with no pair at all
// the exclusion would be false, and every formula unique): not unique.
static bool model_is_unique(const pure_form& f, const std::vector<var>& vs,
                            const z3m::model& model) {
  for (const auto& v : vs) {
    bool found = false;
    // Matching is by name only, so a model pair of a same-named variable of another type counts as
    // found.
    for (const auto& p : model) found = found || p.first.name == v.name;
    if (!found) return false;
  }
  std::vector<pure_form> ds;
  // The model is excluded as a disjunction of one disequality per pair: for the model x=1, y=2 it
  // is x!=1 | y!=2, and the model is unique exactly when f with it is unsatisfiable.
  for (const auto& [v, e] : model) ds.push_back(mk_neq_var_exp(v, e));
  pure_form d = mk_pdisj(ds);
  return check_sat(mk_pconj({f, d})) == mvl::MvlFalse;
}

bool has_unique_model(const pure_form& f0, const std::vector<var>& vs, const program* prog) {
  return debug::trace_2("has_unique_model", ppf, pr_vs, lib::pr_bool, f0, vs, [&] {
    pure_form f = prog ? normalize::simplify_all_pf(f0, prog) : f0;
    auto [m, model] = check_sat_get_model(f, vs);
    // Unsat and unknown both give false: there is no model whose uniqueness could be checked.
    if (m != mvl::MvlTrue) return false;
    return model_is_unique(f, vs, model);
  });
}

bool has_unique_model_all_vars(const pure_form& f, const program* prog) {
  return has_unique_model(f, fv_pf(f), prog);
}

bool has_unique_model_one_var(const pure_form& f, const program* prog) {
  for (const auto& v : fv_pf(f))
    if (has_unique_model(f, {v}, prog)) return true;
  return false;
}

bool unsat_or_has_unique_model(const pure_form& f0, const std::vector<var>& vs0,
                               const program* prog, constr_typ constr) {
  return debug::trace_2("unsat_or_has_unique_model", ppf, pr_vs, lib::pr_bool, f0, vs0, [&] {
    std::vector<var> vs;
    // Only variables whose type passes the constraint are checked; for [x:int, p:ptr] a constraint
    // admitting only ints leaves [x].
    for (const auto& v : vs0)
      if (globals::check_typ_constr(constr, v.type)) vs.push_back(v);
    pure_form f = prog ? normalize::simplify_all_pf(f0, prog) : f0;
    const int64_t failed_before = z3bin::failed_queries();
    auto [m, model] = check_sat_get_model(f, vs);
    // The solver's own "unknown" counts as the answer asked for; a query it
    // failed on (it died, hung or flooded) proves nothing.
    if (m == mvl::MvlUnkn && z3bin::failed_queries() != failed_before) return false;
    if (m == mvl::MvlFalse || m == mvl::MvlUnkn) return true;
    // With no variables left after filtering, a satisfiable formula cannot be shown unique.
    if (vs.empty()) return false;
    return model_is_unique(f, vs, model);
  });
}

bool unsat_or_has_unique_model_all_vars(const pure_form& f, const program* prog,
                                        constr_typ constr) {
  return unsat_or_has_unique_model(f, fv_pf(f), prog, constr);
}

bool unsat_or_has_unique_model_one_var(const pure_form& f, const program* prog, constr_typ constr) {
  for (const auto& v : fv_pf(f))
    if (unsat_or_has_unique_model(f, {v}, prog, constr)) return true;
  return false;
}

// ---- consistency and implication --------------------------------------------------------------

mvl check_consistency(const pure_form& f, const pure_form& g) {
  return debug::trace_2("check_consistency", ppf, ppf, pr_m, f, g, [&] {
    // Each side keeps only its conjuncts that share a variable with the other side, all other
    // conjuncts, variable-free ones included, are left out. For f = x>0 & y=1 and g = x<0 & z=2
    // only x is shared, so x>0 & x<0 is asked and the answer is MvlFalse.
    const vars shared = intersect_vs(fv_pf(f), fv_pf(g));
    auto tied = [&](const pure_form& p) {
      std::vector<pure_form> kept;
      for (const auto& c : collect_pure_conjuncts_pf(p))
        if (intersected_vs(fv_pf(c), shared)) kept.push_back(c);
      return mk_pconj(kept);
    };
    pure_form a = tied(f);
    pure_form b = tied(g);
    return check_sat(mk_pconj({a, b}));
  });
}

mvl check_imply_core(const pure_form& lhs, const pure_form& rhs) {
  if (prover == prover_kind::Omega) unsupported();
  return z3bin::check_imply(lhs, rhs);
}

mvl check_imply(const pure_form& lhs0, const pure_form& rhs0, const program* prog, bool simplify) {
  return debug::trace_2("check_imply", ppf, ppf, pr_m, lhs0, rhs0, [&]() -> mvl {
    pure_form lhs = lhs0, rhs = rhs0;
    // simplify defaults to false here, while the pure-entailment entry points default it to true.
    if (simplify) std::tie(lhs, rhs) = normalize::simplify_all_lhs_rhs_pf(lhs0, rhs0, prog);
    if (!globals::puretp_cache) return check_imply_core(lhs, rhs);
    ++imply_check_count;
    // "|-" cannot occur inside a key, so the pair is unambiguous too.
    std::string key = cache_key(lhs) + " |- " + cache_key(rhs);
    auto it = imply_cache().find(key);
    if (it != imply_cache().end()) {
      ++imply_cache_hit;
      return it->second;
    }
    const int64_t failed_before = z3bin::failed_queries();
    mvl r = check_imply_core(lhs, rhs);
    if (z3bin::failed_queries() == failed_before) imply_cache().emplace(std::move(key), r);
    return r;
  });
}

mvl check_imply_slice_lhs(const pure_form& lhs, const pure_form& rhs) {
  return debug::trace_2("check_imply_slice_lhs", ppf, ppf, pr_m, lhs, rhs, [&] {
    // The left side is sliced to the conjuncts reachable from the right side's variables through
    // the closure; variable-free conjuncts such as false are always kept, since they can decide
    // the implication alone.
    const vars closure = normalize::collect_closure_vars_pf(fv_pf(rhs), lhs);
    std::vector<pure_form> kept;
    for (const auto& c : collect_pure_conjuncts_pf(lhs)) {
      vars cv = fv_pf(c);
      if (cv.empty() || intersected_vs(cv, closure)) kept.push_back(c);
    }
    // No program is passed, so the sliced query is not simplified and goes through the implication
    // cache.
    return check_imply(mk_pconj(kept), rhs);
  });
}

bool check_equiv(const pure_form& a, const pure_form& b) {
  // The reverse implication is asked only when the forward one is MvlTrue.
  return check_imply(a, b) == mvl::MvlTrue && check_imply(b, a) == mvl::MvlTrue;
}

mvl check_pure_entail(const pure_entail& e, const program* prog, bool simplify) {
  return debug::trace_1("check_pure_entail", pr_pent, pr_m, e,
                        [&] { return check_imply(e.pent_lhs, e.pent_rhs, prog, simplify); });
}

mvl check_pure_entails(const std::vector<pure_entail>& es, const program* prog, bool simplify) {
  return debug::trace_1("check_pure_entails", pr_pents, pr_m, es, [&] {
    std::vector<mvl> rs;
    // Every entailment is checked, even after one has already given MvlFalse, so each answer also
    // fills the caches.
    for (const auto& e : es) rs.push_back(check_pure_entail(e, prog, simplify));
    bool all_true = true, some_false = false;
    for (mvl r : rs) {
      all_true = all_true && r == mvl::MvlTrue;
      some_false = some_false || r == mvl::MvlFalse;
    }
    // True needs every answer true, and an empty list is true; otherwise any false wins over
    // unknown, so [True, Unkn, False] gives MvlFalse and [True, Unkn] gives MvlUnkn.
    if (all_true) return mvl::MvlTrue;
    if (some_false) return mvl::MvlFalse;
    return mvl::MvlUnkn;
  });
}

void reset_cache() {
  // Clearing the caches drops every stored answer, so the next queries of the command all reach
  // the solver.
  sat_cache().clear();
  sat_cache_hit = 0;
  sat_check_count = 0;
  imply_cache().clear();
  imply_cache_hit = 0;
  imply_check_count = 0;
}

void reset_stats() {
  // The solver time is cleared here and not in reset_cache, so clearing the caches alone keeps the
  // time spent so far.
  z3_time = 0.0;
  reset_cache();
}

void append_stats(std::vector<std::string>& lines) {
  // The hit counts are printed next to their check counts, so the share of answers served from
  // each cache can be read off directly.
  lines.push_back("   - Z3 time: " + lib::pr_float(z3_time) + " s");
  lines.push_back("   - Z3 sat check count: " + lib::pr_int(sat_check_count));
  lines.push_back("   - Z3 sat cache hit: " + lib::pr_int(sat_cache_hit));
  lines.push_back("   - Z3 imply check count: " + lib::pr_int(imply_check_count));
  lines.push_back("   - Z3 imply cache hit: " + lib::pr_int(imply_cache_hit));
}

}  // namespace puretp
