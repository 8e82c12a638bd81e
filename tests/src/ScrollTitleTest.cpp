/*
 * Drives TScrollTitle::Advance one pulse at a time and checks the pen position and erase flag it
 * returns. A subclass takes text widths from a table and counts the measurements, so the expected
 * positions follow by arithmetic and a title measured twice shows in the count. A view keeps its
 * position between calls, so the order of Advance calls matters.
 */
#include <ScrollTitle.h>

#include <Font.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// A title view whose widths come from a table, so placements are exact.
class RuledTitle : public TScrollTitle {
public:
    RuledTitle(BRect windowFrame, std::map<std::string, float> widths)
        : TScrollTitle(windowFrame), fWidths(std::move(widths))
    {
    }

    using TScrollTitle::Advance;
    using TScrollTitle::Placement;

    int Measured() const { return fMeasured; }

protected:
    float MeasureTitle(const char* text) const override
    {
        // A text missing from the table measures 0, which counts as fitting and lands at (500 - 0
        // - 10) / 2 = 245.
        fMeasured++;
        const auto found = fWidths.find(text);
        return found == fWidths.end() ? 0 : found->second;
    }

private:
    std::map<std::string, float> fWidths;
    mutable int fMeasured = 0;
};

// A window frame whose title band is 500 wide and 149 high (859 × 200 / 1152 = 149.1).
constexpr BRect kWindowFrame(0, 0, 500, 859);

class ScrollTitleTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(init_fonts(), B_OK); }
};

TEST_F(ScrollTitleTest, PlacesATitleThatFitsOnceAndKeepsIt)
{
    const struct {
        float width;
        int32 x;
    } cases[] = {
        { 300.5f, 94 },             // 500 - 300.5 - 10 = 189.5, cut to 189, halved to 94
        { 0, 245 }, { 489.9f, 0 },  // 0.1, cut to 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        RuledTitle view(kWindowFrame, { { "Still", c.width } });
        const auto first = view.Advance("Still");
        EXPECT_EQ(first.pen, BPoint(float(c.x), 74));
        EXPECT_TRUE(first.erase);
        for (int pulse = 0; pulse < 3; pulse++) {
            const auto again = view.Advance("Still");
            EXPECT_EQ(again.pen, first.pen);
            EXPECT_FALSE(again.erase) << "a still title is erased only when it changes";
        }
        EXPECT_EQ(view.Measured(), 1);
        EXPECT_STREQ(view.Title(), "Still");
    }
}

TEST_F(ScrollTitleTest, ATitleAsWideAsTheRoomLeftMoves)
{
    // 490 leaves 500 - 490 - 10 = 0, which no longer counts as fitting, though 489.9 does. The
    // first call already takes a 4 px step, from 10 to 6.
    for (float width : { 490.0f, 490.5f, 2000.0f }) {
        RuledTitle view(kWindowFrame, { { "Wide", width } });
        const auto first = view.Advance("Wide");
        EXPECT_EQ(first.pen, BPoint(6, 74)) << width;
        EXPECT_TRUE(first.erase);
        EXPECT_EQ(view.Advance("Wide").pen, BPoint(2, 74)) << width;
    }
}

TEST_F(ScrollTitleTest, ALongTitleTurnsAtMinus114AndAgainAt10)
{
    RuledTitle view(kWindowFrame, { { "Long", 600 } });
    std::vector<int32> expected;
    // -114 is one step past 500 - 600 - 10 = -110. Each end point is listed once, since a turn
    // does not pause there.
    for (int32 x = 6; x >= -114; x -= 4)
        expected.push_back(x);
    for (int32 x = -110; x <= 10; x += 4)
        expected.push_back(x);
    expected.push_back(6);
    expected.push_back(2);
    for (size_t pulse = 0; pulse < expected.size(); pulse++) {
        const auto placement = view.Advance("Long");
        ASSERT_EQ(placement.pen, BPoint(float(expected[pulse]), 74)) << "pulse " << pulse + 1;
        ASSERT_TRUE(placement.erase) << "a moving title is erased on every pulse";
    }
    EXPECT_EQ(view.Measured(), 1);
}

TEST_F(ScrollTitleTest, ANewTitleRestartsItsPlacement)
{
    RuledTitle view(kWindowFrame, { { "Long", 600 }, { "Short", 300.5f }, { "Other", 600 } });
    // Five pulses leave the pen at -10, so a position carried into the next title would show.
    for (int pulse = 0; pulse < 5; pulse++)
        view.Advance("Long");
    const auto shorter = view.Advance("Short");
    EXPECT_EQ(shorter.pen, BPoint(94, 74));
    EXPECT_TRUE(shorter.erase);
    EXPECT_FALSE(view.Advance("Short").erase) << "the movement stops with a title that fits";
    // Back to a long one: it starts over at 10, moving left.
    EXPECT_EQ(view.Advance("Other").pen, BPoint(6, 74));
}

TEST_F(ScrollTitleTest, ATitleTooLongForItsBufferIsCutAndCountsAsUnchanged)
{
    std::string title;
    while (title.size() < 300)
        title += "\xe2\x82\xac";  // €, three bytes: 255 falls on a boundary, 256 would not
    title += "x";
    const std::string stored = title.substr(0, 255);
    // Only the cut text has a width: measuring all 301 bytes would give 0 and x 245, not 94. The
    // second call passes the uncut title again and must still match what is stored, or the count
    // would be 2.
    RuledTitle view(kWindowFrame, { { stored, 300.5f } });
    EXPECT_EQ(view.Advance(title.c_str()).pen, BPoint(94, 74));
    view.Advance(title.c_str());
    EXPECT_EQ(std::string(view.Title()), stored);
    EXPECT_EQ(view.Measured(), 1);

    std::string uneven = "ab" + title;  // now byte 255 is inside a character
    // Characters now start at 2 + 3k, so 254 is a boundary and the cut drops one byte more.
    RuledTitle other(kWindowFrame, {});
    other.Advance(uneven.c_str());
    EXPECT_EQ(std::string(other.Title()), uneven.substr(0, 254));
}

}  // namespace
