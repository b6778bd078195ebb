/*
 * Normalises input formulas. Field-named data atoms (Dataf) become positional Data atoms, with a
 * fresh anonymous variable for each unwritten field, and a formula's system-made anonymous
 * variables are bound by an existential over the whole formula. First anon_renamer gives new names
 * to system-made occurrences whose name the user also wrote, so that this quantifier cannot
 * capture a user's variable. Each public entry point builds that set of names from the whole
 * program and its own argument, then calls the matching _x worker; normalize_prog builds the set
 * once for all parts.
 */
#include "frontend/iast_normalize.h"

#include <string>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <variant>

#include "core/debug.h"
#include "core/globals.h"
#include "core/visit.h"
#include "frontend/iast_ops.h"
#include "frontend/syntax/iast_print.h"

namespace iast {

namespace {

// Wraps a node variant in a new shared, immutable formula node.
formula mk_f(decltype(formula_node::v) v) {
  return std::make_shared<const formula_node>(formula_node{std::move(v)});
}

// Both ends must have no file name and zero line, line start and offset; is_system_anonymous takes
// such a position as made by the system.
bool is_empty_pos(const pos& p) {
  auto empty = [](const globals::lexpos& l) {
    return l.file_name().empty() && l.line_num == 0 && l.line_start == 0 && l.char_offset == 0;
  };
  return empty(p.start) && empty(p.end);
}

// Adds the names of system-made anonymous variables found in an expression; constants add nothing.
void system_anon_names_exp(const exp& e, std::unordered_set<std::string>& out) {
  std::visit(
      [&](const auto& n) {
        using T = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<T, Var>) {
          if (is_system_anonymous(n.v, n.pos)) out.insert(n.v.name);
        } else if constexpr (std::is_same_v<T, Func>) {
          for (const auto& a : n.args) system_anon_names_exp(a, out);
        } else if constexpr (std::is_same_v<T, BinOp>) {
          system_anon_names_exp(n.left, out);
          system_anon_names_exp(n.right, out);
        }
      },
      e->v);
}

// The names of all system-made anonymous occurrences in f.
void system_anon_names(const formula& f, std::unordered_set<std::string>& out) {
  std::visit(
      [&](const auto& n) {
        using T = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<T, BVar>) {
          if (is_system_anonymous(n.v, n.pos)) out.insert(n.v.name);
        } else if constexpr (std::is_same_v<T, BinRel>) {
          system_anon_names_exp(n.left, out);
          system_anon_names_exp(n.right, out);
        } else if constexpr (std::is_same_v<T, Neg>) {
          system_anon_names(n.f, out);
        } else if constexpr (std::is_same_v<T, Conj> || std::is_same_v<T, Disj> ||
                             std::is_same_v<T, Star> || std::is_same_v<T, Wand>) {
          system_anon_names(n.left, out);
          system_anon_names(n.right, out);
        } else if constexpr (std::is_same_v<T, Data>) {
          system_anon_names_exp(n.df.root, out);
          for (const auto& a : n.df.args) system_anon_names_exp(a, out);
        } else if constexpr (std::is_same_v<T, Dataf>) {
          system_anon_names_exp(n.dff.root, out);
          for (const auto& a : n.dff.fields) system_anon_names_exp(a.second, out);
        } else if constexpr (std::is_same_v<T, Pred>) {
          for (const auto& a : n.pf.args) system_anon_names_exp(a, out);
        } else if constexpr (std::is_same_v<T, Forall> || std::is_same_v<T, Exists>) {
          system_anon_names(n.body, out);
        }
      },
      f->v);
}

// ---- names the user wrote that look like the system's anonymous ones ----------
//
// The system draws its anonymous names ("anon_" n) from the counter of fresh
// names without knowing what the user wrote, so a "_" or an unwritten field
// could get the very name of a variable the user wrote (say "anon_5") and
// the quantifier meant for the system's variable would capture the user's.
// Such system-made names are given another fresh name that no user-written
// variable of the program has. The set below is empty for almost every
// program, and then nothing changes.
using name_set = std::unordered_set<std::string>;

