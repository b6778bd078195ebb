/*
 * Renders core program values as SMT-LIB prefix text, each construct an application written
 * operator first, the printers recursing from expressions up to definitions and commands. Heap
 * formulas become "ssep" terms over "pto" points-to atoms with a "ref" list and predicate
 * applications, and a base formula joins "(tobool heap)" and its pure part under "and". Data
 * definitions declare a sort and one field function per field; view definitions define a function
 * returning "Space". dump_prog and export_prog pass these printers to export_file; constructs the
 * dialect lacks reach globals::error.
 */
#include "frontend/smt.h"

#include <string>
#include <type_traits>
#include <variant>

#include "core/cast/printers.h"
#include "core/globals.h"
#include "core/spelling.h"
#include "core/visit.h"
#include "frontend/export_file.h"

namespace smt {

using export_file::join;

std::string dump_typ(const globals::typ& t) {
  return export_file::pr_typ(t);
}

std::string dump_var(const cast::var& v) {
  return v.name;
}

std::string dump_var_defns(const std::vector<cast::var>& vs) {
  // Each variable is "(?name type)", joined by spaces; an empty list gives the empty string, so a
  // quantifier over no variables prints "(forall () ...)".
  return join(vs, " ",
              [](const cast::var& v) { return "(?" + dump_var(v) + " " + dump_typ(v.type) + ")"; });
}

std::string dump_bin_op(cast::bin_op op) {
  return std::string(spelling::spell(spelling::plain_ops, op));
}

std::string dump_lterm(const cast::lterm& lt) {
  std::string terms = join(lt.terms, " ", [](const cast::lterm::term& t) {
    // A coefficient of 1 prints the bare variable, any other as "(* c v)".
    if (t.coef == 1) return dump_var(t.v);
    return "(* " + std::to_string(t.coef) + " " + dump_var(t.v) + ")";
  });
  // A zero constant is left out: terms 2x and y with constant 3 give "(+ (* 2 x) y 3)", and x
  // alone with constant 0 gives "(+ x)".
  if (lt.constant == 0) return "(+ " + terms + ")";
  return "(+ " + terms + " " + std::to_string(lt.constant) + ")";
}

std::string dump_func(cast::func f) {
  return cast::pr_func(f);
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
          // Applied as "(f a b)"; with no arguments this prints "(f )".
          return "(" + dump_func(n.fn) + " " + dump_exps(n.args) + ")";
        } else {
          static_assert(lib::is_one_of<N, cast::BinOp>);
          return "(" + dump_bin_op(n.op) + " " + dump_exp(n.lhs) + " " + dump_exp(n.rhs) + ")";
        }
      },
      e->v);
}

std::string dump_exps(const std::vector<cast::exp>& es) {
  return join(es, " ", [](const cast::exp& e) { return dump_exp(e); });
}

std::string dump_brel(cast::bin_rel r) {
  return std::string(spelling::spell(spelling::plain_rels, r));
}

std::string dump_rf(const cast::rform& rf) {
  // Unlike the other applications, a relation keeps call syntax with space-separated arguments,
  // such as "R(x y)".
  return rf.name + "(" + dump_exps(rf.args) + ")";
}

std::string dump_pf(const cast::pure_form& pf) {
  return std::visit(
      [](const auto& n) -> std::string {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, cast::BConst>) {
          return n.value ? "true" : "false";
        } else if constexpr (std::is_same_v<N, cast::BinRel>) {
          // The relation symbol comes first, as in "(< x y)".
          return "(" + dump_brel(n.rel) + " " + dump_exp(n.lhs) + " " + dump_exp(n.rhs) + ")";
        } else if constexpr (std::is_same_v<N, cast::PRel>) {
          return dump_rf(n.rf);
        } else if constexpr (std::is_same_v<N, cast::PNeg>) {
          return "(not " + dump_pf(n.body) + ")";
        } else if constexpr (std::is_same_v<N, cast::PConj>) {
          // Members are printed in order under one n-ary "and"; "or" below does the same.
          return "(and " + join(n.members, " ", dump_pf) + ")";
        } else if constexpr (std::is_same_v<N, cast::PDisj>) {
          return "(or " + join(n.members, " ", dump_pf) + ")";
        } else if constexpr (std::is_same_v<N, cast::PForall>) {
          return "(forall (" + dump_var_defns(n.vars) + ") " + dump_pf(n.body) + ")";
        } else {
          static_assert(lib::is_one_of<N, cast::PExists>);
          return "(exists (" + dump_var_defns(n.vars) + ") " + dump_pf(n.body) + ")";
        }
      },
      pf->v);
}

