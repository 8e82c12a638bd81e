// The C-style argument vector getopt_long wants, backed by copies of the
// words, so a parser can take a span of views (tests, the settings file's
// words) as it takes a process's own arguments. getopt_long permutes the
// pointers, never the words.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

class ArgumentVector {
public:
    ArgumentVector(std::string_view program, std::span<const std::string_view> words)
    {
        fWords.emplace_back(program);
        fWords.insert(fWords.end(), words.begin(), words.end());
        for (std::string& word : fWords)
            fPointers.push_back(word.data());
        fPointers.push_back(nullptr);
    }
    int Count() const { return int(fWords.size()); }
    char** Get() { return fPointers.data(); }

private:
    std::vector<std::string> fWords;
    std::vector<char*> fPointers;
};

}  // namespace kit
