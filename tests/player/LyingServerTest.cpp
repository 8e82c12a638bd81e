// quorvant-player --mpd against a server that claims far more than it
// sends: the mirror holds what arrived, up to the front end's row cap, and
// the player says once that the queue was cut.
#include "PlayerProgram.h"
#include "ScriptedMpd.h"

#include <ProcessProbes.h>

#include <AppDefs.h>

#include <gtest/gtest.h>

#include <algorithm>

using namespace std::chrono_literals;
using playertest::PlayerProgram;
using playertest::ScriptedMpd;
using playertest::SendRequest;
using playertest::Target;
using testsupport::WaitUntil;

namespace {

// Two hundred million entries claimed, one song sent, at the far end, in
// every answer whatever range was asked for.
std::optional<std::string> ClaimsTwoHundredMillion(std::string_view line)
{
    if (line.starts_with("idle"))
        return std::string();  // nothing changes: the client waits
    if (line == "status")
        return "volume: 50\nplaylist: 2\nplaylistlength: 200000000\nsong: 199999999\n"
               "songid: 1\nstate: play\nOK\n";
    if (line.starts_with("plchanges"))
        return "file: far/away.flac\nTitle: The End\nPos: 199999999\nId: 1\nOK\n";
    return "OK\n";
}

}  // namespace

TEST(LyingServer, AQueueClaimedFarLargerThanSentIsCutWithOneLine)
{
    testsupport::Watchdog watchdog(60s, "LyingServer");
    testsupport::ScopedRuntimeDir runtime;
    ScriptedMpd mpd(ClaimsTwoHundredMillion);
    ASSERT_TRUE(mpd.Listening());
    PlayerProgram program({ "--mpd", mpd.Socket() });
    ASSERT_TRUE(program.WaitUntilServing()) << program.Stderr();

    const std::string cut = "has a queue of 200000000 entries; showing the first 1048576";
    ASSERT_TRUE(WaitUntil(
        [&] {
            return program.Stderr().find(cut) != std::string::npos
                && SendRequest(B_COUNT_PROPERTIES, Target::Entries).result == 0;
        },
        20s))
        << program.Stderr();
    EXPECT_TRUE(program.Process().Running());
    if (QUORVANT_OWN_ALLOCATOR) {
        const long kilobytes = testsupport::ResidentKilobytes(program.Process().Pid());
        EXPECT_GT(kilobytes, 0);
        EXPECT_LT(kilobytes, 300 * 1024);
    }
    const std::string errors = program.Stderr();
    EXPECT_EQ(errors.find(cut), errors.rfind(cut)) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 2) << errors;  // and "connected"
}
