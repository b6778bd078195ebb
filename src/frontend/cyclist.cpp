/*
 * Prints core formulas, predicate definitions and entailments as Cyclist text by recursive
 * descent. Each printer passes down the existentially bound variables in scope so that dump_var
 * can prime their occurrences. Quantifier nodes print no binder; they only extend that list for
 * their body. export_prog builds the .tst text from the CheckEntail commands and the .defs text
 * from the view definitions, then hands both to file_write::write_all_or_none.
 */
#include "frontend/cyclist.h"

#include <string>
#include <type_traits>
#include <variant>

#include "core/cast/printers.h"
#include "core/cast/vars.h"
#include "core/debug.h"
#include "core/file_write.h"
#include "core/globals.h"
#include "core/lib.h"
#include "core/spelling.h"
#include "core/visit.h"
#include "frontend/export_file.h"

namespace cyclist {

using export_file::join;

namespace {

// Returns a copy of ex with vs appended, so an inner binder widens the scope only for its own body
// and never for sibling subformulas printed with the outer list.
evars with_vars(const evars& ex, const std::vector<cast::var>& vs) {
  evars out = ex;
  out.insert(out.end(), vs.begin(), vs.end());
  return out;
}

}  // namespace

// A variable whose name is in scope is existential and gets a trailing prime: with ex = [x], x
// prints as x' and y prints as y.
std::string dump_var(const evars& ex, const cast::var& v) {
  return cast::mem_vs(v, ex) ? v.name + "'" : v.name;
}

std::string dump_vars(const evars& ex, const std::vector<cast::var>& vs) {
  return join(vs, ",", [&](const cast::var& v) { return dump_var(ex, v); });
}

// Linear terms use the shared infix printer with this file's variable printer plugged in, so
// existentials inside terms come out primed too.
std::string dump_lterm(const evars& ex, const cast::lterm& lt) {
  return cast::pr_lterm_infix(lt, [&](const cast::var& v) { return dump_var(ex, v); });
}

std::string dump_exp(const evars& ex, const cast::exp& e) {
  return std::visit(
      [&](const auto& n) -> std::string {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, cast::NullConst>) {
          return "nil";
        } else if constexpr (std::is_same_v<N, cast::Var>) {
          return dump_var(ex, n.v);
        } else if constexpr (std::is_same_v<N, cast::IConst>) {
          // Integer constants are written in decimal by std::to_string, so a negative value keeps
          // its leading minus.
          return std::to_string(n.value);
        } else if constexpr (std::is_same_v<N, cast::LTerm>) {
          return dump_lterm(ex, n.lt);
        } else if constexpr (std::is_same_v<N, cast::Func>) {
          globals::error("cyclist: dump_exp: handle Func later");
        } else {
          static_assert(lib::is_one_of<N, cast::BinOp>);
          globals::error("cyclist: dump_exp: handle BinOp later");
        }
      },
      e->v);
}

std::string dump_exps(const evars& ex, const std::vector<cast::exp>& es) {
  return join(es, ",", [&](const cast::exp& e) { return dump_exp(ex, e); });
}

// Relations are spelled from the plain_rels table.
std::string dump_brel(cast::bin_rel r) {
  return std::string(spelling::spell(spelling::plain_rels, r));
}

std::string dump_rf(const evars& ex, const cast::rform& rf) {
  return rf.name + "(" + dump_exps(ex, rf.args) + ")";
}

std::string dump_pf(const evars& ex, const cast::pure_form& pf) {
  return std::visit(
      [&](const auto& n) -> std::string {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, cast::BConst>) {
          // False has no literal in this output, so it is written as the unsatisfiable comparison
          // true!=true.
          return n.value ? "true" : "true!=true";
        } else if constexpr (std::is_same_v<N, cast::BinRel>) {
          std::string lhs = dump_exp(ex, n.lhs);
          std::string rhs = dump_exp(ex, n.rhs);
          return lhs + dump_brel(n.rel) + rhs;
        } else if constexpr (std::is_same_v<N, cast::PRel>) {
          return dump_rf(ex, n.rf);
        } else if constexpr (std::is_same_v<N, cast::PNeg>) {
          globals::error("cyclist: dump_pf: handle PNeg later");
        } else if constexpr (std::is_same_v<N, cast::PConj>) {
          // Pure conjuncts use the same " * " separator as heap parts: x=y and z!=nil print as x=y
          // * z!=nil.
          return join(n.members, " * ", [&](const cast::pure_form& m) { return dump_pf(ex, m); });
        } else if constexpr (std::is_same_v<N, cast::PDisj>) {
          globals::error("cyclist: dump_pf: handle PDisj later");
        } else if constexpr (std::is_same_v<N, cast::PForall>) {
          globals::error("cyclist: dump_f: not support forall");
        } else {
          static_assert(lib::is_one_of<N, cast::PExists>);
          // An existential pure formula prints only its body, with its variables added to the
          // scope so that they come out primed.
          return dump_pf(with_vars(ex, n.vars), n.body);
        }
      },
      pf->v);
}

