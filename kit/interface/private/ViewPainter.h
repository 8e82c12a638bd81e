// Draws for views on their window's pixel buffer: maps each view's
// coordinates to the window's, clips to what the view may touch, and keeps
// the rectangles drawn outside an update so the window can present them.
// One per window, used on the window thread only.
#pragma once

#include "PixelRects.h"
#include "ViewState.h"

#include <cairo.h>

#include <memory>

namespace kit {

class TextLayout;
struct Shades;

class ViewPainter {
public:
    explicit ViewPainter(cairo_surface_t* surface);
    ~ViewPainter();
    ViewPainter(const ViewPainter&) = delete;
    ViewPainter& operator=(const ViewPainter&) = delete;

    // The painter of the view's window, or nullptr while it has none or is
    // hidden (callers then keep the view's state but draw nothing).
    static ViewPainter* For(const BView* view);
    static BView::State& StateOf(const BView* view);

    // Where the view's coordinate origin lies in its window.
    static BPoint Offset(const BView* view);
    // Pixels of the view inside all its ancestors (window coordinates).
    static cairo_rectangle_int_t VisibleRect(const BView* view);
    // The visible pixels less its children's: what its own drawing may touch.
    static PixelRegion OwnRegion(const BView* view);

    // While an update of view runs, the view's drawing is clipped to area
    // (already part of what the window presents). The area is owed the
    // view colour: each drawing first gets it underneath, except where the
    // view's own opaque fills cover it anyway; EndUpdate fills the rest.
    void BeginUpdate(const BView* view, const PixelRegion& area, rgb_color viewColor);
    void EndUpdate();

    void FillRegion(const PixelRegion& region, rgb_color color);
    void FillRect(const BView* view, BRect rect, const pattern& fill);
    void FillTriangle(const BView* view, const BPoint (&corners)[3], const pattern& fill);
    void StrokeLine(const BView* view, BPoint from, BPoint to, const pattern& stroke);
    // The laid-out text with its baseline's left end at pen (view coordinates).
    void DrawText(const BView* view, BPoint pen, TextLayout& text);

    // Pixels drawn outside updates since the last call.
    PixelRegion TakeDamage();

private:
    PixelRegion ClipFor(const BView* view, bool* outsideUpdate) const;
    void SetSource(const BView* view, const pattern& fill);
    void Touched(const cairo_rectangle_int_t& box, const PixelRegion& clip, bool outsideUpdate);
    // Fills the view colour still owed inside box, before drawing there.
    void PayViewColor(const cairo_rectangle_int_t& box);

    cairo_t* fCairo;
    const BView* fUpdateView = nullptr;
    PixelRegion fUpdateArea;
    PixelRegion fOwedViewColor;
    rgb_color fViewColor {};
    PixelRegion fDamage;
    std::unique_ptr<Shades> fShades;  // of the last colours text was drawn in
};

}  // namespace kit
