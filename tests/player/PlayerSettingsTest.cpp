// The [player] section under the command line and MPD_HOST: what each
// layer decides, and a bad line named by its file and line.
#include "PlayerSettings.h"

#include <TestSupport.h>

#include <gtest/gtest.h>

#include <vector>

using player::PlayerOptions;
using Source = player::PlayerOptions::Source;

namespace {

// The three places a setting can come from; each row spells out all of them, so none is taken from
// the machine the test runs on.
struct Layers {
    const char* file;  // the settings file's text
    std::vector<std::string_view> words;
    const char* mpdHost;  // MPD_HOST, nullptr: unset
};

// The command line is parsed first and the file is applied to the same options afterwards, so
// ApplySettings has to leave alone what the words decided. The first two steps report B_ERROR
// whatever went wrong, so a B_BAD_VALUE from here comes from ApplySettings.
status_t Resolve(const Layers& layers, PlayerOptions* options, std::string* problem)
{
    // Set before anything is parsed and kept until the return, so that both the command line and
    // the settings see the same environment.
    testsupport::ScopedEnv host("MPD_HOST", layers.mpdHost);
    kit::SettingsFile file;
    if (kit::SettingsFile::Parse(layers.file, "q.conf", &file, problem) != B_OK)
        return B_ERROR;
    if (player::ParseOptions(layers.words, options, problem) != B_OK)
        return B_ERROR;
    return player::ApplySettings(file, options, problem);
}

// An address on the command line beats MPD_HOST, and MPD_HOST beats the file: with "envbox" set,
// "mpd = box" still chooses MPD but leaves no address in the options. A bare --mpd takes the
// file's address, "demo = no" changes nothing, and of two mpd lines the last counts.
TEST(PlayerSettings, CommandLineOverEnvironmentOverFile)
{
    const struct {
        Layers layers;
        Source source;
        const char* host;  // nullptr: MPD_HOST or libmpdclient's default
        // In microseconds. Where MPD is the source the file's period is not taken over, so
        // "advance-every = 5" leaves 20000000; with --demo on the command line the same file gives
        // 5000000.
        bigtime_t period;
        const char* playlist = "";
    } cases[] = {
        { { "", {}, nullptr }, Source::Demo, nullptr, 20000000 },
        { { "[player]\nmpd = box:6601\n", {}, nullptr }, Source::Mpd, "box", 20000000 },
        { { "[player]\nmpd =\n", {}, nullptr }, Source::Mpd, nullptr, 20000000 },
        { { "[player]\nmpd = box\n", {}, "envbox" }, Source::Mpd, nullptr, 20000000 },
        { { "[player]\nmpd = box\n", { "--mpd" }, nullptr }, Source::Mpd, "box", 20000000 },
        { { "[player]\nmpd = box\n", { "--mpd=cli" }, "envbox" }, Source::Mpd, "cli", 20000000 },
        { { "[player]\nmpd = box\n", { "--demo" }, nullptr }, Source::Demo, nullptr, 20000000 },
        { { "[player]\nplaylist = /l\nadvance-every = 5\n", {}, nullptr }, Source::Playlist,
            nullptr, 5000000, "/l" },
        { { "[player]\nadvance-every = 5\n", { "--advance-every=1" }, nullptr }, Source::Demo,
            nullptr, 1000000 },
        { { "[player]\nplaylist = /l\nadvance-every = 5\n", { "--mpd" }, nullptr }, Source::Mpd,
            nullptr, 20000000 },
        { { "[player]\ndemo = no\n[remote]\nsocket = /s\n", {}, nullptr }, Source::Demo, nullptr,
            20000000 },
        { { "[player]\nmpd = a\nmpd = b\n", {}, nullptr }, Source::Mpd, "b", 20000000 },
        // A pace kept for the in-memory sources is no mistake beside MPD.
        { { "[player]\nadvance-every = 5\nmpd = box\n", {}, nullptr }, Source::Mpd, "box",
            20000000 },
        { { "[player]\nadvance-every = 5\nmpd = box\n", { "--demo" }, nullptr }, Source::Demo,
            nullptr, 5000000 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.layers.file) + testing::PrintToString(c.layers.words));
        PlayerOptions options;
        std::string problem;
        ASSERT_EQ(Resolve(c.layers, &options, &problem), B_OK) << problem;
        EXPECT_EQ(options.source, c.source);
        EXPECT_EQ(options.playlistPath, c.playlist);
        // Stops here on a mismatch, since the next step dereferences the address.
        ASSERT_EQ(options.mpdAddress.has_value(), c.host != nullptr);
        if (c.host) {
            EXPECT_EQ(options.mpdAddress->host, c.host);
        }
        EXPECT_EQ(options.advancePeriod, c.period);
    }
}

TEST(PlayerSettings, BadLineIsNamedByFileAndLine)
{
    const struct {
        const char* file;
        const char* problem;
    } cases[] = {
        { "[player]\n\nmdp = x\n", "q.conf:3: unknown setting 'mdp' in [player] (expected demo," },
        { "[player]\nhelp = yes\n", "q.conf:2: unknown setting 'help'" },
        { "[player]\ndemo = maybe\n", "q.conf:2: demo takes yes or no, not 'maybe'" },
        { "[player]\nadvance-every = soon\n", "q.conf:2: --advance-every needs a number" },
        { "[player]\nmpd = host:notaport\n", "q.conf:2: --mpd: not an MPD address" },
        { "[player]\nplaylist =\n", "q.conf:2: --playlist needs a file" },
        { "[player]\ndemo = yes\nmpd = x\n", "q.conf:3: choose one of" },
        { "[player]\nmpd = x\nadvance-every = 0.01\n", "q.conf:3: --advance-every needs" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        PlayerOptions options;
        std::string problem;
        EXPECT_EQ(Resolve({ c.file, {}, nullptr }, &options, &problem), B_BAD_VALUE);
        // Searching backwards from position 0 can match nowhere but at the start, so this is a
        // test for a prefix.
        EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << problem;
        // That hint belongs to mistakes on the command line and would mislead somebody who has to
        // edit the file.
        EXPECT_EQ(problem.find("try --help"), std::string::npos) << problem;
    }
}

}  // namespace
