// How many queue entries to ask MPD for at once. MPD drops a client whose
// answer outgrows its output buffer (8 MiB unless configured), so a queue
// is read in blocks whose answers stay near a byte budget well under that:
// the first block assumes large entries, each next one is sized by the
// mean size of the entries in the block before. A read that broke halves
// the budget for the next try, so a smaller buffer is found in a few tries
// and a huge answer never repeats.
//
// Owned by one thread.
#pragma once

#include <cstddef>

namespace player {

class BlockPlanner {
public:
    static constexpr size_t kBudget = 1 << 20;
    static constexpr size_t kSmallestBudget = 4 << 10;
    static constexpr size_t kLargestBlock = 4096;
    // What the first block assumes of each entry.
    static constexpr size_t kAssumedEntryBytes = 32 << 10;

    // Entries to ask for now, at least 1.
    size_t Next() const;
    // A block that arrived whole: its entries and their size in the answer.
    void Record(size_t entries, size_t bytes);
    // A read that broke off: the answer may have outgrown MPD's buffer.
    void Broke();

    size_t Budget() const { return fBudget; }

private:
    size_t fBudget = kBudget;
    size_t fEntryBytes = kAssumedEntryBytes;
};

}  // namespace player
