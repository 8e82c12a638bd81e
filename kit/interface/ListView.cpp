// BListView: rows stacked from y = 0 of the view's coordinates, each as tall
// as its item says (BListItem::Update sets that from the list's font).
#include <ListView.h>

#include <algorithm>

namespace {

// Scrolls back so the view shows no space past its last row that it could
// fill with rows.
void KeepRowsInView(BListView* list)
{
    float total = 0;
    for (int32 i = 0; i < list->CountItems(); ++i)
        total += list->ItemAt(i)->Height();
    const BRect bounds = list->Bounds();
    // Rows 100 pixels tall in all, with a bounds height of 39, give 100 - 1 - 39 = 60: the view
    // then shows 60 to 99, ending on the last row's bottom pixel. Rows shorter than the view give
    // 0.
    const float lowest = std::max(0.0f, total - 1 - bounds.Height());
    if (bounds.top > lowest)
        list->ScrollTo(BPoint(bounds.left, lowest));
}

}  // namespace

BListView::BListView(BRect frame, const char* name, list_view_type type, uint32 resizingMode,
    uint32 flags)
    : BView(frame, name, resizingMode, flags), fType(type)
{
}

BListView::~BListView() = default;

bool BListView::AddItem(BListItem* item)
{
    return AddItem(item, CountItems());
}

bool BListView::AddItem(BListItem* item, int32 index)
{
    // An index equal to the count is allowed and appends.
    if (item == nullptr || index < 0 || index > CountItems())
        return false;
    fItems.insert(fItems.begin() + index, item);
    BFont font;
    GetFont(&font);
    item->Update(this, &font);
    Invalidate();
    return true;
}

bool BListView::AddList(BList* list)
{
    if (list == nullptr)
        return false;
    BFont font;
    GetFont(&font);
    const int32 count = list->CountItems();
    // The clamp keeps a negative count from becoming a huge size_t.
    fItems.reserve(fItems.size() + size_t(std::max(count, 0)));
    for (int32 i = 0; i < count; ++i) {
        auto* item = static_cast<BListItem*>(list->ItemAt(i));
        if (item == nullptr)
            continue;
        item->Update(this, &font);
        fItems.push_back(item);
    }
    // MakeEmpty leaves the scroll position alone, so a refill with fewer rows may start out
    // scrolled past its end.
    KeepRowsInView(this);
    Invalidate();
    return true;
}

// The row goes back to the caller deselected. SelectionChanged runs last, so an override already
// sees the list without the row.
BListItem* BListView::RemoveItem(int32 index)
{
    BListItem* item = ItemAt(index);
    if (item == nullptr)
        return nullptr;
    const bool wasSelected = item->IsSelected();
    item->Deselect();
    fItems.erase(fItems.begin() + index);
    KeepRowsInView(this);
    Invalidate();
    if (wasSelected)
        SelectionChanged();
    return item;
}

bool BListView::RemoveItem(BListItem* item)
{
    // A row not in the list gives index -1, which ItemAt turns into nullptr, hence false.
    return RemoveItem(IndexOf(item)) != nullptr;
}

int32 BListView::CountItems() const
{
    return int32(fItems.size());
}

BListItem* BListView::ItemAt(int32 index) const
{
    if (index < 0 || index >= CountItems())
        return nullptr;
    return fItems[size_t(index)];
}

int32 BListView::IndexOf(const BListItem* item) const
{
    auto found = std::find(fItems.begin(), fItems.end(), item);
    return found == fItems.end() ? -1 : int32(found - fItems.begin());
}

bool BListView::IsEmpty() const
{
    return fItems.empty();
}

void BListView::MakeEmpty()
{
    bool hadSelection = false;
    for (BListItem* item : fItems) {
        // Read before Deselect clears it. Rows are still dereferenced here, so a caller may delete
        // them only after they have left the list.
        hadSelection = hadSelection || item->IsSelected();
        item->Deselect();
    }
    fItems.clear();
    Invalidate();
    if (hadSelection)
        SelectionChanged();
}

