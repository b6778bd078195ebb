// Process-wide vocabulary: types of variables, source positions, the shared
// enumerations, settings, fresh-name counters and the fatal-error reporter.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.h"
#include "core/lib_list.h"
#include "core/lib_print.h"

namespace globals {

// ---- interned names -------------------------------------------------------
// A name kept once for the whole run and referred to by a 32-bit number.
// Source positions and types are copied into every syntax node, and a large
// input has millions of nodes: holding the file name or the data-type name by
// value in each made the names most of the memory of the trees. Two interned
// names are equal exactly when their numbers are. Few distinct names are ever
// interned (files read, data types declared), so none is ever freed.
class iname {
 public:
  // The empty name.
  iname() = default;
  explicit iname(std::string_view text);

  const std::string& str() const;
  operator const std::string&() const { return str(); }
  bool empty() const { return id_ == 0; }
  uint32_t id() const { return id_; }

  friend bool operator==(iname a, iname b) { return a.id_ == b.id_; }
  friend bool operator==(iname a, std::string_view b) { return a.str() == b; }

 private:
  uint32_t id_ = 0;
};

std::ostream& operator<<(std::ostream& os, iname n);

// ---- types of variables -------------------------------------------------
// Constructor order is the order of comparison: constants first, then
// TData (a data structure by name) and TVar (a type variable of inference).
enum class typ_kind : uint8_t { Int, Bool, TUnk, Void, Null, TData, TVar };

struct typ {
  typ_kind kind = typ_kind::TUnk;
  iname data_name;   // TData only
  int64_t tvar = 0;  // TVar only
};

inline typ typ_int() {
  return {typ_kind::Int, {}, 0};
}
inline typ typ_bool() {
  return {typ_kind::Bool, {}, 0};
}
inline typ typ_unk() {
  return {typ_kind::TUnk, {}, 0};
}
inline typ typ_void() {
  return {typ_kind::Void, {}, 0};
}
inline typ typ_null() {
  return {typ_kind::Null, {}, 0};
}
inline typ typ_data(std::string_view name) {
  return {typ_kind::TData, iname(name), 0};
}
inline typ typ_tvar(int64_t n) {
  return {typ_kind::TVar, {}, n};
}

// A variable: its name and its type. Variables are equal by name alone
// (see cast::eq_var); the type travels along.
struct var {
  std::string name;
  typ type;
};

inline const typ& typ_of_var(const var& v) {
  return v.type;
}

// ---- source positions -----------------------------------------------------
// A position is copied into every syntax node, so it is kept small: the file
// name interned, and 32-bit numbers, which every source that can be read
// fits (parser::max_source_bytes is below 2^31; the lexer refuses a longer
// text).
struct lexpos {
  iname file;
  int32_t line_num = 0;
  int32_t line_start = 0;
  int32_t char_offset = 0;
  const std::string& file_name() const { return file.str(); }
};

inline lexpos mk_lexpos(std::string_view file, int32_t line_num, int32_t line_start,
                        int32_t char_offset) {
  return {iname(file), line_num, line_start, char_offset};
}

struct pos {
  lexpos start;
  lexpos end;
};

// The empty position: start and end at the same empty point.
const pos& no_pos();

// "line:column" with the column counted from 0 within the line.
std::string pr_lexpos(const lexpos& p);
// start "-" end, e.g. "3:4-3:17".
std::string pr_pos(const pos& p);

// ---- shared enumerations --------------------------------------------------
// Declared in their order of comparison.

enum class mvl : uint8_t { MvlTrue, MvlFalse, MvlUnkn, MvlInfer };

// The first four are the inference modes, the next two the lemma-verification
// modes, the last two the proving modes.
enum class proof_mode : uint8_t {
  InferAll,
  InferBasic,
  InferRhs,
  InferLhs,
  PrfVerifyIndtLemma,
  ProveVerifyLemma,
  ProveEntail,
  ProveUnsat
};

enum class constr_typ : uint8_t { CstArith, CstPointer, CstAll, CstAuto };

enum class lemma_typ : uint8_t { LemmaSplit, LemmaCombine, LemmaConvert };

enum class infer_rels_typ : uint8_t { InferRelsWeak, InferRelsStrong };

enum class sat_solver : uint8_t { SatSolverAppox, SatSolverInduction };

std::string pr_typ(const typ& t);
std::string pr_mvl(mvl m);
std::string pr_proof_mode(proof_mode m);
std::string pr_constr(constr_typ c);
std::string pr_lemma_typ(lemma_typ l);  // "split", "combine", "convert"
std::string pr_infer_rels_typ(infer_rels_typ t);
std::string pr_sat_solver(sat_solver s);

// Swaps MvlTrue and MvlFalse; MvlUnkn and MvlInfer stay.
mvl neg_mvl(mvl m);

// ---- type helpers -----------------------------------------------------------
bool eq_t(const typ& a, const typ& b);
bool is_int_typ(const typ& t);
bool is_ptr_typ(const typ& t);  // TData or Null
bool mem_ts(const typ& t, const std::vector<typ>& l);
std::vector<typ> dedup_ts(const std::vector<typ>& l);  // keeps the last occurrence
bool check_typ_constr(constr_typ c, const typ& t);
bool check_var_constr(constr_typ c, const var& v);
constr_typ choose_infer_constr_typ(const std::vector<typ>& l);
infer_rels_typ get_infer_rels_type(proof_mode m);

// ---- error reporting ---------------------------------------------------------
// The fatal exit of the system: throws FatalError; `main` prints "Error: "
// and the message on standard error and ends the run.
[[noreturn]] void error(std::string_view msg);

template <class P, class T>
[[noreturn]] void herror(std::string_view msg, P&& pr, const T& v) {
  error(std::string(msg) + " " + pr(v));
}

// Raise the catchable general failure.
[[noreturn]] void fwarning(std::string_view msg);

template <class P, class T>
[[noreturn]] void fhwarning(std::string_view msg, P&& pr, const T& v) {
  fwarning(std::string(msg) + " " + pr(v));
}

// Warnings are never shown.
inline void warning(std::string_view) {}
template <class P, class T>
void hwarning(std::string_view, P&&, const T&) {}

// Shown only in interactive mode: "\n!!!!!!! << " and the message.
void iwarning(std::string_view msg);

[[noreturn]] inline void raise_bool(bool b) {
  throw EBool{b};
}
[[noreturn]] inline void raise_int(int64_t n) {
  throw EInt{n};
}

// ---- fresh names and identifiers ------------------------------------------------
// Each counter is incremented before use, so the first value drawn is 1.

// Where the numbers of minted names may fall. A minted name is a prefix,
// "_" and a number, so it can equal a name in use only when that name ends in
// the same number. A supply keeps the numbers of the names it can meet in
// two parts: the numbers below `counting_range` by their largest, which the
// counters start past, and the few larger ones one by one, which a counter
// steps over when it reaches them. One name with a huge number in the input
// thus neither lifts the counters to the end of their range nor leaves the
// small numbers unguarded.
inline constexpr int64_t counting_range = int64_t{1} << 52;

// The numbers that end the names a supply can meet, gathered from the names
// themselves. A name whose suffix is no number of int64_t (too long, say)
// cannot equal a minted name, whose number is written without sign or
// leading zeros and never passes INT64_MAX; a name with a sign or leading
// zeros is counted by its value all the same, which only costs a number.
class name_reservation {
 public:
  void add(std::string_view name);
  // Every number below `counting_range` that ends a name added, is at most this.
  int64_t floor() const { return floor_; }
  // The numbers at or past `counting_range` that end a name added, ascending.
  const std::vector<int64_t>& large() const { return large_; }

