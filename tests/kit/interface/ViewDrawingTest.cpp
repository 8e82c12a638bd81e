// Views drawing on a headless screen, checked pixel by pixel.
#include "InterfaceTestSupport.h"

#include <Font.h>
#include <Message.h>
#include <TestSupport.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

using namespace interfacetest;

namespace {

// What the tests post to make a view draw outside an update. The onMessage functions below ignore
// the message they are given, so it is its arrival that triggers the drawing, not its code.
constexpr uint32 kDrawNow = FourCC("drw!");

// One pixel and the colour it must have. The coordinates are those of the captured screen, not of
// the view that drew there, so each view's left-top has to be added in by hand.
struct Probe {
    int x;
    int y;
    rgb_color expected;
};

// Checks with EXPECT rather than ASSERT, so one wrong pixel does not hide the others. Failures
// point at this loop and not at the calling test, which is why the message carries the
// coordinates.
void ExpectPixels(const kit::CapturedImage& image, std::initializer_list<Probe> probes)
{
    for (const Probe& probe : probes)
        EXPECT_EQ(image.At(probe.x, probe.y), probe.expected)
            << "at (" << probe.x << ", " << probe.y << ")";
}

// Bounding box of pixels that are not the background, or an invalid rect.
BRect InkBox(const kit::CapturedImage& image, rgb_color background)
{
    // Starts inside out, left beyond right and top beyond bottom, so that the first union yields
    // just that pixel. Ink at (20, 38) alone gives (20, 38, 20, 38), and an image without ink
    // leaves the box invalid.
    BRect box(1e9, 1e9, -1e9, -1e9);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (image.At(x, y) != background)
                box = box | BRect(float(x), float(y), float(x), float(y));
        }
    }
    return box;
}

}  // namespace

// Probes come in pairs on either side of an edge, because BRect includes its right and bottom: a
// frame from 10 to 59 is 50 pixels wide, with 59 inside and 60 outside.
TEST(ViewDrawing, ViewColourFillsEachViewsFrameWithBothEdgesIncluded)
{
    // Declared first and so destroyed last, which keeps it running while the window quits as well
    // as during the checks.
    testsupport::Watchdog watchdog(std::chrono::seconds(20), "view background");
    // Has to come before MakeWindow, so that the window finds the headless settings, and outlives
    // the window, so that they are put back only after its loop has ended.
    HeadlessScreen screen(200, 100);
    auto window = MakeWindow(BRect(0, 0, 199, 99));
    // The views are never deleted here: once attached, they belong to their parent and in the end
    // to the window, which deletes them with itself.
    auto* parent = new ProbeView(BRect(0, 0, 199, 99), kBlue);
    auto* child = new ProbeView(BRect(10, 20, 59, 39), kRed);
    auto* grandchild = new ProbeView(BRect(5, 5, 14, 9), kGreen);  // in child's coordinates
    child->AddChild(grandchild);
    parent->AddChild(child);
    window->AddChild(parent);
    // The view tree is complete before the loop starts. From here on the hooks run on the window
    // thread, so later changes to a view go through OnWindowThread or a posted message.
    window->Run();
    window->Show();

    // The grandchild's place adds up all the frames above it: 10 + 5 = 15 and 20 + 5 = 25 for its
    // left-top, 10 + 14 = 24 and 20 + 9 = 29 for its right-bottom.
    ExpectPixels(Screen(window.get()),
        {
            { 0, 0, kBlue },
            { 199, 99, kBlue },
            { 10, 20, kRed },
            { 59, 39, kRed },
            { 9, 20, kBlue },
            { 60, 39, kBlue },
            { 10, 19, kBlue },
            { 59, 40, kBlue },
            { 15, 25, kGreen },
            { 24, 29, kGreen },
            { 14, 25, kRed },
            { 25, 29, kRed },
            { 24, 30, kRed },
        });
}

