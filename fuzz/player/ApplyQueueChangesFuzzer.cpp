// libFuzzer target for applying a queue change: whatever positions and
// length a peer reports, the list is at most the new length and the cap,
// grows by no more than the entries sent, keeps what no entry changed,
// and holds no position that no entry filled.
#include "QueueMirror.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>

using player::ChangedEntry;
using player::TitleList;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 6)
        return 0;
    const size_t before = (size_t(data[0]) << 8 | data[1]) % 1024;
    uint32_t newLength;
    std::memcpy(&newLength, data + 2, sizeof newLength);
    // Short lengths most of the time, so growth and cuts are both seen.
    if (!(newLength & 0x80000000u))
        newLength %= 2048;

    TitleList titles;
    for (size_t i = 0; i < before; i++)
        titles.push_back("old" + std::to_string(i));
    const TitleList original = titles;

    std::vector<ChangedEntry> changed;
    for (size_t at = 6; at + 5 <= size;) {
        uint32_t position;
        std::memcpy(&position, data + at, sizeof position);
        if (!(position & 0x80000000u))
            position %= 2048;
        const size_t length = std::min<size_t>(data[at + 4], size - at - 5);
        changed.push_back(
            { position, std::string(reinterpret_cast<const char*>(data + at + 5), length) });
        at += 5 + length;
    }
    std::map<unsigned, std::string> last;  // what each position was told last
    for (const ChangedEntry& entry : changed)
        last[entry.position] = entry.title;

    player::ApplyQueueChanges(&titles, newLength, changed);

    const size_t limit = std::min<size_t>(newLength, player::kMaxQueueEntries);
    const size_t kept = std::min(before, limit);
    if (titles.size() > limit || titles.size() > kept + changed.size())
        std::abort();
    for (size_t i = 0; i < titles.size(); i++) {
        const auto told = last.find(unsigned(i));
        if (told != last.end()) {
            if (titles[i] != told->second)
                std::abort();
        } else if (i >= kept || titles[i] != original[i]) {
            std::abort();
        }
    }
    return 0;
}
