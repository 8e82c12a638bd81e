#include "PlayerSettings.h"

#include <SettingsOptions.h>

#include <cstdlib>

namespace player {

namespace {

constexpr std::string_view kNotSettings[] = { "help", "version", "config" };

bool MpdHostInEnvironment()
{
    const char* host = std::getenv("MPD_HOST");
    return host != nullptr && host[0] != '\0';
}

}  // namespace

status_t ApplySettings(const kit::SettingsFile& file, PlayerOptions* commandLine,
    std::string* problem)
{
    std::vector<kit::SettingsWord> words;
    if (kit::SettingsWords(file, "player", OptionTable(), kNotSettings, &words, problem) != B_OK)
        return B_BAD_VALUE;
    // Each source line is parsed with those before it, so a problem (a bad
    // value, or two sources) is laid at the line that brings it. The pace
    // is read on its own: kept in the file for the in-memory sources, it
    // is no mistake while the file or the command line names MPD.
    PlayerOptions fromFile;
    std::vector<std::string_view> sources;
    for (const kit::SettingsWord& word : words) {
        const bool pace = word.word.starts_with("--advance-every");
        if (!pace)
            sources.push_back(word.word);
        const std::string_view alone[] = { word.word };
        PlayerOptions parsed;
        std::string wordProblem;
        if (ParseOptions(pace ? std::span<const std::string_view>(alone) : sources, &parsed,
                &wordProblem)
            != B_OK) {
            *problem = kit::SettingsWordProblem(file, word, wordProblem);
            return B_BAD_VALUE;
        }
        if (pace) {
            fromFile.advancePeriod = parsed.advancePeriod;
            fromFile.advanceGiven = true;
        } else {
            const PlayerOptions keep = fromFile;
            fromFile = std::move(parsed);
            fromFile.advancePeriod = keep.advancePeriod;
            fromFile.advanceGiven = keep.advanceGiven;
        }
    }
    PlayerOptions& merged = *commandLine;
    const bool addressOnCommandLine = merged.mpdAddress.has_value();
    if (!merged.sourceGiven) {
        merged.source = fromFile.source;
        merged.playlistPath = fromFile.playlistPath;
        merged.mpdAddress = fromFile.mpdAddress;
        merged.mprisName = fromFile.mprisName;
        merged.sourceGiven = fromFile.sourceGiven;
    } else if (merged.source == fromFile.source) {
        // "--mpd" alone with "mpd = HOST" in the file: the file's HOST
        if (!merged.mpdAddress)
            merged.mpdAddress = fromFile.mpdAddress;
        if (merged.mprisName.empty())
            merged.mprisName = fromFile.mprisName;
    }
    // MPD_HOST stands above the file's address, below the command line's.
    if (merged.mpdAddress && !addressOnCommandLine && MpdHostInEnvironment())
        merged.mpdAddress.reset();
    // The file's pace is for the in-memory sources; a mirror chosen on the
    // command line makes it moot rather than wrong.
    const bool inMemory = merged.source == PlayerOptions::Source::Demo
        || merged.source == PlayerOptions::Source::Playlist;
    if (!merged.advanceGiven && fromFile.advanceGiven && inMemory)
        merged.advancePeriod = fromFile.advancePeriod;
    return B_OK;
}

status_t ResolveOptions(std::span<const std::string_view> arguments, PlayerOptions* options,
    std::string* problem)
{
    PlayerOptions commandLine;
    if (ParseOptions(arguments, &commandLine, problem) != B_OK)
        return B_BAD_VALUE;
    if (!commandLine.help && !commandLine.version) {
        std::string configPath;
        kit::SettingsFile file;
        if (kit::FindConfigOption(arguments, &configPath, problem) != B_OK
            || kit::LoadSettings(configPath, &file, problem) != B_OK
            || ApplySettings(file, &commandLine, problem) != B_OK)
            return B_BAD_VALUE;
    }
    *options = std::move(commandLine);
    return B_OK;
}

}  // namespace player