TEST(ViewDrawing, ParentDrawingNeverCoversItsChildren)
{
    testsupport::Watchdog watchdog(std::chrono::seconds(20), "parent clipping");
    HeadlessScreen screen(200, 100);
    auto window = MakeWindow(BRect(0, 0, 199, 99));
    auto* parent = new ProbeView(BRect(0, 0, 199, 99), kBlue);
    // Flags of 0 leave out B_WILL_DRAW, and no onDraw is set, so the red must come from the view
    // colour alone.
    auto* child = new ProbeView(BRect(50, 30, 99, 59), kRed, 0);
    parent->AddChild(child);
    parent->onDraw = [](ProbeView* view, BRect) {
        view->SetHighColor(kYellow);
        // Bounds() includes the area under the child, so only clipping keeps the child red.
        view->FillRect(view->Bounds());
    };
    // The same from key handling, outside any update.
    parent->onMessage = [](ProbeView* view, BMessage*) {
        view->SetHighColor(kGreen);
        view->FillRect(view->Bounds());
    };
    window->AddChild(parent);
    window->Run();
    window->Show();
    ExpectPixels(Screen(window.get()),
        { { 0, 0, kYellow }, { 49, 30, kYellow }, { 50, 30, kRed }, { 99, 59, kRed } });

    BMessage message(kDrawNow);
    window->PostMessage(&message, parent);
    // No extra wait is needed after PostMessage, since Screen reads only after everything posted
    // so far. The pixel at (100, 59), just right of the child, shows that the fill goes on past
    // it.
    ExpectPixels(Screen(window.get()),
        { { 0, 0, kGreen }, { 100, 59, kGreen }, { 50, 30, kRed }, { 99, 59, kRed } });
}

TEST(ViewDrawing, DrawingOutsideDrawShowsAtOnceAndAnUpdateRepaintsTheViewColour)
{
    testsupport::Watchdog watchdog(std::chrono::seconds(20), "drawing outside Draw");
    HeadlessScreen screen(200, 100);
    auto window = MakeWindow(BRect(0, 0, 199, 99));
    auto* view = new ProbeView(BRect(20, 10, 179, 89), kBlue);
    view->onMessage = [](ProbeView* probe, BMessage*) {
        probe->SetHighColor(kRed);
        // The view starts at (20, 10), so view pixel (9, 9) is screen pixel (29, 19), the last red
        // one.
        probe->FillRect(BRect(-50, -50, 9, 9));  // beyond the view's left-top: clipped
        probe->SetLowColor(kYellow);
        // Starts at screen (170, 80) and is cut at the view's last pixel, (179, 89), although the
        // rectangle goes on to 200.
        probe->FillRect(BRect(150, 70, 200, 200), B_SOLID_LOW);
    };
    window->AddChild(view);
    window->Run();
    window->Show();
    BMessage message(kDrawNow);
    window->PostMessage(&message, view);
    ExpectPixels(Screen(window.get()),
        {
            { 20, 10, kRed },
            { 29, 19, kRed },
            { 30, 19, kBlue },
            { 19, 10, kWhite },
            { 20, 9, kWhite },
            { 170, 80, kYellow },
            { 179, 89, kYellow },
            { 180, 89, kWhite },
            { 169, 79, kBlue },
        });

    // Invalidates screen pixels 20 to 24 by 10 to 14. The view has no onDraw, so the update leaves
    // plain view colour there, while (25, 15), just outside, keeps its red: an update touches only
    // the invalid part.
    OnWindowThread(window.get(), [&] { view->Invalidate(BRect(0, 0, 4, 4)); });
    ExpectPixels(Screen(window.get()), { { 20, 10, kBlue }, { 24, 14, kBlue }, { 25, 15, kRed } });
}

TEST(ViewDrawing, UpdateIfNeededDrawsPendingUpdatesAtOnce)
{
    testsupport::Watchdog watchdog(std::chrono::seconds(20), "UpdateIfNeeded");
    HeadlessScreen screen(100, 100);
    auto window = MakeWindow(BRect(0, 0, 99, 99));
    auto* view = new ProbeView(BRect(0, 0, 99, 99), kBlue);
    window->AddChild(view);
    window->Run();
    window->Show();
    rgb_color seen {};
    // Invalidate, update and capture share one piece of work on the window thread, so the loop
    // gets no turn in between. Capturing after this returned could find the view already green
    // through an ordinary update, even if UpdateIfNeeded had done nothing.
    OnWindowThread(window.get(), [&] {
        view->SetViewColor(kGreen);
        view->Invalidate();
        window->UpdateIfNeeded();
        kit::CapturedImage image;
        // A failed ASSERT leaves only this lambda. The test goes on, and the check of seen then
        // fails as well because it was never set to green.
        ASSERT_EQ(kit::CaptureScreen(window.get(), &image), B_OK);
        seen = image.At(50, 50);
    });
    EXPECT_EQ(seen, kGreen);
}

