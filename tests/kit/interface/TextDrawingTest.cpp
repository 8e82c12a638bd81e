// Text in the default drawing mode, read back pixel by pixel: glyph pixels
// are the high colour blended with the low colour and written opaquely, the
// rest is left alone, and a line reads left to right whatever its script.
#include "InterfaceTestSupport.h"

#include <Font.h>
#include <TextLayout.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

using namespace interfacetest;

namespace {

constexpr rgb_color kBackground = kBlue;
constexpr rgb_color kDim = make_color(80, 120, 150);
// Round glyphs, descenders, an accent and a fractional pen: plenty of
// partly covered pixels.
constexpr const char* kSample = "prev | Qualité gjpqy";
constexpr float kPenX = 6.4f;
constexpr float kPenY = 40;

BFont SampleFont()
{
    BFont font(be_bold_font);
    font.SetSize(27.5f);
    return font;
}

// A view with its own background that draws kSample once per colour given.
ProbeView* TextView(BRect frame, rgb_color viewColor, rgb_color low, std::vector<rgb_color> colors)
{
    auto* view = new ProbeView(frame, viewColor);
    const BFont font = SampleFont();
    view->SetFont(&font, B_FONT_ALL);
    view->SetLowColor(low);
    view->onDraw = [colors](ProbeView* probe, BRect) {
        for (const rgb_color color : colors) {
            probe->SetHighColor(color);
            probe->DrawString(kSample, BPoint(kPenX, kPenY));
        }
    };
    return view;
}

TEST(TextDrawing, RedrawnInPlaceInAnotherColourItEqualsOneDrawingInThatColour)
{
    testsupport::Watchdog watchdog(std::chrono::seconds(20), "text drawn twice");
    HeadlessScreen screen(400, 120);
    auto window = MakeWindow(BRect(0, 0, 399, 119));
    window->AddChild(TextView(BRect(0, 0, 399, 59), kBackground, kBackground, { kWhite, kDim }));
    window->AddChild(TextView(BRect(0, 60, 399, 119), kBackground, kBackground, { kDim }));
    window->Run();
    window->Show();

    const kit::CapturedImage image = Screen(window.get());
    int dimInk = 0;
    int differing = 0;
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 400; ++x) {
            const rgb_color twice = image.At(x, y);
            const rgb_color once = image.At(x, y + 60);
            if (twice != once && differing++ < 5)
                ADD_FAILURE() << "at (" << x << ", " << y << "): " << ColorText(twice)
                              << " after white then dim, " << ColorText(once) << " after dim alone";
            dimInk += once != kBackground;
        }
    }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(dimInk, 200) << "the sample drew next to nothing";
}

TEST(TextDrawing, GlyphPixelsBlendHighWithLowAndOtherPixelsAreLeftAlone)
{
    testsupport::Watchdog watchdog(std::chrono::seconds(20), "text blending");
    HeadlessScreen screen(400, 60);
    auto window = MakeWindow(BRect(0, 0, 399, 59));
    // The view's own background is red; the low colour the text blends with is not.
    window->AddChild(TextView(BRect(0, 0, 399, 59), kRed, kBackground, { kWhite }));
    window->Run();
    window->Show();

    const kit::CapturedImage image = Screen(window.get());
    int full = 0;
    int partial = 0;
    int stray = 0;
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 400; ++x) {
            const rgb_color c = image.At(x, y);
            if (c == kRed)
                continue;
            // On the line from the low colour to white: one coverage for all three channels.
            const double a = (c.red - kBackground.red) / double(kWhite.red - kBackground.red);
            const bool onLine = a >= -0.01 && a <= 1.01
                && std::abs(c.green - (kBackground.green + a * (kWhite.green - kBackground.green)))
                    <= 1.5
                && std::abs(c.blue - (kBackground.blue + a * (kWhite.blue - kBackground.blue)))
                    <= 1.5;
            if (!onLine && stray++ < 5)
                ADD_FAILURE() << "at (" << x << ", " << y << "): " << ColorText(c)
                              << " is no blend of white and the low colour";
            full += c == kWhite;
            partial += onLine && c != kWhite;
        }
    }
    EXPECT_EQ(stray, 0);
    EXPECT_GT(full, 100);
    EXPECT_GT(partial, 100) << "edges blend with the low colour, not with what was there";
}

