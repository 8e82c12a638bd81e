// quorvant-player's memory after a burst: once a large change of MPD's
// queue has been read, what the read needed goes back to the system and
// only the mirror stays.
#include "PlayerProgram.h"
#include "ScriptedMpd.h"

#include <ProcessProbes.h>

#include <AppDefs.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

using namespace std::chrono_literals;
using playertest::PlayerProgram;
using playertest::SendRequest;
using playertest::Target;
using testsupport::ResidentKilobytes;
using testsupport::WaitUntil;

namespace {

// A queue of `entries` songs whose every title changes `changes` times: the
// client is told of a change each time it goes idle until then.
class ChangingQueue {
public:
    ChangingQueue(unsigned entries, int changes) : fEntries(entries), fChangesLeft(changes) {}

    std::optional<std::string> operator()(std::string_view line)
    {
        if (line.starts_with("idle")) {
            if (fChangesLeft == 0)
                return std::string();
            fChangesLeft--;
            fVersion++;
            return "changed: playlist\nOK\n";
        }
        if (line == "status")
            return "playlist: " + std::to_string(fVersion) + "\nplaylistlength: "
                + std::to_string(fEntries) + "\nsong: 0\nsongid: 1\nstate: play\nOK\n";
        unsigned since = 0, start = 0, end = 0;
        if (std::sscanf(std::string(line).c_str(), "plchanges \"%u\" \"%u:%u\"", &since, &start,
                &end)
            == 3) {
            std::string answer;
            for (unsigned pos = start; pos < end && pos < fEntries; pos++) {
                answer += "file: song" + std::to_string(pos) + ".flac\nTitle: v"
                    + std::to_string(fVersion) + " " + std::string(300, 't')
                    + "\nPos: " + std::to_string(pos) + "\nId: " + std::to_string(pos + 1) + "\n";
            }
            return answer + "OK\n";
        }
        return "OK\n";
    }

private:
    const unsigned fEntries;
    int fChangesLeft;
    unsigned fVersion = 2;
};

}  // namespace

TEST(PlayerMemory, GoesBackAfterTheWholeQueueChanged)
{
    if (!QUORVANT_OWN_ALLOCATOR)
        GTEST_SKIP() << "resident memory means nothing under a sanitizer's allocator";
    testsupport::Watchdog watchdog(60s, "PlayerMemory");
    testsupport::ScopedRuntimeDir runtime;
    constexpr int32 kEntries = 131072;
    playertest::ScriptedMpd mpd(ChangingQueue(kEntries, 4));
    PlayerProgram program({ "--mpd", mpd.Socket() });
    ASSERT_TRUE(program.WaitUntilServing()) << program.Stderr();
    // The fourth change (version 6) is the last one.
    ASSERT_TRUE(WaitUntil(
        [] {
            const auto title = playertest::FetchCurrentTitle();
            return title && title->starts_with("v6 ");
        },
        30s))
        << program.Stderr();
    EXPECT_EQ(SendRequest(B_COUNT_PROPERTIES, Target::Entries).result, kEntries);
    std::this_thread::sleep_for(200ms);
    // The titles take about 45 MB; without giving back it stayed at 140.
    const long kilobytes = ResidentKilobytes(program.Process().Pid());
    EXPECT_GT(kilobytes, 0);
    EXPECT_LT(kilobytes, 90 * 1024);
}
