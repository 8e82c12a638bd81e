// Feeds arbitrary bytes, as a terminal in raw mode might deliver them, to the
// terminal decoder in reads of varied sizes and times, settling a waiting
// Escape whenever its time has come.
#include "TerminalDecoder.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    remote::TerminalDecoder decoder;
    bigtime_t now = 0;
    size_t fed = 0, decoded = 0;
    // Each read: one control byte (length and delay before it), then bytes.
    for (size_t at = 0; at < size;) {
        const uint8_t control = data[at++];
        now += bigtime_t(control >> 3) * 10000;
        if (const auto due = decoder.Deadline(); due && *due <= now)
            decoded += decoder.Expire(now).size();
        const size_t length = std::min<size_t>(control % 8 + 1, size - at);
        decoded += decoder.Feed(reinterpret_cast<const char*>(data + at), length, now).size();
        fed += length;
        at += length;
    }
    decoded += decoder.Expire(now + remote::TerminalDecoder::kLoneEscapeDelay).size();
    // Every byte gives at most one input, and nothing is left waiting.
    if (decoded > fed || decoder.Deadline())
        abort();
    return 0;
}
