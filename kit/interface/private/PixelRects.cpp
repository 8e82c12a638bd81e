#include "PixelRects.h"

#include <algorithm>
#include <cmath>

namespace kit {

namespace {

// Far beyond any screen, well inside int: keeps wild coordinates from
// overflowing the integer rectangles.
constexpr float kLimit = 1 << 28;

}  // namespace

int PixelIndex(float coordinate)
{
    if (std::isnan(coordinate))
        return 0;
    return int(std::floor(std::clamp(coordinate, -kLimit, kLimit) + 0.5f));
}

cairo_rectangle_int_t PixelsOf(const BRect& rect)
{
    const int left = PixelIndex(rect.left);
    const int top = PixelIndex(rect.top);
    const int right = PixelIndex(rect.right);
    const int bottom = PixelIndex(rect.bottom);
    if (right < left || bottom < top)
        return { left, top, 0, 0 };
    return { left, top, right - left + 1, bottom - top + 1 };
}

BRect RectOf(const cairo_rectangle_int_t& pixels)
{
    return BRect(float(pixels.x), float(pixels.y), float(pixels.x + pixels.width - 1),
        float(pixels.y + pixels.height - 1));
}

}  // namespace kit
