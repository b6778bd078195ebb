/*
 * Infers types for a parsed program and returns it with every variable annotated. Data definitions
 * enter an environment of typed entries first; predicate definitions are then unified case by case
 * and their parameter types written back; each lemma and command is unified and annotated in a
 * scope that is put back afterwards. Unification walks formulas and expressions, binding variables
 * and substituting type variables across the whole environment, and annotation then writes the
 * bound types into variables whose written type is unknown or a type variable. The same generic
 * steps run on a plain ordered list, copied at each traced public operation, or, without tracing,
 * on an indexed environment changed in place and restored from an undo log. Fresh type variables
 * come from one global counter, and a type error ends the run through globals::error.
 */
#include "frontend/typeinfer.h"

#include <algorithm>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>

#include "core/debug.h"
#include "frontend/iast_ops.h"
#include "frontend/syntax/iast_print.h"

namespace typeinfer {

namespace {

using globals::typ_kind;

bool is_tvar(const typ& t) {
  return t.kind == typ_kind::TVar;
}

// The variable bound at the top of f, or null when f is no quantifier.
const var* quantified_var(const iast::formula& f) {
  if (const auto* q = std::get_if<iast::Forall>(&f->v)) return &q->v;
  if (const auto* q = std::get_if<iast::Exists>(&f->v)) return &q->v;
  return nullptr;
}
// Precondition: quantified_var(f) is not null; for any other node std::get throws
// std::bad_variant_access.
const iast::formula& quantified_body(const iast::formula& f) {
  if (const auto* q = std::get_if<iast::Forall>(&f->v)) return q->body;
  return std::get<iast::Exists>(f->v).body;
}

// A written type is kept; TUnk becomes a fresh type variable, and each such call advances the
// global counter.
typ written_or_fresh(const typ& written) {
  return written.kind == typ_kind::TUnk ? new_tvar() : written;
}

// Whether traced operations can print: only then does the run go through
// the public operations, which copy the environment at every step so that
// each traced call shows the one it was given.
bool tracing() {
  return debug::trace && debug::trace_by_regex;
}

// The environment of the untraced run. It is the same ordered list (holes
// left by removed entries are skipped), with beside it an index by name,
// the places where each type variable occurs, and an undo log. A predicate
// definition or a command works on the shared environment inside a scope
// and the scope puts it back, instead of working on a copy: with thousands
// of definitions, copying the environment for each of them, scanning it for
// each look-up and rewriting all of it for each binding made the run grow
// with the square of the program.
class indexed_env {
 public:
  // Appending the entries in order outside any scope gives each entry the slot of its list
  // position and logs nothing.
  explicit indexed_env(const type_env& env) {
    for (const auto& te : env) append(te);
  }

  // Live slots in slot order: a rebound variable's old slot was emptied and its new entry
  // appended, so the list matches what update_var_ip on a plain list gives.
  type_env to_list() const {
    type_env r;
    for (const auto& e : slots_)
      if (e) r.push_back(*e);
    return r;
  }

  // A variable index entry always names a live TeVar slot, because update_var erases the index
  // entry when it empties the slot and undo_to restores both together.
  const typ* lookup_var(const std::string& name) const {
    auto it = vars_.find(name);
    return it == vars_.end() ? nullptr : &std::get<TeVar>(*slots_[it->second]).t;
  }

  // The data index holds the last data entry appended under a name, the predicate index the first;
  // add_data_defn and pred_defns reject a name entered before.
  template <class K>
  const type_info* lookup_info(const std::string& name) const {
    const auto& index = std::is_same_v<K, TeData> ? datas_ : preds_;
    auto it = index.find(name);
    if (it == index.end()) return nullptr;
    if constexpr (std::is_same_v<K, TeData>) {
      return &std::get<TeData>(*slots_[it->second]).fields;
    } else {
      return &std::get<TePred>(*slots_[it->second]).params;
    }
  }

  // The old entry of the variable goes, the new one comes last.
  void update_var(const std::string& name, const typ& t) {
    auto it = vars_.find(name);
    if (it != vars_.end()) {
      const uint32_t slot = it->second;
      // Inside a scope the emptied entry is moved into the log so undo_to can put it back at the
      // same slot; outside any scope it is dropped. Its use places stay in uses_ and are passed
      // over later because at() returns null for an empty slot.
      if (scopes_ > 0) log_.push_back(change{change::Remove, {slot, -1}, {}, std::move(slots_[slot])});
      slots_[slot].reset();
      vars_.erase(it);
    }
    append(TeVar{name, t});
  }

  // Each entry takes the next slot, and its type-variable types are recorded as use places (field
  // -1 for a variable's own type, otherwise the field or parameter number), which lets subst reach
  // them without scanning.
  void append(type_exp te) {
    const uint32_t slot = static_cast<uint32_t>(slots_.size());
    std::visit(
        [&](const auto& e) {
          using T = std::decay_t<decltype(e)>;
          if constexpr (std::is_same_v<T, TeVar>) {
            // On the update_var path any earlier entry of this name has already been emptied and
            // unindexed.
            vars_[e.name] = slot;
            note_use(e.t, {slot, -1});
          } else if constexpr (std::is_same_v<T, TeData>) {
            datas_[e.name] = slot;
            for (size_t i = 0; i < e.fields.size(); ++i)
              note_use(e.fields[i].second, {slot, static_cast<int32_t>(i)});
          } else {
            // Look-ups take the first predicate of a name.
            preds_.try_emplace(e.name, slot);
            for (size_t i = 0; i < e.params.size(); ++i)
              note_use(e.params[i].second, {slot, static_cast<int32_t>(i)});
          }
        },
        te);
    slots_.push_back(std::move(te));
    // Only the slot is logged: by the time this change is undone, later appends have been undone
    // first, so the entry is the last slot.
    if (scopes_ > 0) log_.push_back(change{change::Append, {slot, -1}, {}, {}});
  }

