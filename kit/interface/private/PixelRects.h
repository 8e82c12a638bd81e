// The one rule that turns a BRect into whole pixels, and back. Any thread.
#pragma once

#include "PixelRegion.h"

#include <Rect.h>

#include <cairo.h>

namespace kit {

// Pixel (x, y) is the unit square whose centre is the coordinate (x, y):
// a rectangle covers the pixels from its rounded left/top to its rounded
// right/bottom, both included.
int PixelIndex(float coordinate);
cairo_rectangle_int_t PixelsOf(const BRect& rect);
BRect RectOf(const cairo_rectangle_int_t& pixels);

}  // namespace kit
