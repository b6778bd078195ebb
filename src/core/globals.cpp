/*
 * Holds the shared helpers of the system. An intern table maps name texts to small numbers,
 * alongside printers for positions and enumerations, type predicates, error raisers, fresh-name
 * generation, and list-as-set operations on strings and integers. Fresh names come from counters
 * advanced by `next_name_number`, which skips the numbers the current `name_supply` lists as
 * stepped over. `name_supply_scope` swaps in another supply and, on exit, raises the outer one
 * past everything the inner drew. `name_reservation` collects the numeric suffixes of existing
 * names so later fresh names avoid them.
 */
#include "core/globals.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <deque>
#include <iostream>
#include <limits>
#include <memory>
#include <unordered_map>

#include "core/debug.h"
#include "core/globals_settings.h"

namespace globals {

namespace {

// The interned names in the order of their numbers, and the number of each.
// Built on first use and never destroyed: positions and types in static
// values may be read while the program ends.
struct name_table {
  // The empty text holds number 0 in both containers, so `names[i]` is always the text whose
  // number is i.
  std::deque<std::string> names{std::string()};
  std::unordered_map<std::string_view, uint32_t> ids{{std::string_view(names.front()), 0}};
};

name_table& interned() {
  static name_table* t = new name_table();
  return *t;
}

}  // namespace

// Empty text returns at once, keeping `id_` as the class initializes it. A known text reuses its
// number without copying.
iname::iname(std::string_view text) {
  if (text.empty()) return;
  name_table& t = interned();
  auto it = t.ids.find(text);
  if (it != t.ids.end()) {
    id_ = it->second;
    return;
  }
  // Checked before adding, since the next number is the current size and must fit in 32 bits.
  if (t.names.size() > std::numeric_limits<uint32_t>::max()) error("too many distinct names");
  id_ = static_cast<uint32_t>(t.names.size());
  // A deque never moves its elements, so the views that key the index stay valid.
  t.names.emplace_back(text);
  t.ids.emplace(std::string_view(t.names.back()), id_);
}

const std::string& iname::str() const {
  return interned().names[id_];
}

std::ostream& operator<<(std::ostream& os, iname n) {
  return os << n.str();
}

const pos& no_pos() {
  static const pos p{};
  return p;
}

std::string pr_lexpos(const lexpos& p) {
  return std::to_string(p.line_num) + ":" + std::to_string(p.char_offset - p.line_start);
}

std::string pr_pos(const pos& p) {
  return pr_lexpos(p.start) + "-" + pr_lexpos(p.end);
}

// ---- enumerations ------------------------------------------------------------

std::string pr_typ(const typ& t) {
  // `TData` prints its interned name and `TVar` its number, e.g. tvar 5 gives "TVar_5".
  switch (t.kind) {
    case typ_kind::Int:
      return "Int";
    case typ_kind::Bool:
      return "Bool";
    case typ_kind::TUnk:
      return "TUnk";
    case typ_kind::Void:
      return "Void";
    case typ_kind::Null:
      return "Null";
    case typ_kind::TData:
      return t.data_name.str();
    case typ_kind::TVar:
      return "TVar_" + std::to_string(t.tvar);
  }
  return "";
}

std::string pr_mvl(mvl m) {
  switch (m) {
    case mvl::MvlTrue:
      return "MvlTrue";
    case mvl::MvlFalse:
      return "MvlFalse";
    case mvl::MvlUnkn:
      return "MvlUnkn";
    case mvl::MvlInfer:
      return "MvlInfer";
  }
  return "";
}

std::string pr_proof_mode(proof_mode m) {
  switch (m) {
    case proof_mode::InferAll:
      return "InferAll";
    case proof_mode::InferBasic:
      return "InferBasic";
    case proof_mode::InferRhs:
      return "InferRhs";
    case proof_mode::InferLhs:
      return "InferLhs";
    case proof_mode::PrfVerifyIndtLemma:
      return "PrfVerifyIndtLemma";
    case proof_mode::ProveVerifyLemma:
      return "ProveVerifyLemma";
    case proof_mode::ProveEntail:
      return "ProveEntail";
    case proof_mode::ProveUnsat:
      return "ProveUnsat";
  }
  return "";
}

std::string pr_constr(constr_typ c) {
  switch (c) {
    case constr_typ::CstArith:
      return "CstArith";
    case constr_typ::CstPointer:
      return "CstPointer";
    case constr_typ::CstAll:
      return "CstAll";
    case constr_typ::CstAuto:
      return "CstAuto";
  }
  return "";
}

std::string pr_lemma_typ(lemma_typ l) {
  switch (l) {
    case lemma_typ::LemmaSplit:
      return "split";
    case lemma_typ::LemmaCombine:
      return "combine";
    case lemma_typ::LemmaConvert:
      return "convert";
  }
  return "";
}

std::string pr_infer_rels_typ(infer_rels_typ t) {
  return t == infer_rels_typ::InferRelsWeak ? "InferRelsWeak" : "InferRelsStrong";
}

std::string pr_sat_solver(sat_solver s) {
  return s == sat_solver::SatSolverAppox ? "SatSolverAppox" : "SatSolverInduction";
}

// Only true and false swap; unknown and infer stay as they are.
mvl neg_mvl(mvl m) {
  if (m == mvl::MvlTrue) return mvl::MvlFalse;
  if (m == mvl::MvlFalse) return mvl::MvlTrue;
  return m;
}

// ---- types -----------------------------------------------------------------------

bool eq_t(const typ& a, const typ& b) {
  // Kinds must agree first; only `TData` and `TVar` carry a further field to compare.
  if (a.kind != b.kind) return false;
  if (a.kind == typ_kind::TData) return a.data_name == b.data_name;
  if (a.kind == typ_kind::TVar) return a.tvar == b.tvar;
  return true;
}

bool is_int_typ(const typ& t) {
  return t.kind == typ_kind::Int;
}

bool is_ptr_typ(const typ& t) {
  return t.kind == typ_kind::TData || t.kind == typ_kind::Null;
}

bool mem_ts(const typ& t, const std::vector<typ>& l) {
  for (const auto& u : l)
    if (eq_t(t, u)) return true;
  return false;
}

std::vector<typ> dedup_ts(const std::vector<typ>& l) {
  return dedup_gen(eq_t, l);
}

bool check_typ_constr(constr_typ c, const typ& t) {
  switch (c) {
    case constr_typ::CstArith:
      return is_int_typ(t);
    case constr_typ::CstPointer:
      return is_ptr_typ(t);
    case constr_typ::CstAll:
      return true;
    // `CstAuto` admits no type here.
    case constr_typ::CstAuto:
      return false;
  }
  return false;
}

bool check_var_constr(constr_typ c, const var& v) {
  return check_typ_constr(c, v.type);
}

// {Int, Null} gives `CstAll`, {Int} gives `CstArith`, and {Bool, Void} or an empty list gives
// `CstAuto`.
constr_typ choose_infer_constr_typ(const std::vector<typ>& l) {
  bool has_int = false, has_ptr = false;
  for (const auto& t : l) {
    has_int = has_int || is_int_typ(t);
    has_ptr = has_ptr || is_ptr_typ(t);
  }
  if (has_int && has_ptr) return constr_typ::CstAll;
  if (has_int) return constr_typ::CstArith;
  if (has_ptr) return constr_typ::CstPointer;
  return constr_typ::CstAuto;
}

// The three Infer modes listed are strong; every other mode is weak.
infer_rels_typ get_infer_rels_type(proof_mode m) {
  switch (m) {
    case proof_mode::InferAll:
    case proof_mode::InferRhs:
    case proof_mode::InferLhs:
      return infer_rels_typ::InferRelsStrong;
    default:
      return infer_rels_typ::InferRelsWeak;
  }
}

// ---- errors ------------------------------------------------------------------------

void error(std::string_view msg) {
  // FatalError is no SystemError, so handlers of any failure let it reach `main`.
  throw FatalError(std::string(msg));
}

void fwarning(std::string_view msg) {
  throw Failure(std::string(msg));
}

// Without interactive mode this does nothing.
void iwarning(std::string_view msg) {
  if (interactive) {
    std::cout << "\n!!!!!!! << " << msg << '\n';
    std::cout.flush();
  }
}

// ---- fresh names ---------------------------------------------------------------------

namespace {
std::string pr_text(const std::string& s) {
  return s;
}
std::string pr_view(std::string_view s) {
  return std::string(s);
}

// Identifiers name no variable: they only count.
int64_t next_id(int64_t& counter) {
  // Tested before incrementing, since signed overflow would be undefined.
  if (counter == std::numeric_limits<int64_t>::max()) error("identifier counter exhausted");
  return ++counter;
}

// Adds the ascending numbers of `from` to the ascending `into`.
void merge_numbers(std::vector<int64_t>& into, const std::vector<int64_t>& from) {
  // Both lists must be ascending. `set_union` keeps one copy of a shared value: {2,5} with {3,5}
  // gives {2,3,5}.
  if (from.empty()) return;
  std::vector<int64_t> merged;
  merged.reserve(into.size() + from.size());
  std::set_union(into.begin(), into.end(), from.begin(), from.end(), std::back_inserter(merged));
  into = std::move(merged);
}
}  // namespace

void name_reservation::add(std::string_view name) {
  // "x_12" yields 12. A name with no numeric suffix yields -1. Numbers below `counting_range` only
  // raise the floor; larger ones are listed one by one.
  const int64_t n = extract_var_name_prefix_suffix(name).second;
  if (n < counting_range)
    floor_ = std::max(floor_, n);
  else
    add_large(n);
}

void name_reservation::add_large(int64_t n) {
  // Keeps `large_` ascending without duplicates, which `merge_numbers` and the binary search in
  // `steps_over` rely on.
  auto at = std::lower_bound(large_.begin(), large_.end(), n);
  if (at == large_.end() || *at != n) large_.insert(at, n);
}

namespace {
name_supply run_names;
name_supply* current_names = &run_names;
}  // namespace

name_supply& names() {
  return *current_names;
}

// Scopes must end in reverse order of creation, as automatic objects do, for `outer_` to be the
// supply that was current.
name_supply_scope::name_supply_scope(name_supply& own) : own_(own), outer_(current_names) {
  current_names = &own_;
}

name_supply_scope::~name_supply_scope() {
  // Merged before restoring, so the outer counters pass every number the inner supply handed out.
  outer_->keep_past(own_);
  current_names = outer_;
}

// The floor raises all three counters; large numbers go only to `stepped_over`.
void name_supply::reserve(const name_reservation& r) {
  reserve_vars(r);
  templates = std::max(templates, r.floor());
  lambdas = std::max(lambdas, r.floor());
}

void name_supply::reserve_vars(const name_reservation& r) {
  vars = std::max(vars, r.floor());
  merge_numbers(stepped_over, r.large());
}

void name_supply::keep_past(const name_supply& other) {
  vars = std::max(vars, other.vars);
  templates = std::max(templates, other.templates);
  lambdas = std::max(lambdas, other.lambdas);
  merge_numbers(stepped_over, other.stepped_over);
}

bool name_supply::steps_over(int64_t n) const {
  return !stepped_over.empty() && std::binary_search(stepped_over.begin(), stepped_over.end(), n);
}

void reserve_names(const name_reservation& r) {
  names().reserve(r);
  // These two counters live outside `name_supply`, so they are raised here directly.
  pred_rel_name_counter = std::max(pred_rel_name_counter, r.floor());
  lemma_name_counter = std::max(lemma_name_counter, r.floor());
}

int64_t next_name_number(int64_t& counter) {
  const name_supply& supply = names();
  // Always advances at least once. With counter 9 and `stepped_over` {10}, it returns 11 and
  // leaves the counter at 11.
  do {
    if (counter == std::numeric_limits<int64_t>::max()) error("fresh-name counter exhausted");
    ++counter;
  } while (supply.steps_over(counter));
  return counter;
}

std::pair<std::string, int64_t> extract_var_name_prefix_suffix(std::string_view name) {
  // Splits at the last underscore: "x_y_12" gives ("x_y", 12). "x" and "x_a" keep the whole name
  // with -1.
  size_t at = name.rfind('_');
  if (at == std::string_view::npos) return {std::string(name), -1};
  std::string_view suffix = name.substr(at + 1);
  // An integer literal: an optional sign and at least one digit.
  std::string_view digits = suffix;
  bool negative = false;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
    negative = digits[0] == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty()) return {std::string(name), -1};
  for (char c : digits)
    if (c < '0' || c > '9') return {std::string(name), -1};
  uint64_t magnitude = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
  (void)end;
  // A negative magnitude may reach 2^63, which is INT64_MIN; a positive one may reach only 2^63-1.
  const uint64_t limit = negative ? (uint64_t{1} << 63) : (uint64_t{1} << 63) - 1;
  if (ec != std::errc() || magnitude > limit) return {std::string(name), -1};
  // The negation is done in unsigned arithmetic, and the cast then gives the negative value
  // without signed overflow.
  int64_t value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
  return {std::string(name.substr(0, at)), value};
}

