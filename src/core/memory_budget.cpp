#include "core/memory_budget.h"

#include <algorithm>
#include <malloc.h>
#include <sys/resource.h>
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
    int64_t half = int64_t{4096};
    if (pages > 0 && page > 0) half = static_cast<int64_t>(pages) / 2 * page / (int64_t{1} << 20);
    // Under a limit on the process's memory, allocation fails long before
    // the machine is half full: the search must stop first, with Unknown.
    for (int resource : {RLIMIT_AS, RLIMIT_DATA}) {
      struct rlimit rl {};
      if (getrlimit(resource, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY)
        half = std::min(half, static_cast<int64_t>(rl.rlim_cur / 2 / (rlim_t{1} << 20)));
    }
    return half;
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
