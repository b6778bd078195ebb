/*
 * Turns the proof model into text: enumeration names, heap splits and unfolding cases, hypotheses
 * and theorems, each kind of rule application, goals with their traces, derivations, proof trees
 * and inference results. The printers build on each other. pr_rule dispatches over the rule
 * variant to one printer per rule record, and the goal, trace, derivation and proof-tree printers
 * place its text next to the "lhs |- rhs" form of pr_gc. Lists go through the lib list helpers,
 * which take the separator, brackets and bullet at each call, so every call site fixes its own
 * layout.
 */
#include "proof/print.h"

#include <algorithm>
#include <variant>

#include "core/cast/builders.h"
#include "core/cast/defaults.h"
#include "core/cast/printers.h"
#include "core/debug.h"
#include "core/globals.h"
#include "core/lib.h"
#include "core/visit.h"
#include "proof/query_rules.h"

namespace proof {

namespace {

using lib::pr_bool;
using lib::pr_int;

// Shared by hypotheses, theorems, inferred assumptions, goals and pure entailments, so every
// entailment shows its two sides joined by " |- ".
std::string pr_entail_sides(const formula& lhs, const formula& rhs) {
  return cast::pr_f(lhs) + " |- " + cast::pr_f(rhs);
}

// Items with the given bullet, no brackets.
template <class P, class L>
std::string items(P&& pr, const L& l, std::string_view bullet) {
  // Forwards only the bullet to lib::pr_items, leaving every other layout option at its default.
  return lib::pr_items(pr, l, {.bullet = bullet});
}

std::string pr_case_ids(const std::vector<unfold_case>& cases) {
  // Case ids are joined by "," with no blank, e.g. cases 1 and 3 give "1,3" between the helper's
  // brackets; VIEW-LEFT and INDUCTION print them after "@C:".
  return lib::pr_list([](const unfold_case& c) { return pr_int(c.case_id); }, cases, {.sep = ","});
}

}  // namespace

// ---- enumerations ----------------------------------------------------------

std::string pr_heap_pos(heap_pos p) {
  // Each enumerator prints as its own name; the code after the switch only runs for a value that
  // matches no case.
  switch (p) {
    case heap_pos::HpHead:
      return "HpHead";
    case heap_pos::HpTail:
      return "HpTail";
    case heap_pos::HpHdtl:
      return "HpHdtl";
    case heap_pos::HpUnkn:
      return "HpUnkn";
  }
  // A value outside the enumeration, e.g. one cast from an integer, prints as "HpUnkn" instead of
  // producing no text.
  return "HpUnkn";
}

std::string pr_mrule(meta_rule m) {
  switch (m) {
    case meta_rule::MrStarData:
      return "MrStarData";
    case meta_rule::MrStarView:
      return "MrStarView";
    case meta_rule::MrViewLeft:
      return "MrViewLeft";
    case meta_rule::MrViewRight:
      return "MrViewRight";
    case meta_rule::MrInduction:
      return "MrInduction";
    case meta_rule::MrHypothesis:
      return "MrHypothesis";
    case meta_rule::MrTheorem:
      return "MrTheorem";
    case meta_rule::MrExclMid:
      return "MrExclMid";
    case meta_rule::MrGenLeft:
      return "MrGenLeft";
    case meta_rule::MrNormalize:
      return "MrNormalize";
    case meta_rule::MrAxiom:
      return "MrAxiom";
    case meta_rule::MrUnknown:
      return "MrUnknown";
  }
  // Any value that matches no case prints as "MrUnknown".
  return "MrUnknown";
}

std::string pr_prio(priority p) {
  switch (p) {
    case priority::PrioHigh:
      return "PrioHigh";
    case priority::PrioLow:
      return "PrioLow";
    case priority::PrioEqual:
      return "PrioEqual";
  }
  // Any value that matches no case prints as "PrioEqual".
  return "PrioEqual";
}

// ---- splits and unfolding cases -----------------------------------------------

std::string pr_hpf(const split_rest& hp) {
  // The heap part is printed first and the pure part second, joined by " & ", e.g. "<heap> &
  // <pure>".
  return cast::pr_hf(hp.heap()) + " & " + cast::pr_pf(hp.pure());
}

// Prints exactly the same text as pr_hpf.
std::string pr_rest(const split_rest& hp) {
  return pr_hpf(hp);
}

std::string pr_vsplit(const view_split& vs) {
  // Three fields, each separated by " ++ ": the view atom, the remaining heap and pure part, then
  // the bound variables as a list.
  return cast::pr_vf(vs.view_atom) + " ++ " + pr_hpf(vs.rest) + " ++ " +
         lib::pr_list([](const qvar& q) { return cast::pr_qvar(q); }, vs.qvars);
}

std::string pr_vsplits(const std::vector<view_split>& vss) {
  return lib::pr_listln(pr_vsplit, vss);
}

std::string pr_dsplit(const data_split& ds) {
  // Printed as a pair: the data atom, then the remaining formula in pr_hpf form.
  return "(" + cast::pr_df(ds.data_atom) + ", " + pr_rest(ds.rest) + ")";
}

std::string pr_dsplits(const std::vector<data_split>& dss) {
  return lib::pr_listln(pr_dsplit, dss);
}

std::string pr_unfold_case(const unfold_case& uc) {
  // The "@C:" id printed here is the one that VIEW-LEFT, VIEW-RIGHT and INDUCTION show. That lets
  // a reader match a rule to the unfolding case it chose.
  return cast::pr_f(uc.unfolded) + " (@C: " + pr_int(uc.case_id) + ")";
}

std::string pr_unfold_cases(const std::vector<unfold_case>& ucs) {
  return lib::pr_listln(pr_unfold_case, ucs);
}

// ---- hypotheses, theorems and inferred assumptions ---------------------------------

std::string pr_hp(const hypothesis& hp) {
  return pr_entail_sides(hp.lhs, hp.rhs);
}

std::string pr_hps(const std::vector<hypothesis>& hps) {
  // The header " HYPOTHESES: " comes first, then one "  #" bullet per hypothesis.
  return " HYPOTHESES: " + items(pr_hp, hps, "  #");
}

std::string pr_th(const theorem& th) {
  return pr_entail_sides(th.lhs, th.rhs);
}

std::string pr_ths(const std::vector<theorem>& ths) {
  return " THEOREMS: " + items(pr_th, ths, "  #");
}

std::string pr_ias(const infer_assumption& ia) {
  return pr_entail_sides(ia.lhs, ia.rhs);
}

std::string pr_iass(const std::vector<infer_assumption>& ias, const std::string& bullet) {
  return items(pr_ias, ias, bullet);
}

// ---- rule applications ---------------------------------------------------------

std::string pr_rsd(const rule_star_data& r) {
  std::string s = "STAR-DATA {" + cast::pr_df(r.lhs_data) + ", " + cast::pr_df(r.rhs_data);
  // The two rests are long, so they appear only when deep debugging is set; the trivial flag is
  // printed in both modes.
  if (debug::debug_deep)
    s += " +++ lhs-rest: " + pr_hpf(r.lhs_rest) + ", rhs-rest: " + pr_hpf(r.rhs_rest);
  return s + ", trivial: " + pr_bool(r.trivial) + "}";
}

std::string pr_rsv(const rule_star_view& r) {
  return "STAR-VIEW {" + cast::pr_vf(r.lhs_view) + ", " + cast::pr_vf(r.rhs_view) +
         ", trivial: " + pr_bool(r.trivial) + "}";
}

std::string pr_rvl(const rule_view_left& r) {
  // VIEW-LEFT lists every case id. VIEW-RIGHT, below, prints the single case it keeps.
  return "VIEW-LEFT: {" + cast::pr_vf(r.view) + ", @C:" + pr_case_ids(r.cases) +
         ", trivial: " + pr_bool(r.trivial) + "}";
}

std::string pr_rvr(const rule_view_right& r) {
  return "VIEW-RIGHT: {" + cast::pr_vf(r.view) + ", @C:" + pr_int(r.case_.case_id) +
         ", trivial: " + pr_bool(r.trivial) + "}";
}

std::string pr_rid(const rule_induction& r) {
  return "INDUCTION: {" + cast::pr_vf(r.view) + ", @C:" + pr_case_ids(r.cases) + "}";
}

std::string pr_rhp(const rule_hypothesis& r) {
  // The substitutions are always printed, even when there are none.
  std::string s = "HYPOTHESIS: {" + pr_entail_sides(r.hypothesis.lhs, r.hypothesis.rhs) +
                  "  +++ ssts: " + cast::pr_substs(r.ssts);
  // The inferred-assumption part is left out when the rule carries none.
  if (!r.iassums.empty()) s += "  +++ iassums: " + pr_iass(r.iassums);
  return s + "}";
}

std::string pr_rth(const rule_theorem& r) {
  return "THEOREM: {" + pr_entail_sides(r.theorem.lhs, r.theorem.rhs) +
         "  +++ left: " + pr_bool(r.left) + "  +++ ssts: " + cast::pr_substs(r.ssts) + "}";
}

std::string pr_rem(const rule_excl_mid& r) {
  // With exactly one case only its condition is printed. Otherwise the seed condition and the seed
  // rules are shown, and lowercase applies to the whole seed text, formulas included.
  if (r.cases.size() == 1) return "EXCL-MID: {Cond: " + cast::pr_pf(r.cases.front().cond) + "}";
  return "EXCL-MID: {Seed cond: " + cast::pr_pf(r.cond) +
         " +++ Seed rules: " + lib::lowercase(pr_ems(r.seed)) + "}";
}

// The record holds the two pure parts; they print as the formulas they stand
// for (an empty heap and the pure part).
std::string pr_rpe(const rule_pure_entail& r) {
  // The status text comes from globals::pr_mvl.
  return "PURE-ENTAIL: {Entail: " + pr_entail_sides(cast::mk_fpure(r.lhs), cast::mk_fpure(r.rhs)) +
         ". Status: " + globals::pr_mvl(r.status) + "}";
}

std::string pr_reql(const rule_equal_left& r) {
  return "EQUAL-LEFT: {LHS: " + cast::pr_f(r.lhs) + "}";
}

std::string pr_rexl(const rule_exists_left& r) {
  return "EXIST-LEFT: {LHS: " + cast::pr_f(r.lhs) + "}";
}

std::string pr_rexr(const rule_exists_right& r) {
  return "EXIST-RIGHT: {RHS: " + cast::pr_f(r.rhs) + "}";
}

std::string pr_reml(const rule_emp_left& r) {
  return "EMP-LEFT: {LHS: " + cast::pr_f(r.lhs) + "}";
}

std::string pr_remr(const rule_emp_right& r) {
  return "EMP-RIGHT: {RHS: " + cast::pr_f(r.rhs) + "}";
}

std::string pr_rdl(const rule_drop_left& r) {
  return "DROP-LEFT: {" + cast::pr_pf(r.dropped) + "}";
}

std::string pr_rdr(const rule_drop_right& r) {
  return "DROP-RIGHT: {" + cast::pr_pf(r.dropped) + "}";
}

std::string pr_rgl(const rule_gen_left& r) {
  std::string s =
      "GEN-LEFT: {" + cast::pr_f(r.lhs) + (r.weaken_pure ? "; WeakenPure" : "; UninstHeap");
  // The backjump target and the hypothesis id are optional. Each is added only when set, and its
  // value is printed in parentheses.
  if (r.backjump) s += "; Backjump to (" + pr_int(*r.backjump) + ")";
  if (r.based_hypo) s += "; Based hypo: (" + pr_int(*r.based_hypo) + ")";
  return s + "}";
}

std::string pr_rur(const rule_unfold_relation& r) {
  // The left relation forms come first and the right ones follow in one list, so the printed text
  // does not mark where one side ends.
  std::vector<cast::rform> all = r.lhs_rforms;
  all.insert(all.end(), r.rhs_rforms.begin(), r.rhs_rforms.end());
  return "UNFOLD-RELATION: {" +
         lib::pr_list([](const cast::rform& rf) { return cast::pr_rf(rf); }, all) + "}";
}

std::string pr_rfl(const rule_false_left& r) {
  return "FALSE-LEFT: {LHS: " + cast::pr_f(r.lhs) + "}";
}

std::string pr_rir(const rule_infer_relation& r) {
  return "INFER-RELATION: {ASSUMPTION: " + pr_ias(r.assumption) + "}";
}

std::string pr_rie(const rule_infer_entail& r) {
  // The goal origin is printed in "lhs |- rhs" form, followed by the relation definitions and the
  // inferred entailment.
  return "INFER-ENTAIL: {GOAL ORIGIN: " + pr_gc(r.goal_origin) +
         "; RELATIONS: " + cast::pr_rdefns(r.relations) +
         "; ENTAIL INFERRED: " + cast::pr_ent(r.entail_inferred) + "}";
}

std::string pr_ems(const excl_mid_seed& s) {
  std::vector<std::string> texts;
  // The seed rules reuse the printers of their own rule kinds, so a seed looks like the rule it
  // would become; pr_rem is what calls this.
  for (const auto& h : s.hypo_seeds) texts.push_back(pr_rhp(h));
  for (const auto& v : s.view_right_seeds) texts.push_back(pr_rvr(v));
  for (const auto& t : s.theorem_seeds) texts.push_back(pr_rth(t));
  return lib::join_list(texts, {.sep = ", "});
}

std::string pr_rule(const rule& r) {
  return std::visit(
      [](const auto& x) -> std::string {
        using T = std::decay_t<decltype(x)>;
        // Every alternative of the rule variant is matched by exact type after its cv and
        // reference qualifiers are removed.
        if constexpr (std::is_same_v<T, rule_star_data>)
          return pr_rsd(x);
        else if constexpr (std::is_same_v<T, rule_star_view>)
          return pr_rsv(x);
        else if constexpr (std::is_same_v<T, rule_view_left>)
          return pr_rvl(x);
        else if constexpr (std::is_same_v<T, rule_view_right>)
          return pr_rvr(x);
        else if constexpr (std::is_same_v<T, rule_induction>)
          return pr_rid(x);
        else if constexpr (std::is_same_v<T, rule_hypothesis>)
          return pr_rhp(x);
        else if constexpr (std::is_same_v<T, rule_theorem>)
          return pr_rth(x);
        else if constexpr (std::is_same_v<T, rule_excl_mid>)
          return pr_rem(x);
        else if constexpr (std::is_same_v<T, rule_pure_entail>)
          return pr_rpe(x);
        else if constexpr (std::is_same_v<T, rule_equal_left>)
          return pr_reql(x);
        else if constexpr (std::is_same_v<T, rule_exists_left>)
          return pr_rexl(x);
        else if constexpr (std::is_same_v<T, rule_exists_right>)
          return pr_rexr(x);
        else if constexpr (std::is_same_v<T, rule_emp_left>)
          return pr_reml(x);
        else if constexpr (std::is_same_v<T, rule_emp_right>)
          return pr_remr(x);
        else if constexpr (std::is_same_v<T, rule_drop_left>)
          return pr_rdl(x);
        else if constexpr (std::is_same_v<T, rule_drop_right>)
          return pr_rdr(x);
        else if constexpr (std::is_same_v<T, rule_gen_left>)
          return pr_rgl(x);
        else if constexpr (std::is_same_v<T, rule_unfold_relation>)
          return pr_rur(x);
        else if constexpr (std::is_same_v<T, rule_false_left>)
          return pr_rfl(x);
        else if constexpr (std::is_same_v<T, rule_infer_relation>)
          return pr_rir(x);
        else {
          // The last branch must be rule_infer_entail. If a new alternative is added to the
          // variant without its own branch above, compilation stops here.
          static_assert(lib::is_one_of<T, rule_infer_entail>);
          return pr_rie(x);
        }
      },
      r->v);
}

std::string pr_rules(const std::vector<rule>& rs) {
  return lib::pr_listln(pr_rule, rs);
}

std::string pr_ruless(const std::vector<std::vector<rule>>& rss) {
  return items(
      [](const std::vector<rule>& rs) {
        // Each inner list prints in brackets, one rule per line, with the extra "  " passed to the
        // list helper; the outer lists get "#" bullets.
        return lib::pr_list(pr_rule, rs, {.sep = "\n", .obr = "[", .cbr = "]", .extra = "  "});
      },
      rss, "#");
}

// ---- goals and traces --------------------------------------------------------------

std::string pr_gc(const goal& g) {
  return pr_entail_sides(g->lhs, g->rhs);
}

// Unlike pr_gc, this shows the heap atoms the goal has already consumed, between the left side and
// " |- ".
std::string pr_gent(const goal& g) {
  return cast::pr_f(g->lhs) + " +++ " + cast::pr_has(g->consumed_hatoms) + " |- " +
         cast::pr_f(g->rhs);
}

std::string print_trace_item(const trace_item& ti) {
  // "@S:" shows the item's total_size, and "@ENT:" shows the entailment the item records.
  return "(" + pr_rule(ti.rule) + ";  @S: " + pr_int(ti.total_size) +
         ";  @ENT: " + cast::pr_ent_lrhs(ti.lhs, ti.rhs) + ")";
}

std::string pr_tri(const trace_item& ti) {
  return print_trace_item(ti);
}

std::string print_goal(const goal& g) {
  std::string s = "GOAL: { \n";
  s += "  - Entail (" + pr_int(g->id) + "): " + pr_gc(g) + "\n";
  // The Consumed line appears only when at least one heap atom has been consumed.
  if (!g->consumed_hatoms.empty()) s += "  - Consumed: " + cast::pr_has(g->consumed_hatoms) + "\n";
  // Infer contexts are shown only for goals in infer mode. An empty list prints "[]", while a
  // non-empty one ends in two line breaks, its own and the one added after it.
  if (is_pmode_infer(g)) {
    std::string ctx =
        g->infer_assumptions.empty() ? "[]" : pr_iass(g->infer_assumptions, "     #") + "\n";
    s += "  - Infer contexts: " + ctx + "\n";
  }
  // Deep debugging adds the unproved right-side pure formulas and the goal's hypotheses.
  if (debug::debug_deep) {
    s += "  - Unproved RHS: " + cast::pr_pfs(g->unproved_rhs) + "\n";
    s += "  - Hypos: " + pr_hps(g->hypotheses) + "\n";
  }
  // The goal keeps its trace newest first; printed oldest first, so each
  // arrow leads to the rule applied next.
  s += "  - Trace: " + lib::pr_list(print_trace_item, g->trace.oldest_first(),
                                    {.sep = "\n       ==> ", .obr = "[", .cbr = "]"});
  return s + "}";
}

std::string pr_g(const goal& g) {
  return print_goal(g);
}

std::string pr_gs(const std::vector<goal>& gs) {
  return lib::pr_listln(pr_g, gs);
}

// ---- derivations ----------------------------------------------------------------------

std::string prid_derivation(const derivation& d) {
  // The rule text is built once before the visit and is shared by all three outcome branches.
  std::string rule_text = pr_rule(d.rule);
  return std::visit(
      [&](const auto& k) -> std::string {
        using T = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<T, DrvStatus>) {
          return "Sub-Goals Atom: {\n  + State: " + globals::pr_mvl(k.status) +
                 "\n  + Rule: " + rule_text + "}";
        } else if constexpr (std::is_same_v<T, DrvGoals>) {
          std::string entails;
          // The layout depends on the number of sub-goals. None prints "No entailments", one is
          // printed inline, and two or more each start a new line with "     # ".
          if (k.goals.empty()) {
            entails = "No entailments";
          } else if (k.goals.size() == 1) {
            entails = pr_gc(k.goals.front());
          } else {
            for (const auto& g : k.goals) entails += "\n     # " + pr_gc(g);
          }
          return "Sub-Goals Inter: {\n  + Entails: " + entails + "\n  + Rule: " + rule_text + "}";
        } else {
          // The remaining outcome must be a backjump; a new derivation kind added without a branch
          // stops compilation here.
          static_assert(lib::is_one_of<T, DrvBackjump>);
          return "Backjump to entailment (" + pr_int(k.target) + "): {\n  + Rule: " + rule_text +
                 "}";
        }
      },
      d.kind);
}

