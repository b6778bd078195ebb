/*
 * Answers small structural questions about formulas, and builds small variants of them, for the
 * proof search and the relation inference. The tests and comparators recurse over the pure_form
 * and formula variants through std::visit. Each fallback branch carries a static_assert, so an
 * unlisted node kind that reaches it stops compilation. Fresh copies mint variables from a counter
 * passed by reference, and the template builders afterwards push the variable counter past the
 * template counter. Syntactic equivalence and formula names both rest on sorted_join: parts are
 * printed one by one and their texts sorted, so the order of conjuncts or atoms does not matter.
 */
#include "core/cast/formula_ops.h"

#include <algorithm>
#include <optional>
#include <type_traits>
#include <variant>

#include "core/cast/builders.h"
#include "core/cast/defaults.h"
#include "core/cast/formula_tests.h"
#include "core/cast/printers.h"
#include "core/cast/traverse.h"
#include "core/cast/vars.h"
#include "core/debug.h"
#include "core/lib_print.h"
#include "core/visit.h"

namespace cast {

// ---- tests ---------------------------------------------------------------------

bool is_qform_pf(const pure_form& pf) {
  // A node counts as quantified when a quantifier occurs anywhere below negations, conjunctions
  // and disjunctions; atoms end the search with false.
  return std::visit(
      [&](const auto& n) -> bool {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, PForall> || std::is_same_v<N, PExists>) {
          return true;
        } else if constexpr (std::is_same_v<N, PNeg>) {
          return is_qform_pf(n.body);
        } else if constexpr (std::is_same_v<N, PConj> || std::is_same_v<N, PDisj>) {
          return std::any_of(n.members.begin(), n.members.end(), is_qform_pf);
        } else {
          static_assert(lib::is_one_of<N, BConst, BinRel, PRel>);
          return false;
        }
      },
      pf->v);
}

// Gives the same answer as is_qform_pf: any quantifier is taken to mean that quantified variables
// are present.
bool has_qvars_pf(const pure_form& pf) {
  return is_qform_pf(pf);
}

bool is_qfree_pf(const pure_form& pf) {
  return !is_qform_pf(pf);
}

// Any formula other than a bare FBase, that is one with an FExists or FForall on top, is
// quantified.
bool is_qform(const formula& f) {
  return !is<FBase>(f);
}

bool has_qhvars_f(const formula& f) {
  return is_qform(f);
}

bool is_qfree(const formula& f) {
  return is<FBase>(f);
}

bool has_pdisj_pf(const pure_form& pf) {
  // Disjunctions are looked for through conjunctions, negations and both quantifiers; an atom
  // answers false.
  return std::visit(
      [&](const auto& n) -> bool {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, PDisj>) {
          return true;
        } else if constexpr (std::is_same_v<N, PConj>) {
          return std::any_of(n.members.begin(), n.members.end(), has_pdisj_pf);
        } else if constexpr (std::is_same_v<N, PNeg> || std::is_same_v<N, PForall> ||
                             std::is_same_v<N, PExists>) {
          return has_pdisj_pf(n.body);
        } else {
          static_assert(lib::is_one_of<N, BConst, BinRel, PRel, PExists>);
          return false;
        }
      },
      pf->v);
}

bool has_neq_pf(const pure_form& pf) {
  // True when a disequality BinRel occurs at any depth under conjunctions, disjunctions, negations
  // and quantifiers.
  return std::visit(
      [&](const auto& n) -> bool {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, BinRel>) {
          return n.rel == bin_rel::Ne;
        } else if constexpr (std::is_same_v<N, PConj> || std::is_same_v<N, PDisj>) {
          return std::any_of(n.members.begin(), n.members.end(), has_neq_pf);
        } else if constexpr (std::is_same_v<N, PNeg> || std::is_same_v<N, PForall> ||
                             std::is_same_v<N, PExists>) {
          return has_neq_pf(n.body);
        } else {
          static_assert(lib::is_one_of<N, BConst, PRel, PExists>);
          return false;
        }
      },
      pf->v);
}

bool is_pure_entail(const entailment& ent) {
  // Wraps is_pure_entail_x in a debug trace that prints the entailment and the answer.
  return debug::trace_1(
      "is_pure_entail", [](const entailment& x) { return pr_ent(x); },
      [](bool r) { return lib::pr_bool(r); }, ent, [&] { return is_pure_entail_x(ent); });
}

bool is_pure_entail_x(const entailment& ent) {
  // Pure means both sides have empty heaps as is_emp_hf judges them, whatever their pure parts
  // hold.
  return is_emp_hf(extract_hf(ent.ent_lhs)) && is_emp_hf(extract_hf(ent.ent_rhs));
}

