// BView: the tree, geometry, scrolling and invalidation. Colours, pen and
// font are in ViewStyle.cpp, drawing in ViewDrawing.cpp.
#include <View.h>

#include <Window.h>

#include "ViewPainter.h"
#include "WindowImpl.h"

#include <algorithm>

namespace {

// Keeps the view tree, ties it to a window and maps points between views, all on the State that
// each view owns. Adding a view under an attached parent registers its whole subtree as handlers
// of the window; removing or destroying it undoes that. Geometry changes draw nothing themselves:
// they hand the visible pixels to the window, which repaints them on a later flush. That needs the
// window pointer, so areas are invalidated after attaching but before detaching.
auto& S(const BView* view)
{
    return kit::ViewPainter::StateOf(view);
}

void AttachTree(BView* view, BWindow* window)
{
    // Set before the hook runs, so AttachedToWindow can already use Window(). A parent's hook runs
    // before those of its children.
    S(view).window = window;
    window->AddHandler(view);
    view->AttachedToWindow();
    for (BView* child : S(view).children)
        AttachTree(child, window);
}

// With hooks false the view is being destroyed: its subclass part is gone,
// so no hook may run.
void DetachTree(BView* view, bool hooks)
{
    // Children go first, the reverse of attaching, and the window pointer is cleared last so that
    // DetachedFromWindow can still reach the window.
    for (BView* child : S(view).children)
        DetachTree(child, hooks);
    if (hooks)
        view->DetachedFromWindow();
    if (BWindow* window = S(view).window)
        window->RemoveHandler(view);
    S(view).window = nullptr;
}

void InvalidateArea(const BView* view)
{
    if (BWindow* window = S(view).window)
        kit::WindowAccess::Of(window).Invalidate(kit::ViewPainter::VisibleRect(view));
}

}  // namespace

BView::BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags)
    : BHandler(name), fState(std::make_unique<State>())
{
    fState->frame = frame;
    fState->resizingMode = resizingMode;
    fState->flags = flags;
}

BView::~BView()
{
    if (fState->window != nullptr) {
        InvalidateArea(this);
        DetachTree(this, false);
    }
    if (BView* parent = fState->parent) {
        auto& siblings = S(parent).children;
        // Leaves the parent's list, so the parent will not delete this view a second time.
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    // The list is moved out and each child's parent cleared before its delete, so the child's
    // destructor does not search for itself in a list that is being walked.
    std::vector<BView*> children = std::move(fState->children);
    for (BView* child : children) {
        S(child).parent = nullptr;
        delete child;
    }
}

void BView::AddChild(BView* child, BView* before)
{
    // A refused child is left untouched and still belongs to the caller; a view must leave its old
    // parent before it can join a new one.
    if (child == nullptr || child == this || S(child).parent != nullptr || S(child).isTopView)
        return;
    auto& children = fState->children;
    // If before is not among the children, the search returns the end and the child is appended.
    auto at
        = before != nullptr ? std::find(children.begin(), children.end(), before) : children.end();
    children.insert(at, child);
    S(child).parent = this;
    if (fState->window != nullptr) {
        AttachTree(child, fState->window);
        InvalidateArea(child);
    }
}

bool BView::RemoveChild(BView* child)
{
    auto& children = fState->children;
    auto found = std::find(children.begin(), children.end(), child);
    if (child == nullptr || found == children.end())
        return false;
    if (fState->window != nullptr) {
        InvalidateArea(child);
        DetachTree(child, true);
    }
    // The hooks may have changed the list: look again.
    found = std::find(children.begin(), children.end(), child);
    if (found != children.end())
        children.erase(found);
    // Cleared after the hooks, which can therefore still see the parent. The child is not deleted:
    // the caller owns it from here on.
    S(child).parent = nullptr;
    return true;
}

int32 BView::CountChildren() const
{
    return int32(fState->children.size());
}

// The null past the end is what stops the loops that walk children by index until none is left.
BView* BView::ChildAt(int32 index) const
{
    if (index < 0 || index >= CountChildren())
        return nullptr;
    return fState->children[size_t(index)];
}

BView* BView::Parent() const
{
    BView* parent = fState->parent;
    // The window's own top view stays hidden: a view added directly to a window reports no parent.
    return parent != nullptr && !S(parent).isTopView ? parent : nullptr;
}

BWindow* BView::Window() const
{
    return fState->window;
}

BRect BView::Frame() const
{
    return fState->frame;
}

BRect BView::Bounds() const
{
    const BRect& frame = fState->frame;
    return BRect(fState->origin, fState->origin + BPoint(frame.Width(), frame.Height()));
}

uint32 BView::Flags() const
{
    return fState->flags;
}

uint32 BView::ResizingMode() const
{
    return fState->resizingMode;
}

BPoint BView::ConvertToParent(BPoint point) const
{
    // Takes off the scroll origin, then adds the frame position: with origin x 30 and frame left
    // 100, x 50 becomes 120.
    return point - fState->origin + fState->frame.LeftTop();
}

BPoint BView::ConvertFromParent(BPoint point) const
{
    return point - fState->frame.LeftTop() + fState->origin;
}

BRect BView::ConvertToParent(BRect rect) const
{
    return BRect(ConvertToParent(rect.LeftTop()), ConvertToParent(rect.RightBottom()));
}

BRect BView::ConvertFromParent(BRect rect) const
{
    return BRect(ConvertFromParent(rect.LeftTop()), ConvertFromParent(rect.RightBottom()));
}

BPoint BView::ConvertToWindow(BPoint point) const
{
    // Follows the stored parent rather than Parent(), so the hidden top view is included. Without
    // a window, the walk ends at the root of the detached tree.
    for (const BView* view = this; view != nullptr; view = S(view).parent)
        point = view->ConvertToParent(point);
    return point;
}

BRect BView::ConvertToWindow(BRect rect) const
{
    return BRect(ConvertToWindow(rect.LeftTop()), ConvertToWindow(rect.RightBottom()));
}

void BView::ScrollTo(BPoint where)
{
    if (where == fState->origin)
        return;
    fState->origin = where;
    // Children move with the content; the whole view shows new pixels.
    InvalidateArea(this);
}

void BView::ScrollBy(float dh, float dv)
{
    ScrollTo(fState->origin + BPoint(dh, dv));
}

void BView::Invalidate()
{
    InvalidateArea(this);
}

void BView::Invalidate(BRect rect)
{
    if (BWindow* window = fState->window) {
        const cairo_rectangle_int_t visible = kit::ViewPainter::VisibleRect(this);
        kit::PixelRegion area(kit::PixelsOf(ConvertToWindow(rect)));
        // Parts scrolled out of sight or outside the view are cut off here, so a rect that is
        // wholly hidden causes no update.
        area.IntersectWith(visible);
        if (!area.IsEmpty())
            kit::WindowAccess::Of(window).Invalidate(area.Extents());
    }
}

void BView::Draw(BRect)
{
}

void BView::Pulse()
{
}

void BView::WindowActivated(bool)
{
}

void BView::AttachedToWindow()
{
}

void BView::DetachedFromWindow()
{
}

void BView::MessageReceived(BMessage* message)
{
    BHandler::MessageReceived(message);
}
