// Pixel convention. Integer coordinates name pixel centres: pixel (x, y) is
// the unit square around the coordinate (x, y), which is cairo's square from
// (x, y) to (x + 1, y + 1) on the window's surface. So FillRect(l, t, r, b)
// fills pixels l..r and t..b, both included (fractional edges are rounded
// to the nearest pixel); FillTriangle and StrokeLine go through the centres
// of the pixels their points name, edges and ends included; text has the
// left end of its baseline at the pen's x and its baseline at the bottom of
// pixel row y, so the feet of letters sit on the row the pen names.
// Colours are drawn opaque: alpha is not used (the Be API's copy mode).

#include "ViewPainter.h"

#include "CoverageShades.h"
#include "TextLayout.h"
#include "WindowImpl.h"

#include <algorithm>
#include <cmath>

namespace kit {

namespace {

void SetColor(cairo_t* cairo, rgb_color color)
{
    cairo_set_source_rgb(cairo, color.red / 255.0, color.green / 255.0, color.blue / 255.0);
}

// An 8x8 two-colour pattern, repeated from the window's origin.
cairo_pattern_t* PatternOf(const pattern& fill, rgb_color high, rgb_color low)
{
    cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 8, 8);
    cairo_surface_flush(tile);
    unsigned char* data = cairo_image_surface_get_data(tile);
    const int stride = cairo_image_surface_get_stride(tile);
    auto pack = [](rgb_color c) {
        return (uint32(c.red) << 16) | (uint32(c.green) << 8) | uint32(c.blue);
    };
    for (int y = 0; y < 8; ++y) {
        auto* row = reinterpret_cast<uint32*>(data + y * stride);
        for (int x = 0; x < 8; ++x)
            row[x] = (fill.data[y] & (0x80 >> x)) ? pack(high) : pack(low);
    }
    cairo_surface_mark_dirty(tile);
    cairo_pattern_t* result = cairo_pattern_create_for_surface(tile);
    cairo_surface_destroy(tile);
    cairo_pattern_set_extend(result, CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(result, CAIRO_FILTER_NEAREST);
    return result;
}

cairo_rectangle_int_t BoxOf(double left, double top, double right, double bottom)
{
    const int x0 = int(std::floor(std::clamp(left, -1e8, 1e8)));
    const int y0 = int(std::floor(std::clamp(top, -1e8, 1e8)));
    const int x1 = int(std::ceil(std::clamp(right, -1e8, 1e8)));
    const int y1 = int(std::ceil(std::clamp(bottom, -1e8, 1e8)));
    return { x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0) };
}

}  // namespace

ViewPainter::ViewPainter(cairo_surface_t* surface) : fCairo(cairo_create(surface))
{
}

ViewPainter::~ViewPainter()
{
    cairo_destroy(fCairo);
}

ViewPainter* ViewPainter::For(const BView* view)
{
    BWindow* window = view->fState->window;
    if (window == nullptr)
        return nullptr;
    // A hidden window's drawing is clipped away whole: nobody sees it, and
    // Show draws every pixel again.
    const WindowAccess::Data& impl = WindowAccess::Of(window);
    return impl.hidden.load() ? nullptr : impl.painter.get();
}

BView::State& ViewPainter::StateOf(const BView* view)
{
    return *view->fState;
}

BPoint ViewPainter::Offset(const BView* view)
{
    return view->ConvertToWindow(BPoint(0, 0));
}

cairo_rectangle_int_t ViewPainter::VisibleRect(const BView* view)
{
    cairo_rectangle_int_t visible = PixelsOf(view->ConvertToWindow(view->Bounds()));
    for (const BView* up = view->fState->parent; up != nullptr; up = up->fState->parent) {
        const cairo_rectangle_int_t outer = PixelsOf(up->ConvertToWindow(up->Bounds()));
        const int left = std::max(visible.x, outer.x);
        const int top = std::max(visible.y, outer.y);
        const int right = std::min(visible.x + visible.width, outer.x + outer.width);
        const int bottom = std::min(visible.y + visible.height, outer.y + outer.height);
        visible = { left, top, std::max(0, right - left), std::max(0, bottom - top) };
    }
    return visible;
}

PixelRegion ViewPainter::OwnRegion(const BView* view)
{
    PixelRegion own(VisibleRect(view));
    for (const BView* child : view->fState->children)
        own.Exclude(PixelsOf(child->ConvertToWindow(child->Bounds())));
    return own;
}

void ViewPainter::BeginUpdate(const BView* view, const PixelRegion& area, rgb_color viewColor)
{
    fUpdateView = view;
    fUpdateArea = area;
    fOwedViewColor = area;
    fViewColor = viewColor;
}

void ViewPainter::EndUpdate()
{
    FillRegion(fOwedViewColor, fViewColor);
    fOwedViewColor.MakeEmpty();
    fUpdateView = nullptr;
    fUpdateArea.MakeEmpty();
}

