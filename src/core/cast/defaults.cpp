/*
 * Default printers and list printers for the core language. Each single-value printer either
 * delegates to a named pr_* function or calls default_text with a local scratch string. The list
 * printers wrap lib::pr_list, lib::pr_list_sbrace and lib::pr_items, each with a fixed separator
 * or bullet. The file also holds two timing cells with their reset and report functions, and
 * raise_rdefnss, which throws ERdefnss.
 */
#include "core/cast/defaults.h"

#include "core/lib.h"

namespace cast {

// Globals with static storage, so they start at 0.0 before reset_stats is ever called.
double time_mk_pconj = 0.0;
double time_mk_pdisj = 0.0;

void reset_stats() {
  time_mk_pconj = 0.0;
  time_mk_pdisj = 0.0;
}

void append_stats(std::vector<std::string>& lines) {
  // Appends to lines without clearing them; each value is formatted by lib::pr_float and followed
  // by " s".
  lines.push_back("   - Time mk_pconj: " + lib::pr_float(time_mk_pconj) + " s");
  lines.push_back("   - Time mk_pdisj: " + lib::pr_float(time_mk_pdisj) + " s");
}

void raise_rdefnss(std::vector<std::vector<rel_defn>> rdefnss) {
  // Takes the vector by value and moves it into the exception, so it is not copied a second time.
  throw ERdefnss{std::move(rdefnss)};
}

// ---- default printers ------------------------------------------------------------

std::string pr_v(const var& v) {
  return v.name;
}
std::string pr_lt(const lterm& lt) {
  return pr_lterm(lt);
}
std::string pr_e(const exp& e) {
  // The returned std::string is built from default_text's result while scratch is still in scope.
  std::string scratch;
  return default_text(e, scratch);
}
std::string pr_rf(const rform& rf) {
  return pr_rform(rf);
}
std::string pr_pf(const pure_form& pf) {
  std::string scratch;
  return default_text(pf, scratch);
}
std::string pr_df(const data_form& df) {
  std::string scratch;
  return default_text(df, scratch);
}
std::string pr_vf(const view_form& vf) {
  std::string scratch;
  return default_text(vf, scratch);
}
std::string pr_ha(const heap_atom& ha) {
  return pr_heap_atom(ha);
}
std::string pr_hf(const heap_form& hf) {
  std::string scratch;
  return default_text(hf, scratch);
}
std::string pr_f(const formula& f) {
  std::string scratch;
  return default_text(f, scratch);
}
std::string pr_ent(const entailment& ent) {
  return pr_entailment(ent);
}
std::string pr_ent_lrhs(const formula& lhs, const formula& rhs) {
  return pr_entailment_lrhs(lhs, rhs);
}
std::string pr_ent_pair_lrhs(const std::pair<formula, formula>& lr) {
  return pr_entailment_pair_lrhs(lr);
}
std::string pr_pent(const pure_entail& pent) {
  return pr_pure_entail(pent);
}
std::string pr_lm(const lemma& lm) {
  return pr_lemma(lm);
}
std::string pr_lmt(const lemma_template& lmt) {
  return pr_lemma_template(lmt);
}
std::string pr_rdefn(const rel_defn& rd) {
  return pr_rel_defn(rd);
}
std::string pr_vdefn(const view_defn& vd) {
  return pr_view_defn(vd);
}
std::string pr_prog(const program& prog) {
  return pr_program(prog);
}
std::string pr_sst(const subst& sst) {
  return pr_substs(sst);
}
std::string pr_sstss(const std::vector<subst>& ssts) {
  return pr_substss(ssts);
}

// ---- list printers -----------------------------------------------------------------

namespace {
// Wraps the printed items in square brackets, as in [x, y].
template <class P, class L>
std::string sbrace(P&& pr, const L& l) {
  return lib::pr_list_sbrace(pr, l);
}
template <class P, class L>
std::string joined(P&& pr, const L& l) {
  return lib::pr_list(pr, l);
}
template <class P, class L>
std::string items(std::string_view bullet, P&& pr, const L& l) {
  // The designated initializer sets only the bullet and leaves every other pr_items option at its
  // default.
  return lib::pr_items(pr, l, {.bullet = bullet});
}
// Named wrapper that lets pr_vdcs pass the case printer like the other printers.
std::string pr_vdc(const view_defn_case& vdc) {
  return pr_view_defn_case(vdc);
}
}  // namespace

std::string pr_vs(const std::vector<var>& vs) {
  return sbrace(pr_v, vs);
}
std::string pr_vss(const std::vector<std::vector<var>>& vss) {
  // This bullet contains a newline, unlike the "  #" and "  -" bullets below.
  return items("  +++\n", pr_vs, vss);
}
std::string pr_funcs(const std::vector<func>& fs) {
  return sbrace(pr_func, fs);
}
std::string pr_pfs(const std::vector<pure_form>& pfs) {
  return sbrace(pr_pf, pfs);
}
std::string pr_rfs(const std::vector<rform>& rfs) {
  return joined(pr_rf, rfs);
}
std::string pr_hfs(const std::vector<heap_form>& hfs) {
  return sbrace(pr_hf, hfs);
}
std::string pr_has(const std::vector<heap_atom>& has) {
  return sbrace(pr_ha, has);
}
std::string pr_dfs(const std::vector<data_form>& dfs) {
  return joined(pr_df, dfs);
}
std::string pr_vfs(const std::vector<view_form>& vfs) {
  return joined(pr_vf, vfs);
}
std::string pr_fs(const std::vector<formula>& fs) {
  return items("  #", pr_f, fs);
}
std::string pr_ents(const std::vector<entailment>& ents) {
  return items("  #", pr_ent, ents);
}
std::string pr_pents(const std::vector<pure_entail>& pents) {
  return items("  #", pr_pent, pents);
}
std::string pr_lms(const std::vector<lemma>& lms) {
  return items("  -", pr_lm, lms);
}
std::string pr_lmts(const std::vector<lemma_template>& lmts) {
  return items("  -", pr_lmt, lmts);
}
std::string pr_lmtss(const std::vector<std::vector<lemma_template>>& lmtss) {
  return items("  #", pr_lmts, lmtss);
}
std::string pr_rdefns(const std::vector<rel_defn>& rds) {
  return items("  #", pr_rdefn, rds);
}
std::string pr_rdefns_inline(const std::vector<rel_defn>& rds) {
  // Keeps all definitions on one line, separated by "; ".
  return lib::pr_list(pr_rdefn, rds, {.sep = "; "});
}
std::string pr_rdefnss(const std::vector<std::vector<rel_defn>>& rdss) {
  return items("  +++", pr_rdefns, rdss);
}
std::string pr_vdefns(const std::vector<view_defn>& vds) {
  return items("  #", pr_vdefn, vds);
}
std::string pr_vdcs(const std::vector<view_defn_case>& vdcs) {
  return items("  #", pr_vdc, vdcs);
}
std::string pr_pdefns(const std::vector<pred_defn>& pds) {
  return items("  #", pr_pred_defn, pds);
}
std::string pr_model(const std::vector<std::pair<var, exp>>& model) {
  // Each binding prints as a pair through lib::pr_pair with pr_v and pr_e, and the pairs are
  // joined without brackets.
  return joined([](const std::pair<var, exp>& p) { return lib::pr_pair(pr_v, pr_e, p); }, model);
}

}  // namespace cast
