// BView's colours, pen and font: plain state, read when the view draws.
#include <View.h>

#include "ViewState.h"

// Holds the colours, pen and font that later drawing reads from the view's State. The setters
// neither paint nor invalidate, so pixels already on screen keep their look until the view is
// drawn again; a caller that wants a new view colour to show must also call Invalidate.
void BView::SetViewColor(rgb_color color)
{
    fState->viewColor = color;
}

void BView::SetViewColor(uchar r, uchar g, uchar b, uchar a)
{
    SetViewColor(make_color(r, g, b, a));
}

rgb_color BView::ViewColor() const
{
    return fState->viewColor;
}

void BView::SetHighColor(rgb_color color)
{
    fState->highColor = color;
}

void BView::SetHighColor(uchar r, uchar g, uchar b, uchar a)
{
    SetHighColor(make_color(r, g, b, a));
}

rgb_color BView::HighColor() const
{
    return fState->highColor;
}

void BView::SetLowColor(rgb_color color)
{
    fState->lowColor = color;
}

void BView::SetLowColor(uchar r, uchar g, uchar b, uchar a)
{
    SetLowColor(make_color(r, g, b, a));
}

rgb_color BView::LowColor() const
{
    return fState->lowColor;
}

void BView::SetFont(const BFont* font, uint32 mask)
{
    if (font == nullptr)
        return;
    BFont result = fState->font;
    // Takes the whole given font, then puts the old size back, so the size changes only through
    // its own mask bit. With a 12 point font set and an 18 point one given, this bit alone keeps
    // 12.
    if (mask & B_FONT_FAMILY_AND_STYLE) {
        result = *font;
        result.SetSize(fState->font.Size());
    }
    if (mask & B_FONT_SIZE)
        result.SetSize(font->Size());
    fState->font = result;
}

void BView::GetFont(BFont* font) const
{
    if (font != nullptr)
        *font = fState->font;
}

float BView::StringWidth(const char* text) const
{
    return fState->font.StringWidth(text);
}

void BView::GetFontHeight(font_height* height) const
{
    fState->font.GetHeight(height);
}

void BView::MovePenTo(BPoint point)
{
    fState->pen = point;
}

void BView::MovePenTo(float x, float y)
{
    MovePenTo(BPoint(x, y));
}

void BView::MovePenBy(float dx, float dy)
{
    fState->pen += BPoint(dx, dy);
}

BPoint BView::PenLocation() const
{
    return fState->pen;
}
