// Relation inference: the entry of the "inferrels" command and of the
// predicate invariants, and the solving of the constraints that an
// entailment inference collects.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/cast/cast.h"
#include "core/debug.h"
#include "core/lib.h"
#include "infer/absorbed.h"
#include "infer/farkas.h"
#include "infer/farkasfix.h"
#include "infer/readings.h"
#include "infer/template.h"
#include "proof/lemma_names.h"
#include "proof/print.h"
#include "proof/query_rules.h"
#include "proof/theorems.h"
#include "prover/relation/relation.h"
#include "pure/normalize.h"
#include "pure/puretp.h"

namespace prover {

using cast::program;
using cast::pure_entail;
using cast::pure_form;
using cast::rel_defn;
using cast::rform;
using globals::proof_mode;
using globals::var;

namespace {

cast::infer_solver solver_farkas() {
  return cast::infer_solver{cast::Farkas{}};
}
cast::infer_solver solver_iprover() {
  return cast::infer_solver{cast::Iprover{}};
}
cast::infer_solver solver_decompose(const cast::infer_solver& from) {
  return cast::infer_solver{cast::Decompose{std::make_shared<const cast::infer_solver>(from)}};
}

bool is_const_bool(const pure_form& pf, bool value) {
  const auto* b = cast::as<cast::BConst>(pf);
  return b != nullptr && b->value == value;
}

const pure_form* known_body(const rel_defn& rd) {
  if (const auto* k = std::get_if<cast::RelKnown>(&rd.rel_body)) return &k->pf;
  return nullptr;
}

rel_defn with_known_body(const rel_defn& rd, const pure_form& body) {
  return cast::mk_rel_defn(rd.rel_name, rd.rel_params, cast::RelKnown{body}, rd.rel_pos);
}

// The answer of the template engine selected by the setting farkas_incremental,
// or nothing when it failed (the failure is counted as absorbed).
std::vector<rel_defn> solve_by_templates(const program& prog, bool strong,
                                         const std::vector<pure_entail>& pents) {
  return infer_failures::absorbing(
      "infer_unknown_relations",
      [&] {
        if (globals::farkas_incremental)
          return farkas::solve_pentails_precise(prog, std::nullopt, strong, pents);
        return farkasfix::solve_pentails_precise(prog, std::nullopt, strong, pents);
      },
      [] { return std::vector<rel_defn>{}; });
}

// ---- the names of the unknown coefficients ----------------------------------------
//
// The template engines name the unknown coefficients of relation R's templates
// R_c_<conjunct>_<index> (R_c_<index> for pointer equalities), whatever names
// the constraints already use. A variable of the constraints, or a parameter,
// of that shape would be taken for an unknown and solved for, so the answer
// would hold for one value of that variable only (R(x) |- 1 <= R_c_1_0 would
// be "solved"). So when a name in use starts with R's prefix R + "_c", the
// engines solve for a copy of R under a name whose prefix no name in use
// starts with, and the answer takes R's name back.
//
// The names the engines mint while solving cannot bring the clash back: such a
// name is a name in use, or a fixed stem (fv, anon, lmd, lambda, none of which
// holds "_c"), with its number replaced by "_" and another number. A prefix
// ends in "c", which is no digit and no "_", so a minted name starts with a
// prefix only when the name it was made from does.

std::string coefficient_prefix(const std::string& rel_name) {
  return rel_name + "_c";
}

// Every variable name the engines can meet besides their unknowns: those of
// the constraints, bound ones included, and those of the relation definitions
// they unfold or install templates in.
std::vector<std::string> names_met_by_templates(const program& prog,
                                                const std::vector<pure_entail>& pents) {
  std::vector<std::string> out;
  auto add = [&](const cast::vars& vs) {
    for (const var& v : vs) out.push_back(v.name);
  };
  for (const pure_entail& p : pents) {
    add(cast::av_pf(p.pent_lhs));
    add(cast::av_pf(p.pent_rhs));
  }
  for (const rel_defn& rd : prog.prog_rel_defns) {
    add(rd.rel_params);
    if (const pure_form* b = known_body(rd)) add(cast::av_pf(*b));
  }
  return out;
}

// The name the engines solve for R under: R itself unless a name met starts
// with its prefix; otherwise the first of R_1, R_2, ... that names no relation
// of the program and whose prefix no name met starts with (the names are
// finitely many, so one is found).
std::string name_to_solve_under(const std::string& rel_name, const program& prog,
                                const std::vector<std::string>& met) {
  auto clashes = [&](const std::string& name) {
    const std::string prefix = coefficient_prefix(name);
    for (const std::string& m : met)
      if (lib::starts_with(m, prefix)) return true;
    return false;
  };
  if (!clashes(rel_name)) return rel_name;
  for (int64_t k = 1;; ++k) {
    std::string candidate = rel_name + "_" + std::to_string(k);
    bool taken = false;
    for (const rel_defn& rd : prog.prog_rel_defns) taken = taken || rd.rel_name == candidate;
    if (!taken && !clashes(candidate)) return candidate;
  }
}

// The relation instances named `from` in `pf` renamed `to`.
pure_form rename_relation_pf(const pure_form& pf, const std::string& from, const std::string& to) {
  return cast::map_p(
      [&](const pure_form& x) -> std::optional<pure_form> {
        const auto* r = cast::as<cast::PRel>(x);
        if (r == nullptr || r->rf.name != from) return std::nullopt;
        return cast::mk_prel(cast::mk_rform(to, r->rf.args, r->rf.pos));
      },
      cast::map_e_fn{}, pf);
}

// The template engines' answer for `pents`, the relations of `dummies`
// (placeholders installed in `prog`) solved under names no coefficient of
// theirs can clash with.
std::vector<rel_defn> solve_apart_from_coefficients(const program& prog,
                                                    const std::vector<rel_defn>& dummies,
                                                    bool strong, std::vector<pure_entail> pents) {
  if (dummies.empty()) return solve_by_templates(prog, strong, pents);
  const std::vector<std::string> met = names_met_by_templates(prog, pents);
  std::vector<std::pair<std::string, std::string>> renamed;
  std::vector<rel_defn> rdefns = prog.prog_rel_defns;
  for (const rel_defn& d : dummies) {
    std::string under = name_to_solve_under(d.rel_name, prog, met);
    if (under == d.rel_name) continue;
    for (rel_defn& rd : rdefns)
      if (rd.rel_name == d.rel_name)
        rd = template_::mk_rdefn_dummy(under, rd.rel_params, rd.rel_pos);
    for (pure_entail& p : pents) {
      p.pent_lhs = rename_relation_pf(p.pent_lhs, d.rel_name, under);
      p.pent_rhs = rename_relation_pf(p.pent_rhs, d.rel_name, under);
    }
    renamed.emplace_back(d.rel_name, std::move(under));
  }
  if (renamed.empty()) return solve_by_templates(prog, strong, pents);
  program sprog = prog;
  sprog.prog_rel_defns = std::move(rdefns);
  std::vector<rel_defn> answer = solve_by_templates(sprog, strong, pents);
  for (rel_defn& rd : answer)
    for (const auto& [name, under] : renamed) {
      if (rd.rel_name == under) rd.rel_name = name;
      if (const pure_form* b = known_body(rd))
        rd.rel_body = cast::RelKnown{rename_relation_pf(*b, under, name)};
    }
  return answer;
}

}  // namespace

// ---- the entry ----------------------------------------------------------------------

std::vector<proof::infer_rdefn> infer_unknown_relations(globals::infer_rels_typ kind,
                                                        const program& prog,
                                                        const std::vector<pure_entail>& pents) {
  return debug::trace_2(
      "infer_unknown_relations", globals::pr_infer_rels_typ, cast::pr_pents,
      proof::pr_infer_rdefns, kind, pents, [&] {
        puretp::reset_cache();
        // Every relation named, known or unknown.
        std::vector<std::string> names;
        for (const auto& p : pents)
          for (const auto& rf : cast::collect_rform_pent(p))
            if (!globals::mem_ss(rf.name, names)) names.push_back(rf.name);
        // The unknown ones become placeholders the engines install templates in.
        std::vector<rel_defn> dummies;
        for (const auto& rd : prog.prog_rel_defns)
          if (std::holds_alternative<cast::RelUnknown>(rd.rel_body) &&
              globals::mem_ss(rd.rel_name, names))
            dummies.push_back(template_::mk_rdefn_dummy(rd.rel_name, rd.rel_params));
        const program tprog = cast::replace_prog_rdefns(prog, dummies);
        const bool strong = kind == globals::infer_rels_typ::InferRelsStrong;

        // The engines solve for one relation at a time.
        std::vector<rel_defn> tanswer;
        if (names.size() <= 1)
          tanswer = solve_apart_from_coefficients(tprog, dummies, strong, pents);
        for (const auto& rd : tanswer)
          if (std::holds_alternative<cast::RelUnknown>(rd.rel_body)) {
            tanswer.clear();
            break;
          }
        debug::dhprint("RESULT OF SOLVE ENTAIL BY FARKAS: ", cast::pr_rdefns, tanswer);

        std::vector<std::vector<rel_defn>> ianswers;
        if (pents.size() == 1) {
          ianswers = iprover::solve_one_pure_entail(prog, pents[0]);
          debug::dhprint("RESULT OF SOLVE 1 ENTAIL BY IPROVER: ", cast::pr_rdefnss, ianswers);
        }

        std::vector<proof::infer_rdefn> out;
        auto add = [&](const cast::infer_solver& solver, const std::vector<rel_defn>& rds) {
          std::vector<rel_defn> kept;
          for (const auto& rd : rds)
            if (const pure_form* b = known_body(rd); b && !is_const_bool(*b, false))
              kept.push_back(rd);
          if (!kept.empty()) out.push_back(proof::mk_infer_rdefn(solver, kept));
        };
        add(solver_farkas(), tanswer);
        for (const auto& a : ianswers) add(solver_iprover(), a);
        return out;
      });
}

// ---- decomposition --------------------------------------------------------------------

namespace {

// Undecided counts as trivial: a conjunct the solver cannot tell apart from
// one with a single model is not worth offering on its own.
bool is_trivial_conjunct(const pure_form& c) {
  if (cast::is<cast::PNeg>(c) || cast::is<cast::PForall>(c) || cast::is<cast::PExists>(c))
    return true;
  return puretp::unsat_or_has_unique_model_all_vars(c, nullptr, globals::constr_typ::CstAll);
}

// x = y with both sides plain variables.
std::optional<std::pair<var, var>> as_var_equality(const pure_form& c) {
  const auto* r = cast::as<cast::BinRel>(c);
  if (r == nullptr || r->rel != cast::bin_rel::Eq) return std::nullopt;
  const auto* a = cast::as<cast::Var>(r->lhs);
  const auto* b = cast::as<cast::Var>(r->rhs);
  if (a == nullptr || b == nullptr) return std::nullopt;
  return std::make_pair(a->v, b->v);
}

// Groups the equalities' variables into clusters of connected variables; the
// cluster an equality makes or merges goes first.
std::vector<std::vector<var>> cluster_equalities(const std::vector<std::pair<var, var>>& eqs) {
  std::vector<std::vector<var>> clusters;
  for (const auto& [a, b] : eqs) {
    std::vector<var> merged{a, b};
    std::vector<std::vector<var>> untouched;
    for (const auto& c : clusters) {
      if (cast::mem_vs(a, c) || cast::mem_vs(b, c))
        merged.insert(merged.end(), c.begin(), c.end());
      else
        untouched.push_back(c);
    }
    std::vector<std::vector<var>> next{cast::dedup_vs(merged)};
    next.insert(next.end(), untouched.begin(), untouched.end());
    clusters = std::move(next);
  }
  return clusters;
}

std::string pr_pf_list(const std::vector<pure_form>& pfs) {
  return cast::pr_pfs(pfs);
}

}  // namespace

std::vector<rel_defn> decompose_rdefn(const proof::goal& g, const rel_defn& rd) {
  return debug::trace_1("decompose_rdefn", cast::pr_rdefn, cast::pr_rdefns, rd, [&] {
    debug::dhprint("DECOMPOSE RDEFN: ", cast::pr_rdefn, rd);
    const pure_form* body = known_body(rd);
    if (body == nullptr) return std::vector<rel_defn>{};
    const std::vector<pure_form> conjs = cast::collect_pure_conjuncts_pf(*body);

    std::vector<pure_form> nontrivial;
    for (const auto& c : conjs)
      if (!is_trivial_conjunct(c)) nontrivial.push_back(c);
    debug::dhprint("DECOMPOSED: npfs_nontrivial: ", pr_pf_list, nontrivial);

    // Conjuncts that share no variable with any other conjunct.
    std::vector<pure_form> isolated;
    for (const auto& c : nontrivial) {
      const auto vs = cast::fv_pf(c);
      bool shared = false;
      for (const auto& o : conjs)
        if (!cast::eq_pf(o, c) && cast::intersected_vs(vs, cast::fv_pf(o))) shared = true;
      if (!shared) isolated.push_back(c);
    }
    isolated = lib::dedup([](const pure_form& a, const pure_form& b) { return cast::eq_pf(a, b); },
                          isolated);
    debug::dhprint("DECOMPOSED: npfs1: ", pr_pf_list, isolated);

    const bool need_decompose =
        proof::collect_rform_goal(g).size() > 1 ||
        (g->infer_level <= 5 && nontrivial.size() <= 5);
    std::vector<pure_form> cands;
    if (!isolated.empty()) {
      cands = isolated;
    } else if (need_decompose) {
      std::vector<std::pair<var, var>> eqs;
      for (const auto& c : nontrivial) {
        if (auto e = as_var_equality(c))
          eqs.push_back(*e);
        else
          cands.push_back(c);
      }
      for (const auto& cl : cluster_equalities(eqs))
        for (const auto& pair : lib::gen_combinations(2, cl))
          cands.push_back(cast::mk_eq_var(pair[0], pair[1]));
    } else {
      cands = {cast::mk_pconj(nontrivial, globals::no_pos())};
    }
    cands = lib::dedup([](const pure_form& a, const pure_form& b) { return cast::eq_pf(a, b); },
                       cands);
    debug::dhprint("DECOMPOSED: npfs: ", pr_pf_list, cands);

    std::vector<pure_form> bodies;
    if (cands.size() == conjs.size()) {
      if (cands.size() > 1) bodies = cands;
    } else if (cands.size() > 1) {
      bodies.push_back(cast::mk_pconj(cands, globals::no_pos()));
      bodies.insert(bodies.end(), cands.begin(), cands.end());
    } else {
      bodies = cands;
    }
    std::vector<rel_defn> out;
    for (const auto& b : bodies) out.push_back(with_known_body(rd, b));
    debug::dhprint("RDEFNS DECOMPOSED: ", cast::pr_rdefns, out);
    return out;
  });
}

// ---- solving an inference goal's constraints ---------------------------------------------

namespace {

// The alternatives of one answer: its decompositions, and the answer itself
// where it is worth keeping, in the order that puts the likelier first.
std::vector<proof::infer_rdefn> alternatives_of(const proof::infer_state& st, const proof::goal& g,
                                                const proof::infer_rdefn& ans) {
  const std::vector<rel_defn>& ds = ans.rdefns;
  std::vector<std::vector<rel_defn>> decomposed;
  for (const auto& d : ds) decomposed.push_back(decompose_rdefn(g, d));
  std::vector<std::vector<rel_defn>> combos;
  if (ds.size() == 1) {
    for (const auto& d : decomposed[0]) combos.push_back({d});
  } else if (ds.size() >= 2) {
    combos = lib::gen_cartesian(decomposed);
    for (const auto& l : decomposed)
      for (const auto& d : l) combos.push_back({d});
  }
  if (combos.empty()) return {ans};
  std::vector<proof::infer_rdefn> split;
  for (const auto& c : combos) split.push_back(proof::mk_infer_rdefn(solver_decompose(ans.solver), c));
  auto answer_then_split = [&] {
    std::vector<proof::infer_rdefn> r{ans};
    r.insert(r.end(), split.begin(), split.end());
    return r;
  };
  if (!is_feasible_relations(st.mode, ds)) return split;
  const bool farkas = std::holds_alternative<cast::Farkas>(ans.solver.v);
  const bool iprover = std::holds_alternative<cast::Iprover>(ans.solver.v);
  if (farkas && st.constr_kind == globals::constr_typ::CstArith) {
    split.push_back(ans);
    return split;
  }
  if (iprover && g->infer_level <= 0 && ds.size() <= 1) return split;
  return answer_then_split();
}

}  // namespace

std::vector<proof::infer_rdefn> solve_relation_constraints(const proof::infer_state& st,
                                                           const program& prog,
                                                           const proof::goal& g,
                                                           const std::vector<pure_entail>& pents) {
  return debug::trace_3(
      "solve_relation_constraints", proof::pr_infer_state, proof::pr_g, cast::pr_pents,
      proof::pr_infer_rdefns, st, g, pents, [&] {
        debug::dhprint("SOLVE-PURE-ENTAILMENTS: ", cast::pr_pents, pents);
        std::vector<rform> rfs = cast::collect_rform(g->lhs);
        for (auto& rf : cast::collect_rform(g->rhs)) rfs.push_back(std::move(rf));

        std::vector<proof::infer_rdefn> answers = proof::dedup_infer_rdefns(
            infer_unknown_relations(globals::get_infer_rels_type(st.mode), prog, pents));
        answers = lib::filter(
            [](const proof::infer_rdefn& a) {
              for (const auto& rd : a.rdefns)
                if (const pure_form* b = known_body(rd); b && !is_const_bool(*b, true)) return true;
              return false;
            },
            answers);
        debug::dhprint("INFERRED RELATION: ", proof::pr_infer_rdefns, answers);

        std::vector<proof::infer_rdefn> alts;
        for (const auto& a : answers) {
          auto r = alternatives_of(st, g, a);
          alts.insert(alts.end(), r.begin(), r.end());
        }

        // Variables of interest held apart: distinct atoms' arguments stay
        // distinct unless the candidate forces them together.
        std::vector<pure_form> diseqs;
        auto add_diseqs = [&](const cast::formula& f, const std::vector<var>& of_interest) {
          for (const auto& ha : cast::collect_hatom(f)) {
            const auto vs = cast::fv_ha(ha);
            if (!cast::intersected_vs(vs, of_interest)) continue;
            for (const auto& pair : lib::gen_combinations(2, vs))
              diseqs.push_back(cast::mk_neq_var(pair[0], pair[1]));
          }
        };
        add_diseqs(g->lhs, st.lvars);
        add_diseqs(g->rhs, st.rvars);

        const bool side_mode =
            st.mode == proof_mode::InferRhs || st.mode == proof_mode::InferLhs;
        std::vector<proof::infer_rdefn> survivors;
        for (const auto& a : alts) {
          const program p = cast::replace_prog_rdefns(prog, a.rdefns);
          const pure_form unfolded = normalize::simplify_all_pf(cast::mk_pconj_rfs(rfs), &p);
          std::vector<pure_form> parts{unfolded};
          parts.insert(parts.end(), diseqs.begin(), diseqs.end());
          if (!readings::surely_sat(puretp::check_sat(cast::mk_pconj(parts, globals::no_pos()))))
            continue;
          if (side_mode && is_const_bool(unfolded, true)) continue;
          survivors.push_back(a);
        }
        if (survivors.empty()) return survivors;
        if (st.mode == proof_mode::InferRhs) return survivors;
        if (st.mode != proof_mode::InferAll && st.mode != proof_mode::InferBasic &&
            st.mode != proof_mode::InferLhs)
          return survivors;
        // The left side must stay satisfiable under the candidate.
        return lib::filter(
            [&](const proof::infer_rdefn& a) {
              const program p = cast::replace_prog_rdefns(prog, a.rdefns);
              return readings::possibly_sat(
                  puretp::check_sat(normalize::encode_formula(p, g->lhs, st.constr_kind)));
            },
            survivors);
      });
}

// ---- whether to go on ------------------------------------------------------------------

bool need_infer_more_entail(const proof::infer_state& st) {
  return static_cast<int64_t>(st.ifents.size()) < globals::max_inferred_entailments;
}

bool need_infer_one_goal_incr(const proof::infer_state& st, const proof::goal& g) {
  return need_infer_more_entail(st) && g->infer_level <= 3;
}

}  // namespace prover
