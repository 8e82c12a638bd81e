// The main menu's own drawing: the credit line in the bottom right corner,
// and an update of the main menu that leaves the markers off.
#include <FrontEndDefs.h>
#include <MainMenu.h>
#include <Playlist.h>

#include <Font.h>
#include <ScreenCapture.h>
#include <TestSupport.h>
#include <Window.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Ink {
    int32 left = -1, top = -1, right = -1, bottom = -1;
};

// The extent of the pixels of exactly this colour in the rectangle.
Ink InkOf(const kit::CapturedImage& shot, rgb_color color, int32 left, int32 top, int32 right,
    int32 bottom)
{
    Ink ink;
    for (int32 y = top; y <= bottom; y++)
        for (int32 x = left; x <= right; x++)
            if (shot.At(x, y) == color) {
                ink.left = ink.left < 0 ? x : std::min(ink.left, x);
                ink.top = ink.top < 0 ? y : std::min(ink.top, y);
                ink.right = std::max(ink.right, x);
                ink.bottom = std::max(ink.bottom, y);
            }
    return ink;
}

TEST(MainMenuDraw, CreditLineInTheCornerAndMarkersLeftOffByAnUpdate)
{
    testsupport::Watchdog watchdog(std::chrono::seconds(60), "main menu drawing");
    testsupport::ScopedRuntimeDir runtime;  // no player: no rows, no title
    ASSERT_EQ(init_fonts(), B_OK);
    for (const char* screen : { "1152x864", "800x600" }) {
        SCOPED_TRACE(screen);
        setenv("QUORVANT_DISPLAY", "headless", 1);
        setenv("QUORVANT_SCREEN", screen, 1);
        const int32 width = std::atoi(screen);
        const int32 height = std::atoi(std::strchr(screen, 'x') + 1);
        const BRect frame(0, 0, float(width - 1), float(height - 1));
        const float s = frontend::LayoutScale(frame);
        auto* window = new BWindow(frame, "menu", B_NO_BORDER_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL, 0);
        auto* menu = new TMainMenu(frame);
        window->AddChild(menu);
        window->Run();
        window->Show();

        kit::CapturedImage shot;
        ASSERT_EQ(kit::CaptureWindow(window, &shot), B_OK);
        const int32 right = int32(frame.right);
        const int32 bottom = int32(frame.bottom);
        // The corner holds only the credit line. Its last letters stand on
        // the baseline, 20 (scaled) above the bottom, and end at most a side
        // bearing before the point 10 (scaled) from the right edge.
        const Ink corner = InkOf(shot, frontend::kWhite, right - 200, bottom - 60, right, bottom);
        ASSERT_GE(corner.right, 0) << "no credit line";
        EXPECT_LE(corner.right, right - 10 * s);
        EXPECT_GE(corner.right, right - 14 * s - 1);  // a pixel for rounding at small sizes
        const Ink end = InkOf(shot, frontend::kWhite, right - 30, bottom - 60, right, bottom);
        EXPECT_EQ(end.bottom, std::lround(frame.bottom - 20 * s));
        // Size 20 scaled: letters with ascenders reach 0.7 to 0.8 of it
        // above the baseline (a 25 would reach 19 or more at 1152 x 864).
        const int32 inkHeight = end.bottom - end.top + 1;
        EXPECT_GE(inkHeight, 12 * s);
        EXPECT_LE(inkHeight, 17 * s);

        // The markers are there after the activation; the chooser left the
        // main menu's high colour at the last marker's, the transport bar's black.
        const BPoint marker
            = TPlaylist::rectify(frame).LeftTop() + BPoint((-20 + 5) * s, (14 + 10) * s);
        EXPECT_EQ(shot.At(int32(marker.x), int32(marker.y)), frontend::kGreen);
        ASSERT_TRUE(window->Lock());
        EXPECT_EQ(menu->HighColor(), frontend::kBlack);
        menu->Invalidate();
        window->Unlock();
        window->UpdateIfNeeded();

        // An update of the main menu draws the credit line again and
        // nothing else: the markers stay off, and the colour is put back.
        ASSERT_EQ(kit::CaptureWindow(window, &shot), B_OK);
        EXPECT_EQ(shot.At(int32(marker.x), int32(marker.y)), frontend::kBackground);
        const Ink again = InkOf(shot, frontend::kWhite, right - 200, bottom - 60, right, bottom);
        EXPECT_EQ(again.right, corner.right);
        EXPECT_EQ(again.bottom, corner.bottom);
        ASSERT_TRUE(window->Lock());
        EXPECT_EQ(menu->HighColor(), frontend::kBlack);
        window->Unlock();

        window->Quit();
        delete window;
    }
}

}  // namespace
