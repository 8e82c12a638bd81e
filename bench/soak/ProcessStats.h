// Resident memory and CPU time of one process, read from /proc. Used from
// the soak driver's thread.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>

namespace soak {

struct ProcessSample {
    int64_t residentKiB = 0;
    // The process's own share: each shared page divided among the processes
    // mapping it (Pss of smaps_rollup); 0 where the kernel does not give it.
    int64_t proportionalKiB = 0;
    double cpuSeconds = 0;  // user + system
};

// Empty when the process is gone.
std::optional<ProcessSample> SampleProcess(pid_t pid);

// CPU time of the process's live threads in nanosecond steps (the
// scheduler's own count), for shares far below a clock tick per second.
std::optional<double> ThreadCpuSeconds(pid_t pid);

}  // namespace soak
