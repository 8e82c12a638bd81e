// One table of request cases, run against the real program on a playlist
// file and on a private MPD holding the same titles: wherever the two
// backends should behave alike, they are held to the same answers.
#include "MpdServer.h"
#include "PlayerProgram.h"

#include <QuorvantProtocol.h>

#include <gtest/gtest.h>

#include <climits>

using namespace std::chrono_literals;
using namespace quorvant;
using playertest::MpdServer;
using playertest::PlayerProgram;
using playertest::Reply;
using playertest::Target;

namespace {

// One request and the answer it must get. The answer kind decides which of the later fields Check
// reads, so the rest can keep their defaults. The index is an entry's place in the playlist,
// except for PlayerAtLevel, where it carries the volume level.
struct Step {
    uint32 what;
    Target target;
    int32 index;
    enum class Answer { Result, Title, Done, Refused, Volume } answer;
    int32 result = 0;      // Result; Volume: the level reached
    int32 titleIndex = 0;  // Title: the song's place in the standard set
};

using A = Step::Answer;
constexpr int32 kCurrent = kCurrentEntryIndex;

Step Count(int32 expected)
{
    return { B_COUNT_PROPERTIES, Target::Entries, 0, A::Result, expected };
}
// The index is a place in the playlist as it stands now, while the song is a place in the original
// set. They part after a removal: once entry 3 of five is gone, Get(3, 4) expects the fifth song
// at index 3.
Step Get(int32 index, int32 song)
{
    return { B_GET_PROPERTY, Target::Entry, index, A::Title, 0, song };
}
Step Refused(uint32 what, Target target, int32 index = 0)
{
    return { what, target, index, A::Refused };
}
Step Play(int32 index)
{
    return { B_EXECUTE_PROPERTY, Target::Entry, index, A::Done };
}
Step Remove()
{
    return { B_DELETE_PROPERTY, Target::Entry, kCurrent, A::Done };
}
Step Transport(uint32 what)
{
    return { what, Target::Player, 0, A::Done };
}

// Expects the level after the request, not the size of the change: up from 50 is written as 55.
Step Volume(uint32 what, int32 reached)
{
    return { what, Target::Player, 0, A::Volume, reached };
}
Step SetVolume(int32 level, int32 reached)
{
    return { kVolumeSet, Target::PlayerAtLevel, level, A::Volume, reached };
}

struct RequestCase {
    const char* name;
    std::vector<Step> steps;
};

// Steps within a case build on each other, but each case gets a program of its own, so cases can
// be added or moved freely. The counts and titles assume five standard songs. In
// RemovesTheCurrentEntry, removing song 3 makes song 4 current at index 3, and removing index 1
// then leaves songs 0, 2 and 4. In the volume case, up from 98 stops at 100, muting gives 0, and
// up while muted starts from 0, giving 5, which is then the level that unmuting brings back.
const RequestCase kCases[] = {
    { "CountsTheEntries", { Count(5) } },
    { "ReadsEveryTitle", { Get(0, 0), Get(1, 1), Get(2, 2), Get(3, 3), Get(4, 4) } },
    { "RefusesIndicesOutOfRange",
        { Refused(B_GET_PROPERTY, Target::Entry, 5), Refused(B_GET_PROPERTY, Target::Entry, -1),
            Refused(B_GET_PROPERTY, Target::Entry, INT32_MAX),
            Refused(B_GET_PROPERTY, Target::Entry, INT32_MIN),
            Refused(B_EXECUTE_PROPERTY, Target::Entry, 5),
            Refused(B_EXECUTE_PROPERTY, Target::Entry, -1),
            Refused(B_EXECUTE_PROPERTY, Target::Entry, kCurrent), Count(5), Get(4, 4) } },
    { "PlaysTheChosenEntry",
        { Play(2), Get(kCurrent, 2), Play(4), Get(kCurrent, 4), Play(0), Get(kCurrent, 0) } },
    { "NextAndPreviousMoveTheCurrentEntry",
        { Play(1), Transport(kTransportNext), Get(kCurrent, 2), Transport(kTransportNext),
            Get(kCurrent, 3), Transport(kTransportPrevious), Get(kCurrent, 2) } },
    { "PlayPauseAndStopAreAnswered",
        { Play(0), Transport(kTransportPause), Transport(kTransportPause),
            Transport(kTransportPlay), Get(kCurrent, 0), Transport(kTransportStop), Count(5) } },
    { "RemovesTheCurrentEntry",
        { Play(3), Remove(), Count(4), Get(0, 0), Get(2, 2), Get(3, 4), Get(kCurrent, 4), Play(1),
            Remove(), Count(3), Get(1, 2) } },
    { "RemovesOnlyTheCurrentEntry",
        { Play(1), Refused(B_DELETE_PROPERTY, Target::Entry, 0),
            Refused(B_DELETE_PROPERTY, Target::Entry, 1), Count(5) } },
    { "MalformedRequestsChangeNothing",
        { Play(2), Refused(B_GET_PROPERTY, Target::Entries),
            Refused(B_COUNT_PROPERTIES, Target::Entry, 0),
            Refused(B_GET_PROPERTY, Target::PlaylistOnly), Refused(B_GET_PROPERTY, Target::Player),
            Refused(kTransportNext, Target::Entry, 0),
            Refused(kTransportNext, Target::PlaylistOnly),
            Refused(B_DELETE_PROPERTY, Target::Entries),
            Refused(B_EXECUTE_PROPERTY, Target::Player), Refused(800, Target::Player),
            Refused(807, Target::Player), Refused(kVolumeUp, Target::Entries),
            Refused(kVolumeSet, Target::Player), Refused(kVolumeSet, Target::PlayerAtLevel, -1),
            Refused(kVolumeSet, Target::PlayerAtLevel, 101), Count(5), Get(kCurrent, 2) } },
    { "TogglePausesAndResumes",
        { Play(1), Transport(kTransportToggle), Transport(kTransportToggle),
            Transport(kTransportStop), Transport(kTransportToggle), Get(kCurrent, 1) } },
    { "VolumeStepsSetsAndMutes",
        { SetVolume(50, 50), Volume(kVolumeUp, 55), Volume(kVolumeDown, 50),
            Volume(kVolumeDown, 45), Volume(kVolumeMute, 0), Volume(kVolumeMute, 45),
            SetVolume(0, 0), Volume(kVolumeDown, 0), SetVolume(98, 98), Volume(kVolumeUp, 100),
            Volume(kVolumeUp, 100), Volume(kVolumeMute, 0), Volume(kVolumeUp, 5),
            Volume(kVolumeMute, 0), Volume(kVolumeMute, 5) } },
};

// GoogleTest finds this by argument-dependent lookup and prints the name on failure; without it
// the struct would appear as raw bytes.
void PrintTo(const RequestCase& requestCase, std::ostream* out)
{
    *out << requestCase.name;
}

enum class Backend { Playlist, Mpd };

// Gives names such as Mpd_CountsTheEntries. GoogleTest needs them unique and made of letters,
// digits and underscores, so the names in the table must be too.
std::string CaseName(const testing::TestParamInfo<std::tuple<Backend, RequestCase>>& info)
{
    const char* backend = std::get<0>(info.param) == Backend::Mpd ? "Mpd" : "Playlist";
    return std::string(backend) + "_" + std::get<1>(info.param).name;
}

class RequestCases : public testing::TestWithParam<std::tuple<Backend, RequestCase>> {
protected:
    void SetUp() override
    {
        // The titles come first because StartOnPlaylist writes its file from them and Check
        // compares replies with them.
        for (const auto& song : playertest::StandardSongs())
            fTitles.push_back(playertest::ExpectedTitle(song));
        if (std::get<0>(GetParam()) == Backend::Mpd)
            StartOnMpd();
        else
            StartOnPlaylist();
    }

