// A single-producer single-consumer ring of whole frames in memory shared
// with another process. The other process can write anything there at any
// moment, so each side keeps its own index privately, reads the peer's
// index once into a local and checks it before using it, and copies a
// frame out of the ring before looking at it. Whatever does not add up is
// B_BAD_DATA: the connection is then closed like one that sent a bad frame.
//
// Layout of one ring (offsets in its control block, 64-byte lines so the
// two sides do not share a cache line):
//   0    head  u64   bytes consumed so far (written by the consumer)
//   64   tail  u64   bytes published so far (written by the producer)
//   128  sleeping u32  the consumer is about to wait on the socket and
//                      wants a doorbell frame there
//   136  key   u64   random, set once by the side that made the region
// followed elsewhere by kRingBytes of data. A frame goes in a slot that
// starts on a 64-byte boundary: an 8-byte stamp, (position ^ key) | 1,
// then the frame, padded to a multiple of 64; a slot may wrap round the
// end of the data. The stamp is stored after the frame and before the
// tail, so a consumer waiting on it gets the signal and the frame's first
// bytes in one cache line; the position in it tells this lap's slot from
// an earlier one's, the key tells it from the bytes of an old frame.
// A producer owns its RingWriter, a consumer its RingReader; each is used
// by one thread at a time.
#pragma once

#include <SupportDefs.h>

#include "Wire.h"

#include <cstddef>
#include <vector>

namespace kit {

constexpr size_t kRingBytes = 16 * 1024;  // a power of two; small frames only
constexpr size_t kRingControlBytes = 192;
constexpr size_t kRingHeadOffset = 0;
constexpr size_t kRingTailOffset = 64;
constexpr size_t kRingSleepingOffset = 128;
constexpr size_t kRingKeyOffset = 136;
constexpr size_t kRingSlotAlign = 64;
constexpr size_t kRingStampBytes = 8;

// One ring inside a mapping: its control block, its data, and its key,
// copied out once when the view is made so the peer cannot change it later.
struct RingView {
    char* control = nullptr;
    char* data = nullptr;
    uint64 key = 0;
};

class RingWriter {
public:
    explicit RingWriter(RingView view = {}) : fView(view) {}
    // Publishes a whole frame. B_WOULD_BLOCK when it does not fit now (the
    // caller sends it on the socket instead), B_BAD_DATA when the consumer's
    // index is impossible. *doorbell: the consumer sleeps and must be woken.
    status_t Write(const char* frame, size_t size, bool* doorbell);
    // True when everything published has been consumed.
    bool Drained() const;
    // Whether the consumer has begun taking the last frame written (its
    // head has moved past that frame's start).
    bool LastFrameTaken() const;

private:
    RingView fView;
    uint64 fTail = 0;
    uint64 fLastStart = 0;
};

class RingReader {
public:
    // head: where this consumer starts (0 for a fresh ring).
    explicit RingReader(RingView view = {}, uint64 head = 0)
        : fView(view), fHead(head), fLastStart(head)
    {
    }
    // Copies the next frame into out and checks its envelope: B_OK,
    // B_WOULD_BLOCK when nothing is published, B_BAD_DATA when the tail,
    // a published slot's stamp or the envelope is impossible.
    status_t Next(std::vector<char>* out);
    // Whether something not yet taken is published (one read of the
    // producer's index).
    bool HasData() const;
    // Whether the next slot carries its stamp: one read of the line the
    // producer writes the frame into, and none of its index, so it is the
    // check for a spin. A peer that publishes a bad slot never makes it
    // true; that shows in Next() once the spin gives up.
    bool Ready() const;
    // Says whether the consumer is about to sleep. Going to sleep is a
    // store of the flag then a re-check for data (both sequentially
    // consistent), matching the producer's publish-then-read-flag, so no
    // frame is ever left without a doorbell.
    void SetSleeping(bool sleeping);

private:
    // Says whether a tail is one that a new frame may lie behind.
    bool Published(uint64 tail) const;

    RingView fView;
    uint64 fHead = 0;
    // Where the last slot taken starts. A frame is taken by its stamp, and
    // the tail store that follows the stamp may not be visible yet, so the
    // tail can still read as this for a moment.
    uint64 fLastStart = 0;
};

// The whole shared region of a connection: the client-to-server ring and
// the server-to-client ring. Making a view reads the ring's key.
constexpr size_t kRegionBytes = 2 * kRingControlBytes + 2 * kRingBytes + 64;
RingView RequestRing(char* region);
RingView ReplyRing(char* region);
// Sets the key of the ring whose control block this is; for the maker of
// the region, before the other side can see it.
void SetRingKey(char* control, uint64 key);

// Waiting without sleeping is worth it only when the peer can run at the
// same time: at least two CPUs online and allowed to this process.
bool SpinningPays();
// How long a waiting side spins before it sleeps.
constexpr bigtime_t kSpinTime = 50;

// A wait that spins for at most a time limit (none when it is 0). The
// clock is read only every few turns: a read costs several turns, and it
// is the next frame's stamp, read every turn, that ends most spins.
class BoundedSpin {
public:
    explicit BoundedSpin(bigtime_t limit)
        : fStart(limit > 0 ? system_time() : 0), fUntil(limit > 0 ? fStart + limit : 0)
    {
    }
    // Pauses for a moment and says whether to look again (false once the
    // limit has passed).
    bool Again();
    // While the spin runs, when it began: a moment ago, known without
    // reading the clock. 0 once it has ended, or when it never ran.
    bigtime_t StartedWhileRunning() const { return fUntil != 0 ? fStart : 0; }

private:
    static constexpr uint32 kTurnsPerClockRead = 8;
    bigtime_t fStart;
    bigtime_t fUntil;
    uint32 fTurns = 0;
};

}  // namespace kit
