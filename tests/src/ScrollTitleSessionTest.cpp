// The title band on the screen: where a still title stands at two screen
// sizes, and the band erased when a moving title gives way to a short one.
#include "FrontEndSession.h"

#include <FrontEndDefs.h>
#include <QuorvantProtocol.h>

#include <Font.h>

#include <gtest/gtest.h>

using namespace frontendtest;
using namespace quorvant;

namespace {

struct Ink {
    int left = -1, right = -1, bottom = -1;
};

// The extent of everything in area that is not background.
Ink InkIn(const Snapshot& shot, BRect area)
{
    Ink ink;
    for (int y = int(area.top); y <= int(area.bottom); y++)
        for (int x = int(area.left); x <= int(area.right); x++)
            if (!(shot.At(x, y) == frontend::kBackground)) {
                if (ink.left < 0 || x < ink.left)
                    ink.left = x;
                ink.right = std::max(ink.right, x);
                ink.bottom = std::max(ink.bottom, y);
            }
    return ink;
}

float TitleWidth(BRect frame, const char* title)
{
    BFont font(be_bold_font);
    font.SetSize(frontend::LayoutScale(frame) * 80);
    return font.StringWidth(title);
}

// Flat-bottomed capitals with even side bearings: the ink ends at the
// baseline and its middle is the text's middle.
const char* const kStill = "HI HIH IH HI";

// The player's table when kStill is playing and the playlist is empty.
std::string StillTable()
{
    return "count 0\ncurrent " + std::string(kStill) + "\n";
}

// Glyphs have side bearings, so it is the ink's middle that is checked.
void ExpectStandsAt(const Ink& ink, int32 x, float width)
{
    EXPECT_NEAR((ink.left + ink.right) / 2.0, x + width / 2, 1.5);
    EXPECT_LE(ink.right - ink.left, width);
    EXPECT_GE(ink.right - ink.left, width - 20);
}

TEST(ScrollTitleOnScreen, AStillTitleStandsNearTheMiddleOnItsBaseline)
{
    for (const char* screen : { "1152x864", "800x600" }) {
        SCOPED_TRACE(screen);
        FrontEndSession session({ StillTable(), screen });
        session.Keys({ kKeyOk });
        const Snapshot shot = session.Shot();
        const BRect band = TitleFrame(session.Frame());
        const int32 viewWidth = int32(band.right);
        const float width = TitleWidth(session.Frame(), kStill);
        const int32 x = int32(viewWidth - width - 10) / 2;
        const Ink ink = InkIn(shot, band);
        ExpectStandsAt(ink, x, width);
        EXPECT_NEAR(ink.bottom, int32(band.bottom) / 2, 1);
        EXPECT_TRUE(shot.Has(band, frontend::kWhite));
        // The rest of the screen follows the same scale.
        EXPECT_TRUE(shot.All(MarkerProbe(session.Frame(), PlaylistFrame(session.Frame()).LeftTop()),
            frontend::kGreen));
        EXPECT_TRUE(shot.All(MarkerProbe(session.Frame(), BarFrame(session.Frame()).LeftTop()),
            frontend::kBlack));
    }
}

TEST(ScrollTitleOnScreen, AMovingTitleMovesAndAShortOneAfterItLeavesACleanBand)
{
    const std::string longTitle(40, 'W');
    FrontEndSession session({ "count 0\ncurrent " + longTitle + "\n" });
    session.Keys({ kKeyOk });
    const BRect band = TitleFrame(session.Frame());
    const Snapshot before = session.Shot();
    session.Settle();
    EXPECT_FALSE(before.SameIn(session.Shot(), band)) << "the title did not move";

    session.SetTable(StillTable());
    session.Settle();
    const Ink ink = InkIn(session.Shot(), band);
    const float width = TitleWidth(session.Frame(), kStill);
    const int32 x = int32(int32(band.right) - width - 10) / 2;
    ExpectStandsAt(ink, x, width);  // and nothing of the long title is left
    session.Settle();
    const Ink later = InkIn(session.Shot(), band);
    EXPECT_EQ(later.left, ink.left) << "a title that fits stands still";
    EXPECT_EQ(later.right, ink.right);
}

TEST(ScrollTitleOnScreen, NoTitleFromThePlayerLeavesTheBandEmpty)
{
    FrontEndSession session({ "count 0\n" });
    session.Keys({ kKeyOk });
    EXPECT_TRUE(session.Shot().All(TitleFrame(session.Frame()), frontend::kBackground));
}

}  // namespace