    void StartOnPlaylist()
    {
        std::string text;
        for (const std::string& title : fTitles)
            text += title + "\n";
        testsupport::WriteFile(fDir.File("playlist"), text);
        fProgram.emplace(std::vector<std::string> { "--playlist", fDir.File("playlist"),
            "--advance-every", "0" });
        // A failed ASSERT leaves only this helper, but SetUp does nothing after it, and GoogleTest
        // does not run the test body after a fatal failure in SetUp.
        ASSERT_TRUE(fProgram->WaitUntilServing()) << fProgram->Stderr();
    }

    void StartOnMpd()
    {
        // Where MPD cannot be run, this half of the tests is reported as skipped rather than
        // failed, and the playlist half still runs.
        if (const std::string why = MpdServer::Unavailable(); !why.empty())
            GTEST_SKIP() << why;
        fServer.emplace(playertest::StandardSongs());
        std::string problem;
        ASSERT_TRUE(fServer->Start(&problem)) << problem;
        fProgram.emplace(std::vector<std::string> { "--mpd", fServer->Socket() });
        ASSERT_TRUE(fProgram->WaitUntilServing()) << fProgram->Stderr();
        // Serving requests does not yet mean that the queue has arrived from MPD. Waiting for all
        // five entries keeps the first step from being answered too early; the 5 must match the
        // number of standard songs.
        ASSERT_TRUE(testsupport::WaitUntil(
            [] { return playertest::SendRequest(B_COUNT_PROPERTIES, Target::Entries).result == 5; },
            10s))
            << fProgram->Stderr();
    }

