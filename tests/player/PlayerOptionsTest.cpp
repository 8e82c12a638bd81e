#include "PlayerOptions.h"

#include <gtest/gtest.h>

#include <vector>

using player::PlayerOptions;
using Source = player::PlayerOptions::Source;

namespace {

status_t Parse(std::vector<std::string_view> words, PlayerOptions* options, std::string* problem)
{
    return player::ParseOptions(words, options, problem);
}

}  // namespace

TEST(PlayerOptions, ReadsEveryAcceptedForm)
{
    const struct {
        std::vector<std::string_view> words;
        Source source;
        const char* playlist;
        const char* mpdHost;   // nullptr: from the environment
        bigtime_t period;
        bool help;
    } cases[] = {
        {{}, Source::Demo, "", nullptr, 20000000, false},
        {{"--demo"}, Source::Demo, "", nullptr, 20000000, false},
        {{"--playlist", "list.txt"}, Source::Playlist, "list.txt", nullptr, 20000000, false},
        {{"--playlist=list.txt", "--advance-every", "0"}, Source::Playlist, "list.txt", nullptr, 0, false},
        {{"--advance-every=0.25", "--demo"}, Source::Demo, "", nullptr, 250000, false},
        {{"--mpd"}, Source::Mpd, "", nullptr, 20000000, false},
        {{"--mpd", "/run/mpd.sock"}, Source::Mpd, "", "/run/mpd.sock", 20000000, false},
        {{"--mpd", "--advance-every", "3"}, Source::Mpd, "", nullptr, 3000000, false},
        {{"--mpd=pw@host:6601"}, Source::Mpd, "", "host", 20000000, false},
        {{"--mpd", "@abstract"}, Source::Mpd, "", "@abstract", 20000000, false},
        {{"--help"}, Source::Demo, "", nullptr, 20000000, true},
        {{"--mpd", "-h"}, Source::Mpd, "", nullptr, 20000000, true},
    };
    for (const auto& c : cases) {
        const std::string label = testing::PrintToString(c.words);
        PlayerOptions options;
        std::string problem;
        ASSERT_EQ(Parse(c.words, &options, &problem), B_OK) << label << ": " << problem;
        EXPECT_EQ(options.source, c.source) << label;
        EXPECT_EQ(options.playlistPath, c.playlist) << label;
        EXPECT_EQ(options.mpdAddress.has_value(), c.mpdHost != nullptr) << label;
        if (c.mpdHost && options.mpdAddress) {
            EXPECT_EQ(options.mpdAddress->host, c.mpdHost) << label;
        }
        EXPECT_EQ(options.advancePeriod, c.period) << label;
        EXPECT_EQ(options.help, c.help) << label;
    }
}

TEST(PlayerOptions, RefusesWhatItDoesNotKnowWithOneLine)
{
    const std::vector<std::vector<std::string_view>> cases = {
        {"--bogus"},
        {"stray"},
        {"--playlist"},
        {"--playlist="},
        {"--playlist", "a", "--mpd"},
        {"--demo", "--mpd"},
        {"--mpd", "host:99999"},
        {"--mpd=secret@"},
        {"--advance-every"},
        {"--advance-every", "-1"},
        {"--advance-every", "soon"},
        {"--advance-every", "nan"},
        {"--advance-every", "1e300"},
        {"--demo=yes"},
    };
    for (const auto& words : cases) {
        const std::string label = testing::PrintToString(words);
        PlayerOptions options;
        std::string problem;
        EXPECT_EQ(Parse(words, &options, &problem), B_BAD_VALUE) << label;
        EXPECT_FALSE(problem.empty()) << label;
        EXPECT_EQ(problem.find('\n'), std::string::npos) << label;
    }
}

TEST(PlayerOptions, ProblemsNeverEchoAPassword)
{
    PlayerOptions options;
    std::string problem;
    ASSERT_EQ(Parse({"--mpd", "hunter2@host:0"}, &options, &problem), B_BAD_VALUE);
    EXPECT_EQ(problem.find("hunter2"), std::string::npos) << problem;
}
