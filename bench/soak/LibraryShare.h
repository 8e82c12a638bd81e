// How much of a process's resident memory sits in shared objects that the
// dynamic linker loaded only on behalf of a few others: those and the
// libraries reachable from them through DT_NEEDED and from nowhere else
// (neither from the program nor from what it opened with dlopen). Read from
// /proc/PID/smaps and the objects' own dynamic sections.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>

namespace soak {

struct LibraryShare {
    int64_t residentKiB = 0;
    int libraries = 0;
};

// openedAnyway: sonames the program opens with dlopen whatever else is
// loaded; what they reach is not counted even when a soname links it too.
// Empty when the process is gone or its executable cannot be read.
std::optional<LibraryShare> ResidentBehind(pid_t pid, const std::set<std::string>& sonames,
    const std::set<std::string>& openedAnyway);

}  // namespace soak
