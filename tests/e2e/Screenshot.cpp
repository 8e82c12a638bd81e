/*
 * Turns a PNG into one flat array of pixels and answers colour questions about it. Load decodes
 * through cairo and fills the array; At is the one bounds-checked read, Count and Extent scan a
 * box through it, and All is built on Count. Save goes the other way, from the array to a PNG.
 * Boxes include both edges, so the scans run to <=, and the part of a box that lies outside the
 * picture reads as black.
 */
#include "Screenshot.h"

#include <cairo.h>

#include <cstdio>
#include <cstdlib>

namespace e2e {

bool Colour::Near(const Colour& other, int tolerance) const
{
    // The channels widen to int before the subtraction, so a negative difference does not wrap.
    // With tolerance 8, a red of 60 matches 52 to 68.
    return std::abs(red - other.red) <= tolerance && std::abs(green - other.green) <= tolerance
        && std::abs(blue - other.blue) <= tolerance;
}

std::string Colour::Describe() const
{
    char text[32];
    snprintf(text, sizeof(text), "(%d, %d, %d)", red, green, blue);
    return text;
}

std::string PixelBox::Describe() const
{
    char text[64];
    snprintf(text, sizeof(text), "[%d,%d .. %d,%d]", left, top, right, bottom);
    return text;
}

std::optional<Screenshot> Screenshot::Load(const std::string& path)
{
    cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
    // On failure cairo hands back an error surface, not null, so the status is what tells, and the
    // surface is still destroyed.
    if (cairo_surface_status(png) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(png);
        return std::nullopt;
    }
    // Redraw into a known format: PNGs may come as RGB24, ARGB32 or grey.
    const int width = cairo_image_surface_get_width(png);
    const int height = cairo_image_surface_get_height(png);
    cairo_surface_t* rgb = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(rgb);
    // Transparent parts of the PNG blend over this black: white at half alpha ends up near 128 on
    // each channel.
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    cairo_set_source_surface(cr, png, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    // Drawing must be flushed before the pixels are read straight from memory.
    cairo_surface_flush(rgb);

    auto pixels = std::make_shared<uint32_t[]>(size_t(width) * size_t(height));
    const unsigned char* data = cairo_image_surface_get_data(rgb);
    const int stride = cairo_image_surface_get_stride(rgb);
    for (int y = 0; y < height; y++) {
        // The stride counts bytes, so the row start is found on the byte pointer before the cast.
        const auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
        // RGB24 leaves the top byte unused; the mask clears it so that stored values compare and
        // shift cleanly.
        for (int x = 0; x < width; x++)
            pixels[size_t(y) * size_t(width) + size_t(x)] = row[x] & 0xffffffu;
    }
    cairo_surface_destroy(rgb);
    cairo_surface_destroy(png);

    Screenshot shot;
    shot.fWidth = width;
    shot.fHeight = height;
    shot.fPixels = std::move(pixels);
    return shot;
}

Colour Screenshot::At(int x, int y) const
{
    // A default-made Screenshot has size 0 by 0, so this also returns before its null pixel
    // pointer is used.
    if (x < 0 || y < 0 || x >= fWidth || y >= fHeight)
        return kBlack;
    const uint32_t p = fPixels[size_t(y) * size_t(fWidth) + size_t(x)];
    // The casts keep the low byte of each shift: 0x3c6482 gives (60, 100, 130).
    return Colour { uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p) };
}

int Screenshot::Count(const PixelBox& box, const Colour& colour, int tolerance) const
{
    int count = 0;
    for (int y = box.top; y <= box.bottom; y++) {
        for (int x = box.left; x <= box.right; x++)
            count += At(x, y).Near(colour, tolerance) ? 1 : 0;
    }
    return count;
}

std::optional<PixelBox> Screenshot::Extent(const PixelBox& box, const Colour& colour,
    int tolerance) const
{
    std::optional<PixelBox> extent;
    for (int y = box.top; y <= box.bottom; y++) {
        for (int x = box.left; x <= box.right; x++) {
            if (!At(x, y).Near(colour, tolerance))
                continue;
            // The first match seeds a one-pixel box and later ones only widen it: (5,2) then (3,4)
            // gives [3,2 .. 5,4].
            if (!extent) {
                extent = PixelBox { x, y, x, y };
                continue;
            }
            extent->left = std::min(extent->left, x);
            extent->right = std::max(extent->right, x);
            extent->top = std::min(extent->top, y);
            extent->bottom = std::max(extent->bottom, y);
        }
    }
    return extent;
}

bool Screenshot::All(const PixelBox& box, const Colour& colour, int tolerance) const
{
    // A default PixelBox has width and height 0, so an empty box counts as all near.
    return Count(box, colour, tolerance) == box.Width() * box.Height();
}

bool Screenshot::Save(const std::string& path) const
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, fWidth, fHeight);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < fHeight; y++) {
        auto* row = reinterpret_cast<uint32_t*>(data + size_t(y) * size_t(stride));
        for (int x = 0; x < fWidth; x++)
            row[x] = fPixels[size_t(y) * size_t(fWidth) + size_t(x)];
    }
    // Cairo has to be told that the pixels were written behind its back before it reads them.
    cairo_surface_mark_dirty(surface);
    const bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok;
}

}  // namespace e2e
