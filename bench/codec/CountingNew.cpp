// The replaced global operator new and delete, counting what each thread
// role allocates. Relaxed atomics: only totals read between phases matter.
#include "CountingNew.h"

#include <cstdlib>
#include <new>

namespace allocbench {

namespace {
// Indexed by the Role value, so its three slots match the three enumerators; another role needs
// another slot.
std::atomic<uint64_t> sCounts[3];
// Each thread counts under its own role, and one that never calls SetRole lands in the kOther
// slot.
thread_local Role tRole = Role::kOther;

void* Allocate(std::size_t size)
{
    // Counted before malloc is tried, so a request that then fails is in the total too.
    sCounts[int(tRole)].fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like exhausted memory here, so an empty request
    // takes one byte.
    if (void* block = std::malloc(size == 0 ? 1 : size))
        return block;
    throw std::bad_alloc();
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment)
{
    sCounts[int(tRole)].fetch_add(1, std::memory_order_relaxed);
    const std::size_t align = std::size_t(alignment);
    // aligned_alloc wants a size that is a multiple of the alignment, so it is rounded up: 20
    // bytes at alignment 32 give (20 + 31) / 32 * 32 = 32.
    if (void* block = std::aligned_alloc(align, (size + align - 1) / align * align))
        return block;
    throw std::bad_alloc();
}
}  // namespace

void SetRole(Role role)
{
    tRole = role;
}
uint64_t Allocations(Role role)
{
    return sCounts[int(role)].load(std::memory_order_relaxed);
}

}  // namespace allocbench

void* operator new(std::size_t size)
{
    return allocbench::Allocate(size);
}
void* operator new[](std::size_t size)
{
    return allocbench::Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    // The throw from Allocate has to end here: leaving a noexcept function it would terminate the
    // program instead of giving the caller null.
    try {
        return allocbench::Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept
{
    return operator new(size, tag);
}
void* operator new(std::size_t size, std::align_val_t alignment)
{
    return allocbench::AllocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return allocbench::AllocateAligned(size, alignment);
}
void operator delete(void* block) noexcept
{
    // Blocks from malloc and from aligned_alloc both go back through free, so the sized and
    // aligned forms below can ignore their extra arguments. Frees leave the counts alone.
    std::free(block);
}
void operator delete[](void* block) noexcept
{
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept
{
    std::free(block);
}
void operator delete(void* block, std::align_val_t) noexcept
{
    std::free(block);
}
void operator delete[](void* block, std::align_val_t) noexcept
{
    std::free(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept
{
    std::free(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept
{
    std::free(block);
}
