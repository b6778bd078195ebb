#include "core/memory_budget.h"

#include <malloc.h>
#include <unistd.h>

#include "core/globals_settings.h"

namespace lib {

namespace {
bool spent = false;
int64_t calls = 0;
// Measuring walks the allocator's bins: every call would cost more than
// most goals.
constexpr int64_t kCallsPerMeasure = 16;
}  // namespace

size_t heap_in_use() {
  struct mallinfo2 mi = mallinfo2();
  return mi.uordblks + mi.hblkhd;
}

int64_t half_physical_memory_mb() {
  static const int64_t mb = [] {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || page <= 0) return int64_t{4096};
    return static_cast<int64_t>(pages) / 2 * page / (int64_t{1} << 20);
  }();
  return mb;
}

bool memory_budget_spent() {
  if (spent) return true;
  if (++calls % kCallsPerMeasure != 0) return false;
  const int64_t budget = globals::memory_budget_mb;
  if (budget <= 0) return false;
  if (heap_in_use() > static_cast<size_t>(budget) << 20) {
    spent = true;
    ++memory_budget_stops;
  }
  return spent;
}

void reset_memory_budget() {
  spent = false;
  calls = 0;
}

}  // namespace lib
