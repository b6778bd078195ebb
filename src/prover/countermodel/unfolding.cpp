/*
 * Encodes a formula, with its predicate instances unfolded to a bounded depth, as pure
 * constraints, and reads the solver's model back as a heap. Each case of each instance gets a 0/1
 * selector, and the selectors of one instance sum to its parent case's selector (1 at the top). A
 * cell exists exactly when its selector is 1, and active cells are non-null and pairwise distinct.
 * `encode` must run before `heap_of` or the constraint and selector accessors are used. `solve`
 * turns the encoding into a valuation of the names `all_vars` gathers, either by one model query
 * or by a series of satisfiability checks.
 */
#include "prover/countermodel/unfolding.h"

#include <string>
#include <variant>

#include "core/interrupt.h"
#include "pure/puretp.h"
#include "pure/z3bin.h"

namespace prover::countermodel {

bool unfolder::encode(const formula& f) {
  auto [qvs, hf, pf] = cast::extract_components_f(f);
  // A formula outside the fragment is refused as a whole, and the caller gives up on it.
  if (outside_fragment(qvs, hf, pf)) return false;
  add_bound_vars(qvs);
  constraints_.push_back(pf);
  // Top-level cells carry no flag: they are present in every model.
  for (const cast::data_form& d : cast::collect_data_form_hf(hf)) cells_.push_back({d, {}});
  for (const cast::view_form& v : cast::collect_view_form_hf(hf)) {
    top_.push_back({});
    // The recursion passes nullptr for nested instances, so `top_` does not grow while this
    // pointer into it is held.
    if (!instance(v, std::nullopt, 1, &top_.back())) return false;
  }
  // Too many cells for a small model: the pairs below would cost the square
  // of a long left side for nothing.
  if (cells_.size() > max_cells) return false;
  std::vector<pure_form> alloc;
  for (size_t i = 0; i < cells_.size(); ++i) {
    interrupt::check();
    // Every constraint is guarded by the cells' flags, so a cell of an unchosen case is
    // unconstrained; for flags s1 and s2 the pair constraint reads s1=1 and s2=1 imply the roots
    // differ.
    alloc.push_back(guard({cells_[i].flag}, cast::mk_neq_null(cells_[i].df->root)));
    for (size_t j = i + 1; j < cells_.size(); ++j)
      alloc.push_back(guard({cells_[i].flag, cells_[j].flag},
                            cast::mk_neq_exp(cells_[i].df->root, cells_[j].df->root)));
  }
  constraints_.push_back(cast::mk_pconj(alloc));
  return true;
}

heap_t unfolder::heap_of(const env_t& env) const {
  heap_t h;
  for (const enc_cell& c : cells_) {
    // A flagged cell counts only when its selector is exactly 1; `env` must value every selector,
    // since `at` throws otherwise.
    if (c.flag && env.at(c.flag->name) != 1) continue;
    auto loc = eval_exp(c.df->root, env);
    // If any root or field fails to evaluate, the whole heap comes back empty.
    if (!loc) return {};
    cell out{c.df->name, {}};
    for (const exp& a : c.df->args) {
      auto v = eval_exp(a, env);
      if (!v) return {};
      out.fields.push_back(*v);
    }
    h[*loc] = out;
  }
  return h;
}

void unfolder::add_bound_vars(const std::vector<cast::qvar>& qvs) {
  for (const cast::qvar& q : qvs)
    for (const var& v : std::get<cast::QExists>(q).vars) case_vars_.push_back(v);
}

pure_form unfolder::guard(const std::vector<std::optional<var>>& flags, const pure_form& p) {
  std::vector<pure_form> conds;
  for (const auto& f : flags)
    if (f) conds.push_back(cast::mk_eq_exp(cast::mk_exp_var(*f), one()));
  // With no flags the condition holds unconditionally.
  if (conds.empty()) return p;
  return cast::mk_pimpl(cast::mk_pconj(conds), p);
}

var unfolder::fresh_selector() {
  // Drawn from the supply like every other minted name: a name the input
  // chose can be anything, this one included.
  var v{globals::fresh_var_name_x("cm_sel"), globals::typ_int()};
  sels_.push_back(v);
  return v;
}

bool unfolder::instance(const cast::view_form& vf, std::optional<var> parent, int64_t level,
                        std::vector<var>* top_sels) {
  // The instance count is shared across the whole unfolding, so one deep predicate can use up the
  // cap for all the others.
  if (++instances_ > max_instances_) return false;
  std::vector<cast::view_defn_case> cases = cast::unfold_vform(prog_.prog_view_defns, vf);
  std::vector<exp> sum;
  for (const cast::view_defn_case& c : cases) {
    auto [qvs, hf, pf] = cast::extract_components_f(c.vdc_form);
    if (outside_fragment(qvs, hf, pf)) return false;
    add_bound_vars(qvs);
    std::vector<cast::view_form> views = cast::collect_view_form_hf(hf);
    // At the depth limit, only the cases without further instances survive. At depth 2 a top
    // instance (level 1) keeps its recursive cases, but its children (level 2) keep only their
    // base cases.
    if (!views.empty() && level >= depth_) continue;
    var s = fresh_selector();
    if (top_sels) top_sels->push_back(s);
    exp sv = cast::mk_exp_var(s);
    constraints_.push_back(cast::mk_bin_rel(cast::bin_rel::Ge, sv, cast::mk_iconst(0)));
    constraints_.push_back(cast::mk_bin_rel(cast::bin_rel::Le, sv, one()));
    // A case's pure condition is binding only when that case is selected.
    constraints_.push_back(guard({s}, pf));
    sum.push_back(sv);
    for (const cast::data_form& d : cast::collect_data_form_hf(hf)) cells_.push_back({d, s});
    for (const cast::view_form& v : views)
      if (!instance(v, s, level + 1, nullptr)) return false;
  }
  exp total = cast::mk_iconst(0);
  for (const exp& e : sum) total = cast::mk_bin_op(cast::bin_op::Add, total, e);
  exp want = parent ? cast::mk_exp_var(*parent) : one();
  // At the top exactly one case is taken. For a nested instance the sum equals the parent
  // selector, so no case is taken under an inactive parent. If every case was skipped, the empty
  // sum 0 must equal 1 at the top, which makes the encoding unsatisfiable.
  constraints_.push_back(cast::mk_eq_exp(total, want));
  return true;
}

namespace {

// A model built from satisfiability checks alone, for encodings over
// pointers and case selectors: each selector fixed in turn, then each
// pointer put in a class of its own when it can be, else in the first class
// it may join. A model query restarts the solver's state and costs tens of
// milliseconds; a check costs a fraction of one.
std::optional<env_t> solve_by_checks(pure_form enc, const std::vector<var>& vars,
                                     const std::vector<var>& selectors, budget& b) {
  // Each check costs one step of the budget.
  auto sat = [&](const pure_form& extra) {
    ++b.steps;
    interrupt::check();
    return puretp::check_sat_core(cast::mk_pconj({enc, extra})) == globals::mvl::MvlTrue;
  };
  env_t env;
  for (const var& v : selectors) {
    exp ve = cast::mk_exp_var(v);
    pure_form z = cast::mk_eq_exp(ve, cast::mk_iconst(0));
    bool is0 = sat(z);
    // Each selector is fixed at 0 when that is satisfiable, else at 1 without a further check; the
    // choice is conjoined so that later checks respect it.
    enc = cast::mk_pconj({enc, is0 ? z : cast::mk_eq_exp(ve, cast::mk_iconst(1))});
    env[v.name] = is0 ? 0 : 1;
  }
  // The representatives of the pointer classes start with null as class 0, so a pointer's value is
  // its class index. The first pointer that can avoid null gets 1, and a later one forced equal to
  // it also gets 1.
  std::vector<exp> reps{cast::mk_null(globals::no_pos())};
  for (const var& v : vars) {
    if (!globals::is_ptr_typ(v.type)) continue;
    if (b.exhausted()) return std::nullopt;
    exp ve = cast::mk_exp_var(v);
    std::vector<pure_form> apart;
    for (const exp& r : reps) apart.push_back(cast::mk_neq_exp(ve, r));
    if (sat(cast::mk_pconj(apart))) {
      enc = cast::mk_pconj({enc, cast::mk_pconj(apart)});
      env[v.name] = static_cast<int64_t>(reps.size());
      reps.push_back(ve);
      continue;
    }
    bool placed = false;
    for (size_t k = 0; k < reps.size() && !placed; ++k) {
      pure_form same = cast::mk_eq_exp(ve, reps[k]);
      if (!sat(same)) continue;
      enc = cast::mk_pconj({enc, same});
      env[v.name] = static_cast<int64_t>(k);
      placed = true;
    }
    if (!placed) return std::nullopt;  // the solver gave up on some check
  }
  return env;
}

}  // namespace

std::optional<env_t> solve(const pure_form& enc, const std::vector<var>& vars,
                           const std::vector<var>& selectors, budget& b) {
  if (b.exhausted()) return std::nullopt;
  // Checks are used only when single-query models are off and every name is a pointer or a
  // selector.
  bool by_checks = !b.one_query_models;
  for (const var& v : vars)
    by_checks = by_checks && (globals::is_ptr_typ(v.type) || cast::mem_vs(v, selectors));
  // The model query answers satisfiability too; building a model from
  // checks starts with one.
  if (by_checks && puretp::check_sat_core(enc) != globals::mvl::MvlTrue) return std::nullopt;
  ++b.queries;
  if (by_checks) return solve_by_checks(enc, vars, selectors, b);
  auto [status, model] = z3bin::check_sat_and_get_model({enc}, vars);
  if (status != globals::mvl::MvlTrue) return std::nullopt;
  env_t env;
  for (const auto& [v, e] : model)
    if (const auto* c = std::get_if<cast::IConst>(&e->v)) env[v.name] = c->value;
  int64_t spare = 1000003;
  // Names the model leaves unassigned get distinct values counted up from a fixed start.
  for (const var& v : vars)
    if (!env.count(v.name)) env[v.name] = spare++;
  return env;
}

// The free names come first, then case variables not already present, then every selector.
cast::vars all_vars(const unfolder& u, const cast::vars& free) {
  cast::vars vs = free;
  for (const var& v : u.case_vars())
    if (!cast::mem_vs(v, vs)) vs.push_back(v);
  for (const var& v : u.selectors()) vs.push_back(v);
  return vs;
}

env_t restrict_env(const env_t& env, const cast::vars& vs) {
  env_t out;
  // Names without a value in `env` are simply absent from the result.
  for (const var& v : vs)
    if (auto it = env.find(v.name); it != env.end()) out[v.name] = it->second;
  return out;
}

}  // namespace prover::countermodel