std::string dump_df(const cast::data_form& df) {
  // For example root x with arguments a and b prints "(pto x (ref a b))".
  return "(pto " + dump_exp(df->root) + " (ref " + dump_exps(df->args) + "))";
}

std::string dump_vf(const cast::view_form& vf) {
  return "(" + vf->name + " " + dump_exps(vf->args) + ")";
}

std::string dump_ha(const cast::heap_atom& ha) {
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
          // All data forms come first, then all view forms, under one "ssep"; the space between
          // the two lists is written even when one of them is empty.
          return "(ssep " + join(n.dfs, " ", dump_df) + " " + join(n.vfs, " ", dump_vf) + ")";
        } else if constexpr (std::is_same_v<N, cast::HStar>) {
          std::string lhs = dump_hf(n.lhs);
          std::string rhs = dump_hf(n.rhs);
          // Each star becomes its own two-operand "ssep"; nested stars are not merged.
          return "(ssep " + lhs + " " + rhs + ")";
        } else {
          static_assert(lib::is_one_of<N, cast::HWand>);
          // Magic wands have no rendering here and are refused.
          globals::error("smt: dump_hf: handle HWand later: ");
        }
      },
      hf->v);
}

std::string dump_f(const cast::formula& f) {
  return std::visit(
      [](const auto& n) -> std::string {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, cast::FBase>) {
          std::string h = dump_hf(n.hf);
          std::string p = dump_pf(n.pf);
          // The "and" is always written, even when the pure part is just "true".
          return "(and (tobool " + h + ") " + p + ")";
        } else if constexpr (std::is_same_v<N, cast::FExists>) {
          return "(exists (" + dump_var_defns(n.vars) + ") " + dump_f(n.body) + ")";
        } else {
          static_assert(lib::is_one_of<N, cast::FForall>);
          return "(forall (" + dump_var_defns(n.vars) + ") " + dump_f(n.body) + ")";
        }
      },
      f->v);
}

std::string dump_ddefn(const cast::data_defn& dd) {
  // Each field becomes a constant of sort "(Field D T)" with D the data name and T the field type.
  std::string fields = join(dd.dd_fields, "\n", [&](const auto& fld) {
    return "(declare-fun " + fld.second + " () " + "(Field " + dd.dd_name + " " +
           dump_typ(fld.first) + ")" + ")";
  });
  // The sort is declared with arity 0 before its fields.
  return ";; singleton heap \n\n(declare-sort " + dd.dd_name + " 0)\n" + "\n" + fields + "\n";
}

std::string dump_vdefn(const cast::view_defn& vd) {
  std::string cases = join(vd.vd_cases, "\n", [](const cast::view_defn_case& c) {
    return "      " + dump_f(c.vdc_form);
  });
  // Parameters become "(?x T)" declarations; the cases, one per line, form a single "or" wrapped
  // in "tospace".
  return ";; heap predicates \n\n(define-fun " + vd.vd_name + "(" + dump_var_defns(vd.vd_params) +
         ") Space\n" + "  (tospace \n" + "    (or\n" + cases + "\n" + ")))";
}

std::string dump_entail(const cast::entailment& ent) {
  // Each check is scoped so that its assertions do not hold in the next one.
  std::string lhs = dump_f(ent.ent_lhs);
  std::string rhs = dump_f(ent.ent_rhs);
  // The left side is asserted together with the negation of the right side, so an "unsat" answer
  // means the entailment holds.
  return "(push 1)\n\n(assert (tobool " + lhs + "))" + "\n\n" + "(assert (not (tobool " + rhs +
         ")))" + "\n\n" + "(check-sat)\n\n(pop 1)";
}

bool has_form(const cast::command& cmd) {
  return cast::is<cast::CheckEntail>(cmd);
}

std::string dump_command(const cast::command& cmd) {
  if (auto* c = cast::as<cast::CheckEntail>(cmd))
    return ";; check entailment\n\n" + dump_entail(c->ent);
  // Only entailment checks are printed; has_form keeps other commands from reaching here through
  // dump_prog.
  globals::error("SMT: dump_command: handle " + cast::pr_cmd(cmd));
}

std::string dump_prog(const cast::program& prog) {
  // The section layout is export_file's; this file gives the item printers and the command filter.
  return export_file::pr_prog_sections(prog, dump_ddefn, dump_vdefn, has_form, dump_command);
}

void export_prog(const cast::program& prog, const std::string& file) {
  // The text is built lazily through the lambda, which write_prog calls.
  export_file::write_prog(file, "SMT: export_prog: output file is not specified!",
                          "Dumping prog to smt syntax: ", "Dumping successfully!",
                          [&] { return dump_prog(prog); });
}

}  // namespace smt