// rfind from position 0 only tests whether n starts with the anonym prefix.
bool has_anonym_prefix(const std::string& n) {
  return n.rfind(globals::anonym_prefix, 0) == 0;
}

void user_anon_names_exp(const exp& e, name_set& out) {
  std::visit(
      [&](const auto& n) {
        using T = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<T, Var>) {
          // Only user-written occurrences count: the name has the prefix, but its occurrence fails
          // the system-made test.
          if (has_anonym_prefix(n.v.name) && !is_system_anonymous(n.v, n.pos)) out.insert(n.v.name);
        } else if constexpr (std::is_same_v<T, Func>) {
          for (const auto& a : n.args) user_anon_names_exp(a, out);
        } else if constexpr (std::is_same_v<T, BinOp>) {
          user_anon_names_exp(n.left, out);
          user_anon_names_exp(n.right, out);
        }
      },
      e->v);
}

// A quantifier the user wrote has a place in the source; the ones this pass
// adds have none.
void user_anon_names_f(const formula& f, name_set& out) {
  // Quantifier chains are walked in a loop: normalisation makes them as long
  // as the number of anonymous variables.
  formula cur = f;
  for (;;) {
    const auto* fa = std::get_if<Forall>(&cur->v);
    const auto* ex = std::get_if<Exists>(&cur->v);
    if (fa == nullptr && ex == nullptr) break;
    const var& v = fa != nullptr ? fa->v : ex->v;
    const pos& p = fa != nullptr ? fa->pos : ex->pos;
    // So a quantifier the user wrote over anon_5 puts anon_5 in the set.
    if (has_anonym_prefix(v.name) && !is_empty_pos(p)) out.insert(v.name);
    cur = fa != nullptr ? fa->body : ex->body;
  }
  // The first node that is not a quantifier is visited next; quantifiers found deeper, under a
  // connective, are taken by the recursive call's own loop.
  std::visit(
      [&](const auto& n) {
        using T = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<T, BVar>) {
          if (has_anonym_prefix(n.v.name) && !is_system_anonymous(n.v, n.pos)) out.insert(n.v.name);
        } else if constexpr (std::is_same_v<T, BinRel>) {
          user_anon_names_exp(n.left, out);
          user_anon_names_exp(n.right, out);
        } else if constexpr (std::is_same_v<T, Neg>) {
          user_anon_names_f(n.f, out);
        } else if constexpr (std::is_same_v<T, Conj> || std::is_same_v<T, Disj> ||
                             std::is_same_v<T, Star> || std::is_same_v<T, Wand>) {
          user_anon_names_f(n.left, out);
          user_anon_names_f(n.right, out);
        } else if constexpr (std::is_same_v<T, Data>) {
          user_anon_names_exp(n.df.root, out);
          for (const auto& a : n.df.args) user_anon_names_exp(a, out);
        } else if constexpr (std::is_same_v<T, Dataf>) {
          user_anon_names_exp(n.dff.root, out);
          for (const auto& a : n.dff.fields) user_anon_names_exp(a.second, out);
        } else if constexpr (std::is_same_v<T, Pred>) {
          for (const auto& a : n.pf.args) user_anon_names_exp(a, out);
        }
      },
      cur->v);
}

void user_anon_names_ent(const entailment& e, name_set& out) {
  user_anon_names_f(e.ent_lhs, out);
  user_anon_names_f(e.ent_rhs, out);
}

