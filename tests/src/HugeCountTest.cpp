// A player that claims an absurd playlist and then dies in the middle of the
// rebuild: the front end stops asking at the first failed request, shows
// the rows it got, keeps taking keys and keeps its memory.
#include "FrontEndSession.h"

#include <FrontEndDefs.h>
#include <ProcessProbes.h>
#include <QuorvantProtocol.h>

#include <gtest/gtest.h>

#include <string>

using namespace frontendtest;
using namespace quorvant;

namespace {

TEST(HugeCount, APlayerThatDiesMidRebuildLeavesTheRowsBuiltAndAResponsiveFrontEnd)
{
    // Started without a player, so the first build (at start-up) is quick
    // and the long one runs on the window thread, where keys are handled. A
    // snapshot is taken by the window thread: once one comes back, start-up
    // is over.
    FrontEndSession session({ "count 2147483647\ngenerate 3000 Song\n", "1152x864", false });
    const BRect frame = session.Frame();
    session.Shot();
    const long baseline = testsupport::ResidentKilobytes(session.FrontEndPid());
    ASSERT_GT(baseline, 0);

    session.StartPlayer();
    session.Key(kKeyOk);  // shows the window; its activation rebuilds the rows
    ASSERT_TRUE(session.WaitForRequests([](const auto& lines) {
        return std::find(lines.begin(), lines.end(), TitleRequest(2000)) != lines.end();
    })) << "the rebuild never got going";
    session.StopPlayer();

    // Once the rebuild has given up the window draws the rows it got.
    bool drawn = false;
    const Snapshot shot = session.WaitForShot(
        [&](const Snapshot& s) {
            return s.Has(RowFrame(frame, 0), frontend::kWhite)
                && s.Has(RowFrame(frame, 1), frontend::kWhite);
        },
        &drawn);
    EXPECT_TRUE(drawn) << "no rows on the screen after the player died";

    session.Key(kKeyDown);
    bool moved = false;
    session.WaitForShot(
        [&](const Snapshot& s) {
            return s.All(MarkerProbe(frame, BarFrame(frame).LeftTop()), frontend::kGreen);
        },
        &moved);
    EXPECT_TRUE(moved) << "the front end no longer takes keys";
    EXPECT_TRUE(session.FrontEndRunning());

    // A few thousand rows (about 1 MB, some 70 MB with a sanitizer's shadow
    // memory), nowhere near what believing 2^31 - 1 would cost: 256 MB more
    // at most.
    const long resident = testsupport::ResidentKilobytes(session.FrontEndPid());
    EXPECT_LT(resident - baseline, 256 * 1024)
        << "resident " << resident << " kB, at start " << baseline << " kB";
}

}  // namespace
