// Printers append into one output buffer rather than concatenating returned
// strings: a formula's text is built with one growing allocation. With both
// flags off, a node is printed once and its text kept in the node's memo; a
// parent's text then copies the children's memos instead of walking them.
#include "core/cast/printers.h"

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/debug.h"
#include "core/globals.h"
#include "core/lib.h"
#include "core/spelling.h"
#include "core/visit.h"

namespace cast {

namespace {

// Process-wide switch read by app_default and default_ref. When it is on, the flag-free text of a
// node is stored in the node's `text` field on first print and copied afterwards. When it is off,
// stored texts are neither read nor written.
bool memo_on = true;

void app_int(std::string& out, int64_t n) {
  // 24 bytes is enough for any int64_t: the longest decimal form, the most negative value, needs
  // 20 characters with its sign, so to_chars cannot fail here.
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, n);
  out.append(buf, res.ptr);
}

// The magnitude of n; exact also for the most negative value.
void app_abs(std::string& out, int64_t n) {
  // The negation is done in unsigned arithmetic, which wraps modulo 2^64 and so avoids signed
  // overflow. INT64_MIN becomes 9223372036854775808 and -5 becomes 5.
  uint64_t m = n < 0 ? uint64_t{0} - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, m);
  out.append(buf, res.ptr);
}

// With typ off only the name is printed. With typ on it gives "(name:T)", where T is whatever
// globals::pr_typ returns for the variable's type.
void app_var(std::string& out, const var& v, bool typ) {
  if (!typ) {
    out += v.name;
    return;
  }
  out += '(';
  out += v.name;
  out += ':';
  out += globals::pr_typ(v.type);
  out += ')';
}

// Bound variables of a quantifier: joined "," and trimmed.
std::string bound_vars_text(const std::vector<var>& vs, bool typ) {
  // An empty list gives an empty string. app_fquant relies on that to drop a quantifier that binds
  // nothing.
  std::string s;
  for (size_t i = 0; i < vs.size(); ++i) {
    if (i > 0) s += ',';
    app_var(s, vs[i], typ);
  }
  return lib::trim(s);
}

// Worked example: terms {(2,x),(-1,y)} with constant -3 print as "2\*x-y-3". A coefficient of 1 or
// -1 shows no number, and every other coefficient shows its magnitude followed by "\*".
void app_lterm(std::string& out, const lterm& lt, bool typ) {
  // The rules look at whether the text so far is empty, so build it apart.
  std::string s;
  for (const auto& t : lt.terms) {
    std::string body;
    if (t.coef == 1 || t.coef == -1) {
      app_var(body, t.v, typ);
    } else {
      app_abs(body, t.coef);
      body += "\\*";
      app_var(body, t.v, typ);
    }
    // The first term gets a sign only when it is negative, so the text never starts with '+'; each
    // later term always gets '+' or '-'.
    if (s.empty()) {
      if (t.coef < 0) s += '-';
    } else {
      s += t.coef < 0 ? '-' : '+';
    }
    s += body;
  }
  // With no terms the constant is printed alone with its own sign, so an empty linear term prints
  // as "0". With terms, a zero constant is omitted.
  if (s.empty()) {
    app_int(s, lt.constant);
  } else if (lt.constant > 0) {
    s += '+';
    app_int(s, lt.constant);
  } else if (lt.constant < 0) {
    s += '-';
    // The magnitude comes from app_abs, so INT64_MIN after the '-' still prints exactly.
    app_abs(s, lt.constant);
  }
  out += s;
}

// ---- memo plumbing -------------------------------------------------------------

// Appends the default text of node n, printing it with `raw` (flags off) on the
// first use and keeping it in the node when memoisation is on.
template <class Node, class Raw>
void app_default(std::string& out, const std::shared_ptr<const Node>& n, Raw&& raw) {
  // With the memo off the node is printed afresh each time, and any text it already holds is
  // ignored.
  if (!memo_on) {
    raw(out, n);
    return;
  }
  // The memo is written through a pointer to a const node, so `text` must be a mutable member.
  // Only flag-free text may go through here, because the slot holds one text per node.
  if (!n->text) {
    std::string s;
    raw(s, n);
    n->text = std::move(s);
  }
  out += *n->text;
}

// Returns a reference instead of a copy. With the memo on it points into the node and stays valid
// while that node lives. With it off it points into the caller's `scratch`, which is cleared and
// refilled, so it is good only until `scratch` is next changed.
template <class Node, class Raw>
const std::string& default_ref(const std::shared_ptr<const Node>& n, std::string& scratch,
                               Raw&& raw) {
  if (!memo_on) {
    scratch.clear();
    raw(scratch, n);
    return scratch;
  }
  if (!n->text) {
    std::string s;
    raw(s, n);
    n->text = std::move(s);
  }
  return *n->text;
}

// ---- expressions -----------------------------------------------------------------

void app_exp(std::string& out, const exp& e, bool typ, bool paren);

