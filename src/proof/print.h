// Printed forms of the proof model.
//
// Every printer returns text and prints nothing; the caller decides where it
// goes. The texts are read by users (the inference results of the driver),
// by the learning client and the XML writer, and by whoever debugs a search,
// so blanks and line breaks are part of each form. Two printers read the
// setting debug::debug_deep each time they run: the StarData printer and the
// goal block.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/cast/types.h"
#include "proof/types.h"

namespace proof {

// ---- enumerations ----------------------------------------------------------

std::string pr_heap_pos(heap_pos p);  // "HpHead", ...
std::string pr_mrule(meta_rule m);    // "MrStarData", ...
std::string pr_prio(priority p);      // "PrioHigh", ...

// ---- splits and unfolding cases -----------------------------------------------

std::string pr_hpf(const split_rest& hp);  // "<heap> & <pure>"
std::string pr_rest(const split_rest& hp);
std::string pr_vsplit(const view_split& vs);
std::string pr_vsplits(const std::vector<view_split>& vss);
std::string pr_dsplit(const data_split& ds);
std::string pr_dsplits(const std::vector<data_split>& dss);
std::string pr_unfold_case(const unfold_case& uc);
std::string pr_unfold_cases(const std::vector<unfold_case>& ucs);

// ---- hypotheses, theorems and inferred assumptions ---------------------------------

std::string pr_hp(const hypothesis& hp);
std::string pr_hps(const std::vector<hypothesis>& hps);
std::string pr_th(const theorem& th);
std::string pr_ths(const std::vector<theorem>& ths);
std::string pr_ias(const infer_assumption& ia);
// The goal block and proof-tree statuses pass the bullet "     #".
std::string pr_iass(const std::vector<infer_assumption>& ias, const std::string& bullet = "  # ");

// ---- rule applications ---------------------------------------------------------

std::string pr_rsd(const rule_star_data& r);
std::string pr_rsv(const rule_star_view& r);
std::string pr_rvl(const rule_view_left& r);
std::string pr_rvr(const rule_view_right& r);
std::string pr_rid(const rule_induction& r);
std::string pr_rhp(const rule_hypothesis& r);
std::string pr_rth(const rule_theorem& r);
std::string pr_rem(const rule_excl_mid& r);
std::string pr_rpe(const rule_pure_entail& r);
std::string pr_reql(const rule_equal_left& r);
std::string pr_rexl(const rule_exists_left& r);
std::string pr_rexr(const rule_exists_right& r);
std::string pr_reml(const rule_emp_left& r);
std::string pr_remr(const rule_emp_right& r);
std::string pr_rdl(const rule_drop_left& r);
std::string pr_rdr(const rule_drop_right& r);
std::string pr_rgl(const rule_gen_left& r);
std::string pr_rur(const rule_unfold_relation& r);
std::string pr_rfl(const rule_false_left& r);
std::string pr_rir(const rule_infer_relation& r);
std::string pr_rie(const rule_infer_entail& r);
// The seed rules: Hypo records first, then ViewRight, then Theorem.
std::string pr_ems(const excl_mid_seed& s);
std::string pr_rule(const rule& r);
std::string pr_rules(const std::vector<rule>& rs);
std::string pr_ruless(const std::vector<std::vector<rule>>& rss);

// ---- goals and traces --------------------------------------------------------------

std::string pr_gc(const goal& g);    // "<lhs> |- <rhs>"
std::string pr_gent(const goal& g);  // "<lhs> +++ <consumed> |- <rhs>"
std::string print_trace_item(const trace_item& ti);
std::string pr_tri(const trace_item& ti);
// The goal block: "GOAL: { \n  - Entail (id): ...  - Trace: [...]}".
std::string print_goal(const goal& g);
std::string pr_g(const goal& g);
std::string pr_gs(const std::vector<goal>& gs);

// ---- derivations ----------------------------------------------------------------------

std::string prid_derivation(const derivation& d);
std::string prid_derivations(const std::vector<derivation>& ds);
std::string pr_rule_drvs(const std::vector<derivation>& ds);
std::string pr_rule_drvss(const std::vector<std::vector<derivation>>& dss);

// ---- proof trees --------------------------------------------------------------------------

std::string pr_ptree_status(const ptree_status& st);
std::string pr_ptree(const proof_tree& pt);  // the status only
std::string pr_ptree_detail(const proof_tree& pt);
std::string pr_st(const proof_tree& pt);  // one sub-tree line

// ---- inference states and results -------------------------------------------------------

std::string pr_infer_state(const infer_state& st);
std::string pr_infer_entail(const infer_entail& ie);
std::string pr_infer_entails(const std::vector<infer_entail>& ies);  // "[ ]" when empty
std::string pr_infer_rdefn(const infer_rdefn& ir);
std::string pr_infer_rdefns(const std::vector<infer_rdefn>& irs);  // "[ ]" when empty
std::string pr_verify_ifent(const verify_ifent& vi);

}  // namespace proof