TEST(ViewDrawing, DrawStringPutsTheBaselineAtThePenAndMovesItByTheWidth)
{
    testsupport::Watchdog watchdog(std::chrono::seconds(20), "DrawString");
    HeadlessScreen screen(400, 100);
    auto window = MakeWindow(BRect(0, 0, 399, 99));
    auto* view = new ProbeView(BRect(0, 0, 399, 99), kWhite);
    BFont font(be_bold_font);
    font.SetSize(30);
    view->SetFont(&font, B_FONT_ALL);
    const float width = view->StringWidth("HIKE");
    // The ink limits below are worked out from this width, so a text that measures next to nothing
    // must stop the test here.
    ASSERT_GT(width, 40);
    BPoint penAfter;
    view->onDraw = [&](ProbeView* probe, BRect) {
        probe->SetHighColor(kBlack);
        probe->MovePenTo(20, 60);
        probe->DrawString("HIKE");
        penAfter = probe->PenLocation();
    };
    window->AddChild(view);
    window->Run();
    window->Show();

    // Must come before penAfter is read: onDraw sets it on the window thread, and Screen waits
    // until that drawing is done.
    const BRect ink = InkBox(Screen(window.get()), kWhite);
    EXPECT_EQ(penAfter, BPoint(20 + width, 60));
    EXPECT_EQ(ink.bottom, 60) << "letters without descenders stand on the pen's row";
    EXPECT_GE(ink.left, 20);
    EXPECT_LE(ink.left, 24);
    EXPECT_LE(ink.right, 20 + width);
    EXPECT_GE(ink.right, 20 + width - 5);
    // 60 - 0.73 * 30 is 38.1, so with the tolerance of 2 the topmost inked row may be 37 to 40.
    EXPECT_NEAR(ink.top, 60 - 0.73 * 30, 2) << "cap height of DejaVu Sans Bold";
}

TEST(ViewDrawing, StringsDrawnOneAfterAnotherJoinLikeOneString)
{
    testsupport::Watchdog watchdog(std::chrono::seconds(20), "DrawString pen");
    HeadlessScreen screen(400, 60);
    auto window = MakeWindow(BRect(0, 0, 399, 59));
    auto* view = new ProbeView(BRect(0, 0, 399, 59), kWhite);
    BFont font(be_bold_font);
    font.SetSize(25);
    view->SetFont(&font, B_FONT_ALL);
    bool second = false;
    view->onDraw = [&](ProbeView* probe, BRect) {
        probe->SetHighColor(kBlack);
        probe->MovePenTo(7, 40);
        if (second) {
            probe->DrawString("prev | play");
        } else {
            probe->DrawString("prev");
            // There is no MovePenTo between the pieces, so each starts where the one before left
            // the pen.
            probe->DrawString(" | ");
            probe->DrawString("play");
        }
    };
    window->AddChild(view);
    window->Run();
    window->Show();
    const BRect pieces = InkBox(Screen(window.get()), kWhite);
    OnWindowThread(window.get(), [&] {
        second = true;
        // Invalidates the whole view, so the view colour wipes out the pieces first. Otherwise
        // their ink would count in the second box too.
        view->Invalidate();
    });
    const BRect whole = InkBox(Screen(window.get()), kWhite);
    // Left and bottom must match exactly because both drawings start at pen (7, 40). The right
    // edge depends on the widths of three pieces added up, so it may be off by one pixel.
    EXPECT_EQ(pieces.left, whole.left);
    EXPECT_NEAR(pieces.right, whole.right, 1);
    EXPECT_EQ(pieces.bottom, whole.bottom);
}