std::string prid_derivations(const std::vector<derivation>& ds) {
  // Two or more derivations form a bullet list with " -". Zero or one is printed inline in
  // brackets, e.g. one derivation gives "[<text>]".
  if (ds.size() >= 2)
    return lib::pr_items(prid_derivation, ds, {.bullet = " -", .obr = "[", .cbr = "]"});
  return lib::pr_list(prid_derivation, ds, {.sep = ", ", .obr = "[", .cbr = "]"});
}

std::string pr_rule_drvs(const std::vector<derivation>& ds) {
  // Only the rule of each derivation is printed; its outcome (status, sub-goals or backjump) is
  // left out.
  return lib::pr_listln([](const derivation& d) { return pr_rule(d.rule); }, ds);
}

std::string pr_rule_drvss(const std::vector<std::vector<derivation>>& dss) {
  return items(
      [](const std::vector<derivation>& ds) {
        // Laid out like pr_ruless: each inner list in brackets, one rule per line, with "#"
        // bullets outside.
        return lib::pr_list([](const derivation& d) { return pr_rule(d.rule); }, ds,
                            {.sep = "\n", .obr = "[", .cbr = "]", .extra = "  "});
      },
      dss, "#");
}

// ---- proof trees --------------------------------------------------------------------------

std::string pr_ptree_status(const ptree_status& st) {
  return std::visit(
      [](const auto& x) -> std::string {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, PtValid>) {
          return "PtValid";
        } else if constexpr (std::is_same_v<T, PtInvalid>) {
          return "PtInvalid";
        } else if constexpr (std::is_same_v<T, PtUnknown>) {
          return "PtUnknown";
        } else {
          static_assert(lib::is_one_of<T, PtInfer>);
          // Only the core assumptions are printed, with the goal block's bullet "     #".
          std::string s = pr_iass(x.core->core_assumptions, "     #");
          // When the text contains a '#', e.g. from a bullet, the assumptions start on a new line;
          // otherwise they stay on the status line.
          if (s.find('#') != std::string::npos) return "PtInfer, with assumptions: \n" + s;
          return "PtInfer, with assumptions: " + s;
        }
      },
      st);
}

