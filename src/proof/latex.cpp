/*
 * Renders formulas, goals, rules and proof trees as LaTeX for the ebproof package, and writes
 * whole documents to files. The printers nest by recursion: dump_f calls dump_hf and dump_pf,
 * these call dump_exp, and that calls dump_var, each adding brackets only where a nested
 * connective would otherwise read wrongly. Trees are written children first: every child's \Hypo
 * and \Infer lines come before its parent's \Infer, which takes as many premises as its count
 * says. The two export functions wrap a tree in a document header and write it to the file a
 * setting or argument names.
 */
#include "proof/latex.h"

#include <string>
#include <type_traits>
#include <variant>

#include "core/cast/printers.h"
#include "core/debug.h"
#include "core/file_write.h"
#include "core/globals.h"
#include "core/lib.h"
#include "core/spelling.h"
#include "core/visit.h"

namespace latex {

namespace {

using namespace proof;

// ASCII letters and digits only, whatever the locale; dump_var uses it to find where a subscript
// ends.
bool is_alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// These are the forms that need brackets under a negation or a binder.
bool is_conj_or_disj(const cast::pure_form& pf) {
  return std::holds_alternative<cast::PConj>(pf->v) || std::holds_alternative<cast::PDisj>(pf->v);
}

std::string paren(const std::string& s) {
  return "(" + s + ")";
}

// A quantified body under its binder: "\forall x, y\,body", or the body alone
// when nothing is bound.
std::string quantified(const char* binder, const std::vector<globals::var>& vs,
                       const std::string& body) {
  // With no variables no binder is printed at all, only the body.
  if (vs.empty()) return body;
  return std::string(binder) + dump_list(dump_var, vs) + "\\," + body;
}

std::string pr_rel(cast::bin_rel r) {
  return std::string(spelling::spell(spelling::latex_rels, r));
}

std::string pr_op(cast::bin_op op) {
  return std::string(spelling::spell(spelling::latex_ops, op));
}

// Chooses the label by the rule's alternative in a compile-time chain; the final static_assert
// makes a rule kind added to the variant without a label here fail to compile.
std::string rule_label(const rule_node::variant_t& v) {
  return std::visit(
      [](const auto& r) -> std::string {
        using R = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<R, rule_star_data>) {
          return "StarData ($" + dump_df(r.lhs_data) + ", " + dump_df(r.rhs_data) + "$)";
        } else if constexpr (std::is_same_v<R, rule_star_view>) {
          return "StarView ($" + dump_vf(r.lhs_view) + ", " + dump_vf(r.rhs_view) + "$)";
        } else if constexpr (std::is_same_v<R, rule_view_left>) {
          return "ViewLeft ($" + dump_vf(r.view) + "$)";
        } else if constexpr (std::is_same_v<R, rule_view_right>) {
          // The case number is printed after the view, inside the same math mode.
          return "ViewRight ($" + dump_vf(r.view) + "; case: " + std::to_string(r.case_.case_id) +
                 "$)";
        } else if constexpr (std::is_same_v<R, rule_induction>) {
          return "Induction ($" + dump_vf(r.view) + "$)";
        } else if constexpr (std::is_same_v<R, rule_hypothesis>) {
          return "Hypo ($" + std::to_string(r.hypothesis.hypothesis_id) + "$)";
        } else if constexpr (std::is_same_v<R, rule_theorem>) {
          return "Theorem ($" + r.theorem.name + "$)";
        } else if constexpr (std::is_same_v<R, rule_excl_mid>) {
          // With one case the case carries its own condition; with several, the rule's shared cond
          // is printed.
          const cast::pure_form& cond = r.cases.size() == 1 ? r.cases.front().cond : r.cond;
          return "ExclMid: ($" + dump_pf(cond) + "$)";
        } else if constexpr (std::is_same_v<R, rule_pure_entail>) {
          return "PureEntail";
        } else if constexpr (std::is_same_v<R, rule_equal_left>) {
          return "EqualLeft";
        } else if constexpr (std::is_same_v<R, rule_exists_left>) {
          return "ExistsLeft";
        } else if constexpr (std::is_same_v<R, rule_exists_right>) {
          return "ExistsRight";
        } else if constexpr (std::is_same_v<R, rule_emp_left>) {
          return "EmpLeft";
        } else if constexpr (std::is_same_v<R, rule_emp_right>) {
          return "EmpRight";
        } else if constexpr (std::is_same_v<R, rule_drop_left>) {
          return "DropLeft ($" + dump_pf(r.dropped) + "$)";
        } else if constexpr (std::is_same_v<R, rule_drop_right>) {
          return "DropRight ($" + dump_pf(r.dropped) + "$)";
        } else if constexpr (std::is_same_v<R, rule_gen_left>) {
          return "GenLeft";
        } else if constexpr (std::is_same_v<R, rule_unfold_relation>) {
          // Arguments here are joined without blanks, unlike dump_rf.
          auto pr = [](const cast::rform& rf) {
            return dump_name(rf.name) + "(" + dump_list(dump_exp, rf.args, ",") + ")";
          };
          // The left relation forms are listed before the right ones.
          std::vector<cast::rform> all = r.lhs_rforms;
          all.insert(all.end(), r.rhs_rforms.begin(), r.rhs_rforms.end());
          return "UnfoldRelation ($" + dump_list(pr, all) + "$)";
        } else if constexpr (std::is_same_v<R, rule_false_left>) {
          return "FalseLeft";
        } else if constexpr (std::is_same_v<R, rule_infer_relation>) {
          return "InferRel";
        } else {
          static_assert(std::is_same_v<R, rule_infer_entail>);
          return "InferEnt";
        }
      },
      v);
}

// The page height stays 9in; the width is the caller's, 30in for the core tree and 60in for the
// full search tree.
std::string header(const char* paper_width) {
  return std::string("\\documentclass[]{article} \n\n") +
         "\\usepackage[paperheight=9in,paperwidth=" + paper_width + "]{geometry}\n\n" +
         "\\usepackage{ebproof} \n\n" + "\\title{}\n\n" + "\\author{}\n\n" +
         "\\begin{document}\n\n";
}

// A leaf is printed with one blank \Hypo, so zero children must still give \Infer1; otherwise the
// count equals the children, e.g. 3 gives \Infer3.
std::string infer_count(size_t n) {
  return n <= 1 ? std::string("1") : std::to_string(n);
}

// Each child's lines are emitted before this node's \Infer, so ebproof finds the premises already
// on its stack.
std::string core_text(const proof_tree_core& c) {
  std::string out;
  const auto& subs = c->child_cores;
  if (subs.empty())
    out += "  \\Hypo{ }\n\n";
  else
    out += dump_list(core_text, subs, "\n");
  out += "  \\Infer" + infer_count(subs.size()) + " [" + dump_rule(c->rule) + "] " + " { " +
         dump_g(c->goal) + " }" + "\n";
  return out;
}

// PtDerive nodes give solid inferences labelled by their rule; PtSearch nodes give dashed ones
// labelled SEARCH, and a search with no subtrees rests on a 'stucked' hypothesis.
std::string node_text(const proof_tree& t) {
  return std::visit(
      lib::overloaded{[](const PtDerive& d) {
                        std::string out;
                        if (d.sub_trees.empty()) {
                          out += "  \\Hypo{ }\n\n";
                        } else {
                          for (const proof_tree& s : d.sub_trees) out += node_text(s) + "\n";
                        }
                        out += "  \\Infer" + infer_count(d.sub_trees.size()) + " [ " +
                               dump_rule(d.rule) + " ] " + " { " + dump_g(d.goal) + " }" + "\n";
                        return out;
                      },
                      [](const PtSearch& s) {
                        std::string out;
                        if (s.sub_trees.empty())
                          out += "  \\Hypo{ \\mathsf{stucked} }\n\n";
                        else
                          out += dump_list(node_text, s.sub_trees, "\n");
                        out += "  \\Infer[dashed]" + infer_count(s.sub_trees.size()) +
                               " [ \\textsf{SEARCH} ] " + " { " + dump_g(s.goal) + " }" + "\n";
                        return out;
                      }},
      t->v);
}

// Every node kind carries a status, so the visit returns it whichever alternative holds.
const ptree_status& root_status(const proof_tree& t) {
  return std::visit([](const auto& n) -> const ptree_status& { return n.status; }, t->v);
}

void export_document(const std::string& target, const std::string& doc) {
  // The progress message stays muted: the document itself is the output.
  debug::npprint("Dumpping proof tree to file: " + target + "...");
  // The document is written with one extra newline at its end.
  file_write::write_whole(target, doc + "\n");
}

}  // namespace