 private:
  void add_large(int64_t n);
  int64_t floor_ = 0;
  std::vector<int64_t> large_;
};

// The numbers of the fresh names a check draws: variables (x_n, fv_n,
// anon_n), the unknowns of lemma templates and the Farkas multipliers
// (lmd_n). A check starts its own supply just past the numbers its input
// already uses, so the names it prints do not depend on what ran before it.
//
// Two rules keep every minted name apart from every name that can meet it:
// the supply is reserved with those names (`reserve`): its counters start
// past their small numbers and step over their large ones; and it never
// moves backwards while names drawn from it are still held anywhere.
struct name_supply {
  int64_t vars = 0;
  int64_t templates = 0;
  int64_t lambdas = 0;
  // The reserved numbers at or past `counting_range`, ascending: no counter
  // drawn while this supply is current hands one out.
  std::vector<int64_t> stepped_over = {};

  // Every counter past the reservation's small numbers, and its large ones
  // stepped over from now on.
  void reserve(const name_reservation& r);
  // The same for the variables alone: a search that starts on a formula
  // meets its names only through the variables it mints.
  void reserve_vars(const name_reservation& r);
  // Each counter at least the other supply's, and its numbers stepped over:
  // names drawn from either stay apart from both.
  void keep_past(const name_supply& other);
  bool steps_over(int64_t n) const;
};

// The supply names are drawn from: the check's while one runs, else the
// run's own. Code that mints names (the formula operations, the simplifier,
// the inference) cannot see the check's context, so the context installs
// its supply here for the length of the check: this is the one place where
// the current supply is found.
name_supply& names();

// Makes `own` the current supply for the scope. When the scope ends, the
// supply it replaced continues past `own`'s numbers and its own: the
// commands after a check (a processtwo, an inference) go on from the
// check's last names instead of reusing them, and never fall back below
// names the outer supply had handed out.
class name_supply_scope {
 public:
  explicit name_supply_scope(name_supply& own);
  ~name_supply_scope();
  name_supply_scope(const name_supply_scope&) = delete;
  name_supply_scope& operator=(const name_supply_scope&) = delete;

