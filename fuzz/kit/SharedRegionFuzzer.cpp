// libFuzzer target for the server's check of the region a client passes:
// the input chooses what the descriptor is (a memfd of any size and seals,
// a pipe, a socket) and what the rings hold. Adopt must take exactly a
// writable regular file of the region's size that can no longer shrink, and the
// request ring of a region it took must read without going outside it.
#include "internal/SharedRegion.h"
#include "internal/SharedRing.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

int MakeDescriptor(const uint8_t* data, size_t size, bool* acceptable)
{
    *acceptable = false;
    const uint8_t kind = size > 0 ? data[0] % 4 : 0;
    if (kind == 2) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            return -1;
        close(fds[1]);
        return fds[0];
    }
    if (kind == 3) {
        int fds[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
            return -1;
        close(fds[1]);
        return fds[0];
    }
    const int fd = memfd_create("fuzz-region", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
        return -1;
    // Mostly the right size, sometimes a little off, sometimes anything.
    size_t bytes = kit::kRegionBytes;
    if (size > 1 && data[1] % 4 == 1)
        bytes += size_t(int8_t(data[2 % size]));
    else if (size > 1 && data[1] % 4 == 2)
        bytes = size_t(data[2 % size]) << 8;
    const int seals = size > 3 ? data[3] & (F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE) : 0;
    if (ftruncate(fd, off_t(bytes)) != 0) {
        close(fd);
        return -1;
    }
    const size_t content = size > 4 ? std::min(size - 4, bytes) : 0;
    if (content > 0 && pwrite(fd, data + 4, content, 0) != ssize_t(content)) {
        close(fd);
        return -1;
    }
    if (seals != 0 && fcntl(fd, F_ADD_SEALS, seals) != 0) {
        close(fd);
        return -1;
    }
    // A region sealed against writing cannot be mapped for the rings.
    *acceptable
        = bytes == kit::kRegionBytes && (seals & F_SEAL_SHRINK) != 0 && (seals & F_SEAL_WRITE) == 0;
    return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    bool acceptable = false;
    const int fd = MakeDescriptor(data, size, &acceptable);
    if (fd < 0)
        return 0;
    const std::unique_ptr<kit::SharedRegion> region = kit::SharedRegion::Adopt(fd);
    if (bool(region) != acceptable)
        std::abort();
    if (!region)
        return 0;
    // What a client left in the region it made: the server reads from it.
    kit::RingReader requests(kit::RequestRing(region->Base()));
    std::vector<char> frame;
    for (int i = 0; i < 16 && requests.Next(&frame) == B_OK; i++) {
        kit::FrameHeader header;
        if (kit::DecodeFrameHeader(frame.data(), &header) != B_OK
            || 4 + size_t(header.length) != frame.size())
            std::abort();
    }
    return 0;
}