bool is_ptr_pure_entail(const pure_entail& pent) {
  // Answers true at the first relation-instance argument that is null or a pointer-typed variable;
  // integer constants and compound expressions never count.
  for (const auto& rf : collect_rform_pent(pent)) {
    for (const auto& a : rf.args) {
      if (is<NullConst>(a)) return true;
      if (auto* v = as<Var>(a); v && is_ptr_typ(v->v.type)) return true;
    }
  }
  return false;
}

bool is_empty_model(const std::vector<std::pair<var, exp>>& model) {
  return model.empty();
}

bool is_equality_rdefn(const rel_defn& rd) {
  // Only a known definition can qualify; unknown and template ones answer false. A body whose
  // every conjunct is an Eq BinRel passes, e.g. x=y & z=0, while x<y or a nested disjunction fails
  // it.
  auto* k = as<RelKnown>(rd.rel_body);
  if (!k) return false;
  for (const auto& c : collect_pure_conjuncts_pf(k->pf)) {
    auto* b = as<BinRel>(c);
    if (!b || b->rel != bin_rel::Eq) return false;
  }
  return true;
}

// ---- size orderings -----------------------------------------------------------------

namespace {
// Three-way comparison in the header's convention: -1, 0 or 1.
int compare_sizes(size_t a, size_t b) {
  return a < b ? -1 : (a > b ? 1 : 0);
}
}  // namespace

int compare_pure_form_by_size(const pure_form& a, const pure_form& b) {
  // Size is the count of pure atoms, so x=y & y=z (2) comes before x=y & y=z & z=0 (3).
  return compare_sizes(collect_pure_atom_pf(a).size(), collect_pure_atom_pf(b).size());
}

int compare_pure_entail_by_size(const pure_entail& a, const pure_entail& b) {
  auto size = [](const pure_entail& pe) {
    return collect_pure_atom_pf(pe.pent_lhs).size() + collect_pure_atom_pf(pe.pent_rhs).size();
  };
  return compare_sizes(size(a), size(b));
}

int compare_form_by_size(const formula& a, const formula& b) {
  // Formulas order first by their number of predicate instances and only on a tie by their number
  // of data cells.
  int c = compare_sizes(collect_view_form(a).size(), collect_view_form(b).size());
  if (c != 0) return c;
  return compare_sizes(collect_data_form(a).size(), collect_data_form(b).size());
}

int compare_pent_by_unk_rform(const pure_entail& a, const pure_entail& b) {
  auto rfs_a = collect_rform_pent(a);
  auto rfs_b = collect_rform_pent(b);
  // more relation instances first
  int c = compare_sizes(rfs_b.size(), rfs_a.size());
  if (c != 0) return c;
  // Ties go to fewer distinct free variables of the relation instances, then to fewer pure
  // conjuncts; e.g. two entailments with 2 instances each, over 3 and 4 distinct variables, put
  // the first one first.
  c = compare_sizes(dedup_vs(fv_rfs(rfs_a)).size(), dedup_vs(fv_rfs(rfs_b)).size());
  if (c != 0) return c;
  return compare_sizes(collect_pure_conjuncts_pent(a).size(),
                       collect_pure_conjuncts_pent(b).size());
}

// ---- fresh copies ---------------------------------------------------------------------

namespace {

// The type an argument gives its fresh copy.
typ copy_typ(const exp& e) {
  // A variable's copy keeps its type, null gives the null type, and every other expression,
  // literal or compound, is taken to be an integer.
  if (auto* v = as<Var>(e)) return v->v.type;
  if (is<NullConst>(e)) return globals::typ_null();
  return globals::typ_int();
}

}  // namespace

// One fresh variable per parameter, derived from that parameter through fresh_var with counter c;
// the arguments follow the parameter order.
view_form fresh_vform(const view_defn& vd, int64_t& c) {
  std::vector<exp> args;
  args.reserve(vd.vd_params.size());
  for (const auto& p : vd.vd_params) args.push_back(mk_exp_var(globals::fresh_var(p, c)));
  return mk_view_form(vd.vd_name, std::move(args));
}

// Copies only the shape of an instance: each argument becomes a new variable typed by copy_typ, so
// P(x, null, 3) becomes an instance over three new variables typed like x, null and int.
view_form fresh_vform_vf(const view_form& vf, int64_t& c) {
  std::vector<exp> args;
  args.reserve(vf->args.size());
  for (const auto& a : vf->args)
    args.push_back(mk_exp_var(globals::fresh_var_of_type(copy_typ(a), c)));
  return mk_view_form(vf->name, std::move(args));
}

