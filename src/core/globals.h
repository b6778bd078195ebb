// Process-wide vocabulary: types of variables, source positions, the shared
// enumerations, settings, fresh-name counters and the fatal-error reporter.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/errors.h"

namespace globals {

// ---- types of variables -------------------------------------------------
// Constructor order is the order of comparison: constants first, then
// TData (a data structure by name) and TVar (a type variable of inference).
enum class typ_kind : uint8_t { Int, Bool, TUnk, Void, Null, TData, TVar };

struct typ {
  typ_kind kind = typ_kind::TUnk;
  std::string data_name;  // TData only
  int64_t tvar = 0;       // TVar only
};

inline typ typ_int() { return {typ_kind::Int, {}, 0}; }
inline typ typ_bool() { return {typ_kind::Bool, {}, 0}; }
inline typ typ_unk() { return {typ_kind::TUnk, {}, 0}; }
inline typ typ_void() { return {typ_kind::Void, {}, 0}; }
inline typ typ_null() { return {typ_kind::Null, {}, 0}; }
inline typ typ_data(std::string name) { return {typ_kind::TData, std::move(name), 0}; }
inline typ typ_tvar(int64_t n) { return {typ_kind::TVar, {}, n}; }

// A variable: its name and its type. Variables are equal by name alone
// (see cast::eq_var); the type travels along.
struct var {
  std::string name;
  typ type;
};

inline const typ& typ_of_var(const var& v) { return v.type; }

// ---- source positions -----------------------------------------------------
// File names are interned: a position is copied into every syntax node, so it
// holds a pointer to the one shared copy of its file's name.
const std::string* intern_file_name(std::string_view name);

struct lexpos {
  const std::string* file = intern_file_name("");
  int64_t line_num = 0;
  int64_t line_start = 0;
  int64_t char_offset = 0;
  const std::string& file_name() const { return *file; }
};

inline lexpos mk_lexpos(std::string_view file, int64_t line_num, int64_t line_start,
                        int64_t char_offset) {
  return {intern_file_name(file), line_num, line_start, char_offset};
}

struct pos {
  lexpos start;
  lexpos end;
};

// The empty position: start and end at the same empty point.
const pos& no_pos();

}  // namespace globals
