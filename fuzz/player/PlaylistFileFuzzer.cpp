// libFuzzer target for the playlist file reader: any bytes become titles
// that are non-empty, whole lines, valid UTF-8 without NUL (sanitizing one
// again changes nothing), never more than the file has lines.
#include "PlaylistFile.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> titles = player::ParsePlaylist(text);
    if (titles.size() > size_t(std::count(text.begin(), text.end(), '\n')) + 1)
        std::abort();
    for (const std::string& title : titles) {
        if (title.empty() || title.find('\n') != std::string::npos
            || title.find('\0') != std::string::npos)
            std::abort();
        if (player::SanitizeUtf8(title) != title)
            std::abort();
    }
    return 0;
}
