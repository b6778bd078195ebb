// The SMT-LIB 2 text of expressions, pure formulas and query scripts.
#include <string>
#include <string_view>
#include <unordered_set>
#include <variant>
#include <vector>

#include "core/cast/defaults.h"
#include "core/cast/traverse.h"
#include "core/cast/vars.h"
#include "core/debug.h"
#include "core/lib_print.h"
#include "core/spelling.h"
#include "core/visit.h"
#include "pure/z3bin.h"

namespace z3bin {

namespace {

bool is_symbol_char(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("~!@$%^&*_-+=<>.?/").find(c) != std::string_view::npos;
}

// Words SMT-LIB reserves: as bare names they would be read as syntax.
bool is_reserved(std::string_view s) {
  static const std::unordered_set<std::string_view> words{
      "_",   "!",      "as",      "let",         "exists",  "forall", "match",
      "par", "BINARY", "DECIMAL", "HEXADECIMAL", "NUMERAL", "STRING"};
  return words.count(s) != 0;
}

// A name as the solver reads it: its symbol, unchanged when that is a plain
// symbol, otherwise between bars (which cannot hold a bar or a backslash, so
// such a name is left for the solver to reject).
std::string smt_name(const std::string& name) {
  const std::string s = z3m::solver_symbol(name);
  bool plain = !s.empty() && !(s[0] >= '0' && s[0] <= '9') && !is_reserved(s);
  for (char c : s) plain = plain && is_symbol_char(c);
  if (plain) return s;
  if (s.find_first_of("|\\") != std::string::npos) return s;
  return "|" + s + "|";
}

std::string join(const std::vector<std::string>& items, std::string_view sep) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += sep;
    out += items[i];
  }
  return out;
}

std::string trans_term(const cast::lterm::term& t) {
  if (t.coef == 1) return trans_var(t.v);
  return "(* " + trans_int(t.coef) + " " + trans_var(t.v) + ")";
}

std::string trans_lterm(const cast::lterm& lt) {
  if (lt.terms.empty()) return trans_int(lt.constant);
  std::vector<std::string> ts;
  ts.reserve(lt.terms.size());
  for (const auto& t : lt.terms) ts.push_back(trans_term(t));
  if (lt.constant != 0) return "(+ " + join(ts, " ") + " " + trans_int(lt.constant) + ")";
  if (ts.size() == 1) return ts.front();
  return "(+ " + join(ts, " ") + ")";
}

// A symbol or a numeral: no blank, no parenthesis.
bool is_atomic_text(const std::string& t) {
  return t.find_first_of(" ()") == std::string::npos;
}

// The names a quotient binds its operands to. A name of the input never
// holds "!", so these are met by no variable, relation or helper.
constexpr std::string_view kDividend = "div!a";
constexpr std::string_view kDivisor = "div!d";

std::string truncating_div(std::string_view a, std::string_view d) {
  const std::string sa(a), sd(d);
  return "(ite (>= " + sa + " 0) (div " + sa + " " + sd + ") (- (div (- " + sa + ") " + sd +
         ")))";
}

std::string bindings(const std::vector<globals::var>& vs) {
  std::vector<std::string> bs;
  bs.reserve(vs.size());
  for (const auto& v : vs) bs.push_back("(" + trans_var(v) + " " + trans_typ(v.type) + ")");
  return join(bs, " ");
}

}  // namespace

// The decimal, with a leading "-" when negative: the solver reads "-5" as the
// negative numeral itself (the most negative value included: the text is
// made without negating anything in int64_t). Writing "(- 5)" instead would
// mean the same number but change the terms the solver builds, and with them
// the models it picks.
std::string trans_int(int64_t n) {
  return std::to_string(n);
}
std::string trans_bool(bool b) {
  return b ? "true" : "false";
}
std::string trans_typ(const globals::typ&) {
  return "Int";
}

std::string trans_bin_op(cast::bin_op op) {
  return std::string(spelling::spell(spelling::plain_ops, op));
}

std::string trans_func(cast::func f) {
  return std::string(spelling::spell(spelling::smt_funcs, f));
}

std::string trans_var(const globals::var& v) {
  return smt_name(v.name);
}

std::vector<std::string> trans_vars(const std::vector<globals::var>& vs) {
  std::vector<std::string> out;
  out.reserve(vs.size());
  for (const auto& v : vs) out.push_back(trans_var(v));
  return out;
}

std::string trans_exp(const cast::exp& e) {
  return debug::trace_1("trans_exp (z3bin)", cast::pr_e, lib::pr_id, e,
                        [&] { return trans_exp_x(e); });
}

