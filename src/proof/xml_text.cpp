/*
 * Renders formulas, goals and rule applications as the text that goes inside the proof XML files,
 * by one recursive visitor per syntax kind: dump_f splits into dump_hf for the heap part and
 * dump_pf for the pure part, and both bottom out in dump_exp. Every user-given name goes through
 * escape, while operator and relation signs come from the spelling tables as they are. dump_rule
 * wraps rule_label in a fixed "<rule> " … " </rule>" frame that xml.cpp's rule_element cuts off
 * again by length, so the two must keep the same frame.
 */
#include "proof/xml_text.h"

#include <cstdint>
#include <string>
#include <type_traits>
#include <variant>

#include "core/cast/printers.h"
#include "core/lib.h"
#include "core/spelling.h"
#include "core/visit.h"

namespace xml {

using namespace cast;

namespace {

std::string op_text(bin_op op) {
  return std::string(spelling::spell(spelling::escaped_ops, op));
}

std::string rel_text(bin_rel r) {
  return std::string(spelling::spell(spelling::xml_rels, r));
}

bool is_conj_or_disj(const pure_form& pf) {
  return is<PConj>(pf) || is<PDisj>(pf);
}

// Wraps in parentheses only when asked, so callers decide by the shape of the inner formula.
std::string paren_if(bool cond, const std::string& s) {
  return cond ? "(" + s + ")" : s;
}

std::string dump_quantified_pf(const char* keyword, const std::vector<var>& vs,
                               const pure_form& body) {
  std::string b = paren_if(is_conj_or_disj(body), dump_pf(body));
  if (vs.empty()) return b;
  return std::string(keyword) + dump_vars(vs) + ". " + b;
}

}  // namespace

// Maps characters one by one, so an existing entity is escaped again: "a&lt;b" becomes
// "a&amp;lt;b".
std::string escape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string dump_var(const globals::var& v) {
  return escape(v.name);
}

std::string dump_vars(const std::vector<globals::var>& vs) {
  return dump_list(vs, dump_var, ", ");
}

std::string dump_exp(const exp& e) {
  return std::visit(
      [](const auto& x) -> std::string {
        using T = std::decay_t<decltype(x)>;
        // Each branch's static_assert requires that the last case is exactly the named
        // alternative, so adding a variant alternative stops compilation until it gets its own
        // branch.
        if constexpr (std::is_same_v<T, NullConst>)
          return "null";
        else if constexpr (std::is_same_v<T, Var>)
          return dump_var(x.v);
        else if constexpr (std::is_same_v<T, IConst>)
          return lib::pr_int(x.value);
        else if constexpr (std::is_same_v<T, LTerm>)
          return dump_lterm(x.lt);
        else if constexpr (std::is_same_v<T, Func>)
          return cast::pr_func(x.fn) + "(" + dump_exps(x.args) + ")";
        else {
          static_assert(lib::is_one_of<T, BinOp>);
          // Operands are printed without parentheses of their own, as the header promises for
          // arithmetic.
          return dump_exp(x.lhs) + " " + op_text(x.op) + " " + dump_exp(x.rhs);
        }
      },
      e->v);
}

std::string dump_exps(const std::vector<exp>& es) {
  // An empty argument list becomes one blank, so a predicate without arguments prints as "p( )",
  // while dump_rf, which uses dump_list directly, prints "p()".
  if (es.empty()) return " ";
  return dump_list(es, dump_exp, ", ");
}

std::string dump_lterm(const lterm& lt) {
  return pr_lterm_infix(lt, [](const globals::var& v) { return dump_var(v); });
}

std::string dump_rf(const rform& rf) {
  return escape(rf.name) + "(" + dump_list(rf.args, dump_exp, ", ") + ")";
}

std::string dump_pf(const pure_form& pf) {
  return std::visit(
      [](const auto& x) -> std::string {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, BConst>) {
          return x.value ? "true" : "false";
        } else if constexpr (std::is_same_v<T, BinRel>) {
          return dump_exp(x.lhs) + " " + rel_text(x.rel) + " " + dump_exp(x.rhs);
        } else if constexpr (std::is_same_v<T, PRel>) {
          // A pure relation goes through dump_exps, not dump_rf, and so gets the blank form for no
          // arguments.
          return escape(x.rf.name) + "(" + dump_exps(x.rf.args) + ")";
        } else if constexpr (std::is_same_v<T, PNeg>) {
          return "! " + paren_if(is_conj_or_disj(x.body), dump_pf(x.body));
        } else if constexpr (std::is_same_v<T, PConj>) {
          return dump_list(
              x.members, [](const pure_form& m) { return paren_if(is<PDisj>(m), dump_pf(m)); },
              " /\\ ");
        } else if constexpr (std::is_same_v<T, PDisj>) {
          return dump_list(
              x.members, [](const pure_form& m) { return paren_if(is<PConj>(m), dump_pf(m)); },
              " \\/ ");
        } else if constexpr (std::is_same_v<T, PForall>) {
          return dump_quantified_pf("forall ", x.vars, x.body);
        } else {
          static_assert(lib::is_one_of<T, PExists>);
          return dump_quantified_pf("exists ", x.vars, x.body);
        }
      },
      pf->v);
}

// Points-to text, such as "x-\>node{a, b}"; with no fields it is "x-\>node{ }".
std::string dump_df(const data_form& df) {
  return dump_exp(df->root) + "-\\>" + escape(df->name) + "{" + dump_exps(df->args) + "}";
}

std::string dump_vf(const view_form& vf) {
  return escape(vf->name) + "(" + dump_exps(vf->args) + ")";
}

