// A view: a rectangle of a window that draws itself, in a tree. Frame is in
// the parent's coordinates; Bounds is the view's own, its origin moved by
// scrolling. A parent deletes its children.
//
// Drawing (here and in subclasses) happens on the window's thread: inside
// Draw, clipped to the area being updated, or at any other time (key and
// pulse handling), going to the window's pixels at once. Before Draw, the
// area is filled with the view colour; a parent never paints over its
// children.
#pragma once

#include <Font.h>
#include <GraphicsDefs.h>
#include <Handler.h>
#include <InterfaceDefs.h>
#include <Rect.h>

#include <memory>
#include <vector>

class BWindow;
namespace kit {
class ViewPainter;
}  // namespace kit

class BView : public BHandler {
public:
    BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags);
    ~BView() override;

    void AddChild(BView* child, BView* before = nullptr);
    bool RemoveChild(BView* child);
    int32 CountChildren() const;
    BView* ChildAt(int32 index) const;
    BView* Parent() const;
    BWindow* Window() const;

    BRect Frame() const;  // valid before the view has a parent
    BRect Bounds() const;
    uint32 Flags() const;
    uint32 ResizingMode() const;

    BPoint ConvertToParent(BPoint point) const;
    BPoint ConvertFromParent(BPoint point) const;
    BRect ConvertToParent(BRect rect) const;
    BRect ConvertFromParent(BRect rect) const;
    // Window coordinates.
    BPoint ConvertToWindow(BPoint point) const;
    BRect ConvertToWindow(BRect rect) const;

    // Moves the bounds origin to where (the content scrolls the other way).
    void ScrollTo(BPoint where);
    void ScrollBy(float dh, float dv);

    void SetViewColor(rgb_color color);
    void SetViewColor(uchar r, uchar g, uchar b, uchar a = 255);
    rgb_color ViewColor() const;
    void SetHighColor(rgb_color color);
    void SetHighColor(uchar r, uchar g, uchar b, uchar a = 255);
    rgb_color HighColor() const;
    void SetLowColor(rgb_color color);
    void SetLowColor(uchar r, uchar g, uchar b, uchar a = 255);
    rgb_color LowColor() const;

    virtual void SetFont(const BFont* font, uint32 mask = B_FONT_ALL);
    void GetFont(BFont* font) const;
    float StringWidth(const char* text) const;
    void GetFontHeight(font_height* height) const;

    void MovePenTo(BPoint point);
    void MovePenTo(float x, float y);
    void MovePenBy(float dx, float dy);
    BPoint PenLocation() const;

    // Text in the high colour with its baseline's left end at the pen (or at
    // point); the pen moves past it.
    void DrawString(const char* text);
    void DrawString(const char* text, BPoint point);
    void DrawString(const char* text, int32 length);
    void FillRect(BRect rect, const pattern& fill = B_SOLID_HIGH);
    void FillTriangle(BPoint a, BPoint b, BPoint c, const pattern& fill = B_SOLID_HIGH);
    void StrokeLine(BPoint from, BPoint to, const pattern& stroke = B_SOLID_HIGH);

    // Marks the view (or rect of it, in its own coordinates) for an update.
    void Invalidate();
    void Invalidate(BRect rect);

    // Hooks, on the window thread.
    virtual void Draw(BRect updateRect);
    virtual void Pulse();
    virtual void WindowActivated(bool active);
    virtual void AttachedToWindow();
    virtual void DetachedFromWindow();
    void MessageReceived(BMessage* message) override;

private:
    friend class BWindow;
    friend class kit::ViewPainter;
    struct State;
    std::unique_ptr<State> fState;
};
