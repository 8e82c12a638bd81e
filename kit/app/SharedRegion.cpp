// Making and accepting the shared region.
#include "internal/SharedRegion.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kit {

namespace {

// Sets up the memory that both ends of a connection map, on the creating side and on the accepting
// side. Create sizes and seals a memfd, maps it and writes the ring keys, while Adopt checks a
// received descriptor's seal and size before mapping the same pages. Either way the resulting
// object owns the mapping and unmaps it when destroyed.
char* Map(int fd)
{
    void* base = mmap(nullptr, kRegionBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    return base == MAP_FAILED ? nullptr : static_cast<char*>(base);
}

// Random keys, so that no old frame's bytes can pass for a stamp.
bool SetKeys(char* base)
{
    uint64 keys[2];
    if (getrandom(keys, sizeof keys, 0) != ssize_t(sizeof keys))
        return false;
    SetRingKey(RequestRing(base).control, keys[0]);
    SetRingKey(ReplyRing(base).control, keys[1]);
    return true;
}

}  // namespace

// On success the caller owns the open descriptor left in *fd; on failure it is -1.
std::unique_ptr<SharedRegion> SharedRegion::Create(int* fd)
{
    *fd = memfd_create("quorvant-rings", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (*fd < 0)
        return nullptr;
    char* base = nullptr;
    // The size must be set first, because the grow seal would make ftruncate fail.
    if (ftruncate(*fd, off_t(kRegionBytes)) == 0
        && fcntl(*fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) == 0)
        base = Map(*fd);
    if (base != nullptr && !SetKeys(base)) {
        munmap(base, kRegionBytes);
        base = nullptr;
    }
    if (base == nullptr) {
        close(*fd);
        *fd = -1;
        return nullptr;
    }
    return std::unique_ptr<SharedRegion>(new SharedRegion(base));
}

// Takes over fd and closes it whether or not the region is accepted; a mapping outlives its
// descriptor.
std::unique_ptr<SharedRegion> SharedRegion::Adopt(int fd)
{
    struct stat info {};
    int seals = fcntl(fd, F_GET_SEALS);
    char* base = nullptr;
    // With shrinking sealed, the size checked here cannot drop later, which would turn an access
    // to the mapping into SIGBUS.
    if (seals >= 0 && (seals & F_SEAL_SHRINK) != 0 && fstat(fd, &info) == 0 && S_ISREG(info.st_mode)
        && info.st_size == off_t(kRegionBytes))
        base = Map(fd);
    close(fd);
    if (base == nullptr)
        return nullptr;
    return std::unique_ptr<SharedRegion>(new SharedRegion(base));
}

SharedRegion::~SharedRegion()
{
    munmap(fBase, kRegionBytes);
}

bool SharedMemoryEnabled()
{
    const char* setting = std::getenv("QUORVANT_SHM");
    return setting == nullptr || std::strcmp(setting, "0") != 0;
}

}  // namespace kit
