// Arbitrary words as the front end's command line, and each word as the
// values its settings and environment take: a refusal is one line, and an
// accepted setting names its variable and a value the checks took.
#include "OptionWords.h"

#include <FrontEndOptions.h>
#include <PlayerTimeout.h>

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<std::string_view> words = OptionWords(data, size);
    frontend::FrontEndOptions options;
    std::string problem;
    if (frontend::ParseFrontEndOptions(words, &options, &problem) != B_OK) {
        if (problem.empty() || (Printable(words) && problem.find('\n') != std::string::npos))
            abort();
    } else {
        for (const auto& [variable, value] : options.settings) {
            if (variable == nullptr || std::string_view(variable).rfind("QUORVANT_", 0) != 0)
                abort();
        }
    }
    for (std::string_view word : words) {
        bigtime_t period = -1;
        if (frontend::ParseHideAfter(word, &period) == B_OK
            && (period < 0 || period > 86400LL * 1000000))
            abort();
        bigtime_t timeout = -1;
        const std::string text(word);
        if (frontend::ParsePlayerTimeout(text.c_str(), &timeout) == B_OK
            && (timeout < frontend::kMinPlayerTimeout || timeout > frontend::kMaxPlayerTimeout))
            abort();
    }
    return 0;
}