// ---- identifiers ------------------------------------------------------------------

std::string dump_var(const globals::var& v) {
  // Each underscore followed by a run of letters or digits becomes a braced subscript: "x_1" gives
  // "x_{1}", "a_b2_c" gives "a_{b2}_{c}". An underscore at the end, or before another underscore,
  // is copied as it is: "x__1" gives "x__{1}".
  const std::string& s = v.name;
  std::string out;
  out.reserve(s.size() + 4);
  size_t i = 0;
  while (i < s.size()) {
    if (s[i] == '_' && i + 1 < s.size() && is_alnum(s[i + 1])) {
      size_t j = i + 1;
      while (j < s.size() && is_alnum(s[j])) ++j;
      out += "_{";
      out.append(s, i + 1, j - i - 1);
      out += "}";
      i = j;
    } else {
      out += s[i++];
    }
  }
  return out;
}

// Names are text rather than subscripted: every underscore is escaped, so "ls_nil" becomes
// "ls\_nil".
std::string dump_name(const std::string& name) {
  std::string out;
  out.reserve(name.size() + 4);
  for (char c : name) {
    if (c == '_')
      out += "\\_";
    else
      out += c;
  }
  return out;
}

// ---- expressions ----------------------------------------------------------------------

std::string dump_lterm(const cast::lterm& lt) {
  // Variables inside linear terms pass through dump_var too, so their subscripts look the same as
  // elsewhere.
  return cast::pr_lterm_infix(lt, [](const globals::var& v) { return dump_var(v); });
}

