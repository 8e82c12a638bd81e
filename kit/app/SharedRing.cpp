// The rings of the shared-memory path. Indices are free-running byte
// counts, always on a slot boundary; a frame is published by a store of
// its stamp after its bytes, then one of the tail, and consumed by one
// store of the head after its bytes were copied out.
#include "internal/SharedRing.h"

#include <atomic>
#include <cstring>
#include <sched.h>
#include <unistd.h>

namespace kit {

namespace {

constexpr uint64 kMask = kRingBytes - 1;
constexpr uint64 kSlotMask = kRingSlotAlign - 1;
static_assert((kRingBytes & kMask) == 0, "the ring size must be a power of two");
static_assert(kRingBytes % kRingSlotAlign == 0, "a stamp must never wrap");
static_assert(std::atomic_ref<uint64>::is_always_lock_free,
    "shared indices need lock-free atomics");

std::atomic_ref<uint64> Word(char* at)
{
    return std::atomic_ref<uint64>(*reinterpret_cast<uint64*>(at));
}

std::atomic_ref<uint64> Index(const RingView& view, size_t offset)
{
    return Word(view.control + offset);
}

std::atomic_ref<uint32> Sleeping(const RingView& view)
{
    return std::atomic_ref<uint32>(*reinterpret_cast<uint32*>(view.control + kRingSleepingOffset));
}

std::atomic_ref<uint64> StampAt(const RingView& view, uint64 position)
{
    return Word(view.data + (position & kMask));
}

// Never 0, so a fresh zeroed ring holds no stamp whatever the key.
uint64 ExpectedStamp(const RingView& view, uint64 position)
{
    return (position ^ view.key) | 1;
}

uint64 SlotSize(size_t frameSize)
{
    return (kRingStampBytes + frameSize + kSlotMask) & ~kSlotMask;
}

// The key is read here and nowhere else.
RingView ViewOf(char* control, char* data)
{
    return RingView { control, data,
        Word(control + kRingKeyOffset).load(std::memory_order_relaxed) };
}

void CopyIn(const RingView& view, uint64 at, const char* from, size_t size)
{
    size_t start = size_t(at & kMask);
    size_t first = std::min(size, kRingBytes - start);
    std::memcpy(view.data + start, from, first);
    std::memcpy(view.data, from + first, size - first);
}

void CopyOut(const RingView& view, uint64 at, char* to, size_t size)
{
    size_t start = size_t(at & kMask);
    size_t first = std::min(size, kRingBytes - start);
    std::memcpy(to, view.data + start, first);
    std::memcpy(to + first, view.data, size - first);
}

}  // namespace

status_t RingWriter::Write(const char* frame, size_t size, bool* doorbell)
{
    *doorbell = false;
    uint64 head = Index(fView, kRingHeadOffset).load(std::memory_order_acquire);
    uint64 used = fTail - head;
    if (head > fTail || used > kRingBytes || (head & kSlotMask) != 0)
        return B_BAD_DATA;
    if (size > kRingBytes || SlotSize(size) > kRingBytes - used)
        return B_WOULD_BLOCK;
    CopyIn(fView, fTail + kRingStampBytes, frame, size);
    StampAt(fView, fTail).store(ExpectedStamp(fView, fTail), std::memory_order_release);
    fLastStart = fTail;
    fTail += SlotSize(size);
    Index(fView, kRingTailOffset).store(fTail, std::memory_order_seq_cst);
    *doorbell = Sleeping(fView).load(std::memory_order_seq_cst) != 0;
    return B_OK;
}

bool RingWriter::Drained() const
{
    return Index(fView, kRingHeadOffset).load(std::memory_order_acquire) == fTail;
}

bool RingWriter::LastFrameTaken() const
{
    return Index(fView, kRingHeadOffset).load(std::memory_order_acquire) != fLastStart;
}

// Only a missing stamp costs a read of the tail, so a spin stays on one
// line. A stamped frame is checked against the ring, not the tail: copies
// are masked, so a lying peer can hand us a garbage frame, as on the
// socket, but never make us read outside the ring.
status_t RingReader::Next(std::vector<char>* out)
{
    const uint64 expected = ExpectedStamp(fView, fHead);
    uint64 stamp = StampAt(fView, fHead).load(std::memory_order_acquire);
    if (stamp != expected) {
        uint64 tail = Index(fView, kRingTailOffset).load(std::memory_order_seq_cst);
        if (!Published(tail))
            return B_WOULD_BLOCK;
        if (tail < fHead || tail - fHead > kRingBytes || (tail & kSlotMask) != 0)
            return B_BAD_DATA;
        // The stamp was stored before the tail that publishes its slot.
        stamp = StampAt(fView, fHead).load(std::memory_order_acquire);
        if (stamp != expected)
            return B_BAD_DATA;
    }
    char envelope[kFrameHeaderSize];
    CopyOut(fView, fHead + kRingStampBytes, envelope, sizeof envelope);
    FrameHeader header;
    if (DecodeFrameHeader(envelope, &header) != B_OK)
        return B_BAD_DATA;
    size_t frameSize = 4 + size_t(header.length);
    uint64 slot = SlotSize(frameSize);
    if (slot > kRingBytes)
        return B_BAD_DATA;
    out->resize(frameSize);
    std::memcpy(out->data(), envelope, sizeof envelope);
    CopyOut(fView, fHead + kRingStampBytes + sizeof envelope, out->data() + sizeof envelope,
        frameSize - sizeof envelope);
    fLastStart = fHead;
    fHead += slot;
    Index(fView, kRingHeadOffset).store(fHead, std::memory_order_release);
    return B_OK;
}

bool RingReader::HasData() const
{
    return Published(Index(fView, kRingTailOffset).load(std::memory_order_seq_cst));
}

bool RingReader::Published(uint64 tail) const
{
    return tail != fHead && tail != fLastStart;
}

bool RingReader::Ready() const
{
    return StampAt(fView, fHead).load(std::memory_order_acquire) == ExpectedStamp(fView, fHead);
}

void RingReader::SetSleeping(bool sleeping)
{
    Sleeping(fView).store(sleeping ? 1 : 0, std::memory_order_seq_cst);
}

RingView RequestRing(char* region)
{
    return ViewOf(region, region + 2 * kRingControlBytes + 64);
}

RingView ReplyRing(char* region)
{
    return ViewOf(region + kRingControlBytes, region + 2 * kRingControlBytes + 64 + kRingBytes);
}

void SetRingKey(char* control, uint64 key)
{
    Word(control + kRingKeyOffset).store(key, std::memory_order_relaxed);
}

// The pause tells the core that this is a spin, which frees resources for
// a sibling thread and saves power.
bool BoundedSpin::Again()
{
    if (fUntil == 0)
        return false;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
    if (++fTurns % kTurnsPerClockRead != 0 || system_time() < fUntil)
        return true;
    fUntil = 0;
    return false;
}

bool SpinningPays()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return false;
    return CPU_COUNT(&allowed) >= 2 && sysconf(_SC_NPROCESSORS_ONLN) >= 2;
}

}  // namespace kit
