/*
 * Renders core program values as text in Mirvo's input syntax, each dump_ function recursing
 * through the printers for its children: expressions, pure and heap formulas, whole formulas, then
 * definitions and commands. Parentheses are added only where a nested connective of the other kind
 * sits inside: a disjunction in a conjunction, a conjunction in a disjunction or under a negation
 * or quantifier, a wand in a star and a star in a wand. The first argument of a view, or the first
 * parameter of a view definition, is printed as the root before "::" or replaced by "self".
 * dump_prog and export_prog only hand these printers to export_file.
 */
#include "frontend/mirvo.h"

#include <string>
#include <type_traits>
#include <variant>

#include "core/cast/builders.h"
#include "core/cast/printers.h"
#include "core/cast/subst.h"
#include "core/globals.h"
#include "core/lib.h"
#include "core/spelling.h"
#include "core/visit.h"
#include "frontend/export_file.h"

namespace mirvo {

using export_file::join;

namespace {

// An empty argument list is written as one blank: "P< >", "f( )".
std::string args_or_blank(const std::vector<cast::exp>& es) {
  return es.empty() ? std::string(" ") : dump_exps(es);
}

// Used to decide when a pure subformula under a negation or quantifier needs parentheses; every
// other kind of body is printed bare.
bool is_conj_or_disj(const cast::pure_form& pf) {
  return cast::is<cast::PConj>(pf) || cast::is<cast::PDisj>(pf);
}

std::string paren_if(bool cond, const std::string& s) {
  return cond ? "(" + s + ")" : s;
}

}  // namespace

std::string dump_typ(const globals::typ& t) {
  return export_file::pr_typ(t);
}

std::string dump_var(const cast::var& v) {
  // Every variable in this file is printed through here, including those inside linear terms,
  // quantifier lists and view parameters, so a binder and its uses get the same suffix.
  if (v.name == "len" || v.name == "par") return v.name + "_nv";
  return v.name;
}

std::string dump_bin_op(cast::bin_op op) {
  return std::string(spelling::spell(spelling::plain_ops, op));
}

std::string dump_lterm(const cast::lterm& lt) {
  return cast::pr_lterm_infix(lt, [](const cast::var& v) { return dump_var(v); });
}

std::string dump_func(cast::func f) {
  return cast::pr_func(f);
}

// Operands of a BinOp get no parentheses, so a nested BinOp tree prints flat as "a op b op c".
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
          // A function application keeps call syntax, "f(a, b)", and "f( )" with no arguments.
          return dump_func(n.fn) + "(" + args_or_blank(n.args) + ")";
        } else {
          static_assert(lib::is_one_of<N, cast::BinOp>);
          return dump_exp(n.lhs) + " " + dump_bin_op(n.op) + " " + dump_exp(n.rhs);
        }
      },
      e->v);
}

std::string dump_exps(const std::vector<cast::exp>& es) {
  return join(es, ", ", [](const cast::exp& e) { return dump_exp(e); });
}

std::string dump_brel(cast::bin_rel r) {
  return std::string(spelling::spell(spelling::plain_rels, r));
}

std::string dump_rf(const cast::rform& rf) {
  return rf.name + "(" + args_or_blank(rf.args) + ")";
}

std::string dump_pf(const cast::pure_form& pf) {
  return std::visit(
      [](const auto& n) -> std::string {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, cast::BConst>) {
          return n.value ? "true" : "false";
        } else if constexpr (std::is_same_v<N, cast::BinRel>) {
          return dump_exp(n.lhs) + " " + dump_brel(n.rel) + " " + dump_exp(n.rhs);
        } else if constexpr (std::is_same_v<N, cast::PRel>) {
          return dump_rf(n.rf);
        } else if constexpr (std::is_same_v<N, cast::PNeg>) {
          // For example, the negation of a conjunction of a and b prints "! (a & b)"; a negated
          // relation prints "! x < y" without parentheses.
          return "! " + paren_if(is_conj_or_disj(n.body), dump_pf(n.body));
        } else if constexpr (std::is_same_v<N, cast::PConj>) {
          // Only disjunction members are parenthesised; a nested conjunction member is printed
          // without parentheses.
          return join(n.members, " & ", [](const cast::pure_form& m) {
            return paren_if(cast::is<cast::PDisj>(m), dump_pf(m));
          });
        } else if constexpr (std::is_same_v<N, cast::PDisj>) {
          return join(n.members, " | ", [](const cast::pure_form& m) {
            return paren_if(cast::is<cast::PConj>(m), dump_pf(m));
          });
        } else {
          // Pure quantifiers use a "." separator and no outer parentheses; with an empty variable
          // list only the body is printed, still parenthesised if it is a conjunction or
          // disjunction.
          static_assert(lib::is_one_of<N, cast::PForall, cast::PExists>);
          constexpr bool is_forall = std::is_same_v<N, cast::PForall>;
          std::string body = paren_if(is_conj_or_disj(n.body), dump_pf(n.body));
          if (n.vars.empty()) return body;
          // For example, exists over x and y of a conjunction of a and b prints "exists x, y. (a &
          // b)".
          return std::string(is_forall ? "forall " : "exists ") + join(n.vars, ", ", dump_var) +
                 ". " + body;
        }
      },
      pf->v);
}

std::string dump_df(const cast::data_form& df) {
  return dump_exp(df->root) + "::" + df->name + "<" + args_or_blank(df->args) + ">";
}