std::string dump_exp(const cast::exp& e) {
  return std::visit(
      [](const auto& n) -> std::string {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, cast::NullConst>) {
          return "null";
        } else if constexpr (std::is_same_v<N, cast::Var>) {
          return dump_var(n.v);
        } else if constexpr (std::is_same_v<N, cast::IConst>) {
          return std::to_string(n.value);
        } else if constexpr (std::is_same_v<N, cast::LTerm>) {
          return dump_lterm(n.lt);
        } else if constexpr (std::is_same_v<N, cast::Func>) {
          return cast::pr_func(n.fn) + "(" + dump_exps(n.args) + ")";
        } else {
          // The assert checks that BinOp is the only alternative left; its operands are printed
          // without brackets.
          static_assert(lib::is_one_of<N, cast::BinOp>);
          return dump_exp(n.lhs) + " " + pr_op(n.op) + " " + dump_exp(n.rhs);
        }
      },
      e->v);
}

std::string dump_exps(const std::vector<cast::exp>& es) {
  // An empty list gives a single blank, so a nullary relation prints as "p( )".
  if (es.empty()) return " ";
  return dump_list(dump_exp, es);
}

std::string dump_rf(const cast::rform& rf) {
  return dump_name(rf.name) + "(" + dump_exps(rf.args) + ")";
}

// ---- formulas -----------------------------------------------------------------------------

std::string dump_pf(const cast::pure_form& pf) {
  return std::visit(
      [](const auto& n) -> std::string {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, cast::BConst>) {
          return n.value ? "true" : "false";
        } else if constexpr (std::is_same_v<N, cast::BinRel>) {
          return dump_exp(n.lhs) + " " + pr_rel(n.rel) + " " + dump_exp(n.rhs);
        } else if constexpr (std::is_same_v<N, cast::PRel>) {
          return dump_rf(n.rf);
        } else if constexpr (std::is_same_v<N, cast::PNeg>) {
          std::string body = dump_pf(n.body);
          // Only a conjunction or disjunction body is bracketed: \neg (a \wedge b), while a single
          // atom stays bare.
          return "\\neg " + (is_conj_or_disj(n.body) ? paren(body) : body);
        } else if constexpr (std::is_same_v<N, cast::PConj>) {
          // Inside a conjunction only disjunct members get brackets; a nested conjunction prints
          // flat, which reads the same because \wedge is associative.
          return dump_list(
              [](const cast::pure_form& m) {
                std::string s = dump_pf(m);
                return std::holds_alternative<cast::PDisj>(m->v) ? paren(s) : s;
              },
              n.members, " \\wedge ");
        } else if constexpr (std::is_same_v<N, cast::PDisj>) {
          // The mirror case: inside a disjunction only conjunct members get brackets.
          return dump_list(
              [](const cast::pure_form& m) {
                std::string s = dump_pf(m);
                return std::holds_alternative<cast::PConj>(m->v) ? paren(s) : s;
              },
              n.members, " \\vee ");
        } else {
          static_assert(lib::is_one_of<N, cast::PForall, cast::PExists>);
          std::string body = dump_pf(n.body);
          // The body is bracketed when it is a conjunction or disjunction, so the binder's scope
          // covers all of it.
          if (is_conj_or_disj(n.body)) body = paren(body);
          return quantified(std::is_same_v<N, cast::PForall> ? "\\forall " : "\\exists ", n.vars,
                            body);
        }
      },
      pf->v);
}

std::string dump_df(const cast::data_form& df) {
  // A points-to atom prints as its root, a mapsto arrow, then the fields; with no fields the blank
  // from dump_exps follows the arrow.
  return dump_exp(df->root) + " {\\mapsto} " + dump_exps(df->args);
}

