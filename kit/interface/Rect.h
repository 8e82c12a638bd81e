// Points and rectangles in view coordinates (floats; y grows downward).
// A rectangle includes both its edges: Width() is right - left, and a
// rectangle of width 0 still covers one pixel column.
#pragma once

#include <algorithm>

// Carries the kit's geometry as plain float values that also work in constant expressions: points
// add and subtract by component, and a rectangle is just its four edges. The calls that change a
// rectangle return it, so they chain, while the Copy forms work on a local copy. Edges are stored
// as given, neither sorted nor checked, so code that may hold an empty or reversed rectangle has
// to ask IsValid.
struct BPoint {
    float x = 0;
    float y = 0;

    constexpr BPoint() = default;
    constexpr BPoint(float x_, float y_) : x(x_), y(y_) {}
    constexpr void Set(float x_, float y_)
    {
        x = x_;
        y = y_;
    }
    constexpr BPoint operator+(const BPoint& o) const { return { x + o.x, y + o.y }; }
    constexpr BPoint operator-(const BPoint& o) const { return { x - o.x, y - o.y }; }
    constexpr BPoint& operator+=(const BPoint& o)
    {
        x += o.x;
        y += o.y;
        return *this;
    }
    constexpr BPoint& operator-=(const BPoint& o)
    {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    constexpr bool operator==(const BPoint& o) const = default;
};

struct BRect {
    float left = 0;
    float top = 0;
    // With right and bottom at -1 a default rectangle is invalid, so it does not cover the pixel
    // at 0, 0.
    float right = -1;
    float bottom = -1;

    constexpr BRect() = default;
    constexpr BRect(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}
    constexpr BRect(BPoint leftTop, BPoint rightBottom)
        : left(leftTop.x), top(leftTop.y), right(rightBottom.x), bottom(rightBottom.y)
    {
    }

    constexpr void Set(float l, float t, float r, float b)
    {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }
    constexpr BPoint LeftTop() const { return { left, top }; }
    constexpr BPoint RightBottom() const { return { right, bottom }; }
    constexpr BPoint LeftBottom() const { return { left, bottom }; }
    constexpr BPoint RightTop() const { return { right, top }; }
    constexpr float Width() const { return right - left; }
    constexpr float Height() const { return bottom - top; }
    constexpr bool IsValid() const { return left <= right && top <= bottom; }

    constexpr BRect& OffsetBy(float dx, float dy)
    {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
        return *this;
    }
    constexpr BRect& OffsetBy(BPoint d) { return OffsetBy(d.x, d.y); }
    // Shifts by the distance from the current corner, which keeps the size: (10, 10, 30, 20) moved
    // to 0, 0 becomes (0, 0, 20, 10).
    constexpr BRect& OffsetTo(float x, float y) { return OffsetBy(x - left, y - top); }
    constexpr BRect& OffsetTo(BPoint p) { return OffsetTo(p.x, p.y); }
    constexpr BRect OffsetByCopy(float dx, float dy) const
    {
        BRect r = *this;
        return r.OffsetBy(dx, dy);
    }
    constexpr BRect OffsetToCopy(float x, float y) const
    {
        BRect r = *this;
        return r.OffsetTo(x, y);
    }
    // Both sides move, so the width shrinks by twice dx; negative values grow the rectangle. Too
    // large an inset crosses the edges: 0 to 10 inset by 6 gives left 6, right 4, which is
    // invalid.
    constexpr BRect& InsetBy(float dx, float dy)
    {
        left += dx;
        right -= dx;
        top += dy;
        bottom -= dy;
        return *this;
    }

    constexpr bool Contains(BPoint p) const
    {
        return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
    }
    constexpr bool Contains(const BRect& r) const
    {
        return r.left >= left && r.right <= right && r.top >= top && r.bottom <= bottom;
    }
    constexpr bool Intersects(const BRect& r) const
    {
        // Rectangles that share just an edge do meet. The validity tests matter because the
        // comparisons alone would let a default rectangle meet (-5, -5, 5, 5).
        return IsValid() && r.IsValid() && left <= r.right && r.left <= right && top <= r.bottom
            && r.top <= bottom;
    }
    // Intersection; invalid when the two do not meet.
    constexpr BRect operator&(const BRect& r) const
    {
        return { std::max(left, r.left), std::max(top, r.top), std::min(right, r.right),
            std::min(bottom, r.bottom) };
    }
    // Smallest rectangle holding both.
    constexpr BRect operator|(const BRect& r) const
    {
        return { std::min(left, r.left), std::min(top, r.top), std::max(right, r.right),
            std::max(bottom, r.bottom) };
    }
    constexpr bool operator==(const BRect& o) const = default;
};