// Children are printed through app_exp, not recursively through this function. So a subexpression
// printed with both flags off reuses its own memo even while the parent is printed raw.
void app_exp_raw(std::string& out, const exp& e, bool typ, bool paren) {
  std::visit(
      [&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, NullConst>) {
          out += "null";
        } else if constexpr (std::is_same_v<T, Var>) {
          // A variable inside an expression follows the caller's typ flag, so typed printing shows
          // "(name:T)" at every occurrence.
          app_var(out, x.v, typ);
        } else if constexpr (std::is_same_v<T, IConst>) {
          app_int(out, x.value);
        } else if constexpr (std::is_same_v<T, LTerm>) {
          // A linear term has no memo of its own; its text is cached only as part of the enclosing
          // expression node.
          app_lterm(out, x.lt, typ);
        } else if constexpr (std::is_same_v<T, Func>) {
          // Arguments of a function never show types or parentheses.
          out += spelling::spell(spelling::plain_funcs, x.fn);
          out += '(';
          for (size_t i = 0; i < x.args.size(); ++i) {
            if (i > 0) out += ',';
            // Function arguments always take the flag-free path, so they are memoised even when
            // the call itself is printed with types or parentheses.
            app_exp(out, x.args[i], false, false);
          }
          out += ')';
        } else {
          // Every other alternative is handled above, so the last branch must be BinOp. If the
          // variant gains a new alternative, compilation stops here instead of printing it as a
          // binary operation.
          static_assert(lib::is_one_of<T, BinOp>);
          // With paren on, every BinOp node gets its own pair of parentheses, so a nested
          // operation yields one pair per node, for example "((a op b) op c)".
          if (paren) out += '(';
          app_exp(out, x.lhs, typ, paren);
          out += spelling::spell(spelling::plain_ops, x.op);
          app_exp(out, x.rhs, typ, paren);
          if (paren) out += ')';
        }
      },
      e->v);
}

// Flag-free printer with the two-argument shape that app_default and default_ref expect as `Raw`.
void app_exp_plain(std::string& out, const exp& e) {
  app_exp_raw(out, e, false, false);
}

void app_exp(std::string& out, const exp& e, bool typ, bool paren) {
  // Only the plain form is cached, because the memo has room for a single text per node.
  if (!typ && !paren)
    app_default(out, e, app_exp_plain);
  else
    app_exp_raw(out, e, typ, paren);
}

// Arguments are joined by "," with no space, and parenthesisation is always off for them.
void app_args(std::string& out, const std::vector<exp>& es, bool typ) {
  for (size_t i = 0; i < es.size(); ++i) {
    if (i > 0) out += ',';
    app_exp(out, es[i], typ, false);
  }
}

// Prints "name(args)".
void app_rform(std::string& out, const rform& rf, bool typ) {
  out += rf.name;
  out += '(';
  app_args(out, rf.args, typ);
  out += ')';
}

// ---- pure formulas -----------------------------------------------------------------

void app_pf(std::string& out, const pure_form& pf, bool typ, bool paren);

// `head` already holds the opening parenthesis that the final ')' closes. An empty variable list
// prints as "[]", for example "(forall []. body)", whereas app_fquant drops such a quantifier
// entirely.
template <class Q>
void app_pquant(std::string& out, const char* head, const Q& q, bool typ, bool paren) {
  out += head;
  if (q.vars.empty())
    out += "[]";
  else
    out += bound_vars_text(q.vars, typ);
  out += ". ";
  app_pf(out, q.body, typ, paren);
  out += ')';
}

void app_pf_raw(std::string& out, const pure_form& pf, bool typ, bool paren) {
  std::visit(
      [&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, BConst>) {
          out += x.value ? "true" : "false";
        } else if constexpr (std::is_same_v<T, BinRel>) {
          if (paren) out += "a(";
          app_exp(out, x.lhs, typ, paren);
          out += spelling::spell(spelling::plain_rels, x.rel);
          app_exp(out, x.rhs, typ, paren);
          if (paren) out += ')';
        } else if constexpr (std::is_same_v<T, PRel>) {
          // A relation atom is always printed without types, whatever typ is.
          app_rform(out, x.rf, false);
        } else if constexpr (std::is_same_v<T, PNeg>) {
          // The "!(...)" already brackets the body, so the body is printed with paren off.
          out += "!(";
          app_pf(out, x.body, typ, false);
          out += ')';
        } else if constexpr (std::is_same_v<T, PConj>) {
          if (paren) out += '(';
          for (size_t i = 0; i < x.members.size(); ++i) {
            if (i > 0) out += " & ";
            // Whether a member is bracketed depends only on its own kind. A disjunction inside a
            // conjunction gets parentheses, as in "a & (b | c)"; other members stay bare.
            app_pf(out, x.members[i], typ, is<PDisj>(x.members[i]));
          }
          if (paren) out += ')';
        } else if constexpr (std::is_same_v<T, PDisj>) {
          if (paren) out += '(';
          for (size_t i = 0; i < x.members.size(); ++i) {
            if (i > 0) out += " | ";
            // In the same way, a conjunction inside a disjunction is bracketed, as in "(a & b) |
            // c".
            app_pf(out, x.members[i], typ, is<PConj>(x.members[i]));
          }
          if (paren) out += ')';
        } else if constexpr (std::is_same_v<T, PForall>) {
          app_pquant(out, "(forall ", x, typ, paren);
        } else {
          static_assert(lib::is_one_of<T, PExists>);
          app_pquant(out, "(exists ", x, typ, paren);
        }
      },
      pf->v);
}

