// A set of whole pixels of a window (cairo's region: a union of integer
// rectangles), and the one rule that turns a BRect into pixels. Owned by
// one thread at a time.
#pragma once

#include <Rect.h>

#include <cairo.h>

#include <vector>

namespace kit {

// Pixel (x, y) is the unit square whose centre is the coordinate (x, y):
// a rectangle covers the pixels from its rounded left/top to its rounded
// right/bottom, both included.
int PixelIndex(float coordinate);
cairo_rectangle_int_t PixelsOf(const BRect& rect);
BRect RectOf(const cairo_rectangle_int_t& pixels);

class PixelRegion {
public:
    PixelRegion();
    explicit PixelRegion(const cairo_rectangle_int_t& rect);
    explicit PixelRegion(const BRect& rect);
    ~PixelRegion();
    PixelRegion(const PixelRegion& other);
    PixelRegion& operator=(const PixelRegion& other);
    PixelRegion(PixelRegion&& other) noexcept;
    PixelRegion& operator=(PixelRegion&& other) noexcept;

    bool IsEmpty() const;
    void MakeEmpty();
    void Include(const cairo_rectangle_int_t& rect);
    void Include(const PixelRegion& other);
    void IntersectWith(const cairo_rectangle_int_t& rect);
    void IntersectWith(const PixelRegion& other);
    void Exclude(const cairo_rectangle_int_t& rect);

    cairo_rectangle_int_t Extents() const;
    std::vector<cairo_rectangle_int_t> Rects() const;
    // Restricts drawing on cairo to the region (within a save/restore).
    void ClipTo(cairo_t* cairo) const;

private:
    cairo_region_t* fRegion;
};

}  // namespace kit
