// libFuzzer target for the MPD thread's synchronisation against a fake
// MPD whose answers are the input (libmpdclient parses them, as in the
// player), twice over one connection as after an idle: the mirror holds
// no more entries than songs arrived and no more title bytes than the
// answers had, whatever length and positions they claimed.
#include "FedMpd.h"
#include "QueueMirror.h"
#include "QueueSync.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void CheckMirror(const player::QueueMirror& mirror, size_t answerBytes)
{
    int32 count = 0;
    if (mirror.Count(&count) != B_OK)
        std::abort();
    // A song takes at least a "file:" line of a few bytes.
    if (count < 0 || unsigned(count) > player::kMaxQueueEntries || size_t(count) > answerBytes / 2)
        std::abort();
    size_t titleBytes = 0;
    std::string title;
    for (int32 i = 0; i < count; i++) {
        if (mirror.Title(i, &title) != B_OK)
            std::abort();
        titleBytes += title.size();
    }
    if (titleBytes > answerBytes)
        std::abort();
    const int32 current = mirror.CurrentIndex();
    if (current < -1 || current >= count)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > playerfuzz::kMaxFedBytes)
        return 0;
    playerfuzz::FedMpd mpd(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!mpd.Connection())
        return 0;
    player::QueueMirror mirror;
    player::QueueSync sync("fake", [](const std::string&) {});
    for (int round = 0; round < 2; round++) {
        if (!mpd.Connection()->Usable() || !sync.Synchronize(*mpd.Connection(), mirror))
            break;
        CheckMirror(mirror, size);
    }
    return 0;
}
