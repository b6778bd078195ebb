// The default printers of the core language (every flag off) and the list
// printers built on them: what the rest of the system prints with. Also the
// two statistics cells of the conjunction and disjunction builders.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/cast/printers.h"
#include "core/cast/types.h"

namespace cast {

// ---- statistics cells ----------------------------------------------------------

// Seconds. Nothing adds to them; the driver zeroes them before each command
// and prints them with its statistics, so they always read 0.
extern double time_mk_pconj;
extern double time_mk_pdisj;

// Zeroes the cells; `append_stats` adds their lines of the "-dd" statistics.
void reset_stats();
void append_stats(std::vector<std::string>& lines);

// Raises ERdefnss carrying its argument (nothing raises or handles it).
[[noreturn]] void raise_rdefnss(std::vector<std::vector<rel_defn>> rdefnss);

// ---- default printers ------------------------------------------------------------

std::string pr_v(const var& v);
std::string pr_lt(const lterm& lt);
std::string pr_e(const exp& e);
std::string pr_rf(const rform& rf);
std::string pr_pf(const pure_form& pf);
std::string pr_df(const data_form& df);
std::string pr_vf(const view_form& vf);
std::string pr_ha(const heap_atom& ha);
std::string pr_hf(const heap_form& hf);
std::string pr_f(const formula& f);
std::string pr_ent(const entailment& ent);
std::string pr_ent_lrhs(const formula& lhs, const formula& rhs);
std::string pr_ent_pair_lrhs(const std::pair<formula, formula>& lr);
std::string pr_pent(const pure_entail& pent);
std::string pr_lm(const lemma& lm);
std::string pr_lmt(const lemma_template& lmt);
std::string pr_rdefn(const rel_defn& rd);
std::string pr_vdefn(const view_defn& vd);
std::string pr_prog(const program& prog);
std::string pr_sst(const subst& sst);
std::string pr_sstss(const std::vector<subst>& ssts);

// ---- list printers -----------------------------------------------------------------

std::string pr_vs(const std::vector<var>& vs);                                // [x, y]
std::string pr_vss(const std::vector<std::vector<var>>& vss);                 // items "  +++\n"
std::string pr_funcs(const std::vector<func>& fs);                            // [max, abs]
std::string pr_pfs(const std::vector<pure_form>& pfs);                        // [..]
std::string pr_rfs(const std::vector<rform>& rfs);                            // no brackets
std::string pr_hfs(const std::vector<heap_form>& hfs);                        // [..]
std::string pr_has(const std::vector<heap_atom>& has);                        // [..]
std::string pr_dfs(const std::vector<data_form>& dfs);                        // no brackets
std::string pr_vfs(const std::vector<view_form>& vfs);                        // no brackets
std::string pr_fs(const std::vector<formula>& fs);                            // items "  #"
std::string pr_ents(const std::vector<entailment>& ents);                     // items "  #"
std::string pr_pents(const std::vector<pure_entail>& pents);                  // items "  #"
std::string pr_lms(const std::vector<lemma>& lms);                            // items "  -"
std::string pr_lmts(const std::vector<lemma_template>& lmts);                 // items "  -"
std::string pr_lmtss(const std::vector<std::vector<lemma_template>>& lmtss);  // items "  #"
std::string pr_rdefns(const std::vector<rel_defn>& rds);                      // items "  #"
std::string pr_rdefns_inline(const std::vector<rel_defn>& rds);               // joined "; "
std::string pr_rdefnss(const std::vector<std::vector<rel_defn>>& rdss);       // items "  +++"
std::string pr_vdefns(const std::vector<view_defn>& vds);                     // items "  #"
std::string pr_vdcs(const std::vector<view_defn_case>& vdcs);                 // items "  #"
std::string pr_pdefns(const std::vector<pred_defn>& pds);                     // items "  #"
std::string pr_model(const std::vector<std::pair<var, exp>>& model);          // (x, 3), (y, z+1)

}  // namespace cast
