// Arbitrary words as quorvant-player's command line, then the same words
// as the [player] section under it: every refusal is one line, and what is
// accepted holds together.
#include "OptionWords.h"

#include <PlayerSettings.h>

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<std::string_view> words = OptionWords(data, size);
    player::PlayerOptions options;
    std::string problem;
    if (player::ParseOptions(words, &options, &problem) != B_OK) {
        if (problem.empty() || (Printable(words) && problem.find('\n') != std::string::npos))
            abort();
        return 0;
    }
    if (options.advancePeriod < 0 || (options.advancePeriod > 0 && options.advancePeriod < 100000))
        abort();
    if (options.source == player::PlayerOptions::Source::Playlist && options.playlistPath.empty())
        abort();
    std::string text = "[player]\n";
    for (std::string_view word : words)
        text.append(word.substr(word.starts_with("--") ? 2 : 0)).append("\n");
    kit::SettingsFile file;
    if (kit::SettingsFile::Parse(text, "f.conf", &file, &problem) == B_OK
        && player::ApplySettings(file, &options, &problem) != B_OK
        && !problem.starts_with("f.conf:"))
        abort();
    return 0;
}
