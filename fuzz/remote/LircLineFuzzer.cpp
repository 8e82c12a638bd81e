// Feeds arbitrary bytes, as lircd's socket might deliver them, through the
// line splitter and the line decoder.
#include "Bindings.h"
#include "LineSplitter.h"
#include "LircDecoder.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first byte picks where the stream is cut, to exercise partial lines.
    const size_t cut = size > 0 ? data[0] % (size + 1) : 0;
    const std::string_view stream(reinterpret_cast<const char*>(data), size);
    static const remote::Bindings bindings = remote::Bindings::Defaults();
    remote::LineSplitter lines(512);
    auto decode = [&](std::string_view line) {
        if (line.size() > 512)
            abort();
        const auto button = remote::DecodeLircLine(line);
        if (!button)
            return;
        // The name is a piece of the line itself, never empty.
        if (button->name.empty() || button->name.data() < line.data()
            || button->name.data() + button->name.size() > line.data() + line.size())
            abort();
        bindings.ForLircName(button->name);
    };
    lines.Feed(stream.substr(0, cut), decode);
    lines.Feed(stream.substr(cut), decode);
    return 0;
}