  // Every type equal to the `from` of a pair becomes that pair's `to` (the
  // first pair of a `from` wins), all at once, as subst_type does.
  void subst(const type_subst& sst) {
    // uses_ indexes only type-variable occurrences, so a pair whose `from` is any other type needs
    // the full scan.
    for (const auto& pr : sst)
      if (!is_tvar(pr.first)) return subst_everywhere(sst);
    // Places are collected before any is set. Setting during the scan would push onto use lists
    // being walked and would chain pairs: with {(t1, t2), (t2, int)} a place holding t1 must end
    // as t2, not int.
    std::vector<std::pair<place, const typ*>> sets;
    std::vector<int64_t> done;
    // A use list keeps places whose type a scope has put back, and the same
    // place comes back to it each time: setting a place once per listing
    // would list it again as often, and mutually recursive definitions
    // doubled their lists scope after scope.
    std::unordered_set<uint64_t> listed;
    for (const auto& [from, to] : sst) {
      // A later pair with an already handled `from` is ignored, as subst_type takes the first
      // match.
      if (std::find(done.begin(), done.end(), from.tvar) != done.end()) continue;
      done.push_back(from.tvar);
      auto it = uses_.find(from.tvar);
      if (it == uses_.end()) continue;
      for (const place& pl : it->second) {
        // Slot in the high 32 bits, field as unsigned in the low 32 bits, so field -1 and field 0
        // of one slot give different keys.
        const uint64_t key = uint64_t{pl.slot} << 32 | static_cast<uint32_t>(pl.field);
        // Use lists are not pruned when a place is retyped, emptied or popped, and popped slot
        // numbers are reused by later appends, so a listed place is set only if it still holds
        // exactly `from`.
        if (const typ* t = at(pl); t != nullptr && globals::eq_t(*t, from) && listed.insert(key).second)
          sets.emplace_back(pl, &to);
      }
    }
    // No place holds a `from` any more; an undo puts its places back.
    for (int64_t v : done) uses_.erase(v);
    // set_type logs the old type inside a scope and records `to` as a use when it is a type
    // variable.
    for (const auto& [pl, to] : sets) set_type(pl, *to);
  }

  // A scope: everything changed after mark() is put back by undo_to().
  size_t mark() {
    // Changes are logged only while scopes_ is positive, so entries made outside every scope, such
    // as the program's data and predicate entries, are permanent.
    ++scopes_;
    return log_.size();
  }
  void undo_to(size_t m) {
    // Changes are undone newest first, which keeps slot numbers and index entries consistent at
    // each step.
    while (log_.size() > m) {
      change& c = log_.back();
      switch (c.k) {
        case change::Type:
          *at(c.at) = c.old;
          // The old type is listed again as a use, because subst erased the use list of the type
          // variable it replaced.
          note_use(c.old, c.at);
          break;
        case change::Append: {
          const type_exp& e = *slots_.back();
          std::visit(
              [&](const auto& x) {
                using T = std::decay_t<decltype(x)>;
                auto& index = std::is_same_v<T, TeVar>    ? vars_
                              : std::is_same_v<T, TeData> ? datas_
                                                          : preds_;
                auto it = index.find(x.name);
                // The index is cleared only when it still points at this slot; a predicate index
                // kept by try_emplace may name an earlier entry, which must stay.
                if (it != index.end() && it->second == c.at.slot) index.erase(it);
              },
              e);
          slots_.pop_back();
          break;
        }
        case change::Remove:
          // Any later entry of this name was appended after the removal and has therefore been
          // undone already, so the name can point back at its old slot.
          vars_[std::get<TeVar>(*c.removed).name] = c.at.slot;
          slots_[c.at.slot] = std::move(c.removed);
          break;
      }
      log_.pop_back();
    }
    // Each mark() must be paired with exactly one undo_to(); in_scope does this through its guard.
    --scopes_;
  }

 private:
  // A type in an entry: the variable's own (field -1), or a field or
  // parameter by number.
  struct place {
    uint32_t slot;
    int32_t field;
  };
  struct change {
    enum kind { Type, Append, Remove } k;
    place at;
    typ old;                          // Type
    std::optional<type_exp> removed;  // Remove
  };

  // Null for a slot past the end or emptied, a field number on a variable entry, field -1 on a
  // data or predicate entry, or a number past the list.
  typ* at(const place& pl) {
    if (pl.slot >= slots_.size() || !slots_[pl.slot]) return nullptr;
    type_exp& e = *slots_[pl.slot];
    if (auto* v = std::get_if<TeVar>(&e)) return pl.field < 0 ? &v->t : nullptr;
    type_info& info = std::holds_alternative<TeData>(e) ? std::get<TeData>(e).fields
                                                          : std::get<TePred>(e).params;
    return pl.field >= 0 && static_cast<size_t>(pl.field) < info.size() ? &info[pl.field].second
                                                                          : nullptr;
  }

  // Only type variables are indexed; a use list is dropped as a whole only by subst.
  void note_use(const typ& t, const place& pl) {
    if (is_tvar(t)) uses_[t.tvar].push_back(pl);
  }

  void set_type(const place& pl, const typ& t) {
    // Precondition: the place is live, since *cur is used unchecked; subst sets only places at()
    // has just returned non-null for, and subst_everywhere only live slots within their field
    // counts.
    typ* cur = at(pl);
    if (scopes_ > 0) log_.push_back(change{change::Type, pl, *cur, {}});
    *cur = t;
    note_use(t, pl);
  }

  // For each live entry the variable's own type (field -1, once, then the loop breaks) or each
  // field or parameter goes through subst_type; only changed places are set, so the log records
  // real changes only.
  void subst_everywhere(const type_subst& sst) {
    for (uint32_t slot = 0; slot < slots_.size(); ++slot) {
      if (!slots_[slot]) continue;
      const int32_t n = std::visit(
          [](const auto& e) -> int32_t {
            using T = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<T, TeVar>) {
              return 0;
            } else if constexpr (std::is_same_v<T, TeData>) {
              return static_cast<int32_t>(e.fields.size());
            } else {
              return static_cast<int32_t>(e.params.size());
            }
          },
          *slots_[slot]);
      for (int32_t f = std::holds_alternative<TeVar>(*slots_[slot]) ? -1 : 0; f < std::max(n, 0);
           ++f) {
        const place pl{slot, f};
        typ t = subst_type(sst, *at(pl));
        if (!globals::eq_t(t, *at(pl))) set_type(pl, t);
        if (f < 0) break;
      }
    }
  }

