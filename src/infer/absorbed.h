// Failures that an engine absorbs instead of passing on.
//
// Several places of the proof search and of relation inference turn "any
// failure" of a solver, a formula conversion or a check into a neutral
// answer. Such an answer looks exactly like an ordinary one ("no relation
// exists", "no hypothesis here"), so a dead solver or a bug would hide behind
// it. Every such place therefore reports what it swallowed here: the count
// (shown by the deep-debug statistics) and, in deep-debug mode, the message.
//
// Only the system's own failures (globals::SystemError) are absorbed: a fatal
// error is no SystemError and ends the run, a time limit and an interruption
// unwind it, and std::bad_alloc is nobody's to swallow.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/errors.h"

namespace infer_failures {

// Failures absorbed since the count was last reset.
int64_t count();
void reset();
// The count's line of the "-dd" statistics.
void append_stats(std::vector<std::string>& lines);

// Records one absorbed failure of the named operation.
void absorb(std::string_view where, const globals::SystemError& e);

// `body()`, or, when it fails with a failure of the system's own code, that
// failure recorded under `where` and `fallback()` in its place.
template <class Body, class Fallback>
std::invoke_result_t<Body&> absorbing(std::string_view where, Body&& body, Fallback&& fallback) {
  try {
    return body();
  } catch (const globals::SystemError& e) {
    absorb(where, e);
    return fallback();
  }
}

}  // namespace infer_failures