void app_pf_plain(std::string& out, const pure_form& pf) {
  app_pf_raw(out, pf, false, false);
}

// There are three routes. With both flags off the text comes from the memo. A parenthesised
// connective is wrapped around its own paren-off print. Everything else is printed raw.
void app_pf(std::string& out, const pure_form& pf, bool typ, bool paren) {
  if (!typ && !paren) {
    app_default(out, pf, app_pf_plain);
  } else if (paren && (is<PConj>(pf) || is<PDisj>(pf))) {
    // The parenthesised connective is its plain text in parentheses: the
    // members' flags do not depend on the connective's own.
    out += '(';
    // Because of the paren-off recursion, when typ is also off this call reaches the memo, so a
    // bracketed connective reuses its cached plain text.
    app_pf(out, pf, typ, false);
    out += ')';
  } else {
    app_pf_raw(out, pf, typ, paren);
  }
}

// ---- heap atoms and heap formulas ---------------------------------------------------

void app_df_raw(std::string& out, const data_form& df, bool typ) {
  // Prints "root->name{args}", for example "p->d{q,r}". The root is never parenthesised.
  app_exp(out, df->root, typ, false);
  out += "->";
  out += df->name;
  out += '{';
  app_args(out, df->args, typ);
  out += '}';
}
void app_df_plain(std::string& out, const data_form& df) {
  app_df_raw(out, df, false);
}
// Atoms have no paren flag, so the memo applies whenever types are off.
void app_df(std::string& out, const data_form& df, bool typ) {
  if (!typ)
    app_default(out, df, app_df_plain);
  else
    app_df_raw(out, df, typ);
}

// Prints "name(args)", in the same shape as a relation atom.
void app_vf_raw(std::string& out, const view_form& vf, bool typ) {
  out += vf->name;
  out += '(';
  app_args(out, vf->args, typ);
  out += ')';
}
void app_vf_plain(std::string& out, const view_form& vf) {
  app_vf_raw(out, vf, false);
}
void app_vf(std::string& out, const view_form& vf, bool typ) {
  if (!typ)
    app_default(out, vf, app_vf_plain);
  else
    app_vf_raw(out, vf, typ);
}

void app_hf(std::string& out, const heap_form& hf, bool typ, bool paren);

// Both sides are bracketed through the separator text, so the result is "(L) * (R)". With paren
// on, an extra outer pair gives "((L) * (R))".
template <class B>
void app_hbin(std::string& out, const B& b, const char* sep, bool typ, bool paren) {
  if (paren) out += '(';
  out += '(';
  app_hf(out, b.lhs, typ, paren);
  out += sep;
  app_hf(out, b.rhs, typ, paren);
  out += ')';
  if (paren) out += ')';
}

void app_hf_raw(std::string& out, const heap_form& hf, bool typ, bool paren) {
  std::visit(
      [&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, HEmp>) {
          out += "emp";
        } else if constexpr (std::is_same_v<T, HAtom>) {
          // An atom list with neither data nor view atoms prints "emp", just as HEmp does.
          if (x.dfs.empty() && x.vfs.empty()) {
            out += "emp";
            return;
          }
          // Data atoms always come before view atoms, all joined by " * ", for example "p->d{q} *
          // v(q)", whatever order they were built in.
          for (size_t i = 0; i < x.dfs.size(); ++i) {
            if (i > 0) out += " * ";
            app_df(out, x.dfs[i], typ);
          }
          // The joining separator between the two lists is added only when both lists are
          // non-empty.
          if (!x.dfs.empty() && !x.vfs.empty()) out += " * ";
          for (size_t i = 0; i < x.vfs.size(); ++i) {
            if (i > 0) out += " * ";
            app_vf(out, x.vfs[i], typ);
          }
        } else if constexpr (std::is_same_v<T, HStar>) {
          // An HStar or HWand with paren set is printed raw, but its children still go through
          // app_hf, so atom-list children keep using their memos.
          app_hbin(out, x, ") * (", typ, paren);
        } else {
          static_assert(lib::is_one_of<T, HWand>);
          app_hbin(out, x, ") --* (", typ, paren);
        }
      },
      hf->v);
}

void app_hf_plain(std::string& out, const heap_form& hf) {
  app_hf_raw(out, hf, false, false);
}

