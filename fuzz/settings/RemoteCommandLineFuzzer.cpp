// Arbitrary words as quorvant-remote's command line, with a [remote]
// section made of them too: a refusal is one line, never a crash.
#include "OptionWords.h"

#include <CommandLine.h>
#include <RemoteSettings.h>

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<std::string_view> words = OptionWords(data, size);
    std::string text = "[remote]\n";
    for (std::string_view word : words)
        text.append(word.substr(word.starts_with("--") ? 2 : 0)).append("\n");
    kit::SettingsFile file;
    std::string problem;
    std::vector<std::string> settings;
    if (kit::SettingsFile::Parse(text, "f.conf", &file, &problem) != B_OK
        || remote::RemoteSettingsWords(file, &settings, &problem) != B_OK)
        settings.clear();
    const auto parsed = remote::ParseCommandLine(words, settings);
    if (const auto* error = std::get_if<remote::CommandLineError>(&parsed)) {
        if (error->message.empty()
            || (Printable(words) && error->message.find('\n') != std::string::npos))
            abort();
    }
    return 0;
}
