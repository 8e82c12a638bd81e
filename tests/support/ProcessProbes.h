// What tests read about a running process or about this one: resident
// memory and thread states from /proc, the descriptor limit, and whether
// the memory figures mean anything under this build's allocator. Used from
// the test's own thread.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <vector>

// A sanitizer's allocator keeps freed memory in quarantine and ignores
// malloc_trim, so resident memory says nothing under one.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QUORVANT_OWN_ALLOCATOR 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QUORVANT_OWN_ALLOCATOR 0
#endif
#endif
#ifndef QUORVANT_OWN_ALLOCATOR
#define QUORVANT_OWN_ALLOCATOR 1
#endif

namespace testsupport {

// Resident memory of a process in kB, from /proc; -1 when unreadable.
long ResidentKilobytes(pid_t pid);

// Whether every thread of pid is blocked in a wait (state S), so a request
// it has made is really being waited on. False when none can be read.
bool AllThreadsAsleep(pid_t pid);

// Raises this process's soft limit on open descriptors to at least wanted;
// false when the hard limit is lower or the change is refused.
bool RaiseDescriptorLimit(rlim_t wanted);

// Descriptors closed when the test ends.
struct HeldDescriptors {
    HeldDescriptors() = default;
    ~HeldDescriptors();
    HeldDescriptors(const HeldDescriptors&) = delete;
    HeldDescriptors& operator=(const HeldDescriptors&) = delete;

    std::vector<int> fds;
};

}  // namespace testsupport