std::string fresh_var_suffix(int64_t& counter) {
  return std::to_string(next_name_number(counter));
}

// Any old suffix is replaced. With counter 7, "x_3" becomes "x_8" and "y" becomes "y_8".
std::string fresh_var_name_x(std::string_view name, int64_t& counter) {
  auto parts = extract_var_name_prefix_suffix(name);
  int64_t n = next_name_number(counter);
  return parts.first + "_" + std::to_string(n);
}

std::string fresh_var_name(std::string_view name, int64_t& counter) {
  // The name is printed only when the call is traced: no copy on the plain path.
  return debug::trace_1("fresh_var_name", pr_view, pr_text, name,
                        [&] { return fresh_var_name_x(name, counter); });
}

std::string fresh_var_new_name(int64_t& counter) {
  return "fv_" + std::to_string(next_name_number(counter));
}

std::string fresh_var_anonym_name(int64_t& counter) {
  return std::string(anonym_prefix) + "_" + std::to_string(next_name_number(counter));
}

var fresh_var(const var& v, int64_t& counter) {
  return {fresh_var_name(v.name, counter), v.type};
}

var fresh_var_of_type(const typ& t, int64_t& counter) {
  return {fresh_var_new_name(counter), t};
}

// Predicates and relations share one counter, so no number serves both a "pred_" and a "rel_"
// name.
std::string fresh_pred_name() {
  return "pred_" + std::to_string(next_name_number(pred_rel_name_counter));
}

