/*
 * Defines template kinds as tagged values with constructors and predicates, plus accessors for the
 * unknown coefficients that a template body carries. Template objects build, for one relation
 * definition, a formula over fresh integer coefficient variables together with the list of those
 * variables. update_rel_defn installs that result through the virtual mk_templ, get_form and
 * get_unk_coes. Coefficient names come from a local counter and embed the relation name and, for
 * conjunction kinds, the conjunct index. That keeps them distinct across relations and conjuncts,
 * but the same relation templated twice gets the same names. mk_templ_object maps each kind to the
 * class that serves it.
 */
#include "infer/template.h"

#include "core/cast/cast.h"
#include "core/debug.h"
#include "core/lib.h"

namespace template_ {

using cast::exp;

// ---- template kinds ----------------------------------------------------------

tk LinearT() {
  // Constant kinds carry n = 0 and no inner kind.
  return {tk_tag::LinearT, 0, nullptr};
}
tk EqArithT() {
  return {tk_tag::EqArithT, 0, nullptr};
}
tk EqPtrT() {
  return {tk_tag::EqPtrT, 0, nullptr};
}
tk NePtrT() {
  return {tk_tag::NePtrT, 0, nullptr};
}
tk ConjT(int64_t n) {
  return {tk_tag::ConjT, n, nullptr};
}
tk EqArithConjT(int64_t n) {
  return {tk_tag::EqArithConjT, n, nullptr};
}
tk EqPtrConjT(int64_t n) {
  return {tk_tag::EqPtrConjT, n, nullptr};
}
tk IncrT(const tk& k, int64_t n) {
  // The inner kind is copied once and shared by every copy of this tk.
  return {tk_tag::IncrT, n, std::make_shared<const tk>(k)};
}

// n is compared only for the conjunction kinds and IncrT, so constant kinds are equal on tag
// alone.
bool eq_tk(const tk& a, const tk& b) {
  if (a.tag != b.tag) return false;
  switch (a.tag) {
    case tk_tag::ConjT:
    case tk_tag::EqArithConjT:
    case tk_tag::EqPtrConjT:
      return a.n == b.n;
    case tk_tag::IncrT:
      return a.n == b.n && eq_tk(*a.inner, *b.inner);
    default:
      return true;
  }
}

std::string pr_tk(const tk& k) {
  switch (k.tag) {
    case tk_tag::LinearT:
      return "LinearT";
    case tk_tag::EqArithT:
      return "EqArithT";
    case tk_tag::EqPtrT:
      return "EqPtrT";
    case tk_tag::NePtrT:
      return "NePtrT";
    case tk_tag::ConjT:
      return "ConjT " + std::to_string(k.n);
    case tk_tag::EqArithConjT:
      return "EqArithConjT " + std::to_string(k.n);
    case tk_tag::EqPtrConjT:
      return "EqPtrConjT " + std::to_string(k.n);
    case tk_tag::IncrT:
      return "IncrT" + lib::pr_pair(pr_tk, lib::pr_int, std::pair<tk, int64_t>(*k.inner, k.n));
  }
  // Reached only for a tag outside the enum.
  return "";
}

bool is_neq_ptr_tk(const tk& k) {
  return k.tag == tk_tag::NePtrT;
}

// IncrT looks through to the kind it refines, as is_ptr_tk does.
bool is_eq_tk(const tk& k) {
  switch (k.tag) {
    case tk_tag::EqArithT:
    case tk_tag::EqPtrT:
    case tk_tag::EqArithConjT:
    case tk_tag::EqPtrConjT:
      return true;
    case tk_tag::IncrT:
      return is_eq_tk(*k.inner);
    default:
      return false;
  }
}

bool is_ptr_tk(const tk& k) {
  switch (k.tag) {
    case tk_tag::EqPtrT:
    case tk_tag::NePtrT:
    case tk_tag::EqPtrConjT:
      return true;
    case tk_tag::IncrT:
      return is_ptr_tk(*k.inner);
    default:
      return false;
  }
}

bool is_incr_tk(const tk& k) {
  return k.tag == tk_tag::IncrT;
}

bool is_conj_tk(const tk& k) {
  switch (k.tag) {
    case tk_tag::ConjT:
    case tk_tag::EqArithConjT:
    case tk_tag::EqPtrConjT:
      // A conjunction kind of size 1 or less does not count as a conjunction.
      return k.n >= 2;
    default:
      return false;
  }
}

// EqArithT becomes LinearT and EqPtrT becomes NePtrT. IncrT drops its wrapper, so IncrT(EqPtrT, 3)
// gives NePtrT. The conjunction kinds come back unchanged.
tk downgrade_tk(const tk& k) {
  switch (k.tag) {
    case tk_tag::EqArithT:
      return LinearT();
    case tk_tag::EqPtrT:
      return NePtrT();
    case tk_tag::IncrT:
      return downgrade_tk(*k.inner);
    default:
      return k;
  }
}

tk mk_incr_tk(const tk& k) {
  // IncrT is never nested: IncrT(k, 2) becomes IncrT(k, 3), and LinearT becomes IncrT(LinearT, 1).
  if (k.tag == tk_tag::IncrT) return IncrT(*k.inner, k.n + 1);
  return IncrT(k, 1);
}

int64_t get_incr_num_tk(const tk& k) {
  return k.tag == tk_tag::IncrT ? k.n : -1;
}

// ---- unknown coefficients ------------------------------------------------------

std::string pr_unk_coes_conj(const unk_coes_conj& c) {
  // Parameter coefficients are printed before base coefficients.
  std::vector<var> all = c.param_coes;
  all.insert(all.end(), c.base_coes.begin(), c.base_coes.end());
  return lib::pr_list([](const var& v) { return cast::pr_var(v); }, all,
                      {.sep = ", ", .obr = "[", .cbr = "]"});
}

std::string pr_unk_coes_rel(const unk_coes_rel& u) {
  return u.rel_name + "(" + lib::pr_list(pr_unk_coes_conj, u.conjs) + ")";
}

// One list per conjunct, while get_unk_param_coes flattens them into one.
std::vector<std::vector<var>> get_unk_param_coes_conj(const unk_coes_rel& u) {
  std::vector<std::vector<var>> r;
  for (const auto& c : u.conjs) r.push_back(c.param_coes);
  return r;
}

std::vector<var> get_unk_param_coes(const unk_coes_rel& u) {
  std::vector<var> r;
  for (const auto& c : u.conjs) r.insert(r.end(), c.param_coes.begin(), c.param_coes.end());
  return r;
}

std::vector<var> get_unk_base_coes(const unk_coes_rel& u) {
  std::vector<var> r;
  for (const auto& c : u.conjs) r.insert(r.end(), c.base_coes.begin(), c.base_coes.end());
  return r;
}

std::vector<var> get_all_unk_coes(const unk_coes_rel& u) {
  std::vector<var> r = get_unk_param_coes(u);
  std::vector<var> b = get_unk_base_coes(u);
  // The flattened order is all parameter coefficients of every conjunct, then all base
  // coefficients; it is not interleaved by conjunct.
  r.insert(r.end(), b.begin(), b.end());
  return r;
}

std::optional<unk_coes_rel> get_unk_coes_rel_defn(const rel_defn& rd) {
  // Only template bodies carry unknown coefficients; a known body gives nullopt.
  if (auto* t = std::get_if<cast::RelTemplate>(&rd.rel_body)) return t->unk_coes;
  return std::nullopt;
}

std::vector<unk_coes_rel> get_unk_coes_pf(const program& prog, const pure_form& pf) {
  return debug::trace_1(
      "get_unk_coes_pf", cast::pr_pf,
      [](const std::vector<unk_coes_rel>& r) { return lib::pr_list(pr_unk_coes_rel, r); }, pf,
      [&] {
        std::vector<unk_coes_rel> r;
        // Relations found in pf with known bodies are skipped.
        for (const auto& rd : cast::find_rel_defn_pf(prog.prog_rel_defns, pf))
          if (auto u = get_unk_coes_rel_defn(rd)) r.push_back(*u);
        return r;
      });
}

std::vector<unk_coes_rel> dedup_unk_coes_rels(const std::vector<unk_coes_rel>& l) {
  return globals::dedup_gen(
      [](const unk_coes_rel& a, const unk_coes_rel& b) { return a.rel_name == b.rel_name; }, l);
}

rel_defn mk_rdefn_dummy(const std::string& name, const std::vector<var>& params,
                        const globals::pos& p) {
  GenericTempl g;
  // GenericTempl gives an empty coefficient list and a true formula. The third field is true here,
  // while mk_rel_body sets it false.
  cast::rel_body body =
      cast::RelTemplate{g.get_unk_coes(g.mk_templ(cast::mk_rel_defn_unknown(name, params))),
                        cast::mk_true(globals::no_pos()), true};
  return cast::mk_rel_defn(name, params, body, p);
}

// ---- counter ---------------------------------------------------------------------

std::string counter::get_name(const std::string& prefix) {
  // Because cnt_ starts at -1, the first name is prefix_0.
  return prefix + "_" + std::to_string(inc_and_get());
}
int64_t counter::inc_and_get() {
  cnt_ = cnt_ + 1;
  return cnt_;
}
void counter::reset() {
  // Back to -1, so the next name is again prefix_0.
  cnt_ = -1;
}

// ---- base class ------------------------------------------------------------------

cast::pure_entail templ_base::update_pure_entail(const program& prog,
                                                 const cast::pure_entail& pent) const {
  cast::pure_entail r = pent;
  // Both sides are unfolded against the program's own relation definitions.
  r.pent_lhs = cast::unfold_rform_pf(prog.prog_rel_defns, pent.pent_lhs);
  r.pent_rhs = cast::unfold_rform_pf(prog.prog_rel_defns, pent.pent_rhs);
  return r;
}

program templ_base::update_rel_defn(const tk& k, const program& prog,
                                    const std::vector<std::string>& names) {
  // Rebuilds the list in its original order. Only relations named in names are rewritten; a known
  // body is rewritten only under IncrT, and every other definition is copied unchanged.
  program r = prog;
  r.prog_rel_defns.clear();
  for (const auto& rd : prog.prog_rel_defns) {
    if (globals::mem_ss(rd.rel_name, names) &&
        (is_incr_tk(k) || std::holds_alternative<cast::RelTemplate>(rd.rel_body))) {
      rel_defn nrd = rd;
      // mk_rel_body dispatches to this object's virtual mk_templ, so the kind of the object
      // decides the new body, not k.
      nrd.rel_body = mk_rel_body(rd);
      r.prog_rel_defns.push_back(std::move(nrd));
    } else {
      r.prog_rel_defns.push_back(rd);
    }
  }
  return r;
}

cast::rel_body templ_base::mk_rel_body(const rel_defn& rd) {
  templ_value t = mk_templ(rd);
  pure_form f = get_form(t);
  unk_coes_rel u = get_unk_coes(t);
  // Installed templates set the third field false, unlike mk_rdefn_dummy.
  return cast::RelTemplate{std::move(u), std::move(f), false};
}

// ---- generic placeholder -----------------------------------------------------------

pure_form GenericTempl::get_form(const templ_value& t) const {
  return t.form;
}
templ_value GenericTempl::mk_templ(const rel_defn&) {
  return {"", {}, cast::mk_true(globals::no_pos())};
}
unk_coes_rel GenericTempl::get_unk_coes(const templ_value&) const {
  return {"", {}};
}

// ---- conjunction classes ------------------------------------------------------------

pure_form conj_templ_base::get_form(const templ_value& t) const {
  return t.form;
}
unk_coes_rel conj_templ_base::get_unk_coes(const templ_value& t) const {
  return {t.name, t.conjs};
}
void conj_templ_base::add_unk_coes(const unk_coes_conj& c) {
  unk_coes_.push_back(c);
}
void conj_templ_base::reset_unk_coes() {
  unk_coes_.clear();
}

templ_value conj_templ_base::mk_templ(const rel_defn& rd) {
  // Cleared first so a second call does not add its coefficients to those of the first.
  reset_unk_coes();
  pure_form body;
  // n <= 0 gives true with no coefficients, and n == 1 gives one conjunct without a conjunction
  // around it.
  if (n_ <= 0) {
    body = cast::mk_true(globals::no_pos());
  } else if (n_ == 1) {
    body = mk_base_templ(1, rd.rel_name, rd.rel_params);
  } else {
    std::vector<pure_form> conjs;
    // Conjuncts are built from i = n down to 1, so unk_coes_ lists them in formula order; n = 3
    // gives the prefixes _c_3, _c_2, _c_1.
    for (int64_t i = n_; i >= 1; --i) conjs.push_back(mk_base_templ(i, rd.rel_name, rd.rel_params));
    body = cast::mk_pconj(conjs, globals::no_pos());
  }
  return {rd.rel_name, unk_coes_, body};
}

namespace {

var int_var(const std::string& name) {
  return cast::mk_var(name, globals::typ_int());
}

// start + c1*x1 + ... + cm*xm, left to right.
exp weighted_sum(exp start, const std::vector<var>& coes, const std::vector<var>& params) {
  exp sum = std::move(start);
  for (size_t j = 0; j < coes.size(); ++j) {
    exp prod =
        cast::mk_bin_op(cast::bin_op::Mul, cast::mk_exp_var(coes[j]), cast::mk_exp_var(params[j]));
    sum = cast::mk_bin_op(cast::bin_op::Add, sum, prod);
  }
  return sum;
}

// One arithmetic conjunct c0 + c1*x1 + ... >= 0 (or = 0), named prefix_0, prefix_1, ...
pure_form arith_conjunct(conj_templ_base& self, int64_t i, const std::string& name,
                         const std::vector<var>& params, cast::bin_rel rel) {
  // A fresh counter per conjunct restarts the numbering. For relation R with params (x, y) and i =
  // 2, this gives R_c_2_0 + R_c_2_1*x + R_c_2_2*y >= 0, with base coefficients [R_c_2_0] and
  // parameter coefficients [R_c_2_1, R_c_2_2].
  counter c;
  std::string prefix = name + "_c_" + std::to_string(i);
  var c0 = int_var(c.get_name(prefix));
  std::vector<var> coes;
  for (size_t j = 0; j < params.size(); ++j) coes.push_back(int_var(c.get_name(prefix)));
  self.add_unk_coes({coes, {c0}});
  exp sum = weighted_sum(cast::mk_exp_var(c0), coes, params);
  return cast::mk_bin_rel(rel, sum, cast::mk_iconst(0));
}

}  // namespace

pure_form ConjTempl::mk_base_templ(int64_t i, const std::string& name,
                                   const std::vector<var>& params) {
  return arith_conjunct(*this, i, name, params, cast::bin_rel::Ge);
}

pure_form EqArithConjTempl::mk_base_templ(int64_t i, const std::string& name,
                                          const std::vector<var>& params) {
  return arith_conjunct(*this, i, name, params, cast::bin_rel::Eq);
}

pure_form EqPtrConjTempl::mk_base_templ(int64_t i, const std::string& name,
                                        const std::vector<var>& params) {
  // No constant term and no base coefficients, so the sum starts at the literal 0 and parameter
  // names start at _0.
  counter c;
  std::string prefix = name + "_c_" + std::to_string(i);
  std::vector<var> coes;
  for (size_t j = 0; j < params.size(); ++j) coes.push_back(int_var(c.get_name(prefix)));
  add_unk_coes({coes, {}});
  exp sum = weighted_sum(cast::mk_iconst(0), coes, params);
  return cast::mk_bin_rel(cast::bin_rel::Eq, sum, cast::mk_iconst(0));
}

// ---- single-conjunct classes --------------------------------------------------------

pure_form single_templ_base::get_form(const templ_value& t) const {
  return t.form;
}
unk_coes_rel single_templ_base::get_unk_coes(const templ_value& t) const {
  return {t.name, t.conjs};
}

namespace {

templ_value first_conjunct(conj_templ_base& o, const rel_defn& rd) {
  templ_value t = o.mk_templ(rd);
  // With the size-1 objects used below, mk_templ records exactly one conjunct; an empty list
  // raises Failure("hd").
  if (t.conjs.empty()) throw globals::Failure("hd");
  return {rd.rel_name, {t.conjs.front()}, t.form};
}

templ_value ptr_templ(const rel_defn& rd, cast::bin_rel rel) {
  // The prefix has no conjunct index: R_c_0, R_c_1, ..., one conjunct with no base coefficients.
  counter c;
  std::string prefix = rd.rel_name + "_c";
  std::vector<var> coes;
  for (size_t j = 0; j < rd.rel_params.size(); ++j) coes.push_back(int_var(c.get_name(prefix)));
  exp sum = weighted_sum(cast::mk_iconst(0), coes, rd.rel_params);
  return {rd.rel_name, {{coes, {}}}, cast::mk_bin_rel(rel, sum, cast::mk_iconst(0))};
}

}  // namespace

templ_value LinearTempl::mk_templ(const rel_defn& rd) {
  // Built through ConjTempl(1), so names carry the _c_1 index, as in R_c_1_0.
  ConjTempl o(1);
  return first_conjunct(o, rd);
}
templ_value EqArithTempl::mk_templ(const rel_defn& rd) {
  EqArithConjTempl o(1);
  return first_conjunct(o, rd);
}
templ_value EqPtrTempl::mk_templ(const rel_defn& rd) {
  return ptr_templ(rd, cast::bin_rel::Eq);
}
templ_value NePtrTempl::mk_templ(const rel_defn& rd) {
  return ptr_templ(rd, cast::bin_rel::Ne);
}

// ---- refinement class ----------------------------------------------------------------

pure_form IncrTempl::get_form(const templ_value& t) const {
  return t.form;
}
unk_coes_rel IncrTempl::get_unk_coes(const templ_value& t) const {
  return {t.name, t.conjs};
}

templ_value IncrTempl::mk_templ(const rel_defn& rd) {
  std::unique_ptr<templ_base> o;
  // Only the four single-conjunct kinds can be refined; conjunction kinds and IncrT go to
  // globals::error.
  switch (k_.tag) {
    case tk_tag::LinearT:
      o = std::make_unique<LinearTempl>();
      break;
    case tk_tag::EqArithT:
      o = std::make_unique<EqArithTempl>();
      break;
    case tk_tag::EqPtrT:
      o = std::make_unique<EqPtrTempl>();
      break;
    case tk_tag::NePtrT:
      o = std::make_unique<NePtrTempl>();
      break;
    default:
      globals::error("IncrTempl: Unexpected atomic template kind");
  }
  templ_value t = o->mk_templ(rd);
  pure_form f = o->get_form(t);
  unk_coes_rel u = o->get_unk_coes(t);
  pure_form old;
  // The current body is kept, whether known or a template.
  if (auto* k = std::get_if<cast::RelKnown>(&rd.rel_body))
    old = k->pf;
  else if (auto* tp = std::get_if<cast::RelTemplate>(&rd.rel_body))
    old = tp->pf;
  else
    globals::error("mk_templ: unknown relation: " + cast::pr_rdefn(rd));
  // Only the new coefficients are listed; the unknowns of a previous template body stay in the
  // formula but not in the coefficient list.
  return {rd.rel_name, u.conjs, cast::mk_pconj({old, f}, globals::no_pos())};
}

std::unique_ptr<templ_base> mk_templ_object(const tk& k) {
  switch (k.tag) {
    case tk_tag::LinearT:
      return std::make_unique<LinearTempl>();
    case tk_tag::EqArithT:
      return std::make_unique<EqArithTempl>();
    case tk_tag::EqPtrT:
      return std::make_unique<EqPtrTempl>();
    case tk_tag::NePtrT:
      return std::make_unique<NePtrTempl>();
    case tk_tag::ConjT:
      return std::make_unique<ConjTempl>(k.n);
    case tk_tag::EqArithConjT:
      return std::make_unique<EqArithConjTempl>(k.n);
    case tk_tag::EqPtrConjT:
      return std::make_unique<EqPtrConjTempl>(k.n);
    case tk_tag::IncrT:
      // IncrTempl gets the inner kind, not the IncrT wrapper.
      return std::make_unique<IncrTempl>(*k.inner);
  }
  // Reached only for a tag outside the enum.
  return std::make_unique<GenericTempl>();
}

}  // namespace template_