namespace {
const ptree_status& status_of(const proof_tree& pt) {
  // The generic lambda needs every proof-tree alternative to have a status field; goal_of below
  // needs a goal field in the same way.
  return std::visit([](const auto& n) -> const ptree_status& { return n.status; }, pt->v);
}
const goal& goal_of(const proof_tree& pt) {
  return std::visit([](const auto& n) -> const goal& { return n.goal; }, pt->v);
}
}  // namespace

std::string pr_ptree(const proof_tree& pt) {
  return pr_ptree_status(status_of(pt));
}

std::string pr_st(const proof_tree& pt) {
  // The overload set must cover every proof-tree alternative. A derive node also shows the rule it
  // applied, while a search node shows only its goal.
  return std::visit(
      lib::overloaded{
          [](const PtDerive& d) { return "[Derived " + pr_rule(d.rule) + "]: " + pr_gent(d.goal); },
          [](const PtSearch& s) { return "[Search]: " + pr_gent(s.goal); }},
      pt->v);
}

std::string pr_ptree_detail(const proof_tree& pt) {
  // The node kind picks the header and decides whether the sub-tree list starts on a new line.
  // Derive nodes start it on a new line, search nodes keep it on the Sub-trees line.
  const bool derive = std::holds_alternative<PtDerive>(pt->v);
  const auto& subs = std::visit(
      [](const auto& n) -> const std::vector<proof_tree>& { return n.sub_trees; }, pt->v);
  return std::string(derive ? "Proof Tree Derive: \n" : "Proof Tree Search: \n") +
         "  Goal: " + pr_gent(goal_of(pt)) + "\n" + "  Status: " + pr_ptree_status(status_of(pt)) +
         "\n" + (derive ? "  Sub-trees: \n" : "  Sub-trees: ") + items(pr_st, subs, "     #");
}

