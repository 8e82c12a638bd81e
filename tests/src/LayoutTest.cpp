#include <PlayerMenu.h>
#include <Playlist.h>
#include <ScrollTitle.h>

#include <Font.h>
#include <TestSupport.h>

#include <gtest/gtest.h>

namespace {

void ExpectRect(BRect actual, BRect expected, float tolerance)
{
    EXPECT_NEAR(actual.left, expected.left, tolerance);
    EXPECT_NEAR(actual.top, expected.top, tolerance);
    EXPECT_NEAR(actual.right, expected.right, tolerance);
    EXPECT_NEAR(actual.bottom, expected.bottom, tolerance);
}

struct LayoutCase {
    BRect window;
    BRect title;
    BRect playlist;
    BRect bar;
    float tolerance;
};

// At the size the layout was drawn for the fractions come out whole; twice
// that size doubles them; a real screen's frame ends one short of its size.
const LayoutCase kLayouts[] = {
    { BRect(0, 0, 1152, 864), BRect(0, 0, 1152, 150), BRect(100, 150, 1102, 644),
        BRect(100, 744, 700, 844), 0 },
    { BRect(0, 0, 2304, 1728), BRect(0, 0, 2304, 300), BRect(200, 300, 2204, 1288),
        BRect(200, 1488, 1400, 1688), 0 },
    { BRect(0, 0, 1151, 863), BRect(0, 0, 1151, 149.8264f),
        BRect(99.9132f, 149.8264f, 1101.0434f, 643.2546f),
        BRect(99.9132f, 743.1389f, 699.3924f, 843.0231f), 0.001f },
};

TEST(Layout, PanelsTakeTheirFractionsOfTheWindowFrame)
{
    for (const LayoutCase& c : kLayouts) {
        SCOPED_TRACE(c.window.right);
        ExpectRect(TScrollTitle::rectify(c.window), c.title, c.tolerance);
        ExpectRect(TPlaylist::rectify(c.window), c.playlist, c.tolerance);
        ExpectRect(TPlayerMenu::rectify(c.window), c.bar, c.tolerance);
    }
}

TEST(Layout, PanelsAreBuiltWithTheirFramesAndFontSizes)
{
    ASSERT_EQ(init_fonts(), B_OK);
    // No player: the playlist's first build finds nobody and stays empty.
    testsupport::ScopedRuntimeDir runtime;
    // Sizes follow the smaller of the two scales: the height's on a wide
    // screen, the width's on a tall one.
    const struct {
        BRect window;
        float titleSize;
        float playlistSize;
        float barSize;
    } cases[] = {
        { BRect(0, 0, 1152, 864), 80, 35, 25 },
        { BRect(0, 0, 2304, 1728), 160, 70, 50 },
        { BRect(0, 0, 1920, 1080), 100, 43.75f, 31.25f },
        { BRect(0, 0, 1152, 1728), 80, 35, 25 },
    };
    for (const auto& c : cases) {
        TScrollTitle title(c.window);
        TPlaylist playlist(c.window);
        TPlayerMenu bar(c.window);
        BFont font;
        title.GetFont(&font);
        EXPECT_FLOAT_EQ(font.Size(), c.titleSize);
        playlist.GetFont(&font);
        EXPECT_FLOAT_EQ(font.Size(), c.playlistSize);
        bar.GetFont(&font);
        EXPECT_FLOAT_EQ(font.Size(), c.barSize);
        EXPECT_EQ(title.Frame(), TScrollTitle::rectify(c.window));
        EXPECT_EQ(playlist.Frame(), TPlaylist::rectify(c.window));
        EXPECT_EQ(bar.Frame(), TPlayerMenu::rectify(c.window));
        EXPECT_EQ(playlist.Position(), TPlaylist::rectify(c.window).LeftTop());
        EXPECT_EQ(bar.Position(), TPlayerMenu::rectify(c.window).LeftTop());
        EXPECT_EQ(playlist.CountItems(), 0);
    }
}

}  // namespace