void app_hf(std::string& out, const heap_form& hf, bool typ, bool paren) {
  // Atom lists ignore print_paren, so their plain text serves for it too.
  if (!typ && (!paren || !(is<HStar>(hf) || is<HWand>(hf))))
    app_default(out, hf, app_hf_plain);
  else
    app_hf_raw(out, hf, typ, paren);
}

// ---- formulas ---------------------------------------------------------------------------

void app_f(std::string& out, const formula& f, bool typ, bool paren);

template <class Q>
void app_fquant(std::string& out, const char* head, const Q& q, bool typ, bool paren) {
  // Quantifier heads in full formulas are built from the trimmed, comma-joined bound variables.
  std::string vs = bound_vars_text(q.vars, typ);
  // A quantifier that binds no variables is dropped and only its body is printed, unlike
  // app_pquant.
  if (vs.empty()) {
    app_f(out, q.body, typ, paren);
    return;
  }
  out += head;
  out += vs;
  out += ". ";
  app_f(out, q.body, typ, paren);
  out += ')';
}

void app_f_raw(std::string& out, const formula& f, bool typ, bool paren) {
  std::visit(
      [&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, FBase>) {
          // The heap part comes first and is then joined to the pure part by " & ", for example
          // "emp & x op y" or "p->d{q} & false".
          app_hf(out, x.hf, typ, paren);
          const BConst* b = as<BConst>(x.pf);
          // Only a pure part that is literally the constant true is left out. Any other pure
          // formula is printed, including a false constant.
          if (b && b->value) return;
          out += " & ";
          app_pf(out, x.pf, typ, paren);
        } else if constexpr (std::is_same_v<T, FExists>) {
          app_fquant(out, "(exists ", x, typ, paren);
        } else {
          static_assert(lib::is_one_of<T, FForall>);
          app_fquant(out, "(forall ", x, typ, paren);
        }
      },
      f->v);
}

void app_f_plain(std::string& out, const formula& f) {
  app_f_raw(out, f, false, false);
}

// As for expressions, formulas are memoised only when both flags are off.
void app_f(std::string& out, const formula& f, bool typ, bool paren) {
  if (!typ && !paren)
    app_default(out, f, app_f_plain);
  else
    app_f_raw(out, f, typ, paren);
}

// Joins the already printed items one per line as bullet, blank, item.
template <class P, class L>
std::string items(std::string_view bullet, P&& pr, const L& l) {
  // The items are printed by `pr` first and then handed to lib::pr_items with only the bullet set.
  return lib::pr_items(pr, l, {.bullet = bullet});
}

}  // namespace

// ---- memo switch and memoised texts ----------------------------------------------------

void set_text_memo(bool on) {
  // Switching the memo off does not clear texts already stored in nodes. Switching it back on
  // makes them readable again.
  memo_on = on;
}
bool text_memo_enabled() {
  return memo_on;
}

// Each overload gives the flag-free text of its node and follows default_ref's lifetime rule for
// the returned reference.
const std::string& default_text(const exp& e, std::string& scratch) {
  return default_ref(e, scratch, app_exp_plain);
}
const std::string& default_text(const pure_form& pf, std::string& scratch) {
  return default_ref(pf, scratch, app_pf_plain);
}
const std::string& default_text(const data_form& df, std::string& scratch) {
  return default_ref(df, scratch, app_df_plain);
}
const std::string& default_text(const view_form& vf, std::string& scratch) {
  return default_ref(vf, scratch, app_vf_plain);
}
const std::string& default_text(const heap_form& hf, std::string& scratch) {
  return default_ref(hf, scratch, app_hf_plain);
}
const std::string& default_text(const formula& f, std::string& scratch) {
  return default_ref(f, scratch, app_f_plain);
}

// ---- expressions and formulas ------------------------------------------------------------

std::string pr_bin_op(bin_op op) {
  // Returns the enumerator's name, not the operator's spelling in formulas. A value outside the
  // four cases gives "".
  switch (op) {
    case bin_op::Add:
      return "Add";
    case bin_op::Sub:
      return "Sub";
    case bin_op::Mul:
      return "Mul";
    case bin_op::Div:
      return "Div";
  }
  return "";
}

std::string pr_func(func f) {
  // Uses the same spelling table as function calls inside printed expressions, so both agree.
  return std::string(spelling::spell(spelling::plain_funcs, f));
}

std::string pr_var(const var& v, bool print_typ) {
  std::string s;
  app_var(s, v, print_typ);
  return s;
}

std::string pr_qvar(const qvar& q) {
  // The alternative is chosen once with is<QExists>, and std::get then reads the matching one.
  const bool ex = is<QExists>(q);
  const std::vector<var>& vs = ex ? std::get<QExists>(q).vars : std::get<QForall>(q).vars;
  std::string s = ex ? "exists " : "forall ";
  // Only names are printed, separated by single spaces and never with types, for example "exists x
  // y".
  for (size_t i = 0; i < vs.size(); ++i) {
    if (i > 0) s += ' ';
    s += vs[i].name;
  }
  return s;
}