// ---- inference states and results -------------------------------------------------------

std::string pr_infer_state(const infer_state& st) {
  // The constraint kind and proof mode are printed by the globals printers, and the two variable
  // sets by cast::pr_vs.
  return "Mode: " + globals::pr_proof_mode(st.mode) +
         "; Constr: " + globals::pr_constr(st.constr_kind) + "; Lvars: " + cast::pr_vs(st.lvars) +
         "; Rvars: " + cast::pr_vs(st.rvars);
}

std::string pr_infer_entail(const infer_entail& ie) {
  // The proof tree is optional; lib::pr_opt prints it through pr_ptree, which prints only the
  // tree's status.
  return "Infer entailment result: \n  + Goal origin: " + pr_gc(ie.goal_origin) +
         "\n  + Proof tree: " + lib::pr_opt(pr_ptree, ie.proof_tree) +
         "\n  + Is good lemma tree: " + pr_bool(ie.good_lemma_tree) +
         "\n  + Relations: " + cast::pr_rdefns(ie.relations) +
         "\n  + Entailment inferred: " + cast::pr_ent(ie.entail_inferred);
}

std::string pr_infer_entails(const std::vector<infer_entail>& ies) {
  return items(pr_infer_entail, ies, "  @@");
}

std::string pr_infer_rdefn(const infer_rdefn& ir) {
  // The two lines use different indents: "  #" for the definitions and "   #" for the solver.
  return "  # Rdefns: " + cast::pr_rdefns_inline(ir.rdefns) +
         "\n   # Solver: " + cast::pr_infer_solver(ir.solver);
}

std::string pr_infer_rdefns(const std::vector<infer_rdefn>& irs) {
  return items(pr_infer_rdefn, irs, "  +++\n");
}

std::string pr_verify_ifent(const verify_ifent& vi) {
  // The inferred entailments are followed by the continue flag and the message text, which is
  // printed as it is.
  return "  # Infer entails: " + pr_infer_entails(vi.ifents) +
         "\n   # Continue: " + pr_bool(vi.continue_flag) + "\n   # Msg: " + vi.msg;
}

}  // namespace proof