 private:
  name_supply& own_;
  name_supply* outer_;
};

// Reserves the current supply and the predicate, relation and lemma name
// counters with `r`, the names that can meet what they mint.
void reserve_names(const name_reservation& r);

// The next number of a name counter: one past it, stepping over the current
// supply's large reserved numbers. A counter at the end of int64_t has no
// next number, and that is a fatal error rather than a wrap to a number
// already handed out (counting from below `counting_range` never gets there).
int64_t next_name_number(int64_t& counter);

inline int64_t pred_rel_name_counter = 0;
inline int64_t lemma_name_counter = 0;
inline int64_t entail_id_counter = 0;
inline int64_t infer_assumption_id_counter = 0;

inline constexpr std::string_view builtin_data_name = "node";
inline constexpr std::string_view default_field_name = "field";
inline constexpr std::string_view anonym_prefix = "anon";
inline constexpr std::string_view lemma_convert_prefix = "lemma_convert";
inline constexpr std::string_view lemma_combine_prefix = "lemma_combine";
inline constexpr std::string_view lemma_split_prefix = "lemma_split";

// Splits at the last "_" when what follows is an integer literal:
// x_12 -> (x, 12); next_x -> (next_x, -1); x_ -> (x_, -1); a_b_3 -> (a_b, 3).
std::pair<std::string, int64_t> extract_var_name_prefix_suffix(std::string_view name);

// Increments the counter and returns its decimal text.
std::string fresh_var_suffix(int64_t& counter);
// prefix of the name, "_", n (x_12 -> x_13, never x_12_13).
std::string fresh_var_name(std::string_view name, int64_t& counter = names().vars);
std::string fresh_var_name_x(std::string_view name, int64_t& counter = names().vars);
std::string fresh_var_new_name(int64_t& counter = names().vars);     // "fv_" n
std::string fresh_var_anonym_name(int64_t& counter = names().vars);  // "anon_" n
var fresh_var(const var& v, int64_t& counter = names().vars);
var fresh_var_of_type(const typ& t, int64_t& counter = names().vars);
std::string fresh_pred_name();                          // "pred_" n, shared with rel names
std::string fresh_rel_name();                           // "rel_" n
std::string fresh_lemma_name(std::string_view prefix);  // prefix "_" n
int64_t new_entail_id();
int64_t new_infer_assumption_id();

// ---- lists of strings and of integers as sets --------------------------------
using strings = std::vector<std::string>;
using ints = std::vector<int64_t>;

bool mem_ss(std::string_view s, const strings& l);
int64_t count_ss(std::string_view s, const strings& l);
bool subset_ss(const strings& a, const strings& b);
strings intersect_ss(const strings& a, const strings& b);
bool intersected_ss(const strings& a, const strings& b);
strings diff_ss(const strings& a, const strings& b);
bool eq_ss(const strings& a, const strings& b);
strings dedup_ss(const strings& l);  // keeps the last occurrence
bool submset_ss(const strings& a, const strings& b);
bool is_empty_s(std::string_view s);
inline bool eq_s(std::string_view a, std::string_view b) {
  return a == b;
}
inline bool neq_s(std::string_view a, std::string_view b) {
  return a != b;
}
bool mem_ints(int64_t n, const ints& l);
ints inter_ints(const ints& a, const ints& b);
ints diff_ints(const ints& a, const ints& b);
bool eq_ints(const ints& a, const ints& b);
inline int compare_int(int64_t a, int64_t b) {
  return a < b ? -1 : (a > b ? 1 : 0);
}

// ---- other helpers ----------------------------------------------------------------

// Duplicates removed under eq, keeping the last occurrence: an element is
// dropped when an equal one follows it (eq is applied as eq(earlier, later)).
template <class Eq, class T>
std::vector<T> dedup_gen(Eq&& eq, const std::vector<T>& l) {
  std::vector<T> r;
  for (size_t i = 0; i < l.size(); ++i) {
    bool later = false;
    for (size_t j = i + 1; j < l.size() && !later; ++j) later = eq(l[i], l[j]);
    if (!later) r.push_back(l[i]);
  }
  return r;
}

// The absent value whatever the argument: a default function that converts
// to any optional result.
inline constexpr auto fnone = [](const auto&) { return std::nullopt; };
inline constexpr auto fid = [](auto x) { return x; };

bool is_builtin_data(std::string_view name);  // begins with "node"
bool has_newline(std::string_view s);

// The printing helpers, under the same names as in lib.
using lib::pr_args;
using lib::pr_bool;
using lib::pr_exn;
using lib::pr_float;
using lib::pr_id;
using lib::pr_ids;
using lib::pr_indent;
using lib::pr_int;
using lib::pr_ints;
using lib::pr_items;
using lib::pr_list;
using lib::pr_list_cbrace;
using lib::pr_list_pbrace;
using lib::pr_list_sbrace;
using lib::pr_listln;
using lib::pr_opt;
using lib::pr_pair;
using lib::pr_pairs;
using lib::pr_s;
using lib::pr_space;
using lib::pr_ss;

}  // namespace globals

// The settings live beside the vocabulary.
#include "core/globals_settings.h"
