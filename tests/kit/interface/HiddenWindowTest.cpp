// A hidden window draws nothing while its views' state still follows every
// call, Show draws a correct frame, and a window whose frame reaches past
// the headless screen still shows its part that lies on it.
#include "InterfaceTestSupport.h"

#include <Font.h>
#include <Message.h>
#include <TestSupport.h>

#include <gtest/gtest.h>

using namespace interfacetest;
using namespace std::chrono_literals;

namespace {

constexpr uint32 kDrawNow = FourCC("drw!");

// What a view saw of its own state after drawing outside an update.
struct StateSeen {
    BPoint pen;
    rgb_color high {};
    float fontSize = 0;
};

}  // namespace

TEST(HiddenWindow, DrawingIsClippedAwayButStateFollowsAndShowDrawsAFreshFrame)
{
    testsupport::Watchdog watchdog(20s, "hidden drawing");
    HeadlessScreen screen(200, 100);
    auto window = MakeWindow(BRect(0, 0, 199, 99));
    auto* view = new ProbeView(BRect(0, 0, 199, 99), kBlue);
    bool drawRed = false;  // what Draw shows; changed while hidden
    view->onDraw = [&](ProbeView* probe, BRect) {
        probe->SetHighColor(drawRed ? kRed : kGreen);
        probe->FillRect(BRect(10, 10, 49, 49));
    };
    StateSeen seen;
    view->onMessage = [&](ProbeView* probe, BMessage*) {
        // Drawing from a key or a pulse, outside any update.
        probe->SetHighColor(kYellow);
        probe->FillRect(probe->Bounds());
        BFont font(be_bold_font);
        font.SetSize(30);
        probe->SetFont(&font, B_FONT_ALL);
        probe->DrawString("Hidden title", BPoint(5, 80));
        probe->StrokeLine(BPoint(0, 90), BPoint(150, 90));
        probe->DrawString("more");
        BFont now;
        probe->GetFont(&now);
        seen.pen = probe->PenLocation();
        seen.high = probe->HighColor();
        seen.fontSize = now.Size();
    };
    window->AddChild(view);
    window->Run();
    window->Show();
    EXPECT_EQ(Screen(window.get()).At(20, 20), kGreen);

    window->Hide();
    OnWindowThread(window.get(), [&] {
        drawRed = true;
        view->Invalidate();
    });
    BMessage message(kDrawNow);
    window->PostMessage(&message, view);
    const kit::CapturedImage hidden = Screen(window.get());
    EXPECT_EQ(hidden.Count(kBlack, 0, 0, 199, 99), 200 * 100)
        << "drawing reached the hidden window's pixels";
    BFont font(be_bold_font);
    font.SetSize(30);
    EXPECT_FLOAT_EQ(seen.pen.x, 150 + font.StringWidth("more")) << "the pen stopped following";
    EXPECT_FLOAT_EQ(seen.pen.y, 90);
    EXPECT_EQ(seen.high, kYellow);
    EXPECT_FLOAT_EQ(seen.fontSize, 30);

    window->Show();
    const kit::CapturedImage shown = Screen(window.get());
    EXPECT_EQ(shown.At(20, 20), kRed) << "Show kept a stale frame";
    EXPECT_EQ(shown.At(5, 5), kBlue);
    EXPECT_EQ(shown.Count(kYellow, 0, 0, 199, 99), 0) << "drawing done while hidden came back";
}

namespace {

// The window's frame against a 100x80 screen: where its pixels land, and
// which screen pixels stay black.
struct Placement {
    const char* name;
    BRect frame;
    int insideX, insideY;    // a screen pixel the window covers
    int outsideX, outsideY;  // a screen pixel it does not
};

void PrintTo(const Placement& placement, std::ostream* out)
{
    *out << placement.name;
}

}  // namespace

class WindowPlacement : public testing::TestWithParam<Placement> {};

TEST_P(WindowPlacement, ShowsExactlyItsPartOnTheScreen)
{
    testsupport::Watchdog watchdog(20s, "window placement");
    const Placement& placement = GetParam();
    HeadlessScreen screen(100, 80);
    auto window = MakeWindow(placement.frame);
    const BRect bounds(0, 0, placement.frame.Width(), placement.frame.Height());
    auto* view = new ProbeView(bounds, kBlue);
    // A red pixel at the window's own (0, 0) and a yellow band on its last row.
    view->onDraw = [&](ProbeView* probe, BRect) {
        probe->SetHighColor(kRed);
        probe->FillRect(BRect(0, 0, 0, 0));
        probe->SetHighColor(kYellow);
        probe->FillRect(BRect(0, bounds.bottom, bounds.right, bounds.bottom));
    };
    window->AddChild(view);
    window->Run();
    window->Show();

    const kit::CapturedImage shot = Screen(window.get());
    const int left = int(placement.frame.left), top = int(placement.frame.top);
    const int right = int(placement.frame.right), bottom = int(placement.frame.bottom);
    EXPECT_EQ(shot.At(placement.insideX, placement.insideY), kBlue);
    EXPECT_EQ(shot.At(placement.outsideX, placement.outsideY), kBlack);
    if (left >= 0 && top >= 0) {
        EXPECT_EQ(shot.At(left, top), kRed);
    }
    if (bottom < 80) {
        EXPECT_EQ(shot.At(std::max(left, 0), bottom), kYellow);
    }
    // Every screen pixel the window covers is its, every other one black.
    int covered = 0;
    for (int y = std::max(top, 0); y <= std::min(bottom, 79); ++y)
        covered += std::max(0, std::min(right, 99) - std::max(left, 0) + 1);
    EXPECT_EQ(shot.Count(kBlack, 0, 0, 99, 79), 100 * 80 - covered);

    window->Hide();
    EXPECT_EQ(Screen(window.get()).Count(kBlack, 0, 0, 99, 79), 100 * 80);
}

INSTANTIATE_TEST_SUITE_P(HeadlessScreen, WindowPlacement,
    testing::Values(Placement { "whole_screen", BRect(0, 0, 99, 79), 50, 40, -1, -1 },
        Placement { "inside", BRect(20, 10, 69, 49), 20, 48, 70, 10 },
        Placement { "past_right_and_bottom", BRect(60, 50, 139, 99), 99, 79, 59, 79 },
        Placement { "past_left_and_top", BRect(-30, -20, 39, 29), 0, 0, 40, 0 },
        Placement { "larger_than_the_screen", BRect(-10, -10, 149, 119), 99, 0, -1, -1 }),
    [](const testing::TestParamInfo<Placement>& param) { return param.param.name; });
