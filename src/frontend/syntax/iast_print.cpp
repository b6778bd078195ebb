/*
 * Turns the input syntax tree into text, one printer per node kind, each a recursive std::visit
 * over the node's variant that passes its `types` flag to every nested printer, so variables print
 * with or without their types throughout. Operands are joined with no added parentheses except
 * around negations and quantifiers, so the printed text does not show how nested binary operators
 * group. pr_program assembles a whole program from the record printers section by section, and
 * pr_cmd builds each command from the formula and entailment printers.
 */
#include "frontend/syntax/iast_print.h"

#include "core/debug.h"
#include "core/lib.h"
#include "core/spelling.h"
#include "core/visit.h"

namespace iast {

namespace {

// Prints each item with `pr` and puts `sep` only between items: an empty vector gives "", a single
// item gives its text alone, and {a,b,c} with "," gives "a,b,c".
template <class T, class P>
std::string join(const std::vector<T>& xs, std::string_view sep, P&& pr) {
  std::string out;
  bool first = true;
  for (const auto& x : xs) {
    if (!first) out += sep;
    first = false;
    out += pr(x);
  }
  return out;
}

std::string pr_exps(const std::vector<exp>& es, bool types) {
  // Commas without spaces, as in argument lists such as "f(a,b)".
  return join(es, ",", [&](const exp& e) { return pr_exp(e, types); });
}

std::string bin_op_text(bin_op op) {
  return std::string(spelling::spell(spelling::escaped_ops, op));
}

std::string func_text(func f) {
  return std::string(spelling::spell(spelling::plain_funcs, f));
}

std::string bin_rel_text(bin_rel r) {
  return std::string(spelling::spell(spelling::plain_rels, r));
}

bool starts_with_node(const std::string& name) {
  // A prefix test: rfind from position 0 can only match at the start, so "nodeList" counts as well
  // as "node".
  return name.rfind("node", 0) == 0;
}

}  // namespace

std::string pr_var(const var& v, bool types) {
  // Without types the bare name; with them the name and globals::pr_typ of its type inside
  // parentheses, e.g. "(x:T)".
  if (!types) return v.name;
  return "(" + v.name + ":" + globals::pr_typ(v.type) + ")";
}

std::string pr_exp(const exp& e, bool types) {
  return std::visit(
      [&](const auto& n) -> std::string {
        using T = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<T, NullConst>) {
          return "null";
        } else if constexpr (std::is_same_v<T, Var>) {
          return pr_var(n.v, types);
        } else if constexpr (std::is_same_v<T, IConst>) {
          return std::to_string(n.value);
        } else if constexpr (std::is_same_v<T, Func>) {
          return func_text(n.fn) + "(" + pr_exps(n.args, types) + ")";
        } else {
          // Every alternative but the last is matched above; the assertion stops this branch from
          // compiling if exp_node gains an alternative with no case of its own.
          static_assert(lib::is_one_of<T, BinOp>);
          // No spaces and no parentheses, so an operator whose right operand is an operator prints
          // the same as one whose left operand is.
          return pr_exp(n.left, types) + bin_op_text(n.op) + pr_exp(n.right, types);
        }
      },
      e->v);
}

std::string pr_data_form(const data_form& df, bool types) {
  std::string body;
  // The types the parser makes up for atoms written without a type name are
  // shown the way they were written.
  if (!debug::debug && starts_with_node(df.name)) {
    // With a name such as "node", root x and args {a} print as "x->a", args {a,b} as "x->{a,b}"
    // and no args as "x->{}". When debug::debug is on, the name is always shown.
    body = df.args.size() == 1 ? pr_exp(df.args[0], types) : "{" + pr_exps(df.args, types) + "}";
  } else {
    body = df.name + "{" + pr_exps(df.args, types) + "}";
  }
  return pr_exp(df.root, types) + "->" + body;
}

