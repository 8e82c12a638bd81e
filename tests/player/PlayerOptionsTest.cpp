/*
 * Feeds word lists to player::ParseOptions and checks the options it fills in or the problem text
 * it leaves. Each test is a table of rows walked by one loop, and each row gets a fresh
 * PlayerOptions and problem string, so nothing carries over from one row to the next. Accepted
 * rows are compared field by field, refused rows by status and by a fragment of the message. No
 * process is started and no file is opened here, so a path such as list.txt need not exist.
 */
#include "PlayerOptions.h"

#include <gtest/gtest.h>

#include <vector>

using player::PlayerOptions;
using Source = player::PlayerOptions::Source;

namespace {

// Takes the words as a vector by value so that a call can pass a braced list. The views point at
// string literals, which outlive the call.
status_t Parse(std::vector<std::string_view> words, PlayerOptions* options, std::string* problem)
{
    return player::ParseOptions(words, options, problem);
}

}  // namespace

// The rows also fix the looser spellings: an unambiguous prefix stands for the whole option
// ("--adv", "1" gives 1000000), and the address for --mpd may come before it, after it, after "--"
// or behind "=".
TEST(PlayerOptions, ReadsEveryAcceptedForm)
{
    const struct {
        std::vector<std::string_view> words;
        // Rows for --help and --version expect Demo, the value the source has when no option
        // chooses one.
        Source source;
        const char* playlist;
        const char* mpdHost;  // nullptr: from the environment
        // In microseconds: "0.25" becomes 250000, and 20000000 (20 seconds) is what stays when no
        // period is given. Zero is accepted and kept as zero.
        bigtime_t period;
        bool help;
        // Has a default so that just the --version row needs to spell it out.
        bool version = false;
    } cases[] = {
        { {}, Source::Demo, "", nullptr, 20000000, false },
        { { "--demo" }, Source::Demo, "", nullptr, 20000000, false },
        { { "--playlist", "list.txt" }, Source::Playlist, "list.txt", nullptr, 20000000, false },
        { { "--playlist=list.txt", "--advance-every", "0" }, Source::Playlist, "list.txt", nullptr,
            0, false },
        { { "--advance-every=0.25", "--demo" }, Source::Demo, "", nullptr, 250000, false },
        { { "--mpd" }, Source::Mpd, "", nullptr, 20000000, false },
        { { "--mpd", "/run/mpd.sock" }, Source::Mpd, "", "/run/mpd.sock", 20000000, false },
        { { "--mpd=/run/mpd.sock" }, Source::Mpd, "", "/run/mpd.sock", 20000000, false },
        { { "/run/mpd.sock", "--mpd" }, Source::Mpd, "", "/run/mpd.sock", 20000000, false },
        { { "--mpd", "--", "@abstract" }, Source::Mpd, "", "@abstract", 20000000, false },
        { { "--play=l", "--adv", "1" }, Source::Playlist, "l", nullptr, 1000000, false },
        { { "--version" }, Source::Demo, "", nullptr, 20000000, false, true },
        { { "--mpd=pw@host:6601" }, Source::Mpd, "", "host", 20000000, false },
        { { "--mpd", "@abstract" }, Source::Mpd, "", "@abstract", 20000000, false },
        { { "--help" }, Source::Demo, "", nullptr, 20000000, true },
        { { "--mpd", "-h" }, Source::Mpd, "", nullptr, 20000000, true },
    };
    for (const auto& c : cases) {
        const std::string label = testing::PrintToString(c.words);
        PlayerOptions options;
        std::string problem;
        // An assertion, not an expectation: after a refusal the fields below would say nothing
        // useful. It leaves the whole test, so later rows do not run.
        ASSERT_EQ(Parse(c.words, &options, &problem), B_OK) << label << ": " << problem;
        EXPECT_EQ(options.source, c.source) << label;
        EXPECT_EQ(options.playlistPath, c.playlist) << label;
        EXPECT_EQ(options.mpdAddress.has_value(), c.mpdHost != nullptr) << label;
        // The mismatch is already reported above; this keeps a missing address from being
        // dereferenced.
        if (c.mpdHost && options.mpdAddress) {
            // The host alone is compared, so "pw@host:6601" must come apart into password, host
            // and port to give "host".
            EXPECT_EQ(options.mpdAddress->host, c.mpdHost) << label;
        }
        EXPECT_EQ(options.advancePeriod, c.period) << label;
        EXPECT_EQ(options.help, c.help) << label;
        EXPECT_EQ(options.version, c.version) << label;
    }
}