TEST(TextDrawing, ALineWithRightToLeftTextStillReadsLeftToRight)
{
    testsupport::Watchdog watchdog(std::chrono::seconds(20), "right-to-left text");
    ASSERT_EQ(init_fonts(), B_OK);
    const std::string arabic = "\xd8\xb9\xd9\x86\xd9\x88\xd8\xa7\xd9\x86";  // عنوان
    kit::TextLayout& layout = kit::TextLayout::ForThisThread();
    layout.Set(SampleFont(), arabic);
    if (layout.UnknownGlyphs() != 0)
        GTEST_SKIP() << "no font here draws Arabic";
    const std::string number = "12:";
    const float numberWidth = SampleFont().StringWidth(number.c_str());

    // Each line drawn in its own band, with "12:" alone in the first band:
    // left to right, every line starts with exactly those pixels.
    const std::vector<std::string> lines = { number, number + " " + arabic,
        number + " \xe2\x80\xae" + arabic + " x", number + " " + arabic + " 7" };
    HeadlessScreen screen(400, 60 * int(lines.size()));
    auto window = MakeWindow(BRect(0, 0, 399, 60 * float(lines.size()) - 1));
    for (size_t i = 0; i < lines.size(); ++i) {
        auto* view = new ProbeView(BRect(0, 60 * float(i), 399, 60 * float(i) + 59), kBackground);
        const BFont font = SampleFont();
        view->SetFont(&font, B_FONT_ALL);
        view->SetLowColor(kBackground);
        view->onDraw = [line = lines[i]](ProbeView* probe, BRect) {
            probe->SetHighColor(kWhite);
            probe->DrawString(line.c_str(), BPoint(kPenX, kPenY));
        };
        window->AddChild(view);
    }
    window->Run();
    window->Show();

    const kit::CapturedImage image = Screen(window.get());
    const int last = int(kPenX + numberWidth) - 1;  // the colon's right side bearing is inside
    for (size_t i = 1; i < lines.size(); ++i) {
        SCOPED_TRACE(i);
        int differing = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x <= last; ++x)
                differing += image.At(x, y) != image.At(x, y + 60 * int(i));
        EXPECT_EQ(differing, 0) << "the line does not start with its number";
    }
}

// What coverage alpha of high over low writes, channel by channel.
rgb_color Shade(uint8_t alpha, rgb_color high, rgb_color low)
{
    auto channel = [alpha](uint8 over, uint8 under) {
        const int value = (over * alpha + 127) / 255 + (under * (255 - alpha) + 127) / 255;
        return uint8(std::min(value, 255));
    };
    return make_color(channel(high.red, low.red), channel(high.green, low.green),
        channel(high.blue, low.blue));
}

}  // namespace

// The same line drawn at four places within a pixel, then again in another
// colour through an update that cuts through its glyphs: every pixel is
// what the line's coverage at its place gives, whatever was kept of it from
// an earlier drawing.
TEST(TextDrawing, ALineDrawnAgainIsRightAtEveryPlaceWithinAPixelAndInsideItsUpdate)
{
    testsupport::Watchdog watchdog(std::chrono::seconds(20), "a line drawn again");
    constexpr float kPens[] = { 6, 6.25f, 6.5f, 6.75f };
    constexpr int kBand = 60;
    constexpr int kWidth = 400;
    constexpr int kHeight = kBand * 4;
    constexpr int kCut = 120;  // inside the sample's third letter
    HeadlessScreen screen(kWidth, kHeight);
    auto window = MakeWindow(BRect(0, 0, kWidth - 1, kHeight - 1));
    auto* view = new ProbeView(BRect(0, 0, kWidth - 1, kHeight - 1), kBackground);
    const BFont font = SampleFont();
    view->SetFont(&font, B_FONT_ALL);
    view->SetLowColor(kBackground);
    rgb_color color = kWhite;  // changed on the window thread only
    view->onDraw = [&color, kPens](ProbeView* probe, BRect) {
        probe->SetHighColor(color);
        for (int band = 0; band < 4; ++band)
            probe->DrawString(kSample, BPoint(kPens[band], kPenY + float(kBand * band)));
    };
    window->AddChild(view);
    window->Run();
    window->Show();
    const kit::CapturedImage first = Screen(window.get());
    OnWindowThread(window.get(), [&] {
        color = kDim;
        view->Invalidate(BRect(0, 0, kCut, kHeight - 1));
    });
    const kit::CapturedImage second = Screen(window.get());

    kit::TextLayout& layout = kit::TextLayout::ForThisThread();
    layout.Set(font, kSample);
    for (int band = 0; band < 4; ++band) {
        SCOPED_TRACE(testing::Message() << "pen at " << kPens[band]);
        // The baseline sits at the bottom of the pen's row.
        cairo_surface_t* coverage = layout.DrawCoverage(kPens[band], kPenY + 1, kWidth, kBand);
        const unsigned char* data = cairo_image_surface_get_data(coverage);
        const int stride = cairo_image_surface_get_stride(coverage);
        int differing = 0;
        int inked = 0;
        for (int y = 0; y < kBand; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const uint8_t alpha = data[y * stride + x];
                inked += alpha != 0;
                auto want = [&](rgb_color high) {
                    return alpha == 0 ? kBackground : Shade(alpha, high, kBackground);
                };
                const int at = y + kBand * band;
                if (first.At(x, at) != want(kWhite) && differing++ < 5)
                    ADD_FAILURE() << "first drawing at (" << x << ", " << at
                                  << "): " << ColorText(first.At(x, at)) << ", not "
                                  << ColorText(want(kWhite));
                const rgb_color again = want(x <= kCut ? kDim : kWhite);
                if (second.At(x, at) != again && differing++ < 5)
                    ADD_FAILURE() << "second drawing at (" << x << ", " << at
                                  << "): " << ColorText(second.At(x, at)) << ", not "
                                  << ColorText(again);
            }
        }
        EXPECT_EQ(differing, 0);
        EXPECT_GT(inked, 1000) << "the sample drew next to nothing";
    }
}

