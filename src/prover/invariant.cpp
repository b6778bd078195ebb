#include "prover/invariant.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/cast/cast.h"
#include "core/checked_int.h"
#include "core/debug.h"
#include "core/interrupt.h"
#include "core/lib.h"
#include "core/lib_time.h"
#include "infer/absorbed.h"
#include "infer/readings.h"
#include "prover/prover.h"
#include "pure/puretp.h"

namespace transform {

using cast::exp;
using cast::formula;
using cast::program;
using cast::pure_entail;
using cast::pure_form;
using cast::rel_defn;
using cast::view_defn;
using globals::typ;
using globals::var;

namespace {

using kind_test = bool (*)(const typ&);

bool any_typ(const typ&) {
  return true;
}

std::string inv_name(const std::string& pred) {
  return pred + "_inv";
}

// The name of the relation inferred for `vd`: its "_inv" name, unless a case
// already names a relation so (the input's own, which must stay apart from
// the unknown); then the first of "_inv_1", "_inv_2", ... that none names.
// The other predicates' "_inv" names end in "_inv" and cannot meet these.
std::string own_inv_name(const view_defn& vd) {
  std::vector<std::string> met;
  for (const auto& c : vd.vd_cases)
    for (const auto& rf : cast::collect_rform(c.vdc_form)) met.push_back(rf.name);
  const std::string base = inv_name(vd.vd_name);
  if (!globals::mem_ss(base, met)) return base;
  for (int64_t k = 1;; ++k) {
    std::string candidate = base + "_" + std::to_string(k);
    if (!globals::mem_ss(candidate, met)) return candidate;
  }
}

// The type by which an argument joins a kind: a variable's own, null's, and
// Int for every other expression.
typ arg_typ(const exp& e) {
  if (const auto* v = cast::as<cast::Var>(e)) return v->v.type;
  if (cast::is<cast::NullConst>(e)) return globals::typ_null();
  return globals::typ_int();
}

// A case formula as the premise of its entailment: its pure part and, for
// every predicate instance, that predicate's "_inv" relation over the
// arguments of the kind (the recursive instances, of `self`, thus become
// instances of the relation being inferred, `self_rel`). Data atoms add
// nothing; existential variables become free, which keeps the entailment's
// validity. None when an instance has no argument of the kind: no relation
// instance can stand for it.
std::optional<pure_form> encode_lhs_inv(const formula& f, kind_test of_kind,
                                        const std::string& self, const std::string& self_rel) {
  if (const auto* e = cast::as<cast::FExists>(f))
    return encode_lhs_inv(e->body, of_kind, self, self_rel);
  if (cast::is<cast::FForall>(f)) globals::error("encode_lhs_inv: not expect: " + cast::pr_f(f));
  const auto& b = std::get<cast::FBase>(f->v);
  std::vector<pure_form> parts{b.pf};
  for (const auto& vf : cast::collect_view_form_hf(b.hf)) {
    std::vector<exp> args;
    for (const auto& a : vf->args)
      if (of_kind(arg_typ(a))) args.push_back(a);
    if (args.empty()) return std::nullopt;
    const std::string rel = vf->name == self ? self_rel : inv_name(vf->name);
    parts.push_back(cast::mk_prel(cast::mk_rform(rel, std::move(args))));
  }
  return cast::mk_pconj(parts);
}

// The inference problem of one kind: the relation's parameters and one
// entailment per case.
struct inv_problem {
  std::string name;
  std::vector<var> params;
  std::vector<pure_entail> pents;
};

// None when some predicate instance has no argument of the kind.
std::optional<inv_problem> pose_inv_problem(const view_defn& vd, kind_test of_kind) {
  inv_problem pb;
  pb.name = own_inv_name(vd);
  for (const auto& v : vd.vd_params)
    if (of_kind(v.type)) pb.params.push_back(v);
  std::vector<exp> pargs;
  for (const auto& v : pb.params) pargs.push_back(cast::mk_exp_var(v));
  const pure_form rhs = cast::mk_prel(cast::mk_rform(pb.name, std::move(pargs)));
  for (const auto& c : vd.vd_cases) {
    std::optional<pure_form> lhs = encode_lhs_inv(c.vdc_form, of_kind, vd.vd_name, pb.name);
    if (!lhs) return std::nullopt;
    pb.pents.push_back(cast::mk_pure_entail(*lhs, rhs));
  }
  debug::dhprint("INV_PENTS: \n", cast::pr_pents, pb.pents);
  return pb;
}

// Two kinds that select the same parameters and arguments pose the same
// problem (a predicate over integers only, or over pointers only, poses its
// combined problem once more): the answer of the first serves both.
bool same_problem(const inv_problem& a, const inv_problem& b) {
  if (a.params.size() != b.params.size() || a.pents.size() != b.pents.size()) return false;
  for (size_t i = 0; i < a.params.size(); ++i)
    if (!cast::eq_var(a.params[i], b.params[i])) return false;
  for (size_t i = 0; i < a.pents.size(); ++i)
    if (!cast::eq_pf(a.pents[i].pent_lhs, b.pents[i].pent_lhs) ||
        !cast::eq_pf(a.pents[i].pent_rhs, b.pents[i].pent_rhs))
      return false;
  return true;
}

bool holds_for_every_case(const program& prog, const rel_defn& cand,
                          const std::vector<pure_entail>& pents) {
  const program p = cast::replace_prog_rdefns(prog, {cand});
  for (const auto& pe : pents)
    if (!readings::surely_valid(puretp::check_pure_entail(pe, &p))) return false;
  return true;
}

std::optional<pure_form> solve_inv_problem(const inv_problem& pb) {
  // A case that uses another predicate (or relation) names a second
  // relation, which the private program leaves undefined: the template
  // engines take one relation at a time and the substitution solver needs
  // every relation defined, so no answer can define this one.
  for (const auto& p : pb.pents)
    for (const auto& rf : cast::collect_rform_pent(p))
      if (rf.name != pb.name) return std::nullopt;
  program iprog = cast::mk_program("inv");
  iprog.prog_rel_defns = {cast::mk_rel_defn_unknown(pb.name, pb.params)};
  std::optional<rel_defn> solved;
  for (const auto& ans : prover::infer_unknown_relations(globals::infer_rels_typ::InferRelsWeak,
                                                         iprog, pb.pents)) {
    for (const auto& rd : ans.rdefns)
      if (rd.rel_name == pb.name) {
        solved = rd;
        break;
      }
    if (solved) break;
  }
  if (!solved) return std::nullopt;
  debug::dhprint("INV_SOLVED: ", cast::pr_rdefn, *solved);
  // Every search relies on the invariant: it is kept only when each case,
  // its instances under the invariant, is seen to imply it (so it holds of
  // every model by induction on the unfolding), whatever the engine that
  // found it.
  if (!holds_for_every_case(iprog, *solved, pb.pents)) return std::nullopt;
  rel_defn strong = strengthen_invariant(iprog, *solved, pb.pents);
  debug::dhprint("INV_STRENGTHENED: ", cast::pr_rdefn, strong);
  if (const auto* k = std::get_if<cast::RelKnown>(&strong.rel_body)) return k->pf;
  return std::nullopt;
}

// The invariant of one kind, and the problem it answered (to share the
// answer with a later kind posing the same one).
struct kind_answer {
  std::optional<inv_problem> problem;
  std::optional<pure_form> inv;
};

kind_answer find_inv_of_vars(const view_defn& vd, kind_test of_kind,
                             const std::vector<const kind_answer*>& earlier) {
  kind_answer r;
  infer_failures::absorbing(
      "compute_view_invariant",
      [&] {
        r.problem = pose_inv_problem(vd, of_kind);
        if (!r.problem) return;
        for (const kind_answer* e : earlier)
          if (e->problem && same_problem(*e->problem, *r.problem)) {
            r.inv = e->inv;
            return;
          }
        r.inv = solve_inv_problem(*r.problem);
      },
      [&] { r.inv = std::nullopt; });
  return r;
}

bool is_inequality(cast::bin_rel r) {
  return r == cast::bin_rel::Lt || r == cast::bin_rel::Le || r == cast::bin_rel::Gt ||
         r == cast::bin_rel::Ge;
}

// a op b as 0 op b - a, for the four inequalities; anything else unchanged.
pure_form zero_on_left(const pure_form& c) {
  const auto* r = cast::as<cast::BinRel>(c);
  if (r == nullptr || !is_inequality(r->rel)) return c;
  exp diff = cast::mk_bin_op(cast::bin_op::Sub, r->rhs, r->lhs);
  return cast::mk_bin_rel(r->rel, cast::mk_iconst(0), diff, r->pos, false);
}

// c op e one unit stronger: the constant moves away from e's side.
std::optional<pure_form> one_unit_stronger(const pure_form& c) {
  const auto* r = cast::as<cast::BinRel>(c);
  if (r == nullptr || !is_inequality(r->rel)) return std::nullopt;
  const auto* k = cast::as<cast::IConst>(r->lhs);
  if (k == nullptr) return std::nullopt;
  const bool up = r->rel == cast::bin_rel::Lt || r->rel == cast::bin_rel::Le;
  // At the end of int64_t there is no stronger constant to write.
  const std::optional<int64_t> n = checked::try_add(k->value, up ? 1 : -1);
  if (!n) return std::nullopt;
  return cast::mk_bin_rel(r->rel, cast::mk_iconst(*n), r->rhs, r->pos, false);
}

}  // namespace

rel_defn strengthen_invariant(const program& prog, const rel_defn& rd,
                              const std::vector<pure_entail>& pents) {
  rel_defn cur = rd;
  for (int64_t step = 0; step < invariant_strengthen_limit; ++step) {
    interrupt::check();
    const auto* k = std::get_if<cast::RelKnown>(&cur.rel_body);
    if (k == nullptr) return cur;
    std::vector<pure_form> conjs = cast::collect_pure_conjuncts_pf(k->pf);
    for (auto& c : conjs) c = zero_on_left(c);
    std::optional<rel_defn> next;
    for (size_t i = 0; i < conjs.size() && !next; ++i) {
      std::optional<pure_form> s = one_unit_stronger(conjs[i]);
      if (!s) continue;
      std::vector<pure_form> body{*s};
      for (size_t j = 0; j < conjs.size(); ++j)
        if (j != i) body.push_back(conjs[j]);
      rel_defn cand = cast::mk_rel_defn(cur.rel_name, cur.rel_params,
                                        cast::RelKnown{cast::mk_pconj(body)}, cur.rel_pos);
      if (holds_for_every_case(prog, cand, pents)) next = std::move(cand);
    }
    if (!next) return cur;
    cur = std::move(*next);
  }
  return cur;
}

cast::view_inv compute_view_invariant(const view_defn& vd) {
  return debug::trace_1("compute_view_invariant", cast::pr_vdefn, cast::pr_view_inv, vd, [&] {
    const kind_answer arith = find_inv_of_vars(vd, globals::is_int_typ, {});
    const kind_answer pointer = find_inv_of_vars(vd, globals::is_ptr_typ, {&arith});
    const kind_answer all = find_inv_of_vars(vd, any_typ, {&arith, &pointer});
    cast::view_inv inv;
    inv.inv_arith = arith.inv;
    inv.inv_pointer = pointer.inv;
    inv.inv_all = all.inv;
    inv.inv_user = vd.vd_invariant.inv_user;
    return inv;
  });
}

std::vector<view_defn> update_view_invariant(const std::vector<view_defn>& vds) {
  std::vector<view_defn> out;
  out.reserve(vds.size());
  for (const auto& vd : vds) {
    view_defn d = vd;
    d.vd_invariant = compute_view_invariant(vd);
    out.push_back(std::move(d));
  }
  return out;
}

}  // namespace transform