data_form fresh_dform(const data_defn& dd, int64_t& c) {
  // The root gets an anonymous fresh name typed as the data structure itself; each field gives one
  // fresh variable built from the field's name and type.
  var root{globals::fresh_var_anonym_name(c), globals::typ_data(dd.dd_name)};
  std::vector<exp> args;
  args.reserve(dd.dd_fields.size());
  for (const auto& [t, name] : dd.dd_fields)
    args.push_back(mk_exp_var(globals::fresh_var(var{name, t}, c)));
  return mk_data_form(mk_exp_var(root), dd.dd_name, std::move(args));
}

data_form fresh_dform_df(const data_form& df, int64_t& c) {
  // Like fresh_vform_vf, and the root is replaced as well by a new variable typed by copy_typ.
  var root = globals::fresh_var_of_type(copy_typ(df->root), c);
  std::vector<exp> args;
  args.reserve(df->args.size());
  for (const auto& a : df->args)
    args.push_back(mk_exp_var(globals::fresh_var_of_type(copy_typ(a), c)));
  return mk_data_form(mk_exp_var(root), df->name, std::move(args));
}

// Atoms that do not hold HData are taken to be HView; the copies keep the input order and are
// starred together before mk_fheap wraps them.
formula fresh_form(const std::vector<heap_atom>& has, int64_t& c) {
  std::vector<heap_form> hfs;
  hfs.reserve(has.size());
  for (const auto& ha : has) {
    if (auto* d = as<HData>(ha)) {
      hfs.push_back(mk_hform_df(fresh_dform_df(d->df, c)));
    } else {
      hfs.push_back(mk_hform_vf(fresh_vform_vf(std::get<HView>(ha).vf, c)));
    }
  }
  return mk_fheap(mk_hstar_hfs(hfs));
}

// Templates number their names afresh, apart from the variables; the
// variable counter is kept past every template name, so that the search
// that proves a template mints none of them again.
namespace {
// The argument is built, advancing the template counter, before this body runs; only then is the
// variable counter raised. E.g. templates at 15 and vars at 10 leave vars at 15, while vars
// already at 20 stays 20.
template <class T>
T with_vars_past_templates(T made) {
  globals::name_supply& s = globals::names();
  s.vars = std::max(s.vars, s.templates);
  return made;
}
}  // namespace

view_form fresh_vform_template(const view_defn& vd) {
  return with_vars_past_templates(fresh_vform(vd, globals::names().templates));
}

data_form fresh_dform_template(const data_defn& dd) {
  return with_vars_past_templates(fresh_dform(dd, globals::names().templates));
}

formula fresh_form_template(const std::vector<heap_atom>& has) {
  return with_vars_past_templates(fresh_form(has, globals::names().templates));
}

// ---- constraint kinds -------------------------------------------------------------------

bool check_constr_pf(globals::constr_typ ct, const pure_form& pf) {
  // Every free variable's type must satisfy the constraint kind; a formula without free variables
  // passes.
  for (const auto& v : fv_pf(pf))
    if (!globals::check_typ_constr(ct, v.type)) return false;
  return true;
}

bool check_constr_exp(globals::constr_typ ct, const exp& e) {
  return globals::check_typ_constr(ct, copy_typ(e));
}

globals::constr_typ choose_infer_constr(const formula& f) {
  // The kind is chosen from the types in the heap part only; the pure part has no say.
  return globals::choose_infer_constr_typ(collect_typ_hf(extract_hf(f)));
}

globals::constr_typ choose_infer_constr_fs(const std::vector<formula>& fs) {
  // The heap types of all formulas are pooled, duplicates included, before one choice is made.
  std::vector<typ> ts;
  for (const auto& f : fs) {
    auto more = collect_typ_hf(extract_hf(f));
    ts.insert(ts.end(), more.begin(), more.end());
  }
  return globals::choose_infer_constr_typ(ts);
}

// ---- relation instances ---------------------------------------------------------------------

namespace {

// The formula without its relation instances; nothing when all of it goes.
std::optional<pure_form> remove_rforms(const pure_form& pf) {
  // Relation instances vanish, and a negation, quantifier, conjunction or disjunction left with
  // nothing vanishes too; surviving members keep their order and position.
  return std::visit(
      [&](const auto& n) -> std::optional<pure_form> {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, BConst> || std::is_same_v<N, BinRel>) {
          return pf;
        } else if constexpr (std::is_same_v<N, PRel>) {
          return std::nullopt;
        } else if constexpr (std::is_same_v<N, PNeg>) {
          auto body = remove_rforms(n.body);
          if (!body) return std::nullopt;
          // A negated relation is dropped whole rather than becoming a negated true.
          return std::make_shared<const pure_form_node>(PNeg{*body, n.pos});
        } else if constexpr (std::is_same_v<N, PConj> || std::is_same_v<N, PDisj>) {
          std::vector<pure_form> ms;
          for (const auto& m : n.members)
            if (auto r = remove_rforms(m)) ms.push_back(*r);
          if (ms.empty()) return std::nullopt;
          return std::make_shared<const pure_form_node>(N{std::move(ms), n.pos});
        } else {
          static_assert(lib::is_one_of<N, PForall, PExists>);
          auto body = remove_rforms(n.body);
          if (!body) return std::nullopt;
          return std::make_shared<const pure_form_node>(N{n.vars, *body, n.pos});
        }
      },
      pf->v);
}

}  // namespace