void ViewPainter::PayViewColor(const cairo_rectangle_int_t& box)
{
    if (fOwedViewColor.IsEmpty())
        return;
    PixelRegion due(box);
    due.IntersectWith(fOwedViewColor);
    if (due.IsEmpty())
        return;
    FillRegion(due, fViewColor);
    fOwedViewColor.Exclude(box);
}

PixelRegion ViewPainter::ClipFor(const BView* view, bool* outsideUpdate) const
{
    *outsideUpdate = view != fUpdateView;
    return *outsideUpdate ? OwnRegion(view) : fUpdateArea;
}

void ViewPainter::SetSource(const BView* view, const pattern& fill)
{
    const BView::State& state = *view->fState;
    if (fill == B_SOLID_HIGH) {
        SetColor(fCairo, state.highColor);
    } else if (fill == B_SOLID_LOW) {
        SetColor(fCairo, state.lowColor);
    } else {
        cairo_pattern_t* tiles = PatternOf(fill, state.highColor, state.lowColor);
        cairo_set_source(fCairo, tiles);
        cairo_pattern_destroy(tiles);
    }
}

void ViewPainter::Touched(const cairo_rectangle_int_t& box, const PixelRegion& clip,
    bool outsideUpdate)
{
    if (!outsideUpdate)
        return;
    PixelRegion touched(box);
    touched.IntersectWith(clip);
    fDamage.Include(touched);
}

void ViewPainter::FillRegion(const PixelRegion& region, rgb_color color)
{
    cairo_save(fCairo);
    SetColor(fCairo, color);
    for (const cairo_rectangle_int_t& rect : region.Rects())
        cairo_rectangle(fCairo, rect.x, rect.y, rect.width, rect.height);
    cairo_fill(fCairo);
    cairo_restore(fCairo);
}

void ViewPainter::FillRect(const BView* view, BRect rect, const pattern& fill)
{
    const BPoint offset = Offset(view);
    const cairo_rectangle_int_t pixels = PixelsOf(rect.OffsetByCopy(offset.x, offset.y));
    if (pixels.width <= 0 || pixels.height <= 0)
        return;
    bool outside = false;
    const PixelRegion clip = ClipFor(view, &outside);
    // Colours and patterns are opaque: the view's own fill covers whatever
    // view colour its pixels were owed, anyone else's comes after it.
    if (outside)
        PayViewColor(pixels);
    cairo_save(fCairo);
    clip.ClipTo(fCairo);
    SetSource(view, fill);
    cairo_rectangle(fCairo, pixels.x, pixels.y, pixels.width, pixels.height);
    cairo_fill(fCairo);
    cairo_restore(fCairo);
    if (!outside)
        fOwedViewColor.Exclude(pixels);
    Touched(pixels, clip, outside);
}

void ViewPainter::FillTriangle(const BView* view, const BPoint (&corners)[3], const pattern& fill)
{
    const BPoint offset = Offset(view);
    double xs[3], ys[3];
    for (int i = 0; i < 3; ++i) {
        xs[i] = std::clamp(double(corners[i].x + offset.x), -1e8, 1e8) + 0.5;
        ys[i] = std::clamp(double(corners[i].y + offset.y), -1e8, 1e8) + 0.5;
    }
    const cairo_rectangle_int_t box
        = BoxOf(std::min({ xs[0], xs[1], xs[2] }) - 1, std::min({ ys[0], ys[1], ys[2] }) - 1,
            std::max({ xs[0], xs[1], xs[2] }) + 1, std::max({ ys[0], ys[1], ys[2] }) + 1);
    bool outside = false;
    const PixelRegion clip = ClipFor(view, &outside);
    PayViewColor(box);
    cairo_save(fCairo);
    clip.ClipTo(fCairo);
    SetSource(view, fill);
    cairo_set_antialias(fCairo, CAIRO_ANTIALIAS_NONE);
    for (int i = 0; i < 3; ++i)
        cairo_line_to(fCairo, xs[i], ys[i]);
    cairo_close_path(fCairo);
    // The fill alone leaves out pixels whose centres lie on the edges.
    cairo_fill_preserve(fCairo);
    cairo_set_line_width(fCairo, 1);
    cairo_set_line_join(fCairo, CAIRO_LINE_JOIN_BEVEL);  // no spikes past sharp corners
    cairo_stroke(fCairo);
    cairo_restore(fCairo);
    Touched(box, clip, outside);
}