std::string fresh_rel_name() {
  return "rel_" + std::to_string(next_name_number(pred_rel_name_counter));
}

std::string fresh_lemma_name(std::string_view prefix) {
  return std::string(prefix) + "_" + std::to_string(next_name_number(lemma_name_counter));
}

// Uses `next_id`, so these identifiers ignore the stepped-over numbers.
int64_t new_entail_id() {
  return next_id(entail_id_counter);
}

int64_t new_infer_assumption_id() {
  return next_id(infer_assumption_id_counter);
}

// ---- sets of strings and integers -------------------------------------------------

bool mem_ss(std::string_view s, const strings& l) {
  for (const auto& x : l)
    if (x == s) return true;
  return false;
}

int64_t count_ss(std::string_view s, const strings& l) {
  int64_t n = 0;
  for (const auto& x : l)
    if (x == s) ++n;
  return n;
}

bool subset_ss(const strings& a, const strings& b) {
  for (const auto& x : a)
    if (!mem_ss(x, b)) return false;
  return true;
}

// Keeps the order and duplicates of `a`.
strings intersect_ss(const strings& a, const strings& b) {
  strings r;
  for (const auto& x : a)
    if (mem_ss(x, b)) r.push_back(x);
  return r;
}

bool intersected_ss(const strings& a, const strings& b) {
  for (const auto& x : a)
    if (mem_ss(x, b)) return true;
  return false;
}

