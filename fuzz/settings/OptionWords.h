// Fuzz input as a command line: the words between NUL bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

inline std::vector<std::string_view> OptionWords(const uint8_t* data, size_t size)
{
    std::vector<std::string_view> words;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    while (!rest.empty() && words.size() < 64) {
        const size_t end = rest.find('\0');
        words.push_back(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    return words;
}

// Whether no word holds a control character: only then must a refusal be
// one line by itself (the programs print others through kit::OneLine).
inline bool Printable(const std::vector<std::string_view>& words)
{
    for (std::string_view word : words) {
        for (const char c : word) {
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
                return false;
        }
    }
    return true;
}
