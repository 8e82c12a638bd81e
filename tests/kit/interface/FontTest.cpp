// The bold face: widths and heights as Pango lays the text out.
#include <Font.h>

#include <TestSupport.h>
#include <TextLayout.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

BFont BoldAt(float size)
{
    // Works on a copy, so be_bold_font keeps the size of 12 that the first test expects.
    BFont font(be_bold_font);
    font.SetSize(size);
    return font;
}

}  // namespace

TEST(Font, TheBoldFaceIsFoundAndStartsAtTwelvePixels)
{
    ASSERT_EQ(init_fonts(), B_OK);
    ASSERT_NE(be_bold_font, nullptr);
    EXPECT_EQ(be_bold_font->Size(), 12);
    EXPECT_EQ(BFont(), *be_bold_font);
}

TEST(Font, WidthGrowsWithTheSizeAndTheText)
{
    const BFont font = BoldAt(20);
    EXPECT_EQ(font.StringWidth(""), 0);
    EXPECT_EQ(font.StringWidth(nullptr), 0);
    const float word = font.StringWidth("remove");
    EXPECT_GT(word, 40);
    EXPECT_LT(word, 120);
    // Unhinted: widths scale with the size.
    EXPECT_NEAR(BoldAt(40).StringWidth("remove"), 2 * word, 0.02 * word);
    EXPECT_GT(font.StringWidth("remove | next"), word);
    // The length counts bytes: the first six of "remove | next" are "remove".
    EXPECT_FLOAT_EQ(font.StringWidth("remove | next", 6), word);
    // The length is an upper bound: 40 is more than the literal holds, and measuring ends at the
    // NUL after six bytes.
    EXPECT_FLOAT_EQ(font.StringWidth("remove\0next", 40), word);
}

TEST(Font, BadUtf8IsMeasuredAsReplacementMarks)
{
    const BFont font = BoldAt(20);
    struct Case {
        const char* bad;
        const char* asDrawn;
    };
    // EF BF BD is U+FFFD, the replacement mark. A stray byte, or a lead byte with nothing after
    // it, becomes one mark; the cut-off sequence E6 97 becomes two, one for each byte, and the y
    // after it survives.
    const Case cases[] = {
        { "ab\xff", "ab\xef\xbf\xbd" },
        { "\xc3", "\xef\xbf\xbd" },
        { "x\xe6\x97y", "x\xef\xbf\xbd\xef\xbf\xbdy" },
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(font.StringWidth(c.bad), font.StringWidth(c.asDrawn)) << c.bad;
}

TEST(Font, HeightScalesWithTheSize)
{
    font_height small;
    font_height large;
    BoldAt(20).GetHeight(&small);
    BoldAt(80).GetHeight(&large);
    EXPECT_GT(small.ascent, small.descent);
    EXPECT_GT(small.descent, 0);
    EXPECT_GE(small.leading, 0);
    // 20 * 1.16 is 23.2, so the sum may lie between 21.2 and 25.2.
    EXPECT_NEAR(small.ascent + small.descent, 20 * 1.16, 2);
    EXPECT_NEAR(large.ascent, 4 * small.ascent, 0.05 * large.ascent);
}

TEST(Font, EveryThreadMeasuresTheSameWidth)
{
    const BFont font = BoldAt(35);
    const char* title = "  7: Café Ñandú – 日本語";
    const float here = font.StringWidth(title);
    float there = 0;
    std::thread other([&] { there = font.StringWidth(title); });
    other.join();
    // Without this floor, two widths of 0 would pass as equal.
    EXPECT_GT(here, 200) << "nothing was measured";
    EXPECT_FLOAT_EQ(here, there);
}

// A thread keeps its recent lines laid out: whichever kept line answers, or
// is reused for another text or size, the width is that text's in that size.
TEST(Font, KeptLinesAnswerForTheirOwnTextAndSize)
{
    const std::vector<float> sizes = { 20, 35 };
    std::vector<std::string> texts;
    for (int i = 0; i < 70; ++i)
        texts.push_back(std::to_string(i) + std::string(size_t(i % 9), 'W') + " title");
    // Each text once, on a thread of its own per size.
    std::vector<std::vector<float>> expected(sizes.size());
    for (size_t s = 0; s < sizes.size(); ++s) {
        // A new thread has no kept lines yet, so these widths do not depend on earlier measuring.
        // Joining in the same statement keeps the captured s valid and the writes to expected in
        // sequence.
        std::thread([&] {
            for (const std::string& text : texts)
                expected[s].push_back(BoldAt(sizes[s]).StringWidth(text.c_str()));
        }).join();
    }
    for (int round = 0; round < 3; ++round) {
        for (size_t i = 0; i < texts.size(); ++i) {
            // 70 is a multiple of 7, so a round visits ten texts seven times each: round 0 takes
            // 0, 7, up to 63 and is back at 0 when i is 10. Round 1 takes 1, 8, up to 64.
            const size_t t = (i * 7 + size_t(round)) % texts.size();  // hits, misses and reuse
            for (size_t s = 0; s < sizes.size(); ++s) {
                // Both sizes are measured for each text, in an order that flips with i and round:
                // in round 0, i = 0 goes 20 then 35, and i = 1 goes 35 then 20.
                const size_t size = (s + i + size_t(round)) % sizes.size();
                EXPECT_FLOAT_EQ(BoldAt(sizes[size]).StringWidth(texts[t].c_str()),
                    expected[size][t])
                    << texts[t] << " at " << sizes[size] << ", round " << round;
            }
        }
    }
}

TEST(Font, ScriptsTheFaceLacksComeFromFallbackFonts)
{
    if (!testsupport::HaveTool("fc-list"))
        GTEST_SKIP() << "fc-list is not installed";
    for (const char* language : { "ja", "ar" }) {
        const std::string fonts = [&] {
            std::string out;
            std::string command = std::string("fc-list :lang=") + language;
            if (FILE* pipe = popen(command.c_str(), "r")) {
                char buffer[256];
                while (fgets(buffer, sizeof buffer, pipe))
                    out += buffer;
                pclose(pipe);
            }
            return out;
        }();
        // With no font listed for the language, or no pipe opened, a fallback cannot be expected,
        // so the language is passed over.
        if (fonts.empty())
            continue;
        const char* text = language == std::string("ja") ? "日本語のタイトル" : "عنوان عربي";
        kit::TextLayout& layout = kit::TextLayout::ForThisThread();
        layout.Set(BoldAt(30), text);
        EXPECT_EQ(layout.UnknownGlyphs(), 0) << "no font drew " << language;
        EXPECT_GT(layout.Width(), 30);
    }
}
