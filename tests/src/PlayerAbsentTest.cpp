// With no player running the front end shows no rows and no title, loses
// commands without a word, and picks the player up once it answers.
#include "FrontEndSession.h"

#include <FrontEndDefs.h>
#include <QuorvantProtocol.h>

#include <gtest/gtest.h>

using namespace frontendtest;
using namespace quorvant;

namespace {

TEST(PlayerAbsent, NothingIsShownAndCommandsAreLostUntilThePlayerAnswers)
{
    FrontEndSession session(
        { "count 2\ntitle 0 One\ntitle 1 Two\ncurrent Back again\n", "1152x864", false });
    const BRect frame = session.Frame();
    session.Key(kKeyOk);
    bool shown = false;
    Snapshot shot = session.WaitForShot(
        [&](const Snapshot& s) {
            return s.All(MarkerProbe(frame, PlaylistFrame(frame).LeftTop()), frontend::kGreen);
        },
        &shown);
    ASSERT_TRUE(shown) << "OK did not bring the window up";
    EXPECT_TRUE(shot.All(PlaylistFrame(frame), frontend::kBackground)) << "no rows";
    EXPECT_TRUE(shot.All(TitleFrame(frame), frontend::kBackground)) << "no title";
    EXPECT_TRUE(shot.All(MarkerProbe(frame, BarFrame(frame).LeftTop()), frontend::kBlack));

    // Into the bar and "play": the command goes nowhere.
    session.Key(kKeyDown);
    session.Key(kKeyOk);
    bool entered = false;
    session.WaitForShot(
        [&](const Snapshot& s) { return s.Has(LabelBox(frame, 0), frontend::kGreen); }, &entered);
    ASSERT_TRUE(entered);
    session.Key(kKeyDown);
    session.Key(kKeyOk);
    bool moved = false;
    session.WaitForShot(
        [&](const Snapshot& s) { return s.Has(LabelBox(frame, 1), frontend::kGreen); }, &moved);
    EXPECT_TRUE(moved);
    EXPECT_TRUE(session.FrontEndRunning());

    session.StartPlayer();
    EXPECT_TRUE(session.WaitForRequests([](const auto& lines) {
        return std::find(lines.begin(), lines.end(), kCurrentTitleRequest) != lines.end();
    })) << "the title view never asked the new player";

    // "play" once more; the one sent while the player was away is gone.
    session.Keys({ kKeyOk });
    const auto requests = session.RequestsSince(0);
    const auto play = std::find(requests.begin(), requests.end(), "802 direct:Player");
    ASSERT_NE(play, requests.end());
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "802 direct:Player"), 1);
    ASSERT_GE(requests.end() - play, 4);
    EXPECT_EQ(std::vector<std::string>(play, play + 4),
        (std::vector<std::string> { "802 direct:Player", kCountRequest, TitleRequest(0),
            TitleRequest(1) }));
    shot = session.Shot();
    EXPECT_TRUE(shot.Has(RowFrame(frame, 1), frontend::kDim));
    EXPECT_TRUE(shot.Has(TitleFrame(frame), frontend::kWhite));

    // Gone again: the rows stay as they were built, the commands are lost again.
    session.StopPlayer();
    session.Key(kKeyDown);
    session.Key(kKeyOk);
    bool stillWorking = false;
    session.WaitForShot(
        [&](const Snapshot& s) { return s.Has(LabelBox(frame, 2), frontend::kGreen); },
        &stillWorking);
    EXPECT_TRUE(stillWorking);
    EXPECT_TRUE(session.FrontEndRunning());
}

}  // namespace
