// The per-pixel work of drawing text in one colour, a large share of a
// key's frame: one table lookup per covered pixel, in a plain loop.
#include "CoverageShades.h"

#include <algorithm>
#include <cstring>

namespace kit {

namespace {

// Most of a line's box is bare: rows are taken in spans of 16 pixels, and a
// span without coverage is stepped over after one test of its bytes.
constexpr int kSpan = 16;

// x / 255, rounded as pixman rounds its compositing.
inline uint32_t Div255(uint32_t x)
{
    x += 128;
    return (x + (x >> 8)) >> 8;
}

// Branch-free per pixel, since glyph edges are too irregular for the
// branches to be predicted.
void ShadePlain(const uint8_t* coverage, uint32_t* pixels, int count, const uint32_t* shades)
{
    for (int x = 0; x < count; ++x) {
        const uint32_t alpha = coverage[x];
        const uint32_t covered = 0u - uint32_t(alpha != 0);
        pixels[x] = (shades[alpha] & covered) | (pixels[x] & ~covered);
    }
}

// Calls write(row, y, x0, x1) for the pixels x0..x1 - 1 of row y (row is
// target's) inside each rect, on target and inside the width x height box
// at origin, so that every index is bounded whatever the rectangles say;
// marks them written. False when target is not a 32-bit image surface.
template <typename Write>
bool ForEachRowInside(cairo_surface_t* target, int originX, int originY, int width, int height,
    const std::vector<cairo_rectangle_int_t>& rects, Write&& write)
{
    if (!IsPixelSurface(target))
        return false;
    cairo_surface_flush(target);
    unsigned char* to = cairo_image_surface_get_data(target);
    if (to == nullptr)
        return false;
    const int stride = cairo_image_surface_get_stride(target);
    const int targetWidth = cairo_image_surface_get_width(target);
    const int targetHeight = cairo_image_surface_get_height(target);
    for (const cairo_rectangle_int_t& rect : rects) {
        const int x0 = std::max({ rect.x, 0, originX });
        const int y0 = std::max({ rect.y, 0, originY });
        const int x1 = std::min({ rect.x + rect.width, targetWidth, originX + width });
        const int y1 = std::min({ rect.y + rect.height, targetHeight, originY + height });
        if (x1 <= x0 || y1 <= y0)
            continue;
        for (int y = y0; y < y1; ++y)
            write(reinterpret_cast<uint32_t*>(to + y * stride), y, x0, x1);
        cairo_surface_mark_dirty_rectangle(target, x0, y0, x1 - x0, y1 - y0);
    }
    return true;
}

}  // namespace

bool IsPixelSurface(cairo_surface_t* target)
{
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE)
        return false;
    const cairo_format_t format = cairo_image_surface_get_format(target);
    return format == CAIRO_FORMAT_RGB24 || format == CAIRO_FORMAT_ARGB32;
}

void ShadeRow(const uint8_t* coverage, uint32_t* pixels, int count, const Shades& shades)
{
    int x = 0;
    for (; x + kSpan <= count; x += kSpan) {
        uint64_t halves[2];
        std::memcpy(halves, coverage + x, sizeof halves);
        if ((halves[0] | halves[1]) != 0)
            ShadePlain(coverage + x, pixels + x, kSpan, shades.pixel);
    }
    ShadePlain(coverage + x, pixels + x, count - x, shades.pixel);
}

void Shades::Make(Shades& shades, rgb_color high, rgb_color low)
{
    shades.high = high;
    shades.low = low;
    for (uint32_t alpha = 0; alpha < 256; ++alpha) {
        // As cairo inks a glyph's coverage (each channel premultiplied and
        // rounded), then as OVER puts that ink on the low colour.
        const uint32_t rest = 255 - alpha;
        const auto channel = [&](uint8 over, uint8 under) {
            return std::min(255u, Div255(over * alpha) + Div255(under * rest));
        };
        shades.pixel[alpha] = 0xff000000u | (channel(high.red, low.red) << 16)
            | (channel(high.green, low.green) << 8) | channel(high.blue, low.blue);
    }
}

bool WriteCoverage(cairo_surface_t* target, cairo_surface_t* coverage, int originX, int originY,
    const std::vector<cairo_rectangle_int_t>& rects, const Shades& shades)
{
    const unsigned char* from = cairo_image_surface_get_data(coverage);
    if (from == nullptr || cairo_image_surface_get_format(coverage) != CAIRO_FORMAT_A8)
        return false;
    const int stride = cairo_image_surface_get_stride(coverage);
    return ForEachRowInside(target, originX, originY, cairo_image_surface_get_width(coverage),
        cairo_image_surface_get_height(coverage), rects, [&](uint32_t* row, int y, int x0, int x1) {
            const auto* source = reinterpret_cast<const uint8_t*>(from + (y - originY) * stride);
            ShadeRow(source + (x0 - originX), row + x0, x1 - x0, shades);
        });
}

bool WriteRuns(cairo_surface_t* target, const CoverageRuns& runs, int originX, int originY,
    const std::vector<cairo_rectangle_int_t>& rects, const Shades& shades)
{
    return ForEachRowInside(target, originX, originY, runs.Width(), runs.Height(), rects,
        [&](uint32_t* row, int y, int x0, int x1) {
            runs.ForEachStretch(y - originY, x0 - originX, x1 - originX,
                [&](int x, const uint8_t* coverage, int count) {
                    ShadeRow(coverage, row + (originX + x), count, shades);
                });
        });
}

}  // namespace kit