  // Entries in append order; an empty optional is a hole left by update_var.
  std::vector<std::optional<type_exp>> slots_;
  std::unordered_map<std::string, uint32_t> vars_, datas_, preds_;
  // Type-variable number to the places where it was recorded; may hold stale places.
  std::unordered_map<int64_t, std::vector<place>> uses_;
  std::vector<change> log_;
  int scopes_ = 0;
};

// Runs `work` on a scope of the environment: a copy of the list, or the
// indexed environment put back afterwards (also when `work` throws).
template <class F>
auto in_scope(const type_env& env, F&& work) {
  // The plain list is copied, so the caller's environment never sees the work's bindings.
  type_env e = env;
  return work(e);
}
template <class F>
auto in_scope(indexed_env& env, F&& work) {
  struct undo {
    indexed_env& env;
    size_t m;
    ~undo() { env.undo_to(m); }
  } guard{env, env.mark()};
  // The result of `work` is built while the scope's bindings are in place and returned by value
  // before the guard undoes them, so annotation has to happen inside `work`.
  return work(env);
}

// The operations below change `env` in place: the public ones copy first.
// Each is a step of a pure threading, so the effect is the same; a failure
// ends the run and nothing sees a half-updated environment.

void update_var_ip(type_env& env, const std::string& name, const typ& t) {
  // Every variable entry of the name is removed and the new one appended last, so a rebound
  // variable moves to the end of the list.
  std::erase_if(env, [&](const type_exp& te) {
    const auto* v = std::get_if<TeVar>(&te);
    return v != nullptr && v->name == name;
  });
  env.push_back(TeVar{name, t});
}

void subst_ip(type_env& env, const type_subst& sst) {
  // An empty substitution changes nothing, so the whole-list walk is skipped.
  if (sst.empty()) return;
  for (auto& te : env) {
    std::visit(
        [&](auto& e) {
          using T = std::decay_t<decltype(e)>;
          if constexpr (std::is_same_v<T, TeVar>) {
            e.t = subst_type(sst, e.t);
          } else if constexpr (std::is_same_v<T, TeData>) {
            for (auto& f : e.fields) f.second = subst_type(sst, f.second);
          } else {
            for (auto& f : e.params) f.second = subst_type(sst, f.second);
          }
        },
        te);
  }
}

// Linear, first match; update_var_ip keeps one entry per variable name.
const typ* lookup_var(const type_env& env, const std::string& name) {
  for (const auto& te : env)
    if (const auto* v = std::get_if<TeVar>(&te); v != nullptr && v->name == name) return &v->t;
  return nullptr;
}

template <class K>
const type_info* lookup_info(const type_env& env, const std::string& name) {
  for (const auto& te : env)
    if (const auto* k = std::get_if<K>(&te); k != nullptr && k->name == name) {
      if constexpr (std::is_same_v<K, TeData>) {
        return &k->fields;
      } else {
        return &k->params;
      }
    }
  return nullptr;
}

// Pairs (a, b) of old and new types: binds a when it is a type variable,
// else b when it is one.
void add_binding(type_subst& sst, const typ& a, const typ& b) {
  // When neither side is a type variable nothing is bound and no mismatch is reported here.
  // Examples: (t3, int) gives t3 := int; (int, t5) gives t5 := int; (int, bool) gives nothing.
  if (is_tvar(a)) {
    sst.emplace_back(a, b);
  } else if (is_tvar(b)) {
    sst.emplace_back(b, a);
  }
}

void merge_pred_ip(type_env& env, const std::string& name, const type_info& params) {
  const type_info* old = lookup_info<TePred>(env, name);
  // With no entry, or one of another arity, a new entry is appended; otherwise the old entry stays
  // and its parameter types are unified pairwise with the new ones through one substitution over
  // the whole environment.
  if (old == nullptr || old->size() != params.size()) {
    env.push_back(TePred{name, params});
    return;
  }
  type_subst sst;
  for (size_t i = 0; i < params.size(); ++i) add_binding(sst, (*old)[i].second, params[i].second);
  subst_ip(env, sst);
}

// The same steps on the indexed environment.
void update_var_ip(indexed_env& env, const std::string& name, const typ& t) {
  env.update_var(name, t);
}
void subst_ip(indexed_env& env, const type_subst& sst) {
  if (!sst.empty()) env.subst(sst);
}
const typ* lookup_var(const indexed_env& env, const std::string& name) {
  return env.lookup_var(name);
}
template <class K>
const type_info* lookup_info(const indexed_env& env, const std::string& name) {
  return env.template lookup_info<K>(name);
}
void merge_pred_ip(indexed_env& env, const std::string& name, const type_info& params) {
  const type_info* old = env.lookup_info<TePred>(name);
  if (old == nullptr || old->size() != params.size()) {
    env.append(TePred{name, params});
    return;
  }
  type_subst sst;
  for (size_t i = 0; i < params.size(); ++i) add_binding(sst, (*old)[i].second, params[i].second);
  subst_ip(env, sst);
}

std::string pr_var_typed(const var& v) {
  return iast::pr_var(v, true);
}
std::string pr_exp_typed(const iast::exp& e) {
  return iast::pr_exp(e, true);
}

// Declared ahead because the bodies and the dispatchers below call one another recursively.
template <class Env>
void unify_var_ip(Env& env, const var& v, const typ& t, const globals::pos& p);
template <class Env>
void unify_exp_ip(Env& env, const iast::exp& e, const typ& t);
template <class Env>
void unify_f_ip(Env& env, const iast::formula& f);

template <class Env>
void unify_var_body(Env& env, const var& v, const typ& t, const globals::pos& p) {
  // The variable's current type, or, for an unbound name, its written type or a fresh type
  // variable, entered now so that later uses see it.
  typ c;
  if (const typ* found = lookup_var(env, v.name)) {
    c = *found;
  } else {
    c = written_or_fresh(v.type);
    update_var_ip(env, v.name, c);
  }
  if (globals::eq_t(c, t)) return;
  switch (c.kind) {
    case typ_kind::TVar:
      // A type variable against null stays open, since null fixes no type. Against anything else
      // the variable is rebound to t and the old variable replaced by t across the environment: x
      // : t4 meeting node leaves x : node and every t4 as node.
      if (t.kind == typ_kind::Null) return;
      update_var_ip(env, v.name, t);
      subst_ip(env, {{c, t}});
      return;
    case typ_kind::TUnk:
    case typ_kind::TData:
      // Null fits a data type; an expected type variable takes the known type everywhere; any
      // other expected type is an error.
      if (t.kind == typ_kind::Null) return;
      if (is_tvar(t)) {
        subst_ip(env, {{t, c}});
        return;
      }
      error_type_var(v, c, t, p);
    default:  // Int, Bool, Void, Null
      // These kinds have no null exception: x : int against null is an error.
      if (is_tvar(t)) {
        subst_ip(env, {{t, c}});
        return;
      }
      error_type_var(v, c, t, p);
  }
}

// Func and BinOp: an integer result.
template <class Env>
void unify_int_result(Env& env, const iast::exp& e, const typ& t,
                      const std::vector<const iast::exp*>& operands) {
  // An expected type variable becomes int everywhere and any other concrete type than int is an
  // error. Each operand is then required to be int, so in `x + 1` an unbound x ends as int.
  if (is_tvar(t)) {
    subst_ip(env, {{t, globals::typ_int()}});
  } else if (t.kind != typ_kind::Int) {
    error_type_exp(e, globals::typ_int(), t);
  }
  for (const auto* a : operands) unify_exp_ip(env, *a, globals::typ_int());
}

template <class Env>
void unify_exp_body(Env& env, const iast::exp& e, const typ& t) {
  std::visit(
      [&](const auto& n) {
        using T = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<T, iast::NullConst>) {
          // Null is rejected only against int, bool and void; against a type variable it binds
          // nothing.
          if (t.kind == typ_kind::Int || t.kind == typ_kind::Bool || t.kind == typ_kind::Void)
            error_type_exp(e, globals::typ_null(), t);
        } else if constexpr (std::is_same_v<T, iast::Var>) {
          unify_var_ip(env, n.v, t, n.pos);
        } else if constexpr (std::is_same_v<T, iast::IConst>) {
          if (t.kind == typ_kind::Int) return;
          // An integer constant fixes an expected type variable to int everywhere.
          if (!is_tvar(t)) error_type_exp(e, globals::typ_int(), t);
          subst_ip(env, {{t, globals::typ_int()}});
        } else if constexpr (std::is_same_v<T, iast::Func>) {
          std::vector<const iast::exp*> ops;
          for (const auto& a : n.args) ops.push_back(&a);
          unify_int_result(env, e, t, ops);
        } else {
          unify_int_result(env, e, t, {&n.left, &n.right});
        }
      },
      e->v);
}