// Collects every anonym-prefixed name the user wrote in p: predicate parameters, cases and
// invariants, command formulas and both sides of lemmas.
name_set user_anon_names(const program& p) {
  name_set out;
  for (const auto& d : p.prog_pred_defns) {
    // Parameters carry no position here, so every anonym-prefixed parameter is counted.
    for (const auto& v : d.pd_params)
      if (has_anonym_prefix(v.name)) out.insert(v.name);
    // Cases and invariant are optional; an absent one adds nothing.
    if (d.pd_cases)
      for (const auto& c : *d.pd_cases) user_anon_names_f(c, out);
    if (d.pd_invariant) user_anon_names_f(*d.pd_invariant, out);
  }
  // Commands with no formula (Expect) add nothing.
  for (const auto& c : p.prog_commands) {
    std::visit(
        [&](const auto& n) {
          using T = std::decay_t<decltype(n)>;
          if constexpr (std::is_same_v<T, CheckEntail> || std::is_same_v<T, InferEntail> ||
                        std::is_same_v<T, InferLemma>) {
            user_anon_names_ent(n.ent, out);
          } else if constexpr (std::is_same_v<T, CheckSat> || std::is_same_v<T, Process>) {
            user_anon_names_f(n.f, out);
          } else if constexpr (std::is_same_v<T, InferRels>) {
            for (const auto& e : n.ents) user_anon_names_ent(e, out);
          } else if constexpr (std::is_same_v<T, ProcessTwo>) {
            user_anon_names_f(n.f1, out);
            user_anon_names_f(n.f2, out);
          }
        },
        c);
  }
  for (const auto& l : p.prog_lemmas) {
    user_anon_names_f(l.lm_lhs, out);
    user_anon_names_f(l.lm_rhs, out);
  }
  return out;
}

// Draws again while the drawn name is one the user wrote.
std::string fresh_anon_name_avoiding(const name_set& avoid) {
  std::string n = globals::fresh_var_anonym_name();
  while (avoid.count(n)) n = globals::fresh_var_anonym_name();
  return n;
}

// The system-made occurrences of a name the user also wrote, renamed apart;
// `fresh` keeps one new name per old one.
struct anon_renamer {
  // Held by reference, so the set must outlive the renamer.
  const name_set& avoid;
  // Old name to new name, so every system-made occurrence of one name within this renamer's
  // formula gets the same replacement.
  std::unordered_map<std::string, std::string> fresh;

  var rename(const var& v, const pos& p) {
    // Names outside avoid and occurrences the user wrote stay as they are; a renamed variable
    // keeps its type.
    if (!avoid.count(v.name) || !is_system_anonymous(v, p)) return v;
    auto it = fresh.find(v.name);
    if (it == fresh.end()) it = fresh.emplace(v.name, fresh_anon_name_avoiding(avoid)).first;
    return mk_var(it->second, v.type);
  }

  exp on_exp(const exp& e) {
    return std::visit(
        [&](const auto& n) -> exp {
          using T = std::decay_t<decltype(n)>;
          if constexpr (std::is_same_v<T, Var>) {
            // The occurrence keeps its position, so the renamed variable still counts as
            // system-made.
            return mk_exp_var(rename(n.v, n.pos), n.pos);
          } else if constexpr (std::is_same_v<T, Func>) {
            return std::make_shared<const exp_node>(exp_node{Func{n.fn, on_exps(n.args), n.pos}});
          } else if constexpr (std::is_same_v<T, BinOp>) {
            exp l = on_exp(n.left);
            exp r = on_exp(n.right);
            return std::make_shared<const exp_node>(
                exp_node{BinOp{n.op, std::move(l), std::move(r), n.pos}});
          } else {
            // Constants hold no variable and the node is shared unchanged.
            static_assert(lib::is_one_of<T, NullConst, IConst>);
            return e;
          }
        },
        e->v);
  }
  std::vector<exp> on_exps(const std::vector<exp>& es) {
    std::vector<exp> r;
    r.reserve(es.size());
    for (const auto& e : es) r.push_back(on_exp(e));
    return r;
  }

