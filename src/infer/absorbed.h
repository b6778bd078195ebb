// Failures that an engine absorbs instead of passing on.
//
// Several places of relation inference turn "any failure" of a solver or of
// a formula conversion into an empty answer. An empty answer looks exactly
// like "no relation exists", so a dead solver or a bug would hide behind it.
// Every such handler therefore reports what it swallowed here: the count
// (shown by the deep-debug statistics) and, in deep-debug mode, the message.
//
// Handlers that use this catch globals::SystemError only, after passing a
// globals::FatalError on (`catch (const globals::FatalError&) { throw; }`
// first): a fatal error ends the run, a time limit and an interruption unwind
// it, and std::bad_alloc is nobody's to swallow.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/errors.h"

namespace infer_failures {

// Failures absorbed since the count was last reset.
int64_t count();
void reset();

// Records one absorbed failure of the named operation.
void absorb(std::string_view where, const globals::SystemError& e);

}  // namespace infer_failures
