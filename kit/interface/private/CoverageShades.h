// Text in one colour, in the Be API's default drawing mode, written from a
// glyph coverage mask (A8, as cairo rasterises glyphs) into a window's
// pixels: a pixel the coverage touches becomes the high colour over the low
// colour by that coverage, opaque; a pixel it does not touch is left alone.
// Glyphs with colours of their own are drawn through cairo instead.
#pragma once

#include "CoverageRuns.h"

#include <GraphicsDefs.h>

#include <cairo.h>

#include <cstdint>
#include <vector>

namespace kit {

// Whether the writers below can write into target.
bool IsPixelSurface(cairo_surface_t* target);

// What each coverage 0..255 of the high colour over the low colour writes:
// each channel the high colour times the coverage plus the low colour
// times the rest, each divided by 255 and rounded as pixman rounds (so
// the same as cairo's OVER of that ink), at most 255.
struct Shades {
    rgb_color high {};
    rgb_color low {};
    uint32_t pixel[256] {};
    static void Make(Shades& shades, rgb_color high, rgb_color low);
};

// One row of count pixels: each pixel with coverage takes its shade, the
// others are left alone.
void ShadeRow(const uint8_t* coverage, uint32_t* pixels, int count, const Shades& shades);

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