std::string pr_qvars(const std::vector<qvar>& qs) {
  return lib::pr_list(pr_qvar, qs);
}

std::string pr_lterm(const lterm& lt, bool print_typ) {
  std::string s;
  app_lterm(s, lt, print_typ);
  return s;
}

// Each public printer starts from a fresh string and fills it through the shared append helpers.
// With both flags off the result is a copy of the memoised text.
std::string pr_exp(const exp& e, bool print_typ, bool print_paren) {
  std::string s;
  app_exp(s, e, print_typ, print_paren);
  return s;
}

// The caller chooses the separator between expressions, and each expression honours both flags.
std::string pr_exps(const std::vector<exp>& es, std::string_view sep, bool print_typ,
                    bool print_paren) {
  std::string s;
  for (size_t i = 0; i < es.size(); ++i) {
    if (i > 0) s += sep;
    app_exp(s, es[i], print_typ, print_paren);
  }
  return s;
}

std::string pr_rform(const rform& rf, bool print_typ) {
  std::string s;
  app_rform(s, rf, print_typ);
  return s;
}

std::string pr_pure_form(const pure_form& pf, bool print_typ, bool print_paren) {
  std::string s;
  app_pf(s, pf, print_typ, print_paren);
  return s;
}

std::string pr_heap_org(heap_org org) {
  switch (org) {
    case heap_org::HorgInput:
      return "HorgInput";
    case heap_org::HorgUnfold:
      return "HorgUnfold";
    case heap_org::HorgHypo:
      return "HorgHypo";
    case heap_org::HorgTheorem:
      return "HorgTheorem";
  }
  return "";
}

// Atoms have no paren flag, so only print_typ selects between the memoised and the raw path.
std::string pr_data_form(const data_form& df, bool print_typ) {
  std::string s;
  app_df(s, df, print_typ);
  return s;
}

std::string pr_view_form(const view_form& vf, bool print_typ) {
  std::string s;
  app_vf(s, vf, print_typ);
  return s;
}

std::string pr_heap_atom(const heap_atom& ha, bool print_typ) {
  // A heap atom is either HData or HView: anything that is not HData is read as HView.
  if (const HData* d = as<HData>(ha)) return pr_data_form(d->df, print_typ);
  return pr_view_form(std::get<HView>(ha).vf, print_typ);
}

std::string pr_heap_form(const heap_form& hf, bool print_typ, bool print_paren) {
  std::string s;
  app_hf(s, hf, print_typ, print_paren);
  return s;
}

std::string pr_formula(const formula& f, bool print_typ, bool print_paren) {
  std::string s;
  app_f(s, f, print_typ, print_paren);
  return s;
}

// ---- entailments and lemmas ----------------------------------------------------------------

std::string pr_entailment_lrhs(const formula& lhs, const formula& rhs, bool print_typ,
                               bool print_paren) {
  // Both sides are printed with the same flags, separated by " |- ".
  std::string s;
  app_f(s, lhs, print_typ, print_paren);
  s += " |- ";
  app_f(s, rhs, print_typ, print_paren);
  return s;
}

std::string pr_entailment_pair_lrhs(const std::pair<formula, formula>& lr, bool print_typ,
                                    bool print_paren) {
  return pr_entailment_lrhs(lr.first, lr.second, print_typ, print_paren);
}

std::string pr_entailment(const entailment& ent, bool print_typ, bool print_paren) {
  return pr_entailment_lrhs(ent.ent_lhs, ent.ent_rhs, print_typ, print_paren);
}

// Has the same layout as the formula entailment, but both sides are pure formulas.
std::string pr_pure_entail(const pure_entail& pent, bool print_typ, bool print_paren) {
  std::string s;
  app_pf(s, pent.pent_lhs, print_typ, print_paren);
  s += " |- ";
  app_pf(s, pent.pent_rhs, print_typ, print_paren);
  return s;
}

std::string pr_lemma(const lemma& lm, bool print_typ) {
  // The header shows the name and "safe" or "unsafe" from lm_unsafe. The entailment is always
  // printed with paren off.
  std::string s = "Lemma " + lm.lm_name + " (" + (lm.lm_unsafe ? "unsafe" : "safe") + "): ";
  return s + pr_entailment_lrhs(lm.lm_lhs, lm.lm_rhs, print_typ, false);
}

std::string pr_counter_lemma(const counter_lemma& clm) {
  // The entailment is printed with pr_entailment_lrhs's default flags.
  return "Counter-Lemma (" + clm.clm_name + ", " + globals::pr_mvl(clm.clm_status) +
         "): " + pr_entailment_lrhs(clm.clm_lhs, clm.clm_rhs);
}