// Value i with the type of field (or parameter) i, pairwise from the first;
// whether the counts agree.
template <class Env>
bool unify_pairwise(Env& env, const std::vector<iast::exp>& values, const type_info& info) {
  // The common prefix is unified before the arity is judged, so the caller's arity error comes
  // after those bindings.
  size_t n = std::min(values.size(), info.size());
  for (size_t i = 0; i < n; ++i) unify_exp_ip(env, values[i], info[i].second);
  return values.size() == info.size();
}

template <class Env>
void unify_f_body(Env& env, const iast::formula& f) {
  std::visit(
      [&](const auto& n) {
        using T = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<T, iast::BVar>) {
          unify_var_ip(env, n.v, globals::typ_bool(), n.pos);
        } else if constexpr (std::is_same_v<T, iast::BinRel>) {
          typ t;
          // For = and != both sides share the left side's type: a variable's bound type, a fresh
          // type variable when unbound, null's type for null, int otherwise; other relations are
          // over ints. In `x = y` with both unbound, t is a fresh t7, x is bound to t7 and then y
          // is too, so both end sharing t7.
          if (n.rel == iast::bin_rel::Eq || n.rel == iast::bin_rel::Ne) {
            // find_type_exp, with a fresh type variable for an unknown name
            if (const auto* v = std::get_if<iast::Var>(&n.left->v)) {
              const typ* found = lookup_var(std::as_const(env), v->v.name);
              t = found != nullptr ? *found : new_tvar();
            } else if (std::holds_alternative<iast::NullConst>(n.left->v)) {
              t = globals::typ_null();
            } else {
              t = globals::typ_int();
            }
          } else {
            t = globals::typ_int();
          }
          unify_exp_ip(env, n.left, t);
          unify_exp_ip(env, n.right, t);
        } else if constexpr (std::is_same_v<T, iast::Neg>) {
          unify_f_ip(env, n.f);
        } else if constexpr (std::is_same_v<T, iast::Conj> || std::is_same_v<T, iast::Disj> ||
                             std::is_same_v<T, iast::Star> || std::is_same_v<T, iast::Wand>) {
          unify_f_ip(env, n.left);
          unify_f_ip(env, n.right);
        } else if constexpr (std::is_same_v<T, iast::Data>) {
          // The root must have the named data type; then each argument is unified with its field's
          // type in declaration order.
          unify_exp_ip(env, n.df.root, globals::typ_data(n.df.name));
          const type_info* fields = lookup_info<TeData>(std::as_const(env), n.df.name);
          if (fields == nullptr)
            globals::error("type error: data " + n.df.name + ": type not found");
          // Copied: unification rewrites the environment that holds them.
          type_info fs = *fields;
          if (!unify_pairwise(env, n.df.args, fs))
            globals::error("type error: data formula " + iast::pr_df(n.df) + ": incorrect arity");
        } else if constexpr (std::is_same_v<T, iast::Dataf>) {
          globals::error("unify_type: not expect Dataf");
        } else if constexpr (std::is_same_v<T, iast::Pred>) {
          const type_info* params = lookup_info<TePred>(std::as_const(env), n.pf.name);
          if (params == nullptr)
            globals::error("unify_type_hf: pred " + n.pf.name + ": type not found");
          // Copied for the same reason as the data fields.
          type_info ps = *params;
          if (!unify_pairwise(env, n.pf.args, ps))
            globals::error("type error: pred formula " + iast::pr_pf(n.pf) + ": incorrect arity");
        } else if constexpr (std::is_same_v<T, iast::Forall> || std::is_same_v<T, iast::Exists>) {
          // Without tracing, a chain of quantifiers is walked in a loop:
          // normalisation makes one as long as the number of anonymous
          // variables.
          iast::formula cur = f;
          // Each bound name must be new to the environment, and it stays bound after the body
          // until the scope around the whole formula removes it. With tracing, one quantifier is
          // handled per call and the rest go through the traced unify_f_ip, so each level shows in
          // the trace.
          do {
            const var& v = *quantified_var(cur);
            if (lookup_var(env, v.name) != nullptr)
              globals::error("type error: shadowing variable " + v.name + " must be renamed");
            typ t = written_or_fresh(v.type);
            update_var_ip(env, v.name, t);
            cur = quantified_body(cur);
          } while (!tracing() && quantified_var(cur) != nullptr);
          unify_f_ip(env, cur);
        }
        // BConst, Emp: nothing
      },
      f->v);
}

