// A set of whole pixels of a window (cairo's region: a union of integer
// rectangles). The rule that turns a BRect into pixels is the interface
// kit's (PixelRects.h). Owned by one thread at a time.
#pragma once

#include <cairo.h>

#include <vector>

namespace kit {

class PixelRegion {
public:
    PixelRegion();
    explicit PixelRegion(const cairo_rectangle_int_t& rect);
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