std::string dump_df(const evars& ex, const cast::data_form& df) {
  // A points-to atom prints as the root, "->", then the arguments joined by commas, with no field
  // names: x->y',nil.
  std::string root = dump_exp(ex, df->root);
  return root + "->" + dump_exps(ex, df->args);
}

std::string dump_vf(const evars& ex, const cast::view_form& vf) {
  return vf->name + "(" + dump_exps(ex, vf->args) + ")";
}

std::string dump_ha(const evars& ex, const cast::heap_atom& ha) {
  if (auto* d = cast::as<cast::HData>(ha)) return dump_df(ex, d->df);
  return dump_vf(ex, std::get<cast::HView>(ha).vf);
}

std::string dump_hf(const evars& ex, const cast::heap_form& hf) {
  return std::visit(
      [&](const auto& n) -> std::string {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, cast::HEmp>) {
          return "emp";
        } else if constexpr (std::is_same_v<N, cast::HAtom>) {
          // Atoms go through the shared infix printer, with this file's data and view printers
          // supplied.
          return cast::pr_hatom_infix(
              n, [&](const cast::data_form& d) { return dump_df(ex, d); },
              [&](const cast::view_form& v) { return dump_vf(ex, v); });
        } else if constexpr (std::is_same_v<N, cast::HStar>) {
          std::string lhs = dump_hf(ex, n.lhs);
          std::string rhs = dump_hf(ex, n.rhs);
          // Both sides are printed without parentheses around them.
          return lhs + " * " + rhs;
        } else {
          static_assert(lib::is_one_of<N, cast::HWand>);
          globals::error("cyclist: dump_hf: not support --*");
        }
      },
      hf->v);
}

std::string dump_f(const evars& ex, const cast::formula& f) {
  return std::visit(
      [&](const auto& n) -> std::string {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, cast::FBase>) {
          // Both parts are trimmed before the test, so a pure part of plain true is dropped: pure
          // true with heap emp gives emp, and pure x=y with heap x->nil gives x=y * x->nil.
          std::string h = lib::trim(dump_hf(ex, n.hf));
          std::string p = lib::trim(dump_pf(ex, n.pf));
          if (p == "true") return h;
          return p + " * " + h;
        } else if constexpr (std::is_same_v<N, cast::FExists>) {
          // The existential prints no binder; its variables only join the scope for the body.
          return dump_f(with_vars(ex, n.vars), n.body);
        } else {
          static_assert(lib::is_one_of<N, cast::FForall>);
          globals::error("cyclist: dump_f: not support forall");
        }
      },
      f->v);
}

// The head uses the bare parameter names. Each case starts with an empty scope and prints as its
// formula, " => " and the head. Cases are joined by " |" and a line break inside NAME { }, so
// ls(x,y) with cases emp and x->y gives "ls {", "  emp => ls(x,y) |", "  x->y => ls(x,y)", "}".
std::string dump_vdefn(const cast::view_defn& vd) {
  const std::string head =
      vd.vd_name + "(" + join(vd.vd_params, ",", [](const cast::var& v) { return v.name; }) + ")";
  std::string cases = join(vd.vd_cases, " |\n", [&](const cast::view_defn_case& c) {
    return "  " + dump_f({}, c.vdc_form) + " => " + head;
  });
  return vd.vd_name + " {\n" + cases + "\n}";
}

std::string dump_entail(const cast::entailment& ent) {
  // Each side starts with an empty scope, so only its own existentials are primed.
  std::string lhs = dump_f({}, ent.ent_lhs);
  std::string rhs = dump_f({}, ent.ent_rhs);
  return lhs + " |- " + rhs;
}

std::string dump_all_entails(const cast::program& prog) {
  std::vector<cast::entailment> ents;
  // Only CheckEntail commands are kept, in program order; a program with none gives the empty
  // text.
  for (const auto& c : prog.prog_commands)
    if (auto* e = cast::as<cast::CheckEntail>(c)) ents.push_back(e->ent);
  return join(ents, "\n\n", dump_entail);
}

std::string dump_all_vdefns(const cast::program& prog) {
  // Definitions are separated by " ;" and an empty line.
  return join(prog.prog_view_defns, " ;\n\n", dump_vdefn);
}

std::string tst_file_name(const cast::program& prog) {
  return prog.prog_name + ".tst";
}

std::string defs_file_name(const cast::program& prog) {
  return prog.prog_name + ".defs";
}

void export_prog(const cast::program& prog) {
  const std::string tst = tst_file_name(prog);
  const std::string defs = defs_file_name(prog);
  debug::pprint("Export to Cyclist files: " + defs + ", " + tst + "...");
  // Both texts first: a refusal in either leaves both files untouched.
  std::string tst_text = dump_all_entails(prog);
  std::string defs_text = dump_all_vdefns(prog);
  // Both files or neither: a pair half replaced would not belong together.
  file_write::write_all_or_none({{tst, tst_text + "\n"}, {defs, defs_text + "\n"}});
  debug::pprint("Dumping succesfully!");
}

}  // namespace cyclist