// With tracing on, the steps go through the traced public operations.
template <class Env>
void unify_var_ip(Env& env, const var& v, const typ& t, const globals::pos& p) {
  // Only the plain list is ever traced, because with tracing on every public entry takes the list
  // path; the traced operation returns a new list that replaces env.
  if constexpr (std::is_same_v<Env, type_env>) {
    if (tracing()) {
      env = unify_type_var(v, t, p, env);
      return;
    }
  }
  unify_var_body(env, v, t, p);
}
template <class Env>
void unify_exp_ip(Env& env, const iast::exp& e, const typ& t) {
  if constexpr (std::is_same_v<Env, type_env>) {
    if (tracing()) {
      env = unify_type_exp(e, t, env);
      return;
    }
  }
  unify_exp_body(env, e, t);
}
template <class Env>
void unify_f_ip(Env& env, const iast::formula& f) {
  if constexpr (std::is_same_v<Env, type_env>) {
    if (tracing()) {
      env = unify_type_f(f, env);
      return;
    }
  }
  unify_f_body(env, f);
}

iast::exp mk_e(decltype(iast::exp_node::v) v) {
  return std::make_shared<const iast::exp_node>(iast::exp_node{std::move(v)});
}
iast::formula mk_f(decltype(iast::formula_node::v) v) {
  return std::make_shared<const iast::formula_node>(iast::formula_node{std::move(v)});
}

template <class Env>
iast::exp annotate_exp_t(const Env& env, const iast::exp& e);

template <class Env>
std::vector<iast::exp> annotate_exps(const Env& env, const std::vector<iast::exp>& es) {
  std::vector<iast::exp> r;
  r.reserve(es.size());
  for (const auto& e : es) r.push_back(annotate_exp_t(env, e));
  return r;
}

// A predicate entry's parameters: each name with its written type.
type_info info_of_vars(const std::vector<var>& vs) {
  type_info r;
  r.reserve(vs.size());
  for (const auto& v : vs) r.emplace_back(v.name, v.type);
  return r;
}

template <class Env>
var annotate_var_t(const Env& env, const var& v) {
  // A concrete written type is kept even if the environment differs; an unknown or type-variable
  // type takes the bound type when the name is bound, and that type may itself still be a type
  // variable.
  if (v.type.kind != typ_kind::TUnk && v.type.kind != typ_kind::TVar) return v;
  if (const typ* t = lookup_var(env, v.name)) return var{v.name, *t};
  return v;
}

template <class Env>
iast::exp annotate_exp_t(const Env& env, const iast::exp& e) {
  return std::visit(
      [&](const auto& n) -> iast::exp {
        using T = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<T, iast::Var>) {
          return mk_e(iast::Var{annotate_var_t(env, n.v), n.pos});
        } else if constexpr (std::is_same_v<T, iast::Func>) {
          return mk_e(iast::Func{n.fn, annotate_exps(env, n.args), n.pos});
        } else if constexpr (std::is_same_v<T, iast::BinOp>) {
          iast::exp l = annotate_exp_t(env, n.left);
          iast::exp r = annotate_exp_t(env, n.right);
          return mk_e(iast::BinOp{n.op, std::move(l), std::move(r), n.pos});
        } else {
          return e;
        }
      },
      e->v);
}

template <class Env>
iast::formula annotate_f_t(const Env& env, const iast::formula& f) {
  return std::visit(
      [&](const auto& n) -> iast::formula {
        using T = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<T, iast::BVar>) {
          return mk_f(iast::BVar{annotate_var_t(env, n.v), n.pos});
        } else if constexpr (std::is_same_v<T, iast::BinRel>) {
          iast::exp l = annotate_exp_t(env, n.left);
          iast::exp r = annotate_exp_t(env, n.right);
          return mk_f(iast::BinRel{n.rel, std::move(l), std::move(r), n.pos});
        } else if constexpr (std::is_same_v<T, iast::Neg>) {
          return mk_f(iast::Neg{annotate_f_t(env, n.f), n.pos});
        } else if constexpr (std::is_same_v<T, iast::Conj> || std::is_same_v<T, iast::Disj> ||
                             std::is_same_v<T, iast::Star> || std::is_same_v<T, iast::Wand>) {
          iast::formula l = annotate_f_t(env, n.left);
          iast::formula r = annotate_f_t(env, n.right);
          return mk_f(T{std::move(l), std::move(r), n.pos});
        } else if constexpr (std::is_same_v<T, iast::Data>) {
          iast::exp root = annotate_exp_t(env, n.df.root);
          return mk_f(iast::Data{iast::data_form{std::move(root), n.df.name,
                                                 annotate_exps(env, n.df.args), n.df.pos}});
        } else if constexpr (std::is_same_v<T, iast::Dataf>) {
          globals::error("annotate_type: not expect Dataf");
        } else if constexpr (std::is_same_v<T, iast::Pred>) {
          return mk_f(
              iast::Pred{iast::pred_form{n.pf.name, annotate_exps(env, n.pf.args), n.pf.pos}});
        } else if constexpr (std::is_same_v<T, iast::Forall> || std::is_same_v<T, iast::Exists>) {
          // Quantifier chains are walked in a loop rather than by recursion: the body is annotated
          // once, and the chain is rebuilt innermost first, each level keeping its kind and
          // position and having its bound variable annotated from the environment unification
          // left.
          std::vector<iast::formula> chain;
          iast::formula cur = f;
          while (quantified_var(cur) != nullptr) {
            chain.push_back(cur);
            cur = quantified_body(cur);
          }
          iast::formula r = annotate_f_t(env, cur);
          for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            var v = annotate_var_t(env, *quantified_var(*it));
            if (const auto* fa = std::get_if<iast::Forall>(&(*it)->v)) {
              r = mk_f(iast::Forall{std::move(v), std::move(r), fa->pos});
            } else {
              r = mk_f(
                  iast::Exists{std::move(v), std::move(r), std::get<iast::Exists>((*it)->v).pos});
            }
          }
          return r;
        } else {
          return f;  // BConst, Emp
        }
      },
      f->v);
}

}  // namespace