  formula on_f(const formula& f) {
    return std::visit(
        [&](const auto& n) -> formula {
          using T = std::decay_t<decltype(n)>;
          if constexpr (std::is_same_v<T, BVar>) {
            return mk_f(BVar{rename(n.v, n.pos), n.pos});
          } else if constexpr (std::is_same_v<T, BinRel>) {
            exp l = on_exp(n.left);
            exp r = on_exp(n.right);
            return mk_f(BinRel{n.rel, std::move(l), std::move(r), n.pos});
          } else if constexpr (std::is_same_v<T, Neg>) {
            return mk_f(Neg{on_f(n.f), n.pos});
          } else if constexpr (std::is_same_v<T, Conj> || std::is_same_v<T, Disj> ||
                               std::is_same_v<T, Star> || std::is_same_v<T, Wand>) {
            formula l = on_f(n.left);
            formula r = on_f(n.right);
            // One branch rebuilds all four binary connectives through T.
            return mk_f(T{std::move(l), std::move(r), n.pos});
          } else if constexpr (std::is_same_v<T, Data>) {
            exp root = on_exp(n.df.root);
            return mk_f(Data{data_form{std::move(root), n.df.name, on_exps(n.df.args), n.df.pos}});
          } else if constexpr (std::is_same_v<T, Dataf>) {
            exp root = on_exp(n.dff.root);
            std::vector<std::pair<std::string, exp>> fields;
            for (const auto& [name, e] : n.dff.fields) fields.emplace_back(name, on_exp(e));
            return mk_f(
                Dataf{dataf_form{std::move(root), n.dff.name, std::move(fields), n.dff.pos}});
          } else if constexpr (std::is_same_v<T, Pred>) {
            return mk_f(Pred{pred_form{n.pf.name, on_exps(n.pf.args), n.pf.pos}});
          } else if constexpr (std::is_same_v<T, Forall> || std::is_same_v<T, Exists>) {
            // The bound variable is kept as it is; only the body is rewritten.
            return mk_f(T{n.v, on_f(n.body), n.pos});
          } else {
            static_assert(lib::is_one_of<T, BConst, Emp, Star, Wand>);
            return f;
          }
        },
        f->v);
  }
};

// Declared ahead because replace_dataf_x calls it.
data_form normalize_dataf_x(const program& p, const dataf_form& dff, const name_set& avoid);

// Every Dataf atom made positional; the right operand of a connective before
// the left one, so that fresh names are drawn in that order.
formula replace_dataf_x(const program& p, const formula& f, const name_set& avoid) {
  return std::visit(
      [&](const auto& n) -> formula {
        using T = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<T, Neg>) {
          return mk_f(Neg{replace_dataf_x(p, n.f, avoid), n.pos});
        } else if constexpr (std::is_same_v<T, Conj> || std::is_same_v<T, Disj> ||
                             std::is_same_v<T, Star> || std::is_same_v<T, Wand>) {
          // Right before left: with a Dataf missing a field on each side, the right atom's field
          // gets the earlier fresh name.
          formula r = replace_dataf_x(p, n.right, avoid);
          formula l = replace_dataf_x(p, n.left, avoid);
          return mk_f(T{std::move(l), std::move(r), n.pos});
        } else if constexpr (std::is_same_v<T, Forall> || std::is_same_v<T, Exists>) {
          return mk_f(T{n.v, replace_dataf_x(p, n.body, avoid), n.pos});
        } else if constexpr (std::is_same_v<T, Dataf>) {
          // A Dataf node becomes a Data node; all other nodes keep their kind.
          return mk_f(Data{normalize_dataf_x(p, n.dff, avoid)});
        } else {
          // These nodes hold no Dataf and are shared unchanged.
          static_assert(lib::is_one_of<T, BVar, BConst, BinRel, Emp, Data, Pred, Star, Wand>);
          return f;
        }
      },
      f->v);
}