std::string pr_lemma_template(const lemma_template& lmt, bool print_typ) {
  // The lemma kind's text from globals::pr_lemma_typ is uppercased inside the brackets.
  return "LemmaTemplate[" + lib::uppercase(globals::pr_lemma_typ(lmt.lmt_kind)) +
         "]: " + pr_entailment_lrhs(lmt.lmt_lhs, lmt.lmt_rhs, print_typ, false);
}

// ---- definitions ----------------------------------------------------------------------------

namespace {
// Same joining as bound_vars_text but without trimming. It is used for the parameter lists of
// definitions.
std::string params_text(const std::vector<var>& vs, bool typ) {
  std::string s;
  for (size_t i = 0; i < vs.size(); ++i) {
    if (i > 0) s += ',';
    app_var(s, vs[i], typ);
  }
  return s;
}
std::string names_text(const std::vector<var>& vs) {
  return lib::pr_list([](const var& v) { return v.name; }, vs);
}
// One-argument adapter for lib::pr_opt and lib::pr_list_sbrace, which take a printer of a single
// value.
std::string pr_pf_plain(const pure_form& pf) {
  return pr_pure_form(pf);
}
}  // namespace

// print_paren is unused. Parameters follow print_typ, but the body is always printed flag-free, so
// it comes from the memo, for example "R(x,y) := Template (body)".
std::string pr_rel_defn(const rel_defn& rd, bool print_typ, bool /*print_paren*/) {
  std::string s = rd.rel_name + "(" + params_text(rd.rel_params, print_typ) + ") := ";
  std::visit(
      [&](const auto& b) {
        using T = std::decay_t<decltype(b)>;
        if constexpr (std::is_same_v<T, RelUnknown>) {
          s += "Unknown";
        } else if constexpr (std::is_same_v<T, RelKnown>) {
          app_pf(s, b.pf, false, false);
        } else {
          static_assert(lib::is_one_of<T, RelTemplate>);
          s += "Template (";
          app_pf(s, b.pf, false, false);
          s += ')';
        }
      },
      rd.rel_body);
  return s;
}

std::string pr_data_defn(const data_defn& dd) {
  std::string s = dd.dd_name + " {\n";
  // Each field is printed on its own line as two spaces, the type text, its name and ';'.
  for (const auto& [t, name] : dd.dd_fields) s += "  " + globals::pr_typ(t) + " " + name + ";\n";
  return s + "}";
}

std::string pr_alloc_exp(const alloc_exp& ae, bool print_typ, bool print_paren) {
  std::string s;
  // Prints "cond => e", with the condition and the expression using the same flags.
  app_pf(s, ae.cond, print_typ, print_paren);
  s += " => ";
  app_exp(s, ae.e, print_typ, print_paren);
  return s;
}

std::string pr_alloc_exps(const std::vector<alloc_exp>& aes, bool print_typ, bool print_paren) {
  // Each allocation expression is printed as one bulleted item under "  -".
  return items(
      "  -", [&](const alloc_exp& ae) { return pr_alloc_exp(ae, print_typ, print_paren); }, aes);
}

std::string pr_view_recur_d(view_recur_direction d) {
  switch (d) {
    case view_recur_direction::VrdNone:
      return "VrdNone";
    case view_recur_direction::VrdHead:
      return "VrdHead";
    case view_recur_direction::VrdTail:
      return "VrdTail";
    case view_recur_direction::VrdMid:
      return "VrdMid";
    case view_recur_direction::VrdMix:
      return "VrdMix";
  }
  return "";
}

std::string pr_view_recur(const view_recur_type& t) {
  // The names are listed with lib::pr_list and printed unchanged.
  auto names = [](const std::vector<std::string>& ns) {
    return lib::pr_list([](const std::string& n) { return n; }, ns);
  };
  return std::visit(
      [&](const auto& x) -> std::string {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, VrtNone>) return "VrtNone";
        if constexpr (std::is_same_v<T, VrtSelf>) return "VrtSelf";
        if constexpr (std::is_same_v<T, VrtUnkn>) return "VrtUnkn";
        if constexpr (std::is_same_v<T, VrtMutual>) return "VrtMutual (" + names(x.names) + ")";
        if constexpr (std::is_same_v<T, VrtIndirect>) return "VrtIndirect (" + names(x.names) + ")";
        if constexpr (std::is_same_v<T, VrtMix>) return "VrtMix (" + names(x.names) + ")";
      },
      t);
}

std::string pr_view_defn_case(const view_defn_case& vdc, bool print_typ) {
  // Prints, for example, "base-case (3): formula". The case formula is printed with paren off.
  std::string s = vdc.vdc_base ? "base-case" : "inductive-case";
  s += " (";
  app_int(s, vdc.vdc_id);
  s += "): ";
  app_f(s, vdc.vdc_form, print_typ, false);
  return s;
}