// ---- environment -------------------------------------------------------------

typ new_tvar() {
  // The counter is advanced through unsigned arithmetic, so passing the largest value wraps
  // instead of overflowing, and the new value numbers the variable.
  tvar_counter = static_cast<int64_t>(static_cast<uint64_t>(tvar_counter) + 1u);
  return globals::typ_tvar(tvar_counter);
}

std::string pr_type_info(const type_info& ti) {
  std::string r;
  for (size_t i = 0; i < ti.size(); ++i) {
    if (i > 0) r += ", ";
    r += ti[i].first + ":" + globals::pr_typ(ti[i].second);
  }
  return r;
}

std::string pr_type_exp(const type_exp& te) {
  return std::visit(
      [](const auto& e) -> std::string {
        using T = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<T, TeVar>) {
          return e.name + ":" + globals::pr_typ(e.t);
        } else if constexpr (std::is_same_v<T, TeData>) {
          return e.name + "<" + pr_type_info(e.fields) + ">";
        } else {
          return e.name + "<" + pr_type_info(e.params) + ">";
        }
      },
      te);
}

std::string pr_type_env(const type_env& env) {
  std::string r;
  for (size_t i = 0; i < env.size(); ++i) {
    if (i > 0) r += ", ";
    r += pr_type_exp(env[i]);
  }
  return r;
}

typ subst_type(const type_subst& sst, const typ& t) {
  // The first pair whose `from` equals t decides, and its `to` is not substituted again: with
  // {(t1, t2), (t2, int)}, t1 maps to t2.
  for (const auto& [from, to] : sst)
    if (globals::eq_t(from, t)) return to;
  return t;
}

type_env subst_type_env(const type_subst& sst, const type_env& env) {
  type_env r = env;
  subst_ip(r, sst);
  return r;
}

// Unlike unification, which invents a type variable for an unbound name, this throws
// Type_not_found.
typ find_type_var(const type_env& env, const std::string& name) {
  if (const typ* t = lookup_var(env, name)) return *t;
  throw Type_not_found();
}

typ find_type_exp(const type_env& env, const iast::exp& e) {
  // Anything other than a variable or null is taken as int without being looked at.
  if (const auto* v = std::get_if<iast::Var>(&e->v)) return find_type_var(env, v->v.name);
  if (std::holds_alternative<iast::NullConst>(e->v)) return globals::typ_null();
  return globals::typ_int();
}

const type_info& find_type_data(const type_env& env, const std::string& name) {
  // The reference points into env and holds only while env is unchanged.
  if (const type_info* ti = lookup_info<TeData>(env, name)) return *ti;
  throw Type_not_found();
}

const type_info& find_type_pred(const type_env& env, const std::string& name) {
  if (const type_info* ti = lookup_info<TePred>(env, name)) return *ti;
  throw Type_not_found();
}

type_env update_type_var(const std::string& name, const typ& t, const type_env& env) {
  type_env r = env;
  update_var_ip(r, name, t);
  return r;
}

type_env update_type_data(const type_env& env, const std::string& name, const type_info& fields) {
  type_env r = env;
  // Any data entry of that name is dropped and the new one appended last.
  std::erase_if(r, [&](const type_exp& te) {
    const auto* d = std::get_if<TeData>(&te);
    return d != nullptr && d->name == name;
  });
  r.push_back(TeData{name, fields});
  return r;
}

type_env merge_type_pred(const type_env& env, const std::string& name, const type_info& params) {
  type_env r = env;
  merge_pred_ip(r, name, params);
  return r;
}

// ---- unification and annotation -----------------------------------------------

void error_type_var(const var& v, const typ& found, const typ& expected, const globals::pos& p) {
  // `found` is the current type of the variable and `expected` the type asked for.
  globals::error("type error at position " + globals::pr_pos(p) + ": expression " +
                 iast::pr_var(v, true) + ": found type " + globals::pr_typ(found) +
                 " but expect type " + globals::pr_typ(expected));
}

void error_type_exp(const iast::exp& e, const typ& found, const typ& expected) {
  globals::error("type error at position " + globals::pr_pos(iast::pos_of_exp(e)) +
                 ": expression " + iast::pr_exp(e, true) + ": found type " +
                 globals::pr_typ(found) + " but expect type " + globals::pr_typ(expected));
}

type_env unify_type_var(const var& v, const typ& expected, const globals::pos& p,
                        const type_env& env) {
  return debug::trace_3("unify_type_var", pr_type_env, pr_var_typed, globals::pr_typ, pr_type_env,
                        env, v, expected, [&] {
                          type_env r = env;
                          unify_var_body(r, v, expected, p);
                          return r;
                        });
}

type_env unify_type_exp(const iast::exp& e, const typ& expected, const type_env& env) {
  return debug::trace_3("unify_type_exp", pr_type_env, pr_exp_typed, globals::pr_typ, pr_type_env,
                        env, e, expected, [&] {
                          type_env r = env;
                          unify_exp_body(r, e, expected);
                          return r;
                        });
}

