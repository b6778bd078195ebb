// The memory budget of a command's search. A long search can grow until the
// machine runs out; past the budget it stops like a time limit, at its next
// goal, and the command answers Unknown instead of meeting the kernel's
// out-of-memory killer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lib {

// The bytes the allocator holds in use for the program.
size_t heap_in_use();

// Half of the machine's physical memory in megabytes (read once; 4096 when
// the machine does not say).
int64_t half_physical_memory_mb();

// Whether the budget (`globals::memory_budget_mb`) is spent. Measures only
// every few calls, so it is cheap at every goal; once spent it stays spent
// until `reset_memory_budget`, which the driver calls before each command.
bool memory_budget_spent();
void reset_memory_budget();

// How many commands ran out of their budget (for the statistics).
inline int64_t memory_budget_stops = 0;

}  // namespace lib