std::string pr_view_inv(const view_inv& inv) {
  // Each of the four invariants is optional and is printed through lib::pr_opt on its own indented
  // line.
  return "   - inv_arith: " + lib::pr_opt(pr_pf_plain, inv.inv_arith) +
         "\n   - inv_pointer: " + lib::pr_opt(pr_pf_plain, inv.inv_pointer) +
         "\n   - inv_all: " + lib::pr_opt(pr_pf_plain, inv.inv_all) +
         "\n   - inv_user: " + lib::pr_opt(pr_pf_plain, inv.inv_user);
}

std::string pr_view_defn(const view_defn& vd, bool print_typ, bool /*print_paren*/) {
  // print_paren is unused, and every case formula is printed with paren off.
  std::string s = "pred " + vd.vd_name + "(" + params_text(vd.vd_params, print_typ) + ") := ";
  const auto& cs = vd.vd_cases;
  // A single case stays on one line inside "[[ ... ]]". Two or more go one per line, each after "
  // # ". With no cases only the header "pred name(params) := " is printed.
  if (cs.size() == 1) {
    s += "[[ " + pr_view_defn_case(cs[0], print_typ) + " ]]";
  } else if (cs.size() >= 2) {
    s += "[[\n";
    for (size_t i = 0; i < cs.size(); ++i) {
      if (i > 0) s += '\n';
      s += "  # " + pr_view_defn_case(cs[i], print_typ);
    }
    s += "\n ]]";
  }
  // The global debug flag appends the derived view data, one " ++ " line per field, after the
  // cases.
  if (debug::debug) {
    s += "\n ++ view recur type: " + pr_view_recur(vd.vd_recur_type);
    s += "\n ++ view recur direction: " + pr_view_recur_d(vd.vd_recur_direction);
    s += "\n ++ view data names: " + lib::pr_ss(vd.vd_data_names);
    s += std::string("\n ++ view null terminate: ") + (vd.vd_null_terminate ? "true" : "false");
    s += "\n ++ view invariant:\n" + pr_view_inv(vd.vd_invariant);
    s += "\n ++ view root: " + names_text(vd.vd_roots);
    s += "\n ++ view inductive vars: " + names_text(vd.vd_inductive_vars);
    s += "\n ++ view min size: ";
    app_int(s, vd.vd_min_size);
    s += std::string("\n ++ view empty base case:\n") + (vd.vd_empty_base_case ? "true" : "false");
    s += "\n ++ view emid cases: " + lib::pr_list_sbrace(pr_pf_plain, vd.vd_emid_cases);
    s += "\n ++ alloc: \n" + pr_alloc_exps(vd.vd_alloc);
  }
  return s;
}

std::string pr_pred_defn(const pred_defn& pd) {
  // A predicate definition is either PredView or PredRel, and both are printed with their default
  // flags.
  if (const PredView* v = as<PredView>(pd)) return pr_view_defn(v->vd);
  return pr_rel_defn(std::get<PredRel>(pd).rd);
}

// ---- results, commands and programs ------------------------------------------------------------

std::string pr_result(const result& r) {
  return std::visit(
      [](const auto& x) -> std::string {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, UnknownResult>) return "Unknown Result";
        if constexpr (std::is_same_v<T, MvlResult>) return globals::pr_mvl(x.value);
        if constexpr (std::is_same_v<T, BoolResult>) return x.value ? "true" : "false";
      },
      r);
}

std::string pr_cmd(const command& cmd, bool print_typ, bool print_paren) {
  return std::visit(
      [&](const auto& x) -> std::string {
        using T = std::decay_t<decltype(x)>;
        // Each command is printed as its kind name followed by its payload, using the caller's
        // flags.
        if constexpr (std::is_same_v<T, UnknownCommand>) {
          return "UnknownCommand";
        } else if constexpr (std::is_same_v<T, CheckEntail>) {
          return "CheckEntail " + pr_entailment(x.ent, print_typ, print_paren);
        } else if constexpr (std::is_same_v<T, CheckSat>) {
          return "CheckSat[" + globals::pr_sat_solver(x.solver) + "] " +
                 pr_formula(x.f, print_typ, print_paren);
        } else if constexpr (std::is_same_v<T, InferLemma>) {
          return "InferLemma" + lib::pr_list_sbrace(globals::pr_lemma_typ, x.kinds) +
                 pr_entailment(x.ent, print_typ, print_paren);
        } else if constexpr (std::is_same_v<T, InferEntail>) {
          return "InferEntail [" + globals::pr_proof_mode(x.ent.ent_mode) +
                 "]: " + pr_entailment(x.ent, print_typ, print_paren);
        } else if constexpr (std::is_same_v<T, InferRels>) {
          // Each pure entailment is printed with pr_pure_entail's default flags, one "  #" item
          // per entailment. print_typ and print_paren do not reach it.
          return "InferRels[" + globals::pr_infer_rels_typ(x.kind) + "]\n" +
                 items(
                     "  #", [](const pure_entail& p) { return pr_pure_entail(p); }, x.pents);
        } else if constexpr (std::is_same_v<T, Expect>) {
          return "Expect " + pr_result(x.res);
        } else if constexpr (std::is_same_v<T, Process>) {
          return "Process " + pr_formula(x.f, print_typ, print_paren);
        } else {
          static_assert(lib::is_one_of<T, ProcessTwo>);
          return "ProcessTwo " + pr_formula(x.f1, print_typ, print_paren) + " ~|~ " +
                 pr_formula(x.f2, print_typ, print_paren);
        }
      },
      cmd);
}