std::string dump_vf(const cast::view_form& vf) {
  // The first argument becomes the root before "::", so an empty argument list has nothing to put
  // there; for example "ll" applied to x, y, n prints "x::ll<y, n>".
  if (vf->args.empty()) globals::error("mirvo: dump_vf: view has empty args");
  std::vector<cast::exp> rest(vf->args.begin() + 1, vf->args.end());
  return dump_exp(vf->args.front()) + "::" + vf->name + "<" + args_or_blank(rest) + ">";
}

std::string dump_ha(const cast::heap_atom& ha) {
  // Any heap atom that is not HData is taken as HView.
  if (auto* d = cast::as<cast::HData>(ha)) return dump_df(d->df);
  return dump_vf(std::get<cast::HView>(ha).vf);
}

std::string dump_hf(const cast::heap_form& hf) {
  return std::visit(
      [](const auto& n) -> std::string {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, cast::HEmp>) {
          return "emp";
        } else if constexpr (std::is_same_v<N, cast::HAtom>) {
          // The layout of an HAtom is left to cast::pr_hatom_infix, which gets this file's data
          // and view printers for its parts.
          return cast::pr_hatom_infix(
              n, [](const cast::data_form& d) { return dump_df(d); },
              [](const cast::view_form& v) { return dump_vf(v); });
        } else if constexpr (std::is_same_v<N, cast::HStar>) {
          // For example, a star of the wand of a and b with c prints "(a --* b) * c"; stars nested
          // in stars stay flat.
          std::string lhs = paren_if(cast::is<cast::HWand>(n.lhs), dump_hf(n.lhs));
          std::string rhs = paren_if(cast::is<cast::HWand>(n.rhs), dump_hf(n.rhs));
          return lhs + " * " + rhs;
        } else {
          static_assert(lib::is_one_of<N, cast::HWand>);
          std::string lhs = paren_if(cast::is<cast::HStar>(n.lhs), dump_hf(n.lhs));
          std::string rhs = paren_if(cast::is<cast::HStar>(n.rhs), dump_hf(n.rhs));
          return lhs + " --* " + rhs;
        }
      },
      hf->v);
}

std::string dump_f(const cast::formula& f) {
  return std::visit(
      [](const auto& n) -> std::string {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, cast::FBase>) {
          // Both parts are trimmed first, so the comparison below sees exactly "true" and a base
          // formula with a true pure part prints only its heap, such as "emp".
          std::string h = lib::trim(dump_hf(n.hf));
          std::string p = lib::trim(dump_pf(n.pf));
          if (p == "true") return h;
          return h + " & " + p;
        } else {
          static_assert(lib::is_one_of<N, cast::FExists, cast::FForall>);
          constexpr bool is_forall = std::is_same_v<N, cast::FForall>;
          std::string body = dump_f(n.body);
          if (n.vars.empty()) return body;
          // Unlike pure quantifiers, formula quantifiers are wrapped in parentheses and use ":"
          // before the body; an empty variable list again prints only the body.
          return std::string(is_forall ? "(forall " : "(exists ") + join(n.vars, ", ", dump_var) +
                 ": " + body + ")";
        }
      },
      f->v);
}

std::string dump_ddefn(const cast::data_defn& dd) {
  // Each field goes on its own line, indented two spaces, as "type name;".
  std::string fields = join(dd.dd_fields, "\n", [](const auto& fld) {
    return "  " + dump_typ(fld.first) + " " + fld.second + ";";
  });
  return "data " + dd.dd_name + "{\n" + fields + "\n}.";
}

std::string dump_vdefn(const cast::view_defn& vd) {
  if (vd.vd_params.empty()) globals::error("mirvo: dump_vdefn: not expect empty args in view");
  const cast::var& first = vd.vd_params.front();
  // The first parameter is replaced by "self" in every case before printing, and only the
  // remaining parameters appear in the angle brackets; for params x and n of "ll" the header reads
  // "pred ll<n> == ".
  const cast::subst to_self{{first, cast::mk_exp_var(cast::mk_var("self", first.type))}};
  std::vector<cast::var> rest(vd.vd_params.begin() + 1, vd.vd_params.end());
  // Cases are separated by a line break and "  or ", and the whole definition ends with ".".
  std::string cases = join(vd.vd_cases, "\n  or ", [&](const cast::view_defn_case& c) {
    return dump_f(cast::subst_f(to_self, c.vdc_form));
  });
  return "pred " + vd.vd_name + "<" + join(rest, ",", dump_var) + ">" + " == " + cases + ".";
}

std::string dump_entail(const cast::entailment& ent) {
  std::string lhs = dump_f(ent.ent_lhs);
  std::string rhs = dump_f(ent.ent_rhs);
  return lhs + " |- " + rhs;
}

bool has_form(const cast::command& cmd) {
  return cast::is<cast::CheckEntail>(cmd);
}

std::string dump_command(const cast::command& cmd) {
  if (auto* c = cast::as<cast::CheckEntail>(cmd)) return "checkentail " + dump_entail(c->ent) + ".";
  globals::error("mirvo: dump_command: handle " + cast::pr_cmd(cmd));
}

std::string dump_prog(const cast::program& prog) {
  // The section layout comes from export_file::pr_prog_sections; this file supplies the per-item
  // printers and has_form as the filter on commands.
  return export_file::pr_prog_sections(prog, dump_ddefn, dump_vdefn, has_form, dump_command);
}

void export_prog(const cast::program& prog, const std::string& file) {
  // The three strings are the missing-file error and the progress messages; the text is passed as
  // a lambda so write_prog decides when dump_prog runs.
  export_file::write_prog(file, "Mirvo: export_prog: output file is not specified!",
                          "Dumping prog to MIRVO syntax: ", "Dumping succesfully!",
                          [&] { return dump_prog(prog); });
}

}  // namespace mirvo
