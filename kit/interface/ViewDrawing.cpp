// BView's drawing calls. A view outside a window draws nothing, but its pen
// still moves, so text laid out before the view is shown ends where it will.
#include <View.h>

#include "TextLayout.h"
#include "ViewPainter.h"

namespace {

void DrawText(BView* view, kit::TextLayout& text, std::string_view span)
{
    auto& state = kit::ViewPainter::StateOf(view);
    text.Set(state.font, span);
    if (kit::ViewPainter* painter = kit::ViewPainter::For(view))
        painter->DrawText(view, state.pen, text);
    state.pen.x += text.Width();
}

}  // namespace

void BView::DrawString(const char* text)
{
    DrawText(this, kit::TextLayout::ForThisThread(), kit::TextSpan(text));
}

void BView::DrawString(const char* text, BPoint point)
{
    MovePenTo(point);
    DrawString(text);
}

void BView::DrawString(const char* text, int32 length)
{
    DrawText(this, kit::TextLayout::ForThisThread(), kit::TextSpan(text, length < 0 ? -1 : length));
}

void BView::FillRect(BRect rect, const pattern& fill)
{
    if (kit::ViewPainter* painter = kit::ViewPainter::For(this))
        painter->FillRect(this, rect, fill);
}

void BView::FillTriangle(BPoint a, BPoint b, BPoint c, const pattern& fill)
{
    if (kit::ViewPainter* painter = kit::ViewPainter::For(this)) {
        const BPoint corners[3] = { a, b, c };
        painter->FillTriangle(this, corners, fill);
    }
}

void BView::StrokeLine(BPoint from, BPoint to, const pattern& stroke)
{
    if (kit::ViewPainter* painter = kit::ViewPainter::For(this))
        painter->StrokeLine(this, from, to, stroke);
    MovePenTo(to);
}