// Sections follow a fixed order: data, relations, views, lemmas, commands. Each item is followed
// by a blank line. print_paren is unused.
std::string pr_program(const program& prog, bool print_typ, bool /*print_paren*/) {
  std::string data;
  for (const auto& dd : prog.prog_data_defns) {
    // In deep debug mode, data definitions whose names start with "node" are left out.
    if (debug::debug_deep && lib::starts_with(dd.dd_name, "node")) continue;
    data += pr_data_defn(dd) + "\n\n";
  }
  std::string rels;
  for (const auto& rd : prog.prog_rel_defns) rels += pr_rel_defn(rd, print_typ) + "\n\n";
  std::string views;
  for (const auto& vd : prog.prog_view_defns) views += pr_view_defn(vd, print_typ) + "\n\n";
  std::string lemmas;
  for (const auto& lm : prog.prog_lemmas) lemmas += pr_lemma(lm, print_typ) + "\n\n";
  std::string cmds;
  for (const auto& c : prog.prog_commands) cmds += pr_cmd(c, print_typ) + "\n\n";
  std::string s = data;
  // The running text is trimmed before each section is appended after "\n\n", and the result is
  // trimmed at the end.
  for (const std::string* sec : {&rels, &views, &lemmas, &cmds}) s = lib::trim(s) + "\n\n" + *sec;
  return lib::trim(s);
}

std::string pr_typed_program(const program& prog) {
  // Same as pr_program with types shown.
  return pr_program(prog, true);
}
std::string pr_detail_program(const program& prog) {
  return pr_program(prog, false, true);
}

// ---- substitutions, renamings, pairs, solvers -------------------------------------------------

std::string pr_subst(const std::pair<var, exp>& binding) {
  // Prints one binding as "[x->e]", with the expression flag-free and so memoised.
  std::string s = "[" + binding.first.name + "->";
  app_exp(s, binding.second, false, false);
  return s + "]";
}

// Bindings are joined by ", " inside one pair of brackets, for example "[x->e1, y->e2]". An empty
// substitution gives "[]".
std::string pr_substs(const subst& sst) {
  std::string s = "[";
  for (size_t i = 0; i < sst.size(); ++i) {
    if (i > 0) s += ", ";
    s += sst[i].first.name;
    s += "->";
    app_exp(s, sst[i].second, false, false);
  }
  return s + "]";
}

std::string pr_psubsts(const std::vector<std::pair<var, std::vector<exp>>>& psst) {
  std::string s = "[";
  for (size_t i = 0; i < psst.size(); ++i) {
    if (i > 0) s += ", ";
    s += psst[i].first.name;
    s += "->";
    // The expression list uses pr_exps with its default separator and flags.
    s += pr_exps(psst[i].second);
  }
  return s + "]";
}

std::string pr_substss(const std::vector<subst>& ssts) {
  // An empty list is printed as "[]" explicitly. Otherwise each substitution becomes a "  #"
  // bulleted item.
  if (ssts.empty()) return "[]";
  return items("  #", pr_substs, ssts);
}

std::string pr_renaming(const std::pair<var, var>& binding) {
  return "[" + binding.first.name + "->" + binding.second.name + "]";
}

// Names only, for example "[x->y]", with the pairs listed through lib::pr_list.
std::string pr_renamings(const renaming& rn) {
  return "[" +
         lib::pr_list(
             [](const std::pair<var, var>& b) { return b.first.name + "->" + b.second.name; }, rn) +
         "]";
}

std::string pr_pv(const var& a, const var& b) {
  // Prints the pair as "(a,b)", names only.
  return "(" + a.name + "," + b.name + ")";
}

std::string pr_pvs(const std::vector<std::pair<var, var>>& pvs) {
  return lib::pr_list([](const std::pair<var, var>& p) { return pr_pv(p.first, p.second); }, pvs);
}

std::string pr_infer_solver(const infer_solver& s) {
  return std::visit(
      [](const auto& x) -> std::string {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, Farkas>) return "Farkas";
        if constexpr (std::is_same_v<T, Iprover>) return "Iprover";
        // Decompose prints its inner solver recursively, for example "Decompose (Farkas)". `inner`
        // is dereferenced without a check, so it must point to a solver.
        if constexpr (std::is_same_v<T, Decompose>)
          return "Decompose (" + pr_infer_solver(*x.inner) + ")";
      },
      s.v);
}

}  // namespace cast
