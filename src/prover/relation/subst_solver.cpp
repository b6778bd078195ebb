// The substitution solver: for each relation instance of one pure entailment,
// the facts the entailment states about the instance's arguments, less what
// the other side already gives, renamed into the relation's parameters.
#include <string>
#include <utility>
#include <vector>

#include "core/cast/cast.h"
#include "core/debug.h"
#include "core/lib.h"
#include "infer/absorbed.h"
#include "infer/readings.h"
#include "proof/lemma_names.h"
#include "prover/relation/relation.h"
#include "pure/puretp.h"

namespace iprover {

using cast::exp;
using cast::pure_entail;
using cast::pure_form;
using cast::rel_defn;
using cast::rform;
using globals::var;

namespace {

using alternatives = std::vector<std::vector<rel_defn>>;

// argument variable -> parameter (as an expression)
using binding = std::pair<var, exp>;

std::string pr_bindings(const std::vector<binding>& bs) {
  return cast::pr_substs(bs);
}

std::string pr_binding_groups(const std::vector<std::vector<binding>>& gs) {
  return lib::pr_list(pr_bindings, gs);
}

// The conjunction of the facts whose free variables all lie in vs.
pure_form facts_about(const std::vector<pure_form>& facts, const std::vector<var>& vs) {
  std::vector<pure_form> kept;
  for (const auto& f : facts)
    if (cast::subset_vs(cast::fv_pf(f), vs)) kept.push_back(f);
  return cast::mk_pconj(kept, globals::no_pos());
}

std::vector<rform> instances_among(const std::vector<pure_form>& conjuncts) {
  std::vector<rform> out;
  for (const auto& c : conjuncts)
    if (auto* r = cast::as<cast::PRel>(c)) out.push_back(r->rf);
  return out;
}

}  // namespace

pure_form div_pure_form(const pure_form& f, const pure_form& g) {
  return debug::trace_2("div_pure_form", cast::pr_pf, cast::pr_pf, cast::pr_pf, f, g, [&] {
    std::vector<pure_form> kept;
    for (const auto& c : cast::collect_pure_conjuncts_pf(f))
      if (readings::surely_not_implied(puretp::check_imply(g, c))) kept.push_back(c);
    return cast::mk_pconj(kept, globals::no_pos());
  });
}

alternatives subst_rdefn(const rel_defn& rd, const std::vector<exp>& args, const pure_form& pf) {
  return infer_failures::absorbing(
      "subst_rdefn",
      [&]() -> alternatives {
        // Bodies are written over the parameters, so every argument must be a
        // plain variable that can be renamed into its parameter.
        if (args.size() != rd.rel_params.size()) return {};
        std::vector<binding> pairs;
        for (size_t i = 0; i < args.size(); ++i) {
          const auto* v = cast::as<cast::Var>(args[i]);
          if (v == nullptr) {
            debug::dhprint("subst_rdefn: need to currify: ", cast::pr_e, args[i]);
            return {};
          }
          pairs.emplace_back(v->v, cast::mk_exp_var(rd.rel_params[i]));
        }
        // One group per argument variable, each listing the parameters it fills.
        std::vector<std::vector<binding>> groups = lib::cluster(
            [](const binding& a, const binding& b) { return a.first.name.compare(b.first.name); },
            pairs);
        debug::dhprint("clustered_ssts: ", pr_binding_groups, groups);
        // A variable passed for three or more parameters gives too many choices.
        groups = lib::exclude([](const std::vector<binding>& g) { return g.size() > 2; }, groups);
        alternatives alts;
        for (const auto& sst : lib::gen_cartesian(groups)) {
          debug::dhprint("ssts: ", pr_bindings, sst);
          std::vector<var> dom;
          for (const auto& b : sst) dom.push_back(b.first);
          pure_form body =
              cast::subst_pf(sst, facts_about(cast::collect_pure_conjuncts_pf(pf), dom));
          alts.push_back(
              {cast::mk_rel_defn(rd.rel_name, rd.rel_params, cast::RelKnown{body}, rd.rel_pos)});
        }
        return proof::dedup_rdefnss(alts);
      },
      [] { return alternatives{}; });
}

alternatives solve_one_pure_entail(const cast::program& prog, const pure_entail& pent) {
  return debug::trace_1("solve_one_pure_entail", cast::pr_pent, cast::pr_rdefnss, pent, [&] {
    debug::dhprint("IPROVER: SOLVE ENTAIL: ", cast::pr_pent, pent);
    const std::vector<rform> lrfs = instances_among(cast::collect_pure_conjuncts_pf(pent.pent_lhs));
    const std::vector<rform> rrfs = instances_among(cast::collect_pure_conjuncts_pf(pent.pent_rhs));
    const std::vector<pure_form> lfacts =
        cast::collect_pure_conjuncts_pf(cast::remove_all_rform_pf(pent.pent_lhs));
    const std::vector<pure_form> rfacts =
        cast::collect_pure_conjuncts_pf(cast::remove_all_rform_pf(pent.pent_rhs));
    // Every relation must be defined (unknown bodies included) in prog; a
    // missing one is the lookup's failure, passed on.
    std::vector<rel_defn> rds;
    {
      std::vector<std::string> names;
      for (const auto* rfs : {&lrfs, &rrfs})
        for (const auto& rf : *rfs)
          if (!globals::mem_ss(rf.name, names)) names.push_back(rf.name);
      for (const auto& n : names) rds.push_back(cast::find_rel_defn(prog.prog_rel_defns, n));
    }
    auto defn_of = [&](const std::string& name) -> const rel_defn& {
      return cast::find_rel_defn(rds, name);
    };
    // left: what the right side demands and the left does not give; right:
    // what the left side gives and the right does not state.
    auto candidates = [&](const rform& rf, bool left) {
      std::vector<var> vs = cast::dedup_vs(cast::fv_exps(rf.args));
      pure_form l = facts_about(lfacts, vs);
      pure_form r = facts_about(rfacts, vs);
      pure_form body = left ? div_pure_form(r, l) : div_pure_form(l, r);
      std::vector<rel_defn> out;
      for (const auto& alt : subst_rdefn(defn_of(rf.name), rf.args, body))
        out.insert(out.end(), alt.begin(), alt.end());
      return out;
    };
    std::vector<std::vector<rel_defn>> lcands, rcands;
    for (const auto& rf : lrfs) lcands.push_back(candidates(rf, true));
    for (const auto& rf : rrfs) rcands.push_back(candidates(rf, false));
    alternatives result = lib::gen_cartesian(lcands);
    for (auto& alt : lib::gen_cartesian(rcands)) result.push_back(std::move(alt));
    debug::dhprint("IPROVER: RESULT: ", cast::pr_rdefnss, result);
    return result;
  });
}

}  // namespace iprover
