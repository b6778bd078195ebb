// Relation templates: the shapes an unknown relation's body may take, the
// unknown coefficients they introduce, and the template objects that install
// a shape into a program's relation definitions.
//
// The module is called `template_` because `template` is a C++ keyword.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/cast/types.h"
#include "core/globals.h"

namespace template_ {

using cast::program;
using cast::pure_form;
using cast::rel_defn;
using cast::unk_coes_conj;
using cast::unk_coes_rel;
using globals::var;

// ---- template kinds ----------------------------------------------------------

// Constant kinds first, then the kinds with arguments, in this order.
enum class tk_tag : uint8_t {
  LinearT,
  EqArithT,
  EqPtrT,
  NePtrT,
  ConjT,
  EqArithConjT,
  EqPtrConjT,
  IncrT
};

// A template kind. `n` is the size of a conjunction kind, or the refinement
// count of IncrT; `inner` is the kind IncrT adds (always set for IncrT).
struct tk {
  tk_tag tag = tk_tag::LinearT;
  int64_t n = 0;
  std::shared_ptr<const tk> inner;
};

tk LinearT();
tk EqArithT();
tk EqPtrT();
tk NePtrT();
tk ConjT(int64_t n);
tk EqArithConjT(int64_t n);
tk EqPtrConjT(int64_t n);
tk IncrT(const tk& k, int64_t n);
bool eq_tk(const tk& a, const tk& b);

std::string pr_tk(const tk& k);
bool is_neq_ptr_tk(const tk& k);
bool is_eq_tk(const tk& k);
bool is_ptr_tk(const tk& k);
bool is_incr_tk(const tk& k);
bool is_conj_tk(const tk& k);
tk downgrade_tk(const tk& k);
tk mk_incr_tk(const tk& k);
int64_t get_incr_num_tk(const tk& k);

// ---- unknown coefficients ------------------------------------------------------

std::string pr_unk_coes_conj(const unk_coes_conj& c);
std::string pr_unk_coes_rel(const unk_coes_rel& u);
std::vector<std::vector<var>> get_unk_param_coes_conj(const unk_coes_rel& u);
std::vector<var> get_unk_param_coes(const unk_coes_rel& u);
std::vector<var> get_unk_base_coes(const unk_coes_rel& u);
std::vector<var> get_all_unk_coes(const unk_coes_rel& u);
std::optional<unk_coes_rel> get_unk_coes_rel_defn(const rel_defn& rd);
std::vector<unk_coes_rel> get_unk_coes_pf(const program& prog, const pure_form& pf);
// The last occurrence of each relation name kept, in the order of those.
std::vector<unk_coes_rel> dedup_unk_coes_rels(const std::vector<unk_coes_rel>& l);

// The placeholder put in place of an unknown relation before solving.
rel_defn mk_rdefn_dummy(const std::string& name, const std::vector<var>& params,
                        const globals::pos& p = globals::no_pos());

// ---- template objects ---------------------------------------------------------

// Hands out numbered names: prefix "_" 0, prefix "_" 1, ...
class counter {
 public:
  virtual ~counter() = default;
  virtual std::string get_name(const std::string& prefix);
  virtual int64_t inc_and_get();
  virtual void reset();

 private:
  int64_t cnt_ = -1;
};

// What a template object builds for one relation: its name, the unknown
// coefficients of each conjunct and the template formula.
struct templ_value {
  std::string name;
  std::vector<unk_coes_conj> conjs;
  pure_form form;
};

class templ_base {
 public:
  virtual ~templ_base() = default;
  virtual pure_form get_form(const templ_value& t) const = 0;
  virtual templ_value mk_templ(const rel_defn& rd) = 0;
  cast::pure_entail update_pure_entail(const program& prog, const cast::pure_entail& pent) const;
  virtual unk_coes_rel get_unk_coes(const templ_value& t) const = 0;
  // Relations named in `names` get a template body: template bodies always,
  // known bodies too when the kind is IncrT.
  program update_rel_defn(const tk& k, const program& prog, const std::vector<std::string>& names);
  cast::rel_body mk_rel_body(const rel_defn& rd);
};

class GenericTempl : public templ_base {
 public:
  pure_form get_form(const templ_value& t) const override;
  templ_value mk_templ(const rel_defn& rd) override;
  unk_coes_rel get_unk_coes(const templ_value& t) const override;
};

// Base of the conjunction classes: n conjuncts, built last to first.
class conj_templ_base : public templ_base {
 public:
  explicit conj_templ_base(int64_t n) : n_(n) {}
  pure_form get_form(const templ_value& t) const override;
  templ_value mk_templ(const rel_defn& rd) override;
  unk_coes_rel get_unk_coes(const templ_value& t) const override;
  void add_unk_coes(const unk_coes_conj& c);
  void reset_unk_coes();
  virtual pure_form mk_base_templ(int64_t i, const std::string& name,
                                  const std::vector<var>& params) = 0;

 protected:
  int64_t n_;
  std::vector<unk_coes_conj> unk_coes_;
};

class ConjTempl : public conj_templ_base {
 public:
  using conj_templ_base::conj_templ_base;
  pure_form mk_base_templ(int64_t i, const std::string& name,
                          const std::vector<var>& params) override;
};
class EqArithConjTempl : public conj_templ_base {
 public:
  using conj_templ_base::conj_templ_base;
  pure_form mk_base_templ(int64_t i, const std::string& name,
                          const std::vector<var>& params) override;
};
class EqPtrConjTempl : public conj_templ_base {
 public:
  using conj_templ_base::conj_templ_base;
  pure_form mk_base_templ(int64_t i, const std::string& name,
                          const std::vector<var>& params) override;
};

// Base of the one-conjunct classes.
class single_templ_base : public templ_base {
 public:
  pure_form get_form(const templ_value& t) const override;
  unk_coes_rel get_unk_coes(const templ_value& t) const override;
};
class LinearTempl : public single_templ_base {
 public:
  templ_value mk_templ(const rel_defn& rd) override;
};
class EqArithTempl : public single_templ_base {
 public:
  templ_value mk_templ(const rel_defn& rd) override;
};
class EqPtrTempl : public single_templ_base {
 public:
  templ_value mk_templ(const rel_defn& rd) override;
};
class NePtrTempl : public single_templ_base {
 public:
  templ_value mk_templ(const rel_defn& rd) override;
};

class IncrTempl : public templ_base {
 public:
  explicit IncrTempl(tk k) : k_(std::move(k)) {}
  pure_form get_form(const templ_value& t) const override;
  templ_value mk_templ(const rel_defn& rd) override;
  unk_coes_rel get_unk_coes(const templ_value& t) const override;

 private:
  tk k_;
};

// A fresh object of the class that serves the kind.
std::unique_ptr<templ_base> mk_templ_object(const tk& k);

}  // namespace template_
