// The whole screen at the sizes people's TVs have, 4:3 to 16:9 and 4K: the
// title stays below the top edge, the transport bar and the credit line are
// whole and apart, and descenders survive the next row's fill. Each picture
// is kept under the build directory for a person to look at.
#include "FrontEndSession.h"

#include <FrontEndDefs.h>
#include <QuorvantProtocol.h>

#include <Font.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>

using namespace frontendtest;
using namespace quorvant;

namespace {

// Capitals and accents reach highest; g j p q y and ρ μ ς hang lowest.
// (At 1152 x 864 the band's baseline leaves 74 px above it for an 80 px
// font, which À and Â overtop by a pixel; É and the ascenders fit.)
const std::string kTable = "count 3\ncurrent \xc3\x89t\xc3\xa9 Fjord \xc3\x89l\xc3\xa9gie\n"
                           "title 0 Morning gjpqy\ntitle 1 Greek \xcf\x81\xce\xbc\xcf\x82\n"
                           "title 2 Valley\n";
// The credit line as the main menu draws it.
const char* const kCredit = "Quorvant \xe2\x80\x94 remote-control front end";

struct Box {
    int left = -1, top = -1, right = -1, bottom = -1;
    bool Empty() const { return left < 0; }
    int Width() const { return right - left + 1; }
};

// The extent of the pixels in area that match.
template <typename Match>
Box InkIn(const Snapshot& shot, BRect area, Match match)
{
    Box box;
    const int x0 = std::max(0, int(std::ceil(area.left)));
    const int y0 = std::max(0, int(std::ceil(area.top)));
    const int x1 = std::min(shot.Width() - 1, int(std::floor(area.right)));
    const int y1 = std::min(shot.Height() - 1, int(std::floor(area.bottom)));
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++)
            if (match(shot.At(x, y))) {
                box.left = box.left < 0 ? x : std::min(box.left, x);
                box.top = box.top < 0 ? y : std::min(box.top, y);
                box.right = std::max(box.right, x);
                box.bottom = std::max(box.bottom, y);
            }
    return box;
}

auto NotBackground = [](rgb_color c) { return !(c == frontend::kBackground); };

// Words of ink along area, split where `gap` columns in a row hold none.
std::vector<Box> Words(const Snapshot& shot, BRect area, int gap)
{
    std::vector<Box> words;
    int blank = gap;
    for (int x = int(std::ceil(area.left)); x <= int(std::floor(area.right)); x++) {
        const Box column
            = InkIn(shot, BRect(float(x), area.top, float(x), area.bottom), NotBackground);
        if (column.Empty()) {
            blank++;
            continue;
        }
        if (blank >= gap || words.empty())
            words.push_back(column);
        Box& word = words.back();
        word.right = x;
        word.top = std::min(word.top, column.top);
        word.bottom = std::max(word.bottom, column.bottom);
        blank = 0;
    }
    return words;
}

float FontSize(float size, BRect frame)
{
    return size * frontend::LayoutScale(frame);
}

float WidthIn(float size, const char* text)
{
    BFont font(be_bold_font);
    font.SetSize(size);
    return font.StringWidth(text);
}

void ExpectTitleBelowTheTopEdge(const Snapshot& shot, BRect frame)
{
    EXPECT_TRUE(shot.Has(TitleFrame(frame), frontend::kWhite)) << "no title";
    EXPECT_EQ(shot.Count(BRect(0, 0, frame.right, 0), frontend::kWhite), 0)
        << "the title is cut at the top";
}

