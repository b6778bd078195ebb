/*
 * Counts absorbed failures in a counter private to this file; absorb raises it and, in deep-debug
 * mode, prints the failure's message.
 */
#include "infer/absorbed.h"

#include <string>

#include "core/debug.h"
#include "core/lib.h"

namespace infer_failures {

namespace {
int64_t absorbed = 0;
}

int64_t count() {
  return absorbed;
}

void reset() {
  absorbed = 0;
}

void append_stats(std::vector<std::string>& lines) {
  lines.push_back("   - Failures absorbed: " + lib::pr_int(absorbed));
}

void absorb(std::string_view where, const globals::SystemError& e) {
  ++absorbed;
  debug::ddhprint("ABSORBED FAILURE in " + std::string(where) + ": ", lib::pr_id,
                  std::string(e.message()));
}

}  // namespace infer_failures
