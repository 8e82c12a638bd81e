/*
 * Compares pictures of the front end pixel by pixel, with the headless backend supplying the
 * reference. HeadlessPicturesOfTheKeys takes its own player and headless front end through OK,
 * Cancel and OK and captures both showings; CoversTheScreenWith holds a screenshot against an
 * expected picture, using Difference for the area below the title band.
 */
#include "FullScreenChecks.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace e2e {

std::optional<PixelBox> Difference(const Screenshot& a, const Screenshot& b, const PixelBox& box)
{
    std::optional<PixelBox> found;
    for (int y = box.top; y <= box.bottom; y++) {
        for (int x = box.left; x <= box.right; x++) {
            if (a.At(x, y) == b.At(x, y))
                continue;
            // The first differing pixel makes a box of one pixel and later ones stretch it: (5, 2)
            // and (3, 7) give left 3, top 2, right 5, bottom 7, all inclusive.
            if (!found)
                found = PixelBox { x, y, x, y };
            found->left = std::min(found->left, x);
            found->right = std::max(found->right, x);
            found->top = std::min(found->top, y);
            found->bottom = std::max(found->bottom, y);
        }
    }
    return found;
}

void StartPlayerOnTitles(QuorvantSystem& system, const std::vector<std::string>& titles)
{
    std::string text;
    for (const auto& title : titles)
        text += title + "\n";
    testsupport::WriteFile(system.WorkFile("playlist.txt"), text);
    system.StartPlayer({ "--playlist", system.WorkFile("playlist.txt"), "--advance-every", "0" });
}

HeadlessPictures HeadlessPicturesOfTheKeys(const std::vector<std::string>& titles, int width,
    int height)
{
    QuorvantSystem system;
    StartPlayerOnTitles(system, titles);
    system.StartHeadless(width, height);
    const auto shown = [](const ScreenReading& s) { return s.IsShown(); };
    HeadlessPictures pictures;
    // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value.
    // After a failure the remaining steps still run, so the pictures may not show what was asked
    // for.
    EXPECT_EQ(system.Send({ "ok" }), 0);
    EXPECT_EQ(system.WaitForScreen("the headless window shown", shown), "");
    pictures.first = system.Capture();
    EXPECT_EQ(system.Send({ "cancel" }), 0);
    // Without this wait the next one could be met by the first showing, still on the screen.
    EXPECT_EQ(system.WaitForScreen("the headless window hidden",
                  [](const ScreenReading& s) { return s.IsBlack(); }),
        "");
    EXPECT_EQ(system.Send({ "ok" }), 0);
    EXPECT_EQ(system.WaitForScreen("the headless window shown again", shown), "");
    pictures.again = system.Capture();
    return pictures;
}

std::string CoversTheScreenWith(const Screenshot& shot, const Screenshot& expected)
{
    const int right = shot.Width() - 1;
    const int bottom = shot.Height() - 1;
    const Colour corners[]
        = { shot.At(0, 0), shot.At(right, 0), shot.At(0, bottom), shot.At(right, bottom) };
    if (std::any_of(std::begin(corners), std::end(corners),
            [](const Colour& c) { return c != kBackground; })) {
        std::string seen = "corners";
        for (const Colour& corner : corners)
            seen += " " + corner.Describe();
        return seen;
    }
    const PixelBox belowBand { 0, ScreenLayout(shot.Width(), shot.Height()).TitleBand().bottom + 1,
        right, bottom };
    // Both pictures are read at shot's coordinates, so expected must be at least as large as shot.
    if (auto differs = Difference(shot, expected, belowBand))
        return "below the title band differs from the headless picture in " + differs->Describe();
    return "";
}

}  // namespace e2e