    void Check(const Step& step, size_t number)
    {
        const Reply reply = playertest::SendRequest(step.what, step.target, step.index);
        const std::string where = "step " + std::to_string(number) + " (what "
            + std::to_string(step.what) + ", index " + std::to_string(step.index) + ")";
        ASSERT_EQ(reply.sendStatus, B_OK) << where;
        switch (step.answer) {
        case A::Result:
            // The reply's result, title and volume are optional, and an empty optional equals no
            // value, so a missing field fails these comparisons as a wrong one does.
            EXPECT_EQ(reply.result, step.result) << where;
            break;
        case A::Title:
            EXPECT_EQ(reply.title, fTitles[size_t(step.titleIndex)]) << where;
            break;
        case A::Done:
            EXPECT_EQ(reply.what, B_REPLY) << where;
            // Success is a reply with no fields at all, since a refusal would show up as an error
            // field.
            EXPECT_EQ(reply.fieldCount, 0) << where << ", error " << reply.error.value_or(0);
            break;
        case A::Volume:
            EXPECT_EQ(reply.what, B_REPLY) << where << ", error " << reply.error.value_or(0);
            EXPECT_EQ(reply.volume, step.result) << where;
            break;
        case A::Refused:
            EXPECT_TRUE(reply.error.has_value()) << where;
            // A missing error counts as B_OK here, so a refusal needs an error field that also
            // holds a real error code.
            EXPECT_NE(reply.error.value_or(B_OK), B_OK) << where;
            EXPECT_FALSE(reply.result.has_value()) << where;
            EXPECT_FALSE(reply.title.has_value()) << where;
            break;
        }
    }

    // Members are destroyed in reverse order, and the order matters: the program stops before the
    // MPD it talks to, both stop before their directories go, and the watchdog still covers that
    // shutdown.
    testsupport::ScopedRuntimeDir fRuntime;
    testsupport::TempDir fDir;
    testsupport::Watchdog fWatchdog { 60s, "RequestCases" };
    std::optional<MpdServer> fServer;
    std::optional<PlayerProgram> fProgram;
    std::vector<std::string> fTitles;
};

}  // namespace

TEST_P(RequestCases, AnswersAsTheTableSays)
{
    const auto& steps = std::get<1>(GetParam()).steps;
    // Failed expectations do not end the loop, so later steps still run; the first failing step
    // number is the one to look at.
    for (size_t i = 0; i < steps.size(); i++)
        Check(steps[i], i);
}

// Pairs each case with both backends, so one new row in the table adds two tests.
INSTANTIATE_TEST_SUITE_P(Backends, RequestCases,
    testing::Combine(testing::Values(Backend::Playlist, Backend::Mpd), testing::ValuesIn(kCases)),
    CaseName);
