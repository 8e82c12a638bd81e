// The window's life: hidden until OK, keys dropped while hidden, hidden
// again by Cancel at the top level, and every other code redrawing.
#include "FrontEndSession.h"

#include <FrontEndDefs.h>
#include <QuorvantProtocol.h>

#include <gtest/gtest.h>

using namespace frontendtest;
using namespace quorvant;

namespace {

const std::string kThreeEntries = "count 3\ntitle 0 One\ntitle 1 Two\ntitle 2 Three\ncurrent Now\n";
const std::vector<std::string> kRebuild
    = { kCountRequest, TitleRequest(0), TitleRequest(1), TitleRequest(2) };

bool AllBlack(const Snapshot& shot)
{
    return shot.All(BRect(0, 0, float(shot.Width() - 1), float(shot.Height() - 1)),
        frontend::kBlack);
}

// Which panel's marker is green, and that the other one's is black.
void ExpectCurrentPanel(FrontEndSession& session, const Snapshot& shot, bool playlistCurrent)
{
    const BRect playlistMarker
        = MarkerProbe(session.Frame(), PlaylistFrame(session.Frame()).LeftTop());
    const BRect barMarker = MarkerProbe(session.Frame(), BarFrame(session.Frame()).LeftTop());
    EXPECT_TRUE(shot.All(playlistMarker, playlistCurrent ? frontend::kGreen : frontend::kBlack));
    EXPECT_TRUE(shot.All(barMarker, playlistCurrent ? frontend::kBlack : frontend::kGreen));
}

TEST(MainWindow, StartsHiddenAfterTheFirstBuild)
{
    FrontEndSession session({ kThreeEntries });
    const auto requests = session.RequestsSince(0);
    EXPECT_EQ(requests, kRebuild)
        << "the playlist is built once at start and nothing else is asked";
    const Snapshot shot = session.Shot();
    EXPECT_EQ(shot.Width(), 1152);
    EXPECT_EQ(shot.Height(), 864);
    EXPECT_TRUE(AllBlack(shot));
}

TEST(MainWindow, OkWhileHiddenShowsTheWindowAndGoesNoFurther)
{
    FrontEndSession session({ kThreeEntries });
    size_t mark = session.Requests().size();
    session.Keys({ kKeyOk });
    // The activation redraws the markers, and with them the playlist is rebuilt.
    EXPECT_EQ(session.RequestsSince(mark), kRebuild);
    Snapshot shot = session.Shot();
    ExpectCurrentPanel(session, shot, true);
    // The marker points right: 20 high at its left edge, its tip at the
    // panel's left edge, 24 below the panel's top.
    const BPoint p = PlaylistFrame(session.Frame()).LeftTop() + BPoint(-20, 14);
    EXPECT_EQ(shot.At(int(p.x) + 2, int(p.y) + 18), frontend::kGreen);
    EXPECT_EQ(shot.At(int(p.x) + 17, int(p.y) + 10), frontend::kGreen);
    EXPECT_EQ(shot.At(int(p.x) + 14, int(p.y) + 2), frontend::kBackground);
    EXPECT_EQ(shot.At(int(p.x) + 14, int(p.y) + 18), frontend::kBackground);
    EXPECT_EQ(shot.At(int(p.x) + 5, int(p.y) - 3), frontend::kBackground);
    EXPECT_FALSE(shot.Has(PlaylistFrame(session.Frame()), frontend::kGreen))
        << "no row is selected yet";
    EXPECT_TRUE(shot.Has(RowFrame(session.Frame(), 0), frontend::kWhite));

    // Had the first OK reached the chooser, this one would play an entry.
    mark = session.Requests().size();
    session.Keys({ kKeyOk });
    EXPECT_EQ(session.RequestsSince(mark), kRebuild);
    shot = session.Shot();
    EXPECT_TRUE(shot.Has(RowFrame(session.Frame(), 0), frontend::kGreen))
        << "entering selects row 0";

    mark = session.Requests().size();
    session.Keys({ kKeyOk });
    EXPECT_EQ(session.RequestsSince(mark), std::vector<std::string> { PlayRequest(0) });
}

TEST(MainWindow, KeysWhileHiddenAreDropped)
{
    FrontEndSession session({ kThreeEntries });
    const size_t mark = session.Requests().size();
    session.Keys({ kKeyDown, kKeyUp, kKeyCancel, kKeyDown, FourCC("zzzz") });
    EXPECT_TRUE(session.RequestsSince(mark).empty());
    EXPECT_TRUE(AllBlack(session.Shot()));
    // None of them moved the chooser: the playlist is still current.
    session.Keys({ kKeyOk });
    ExpectCurrentPanel(session, session.Shot(), true);
}

TEST(MainWindow, CancelAtTheTopLevelHidesWithoutARedraw)
{
    FrontEndSession session({ kThreeEntries });
    session.Keys({ kKeyOk, kKeyDown });
    ExpectCurrentPanel(session, session.Shot(), false);

    const size_t mark = session.Requests().size();
    session.Keys({ kKeyCancel });
    EXPECT_TRUE(session.RequestsSince(mark).empty()) << "a redraw would have rebuilt the playlist";
    EXPECT_TRUE(AllBlack(session.Shot()));

    // Shown again at the top level, with the same panel current.
    session.Keys({ kKeyOk });
    ExpectCurrentPanel(session, session.Shot(), false);
}

TEST(MainWindow, OtherCodesRedrawAndRebuildButNeverHide)
{
    FrontEndSession session({ kThreeEntries });
    session.Keys({ kKeyOk });
    // Each code is handled, so the window stays up for the next one.
    const uint32 codes[] = { 0, 1, FourCC("zzzz"), FourCC("xxup"), kTransportPlay, 0xffffffffu };
    for (uint32 code : codes) {
        SCOPED_TRACE(code);
        const size_t mark = session.Requests().size();
        session.Keys({ code });
        EXPECT_EQ(session.RequestsSince(mark), kRebuild);
    }
    const Snapshot shot = session.Shot();
    EXPECT_FALSE(AllBlack(shot));
    ExpectCurrentPanel(session, shot, true);
}

}  // namespace