std::string dump_vf(const cast::view_form& vf) {
  return dump_name(vf->name) + "(" + dump_exps(vf->args) + ")";
}

std::string dump_hf(const cast::heap_form& hf) {
  return std::visit(
      [](const auto& n) -> std::string {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, cast::HEmp>) {
          return "emp";
        } else if constexpr (std::is_same_v<N, cast::HAtom>) {
          return cast::pr_hatom_infix(
              n, [](const cast::data_form& d) { return dump_df(d); },
              [](const cast::view_form& v) { return dump_vf(v); });
        } else {
          static_assert(lib::is_one_of<N, cast::HStar, cast::HWand>);
          // Each operand of one connective is bracketed when it is the other.
          using Other =
              std::conditional_t<std::is_same_v<N, cast::HStar>, cast::HWand, cast::HStar>;
          auto side = [](const cast::heap_form& h) {
            std::string s = dump_hf(h);
            return std::holds_alternative<Other>(h->v) ? paren(s) : s;
          };
          // For example a star whose right operand is a wand prints as "a * (b --\!* c)".
          const char* op = std::is_same_v<N, cast::HStar> ? " * " : " --\\!* ";
          return side(n.lhs) + op + side(n.rhs);
        }
      },
      hf->v);
}

std::string dump_f(const cast::formula& f) {
  return std::visit(
      [](const auto& n) -> std::string {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, cast::FBase>) {
          std::string pure = lib::trim(dump_pf(n.pf));
          std::string heap = lib::trim(dump_hf(n.hf));
          // A pure part that prints exactly "true" after trimming is left out, so the formula
          // shows its heap alone; any other pure part follows the heap after \wedge.
          if (pure == "true") return heap;
          return heap + " \\wedge " + pure;
        } else {
          static_assert(lib::is_one_of<N, cast::FExists, cast::FForall>);
          std::string body = dump_f(n.body);
          // Only a base-formula body is bracketed; a nested quantifier follows its binder
          // directly.
          if (std::holds_alternative<cast::FBase>(n.body->v)) body = paren(body);
          return quantified(std::is_same_v<N, cast::FExists> ? "\\exists " : "\\forall ", n.vars,
                            body);
        }
      },
      f->v);
}

// ---- goals, rules and trees -------------------------------------------------------------------

std::string dump_g(const goal& g) {
  // The goal's id leads in parentheses, and the ~ marks give spacing around the turnstile.
  return "(" + std::to_string(g->id) + "):~ " + dump_f(g->lhs) + " ~\\vdash~ " + dump_f(g->rhs);
}

std::string dump_rule(const rule& r) {
  return rule_label(r->v);
}

std::string dump_ptree_core(const proof_tree& t) {
  std::string body = std::visit(
      [](const auto& st) -> std::string {
        using S = std::decay_t<decltype(st)>;
        // Only a Valid root has a core to draw; every other status gives a document holding one
        // line of text.
        if constexpr (std::is_same_v<S, PtValid>) {
          return "\\begin{prooftree}\n\n" + core_text(st.core) + "\\end{prooftree}\n\n";
        } else if constexpr (std::is_same_v<S, PtInvalid>) {
          return "Proof tree status: Invalid";
        } else if constexpr (std::is_same_v<S, PtUnknown>) {
          return "Proof tree status: Unknown";
        } else {
          static_assert(lib::is_one_of<S, PtInfer>);
          return "Proof tree status: Infer";
        }
      },
      root_status(t));
  return header("30in") + body + "\\end{document}\n";
}

std::string dump_ptree(const proof_tree& t) {
  return header("60in") + "\\begin{prooftree}\n\n" + node_text(t) + "\\end{prooftree}\n\n" +
         "\\end{document}\n";
}

// ---- files
// ----------------------------------------------------------------------------------------

void export_ptcore(const std::string& file, const proof_tree& t) {
  // A non-empty argument wins; an empty one falls back to the trimmed latex_core_file setting.
  const std::string target = file.empty() ? lib::trim(latex_core_file) : file;
  if (target.empty())
    globals::error("Latex: output_proof_tree_latex_core: output file is not specified!");
  export_document(target, dump_ptree_core(t));
}

void export_ptree(const proof_tree& t) {
  // The full tree takes no file argument; only the latex_full_file setting names its target.
  const std::string target = lib::trim(latex_full_file);
  if (target.empty())
    globals::error("Latex: output_proof_tree_latex: output file is not specified!");
  export_document(target, dump_ptree(t));
}

}  // namespace latex