// Each shape covers exactly the pixels the pixel convention names, in a
// fresh 100x100 window with one blue view: its probes are checked, and the
// rows it names hold between min and max pixels of a colour.
TEST(ViewDrawing, ShapesCoverExactlyTheirPixels)
{
    // Both limits are inclusive. Only pixels of exactly this colour count, so a blended edge pixel
    // does not.
    struct RowCount {
        rgb_color color;
        int y;
        int min;
        int max;
    };
    struct Case {
        const char* what;
        BRect frame;
        BPoint scroll;
        std::function<void(ProbeView*)> draw;
        std::vector<Probe> probes;
        std::vector<RowCount> rows;
    };
    // The chooser's marker: 20 pixels tall, pointing right.
    const BPoint p(30, 40);
    const Case cases[] = {
        { "a triangle covers its corners, edges and inside only", BRect(0, 0, 99, 99), BPoint(0, 0),
            [&](ProbeView* probe) {
                probe->SetHighColor(kGreen);
                // The upper edge runs from (30, 40) to (50, 50), two columns for each row: it is
                // at x = 40 in row 45, which is probed as green, and at x = 34 in row 42, which
                // leaves (45, 42) outside.
                probe->FillTriangle(p, BPoint(p.x, p.y + 20), BPoint(p.x + 20, p.y + 10));
            },
            {
                { 30, 40, kGreen }, { 30, 60, kGreen }, { 50, 50, kGreen },  // corners
                { 30, 50, kGreen }, { 40, 45, kGreen }, { 40, 55, kGreen },  // on the edges
                { 35, 50, kGreen }, { 45, 50, kGreen },                      // inside
                { 29, 50, kBlue }, { 51, 50, kBlue }, { 30, 39, kBlue }, { 30, 61, kBlue },
                { 45, 42, kBlue }, { 45, 58, kBlue },  // beside the slanted edges
            },
            // Filled rows shrink toward the tip: 21 at the middle row, 1 at the top and bottom.
            { { kGreen, 50, 21, 21 }, { kGreen, 40, 0, 2 }, { kGreen, 60, 0, 2 } } },
        { "patterns mix high and low, lines include both ends", BRect(0, 0, 99, 99), BPoint(0, 0),
            [](ProbeView* probe) {
                probe->SetHighColor(kRed);
                probe->SetLowColor(kYellow);
                // In the four pixels probed, high falls where x + y is even and low where it is
                // odd: (10, 10) is red, (11, 10) yellow.
                probe->FillRect(BRect(10, 10, 17, 11), B_MIXED_COLORS);
                // With both ends included this is 60 - 30 + 1 = 31 pixels, the exact count asked
                // of row 40. The blue probes in rows 39 and 41 hold the line to one pixel of
                // thickness.
                probe->StrokeLine(BPoint(30, 40), BPoint(60, 40));
                probe->StrokeLine(BPoint(70, 20), BPoint(70, 30), B_SOLID_LOW);
            },
            {
                { 10, 10, kRed },
                { 11, 10, kYellow },
                { 10, 11, kYellow },
                { 11, 11, kRed },
                { 18, 10, kBlue },
                { 30, 40, kRed },
                { 60, 40, kRed },
                { 29, 40, kBlue },
                { 61, 40, kBlue },
                { 45, 39, kBlue },
                { 45, 41, kBlue },
                { 70, 20, kYellow },
                { 70, 30, kYellow },
                { 70, 31, kBlue },
            },
            { { kRed, 40, 31, 31 } } },
        // View y 30 is 10 below the bounds' top (20), 10 below the frame's top (10).
        { "a scrolled view draws its content moved the other way", BRect(10, 10, 89, 89),
            BPoint(0, 20),
            [](ProbeView* probe) {
                probe->SetHighColor(kRed);
                probe->FillRect(BRect(0, 30, 9, 39));
            },
            { { 10, 20, kRed }, { 19, 29, kRed }, { 10, 19, kBlue }, { 10, 30, kBlue } }, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::Watchdog watchdog(std::chrono::seconds(20), c.what);
        HeadlessScreen screen(100, 100);
        auto window = MakeWindow(BRect(0, 0, 99, 99));
        auto* view = new ProbeView(c.frame, kBlue);
        // Holding c by reference is fine because the window is quit and deleted at the end of each
        // round, before the loop moves on to the next case.
        view->onDraw = [&](ProbeView* probe, BRect) { c.draw(probe); };
        // Scrolled before it is attached, so the very first drawing already uses the moved bounds
        // and nothing has to be shifted on screen.
        view->ScrollTo(c.scroll);
        window->AddChild(view);
        window->Run();
        window->Show();
        const kit::CapturedImage image = Screen(window.get());
        for (const Probe& probe : c.probes)
            EXPECT_EQ(image.At(probe.x, probe.y), probe.expected)
                << "at (" << probe.x << ", " << probe.y << ")";
        for (const RowCount& row : c.rows) {
            const int count = image.Count(row.color, 0, row.y, 99, row.y);
            EXPECT_GE(count, row.min) << "row " << row.y;
            EXPECT_LE(count, row.max) << "row " << row.y;
        }
    }
}

// Each update lays the view colour under what Draw draws and where it draws
// nothing, over whatever the pixels held before (here a red frame).
TEST(ViewDrawing, ViewColourLiesUnderEveryDrawingOfAnUpdate)
{
    testsupport::Watchdog watchdog(std::chrono::seconds(20), "view colour under drawing");
    HeadlessScreen screen(200, 100);
    auto window = MakeWindow(BRect(0, 0, 199, 99));
    auto* view = new ProbeView(BRect(0, 0, 199, 99), kBlue);
    bool cover = true;
    view->onDraw = [&](ProbeView* probe, BRect) {
        if (cover) {
            probe->SetHighColor(kRed);
            probe->FillRect(probe->Bounds());
            return;
        }
        BFont font(be_bold_font);
        font.SetSize(30);
        probe->SetFont(&font, B_FONT_ALL);
        probe->SetHighColor(kWhite);
        probe->DrawString("Wg", BPoint(10, 70));  // anti-aliased edges over the view colour
        probe->SetHighColor(kYellow);
        probe->FillRect(BRect(0, 0, 199, 29));
        probe->SetHighColor(kWhite);
        probe->DrawString("Wg", BPoint(120, 25));  // over the yellow fill just made
        probe->SetHighColor(kGreen);
        probe->StrokeLine(BPoint(0, 90), BPoint(199, 90));
    };
    window->AddChild(view);
    window->Run();
    window->Show();
    // Makes sure that the old frame is red everywhere, 20000 pixels with both edges included.
    // Without that, finding no red later would prove nothing.
    ASSERT_EQ(Screen(window.get()).Count(kRed, 0, 0, 199, 99), 200 * 100);

    OnWindowThread(window.get(), [&] {
        cover = false;
        view->Invalidate();
    });
    const kit::CapturedImage shot = Screen(window.get());
    // Blends of white with blue or yellow never have more red than green;
    // anything left of the red frame has.
    int stale = 0;
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 200; ++x) {
            const rgb_color pixel = shot.At(x, y);
            // White half over the blue gives about (158, 178, 193), with red below green, and
            // white over yellow keeps the two equal. White half over the old red would give about
            // (255, 128, 128) and be counted.
            stale += pixel.red > pixel.green ? 1 : 0;
        }
    }
    EXPECT_EQ(stale, 0) << "pixels of the old frame show through";
    ExpectPixels(shot,
        { { 0, 0, kYellow }, { 199, 29, kYellow }, { 5, 40, kBlue }, { 199, 99, kBlue },
            { 100, 50, kBlue }, { 0, 90, kGreen }, { 199, 90, kGreen }, { 0, 89, kBlue } });
    // Counts pure white only, that is, fully covered glyph pixels. Neither the blended edges nor
    // the yellow band can make up for missing text.
    EXPECT_GT(shot.Count(kWhite, 10, 40, 60, 75), 20) << "no text under the band";
    EXPECT_GT(shot.Count(kWhite, 120, 0, 180, 29), 20) << "no text on the band";
}
