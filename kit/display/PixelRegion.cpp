/*
 * Wraps one cairo region handle, which each object holds alone: copying duplicates the region and
 * destruction releases it. The set operations change that region in place and hand it to cairo
 * without a null check, so fRegion has to stay a usable handle even in a moved-from object.
 * Extents, Rects and ClipTo read it back, ClipTo by way of Rects.
 */
#include "PixelRegion.h"

#include <algorithm>
#include <utility>

namespace kit {

PixelRegion::PixelRegion() : fRegion(cairo_region_create())
{
}

PixelRegion::PixelRegion(const cairo_rectangle_int_t& rect)
    : fRegion(cairo_region_create_rectangle(&rect))
{
}

PixelRegion::~PixelRegion()
{
    if (fRegion != nullptr)
        cairo_region_destroy(fRegion);
}

PixelRegion::PixelRegion(const PixelRegion& other) : fRegion(cairo_region_copy(other.fRegion))
{
}

PixelRegion& PixelRegion::operator=(const PixelRegion& other)
{
    if (this != &other) {
        cairo_region_t* copy = cairo_region_copy(other.fRegion);
        cairo_region_destroy(fRegion);
        fRegion = copy;
    }
    return *this;
}

// The source gets a fresh empty region in exchange, so it can still be used, assigned to or
// destroyed.
PixelRegion::PixelRegion(PixelRegion&& other) noexcept
    : fRegion(std::exchange(other.fRegion, cairo_region_create()))
{
}

PixelRegion& PixelRegion::operator=(PixelRegion&& other) noexcept
{
    // The source is left with this object's former pixels, not an empty region; they are freed
    // when it is destroyed or overwritten.
    std::swap(fRegion, other.fRegion);
    return *this;
}

bool PixelRegion::IsEmpty() const
{
    return cairo_region_is_empty(fRegion);
}

void PixelRegion::MakeEmpty()
{
    cairo_region_destroy(fRegion);
    fRegion = cairo_region_create();
}

void PixelRegion::Include(const cairo_rectangle_int_t& rect)
{
    if (rect.width > 0 && rect.height > 0)
        cairo_region_union_rectangle(fRegion, &rect);
}

void PixelRegion::Include(const PixelRegion& other)
{
    cairo_region_union(fRegion, other.fRegion);
}

void PixelRegion::IntersectWith(const cairo_rectangle_int_t& rect)
{
    cairo_region_intersect_rectangle(fRegion, &rect);
}

void PixelRegion::IntersectWith(const PixelRegion& other)
{
    cairo_region_intersect(fRegion, other.fRegion);
}

void PixelRegion::Exclude(const cairo_rectangle_int_t& rect)
{
    if (rect.width > 0 && rect.height > 0)
        cairo_region_subtract_rectangle(fRegion, &rect);
}

cairo_rectangle_int_t PixelRegion::Extents() const
{
    cairo_rectangle_int_t extents;
    cairo_region_get_extents(fRegion, &extents);
    return extents;
}

std::vector<cairo_rectangle_int_t> PixelRegion::Rects() const
{
    const int count = cairo_region_num_rectangles(fRegion);
    std::vector<cairo_rectangle_int_t> rects(size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i)
        cairo_region_get_rectangle(fRegion, i, &rects[size_t(i)]);
    return rects;
}

void PixelRegion::ClipTo(cairo_t* cairo) const
{
    // Drops any path the caller had begun, which would otherwise become part of the clip.
    cairo_new_path(cairo);
    for (const cairo_rectangle_int_t& rect : Rects())
        cairo_rectangle(cairo, rect.x, rect.y, rect.width, rect.height);
    // The clip can only shrink here: cairo intersects it with the one in force. An empty region
    // adds no rectangles, and the empty path then shuts out all drawing.
    cairo_clip(cairo);
}

}  // namespace kit
