// A player that stops reading (SIGSTOP by pid, as a hung MPD call or a
// debugger would leave it) costs the front end one reply deadline, not the
// screen: keys go on being taken and handled in order, and the front end
// picks the player up again once it answers.
#include "FrontEndSession.h"

#include <FrontEndDefs.h>
#include <QuorvantProtocol.h>

#include <gtest/gtest.h>

#include <thread>

using namespace frontendtest;
using namespace quorvant;
using namespace std::chrono_literals;

namespace {

const std::string kTable = "count 3\ntitle 0 One\ntitle 1 Two\ntitle 2 Three\ncurrent Now\n";

bool AllBlack(const Snapshot& shot)
{
    return shot.All(BRect(0, 0, float(shot.Width() - 1), float(shot.Height() - 1)),
        frontend::kBlack);
}

bool MarkerGreen(const Snapshot& shot, BRect frame, BRect panel)
{
    return shot.All(MarkerProbe(frame, panel.LeftTop()), frontend::kGreen);
}

std::chrono::milliseconds Since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
}

TEST(StoppedPlayer, KeysAreHandledInOrderAndCancelHidesTheWindow)
{
    FrontEndSession session({ kTable });
    const BRect frame = session.Frame();
    session.Keys({ kKeyOk });
    ASSERT_TRUE(MarkerGreen(session.Shot(), frame, PlaylistFrame(frame)));

    session.PausePlayer();
    // Long enough for a pulse's title request to be waiting on the player.
    std::this_thread::sleep_for(250ms);
    const auto start = std::chrono::steady_clock::now();
    // Into the bar, enter it, leave it, hide: in any other order the window
    // would not end hidden with the bar current.
    for (uint32 key : { kKeyDown, kKeyOk, kKeyCancel, kKeyCancel })
        session.Key(key);
    bool hidden = false;
    session.WaitForShot(AllBlack, &hidden);
    const auto took = Since(start);
    ASSERT_TRUE(hidden) << "the window stayed up while the player was stopped";
    EXPECT_LE(took, Patient(1500ms)) << "hiding took " << took.count() << " ms";

    session.ResumePlayer();
    const size_t pulses = session.CountRequests(kCurrentTitleRequest);
    EXPECT_TRUE(session.WaitForRequests([&](const auto& lines) {
        return size_t(std::count(lines.begin(), lines.end(), kCurrentTitleRequest)) >= pulses + 2;
    })) << "the front end never asked the player again";
    session.Keys({ kKeyOk });
    const Snapshot shot = session.Shot();
    EXPECT_TRUE(MarkerGreen(shot, frame, BarFrame(frame))) << "the Down was lost";
    EXPECT_TRUE(shot.Has(RowFrame(frame, 2), frontend::kDim)) << "the rows were not rebuilt";
}

TEST(StoppedPlayer, AFrontEndStartedMeanwhileTakesOk)
{
    SessionOptions options { kTable };
    options.playerStopped = true;
    // A stopped player is no slower under a sanitizer: the deadline stays
    // short of the remote's own two seconds.
    options.playerTimeout = "0.5";
    FrontEndSession session(options);
    const BRect frame = session.Frame();
    const RemoteSend ok = session.SendWithRemote("ok");
    EXPECT_EQ(ok.exitCode, 0) << ok.err;
    EXPECT_LE(ok.took, Patient(2500ms)) << "taking OK took " << ok.took.count() << " ms";
    bool shown = false;
    session.WaitForShot(
        [&](const Snapshot& shot) { return MarkerGreen(shot, frame, PlaylistFrame(frame)); },
        &shown);
    EXPECT_TRUE(shown) << "OK did not bring the window up";

    session.ResumePlayer();
    bool titled = false;
    session.WaitForShot(
        [&](const Snapshot& shot) { return shot.Has(TitleFrame(frame), frontend::kWhite); },
        &titled);
    EXPECT_TRUE(titled) << "the title never came once the player went on";
}

}  // namespace
