// The memory a connection's two rings live in: a sealed memfd of exactly
// kRegionBytes, made by the client and passed to the server over the
// socket. The seals forbid shrinking, so neither side can make the other's
// mapping fault. Owned by one connection.
#pragma once

#include <SupportDefs.h>

#include "SharedRing.h"

#include <memory>

namespace kit {

class SharedRegion {
public:
    // Client: a fresh zeroed region with random ring keys; *fd is its
    // memfd, to pass on and close.
    static std::unique_ptr<SharedRegion> Create(int* fd);
    // Server: maps the memfd a client sent, after checking that it is one
    // of the right size that can no longer shrink. Takes fd either way.
    static std::unique_ptr<SharedRegion> Adopt(int fd);
    ~SharedRegion();
    SharedRegion(const SharedRegion&) = delete;
    SharedRegion& operator=(const SharedRegion&) = delete;

    char* Base() const { return fBase; }

private:
    explicit SharedRegion(char* base) : fBase(base) {}
    char* fBase;
};

// Whether this process may use the shared-memory path: on unless
// QUORVANT_SHM is set to 0.
bool SharedMemoryEnabled();

}  // namespace kit