void BListView::Select(int32 index, bool extend)
{
    BListItem* chosen = ItemAt(index);
    if (chosen == nullptr)
        return;
    bool changed = false;
    if (!extend || fType == B_SINGLE_SELECTION_LIST) {
        for (int32 i = 0; i < CountItems(); ++i) {
            // The chosen row is skipped so that selecting the only selected row again changes
            // nothing and calls no hook.
            if (i != index && fItems[size_t(i)]->IsSelected()) {
                fItems[size_t(i)]->Deselect();
                InvalidateItem(i);
                changed = true;
            }
        }
    }
    if (!chosen->IsSelected()) {
        chosen->Select();
        InvalidateItem(index);
        changed = true;
    }
    // One call however many rows changed: with rows 1 and 3 selected, Select(3) deselects 1 and
    // notifies once.
    if (changed)
        SelectionChanged();
}

void BListView::Deselect(int32 index)
{
    BListItem* item = ItemAt(index);
    if (item == nullptr || !item->IsSelected())
        return;
    item->Deselect();
    InvalidateItem(index);
    SelectionChanged();
}

void BListView::DeselectAll()
{
    bool changed = false;
    for (int32 i = 0; i < CountItems(); ++i) {
        if (fItems[size_t(i)]->IsSelected()) {
            fItems[size_t(i)]->Deselect();
            InvalidateItem(i);
            changed = true;
        }
    }
    if (changed)
        SelectionChanged();
}

int32 BListView::CurrentSelection(int32 which) const
{
    if (which < 0)
        return -1;
    for (int32 i = 0; i < CountItems(); ++i) {
        // The count drops only at selected rows, as && skips the decrement for others. With rows 2
        // and 5 selected and which = 1, row 2 lowers it to 0 and row 5 is returned.
        if (fItems[size_t(i)]->IsSelected() && which-- == 0)
            return i;
    }
    return -1;
}

bool BListView::IsItemSelected(int32 index) const
{
    const BListItem* item = ItemAt(index);
    return item != nullptr && item->IsSelected();
}

void BListView::ScrollToSelection()
{
    const int32 index = CurrentSelection(0);
    if (index < 0)
        return;
    const BRect row = ItemFrame(index);
    const BRect bounds = Bounds();
    // A row from 95 to 104 below a view of height 39 scrolls the top to 104 - 39 = 65. For a row
    // taller than the view, min picks its top, so its start stays visible.
    if (row.top < bounds.top)
        ScrollTo(BPoint(bounds.left, row.top));
    else if (row.bottom > bounds.bottom)
        ScrollTo(BPoint(bounds.left, std::min(row.top, row.bottom - bounds.Height())));
}

void BListView::InvalidateItem(int32 index)
{
    if (ItemAt(index) != nullptr)
        Invalidate(ItemFrame(index));
}

BRect BListView::ItemFrame(int32 index) const
{
    if (ItemAt(index) == nullptr)
        return BRect();
    float top = 0;
    for (int32 i = 0; i < index; ++i)
        top += fItems[size_t(i)]->Height();
    const BRect bounds = Bounds();
    // Edges are inclusive, hence the - 1: with 16-pixel rows, row 2 covers 32 to 47 and row 3
    // starts at 48.
    return BRect(bounds.left, top, bounds.right, top + fItems[size_t(index)]->Height() - 1);
}

// Hook for subclasses, called after the rows' selected flags are updated, and only when one
// changed.
void BListView::SelectionChanged()
{
}

void BListView::Draw(BRect updateRect)
{
    const BRect bounds = Bounds();
    float top = 0;
    for (BListItem* item : fItems) {
        // Tops only grow down the list, so no later row can reach the update area. The running top
        // gives the same frames as ItemFrame without summing the heights again for each row.
        if (top > updateRect.bottom)
            break;
        const BRect row(bounds.left, top, bounds.right, top + item->Height() - 1);
        if (row.bottom >= updateRect.top)
            item->DrawItem(this, row, false);
        top += item->Height();
    }
}

void BListView::SetFont(const BFont* font, uint32 mask)
{
    BView::SetFont(font, mask);
    // Read back because the mask may let through only part of the given font. Rows store their own
    // height, so each has to be measured again before the redraw.
    BFont applied;
    GetFont(&applied);
    for (BListItem* item : fItems)
        item->Update(this, &applied);
    Invalidate();
}
