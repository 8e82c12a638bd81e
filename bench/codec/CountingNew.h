// Heap allocations made through operator new, counted per thread role:
// this program replaces the global operator new and delete.
#pragma once

#include <atomic>
#include <cstdint>

namespace allocbench {

enum class Role { kOther, kClient, kServer };

// The calling thread's role from now on (a thread starts as kOther).
void SetRole(Role role);
// Allocations made so far by threads of role.
uint64_t Allocations(Role role);

}  // namespace allocbench
