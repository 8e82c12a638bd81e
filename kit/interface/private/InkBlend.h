// Text in the Be API's default drawing mode, written from an ink surface
// (premultiplied ARGB, as cairo draws glyphs) into a window's pixels: a
// pixel the ink touches becomes the ink over the low colour, opaque; a
// pixel it does not touch is left alone.
#pragma once

#include "CoverageRuns.h"

#include <GraphicsDefs.h>

#include <cairo.h>

#include <cstdint>
#include <vector>

namespace kit {

// One row of count pixels. Each colour channel is the ink's plus the low
// colour's times the ink's remaining transparency, divided by 255 and
// rounded as pixman rounds, at most 255.
// The fastest way this processor has.
void BlendInkRow(const uint32_t* ink, uint32_t* pixels, int count, rgb_color low);

// The ways of doing it, each giving the same pixels, so that each can be
// checked on its own.
enum class InkBlendPath { Plain, Sse2, Avx2 };
std::vector<InkBlendPath> InkBlendPathsHere();
void BlendInkRowWith(InkBlendPath path, const uint32_t* ink, uint32_t* pixels, int count,
    rgb_color low);

// Whether the writers below can write into target.
bool IsPixelSurface(cairo_surface_t* target);

// Writes ink (its (0, 0) at origin on target) over the opaque colour low
// into target's pixels inside rects, in one pass. False, with nothing
// written, when target is not a 32-bit image surface.
bool WriteOver(cairo_surface_t* target, cairo_surface_t* ink, int originX, int originY,
    const std::vector<cairo_rectangle_int_t>& rects, rgb_color low);

// What each coverage 0..255 of the high colour over the low colour
// writes: the pixel WriteOver writes for ink of that alpha in that colour.
struct Shades {
    rgb_color high {};
    rgb_color low {};
    uint32_t pixel[256] {};
    static void Make(Shades& shades, rgb_color high, rgb_color low);
};

// One row of count pixels: each pixel with coverage takes its shade, the
// others are left alone. By each of the ways (SSE2 has the plain loop's).
void ShadeRowWith(InkBlendPath path, const uint8_t* coverage, uint32_t* pixels, int count,
    const Shades& shades);

// Writes the shade of each covered pixel of coverage (an A8 surface, its
// (0, 0) at origin on target) into target's pixels inside rects; a pixel it
// does not cover is left alone. False, with nothing written, when target is
// not a 32-bit image surface.
bool WriteCoverage(cairo_surface_t* target, cairo_surface_t* coverage, int originX, int originY,
    const std::vector<cairo_rectangle_int_t>& rects, const Shades& shades);

// WriteCoverage from kept runs, their (0, 0) at origin on target.
bool WriteRuns(cairo_surface_t* target, const CoverageRuns& runs, int originX, int originY,
    const std::vector<cairo_rectangle_int_t>& rects, const Shades& shades);

}  // namespace kit