void ViewPainter::StrokeLine(const BView* view, BPoint from, BPoint to, const pattern& stroke)
{
    const BPoint offset = Offset(view);
    const double x0 = std::clamp(double(from.x + offset.x), -1e8, 1e8) + 0.5;
    const double y0 = std::clamp(double(from.y + offset.y), -1e8, 1e8) + 0.5;
    const double x1 = std::clamp(double(to.x + offset.x), -1e8, 1e8) + 0.5;
    const double y1 = std::clamp(double(to.y + offset.y), -1e8, 1e8) + 0.5;
    const cairo_rectangle_int_t box = BoxOf(std::min(x0, x1) - 1, std::min(y0, y1) - 1,
        std::max(x0, x1) + 1, std::max(y0, y1) + 1);
    bool outside = false;
    const PixelRegion clip = ClipFor(view, &outside);
    PayViewColor(box);
    cairo_save(fCairo);
    clip.ClipTo(fCairo);
    SetSource(view, stroke);
    cairo_set_antialias(fCairo, CAIRO_ANTIALIAS_NONE);
    cairo_set_line_width(fCairo, 1);
    cairo_set_line_cap(fCairo, CAIRO_LINE_CAP_SQUARE);
    cairo_move_to(fCairo, x0, y0);
    cairo_line_to(fCairo, x1, y1);
    cairo_stroke(fCairo);
    cairo_restore(fCairo);
    Touched(box, clip, outside);
}

// Text in the Be API's default drawing mode: each pixel a glyph touches
// becomes the high colour blended with the view's low colour by the glyph's
// coverage, written opaquely; other pixels are left alone. So a label drawn
// again in place in another colour leaves no fringe of the old one.
void ViewPainter::DrawText(const BView* view, BPoint pen, TextLayout& text)
{
    const BPoint offset = Offset(view);
    const double x = std::clamp(double(pen.x + offset.x), -1e8, 1e8);
    const double baseline = double(PixelIndex(pen.y + offset.y)) + 1;
    const TextExtents extents = text.Extents();
    const cairo_rectangle_int_t box = BoxOf(x + extents.left - 1, baseline + extents.top - 1,
        x + extents.right + 1, baseline + extents.bottom + 1);
    bool outside = false;
    const PixelRegion clip = ClipFor(view, &outside);
    PixelRegion area(box);
    area.IntersectWith(clip);
    const cairo_rectangle_int_t inked = area.Extents();
    if (inked.width <= 0 || inked.height <= 0)
        return;
    PayViewColor(box);  // the untouched pixels of the box get the view colour first
    const BView::State& state = *view->fState;
    // Lines in one colour are drawn from their coverage alone, which a line
    // keeps from one drawing to the next; colour glyphs, and targets whose
    // pixels cannot be written directly, go through cairo with their ink.
    cairo_surface_t* target = cairo_get_target(fCairo);
    const bool shaded = !text.HasColourGlyphs() && IsPixelSurface(target);
    if (shaded) {
        if (!fShades || fShades->high != state.highColor || fShades->low != state.lowColor) {
            if (!fShades)
                fShades = std::make_unique<Shades>();
            Shades::Make(*fShades, state.highColor, state.lowColor);
        }
        if (const CoverageRuns* kept
            = text.KeptCoverage(x - box.x, baseline - box.y, box.width, box.height)) {
            WriteRuns(target, *kept, box.x, box.y, area.Rects(), *fShades);
            Touched(box, clip, outside);
            return;
        }
    }
    // Inked in strips of a bounded size: a title band across a 1080p screen
    // would otherwise keep a megabyte of ink between drawings.
    const int stripWidth = TextLayout::InkStripWidth(inked.height);
    for (int left = inked.x; left < inked.x + inked.width; left += stripWidth) {
        const cairo_rectangle_int_t strip
            = { left, inked.y, std::min(stripWidth, inked.x + inked.width - left), inked.height };
        PixelRegion part(area);
        part.IntersectWith(strip);
        if (part.IsEmpty())
            continue;
        if (shaded) {
            cairo_surface_t* coverage
                = text.DrawCoverage(x - left, baseline - inked.y, strip.width, strip.height);
            WriteCoverage(target, coverage, left, inked.y, part.Rects(), *fShades);
            continue;
        }
        cairo_surface_t* ink = text.DrawInk(x - left, baseline - inked.y, strip.width, strip.height,
            state.highColor);
        // Two cairo steps: the low colour under every touched pixel, then
        // the ink over it (both clipped to the strip's area).
        const SurfacePtr touched = TouchedBy(ink);
        cairo_save(fCairo);
        part.ClipTo(fCairo);
        SetColor(fCairo, state.lowColor);
        cairo_mask_surface(fCairo, touched.get(), left, inked.y);
        cairo_set_source_surface(fCairo, ink, left, inked.y);
        cairo_paint(fCairo);
        cairo_restore(fCairo);
    }
    Touched(box, clip, outside);
}

PixelRegion ViewPainter::TakeDamage()
{
    PixelRegion damage = std::move(fDamage);
    fDamage.MakeEmpty();
    return damage;
}

}  // namespace kit
