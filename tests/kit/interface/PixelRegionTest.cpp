// The rule that turns rectangles into whole pixels.
#include <PixelRects.h>

#include <gtest/gtest.h>

TEST(PixelRegion, RectanglesCoverTheirRoundedEdgesBothIncluded)
{
    struct Case {
        BRect rect;
        cairo_rectangle_int_t pixels;
    };
    // Edges are rounded first and the size is last minus first plus one: 10.4 to 20.5 becomes 10
    // to 21, 12 pixels wide. A right edge left of the left one gives an empty size, and a huge
    // edge is capped at 1 << 28, so the width still fits an int.
    const Case cases[] = {
        { BRect(0, 0, 0, 0), { 0, 0, 1, 1 } },
        { BRect(10, 20, 59, 39), { 10, 20, 50, 20 } },
        { BRect(10.4f, 10.6f, 20.5f, 20.4f), { 10, 11, 12, 10 } },
        { BRect(-3, -3, 2, 2), { -3, -3, 6, 6 } },
        { BRect(0, 0, 1919, 187.5f), { 0, 0, 1920, 189 } },
        { BRect(5, 5, 4, 9), { 5, 5, 0, 0 } },
        { BRect(0, 0, 1e30f, 3), { 0, 0, (1 << 28) + 1, 4 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
            << c.rect.left << "," << c.rect.top << "," << c.rect.right << "," << c.rect.bottom);
        const cairo_rectangle_int_t pixels = kit::PixelsOf(c.rect);
        EXPECT_EQ(pixels.x, c.pixels.x);
        EXPECT_EQ(pixels.y, c.pixels.y);
        EXPECT_EQ(pixels.width, c.pixels.width);
        EXPECT_EQ(pixels.height, c.pixels.height);
    }
}

TEST(PixelRegion, UnionIntersectionAndExclusion)
{
    kit::PixelRegion region(kit::PixelsOf(BRect(0, 0, 9, 9)));
    region.Include(kit::PixelsOf(BRect(20, 0, 29, 9)));
    region.Exclude(kit::PixelsOf(BRect(0, 0, 4, 9)));
    // Columns 5 to 9 and 20 to 29 remain. The extents span the gap between them, 5 to 29, hence a
    // width of 25.
    EXPECT_EQ(region.Rects().size(), 2u);
    const cairo_rectangle_int_t extents = region.Extents();
    EXPECT_EQ(extents.x, 5);
    EXPECT_EQ(extents.width, 25);
    // Only columns 25 to 29 and rows 5 to 9 lie in both.
    region.IntersectWith(kit::PixelsOf(BRect(25, 5, 100, 100)));
    ASSERT_EQ(region.Rects().size(), 1u);
    EXPECT_EQ(region.Rects()[0].x, 25);
    EXPECT_EQ(region.Rects()[0].height, 5);
    region.IntersectWith(kit::PixelsOf(BRect(0, 50, 10, 60)));
    EXPECT_TRUE(region.IsEmpty());
}
