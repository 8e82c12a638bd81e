// Titles in scripts the bold face lacks, on the real program's screen: an
// emoji comes from the colour emoji font in its own colours, CJK from a
// fallback font, neither as a box. Skipped, saying which package is missing,
// on a machine without the fonts.
#include "FrontEndSession.h"

#include <FrontEndDefs.h>
#include <QuorvantProtocol.h>

#include <Font.h>
#include <TestSupport.h>
#include <TextLayout.h>

#include <gtest/gtest.h>

#include <cstdio>

using namespace frontendtest;
using namespace quorvant;

namespace {

const std::string kStar = "\xf0\x9f\x8c\x9f";                                  // 🌟
const std::string kWalk = "\xe5\xa4\x9c\xe3\x81\xae\xe6\x95\xa3\xe6\xad\xa9";  // 夜の散歩

// Whether fontconfig knows a font with the character (fc-list prints one line per font).
bool HaveFontFor(const char* codepoint)
{
    if (!testsupport::HaveTool("fc-list"))
        return false;
    const std::string command = std::string("fc-list ':charset=") + codepoint + "' family";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return false;
    char line[256];
    const bool found = fgets(line, sizeof line, pipe) != nullptr;
    pclose(pipe);
    return found;
}

// Pixels no blend of the palette's greys and blues can give: those have
// blue at least as strong as red.
int ColouredPixels(const Snapshot& shot, BRect area)
{
    int count = 0;
    for (int y = int(area.top); y <= int(area.bottom); y++)
        for (int x = int(area.left); x <= int(area.right); x++) {
            const rgb_color c = shot.At(x, y);
            count += c.red > c.blue + 60;
        }
    return count;
}

TEST(TitleScripts, EmojiAreDrawnInColourAndCjkWithoutBoxes)
{
    if (!HaveFontFor("1f31f"))
        GTEST_SKIP() << "no colour emoji font (Debian package fonts-noto-color-emoji)";
    if (!HaveFontFor("591c"))
        GTEST_SKIP() << "no CJK font (Debian package fonts-wqy-zenhei or fonts-noto-cjk)";
    ASSERT_EQ(init_fonts(), B_OK);

    FrontEndSession session({ "count 2\ncurrent " + kWalk + " " + kStar + "\ntitle 0 Starlight "
            + kStar + "\ntitle 1 " + kWalk + "\n",
        "1280x720" });
    const BRect frame = session.Frame();
    const float s = frontend::LayoutScale(frame);
    session.Keys({ kKeyOk });
    bool shown = false;
    const Snapshot shot = session.WaitForShot(
        [&](const Snapshot& candidate) {
            return candidate.Has(RowFrame(frame, 1), frontend::kWhite)
                && candidate.Has(TitleFrame(frame), frontend::kWhite);
        },
        &shown);
    ASSERT_TRUE(shown);

    // The star is yellow, in the row and in the title band.
    EXPECT_GT(ColouredPixels(shot, RowFrame(frame, 0)), 20)
        << "the emoji in the row is not in colour";
    EXPECT_GT(ColouredPixels(shot, TitleFrame(frame)), 50)
        << "the emoji in the title is not in colour";

    // Laid out in the program's fonts, neither line needs a box, and the CJK
    // row's ink spans its four characters.
    kit::TextLayout& layout = kit::TextLayout::ForThisThread();
    BFont rowFont(be_bold_font);
    rowFont.SetSize(35 * s);
    BFont titleFont(be_bold_font);
    titleFont.SetSize(80 * s);
    for (const auto& [font, text] :
        { std::pair { rowFont, "  1: Starlight " + kStar }, std::pair { rowFont, "  2: " + kWalk },
            std::pair { titleFont, kWalk + " " + kStar } }) {
        layout.Set(font, text);
        EXPECT_EQ(layout.UnknownGlyphs(), 0) << text;
    }
    const BRect row = RowFrame(frame, 1);
    const float titleStart = row.left + 2 + rowFont.StringWidth("  2: ");
    const float titleEnd = row.left + 2 + rowFont.StringWidth(("  2: " + kWalk).c_str());
    EXPECT_GT(shot.Count(BRect(titleStart, row.top, (titleStart + titleEnd) / 2, row.bottom),
                  frontend::kWhite),
        20);
    EXPECT_GT(shot.Count(BRect((titleStart + titleEnd) / 2, row.top, titleEnd, row.bottom),
                  frontend::kWhite),
        20);
}

}  // namespace
