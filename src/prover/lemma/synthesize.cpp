// Lemma inference per template under its time limit, the procedure of each
// template kind, and the "inferlemma" command.

#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/cast/cast.h"
#include "core/debug.h"
#include "core/globals.h"
#include "core/interrupt.h"
#include "core/lib_time.h"
#include "core/memory_budget.h"
#include "proof/counters.h"
#include "proof/proof.h"
#include "prover/lemma/lemma.h"
#include "prover/prover.h"
#include "prover/search/search.h"
#include "pure/normalize.h"

namespace prover {

using cast::formula;
using cast::lemma;
using cast::lemma_template;
using cast::view_defn;
using globals::constr_typ;
using globals::lemma_typ;
using globals::proof_mode;

// ---- the template deadline ----------------------------------------------------------------

bool lemma_deadline_passed(const std::shared_ptr<proof::search_context>& ctx) {
  // With no search context there is no deadline to pass, so this answers false and the inference
  // is never treated as cut off.
  return ctx != nullptr && ctx->budget.expired();
}

namespace {

// Every lemma built in this file carries this origin.
constexpr cast::lemma_origin kSynthesised = cast::lemma_origin::Synthesised;

// Builds one action sequence from a brace list, so that a list of sequences reads as {seq({...}),
// seq({...})}.
const std::vector<lemma_action> seq(std::initializer_list<lemma_action> l) {
  return std::vector<lemma_action>(l);
}
// Each action pairs a proof mode with a constraint type. A sequence of actions is handed to
// infer_lemma_constr_actions, which runs the actions in the order listed.
constexpr lemma_action lhs_all{proof_mode::InferLhs, constr_typ::CstAll};
constexpr lemma_action rhs_all{proof_mode::InferRhs, constr_typ::CstAll};
constexpr lemma_action lhs_ptr{proof_mode::InferLhs, constr_typ::CstPointer};
constexpr lemma_action rhs_ptr{proof_mode::InferRhs, constr_typ::CstPointer};
constexpr lemma_action lhs_arith{proof_mode::InferLhs, constr_typ::CstArith};
constexpr lemma_action rhs_arith{proof_mode::InferRhs, constr_typ::CstArith};

// The candidate each action sequence starts from: the template's two sides, unchanged, under the
// name "lemma_init".
lemma lemma_init(const formula& lhs, const formula& rhs) {
  return cast::mk_lemma("lemma_init", lhs, rhs, false, kSynthesised);
}

// Only ASCII lowercase letters change, so "convert" becomes "CONVERT" and other bytes stay as they
// are. It is used for the banner text in the debug output.
std::string upper(const std::string& s) {
  std::string r = s;
  for (char& ch : r)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  return r;
}

// Printer for a template's two sides in the debug output.
std::string pr_pair(const std::pair<formula, formula>& p) {
  return "(" + cast::pr_f(p.first) + ", " + cast::pr_f(p.second) + ")";
}

// The first sequence that yields lemmas decides.
std::vector<lemma> run_sequences(const prover_state& ps, const lemma& start,
                                 const std::vector<std::vector<lemma_action>>& seqs) {
  // The deadline is checked before each sequence, so no sequence starts once time is up. Running
  // out of time, or having every sequence yield nothing, both give an empty result.
  for (const auto& s : seqs) {
    if (lemma_deadline_passed(ps.ctx)) return {};
    std::vector<lemma> lms = infer_lemma_constr_actions(ps.prog, start, s, ps.ctx);
    if (!lms.empty()) return lms;
  }
  return {};
}

// Only a definite MvlTrue counts as proved: an unknown or false answer gives false. Once the
// deadline has passed no check is run at all.
bool proved(const prover_state& ps, const formula& lhs, const formula& rhs) {
  if (lemma_deadline_passed(ps.ctx)) return false;
  return check_entail_direct(ps.prog, lhs, rhs, false, ps.ctx) == globals::mvl::MvlTrue;
}

// Keeps only the heap part of f. Its quantifiers and its pure part are dropped, which gives a left
// side with fewer constraints to try.
formula heap_part(const formula& f) {
  auto [qvs, hf, pf] = cast::extract_components_f(f);
  return cast::mk_fheap(hf);
}

// Each name becomes the kind's label followed by the old name, passed through fresh_lemma_name;
// for example "lm_convert: " followed by the name.
std::vector<lemma> renamed(const std::string& prefix, std::vector<lemma> lms) {
  for (auto& lm : lms) lm.lm_name = globals::fresh_lemma_name(prefix + lm.lm_name);
  return lms;
}

// True when at least one data name used by d also appears among e's data names.
bool share_data_name(const view_defn& d, const view_defn& e) {
  for (const auto& n : d.vd_data_names)
    if (globals::mem_ss(n, e.vd_data_names)) return true;
  return false;
}

// Two definitions are related when they are the same predicate, when check_recur_vdefn links them,
// or when they share a data name.
bool related(const view_defn& d, const view_defn& e) {
  return d.vd_name == e.vd_name || cast::check_recur_vdefn(d, e) || share_data_name(d, e);
}

// True when some pair (d from ds, e from es) satisfies p. If either list is empty, the answer is
// false.
template <class P>
bool exists_pair(const std::vector<view_defn>& ds, const std::vector<view_defn>& es, P&& p) {
  for (const auto& d : ds)
    for (const auto& e : es)
      if (p(d, e)) return true;
  return false;
}

// The predicate definitions that collect_view_defn_vfs returns for the predicate instances
// occurring in f.
std::vector<view_defn> reached_defns(const cast::program& prog, const formula& f) {
  return cast::collect_view_defn_vfs(prog.prog_view_defns, cast::collect_view_form(f));
}

// Index of the kind's cell in search_counters::lemma_runtime.
int runtime_cell(lemma_typ k) {
  // The return after the switch is reached only for a value outside the three kinds; that value
  // shares cell 0 with convert.
  switch (k) {
    case lemma_typ::LemmaConvert:
      return 0;
    case lemma_typ::LemmaSplit:
      return 1;
    case lemma_typ::LemmaCombine:
      return 2;
  }
  return 0;
}

// The kind's procedure on the template, its time added to the kind's
// runtime. Only inferences that run to their end are counted: the runtime
// statistics measure what completed inferences cost, and a template cut off
// by its limit would count the limit instead.
std::vector<lemma> infer_one_lemma(prover_state& ps, const lemma_template& t) {
  // The start time is taken before the dispatch, so the measured time covers the whole procedure
  // of the kind.
  const double start = lib::get_time();
  std::vector<lemma> found;
  switch (t.lmt_kind) {
    case lemma_typ::LemmaSplit:
      found = infer_one_lemma_split(ps, t.lmt_lhs, t.lmt_rhs);
      break;
    case lemma_typ::LemmaCombine:
      found = infer_one_lemma_combine(ps, t.lmt_lhs, t.lmt_rhs);
      break;
    case lemma_typ::LemmaConvert:
      found = infer_one_lemma_convert(ps, t.lmt_lhs, t.lmt_rhs);
      break;
  }
  // After the deadline, both the lemmas found and the elapsed time are dropped, which keeps
  // partial runs out of the statistics.
  if (lemma_deadline_passed(ps.ctx)) return {};
  ps.ctx->counters->lemma_runtime[runtime_cell(t.lmt_kind)] += lib::get_time() - start;
  return found;
}

}  // namespace

// ---- one template ---------------------------------------------------------------------------

std::vector<lemma> infer_one_lemma_template(prover_state& ps, const goal& g,
                                            const lemma_template& t) {
  // The attempt is recorded before the template's sides are checked further, so a second call with
  // the same template and the same state returns nothing.
  return debug::trace_2(
      "infer_one_lemma_template", proof::pr_g, cast::pr_lmt, cast::pr_lms, g, t,
      [&]() -> std::vector<lemma> {
        const std::string kind = upper(globals::pr_lemma_typ(t.lmt_kind));
        if (proof::check_attempt_inferring_lemma(ps, t.lmt_lhs, t.lmt_rhs)) return {};
        // Recorded before inferring: a template that fails or times out is not
        // tried again with this state.
        proof::update_attempt_inferring_lemma(ps, t.lmt_lhs, t.lmt_rhs);
        debug::dprint("========== INFER ONE LEMMA [" + kind + "] ==========");
        debug::dhprint("+++ CURRENT GOAL: ", proof::pr_g, g);
        // Convert templates get their own limit, lemma_convert_timeout. Split and combine
        // templates share lemma_infer_timeout, converted to double.
        const double limit = t.lmt_kind == lemma_typ::LemmaConvert
                                 ? globals::lemma_convert_timeout
                                 : static_cast<double>(globals::lemma_infer_timeout);
        // The template's deadline joins those of the check: every search the
        // inference starts answers unknown once it has passed, and what the
        // inference found by then is not kept.
        std::vector<lemma> lms;
        {
          // The block bounds the life of the deadline scope, so the template's limit applies only
          // while this one inference runs.
          proof::deadline_scope deadline(ps.ctx->budget, limit);
          lms = infer_one_lemma(ps, t);
          // The check happens inside the scope, while the template's deadline is still in force.
          // Lemmas returned by a run that hit the limit are discarded.
          if (deadline.expired()) {
            // -2 is the code under which a template's time limit is reported.
            std::cout << "Signal Code: -2" << std::endl;
            lms.clear();
          }
        }
        debug::dhprint(">>>>> RESULT LEMMA [" + kind + "]: \n", cast::pr_lms, lms);
        return lms;
      });
}

// ---- the kind procedures ------------------------------------------------------------------------

std::vector<lemma> infer_one_lemma_convert(prover_state& ps, const formula& lhs,
                                           const formula& rhs) {
  return debug::trace_2(
      "infer_one_lemma_convert", cast::pr_f, cast::pr_f, cast::pr_lms, lhs, rhs,
      [&]() -> std::vector<lemma> {
        const cast::program& prog = ps.prog;
        auto lvfs = cast::collect_view_form(lhs);
        auto rvfs = cast::collect_view_form(rhs);
        // Only templates with exactly one predicate instance on each side are handled; any other
        // shape yields no lemmas.
        if (lvfs.size() != 1 || rvfs.size() != 1) return {};
        debug::dhprint("LEMMA CONVERT TEMPLATE: ", pr_pair, std::pair{lhs, rhs});
        bool int_ops = false;
        // Integer operators are looked for in every predicate definition of the program, not only
        // in those this template uses.
        for (const auto& vd : prog.prog_view_defns) int_ops = int_ops || cast::has_int_operator_vd(vd);
        std::vector<std::vector<lemma_action>> seqs;
        // Without integer operators, all constraints are inferred at once, first on the left side,
        // then on the right. With them, pointer constraints come before arithmetic ones. The first
        // of those two orders is taken when the left atom has at least as many arguments as the
        // right one. For example, 3 arguments against 2 tries four sequences that start with
        // lhs_ptr. For 1 against 2, only the two sequences that start with rhs_ptr are tried.
        if (!int_ops)
          seqs = {seq({lhs_all}), seq({rhs_all})};
        else if (lvfs[0]->args.size() >= rvfs[0]->args.size())
          seqs = {seq({lhs_ptr, lhs_arith}), seq({lhs_ptr, rhs_arith}), seq({rhs_ptr, rhs_arith}),
                  seq({rhs_ptr, lhs_arith})};
        else
          seqs = {seq({rhs_ptr, lhs_arith}), seq({rhs_ptr, rhs_arith})};
        std::vector<lemma> found = run_sequences(ps, lemma_init(lhs, rhs), seqs);
        std::vector<lemma> result;
        // First pass: keep each lemma, but give it its heap-only left side when that side alone
        // entails the right.
        for (const auto& lm : found) {
          lemma g = lm;
          formula h = heap_part(lm.lm_lhs);
          if (proved(ps, h, lm.lm_rhs)) g.lm_lhs = h;
          result.push_back(g);
        }
        // Second pass: a reverse lemma for each found lemma. For example, if lm_lhs has the free
        // variables {x,y,n} and n1 has {x,y}, then n2 is "exists n." followed by lm_lhs. The
        // reverse lemma is kept only if it is proved, and its sides are then recorded as
        // attempted.
        for (const auto& lm : found) {
          formula n1 = normalize::remove_all_qvars(lm.lm_rhs);
          cast::vars ex = cast::diff_vs(cast::fv(lm.lm_lhs), cast::fv(n1));
          formula n2 = ex.empty() ? lm.lm_lhs : cast::mk_fexists(cast::dedup_vs(ex), lm.lm_lhs);
          debug::dhprint("NLHS: ", cast::pr_f, n1);
          debug::dhprint("NRHS: ", cast::pr_f, n2);
          if (!proved(ps, n1, n2)) continue;
          proof::update_attempt_inferring_lemma(ps, n1, n2);
          result.push_back(cast::mk_lemma(
              "infer_convert (reverse): " + proof::create_lemma_name(n1, n2), n1, n2, true,
              kSynthesised));
        }
        return renamed("lm_convert: ", result);
      });
}

std::vector<lemma> infer_one_lemma_combine(prover_state& ps, const formula& lhs,
                                           const formula& rhs) {
  return debug::trace_2(
      "infer_one_lemma_combine", cast::pr_f, cast::pr_f, cast::pr_lms, lhs, rhs,
      [&]() -> std::vector<lemma> {
        const cast::program& prog = ps.prog;
        debug::dhprint("+++ LEMMA COMBINE TEMPLATE: ", pr_pair, std::pair{lhs, rhs});
        std::vector<view_defn> ld = reached_defns(prog, lhs);
        std::vector<view_defn> rd = reached_defns(prog, rhs);
        // A combine template is inferred only when some predicate reached from the left side is
        // related to some predicate reached from the right side.
        if (!exists_pair(ld, rd, related)) return {};
        bool int_ops = false;
        // Unlike convert, only the definitions reached from the left side are checked for integer
        // operators.
        for (const auto& vd : ld) int_ops = int_ops || cast::has_int_operator_vd(vd);
        std::vector<std::vector<lemma_action>> seqs;
        if (int_ops)
          seqs = {seq({lhs_ptr, lhs_arith}), seq({lhs_ptr, rhs_arith})};
        else
          seqs = {seq({lhs_all})};
        std::vector<lemma> found = run_sequences(ps, lemma_init(lhs, rhs), seqs);
        std::vector<lemma> result;
        for (const auto& lm : found) {
          lemma g = lm;
          auto [qvs, hf, pf] = cast::extract_components_f(lm.lm_lhs);
          formula h = cast::mk_fheap(hf);
          // Conjuncts that only constrain the arguments of one atom say
          // nothing the atom does not; those linking atoms are kept.
          std::vector<cast::heap_atom> atoms = cast::collect_hatom(lm.lm_lhs);
          // With atoms p(x,n) and q(y,m), the conjunct n>0 uses only p's variables and is dropped,
          // while n=m is kept. If there are no atoms, every conjunct is kept.
          std::vector<cast::pure_form> kept;
          for (const auto& c : cast::collect_pure_conjuncts_pf(pf)) {
            cast::vars cv = cast::fv_pf(c);
            bool within_one = false;
            for (const auto& a : atoms) within_one = within_one || cast::subset_vs(cv, cast::fv_ha(a));
            if (!within_one) kept.push_back(c);
          }
          formula k = cast::mk_qform(qvs, cast::mk_fbase(hf, cast::mk_pconj(kept)));
          // The heap-only left side is tried first, since it carries the fewest constraints. The
          // pruned side k comes next, and the lemma stays as found if neither is proved.
          if (proved(ps, h, lm.lm_rhs))
            g.lm_lhs = h;
          else if (proved(ps, k, lm.lm_rhs))
            g.lm_lhs = k;
          result.push_back(g);
        }
        return renamed("lm_combine: ", result);
      });
}

std::vector<lemma> infer_one_lemma_split(prover_state& ps, const formula& lhs,
                                         const formula& rhs) {
  return debug::trace_2(
      "infer_one_lemma_split", cast::pr_f, cast::pr_f, cast::pr_lms, lhs, rhs,
      [&]() -> std::vector<lemma> {
        const cast::program& prog = ps.prog;
        debug::dhprint("+++ LEMMA SPLIT TEMPLATE: ", pr_pair, std::pair{lhs, rhs});
        std::vector<view_defn> ld = reached_defns(prog, lhs);
        std::vector<view_defn> rd = reached_defns(prog, rhs);
        // Beyond related predicates, a split is also worth trying when some left and right
        // predicates have the same number of parameters.
        bool worth = exists_pair(ld, rd, [](const view_defn& d, const view_defn& e) {
          return related(d, e) || d.vd_params.size() == e.vd_params.size();
        });
        if (!worth) return {};
        std::vector<lemma> starts;
        // When the left side calls for arithmetic constraints, or for all constraints, a basic
        // arithmetic inference first supplies the start lemma. An empty answer falls back to the
        // template itself.
        constr_typ c = cast::choose_infer_constr(lhs);
        if (c == constr_typ::CstArith || c == constr_typ::CstAll)
          starts = infer_lemma_constr(proof_mode::InferBasic, constr_typ::CstArith, prog, lhs, rhs,
                                      ps.ctx);
        if (starts.empty()) starts.push_back(lemma_init(lhs, rhs));
        // The split procedure continues from starts[0] only; more than one start lemma is reported
        // through globals::error.
        if (starts.size() > 1) globals::error("infer_lemma_split: expect only 1 lemma");
        // A right side containing data atoms gets its arithmetic constraints inferred on the left
        // side instead of the right.
        bool has_data = !cast::collect_data_form(rhs).empty();
        std::vector<lemma_action> s =
            has_data ? seq({rhs_ptr, lhs_arith}) : seq({rhs_ptr, rhs_arith});
        // The single action sequence runs only if the template's time remains.
        if (lemma_deadline_passed(ps.ctx)) return {};
        return renamed("lm_split: ", infer_lemma_constr_actions(prog, starts[0], s, ps.ctx));
      });
}

// ---- the command steps -----------------------------------------------------------------------

namespace {

template <class Build>
std::vector<lemma> infer_templates(prover_state& ps, const formula& lhs, const formula& rhs,
                                   Build&& build) {
  // All templates are built before any of them is inferred. One goal, built from the command's
  // sides, is passed to every template.
  std::vector<lemma_template> tmpls = build();
  goal g = proof::mk_goal(ps.prog, lhs, rhs, proof_mode::ProveEntail);
  std::vector<lemma> res;
  for (const auto& t : tmpls) {
    // A stop signal or a spent memory budget ends the synthesis with the
    // lemmas found so far: each template is a search of its own.
    interrupt::check();
    // Checked before each template, so a spent budget keeps every lemma found up to that point.
    if (lib::memory_budget_spent()) break;
    std::vector<lemma> r = infer_one_lemma_template(ps, g, t);
    res.insert(res.end(), r.begin(), r.end());
  }
  return res;
}

}  // namespace

// The convert builder ignores its last flag.
std::vector<lemma> infer_lemma_convert(prover_state& ps, const formula& lhs, const formula& rhs) {
  return debug::trace_2("infer_lemma_convert", cast::pr_f, cast::pr_f, cast::pr_lms, lhs, rhs,
                        [&] {
                          return infer_templates(ps, lhs, rhs, [&] {
                            return create_lemma_template_convert(ps, lhs, rhs, false);
                          });
                        });
}

// With all set to true, the split builder drops its filters on unfolded atoms and on variable
// overlap, so every pair that is not two data atoms is considered.
std::vector<lemma> infer_lemma_split(prover_state& ps, const formula& lhs, const formula& rhs) {
  return debug::trace_2("infer_lemma_split", cast::pr_f, cast::pr_f, cast::pr_lms, lhs, rhs, [&] {
    return infer_templates(
        ps, lhs, rhs, [&] { return create_lemma_template_split(ps, lhs, rhs, true); });
  });
}

// With all set to true, the combine builder does not skip unfolded atoms or pairs that share no
// variable.
std::vector<lemma> infer_lemma_combine(prover_state& ps, const formula& lhs, const formula& rhs) {
  return debug::trace_2("infer_lemma_combine", cast::pr_f, cast::pr_f, cast::pr_lms, lhs, rhs,
                        [&] {
                          return infer_templates(ps, lhs, rhs, [&] {
                            return create_lemma_template_combine(ps, lhs, rhs, true);
                          });
                        });
}

std::vector<lemma> synthesize_lemmas(const std::vector<lemma_typ>& kinds, const cast::program& prog,
                                     const formula& lhs, const formula& rhs) {
  // One prover state serves every kind, so the attempts recorded by one kind are seen by the kinds
  // that come after it.
  goal g = proof::mk_goal(prog, lhs, rhs, proof_mode::ProveEntail);
  prover_state ps = proof::mk_prover_state(prog, g, false);
  std::vector<lemma> all;
  for (lemma_typ k : kinds) {
    std::vector<lemma> lms;
    switch (k) {
      case lemma_typ::LemmaSplit:
        lms = infer_lemma_split(ps, lhs, rhs);
        break;
      case lemma_typ::LemmaCombine:
        lms = infer_lemma_combine(ps, lhs, rhs);
        break;
      case lemma_typ::LemmaConvert:
        lms = infer_lemma_convert(ps, lhs, rhs);
        break;
    }
    // Later kinds' searches may use what earlier kinds found.
    for (const auto& lm : lms) ps.theorems.push_back(proof::mk_theorem_from_lemma(prog, lm));
    // Lemmas are returned in the order the kinds were listed.
    all.insert(all.end(), lms.begin(), lms.end());
  }
  return all;
}

}  // namespace prover
