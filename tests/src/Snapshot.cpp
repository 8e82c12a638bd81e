/*
 * Loads a PNG through cairo into a tightly packed pixel array and answers questions about
 * rectangles of it. The area queries first turn a BRect into whole pixel bounds inside the
 * picture, then compare pixels read through At. Colours must match exactly, alpha included.
 */
#include "Snapshot.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace frontendtest {

namespace {

struct Span {
    int x0, y0, x1, y1;
};

// Bounds are inclusive and rounded inwards: 10.2 to 20.7 gives 11 to 20. An area outside the
// picture yields x0 > x1 or y0 > y1, so loops over it do not run.
Span Clip(BRect area, int width, int height)
{
    return { std::max(0, int(std::ceil(area.left))), std::max(0, int(std::ceil(area.top))),
        std::min(width - 1, int(std::floor(area.right))),
        std::min(height - 1, int(std::floor(area.bottom))) };
}

}  // namespace

std::optional<Snapshot> Snapshot::Load(const std::string& path)
{
    cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
    // On failure cairo returns an error surface rather than null, and it is still released here.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return std::nullopt;
    }
    Snapshot shot;
    shot.fWidth = cairo_image_surface_get_width(surface);
    shot.fHeight = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const bool opaque = cairo_image_surface_get_format(surface) == CAIRO_FORMAT_RGB24;
    shot.fPixels.resize(size_t(shot.fWidth) * size_t(shot.fHeight));
    for (int y = 0; y < shot.fHeight; y++) {
        // Rows are copied singly because cairo's stride may include padding that fPixels does not
        // have.
        std::memcpy(&shot.fPixels[size_t(y) * size_t(shot.fWidth)],
            data + size_t(y) * size_t(stride), size_t(shot.fWidth) * 4);
        // RGB24 leaves the top byte undefined; setting it to 255 lets pixels equal opaque colours.
        if (opaque)
            for (int x = 0; x < shot.fWidth; x++)
                shot.fPixels[size_t(y) * size_t(shot.fWidth) + size_t(x)] |= 0xff000000u;
    }
    cairo_surface_destroy(surface);
    return shot;
}

rgb_color Snapshot::At(int x, int y) const
{
    if (x < 0 || y < 0 || x >= fWidth || y >= fHeight)
        return make_color(0, 0, 0, 0);
    const uint32_t p = fPixels[size_t(y) * size_t(fWidth) + size_t(x)];
    return make_color(uint8(p >> 16), uint8(p >> 8), uint8(p), uint8(p >> 24));
}

int Snapshot::Count(BRect area, rgb_color color) const
{
    const Span s = Clip(area, fWidth, fHeight);
    int count = 0;
    for (int y = s.y0; y <= s.y1; y++)
        for (int x = s.x0; x <= s.x1; x++)
            count += At(x, y) == color;
    return count;
}

int Snapshot::CountOther(BRect area, const std::vector<rgb_color>& colors) const
{
    const Span s = Clip(area, fWidth, fHeight);
    int count = 0;
    for (int y = s.y0; y <= s.y1; y++)
        for (int x = s.x0; x <= s.x1; x++)
            count += std::find(colors.begin(), colors.end(), At(x, y)) == colors.end();
    return count;
}

bool Snapshot::SameIn(const Snapshot& other, BRect area) const
{
    // Clipped to this picture only: where other is smaller, its At gives transparent black. An
    // empty span counts as the same.
    const Span s = Clip(area, fWidth, fHeight);
    for (int y = s.y0; y <= s.y1; y++)
        for (int x = s.x0; x <= s.x1; x++)
            if (!(At(x, y) == other.At(x, y)))
                return false;
    return true;
}

bool Snapshot::All(BRect area, rgb_color color) const
{
    const Span s = Clip(area, fWidth, fHeight);
    // An empty span fails, so a probe that misses the picture cannot pass as matching.
    if (s.x0 > s.x1 || s.y0 > s.y1)
        return false;
    return Count(area, color) == (s.x1 - s.x0 + 1) * (s.y1 - s.y0 + 1);
}

std::string Describe(rgb_color c)
{
    return "(" + std::to_string(c.red) + ", " + std::to_string(c.green) + ", "
        + std::to_string(c.blue) + ", " + std::to_string(c.alpha) + ")";
}

}  // namespace frontendtest