data_form normalize_dataf_x(const program& p, const dataf_form& dff, const name_set& avoid) {
  // Traced with the input printed by pr_dff and the result by pr_df.
  return debug::trace_1("normalize_dataf", pr_dff, pr_df, dff, [&]() -> data_form {
    const data_defn& dd = find_data_defn(p.prog_data_defns, dff.name);
    std::vector<exp> args;
    args.reserve(dd.dd_fields.size());
    // Arguments follow the declared field order, not the written order: for fields (val, next)
    // with only next: p written, the arguments are a fresh variable of val's type, then p.
    for (const auto& [ftyp, fname] : dd.dd_fields) {
      const exp* written = nullptr;
      // The first written entry with the field's name is taken; a written name that matches no
      // field is dropped.
      for (const auto& [n, e] : dff.fields) {
        if (n == fname) {
          written = &e;
          break;
        }
      }
      if (written != nullptr) {
        args.push_back(*written);
      } else {
        std::string name = fresh_anon_name_avoiding(avoid);
        // The fresh variable gets the field's type and no position, so it counts as system-made
        // and normalize_anonymous_vars binds it later.
        args.push_back(mk_exp_var(mk_var(std::move(name), ftyp), globals::no_pos()));
      }
    }
    return data_form{dff.root, dff.name, std::move(args), dff.pos};
  });
}

formula normalize_form_x(const program& p, const formula& f, const name_set& avoid) {
  return debug::trace_1("normalize_form", pr_f, pr_f, f, [&] {
    formula g = f;
    // An empty avoid set skips the renaming walk; renaming comes before Dataf replacement, and
    // normalize_anonymous_vars runs last so that the fields' fresh variables are among those it
    // binds.
    if (!avoid.empty()) g = anon_renamer{avoid, {}}.on_f(g);
    return normalize_anonymous_vars(replace_dataf_x(p, g, avoid));
  });
}

entailment normalize_ent_x(const program& p, const entailment& e, const name_set& avoid) {
  // Left side before right, which fixes the order in which fresh names are drawn.
  formula lhs = normalize_form_x(p, e.ent_lhs, avoid);
  formula rhs = normalize_form_x(p, e.ent_rhs, avoid);
  return entailment{std::move(lhs), std::move(rhs), e.ent_mode, e.ent_pos};
}

lemma normalize_lemma_x(const program& p, const lemma& l, const name_set& avoid) {
  formula lhs = normalize_form_x(p, l.lm_lhs, avoid);
  formula rhs = normalize_form_x(p, l.lm_rhs, avoid);
  return lemma{l.lm_name, l.lm_unsafe, l.lm_inferred, std::move(lhs), std::move(rhs), l.lm_pos};
}

pred_defn normalize_pred_x(const program& p, const pred_defn& d, const name_set& avoid) {
  // A definition without cases is returned as is, and the invariant is never normalised here.
  if (!d.pd_cases) return d;
  std::vector<formula> cases;
  cases.reserve(d.pd_cases->size());
  for (const auto& c : *d.pd_cases) cases.push_back(normalize_form_x(p, c, avoid));
  pred_defn r = d;
  r.pd_cases = std::move(cases);
  return r;
}

command normalize_cmd_x(const program& p, const command& c, const name_set& avoid) {
  return std::visit(
      [&](const auto& n) -> command {
        using T = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<T, CheckEntail>) {
          return CheckEntail{normalize_ent_x(p, n.ent, avoid)};
        } else if constexpr (std::is_same_v<T, InferEntail>) {
          return InferEntail{normalize_ent_x(p, n.ent, avoid)};
        } else if constexpr (std::is_same_v<T, CheckSat>) {
          return CheckSat{normalize_form_x(p, n.f, avoid), n.solver};
        } else if constexpr (std::is_same_v<T, InferRels>) {
          std::vector<entailment> ents;
          ents.reserve(n.ents.size());
          for (const auto& e : n.ents) ents.push_back(normalize_ent_x(p, e, avoid));
          return InferRels{n.kind, std::move(ents)};
        } else if constexpr (std::is_same_v<T, InferLemma>) {
          return InferLemma{normalize_ent_x(p, n.ent, avoid), n.kinds};
        } else if constexpr (std::is_same_v<T, Process>) {
          return Process{normalize_form_x(p, n.f, avoid)};
        } else if constexpr (std::is_same_v<T, ProcessTwo>) {
          // f2 before f1, so the second formula draws its fresh names first, as the right operand
          // of a connective does.
          formula f2 = normalize_form_x(p, n.f2, avoid);
          formula f1 = normalize_form_x(p, n.f1, avoid);
          return ProcessTwo{std::move(f1), std::move(f2)};
        } else {
          static_assert(lib::is_one_of<T, Expect>);
          // Expect holds no formula and is returned unchanged.
          return n;  // Expect
        }
      },
      c);
}

