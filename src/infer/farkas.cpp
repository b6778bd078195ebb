/*
 * Runs relation inference as a chain of template iterations. The first kind depends on whether any
 * entailment involves pointers and on strong versus weak mode, and next_kind picks each following
 * kind from the last outcome until it returns none. Each iteration's program feeds the next, and
 * under incremented kinds every model found is excluded by a distinctness constraint. The
 * requested definitions are read from the final program after its dummy templates are reset.
 */
#include "infer/farkas.h"

#include "core/cast/cast.h"
#include "core/debug.h"
#include "core/lib.h"

namespace farkas {

using template_::tk;
using template_::tk_tag;

std::vector<rel_defn> solve_pentails_precise(const program& prog,
                                             const std::optional<std::vector<std::string>>& names,
                                             bool strong, const std::vector<pure_entail>& pents) {
  return debug::trace_2("solve_pentails_precise", pr_ents, pr_inf, pr_rels, pents, strong, [&] {
    std::vector<std::string> ns;
    // An empty name list counts as no list: the names are then those of the template relations
    // that the entailments use.
    if (names && !names->empty())
      ns = *names;
    else
      ns = cast::find_template_rel_names(prog.prog_rel_defns, pents);
    return solve_pentails_incr(prog, ns, strong, pents);
  });
}

namespace {

// The kind after an iteration, or none to stop.
std::optional<tk> next_kind(bool strong, bool success, const tk& k) {
  const int64_t limit = globals::farkas_iter_limit;
  // Weak inference: success ends the chain, a failed linear template becomes a conjunction of two,
  // and a failed conjunction of n grows to n + 1 while n is below the limit; with limit 3 the
  // kinds run Linear, Conj 2, Conj 3, then stop.
  if (!strong) {
    if (success) return std::nullopt;
    if (k.tag == tk_tag::LinearT) return template_::ConjT(2);
    if (k.tag == tk_tag::ConjT && k.n < limit) return template_::ConjT(k.n + 1);
    return std::nullopt;
  }
  // Strong inference: a failure downgrades an equality kind and otherwise ends the chain; a
  // success asks for one more equality while the kind's increment count is below the limit.
  if (!success) {
    if (template_::is_eq_tk(k)) return template_::downgrade_tk(k);
    return std::nullopt;
  }
  if (template_::get_incr_num_tk(k) < limit) return template_::mk_incr_tk(k);
  return std::nullopt;
}

}  // namespace

std::vector<rel_defn> solve_pentails_incr(const program& prog,
                                          const std::vector<std::string>& names, bool strong,
                                          const std::vector<pure_entail>& pents) {
  return debug::trace_3("solve_pentails_incr_x", lib::pr_ids, lib::pr_bool, cast::pr_pents,
                        cast::pr_rdefns, names, strong, pents, [&] {
                          bool ptr = false;
                          for (const auto& p : pents) ptr = ptr || cast::is_ptr_pure_entail(p);
                          tk k = ptr ? (strong ? template_::EqPtrT() : template_::NePtrT())
                                     : (strong ? template_::EqArithT() : template_::LinearT());
                          program p = prog;
                          std::vector<pure_form> extra;
                          program final_prog;
                          while (true) {
                            auto [p1, defs, m] =
                                solve_pentails_incr_one_conj(k, p, names, extra, pents);
                            auto next = next_kind(strong, !defs.empty(), k);
                            if (!next) {
                              // p1 is the input program when the iteration failed, so a failed
                              // last try leaves the previous success's definitions in place.
                              final_prog = normalize_dummy_rdefn(p1);
                              break;
                            }
                            // An incremented kind keeps every earlier model's distinctness
                            // constraint and adds this one; any other kind starts again with no
                            // extra constraints.
                            if (template_::is_incr_tk(*next))
                              extra.push_back(mk_distinct_constr(m));
                            else
                              extra.clear();
                            k = *next;
                            p = std::move(p1);
                          }
                          std::vector<rel_defn> out;
                          for (const auto& n : names)
                            out.push_back(cast::find_rel_defn(final_prog.prog_rel_defns, n));
                          return out;
                        });
}

iter_result solve_pentails_incr_one_conj(const tk& k, const program& prog,
                                         const std::vector<std::string>& names,
                                         const std::vector<pure_form>& extra,
                                         const std::vector<pure_entail>& pents) {
  return debug::trace_3(
      "solve_pentails_incr_one_conj", template_::pr_tk, lib::pr_ids, pr_ents,
      [](const iter_result& r) { return pr_rels(std::get<1>(r)); }, k, names, pents,
      [&]() -> iter_result {
        bool pointer = template_::is_ptr_tk(k);
        auto [st, m, p1] = pointer ? solve_pentails_ptr_templ(k, prog, names, extra, pents)
                                   : solve_pentails_templ(k, prog, names, extra, pents);
        // Any status but true counts as failure: the input program comes back unchanged, with no
        // definitions and an empty model.
        if (st != mvl::MvlTrue) return {prog, {}, {}};
        auto defs = sst_model_rels(pointer, p1, pents, m);
        program p2 = p1;
        for (const auto& d : defs) p2.prog_rel_defns = cast::update_rel_defn(p2.prog_rel_defns, d);
        return {p2, defs, m};
      });
}

pure_form mk_distinct_constr(const model& m) {
  // Fewer than two values, or values that are all zero, give the trivial constraint true.
  if (m.size() < 2) return cast::mk_true(globals::no_pos());
  const std::pair<var, exp>* first = nullptr;
  for (const auto& e : m)
    if (!cast::is_zero_exp(e.second)) {
      first = &e;
      break;
    }
  if (!first) return cast::mk_true(globals::no_pos());
  exp v0 = cast::mk_exp_var(first->first);
  std::vector<pure_form> eqs;
  // Each other value v with model value n gives v0 * n = v * n0, with n0 the first nonzero value;
  // the negated conjunction forbids m and its multiples. Example: m = {a: 2, b: 3} yields not (a *
  // 3 = b * 2).
  for (const auto& [v, n] : m) {
    if (cast::eq_var(v, first->first)) continue;
    exp l = cast::mk_bin_op(cast::bin_op::Mul, v0, n);
    exp r = cast::mk_bin_op(cast::bin_op::Mul, cast::mk_exp_var(v), first->second);
    eqs.push_back(cast::mk_eq_exp(l, r));
  }
  return cast::mk_pneg(cast::mk_pconj(eqs));
}

program normalize_dummy_rdefn(const program& prog) {
  program r = prog;
  for (auto& rd : r.prog_rel_defns)
    if (auto* t = std::get_if<cast::RelTemplate>(&rd.rel_body); t && t->dummy)
      rd.rel_body = cast::RelUnknown{};
  return r;
}

}  // namespace farkas
