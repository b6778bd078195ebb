// The pure constraints that make a lemma template valid: a fresh unknown
// relation over the template's variables goes to one side, the entailment
// inference solves it, and every successful answer becomes a lemma.

#include <string>
#include <utility>
#include <vector>

#include "core/cast/cast.h"
#include "core/debug.h"
#include "core/errors.h"
#include "core/globals.h"
#include "core/lib_time.h"
#include "infer/absorbed.h"
#include "proof/proof.h"
#include "prover/lemma/lemma.h"
#include "prover/relation/infer_entail.h"
#include "prover/search/search.h"
#include "pure/normalize.h"

namespace prover {

using cast::formula;
using cast::lemma;
using cast::vars;
using globals::constr_typ;
using globals::proof_mode;

namespace {

// Lemmas of this inference: synthesised, safe, inferred.
constexpr cast::lemma_origin kSynthesised = cast::lemma_origin::Synthesised;

// Chooses which side's variables become parameters of the unknown relation: basic takes only the
// left side's free heap variables, lhs adds the right side's variables as given by cast::ahv, and
// rhs adds the free variables of the right side's heap part.
enum class flavour { basic, lhs, rhs };

// The unknown relations made for one template, with the program copy that defines them. lvars and
// rvars hold only variables of the constraint kind, params is their union without repeats, and
// conj is the conjunction of the applications in rforms.
struct unknowns {
  vars lvars;
  vars rvars;
  vars params;
  std::vector<cast::rform> rforms;
  cast::program prog;  // extended by the new relations
  cast::pure_form conj;
};

// Keeps the variables whose type suits constraint kind c, in their original order; an empty input
// or no match gives an empty list.
vars fitting(constr_typ c, const vars& vs) {
  vars r;
  for (const auto& v : vs)
    if (globals::check_typ_constr(c, v.type)) r.push_back(v);
  return r;
}

// Builds one unknown relation per group of parameters. Under CstAll the parameters split into an
// integer group and a pointer group, and an empty group gets no relation. For example, params
// {x:int, p:ptr} give R1(x) and R2(p) under CstAll; under CstArith, p was already filtered out, so
// only R(x) is made.
unknowns mk_unknowns(flavour fl, constr_typ c, const cast::program& prog, const formula& lhs,
                     const formula& rhs) {
  unknowns u;
  u.lvars = fitting(c, cast::fhv(lhs));
  switch (fl) {
    case flavour::basic:
      break;
    case flavour::lhs:
      u.rvars = fitting(c, cast::ahv(rhs));
      break;
    case flavour::rhs: {
      auto [qvs, hf, pf] = cast::extract_components_f(rhs);
      u.rvars = fitting(c, cast::fv_hf(hf));
      break;
    }
  }
  vars all = u.lvars;
  all.insert(all.end(), u.rvars.begin(), u.rvars.end());
  // A variable seen on both sides becomes a single parameter.
  u.params = cast::dedup_vs(all);
  std::vector<vars> groups;
  if (c == constr_typ::CstAll) {
    vars ints = fitting(constr_typ::CstArith, u.params);
    vars ptrs = fitting(constr_typ::CstPointer, u.params);
    if (!ints.empty()) groups.push_back(ints);
    if (!ptrs.empty()) groups.push_back(ptrs);
  } else {
    groups.push_back(u.params);
  }
  std::vector<cast::rel_defn> rds;
  for (const auto& grp : groups) {
    std::string name = globals::fresh_rel_name();
    rds.push_back(cast::mk_rel_defn_unknown(name, grp));
    std::vector<cast::exp> args;
    for (const auto& v : grp) args.push_back(cast::mk_exp_var(v));
    u.rforms.push_back(cast::mk_rform(name, args));
  }
  // The fresh relations go into a copy of the program so the inference can resolve their names;
  // the caller's program is not touched.
  u.prog = cast::insert_prog_rdefns(prog, rds);
  u.conj = cast::mk_pconj_rfs(u.rforms);
  return u;
}

// Without a proof tree the answer fails and status is left as it was. Otherwise status receives
// the tree's validity, and only MvlTrue or MvlInfer is accepted.
bool tree_valid_or_infer(const proof::infer_entail& ie, globals::mvl& status) {
  if (!ie.proof_tree) return false;
  status = proof::get_ptree_validity(*ie.proof_tree);
  return status == globals::mvl::MvlTrue || status == globals::mvl::MvlInfer;
}

// Prints "None" for an answer without a proof tree.
std::string pr_status(const proof::infer_entail& ie) {
  return ie.proof_tree ? proof::pr_ptree_status(proof::get_ptree_status(*ie.proof_tree)) : "None";
}

std::string lemma_name(const std::string& prefix, const formula& l, const formula& r) {
  return prefix + proof::create_lemma_name(l, r);
}

// The flavours absorb the system's failures: an inference that fails yields
// no lemma, and the other flavours and templates may still find one. (One
// that runs out of time answers by itself: its searches end unknown at the
// template's deadline.)
template <class F>
std::vector<lemma> lemmas_or_none(const char* who, F&& body) {
  return infer_failures::absorbing(who, body, [] { return std::vector<lemma>{}; });
}

std::string pr_action(const lemma_action& a) {
  return "(" + globals::pr_proof_mode(a.first) + ", " + globals::pr_constr(a.second) + ")";
}

// Formats a sequence as "[a; b; c]", with no separator before the first item.
std::string pr_actions(const std::vector<lemma_action>& as) {
  std::string s = "[";
  for (size_t i = 0; i < as.size(); ++i) s += (i ? "; " : "") + pr_action(as[i]);
  return s + "]";
}

std::string pr_pair(const std::pair<formula, formula>& p) {
  return "(" + cast::pr_f(p.first) + ", " + cast::pr_f(p.second) + ")";
}

}  // namespace

// The unknown conjunction is starred onto the left side, and the right side stays unchanged. The
// inference state gets all params and an empty second variable list. An answer with solved
// relations yields its inferred entailment as a lemma. An answer without relations yields the
// template itself, and only when its tree is MvlTrue, so a bare MvlInfer answer adds nothing.
std::vector<lemma> infer_lemma_constr_basic(constr_typ c, const cast::program& prog,
                                            const formula& lhs, const formula& rhs,
                                            const context_ptr& ctx) {
  return debug::trace_2(
      "infer_lemma_constr_basic", cast::pr_f, cast::pr_f, cast::pr_lms, lhs, rhs, [&] {
        debug::dprint("++++++++++ INFER BASIC ++++++++++");
        return lemmas_or_none("infer_lemma_constr_basic", [&] {
          unknowns u = mk_unknowns(flavour::basic, c, prog, lhs, rhs);
          formula nlhs = cast::mk_hstar_f_pf(lhs, u.conj);
          debug::dhprint("INFER BASIC: nlhs: ", cast::pr_f, nlhs);
          debug::dhprint("INFER BASIC: rhs: ", cast::pr_f, rhs);
          proof::infer_state st = proof::mk_infer_state(proof_mode::InferBasic, c, u.prog, u.params,
                                                        {}, true, false, ctx);
          goal g = proof::mk_goal(u.prog, nlhs, rhs, proof_mode::InferBasic);
          std::vector<lemma> lms;
          for (const auto& ie : infer_one_goal(st, u.prog, g)) {
            debug::dprint("INFER BASIC: ptstatus: " + pr_status(ie));
            debug::dhprint("INFER BASIC: rds: ", cast::pr_rdefns, ie.relations);
            globals::mvl status{};
            // Skips answers whose tree is missing or is neither true nor inferred.
            if (!tree_valid_or_infer(ie, status)) continue;
            if (!ie.relations.empty())
              lms.push_back(cast::mk_lemma_ent("infer_basic", ie.entail_inferred, true,
                                               kSynthesised));
            else if (status == globals::mvl::MvlTrue)
              lms.push_back(cast::mk_lemma("infer_basic", lhs, rhs, true, kSynthesised));
          }
          debug::dhprint("INFER-BASIC: LMS: ", cast::pr_lms, lms);
          return lms;
        });
      });
}

// Same scheme as the basic flavour, but the state separates lvars from rvars. The right side is
// first passed through normalize::remove_heap_exists_vars with the right-side parameters, and that
// rewritten side, nrhs, is also what a relation-free MvlTrue answer turns into a lemma.
std::vector<lemma> infer_lemma_constr_lhs(constr_typ c, const cast::program& prog,
                                          const formula& lhs, const formula& rhs,
                                          const context_ptr& ctx) {
  return debug::trace_2(
      "infer_lemma_constr_lhs", cast::pr_f, cast::pr_f, cast::pr_lms, lhs, rhs, [&] {
        debug::dprint("++++++++++ INFER LHS ++++++++++");
        return lemmas_or_none("infer_lemma_constr_lhs", [&] {
          unknowns u = mk_unknowns(flavour::lhs, c, prog, lhs, rhs);
          formula nrhs = normalize::remove_heap_exists_vars(rhs, u.rvars);
          formula nlhs = cast::mk_hstar_f_pf(lhs, u.conj);
          debug::dhprint("INFER LHS: nlhs: ", cast::pr_f, nlhs);
          debug::dhprint("INFER LHS: nrhs: ", cast::pr_f, nrhs);
          proof::infer_state st = proof::mk_infer_state(proof_mode::InferLhs, c, u.prog, u.lvars,
                                                        u.rvars, true, false, ctx);
          goal g = proof::mk_goal(u.prog, nlhs, nrhs, proof_mode::InferLhs);
          std::vector<lemma> lms;
          for (const auto& ie : infer_one_goal(st, u.prog, g)) {
            debug::dprint("INFER LHS: ptstatus: " + pr_status(ie));
            debug::dhprint("INFER LHS: nrdefns: ", cast::pr_rdefns, ie.relations);
            debug::dhprint("INFER LHS: goal: ", proof::pr_g, ie.goal_origin);
            debug::dhprint("INFER LHS: entail: ", cast::pr_ent, ie.entail_inferred);
            globals::mvl status{};
            if (!tree_valid_or_infer(ie, status)) continue;
            // Each lemma is named after the sides of its own entailment, so answers with different
            // solutions get different names.
            if (!ie.relations.empty()) {
              const cast::entailment& e = ie.entail_inferred;
              lms.push_back(cast::mk_lemma_ent(lemma_name("infer_lhs: ", e.ent_lhs, e.ent_rhs), e,
                                               true, kSynthesised));
            } else if (status == globals::mvl::MvlTrue) {
              lms.push_back(cast::mk_lemma(lemma_name("infer_lhs: ", lhs, nrhs), lhs, nrhs, true,
                                           kSynthesised));
            }
          }
          debug::dhprint("INFER-LHS: LMS: ", cast::pr_lms, lms);
          return lms;
        });
      });
}

// The unknown conjunction goes into the pure part of the right side, inside its quantifiers. Each
// accepted answer adds exactly one lemma: the inferred entailment, or, for arithmetic constraints,
// a stronger lemma when it checks.
std::vector<lemma> infer_lemma_constr_rhs(constr_typ c, const cast::program& prog,
                                          const formula& lhs, const formula& rhs,
                                          const context_ptr& ctx) {
  return debug::trace_2(
      "infer_lemma_constr_rhs", cast::pr_f, cast::pr_f, cast::pr_lms, lhs, rhs, [&] {
        debug::dprint("++++++++++ INFER RHS ++++++++++");
        return lemmas_or_none("infer_lemma_constr_rhs", [&] {
          unknowns u = mk_unknowns(flavour::rhs, c, prog, lhs, rhs);
          debug::dhprint("Rparams: ", cast::pr_vs, u.params);
          auto [qvs, hf, pf] = cast::extract_components_f(rhs);
          // Rebuilds the right side from its own components with the unknowns conjoined to its
          // pure part pf, so the quantifiers qvs still bind them.
          formula nrhs =
              cast::mk_qform(qvs, cast::mk_fbase(hf, cast::mk_pconj({pf, u.conj})));
          debug::dhprint("INFER RHS: lhs: ", cast::pr_f, lhs);
          debug::dhprint("INFER RHS: nrhs: ", cast::pr_f, nrhs);
          proof::infer_state st = proof::mk_infer_state(proof_mode::InferRhs, c, u.prog, u.lvars,
                                                        u.rvars, true, false, ctx);
          goal g = proof::mk_goal(u.prog, lhs, nrhs, proof_mode::InferRhs);
          std::vector<lemma> lms;
          for (const auto& ie : infer_one_goal(st, u.prog, g)) {
            debug::dprint("INFER RHS: ptstatus: " + pr_status(ie));
            debug::dhprint("INFER RHS: nrdefns: ", cast::pr_rdefns, ie.relations);
            globals::mvl status{};
            if (!tree_valid_or_infer(ie, status)) continue;
            // With nothing solved, the original template is the lemma only when it is proved
            // outright.
            if (ie.relations.empty()) {
              if (status == globals::mvl::MvlTrue)
                lms.push_back(cast::mk_lemma("infer_rhs", lhs, rhs, true, kSynthesised));
              continue;
            }
            const cast::entailment& e = ie.entail_inferred;
            lemma lm1 = cast::mk_lemma_ent(lemma_name("infer_rhs_1: ", e.ent_lhs, e.ent_rhs), e,
                                           true, kSynthesised);
            // Pointer and combined kinds keep the inferred entailment as it is.
            if (c != constr_typ::CstArith) {
              lms.push_back(lm1);
              continue;
            }
            // A stronger lemma: the solved relation moved to the left side,
            // the right side's witnesses for it made free.
            cast::pure_form p = cast::unfold_rform_rfs(ie.relations, u.rforms);
            // The right side's quantifiers over p's variables are removed, so the right side and
            // the new left side share those variables.
            formula r2 = normalize::remove_heap_exists_vars(rhs, cast::fv_pf(p));
            // The remaining right side is encoded as a pure formula of kind c and conjoined with p
            // on the left, before both sides are simplified.
            cast::pure_form enc = normalize::encode_formula(u.prog, r2, c);
            formula l2 = cast::mk_hstar_f_pf(lhs, cast::mk_pconj({p, enc}));
            auto [l3, r3] = normalize::simplify_all_lhs_rhs(u.prog, l2, r2);
            // The stronger lemma is kept only if a direct check proves it. Any other outcome falls
            // back to lm1, so the answer never goes without a lemma.
            if (check_entail_direct(u.prog, l3, r3, false, ctx) == globals::mvl::MvlTrue)
              lms.push_back(cast::mk_lemma(lemma_name("infer_rhs_2: ", l3, r3), l3, r3, true,
                                           kSynthesised));
            else
              lms.push_back(lm1);
          }
          debug::dhprint("INFER-RHS: LMS: ", cast::pr_lms, lms);
          return lms;
        });
      });
}

// Returns no lemmas only when both sides exceed the atom limit. With a limit of 3, a left side of
// 4 heap atoms and a right side of 2 still proceeds. Pure parts of both sides are dropped before
// inference.
std::vector<lemma> infer_lemma_constr(proof_mode mode, constr_typ c, const cast::program& prog,
                                      const formula& lhs, const formula& rhs,
                                      const context_ptr& ctx) {
  return debug::trace_2("infer_lemma_constr", cast::pr_f, cast::pr_f, cast::pr_lms, lhs, rhs,
                        [&]() -> std::vector<lemma> {
    debug::dhprint("Infer lemma constr: ", pr_pair, std::pair{lhs, rhs});
    const auto limit = static_cast<size_t>(globals::lemma_constr_limit);
    if (cast::collect_hatom(lhs).size() > limit && cast::collect_hatom(rhs).size() > limit)
      return {};
    switch (mode) {
      case proof_mode::InferAll:
      case proof_mode::InferBasic:
      case proof_mode::InferRhs:
      case proof_mode::InferLhs:
        break;
      default:
        // Any mode other than the four inference modes is reported through globals::error.
        globals::error("infer_lemma_constr: not expect mode: " + globals::pr_proof_mode(mode));
    }
    return lemmas_or_none("infer_lemma_constr_all", [&]() -> std::vector<lemma> {
      // Only the heap part of the left side is kept, so its quantifiers go too.
      auto [lq, lhf, lpf] = cast::extract_components_f(normalize::currify_f(lhs));
      formula nl = cast::mk_fheap(lhf);
      auto [rq, rhf, rpf] = cast::extract_components_f(normalize::currify_f(rhs));
      // The right side keeps its quantifiers over the heap-only remainder.
      formula nr = cast::mk_qform(rq, cast::mk_fheap(rhf));
      switch (mode) {
        // Both flavours run on the same heap-only sides. The lhs lemmas come first in the result,
        // even though the rhs inference runs first.
        case proof_mode::InferAll: {
          std::vector<lemma> rl = infer_lemma_constr_rhs(c, prog, nl, nr, ctx);
          std::vector<lemma> ll = infer_lemma_constr_lhs(c, prog, nl, nr, ctx);
          ll.insert(ll.end(), rl.begin(), rl.end());
          return ll;
        }
        case proof_mode::InferBasic:
          return infer_lemma_constr_basic(c, prog, nl, nr, ctx);
        case proof_mode::InferRhs:
          return infer_lemma_constr_rhs(c, prog, nl, nr, ctx);
        // Only InferLhs can reach this branch after the mode check above.
        default:
          return infer_lemma_constr_lhs(c, prog, nl, nr, ctx);
      }
    });
  });
}

// Refines one lemma through a sequence of actions, and each action's result replaces the current
// lemma. An empty result stops the chain and is returned. A result of several lemmas is an error
// only if another action follows it.
std::vector<lemma> infer_lemma_constr_actions(const cast::program& prog, const lemma& lm,
                                              const std::vector<lemma_action>& actions,
                                              const context_ptr& ctx) {
  return debug::trace_1(
      "infer_lemma_constr_actions", cast::pr_lm, cast::pr_lms, lm, [&] {
        debug::dhprint("Infer lemma constr actions: lemma_init: ", cast::pr_lm, lm);
        debug::dprint("=====>>> NEW ACTION SEQUENCE: " + pr_actions(actions));
        std::vector<lemma> cur{lm};
        for (const auto& act : actions) {
          debug::dhprint("CURRENT LMS: ", cast::pr_lms, cur);
          debug::dprint(">>> ACTION ITEM: " + pr_action(act));
          if (cur.empty()) break;
          if (cur.size() > 1) globals::error("infer_lemma_constr: expect 1 lemma at a time");
          // A passed deadline discards all progress and returns no lemmas, not the current one.
          if (lemma_deadline_passed(ctx)) return std::vector<lemma>{};
          const lemma& l = cur[0];
          // An action is skipped, keeping the current lemma, when either side has no variable of
          // the action's constraint kind.
          if (fitting(act.second, cast::av(l.lm_lhs)).empty() ||
              fitting(act.second, cast::av(l.lm_rhs)).empty())
            continue;
          switch (act.first) {
            case proof_mode::InferRhs:
              cur = infer_lemma_constr_rhs(act.second, prog, l.lm_lhs, l.lm_rhs, ctx);
              break;
            case proof_mode::InferLhs:
              cur = infer_lemma_constr_lhs(act.second, prog, l.lm_lhs, l.lm_rhs, ctx);
              break;
            default:
              globals::error("infer_lemma_constr: not expect mode: " +
                             globals::pr_proof_mode(act.first));
          }
        }
        return cur;
      });
}

}  // namespace prover