std::string pr_dataf_form(const dataf_form& dff, bool types) {
  // The output looks like "x->cell{next: y,val: 3}", with a space after each colon but none after
  // the commas.
  return pr_exp(dff.root, types) + "->" + dff.name + "{" +
         join(dff.fields, ",",
              [&](const auto& fe) { return fe.first + ": " + pr_exp(fe.second, types); }) +
         "}";
}

std::string pr_pred_form(const pred_form& pf, bool types) {
  return pf.name + "(" + pr_exps(pf.args, types) + ")";
}

std::string pr_formula(const formula& f, bool types) {
  return std::visit(
      [&](const auto& n) -> std::string {
        using T = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<T, BVar>) {
          return pr_var(n.v, types);
        } else if constexpr (std::is_same_v<T, BConst>) {
          return n.value ? "true" : "false";
        } else if constexpr (std::is_same_v<T, BinRel>) {
          return pr_exp(n.left, types) + bin_rel_text(n.rel) + pr_exp(n.right, types);
        } else if constexpr (std::is_same_v<T, Neg>) {
          // Only negations and quantifiers are bracketed; conjunctions, disjunctions, stars and
          // wands print flat at every depth.
          return "!(" + pr_formula(n.f, types) + ")";
        } else if constexpr (std::is_same_v<T, Conj>) {
          return pr_formula(n.left, types) + " & " + pr_formula(n.right, types);
        } else if constexpr (std::is_same_v<T, Disj>) {
          return pr_formula(n.left, types) + " | " + pr_formula(n.right, types);
        } else if constexpr (std::is_same_v<T, Emp>) {
          return "emp";
        } else if constexpr (std::is_same_v<T, Data>) {
          return pr_data_form(n.df, types);
        } else if constexpr (std::is_same_v<T, Dataf>) {
          return pr_dataf_form(n.dff, types);
        } else if constexpr (std::is_same_v<T, Pred>) {
          return pr_pred_form(n.pf, types);
        } else if constexpr (std::is_same_v<T, Star>) {
          return pr_formula(n.left, types) + " * " + pr_formula(n.right, types);
        } else if constexpr (std::is_same_v<T, Wand>) {
          return pr_formula(n.left, types) + " --* " + pr_formula(n.right, types);
        } else if constexpr (std::is_same_v<T, Forall>) {
          // With types this gives e.g. "(forall (x:T): body)"; the bound variable follows the same
          // `types` rule as every other variable.
          return "(forall " + pr_var(n.v, types) + ": " + pr_formula(n.body, types) + ")";
        } else {
          static_assert(lib::is_one_of<T, Exists>);
          return "(exists " + pr_var(n.v, types) + ": " + pr_formula(n.body, types) + ")";
        }
      },
      f->v);
}

std::string pr_entailment(const entailment& e, bool types) {
  return pr_formula(e.ent_lhs, types) + " |- " + pr_formula(e.ent_rhs, types);
}

std::string pr_lemma(const lemma& l, bool types) {
  // Only the unsafe flag is shown; lm_inferred does not appear in the text.
  return "Lemma " + l.lm_name + " (" + (l.lm_unsafe ? "unsafe" : "safe") +
         "): " + pr_formula(l.lm_lhs, types) + " |- " + pr_formula(l.lm_rhs, types);
}

std::string pr_data_defn(const data_defn& d) {
  std::string out = d.dd_name + " {\n";
  // There is no `types` flag here: field types are always printed, one field per indented line as
  // type then name, and the definition closes with "}".
  for (const auto& [t, name] : d.dd_fields) out += "  " + globals::pr_typ(t) + " " + name + ";\n";
  return out + "}";
}

std::string pr_pred_defn(const pred_defn& p, bool types) {
  std::string out = "pred " + p.pd_name + "(" +
                    join(p.pd_params, ",", [&](const var& v) { return pr_var(v, types); }) +
                    ") := ";
  // Absent cases, meaning a body to be inferred, print "Unknown"; an empty list prints nothing
  // after ":= ". The invariant and recursion kind are never printed.
  if (!p.pd_cases) return out + "Unknown";
  return out +
         join(*p.pd_cases, "\n  \\/ ", [&](const formula& f) { return pr_formula(f, types); });
}

