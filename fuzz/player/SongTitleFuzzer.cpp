// libFuzzer target for a song's title: the Title tag when it has one,
// else the uri's last part (the whole uri when that is empty), never
// anything not in either.
#include "QueueMirror.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // First byte: which of the two are absent; then tag NUL uri.
    const uint8_t absent = data[0];
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t split = rest.find('\0');
    const std::string tag = rest.substr(0, split);
    const std::string uri = split == std::string::npos ? std::string() : rest.substr(split + 1);
    const char* tagText = absent & 1 ? nullptr : tag.c_str();
    const char* uriText = absent & 2 ? nullptr : uri.c_str();

    const std::string title = player::SongTitle(tagText, uriText);
    if (tagText != nullptr && tagText[0] != '\0') {
        if (title != tagText)
            std::abort();
        return 0;
    }
    if (uriText == nullptr) {
        if (!title.empty())
            std::abort();
        return 0;
    }
    const std::string_view whole(uriText);
    if (!whole.ends_with(title) || (whole.empty() != title.empty()))
        std::abort();
    if (title != whole && title.find('/') != std::string::npos)
        std::abort();
    return 0;
}