std::string trans_exp_x(const cast::exp& e) {
  return std::visit(
      lib::overloaded{[](const cast::NullConst&) -> std::string { return "0"; },
                      [](const cast::Var& v) { return trans_var(v.v); },
                      [](const cast::IConst& c) { return trans_int(c.value); },
                      [](const cast::LTerm& lt) { return trans_lterm(lt.lt); },
                      [](const cast::Func& f) {
                        if (f.fn == cast::func::Abs) {
                          if (f.args.size() != 1)
                            globals::error("z3bin: trans_exp: abs: expect only 1 argument");
                          return "(" + trans_func(f.fn) + " " + trans_exp(f.args.front()) + ")";
                        }
                        if (f.args.empty())
                          globals::error("z3bin: trans_exp: min/max: expect at least 1 argument");
                        std::string name = trans_func(f.fn);
                        std::string text = trans_exp(f.args.front());
                        for (size_t i = 1; i < f.args.size(); ++i)
                          text = "(" + name + " " + text + " " + trans_exp(f.args[i]) + ")";
                        return text;
                      },
                      [](const cast::BinOp& b) {
                        // On integer operands the solver's "/" is the division of reals (7/2 is
                        // 3.5, so x = 7 would refute x/2 = 3). Our division is on integers and
                        // truncates toward zero; the solver's "div" rounds toward minus infinity
                        // for a negative dividend, so that case divides the negated dividend.
                        if (b.op == cast::bin_op::Div) {
                          std::string a = trans_exp(b.lhs);
                          std::string d = trans_exp(b.rhs);
                          if (is_atomic_text(a) && is_atomic_text(d))
                            return truncating_div(a, d);
                          // The formula names the dividend three times and the divisor twice:
                          // written out, a quotient of a quotient would copy its operands
                          // three times a level. Bound once, each stays one copy; the solver
                          // builds the same terms either way.
                          return "(let ((" + std::string(kDividend) + " " + a + ") (" +
                                 std::string(kDivisor) + " " + d + ")) " +
                                 truncating_div(kDividend, kDivisor) + ")";
                        }
                        return "(" + trans_bin_op(b.op) + " " + trans_exp(b.lhs) + " " +
                               trans_exp(b.rhs) + ")";
                      }},
      e->v);
}

std::string trans_pf(const cast::pure_form& pf) {
  return debug::trace_1("trans_pf (z3bin)", cast::pr_pf, lib::pr_id, pf,
                        [&] { return trans_pf_x(pf); });
}

std::string trans_pf_x(const cast::pure_form& pf) {
  auto members = [](const std::vector<cast::pure_form>& ms) {
    std::vector<std::string> ts;
    ts.reserve(ms.size());
    for (const auto& m : ms) ts.push_back(trans_pf(m));
    return join(ts, " ");
  };
  return std::visit(
      lib::overloaded{[](const cast::BConst& b) { return trans_bool(b.value); },
                      [](const cast::BinRel& r) -> std::string {
                        std::string a = trans_exp(r.lhs);
                        std::string c = trans_exp(r.rhs);
                        switch (r.rel) {
                          case cast::bin_rel::Lt:
                            return "(< " + a + " " + c + ")";
                          case cast::bin_rel::Le:
                            return "(<= " + a + " " + c + ")";
                          case cast::bin_rel::Gt:
                            return "(> " + a + " " + c + ")";
                          case cast::bin_rel::Ge:
                            return "(>= " + a + " " + c + ")";
                          case cast::bin_rel::Eq:
                            return "(= " + a + " " + c + ")";
                          case cast::bin_rel::Ne:
                            return "(not (= " + a + " " + c + "))";
                        }
                        return {};
                      },
                      [](const cast::PRel& r) {
                        // "(r )" is not SMT-LIB: a relation without arguments is a constant.
                        if (r.rf.args.empty()) return smt_name(r.rf.name);
                        std::vector<std::string> args;
                        args.reserve(r.rf.args.size());
                        for (const auto& a : r.rf.args) args.push_back(trans_exp(a));
                        return "(" + smt_name(r.rf.name) + " " + join(args, " ") + ")";
                      },
                      [](const cast::PNeg& n) { return "(not " + trans_pf(n.body) + ")"; },
                      // The solver rejects a connective without operands, and a rejected
                      // assertion would silently change the question: write the unit instead.
                      [&](const cast::PConj& c) -> std::string {
                        return c.members.empty() ? "true" : "(and " + members(c.members) + ")";
                      },
                      [&](const cast::PDisj& d) -> std::string {
                        return d.members.empty() ? "false" : "(or " + members(d.members) + ")";
                      },
                      [](const cast::PForall& q) {
                        return "(forall (" + bindings(q.vars) + ") " + trans_pf(q.body) + ")";
                      },
                      [](const cast::PExists& q) {
                        return "(exists (" + bindings(q.vars) + ") " + trans_pf(q.body) + ")";
                      }},
      pf->v);
}