std::string dump_hf(const heap_form& hf) {
  return std::visit(
      [](const auto& x) -> std::string {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, HEmp>) {
          return "emp";
        } else if constexpr (std::is_same_v<T, HAtom>) {
          return pr_hatom_infix(
              x, [](const data_form& d) { return dump_df(d); },
              [](const view_form& v) { return dump_vf(v); });
        } else if constexpr (std::is_same_v<T, HStar>) {
          // A wand inside a star is bracketed, and so is a star inside a wand. Same-kind nesting
          // prints flat.
          return paren_if(is<HWand>(x.lhs), dump_hf(x.lhs)) + " * " +
                 paren_if(is<HWand>(x.rhs), dump_hf(x.rhs));
        } else {
          static_assert(lib::is_one_of<T, HWand>);
          return paren_if(is<HStar>(x.lhs), dump_hf(x.lhs)) + " --* " +
                 paren_if(is<HStar>(x.rhs), dump_hf(x.rhs));
        }
      },
      hf->v);
}

std::string dump_f(const formula& f) {
  return std::visit(
      [](const auto& x) -> std::string {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, FBase>) {
          const std::string h = lib::trim(dump_hf(x.hf));
          const std::string p = lib::trim(dump_pf(x.pf));
          return p == "true" ? h : h + " /\\ " + p;
        } else if constexpr (std::is_same_v<T, FExists>) {
          // With no variables the quantifier vanishes and no brackets are added.
          if (x.vars.empty()) return dump_f(x.body);
          return "(exists " + dump_vars(x.vars) + ". " + dump_f(x.body) + ")";
        } else {
          static_assert(lib::is_one_of<T, FForall>);
          if (x.vars.empty()) return dump_f(x.body);
          // The universal form separates variables from body with a backslash and a comma, unlike
          // the ". " of the existential form.
          return "(forall " + dump_vars(x.vars) + "\\," + dump_f(x.body) + ")";
        }
      },
      f->v);
}

std::string dump_goal(const proof::goal& g) {
  return dump_f(g->lhs) + " |- " + dump_f(g->rhs);
}

namespace {

std::string rule_label(const proof::rule& r) {
  using namespace proof;
  return std::visit(
      [](const auto& x) -> std::string {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, rule_star_data>) {
          return "StarData (" + dump_df(x.lhs_data) + ", " + dump_df(x.rhs_data) + ")";
        } else if constexpr (std::is_same_v<T, rule_star_view>) {
          return "StarView (" + dump_vf(x.lhs_view) + ", " + dump_vf(x.rhs_view) + ")";
        } else if constexpr (std::is_same_v<T, rule_view_left>) {
          return "ViewLeft (" + dump_vf(x.view) + ")";
        } else if constexpr (std::is_same_v<T, rule_view_right>) {
          // The chosen case is identified by its number only.
          return "ViewRight (" + dump_vf(x.view) + "; case: " + lib::pr_int(x.case_.case_id) + ")";
        } else if constexpr (std::is_same_v<T, rule_induction>) {
          return "Induction (" + dump_vf(x.view) + ")";
        } else if constexpr (std::is_same_v<T, rule_hypothesis>) {
          return "Hypo (" + lib::pr_int(x.hypothesis.hypothesis_id) + ")";
        } else if constexpr (std::is_same_v<T, rule_theorem>) {
          return "Theorem (" + escape(x.theorem.name) + ")";
        } else if constexpr (std::is_same_v<T, rule_excl_mid>) {
          // With exactly one case, the label shows that case's condition instead of the rule's own
          // cond field.
          const pure_form& c = x.cases.size() == 1 ? x.cases.front().cond : x.cond;
          return "ExclMid: (" + dump_pf(c) + ")";
        } else if constexpr (std::is_same_v<T, rule_pure_entail>) {
          return "PureEntail";
        } else if constexpr (std::is_same_v<T, rule_equal_left>) {
          return "EqualLeft";
        } else if constexpr (std::is_same_v<T, rule_exists_left>) {
          return "ExistsLeft";
        } else if constexpr (std::is_same_v<T, rule_exists_right>) {
          return "ExistsRight";
        } else if constexpr (std::is_same_v<T, rule_emp_left>) {
          return "EmpLeft";
        } else if constexpr (std::is_same_v<T, rule_emp_right>) {
          return "EmpRight";
        } else if constexpr (std::is_same_v<T, rule_drop_left>) {
          return "DropLeft (" + dump_pf(x.dropped) + ")";
        } else if constexpr (std::is_same_v<T, rule_drop_right>) {
          return "DropRight (" + dump_pf(x.dropped) + ")";
        } else if constexpr (std::is_same_v<T, rule_gen_left>) {
          return "GenLeft";
        } else if constexpr (std::is_same_v<T, rule_unfold_relation>) {
          // Left-side relations come first, then right-side ones, in one comma-separated list.
          std::vector<rform> all = x.lhs_rforms;
          all.insert(all.end(), x.rhs_rforms.begin(), x.rhs_rforms.end());
          return "UnfoldRelation (" + dump_list(all, dump_rf, ", ") + ")";
        } else if constexpr (std::is_same_v<T, rule_false_left>) {
          return "FalseLeft";
        } else if constexpr (std::is_same_v<T, rule_infer_relation>) {
          return "InferRel";
        } else {
          // The final branch is asserted to be rule_infer_entail, so any new rule kind must be
          // labelled above before this compiles.
          static_assert(std::is_same_v<T, rule_infer_entail>);
          return "InferEnt";
        }
      },
      r->v);
}

}  // namespace

// Keep this frame exact: rule_element in xml.cpp removes it by the lengths of "<rule> " and "
// </rule>" to escape the label between them.
std::string dump_rule(const proof::rule& r) {
  return "<rule> " + rule_label(r) + " </rule>";
}

}  // namespace xml