pure_form remove_all_rform_pf(const pure_form& pf) {
  // When everything was removed the result is true: P(x) & Q(y) becomes true, while P(x) & x=y
  // becomes x=y.
  if (auto r = remove_rforms(pf)) return *r;
  return mk_true(globals::no_pos());
}

formula remove_all_rform(const formula& f) {
  return std::visit(
      [&](const auto& n) -> formula {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, FBase>) {
          // Only the pure part changes; the heap and the quantifier prefix are kept as they are.
          return std::make_shared<const formula_node>(
              FBase{n.hf, remove_all_rform_pf(n.pf), n.pos});
        } else {
          static_assert(lib::is_one_of<N, FExists, FForall>);
          return std::make_shared<const formula_node>(N{n.vars, remove_all_rform(n.body), n.pos});
        }
      },
      f->v);
}

// ---- syntactic equivalence ------------------------------------------------------------------

namespace {

std::string sorted_join(std::vector<std::string> texts, const std::string& sep) {
  // Sorting makes the text independent of part order: names node, dll, node joined with _ give
  // dll_node_node.
  std::stable_sort(texts.begin(), texts.end());
  std::string out;
  for (size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) out += sep;
    out += texts[i];
  }
  return out;
}

std::string pure_text(const pure_form& pf) {
  std::vector<std::string> texts;
  for (const auto& c : collect_pure_conjuncts_pf(pf)) texts.push_back(pr_pf(c));
  return sorted_join(std::move(texts), " * ");
}

std::string heap_text(const heap_form& hf) {
  std::vector<std::string> texts;
  for (const auto& ha : collect_hatom_hf(hf)) texts.push_back(pr_ha(ha));
  return sorted_join(std::move(texts), " * ");
}

std::string qvars_text(const std::vector<qvar>& qvs) {
  std::vector<std::string> texts;
  for (const auto& q : qvs) texts.push_back(pr_qvar(q));
  return sorted_join(std::move(texts), " ");
}

}  // namespace

bool check_syntax_equiv_pf(const pure_form& a, const pure_form& b) {
  // Compares sorted conjunct texts, so a & b and b & a agree but x=y and y=x do not.
  return pure_text(a) == pure_text(b);
}

bool check_syntax_equiv_hf(const heap_form& a, const heap_form& b) {
  return heap_text(a) == heap_text(b);
}

bool check_syntax_equiv(const formula& a, const formula& b) {
  // Quantified variables, heap atoms and pure conjuncts are each compared as sorted text, so the
  // order of the quantifier prefix is ignored as well.
  auto [qa, ha, pa] = extract_components_f(a);
  auto [qb, hb, pb] = extract_components_f(b);
  return qvars_text(qa) == qvars_text(qb) && heap_text(ha) == heap_text(hb) &&
         pure_text(pa) == pure_text(pb);
}

bool check_syntax_equiv_pent(const pure_entail& a, const pure_entail& b) {
  return check_syntax_equiv_pf(a.pent_lhs, b.pent_lhs) &&
         check_syntax_equiv_pf(a.pent_rhs, b.pent_rhs);
}

bool check_syntax_equiv_ent(const entailment& a, const entailment& b) {
  return check_syntax_equiv(a.ent_lhs, b.ent_lhs) && check_syntax_equiv(a.ent_rhs, b.ent_rhs);
}

std::vector<pure_entail> dedup_pents(const std::vector<pure_entail>& pents) {
  // Keeps the first of each group of syntactically equivalent entailments, in input order; each
  // new one is checked against all kept ones, so cost grows with the square of the input.
  std::vector<pure_entail> kept;
  for (const auto& pe : pents) {
    bool seen = std::any_of(kept.begin(), kept.end(),
                            [&](const pure_entail& k) { return check_syntax_equiv_pent(k, pe); });
    if (!seen) kept.push_back(pe);
  }
  return kept;
}

// ---- names ------------------------------------------------------------------------------------

std::string create_formula_name(const formula& f) {
  // Every atom contributes and duplicates stay, so two node cells and one dll give dll_node_node;
  // no atoms give the empty string.
  std::vector<std::string> names;
  for (const auto& ha : collect_hatom(f)) {
    if (auto* d = as<HData>(ha)) {
      names.push_back(d->df->name);
    } else {
      names.push_back(std::get<HView>(ha).vf->name);
    }
  }
  return sorted_join(std::move(names), "_");
}

}  // namespace cast