// The program's user-written names plus those of the formula itself.
name_set avoid_for(const program& p, const formula& f) {
  name_set s = user_anon_names(p);
  user_anon_names_f(f, s);
  return s;
}

}  // namespace

// A name with the anonym prefix is system-made when its occurrence has no position or spans
// exactly one character on one line, the width of a written "_"; a user's anon_5 spans six
// characters and so counts as written by the user.
bool is_system_anonymous(const var& v, const pos& occurrence) {
  if (v.name.rfind(globals::anonym_prefix, 0) != 0) return false;
  if (is_empty_pos(occurrence)) return true;
  return occurrence.start.line_num == occurrence.end.line_num &&
         occurrence.end.char_offset - occurrence.start.char_offset == 1;
}

data_form normalize_dataf(const program& p, const dataf_form& dff) {
  name_set avoid = user_anon_names(p);
  // The atom is wrapped in a formula so that the formula walker collects its fields' names.
  user_anon_names_f(mk_f(Dataf{dff}), avoid);
  return normalize_dataf_x(p, dff, avoid);
}

formula normalize_anonymous_vars(const formula& f) {
  std::unordered_set<std::string> anon;
  system_anon_names(f, anon);
  // With no system-made names the formula is returned unchanged, with no quantifier added.
  if (anon.empty()) return f;
  std::vector<var> vs;
  // Only the free ones are bound, in fv_f's order and with their types; mk_exists binds them all
  // over the whole formula.
  for (const auto& v : fv_f(f))
    if (anon.count(v.name)) vs.push_back(v);
  return mk_exists(vs, f, globals::no_pos());
}

formula normalize_form(const program& p, const formula& f) {
  return normalize_form_x(p, f, avoid_for(p, f));
}

entailment normalize_ent(const program& p, const entailment& e) {
  name_set avoid = user_anon_names(p);
  user_anon_names_ent(e, avoid);
  return normalize_ent_x(p, e, avoid);
}

lemma normalize_lemma(const program& p, const lemma& l) {
  name_set avoid = user_anon_names(p);
  user_anon_names_f(l.lm_lhs, avoid);
  user_anon_names_f(l.lm_rhs, avoid);
  return normalize_lemma_x(p, l, avoid);
}

pred_defn normalize_pred(const program& p, const pred_defn& d) {
  name_set avoid = user_anon_names(p);
  for (const auto& v : d.pd_params)
    if (has_anonym_prefix(v.name)) avoid.insert(v.name);
  if (d.pd_cases)
    for (const auto& c : *d.pd_cases) user_anon_names_f(c, avoid);
  return normalize_pred_x(p, d, avoid);
}

command normalize_cmd(const program& p, const command& c) {
  // A program holding only c lets user_anon_names walk the command with its own visitor; those
  // names are then merged into the program's set.
  program only_c;
  only_c.prog_commands = {c};
  name_set avoid = user_anon_names(p);
  avoid.merge(user_anon_names(only_c));
  return normalize_cmd_x(p, c, avoid);
}

program normalize_prog(const program& p) {
  // One set for the whole program, taken before any change. Parts are normalised against the
  // original p in the order predicates, commands, lemmas, which fixes the order in which fresh
  // names are drawn.
  const name_set avoid = user_anon_names(p);
  program r = p;
  for (auto& d : r.prog_pred_defns) d = normalize_pred_x(p, d, avoid);
  for (auto& c : r.prog_commands) c = normalize_cmd_x(p, c, avoid);
  for (auto& l : r.prog_lemmas) l = normalize_lemma_x(p, l, avoid);
  return r;
}

}  // namespace iast
