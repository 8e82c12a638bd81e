// Text from outside (a command-line word, a file's line, an environment
// value) as it may appear inside a one-line message: control characters,
// a newline among them, shown as \xNN so the message stays one line and
// the terminal is not driven by what a user typed. Any thread.
#pragma once

#include <string>
#include <string_view>

namespace kit {

inline std::string OneLine(std::string_view text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string line;
    line.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            line.append("\\x").push_back(kHex[byte >> 4]);
            line.push_back(kHex[byte & 0xf]);
        } else {
            line.push_back(c);
        }
    }
    return line;
}

}  // namespace kit