std::string define_func(cast::func f) {
  switch (f) {
    case cast::func::Max:
      return "(define-fun max_int ((x Int) (y Int)) Int \n  (ite (<= x y) y x))";
    case cast::func::Min:
      return "(define-fun min_int ((x Int) (y Int)) Int \n  (ite (<= x y) x y))";
    case cast::func::Abs:
      return "(define-fun abs_int ((x Int)) Int \n  (ite (>= x 0) x (- x)))";
  }
  return "";
}

std::string mk_assert(const cast::pure_form& pf) {
  return "(assert " + trans_pf(pf) + ")";
}

std::string mk_input(const std::vector<cast::pure_form>& pfs,
                     const std::vector<globals::var>& extra) {
  return debug::trace_2("mk_input", cast::pr_vs, cast::pr_pfs, lib::pr_id, extra, pfs,
                        [&] { return mk_input_x(pfs, extra); });
}

std::string mk_input_x(const std::vector<cast::pure_form>& pfs,
                       const std::vector<globals::var>& extra) {
  cast::vars vs;
  for (const auto& pf : pfs) {
    cast::vars f = cast::fv_pf(pf);
    vs.insert(vs.end(), f.begin(), f.end());
  }
  vs.insert(vs.end(), extra.begin(), extra.end());
  vs = cast::dedup_vs(vs);
  std::vector<std::string> decls;
  decls.reserve(vs.size());
  for (const auto& v : vs)
    decls.push_back("(declare-const " + trans_var(v) + " " + trans_typ(v.type) + ")");

  cast::funcs fs;
  for (const auto& pf : pfs) {
    cast::funcs f = cast::ff_pf(pf);
    fs.insert(fs.end(), f.begin(), f.end());
  }
  fs = cast::dedup_funcs(fs);
  std::vector<std::string> defs;
  defs.reserve(fs.size());
  for (auto f : fs) defs.push_back(define_func(f));

  // The first instance of each relation name decides its declaration, in
  // order of first appearance.
  std::unordered_set<std::string> seen;
  std::string rels;
  for (const auto& pf : pfs) {
    for (const auto& rf : cast::collect_rform_pf(pf)) {
      if (!seen.insert(rf.name).second) continue;
      std::vector<std::string> sorts(rf.args.size(), "Int");
      rels += "(declare-fun " + smt_name(rf.name) + " (" + join(sorts, " ") + ") Bool)\n";
    }
  }

  std::vector<std::string> asserts;
  asserts.reserve(pfs.size());
  for (const auto& pf : pfs) asserts.push_back(mk_assert(pf));

  std::string block;
  if (!decls.empty()) block += join(decls, "\n") + "\n";
  if (!defs.empty()) block += join(defs, "\n") + "\n";
  if (!rels.empty()) block += rels + "\n";
  block += join(asserts, "\n");
  return block;
}

std::string end_marker_line() {
  return std::string("(echo \"") + Z3EOF + "\")\n";
}

std::string begin_marker(int64_t n) {
  return "Z3BEGIN " + std::to_string(n);
}

std::string end_marker(int64_t n) {
  return std::string(Z3EOF) + " " + std::to_string(n);
}

std::string mk_exchange_script(const std::string& script, int64_t n) {
  const std::string plain = end_marker_line();
  std::string_view body = script;
  if (body.size() >= plain.size() && body.substr(body.size() - plain.size()) == plain)
    body = body.substr(0, body.size() - plain.size());
  std::string out = "(echo \"" + begin_marker(n) + "\")\n";
  out += body;
  out += "(echo \"" + end_marker(n) + "\")\n";
  return out;
}

std::string mk_sat_script(const std::vector<cast::pure_form>& pfs) {
  return "(push)\n(set-option :produce-models false)\n" + mk_input(pfs) + "\n(check-sat)\n(pop)\n" +
         end_marker_line();
}

std::string mk_model_script(const std::vector<cast::pure_form>& pfs,
                            const std::vector<globals::var>& vars) {
  return "(reset)\n(push)\n(set-option :produce-models true)\n" + mk_input(pfs, vars) +
         "\n(check-sat)\n(get-model)\n(pop)\n" + end_marker_line();
}

}  // namespace z3bin