// The bar's eleven words (six labels, five bars) inside the bar, and the
// credit line whole inside the screen, neither touching the other.
void ExpectBarAndCreditWholeAndApart(const Snapshot& shot, BRect frame)
{
    const float s = frontend::LayoutScale(frame);
    const BRect bar = BarFrame(frame);
    // Letters of a word stand up to about 0.16 em apart, words (a space and
    // side bearings) about 0.45 em.
    const auto words = Words(shot, bar, std::max(3, int(0.3f * FontSize(25, frame))));
    std::string seen;
    for (const Box& w : words)
        seen += " [" + std::to_string(w.left) + "-" + std::to_string(w.right) + "]";
    ASSERT_EQ(words.size(), 11u) << "the bar's labels and separators:" << seen;
    const float removeWidth = WidthIn(FontSize(25, frame), "remove");
    EXPECT_GE(words.back().Width(), removeWidth - 4 * s) << "\"remove\" is cut";
    EXPECT_LT(words.back().right, int(bar.right));
    for (const Box& word : words)
        EXPECT_LT(word.bottom, int(bar.bottom)) << "a label's foot is cut";

    // Below the playlist the credit line is the only white text; the bar's
    // dim text blends no further from the background than red 80.
    const BRect lower(0, PlaylistFrame(frame).bottom + 1, frame.right, frame.bottom);
    const Box credit = InkIn(shot, lower, [](rgb_color c) { return c.red > 90 && c.blue > 90; });
    ASSERT_FALSE(credit.Empty()) << "no credit line";
    EXPECT_GE(credit.Width(), WidthIn(FontSize(20, frame), kCredit) - 5 * s)
        << "the credit line is cut";
    EXPECT_LE(credit.right, frame.right - 10 * s + 1);
    EXPECT_LT(credit.bottom, int(frame.bottom));
    const Box barInk = InkIn(shot, bar, NotBackground);
    const bool apart = credit.left > barInk.right || credit.top > barInk.bottom;
    EXPECT_TRUE(apart) << "the credit line runs into the bar";
}

// A row's descenders reach well below the feet of its digits, inside it.
void ExpectDescendersKept(const Snapshot& shot, BRect frame, int32 row)
{
    SCOPED_TRACE(row);
    const BRect rowFrame = RowFrame(frame, row);
    const float size = FontSize(35, frame);
    const float numberEnd = rowFrame.left + 2 + WidthIn(size, "  1:");
    const Box digits = InkIn(shot, BRect(rowFrame.left, rowFrame.top, numberEnd, rowFrame.bottom),
        NotBackground);
    const Box line = InkIn(shot, rowFrame, NotBackground);
    ASSERT_FALSE(digits.Empty());
    font_height height;
    BFont font(be_bold_font);
    font.SetSize(size);
    font.GetHeight(&height);
    EXPECT_GE(line.bottom - digits.bottom, 0.6 * height.descent)
        << "descenders cut off at the row's bottom";
}

TEST(ScreenSizes, EverythingFitsAndNothingIsCutAtEachSize)
{
    ASSERT_EQ(init_fonts(), B_OK);
    const std::filesystem::path pictures = FRONTEND_PICTURE_DIR;
    std::filesystem::create_directories(pictures);
    for (const char* screen : { "1152x864", "1024x768", "1280x720", "1920x1080", "3840x2160" }) {
        SCOPED_TRACE(screen);
        FrontEndSession session({ kTable, screen });
        const BRect frame = session.Frame();
        session.Keys({ kKeyOk });
        bool ready = false;
        const Snapshot shot = session.WaitForShot(
            [&](const Snapshot& s) {
                return s.Has(RowFrame(frame, 2), frontend::kWhite)
                    && s.Has(TitleFrame(frame), frontend::kWhite);
            },
            &ready);
        std::filesystem::copy_file(session.ShotPath(),
            pictures / (std::string("screen-") + screen + ".png"),
            std::filesystem::copy_options::overwrite_existing);
        ASSERT_TRUE(ready) << "the rows and the title never showed";
        ExpectTitleBelowTheTopEdge(shot, frame);
        ExpectBarAndCreditWholeAndApart(shot, frame);
        ExpectDescendersKept(shot, frame, 0);
        ExpectDescendersKept(shot, frame, 1);
    }
}

}  // namespace