type_env unify_type_f(const iast::formula& f, const type_env& env) {
  return debug::trace_2("unify_type_f", pr_type_env, iast::pr_f, pr_type_env, env, f, [&] {
    type_env r = env;
    unify_f_body(r, f);
    return r;
  });
}

var annotate_type_var(const type_env& env, const var& v) {
  return annotate_var_t(env, v);
}

iast::exp annotate_type_exp(const type_env& env, const iast::exp& e) {
  return annotate_exp_t(env, e);
}

iast::formula annotate_type_f(const type_env& env, const iast::formula& f) {
  return annotate_f_t(env, f);
}

// ---- programs --------------------------------------------------------------------

namespace {

// A data definition's entry; the name must be new.
template <class Env>
void add_data_defn(Env& env, const iast::data_defn& d) {
  // A data name may be entered once and each field name once per definition; fields keep
  // declaration order. It is called outside any scope, so the entry is permanent.
  if (lookup_info<TeData>(std::as_const(env), d.dd_name) != nullptr)
    globals::error("type error: duplicated data definition: " + d.dd_name);
  type_info fields;
  std::unordered_set<std::string> seen;
  for (const auto& [t, name] : d.dd_fields) {
    if (!seen.insert(name).second)
      globals::error("type error: data definition " + d.dd_name + ": duplicated field: " + name);
    fields.emplace_back(name, t);
  }
  if constexpr (std::is_same_v<Env, type_env>) {
    env = update_type_data(env, d.dd_name, fields);
  } else {
    env.append(TeData{d.dd_name, fields});
  }
}

template <class Env>
iast::pred_defn one_pred_defn_body(Env& env, const iast::pred_defn& d) {
  // A definition without cases is returned unchanged, its entry left as pred_defns made it.
  if (!d.pd_cases) return d;
  return in_scope(env, [&](auto& e) {
    for (const auto& c : *d.pd_cases) {
      // Before each case the parameters are rebound to the definition's own parameter types, so
      // each case starts from those rather than from what earlier cases bound them to.
      for (const auto& p : d.pd_params) update_var_ip(e, p.name, p.type);
      unify_f_ip(e, c);
    }
    // Bind what the cases found for the parameters.
    const type_info* declared = lookup_info<TePred>(std::as_const(e), d.pd_name);
    // pred_defns enters every definition before inferring any; a direct call of
    // infer_type_one_pred_defn without the entry throws Type_not_found.
    if (declared == nullptr) throw Type_not_found();
    type_subst sst;
    for (const auto& [name, a] : *declared) {
      const typ* b = lookup_var(std::as_const(e), name);
      // A parameter no case bound is paired with its own type, which binds nothing new.
      add_binding(sst, a, b != nullptr ? *b : a);
    }
    subst_ip(e, sst);
    iast::pred_defn r = d;
    std::vector<iast::formula> cases;
    cases.reserve(d.pd_cases->size());
    for (const auto& c : *d.pd_cases) cases.push_back(annotate_f_t(std::as_const(e), c));
    r.pd_cases = std::move(cases);
    r.pd_params.clear();
    // Parameter types are read back from the predicate entry after the substitution, while the
    // scope is still open; when it closes, the entry's changes are undone too.
    for (const auto& [name, t] : *lookup_info<TePred>(std::as_const(e), d.pd_name))
      r.pd_params.push_back({name, t});
    return r;
  });
}

template <class Env>
iast::pred_defn one_pred_defn(Env& env, const iast::pred_defn& d) {
  if constexpr (std::is_same_v<std::remove_const_t<Env>, type_env>) {
    return infer_type_one_pred_defn(env, d);
  } else {
    return one_pred_defn_body(env, d);
  }
}

// Adds the definitions' entries to `e` and returns the typed definitions.
template <class Env>
std::vector<iast::pred_defn> pred_defns(Env& e, std::vector<iast::pred_defn> ds) {
  // Every unwritten parameter type gets a fresh type variable, and all entries exist before any
  // case is read, so a case may use any predicate of the list, later or mutually recursive ones
  // included.
  for (auto& d : ds)
    for (auto& p : d.pd_params)
      if (p.type.kind == typ_kind::TUnk) p.type = new_tvar();
  for (const auto& d : ds) {
    if (lookup_info<TePred>(std::as_const(e), d.pd_name) != nullptr)
      globals::error("type error: duplicated pred definition: " + d.pd_name);
    std::unordered_set<std::string> seen;
    for (const auto& p : d.pd_params)
      if (!seen.insert(p.name).second)
        globals::error("type error: pred definition " + d.pd_name +
                       ": duplicated field: " + p.name);
    // Added outside any scope, so the entries outlive every definition's inference.
    merge_pred_ip(e, d.pd_name, info_of_vars(d.pd_params));
  }
  std::vector<iast::pred_defn> out;
  out.reserve(ds.size());
  for (auto& d : ds) {
    iast::pred_defn d1 = one_pred_defn(e, d);
    // Frees the untyped definition once its first typed form exists.
    d = {};
    // The scope undid what the first inference found for the entry, so the found parameter types
    // are merged in here, outside any scope; the definition is then inferred again from that
    // entry, and the second result is returned without a further merge.
    merge_pred_ip(e, d1.pd_name, info_of_vars(d1.pd_params));
    out.push_back(one_pred_defn(e, d1));
  }
  return out;
}

template <class Env>
iast::entailment entail_t(Env& env, const iast::entailment& e) {
  // Shadowing variables are renamed first. Both sides are unified in one scope, so a variable
  // shared by them gets one type, and both are annotated before the scope puts the environment
  // back.
  iast::entailment r = iast::rename_shadowing_var_ent(e);
  return in_scope(env, [&](auto& e2) {
    unify_f_ip(e2, r.ent_lhs);
    unify_f_ip(e2, r.ent_rhs);
    r.ent_lhs = annotate_f_t(std::as_const(e2), r.ent_lhs);
    r.ent_rhs = annotate_f_t(std::as_const(e2), r.ent_rhs);
    return r;
  });
}

template <class Env>
iast::lemma lemma_t(Env& env, const iast::lemma& l) {
  iast::lemma r = iast::rename_shadowing_var_lemma(l);
  return in_scope(env, [&](auto& e2) {
    unify_f_ip(e2, r.lm_lhs);
    unify_f_ip(e2, r.lm_rhs);
    r.lm_lhs = annotate_f_t(std::as_const(e2), r.lm_lhs);
    r.lm_rhs = annotate_f_t(std::as_const(e2), r.lm_rhs);
    return r;
  });
}

template <class Env>
iast::formula formula_body(Env& env, const iast::formula& f) {
  return in_scope(env, [&](auto& e) {
    unify_f_ip(e, f);
    return annotate_f_t(std::as_const(e), f);
  });
}

template <class Env>
iast::formula formula_t(Env& env, const iast::formula& f) {
  // A plain list goes through the traced infer_type_f, which works on a copy.
  if constexpr (std::is_same_v<std::remove_const_t<Env>, type_env>) {
    return infer_type_f(env, f);
  } else {
    return formula_body(env, f);
  }
}

template <class Env>
iast::command command_t(Env& env, const iast::command& c) {
  return std::visit(
      [&](const auto& n) -> iast::command {
        using T = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<T, iast::CheckEntail>) {
          return iast::CheckEntail{entail_t(env, n.ent)};
        } else if constexpr (std::is_same_v<T, iast::CheckSat>) {
          return iast::CheckSat{formula_t(env, n.f), n.solver};
        } else if constexpr (std::is_same_v<T, iast::InferEntail>) {
          return iast::InferEntail{entail_t(env, n.ent)};
        } else if constexpr (std::is_same_v<T, iast::InferRels>) {
          // Each entailment gets its own scope, so the entailments of one command share no
          // bindings.
          std::vector<iast::entailment> ents;
          ents.reserve(n.ents.size());
          for (const auto& e : n.ents) ents.push_back(entail_t(env, e));
          return iast::InferRels{n.kind, std::move(ents)};
        } else if constexpr (std::is_same_v<T, iast::InferLemma>) {
          return iast::InferLemma{entail_t(env, n.ent), n.kinds};
        } else if constexpr (std::is_same_v<T, iast::Process>) {
          return iast::Process{formula_t(env, n.f)};
        } else if constexpr (std::is_same_v<T, iast::ProcessTwo>) {
          // f2 is typed before f1, so its fresh type variables take the lower numbers.
          iast::formula f2 = formula_t(env, n.f2);
          iast::formula f1 = formula_t(env, n.f1);
          return iast::ProcessTwo{std::move(f1), std::move(f2)};
        } else {
          return n;  // Expect
        }
      },
      c);
}