std::string pr_result(const result& r) {
  if (const auto* m = std::get_if<MvlResult>(&r)) return globals::pr_mvl(m->value);
  // With only two alternatives, std::get cannot fail once MvlResult has been ruled out.
  return std::get<BoolResult>(r).value ? "true" : "false";
}

std::string pr_cmd(const command& c, bool types, bool /*detail*/) {
  return std::visit(
      [&](const auto& n) -> std::string {
        using T = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<T, CheckEntail>) {
          return "CheckEntail " + pr_entailment(n.ent, types);
        } else if constexpr (std::is_same_v<T, CheckSat>) {
          return "CheckSat[" + globals::pr_sat_solver(n.solver) + "] " + pr_formula(n.f, types);
        } else if constexpr (std::is_same_v<T, InferEntail>) {
          // The mode is what matters here; the entailment is shown plainly.
          return "InferEntail [" + globals::pr_proof_mode(n.ent.ent_mode) +
                 "]: " + pr_entailment(n.ent, false);
        } else if constexpr (std::is_same_v<T, InferRels>) {
          // A newline follows the kind, and the entailments are laid out by lib::pr_items with the
          // bullet "  #".
          return "InferRels[" + globals::pr_infer_rels_typ(n.kind) + "]\n" +
                 lib::pr_items([&](const entailment& e) { return pr_entailment(e, types); }, n.ents,
                               {.bullet = "  #"});
        } else if constexpr (std::is_same_v<T, InferLemma>) {
          // The kinds are joined with ", ", and the entailment follows "]" directly with no space.
          return "InferLemma[" +
                 join(n.kinds, ", ",
                      [](globals::lemma_typ k) { return globals::pr_lemma_typ(k); }) +
                 "]" + pr_entailment(n.ent, types);
        } else if constexpr (std::is_same_v<T, Expect>) {
          return "Expect " + pr_result(n.res);
        } else if constexpr (std::is_same_v<T, Process>) {
          return "Process " + pr_formula(n.f, types);
        } else {
          static_assert(lib::is_one_of<T, ProcessTwo>);
          return "ProcessTwo " + pr_formula(n.f1, types) + " ~|~ " + pr_formula(n.f2, types);
        }
      },
      c);
}

std::string pr_program(const program& p, bool types) {
  std::string datas;
  for (const auto& d : p.prog_data_defns) {
    // Under debug::debug_deep, data definitions whose names start with "node" are left out, while
    // pr_data_form hides such names only when debug::debug is off.
    if (debug::debug_deep && starts_with_node(d.dd_name)) continue;
    datas += pr_data_defn(d) + "\n\n";
  }
  std::string preds;
  for (const auto& d : p.prog_pred_defns) preds += pr_pred_defn(d, types) + "\n\n";
  std::string lemmas;
  for (const auto& l : p.prog_lemmas) lemmas += pr_lemma(l, types) + "\n\n";
  std::string cmds;
  for (const auto& c : p.prog_commands) cmds += pr_cmd(c, types) + "\n\n";
  // Every item ends in "\n\n" and each section is appended after another "\n\n"; lib::trim is
  // applied after each step and once more at the end.
  std::string out = lib::trim(datas);
  out = lib::trim(out + "\n\n" + preds);
  out = lib::trim(out + "\n\n" + lemmas);
  out = lib::trim(out + "\n\n" + cmds);
  return lib::trim(out);
}

std::string pr_typed_program(const program& p) {
  return pr_program(p, true);
}

std::string pr_renaming(const renaming& r) {
  // One renaming prints as "[x->y]"; the variables never carry types here.
  return "[" + pr_var(r.first) + "->" + pr_var(r.second) + "]";
}

std::string pr_renamings(const std::vector<renaming>& rs) {
  // The brackets enclose the whole list rather than each pair, e.g. "[x->y, a->b]", and no
  // renamings give "[]".
  return "[" +
         join(rs, ", ",
              [](const renaming& r) { return pr_var(r.first) + "->" + pr_var(r.second); }) +
         "]";
}

}  // namespace iast