// Conflicts are refused in either order, and a period beside --mpd counts as one. With two stray
// words after --mpd, neither is taken as the address and the first is the one named.
TEST(PlayerOptions, RefusesWhatItDoesNotKnowWithOneLineSayingWhat)
{
    const struct {
        std::vector<std::string_view> words;
        // A fragment that the message must contain, so the wording around it may change freely.
        const char* says;
    } cases[] = {
        { { "--bogus" }, "unknown option '--bogus'" },
        { { "--bogus=1" }, "unknown option '--bogus'" },
        { { "-x" }, "unknown option '-x'" },
        { { "stray" }, "unexpected argument 'stray'" },
        { { "--", "--help" }, "unexpected argument '--help'" },
        { { "--mpd", "a", "b" }, "unexpected argument 'a'" },
        { { "--mpd=host", "extra" }, "unexpected argument 'extra'" },
        { { "--playlist" }, "--playlist is missing its FILE" },
        { { "--playlist=" }, "--playlist needs a file" },
        { { "--advance-every" }, "--advance-every is missing its SECONDS" },
        { { "--playlist", "a", "--mpd" }, "choose one of" },
        { { "--demo", "--mpd" }, "choose one of" },
        { { "--mpd", "--advance-every", "5" }, "--advance-every applies to --demo and --playlist" },
        { { "--advance-every=5", "--mpd=host" },
            "--advance-every applies to --demo and --playlist" },
        { { "--mpd", "host:99999" }, "not an MPD address" },
        { { "--mpd=secret@" }, "not an MPD address" },
        { { "--mpd=" }, "not an MPD address" },
        { { "--advance-every", "-1" }, "number of seconds" },
        { { "--advance-every", "soon" }, "number of seconds" },
        { { "--advance-every", "nan" }, "number of seconds" },
        { { "--advance-every", "1e300" }, "number of seconds" },
        { { "--advance-every", "0.000001" }, "at least 0.1" },
        { { "--advance-every", "0.09" }, "at least 0.1" },
        { { "--demo=yes" }, "--demo takes no value" },
        { { "--version=2" }, "--version takes no value" },
    };
    for (const auto& c : cases) {
        const std::string label = testing::PrintToString(c.words);
        PlayerOptions options;
        std::string problem;
        // An expectation, so that one wrongly accepted row does not hide the rows after it.
        EXPECT_EQ(Parse(c.words, &options, &problem), B_BAD_VALUE) << label;
        EXPECT_NE(problem.find(c.says), std::string::npos) << label << ": " << problem;
        // The program's error output is expected to be one line, which a line break inside the
        // problem would spoil.
        EXPECT_EQ(problem.find('\n'), std::string::npos) << label;
    }
}

TEST(PlayerOptions, ProblemsNeverEchoAPassword)
{
    PlayerOptions options;
    std::string problem;
    // Port 0 gets the address refused, which is what brings a message about it into being; a valid
    // address would leave nothing to search for the password.
    ASSERT_EQ(Parse({ "--mpd", "hunter2@host:0" }, &options, &problem), B_BAD_VALUE);
    EXPECT_EQ(problem.find("hunter2"), std::string::npos) << problem;
}

// A bare --mpris is accepted with an empty name, while "--mpris=" with nothing after it is
// refused. Slashes, a leading dot and doubled dots are refused as well, but a single inner dot as
// in "mpv.instance42" is fine.
TEST(PlayerOptions, MprisTakesAnOptionalPlayerName)
{
    const struct {
        std::vector<std::string_view> words;
        const char* name;  // nullptr: refused
        const char* says = "";
    } cases[] = {
        { { "--mpris" }, "" },
        { { "--mpris=vlc" }, "vlc" },
        { { "--mpris", "mpv.instance42" }, "mpv.instance42" },
        { { "--mpris=vlc", "extra" }, nullptr, "unexpected argument 'extra'" },
        { { "--mpris=" }, nullptr, "not a player name" },
        { { "--mpris=org/vlc" }, nullptr, "not a player name" },
        { { "--mpris=.vlc" }, nullptr, "not a player name" },
        { { "--mpris=a..b" }, nullptr, "not a player name" },
        { { "--mpris", "--mpd" }, nullptr, "choose one of" },
        { { "--mpris", "--advance-every=1" }, nullptr, "not to --mpris" },
    };
    for (const auto& c : cases) {
        const std::string label = testing::PrintToString(c.words);
        PlayerOptions options;
        std::string problem;
        const status_t status = Parse(c.words, &options, &problem);
        // Tested against nullptr and not for emptiness, because "" is the name expected from a
        // bare --mpris.
        if (c.name == nullptr) {
            EXPECT_EQ(status, B_BAD_VALUE) << label;
            EXPECT_NE(problem.find(c.says), std::string::npos) << label << ": " << problem;
            continue;
        }
        ASSERT_EQ(status, B_OK) << label << ": " << problem;
        EXPECT_EQ(options.source, Source::Mpris) << label;
        EXPECT_EQ(options.mprisName, c.name) << label;
    }
}