// Each part of `r` is replaced by its typed form in place, so that when the
// caller hands over the only copy of the program, each untyped part is freed
// as soon as its typed form exists: a large input is never held twice.
template <class Env>
iast::program program_t(Env& env, iast::program r) {
  // Data definitions come first, so every predicate, lemma and command can name any data type;
  // data and predicate entries stay, while each lemma and command works in a scope.
  for (const auto& d : r.prog_data_defns) add_data_defn(env, d);
  std::vector<iast::pred_defn> renamed;
  renamed.reserve(r.prog_pred_defns.size());
  for (auto& d : r.prog_pred_defns) {
    renamed.push_back(iast::rename_shadowing_var_pred_defn(d));
    // Frees the untyped definition once its renamed copy exists.
    d = {};
  }
  r.prog_pred_defns = pred_defns(env, std::move(renamed));
  for (auto& l : r.prog_lemmas) l = lemma_t(env, l);
  for (auto& c : r.prog_commands) c = command_t(env, c);
  return r;
}

}  // namespace

type_env infer_type_data_defn(const type_env& env, const iast::data_defn& d) {
  type_env r = env;
  add_data_defn(r, d);
  return r;
}

// Runs on a copy, so `env` keeps none of the bindings, the parameter types found included.
iast::pred_defn infer_type_one_pred_defn(const type_env& env, const iast::pred_defn& d) {
  return debug::trace_2("infer_type_one_pred_defn", pr_type_env, iast::pr_pd, iast::pr_pd, env, d,
                        [&]() -> iast::pred_defn { return one_pred_defn_body(env, d); });
}

std::pair<std::vector<iast::pred_defn>, type_env> infer_type_pred_defns(
    const type_env& env, const std::vector<iast::pred_defn>& defs) {
  // With tracing the plain list is copied and threaded; otherwise an indexed environment is built
  // from it and turned back into a list, holes dropped, at the end.
  if (tracing()) {
    type_env e = env;
    std::vector<iast::pred_defn> out = pred_defns(e, defs);
    return {std::move(out), std::move(e)};
  }
  indexed_env e(env);
  std::vector<iast::pred_defn> out = pred_defns(e, defs);
  return {std::move(out), e.to_list()};
}

iast::entailment infer_type_entail(const type_env& env, const iast::entailment& e) {
  return entail_t(env, e);
}

iast::lemma infer_type_lemma(const type_env& env, const iast::lemma& l) {
  return lemma_t(env, l);
}

iast::formula infer_type_f(const type_env& env, const iast::formula& f) {
  return debug::trace_2("infer_type_f", pr_type_env, iast::pr_f, iast::pr_f, env, f,
                        [&] { return formula_body(env, f); });
}

iast::command infer_type_command(const type_env& env, const iast::command& c) {
  return command_t(env, c);
}

iast::program infer_type_program(const iast::program& p) {
  // program_t takes the program by value, so this path copies it.
  return debug::trace_1("infer_type_program", iast::pr_prog, iast::pr_prog, p, [&] {
    if (tracing()) {
      type_env env = mk_type_env();
      return program_t(env, p);
    }
    indexed_env env(mk_type_env());
    return program_t(env, p);
  });
}

iast::program infer_type_program(iast::program&& p) {
  // The trace prints the input: it is kept whole.
  if (tracing()) return infer_type_program(std::as_const(p));
  indexed_env env(mk_type_env());
  return program_t(env, std::move(p));
}

}  // namespace typeinfer