// Lines' kept coverage stays within its budget however many lines are
// drawn, and a line that is not kept is still drawn.
TEST(TextDrawing, KeptLinesStayWithinTheirBudget)
{
    ASSERT_EQ(init_fonts(), B_OK);
    kit::TextLayout& layout = kit::TextLayout::ForThisThread();
    BFont font(be_bold_font);
    font.SetSize(60);
    constexpr int kWidth = 1400;
    constexpr int kHeight = 80;
    size_t largest = 0;
    int kept = 0;
    int refused = 0;
    for (int i = 0; i < 200; ++i) {
        const std::string text = "Line " + std::to_string(i) + " of many, all of them different";
        layout.Set(font, text);
        const size_t before = layout.KeptCoverageBytes();
        const kit::CoverageRuns* runs = layout.KeptCoverage(2, 60, kWidth, kHeight);
        if (runs != nullptr) {
            ++kept;
            largest = std::max(largest, runs->Bytes());
            EXPECT_EQ(runs->Width(), kWidth);
        } else {
            ++refused;
            EXPECT_EQ(layout.KeptCoverageBytes(), before) << "a line not kept still holds memory";
        }
        ASSERT_LE(layout.KeptCoverageBytes(), kit::TextLayout::kKeptCoverageBytes + largest)
            << "after " << i + 1 << " lines";
    }
    EXPECT_GT(kept, 5);
    EXPECT_GT(refused, 0) << "the lines never filled the budget; make them larger";
}

// A line too tall and wide for one small surface is drawn strip by strip;
// the result must equal the whole line's coverage written over the low
// colour at once, with no seam where two strips meet.
TEST(TextDrawing, ALargeLineDrawnInStripsEqualsItDrawnWhole)
{
    testsupport::Watchdog watchdog(std::chrono::seconds(20), "a large line");
    ASSERT_EQ(init_fonts(), B_OK);
    constexpr int kWidth = 1600;
    constexpr int kHeight = 200;
    constexpr float kLargePenY = 150;
    BFont font(be_bold_font);
    font.SetSize(150);
    ASSERT_LT(kit::TextLayout::InkStripWidth(kHeight) * 2, kWidth) << "the line would not be split";

    HeadlessScreen screen(kWidth, kHeight);
    auto window = MakeWindow(BRect(0, 0, kWidth - 1, kHeight - 1));
    auto* view = new ProbeView(BRect(0, 0, kWidth - 1, kHeight - 1), kRed);
    view->SetFont(&font, B_FONT_ALL);
    view->SetLowColor(kBackground);
    view->onDraw = [](ProbeView* probe, BRect) {
        probe->SetHighColor(kWhite);
        probe->DrawString(kSample, BPoint(kPenX, kLargePenY));
    };
    window->AddChild(view);
    window->Run();
    window->Show();
    const kit::CapturedImage image = Screen(window.get());

    // The whole line's coverage in one surface, its baseline where the view puts it.
    kit::TextLayout& layout = kit::TextLayout::ForThisThread();
    layout.Set(font, kSample);
    cairo_surface_t* coverage = layout.DrawCoverage(kPenX, kLargePenY + 1, kWidth, kHeight);
    const unsigned char* data = cairo_image_surface_get_data(coverage);
    const int stride = cairo_image_surface_get_stride(coverage);
    int differing = 0;
    int inked = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const uint8_t alpha = data[y * stride + x];
            const rgb_color expected = alpha == 0 ? kRed : Shade(alpha, kWhite, kBackground);
            inked += alpha != 0;
            if (image.At(x, y) != expected && differing++ < 5)
                ADD_FAILURE() << "at (" << x << ", " << y << "): " << ColorText(image.At(x, y))
                              << ", drawn whole " << ColorText(expected);
        }
    }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(inked, 10000) << "the line drew next to nothing";
}
