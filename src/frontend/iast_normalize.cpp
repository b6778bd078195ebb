#include "frontend/iast_normalize.h"

#include <string>
#include <type_traits>
#include <unordered_set>
#include <variant>

#include "core/debug.h"
#include "core/globals.h"
#include "frontend/iast_ops.h"
#include "frontend/syntax/iast_print.h"

namespace iast {

namespace {

formula mk_f(decltype(formula_node::v) v) {
  return std::make_shared<const formula_node>(formula_node{std::move(v)});
}

bool is_empty_pos(const pos& p) {
  auto empty = [](const globals::lexpos& l) {
    return l.file_name().empty() && l.line_num == 0 && l.line_start == 0 && l.char_offset == 0;
  };
  return empty(p.start) && empty(p.end);
}

// Every Dataf atom made positional; the right operand of a connective before
// the left one, so that fresh names are drawn in that order.
formula replace_dataf(const program& p, const formula& f) {
  return std::visit(
      [&](const auto& n) -> formula {
        using T = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<T, Neg>) {
          return mk_f(Neg{replace_dataf(p, n.f), n.pos});
        } else if constexpr (std::is_same_v<T, Conj> || std::is_same_v<T, Disj> ||
                             std::is_same_v<T, Star> || std::is_same_v<T, Wand>) {
          formula r = replace_dataf(p, n.right);
          formula l = replace_dataf(p, n.left);
          return mk_f(T{std::move(l), std::move(r), n.pos});
        } else if constexpr (std::is_same_v<T, Forall> || std::is_same_v<T, Exists>) {
          return mk_f(T{n.v, replace_dataf(p, n.body), n.pos});
        } else if constexpr (std::is_same_v<T, Dataf>) {
          return mk_f(Data{normalize_dataf(p, n.dff)});
        } else {
          return f;
        }
      },
      f->v);
}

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

}  // namespace

bool is_system_anonymous(const var& v, const pos& occurrence) {
  if (v.name.rfind(globals::anonym_prefix, 0) != 0) return false;
  if (is_empty_pos(occurrence)) return true;
  return occurrence.start.line_num == occurrence.end.line_num &&
         occurrence.end.char_offset - occurrence.start.char_offset == 1;
}

data_form normalize_dataf(const program& p, const dataf_form& dff) {
  return debug::trace_1("normalize_dataf", pr_dff, pr_df, dff, [&]() -> data_form {
    const data_defn& dd = find_data_defn(p.prog_data_defns, dff.name);
    std::vector<exp> args;
    args.reserve(dd.dd_fields.size());
    for (const auto& [ftyp, fname] : dd.dd_fields) {
      const exp* written = nullptr;
      for (const auto& [n, e] : dff.fields) {
        if (n == fname) {
          written = &e;
          break;
        }
      }
      if (written != nullptr) {
        args.push_back(*written);
      } else {
        std::string name = globals::fresh_var_anonym_name();
        args.push_back(mk_exp_var(mk_var(std::move(name), ftyp), globals::no_pos()));
      }
    }
    return data_form{dff.root, dff.name, std::move(args), dff.pos};
  });
}

formula normalize_anonymous_vars(const formula& f) {
  std::unordered_set<std::string> anon;
  system_anon_names(f, anon);
  if (anon.empty()) return f;
  std::vector<var> vs;
  for (const auto& v : fv_f(f))
    if (anon.count(v.name)) vs.push_back(v);
  return mk_exists(vs, f, globals::no_pos());
}

formula normalize_form(const program& p, const formula& f) {
  return debug::trace_1("normalize_form", pr_f, pr_f, f,
                        [&] { return normalize_anonymous_vars(replace_dataf(p, f)); });
}

entailment normalize_ent(const program& p, const entailment& e) {
  formula lhs = normalize_form(p, e.ent_lhs);
  formula rhs = normalize_form(p, e.ent_rhs);
  return entailment{std::move(lhs), std::move(rhs), e.ent_mode, e.ent_pos};
}

lemma normalize_lemma(const program& p, const lemma& l) {
  formula lhs = normalize_form(p, l.lm_lhs);
  formula rhs = normalize_form(p, l.lm_rhs);
  return lemma{l.lm_name, l.lm_unsafe, l.lm_inferred, std::move(lhs), std::move(rhs), l.lm_pos};
}

pred_defn normalize_pred(const program& p, const pred_defn& d) {
  if (!d.pd_cases) return d;
  std::vector<formula> cases;
  cases.reserve(d.pd_cases->size());
  for (const auto& c : *d.pd_cases) cases.push_back(normalize_form(p, c));
  pred_defn r = d;
  r.pd_cases = std::move(cases);
  return r;
}

command normalize_cmd(const program& p, const command& c) {
  return std::visit(
      [&](const auto& n) -> command {
        using T = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<T, CheckEntail>) {
          return CheckEntail{normalize_ent(p, n.ent)};
        } else if constexpr (std::is_same_v<T, InferEntail>) {
          return InferEntail{normalize_ent(p, n.ent)};
        } else if constexpr (std::is_same_v<T, CheckSat>) {
          return CheckSat{normalize_form(p, n.f), n.solver};
        } else if constexpr (std::is_same_v<T, InferRels>) {
          std::vector<entailment> ents;
          ents.reserve(n.ents.size());
          for (const auto& e : n.ents) ents.push_back(normalize_ent(p, e));
          return InferRels{n.kind, std::move(ents)};
        } else if constexpr (std::is_same_v<T, InferLemma>) {
          return InferLemma{normalize_ent(p, n.ent), n.kinds};
        } else if constexpr (std::is_same_v<T, Process>) {
          return Process{normalize_form(p, n.f)};
        } else if constexpr (std::is_same_v<T, ProcessTwo>) {
          formula f2 = normalize_form(p, n.f2);
          formula f1 = normalize_form(p, n.f1);
          return ProcessTwo{std::move(f1), std::move(f2)};
        } else {
          return n;  // Expect
        }
      },
      c);
}

program normalize_prog(const program& p) {
  program r = p;
  for (auto& d : r.prog_pred_defns) d = normalize_pred(p, d);
  for (auto& c : r.prog_commands) c = normalize_cmd(p, c);
  for (auto& l : r.prog_lemmas) l = normalize_lemma(p, l);
  return r;
}

}  // namespace iast