strings diff_ss(const strings& a, const strings& b) {
  strings r;
  for (const auto& x : a)
    if (!mem_ss(x, b)) r.push_back(x);
  return r;
}

// Ignores order and repetition: {"a","a"} equals {"a"}.
bool eq_ss(const strings& a, const strings& b) {
  return subset_ss(a, b) && subset_ss(b, a);
}

strings dedup_ss(const strings& l) {
  return dedup_gen([](const std::string& x, const std::string& y) { return x == y; }, l);
}

// Counts repetitions: {"a","a"} is not contained in {"a"}.
bool submset_ss(const strings& a, const strings& b) {
  for (const auto& x : a)
    if (count_ss(x, a) > count_ss(x, b)) return false;
  return true;
}

// Text of only whitespace counts as empty.
bool is_empty_s(std::string_view s) {
  return lib::trim(s).empty();
}

bool mem_ints(int64_t n, const ints& l) {
  for (int64_t x : l)
    if (x == n) return true;
  return false;
}

ints inter_ints(const ints& a, const ints& b) {
  ints r;
  for (int64_t x : a)
    if (mem_ints(x, b)) r.push_back(x);
  return r;
}

ints diff_ints(const ints& a, const ints& b) {
  ints r;
  for (int64_t x : a)
    if (!mem_ints(x, b)) r.push_back(x);
  return r;
}

// Like `eq_ss`, ignores order and repetition.
bool eq_ints(const ints& a, const ints& b) {
  return diff_ints(a, b).empty() && diff_ints(b, a).empty();
}

bool is_builtin_data(std::string_view name) {
  return name.starts_with(builtin_data_name);
}

bool has_newline(std::string_view s) {
  return s.find('\n') != std::string_view::npos;
}

}  // namespace globals
