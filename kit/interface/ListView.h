// A vertical list of rows (BListItem), drawn by the rows themselves, with
// one selected row at most for B_SINGLE_SELECTION_LIST. The list does not
// own its rows: MakeEmpty and RemoveItem delete nothing. Indices outside
// the list (-1, past the end) are ignored by every operation that takes one.
#pragma once

#include <List.h>
#include <ListItem.h>
#include <View.h>

#include <vector>

class BListView : public BView {
public:
    BListView(BRect frame, const char* name, list_view_type type = B_SINGLE_SELECTION_LIST,
        uint32 resizingMode = B_FOLLOW_LEFT_TOP,
        uint32 flags = B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE);
    ~BListView() override;

    virtual bool AddItem(BListItem* item);
    virtual bool AddItem(BListItem* item, int32 index);
    // Appends the list's items (BListItem*) in order; the list stays the caller's.
    virtual bool AddList(BList* list);
    virtual BListItem* RemoveItem(int32 index);
    virtual bool RemoveItem(BListItem* item);
    int32 CountItems() const;
    BListItem* ItemAt(int32 index) const;
    int32 IndexOf(const BListItem* item) const;
    bool IsEmpty() const;
    virtual void MakeEmpty();

    void Select(int32 index, bool extend = false);
    void Deselect(int32 index);
    void DeselectAll();
    int32 CurrentSelection(int32 which = 0) const;  // -1 when none
    bool IsItemSelected(int32 index) const;

    // Scrolls the least needed to bring the selected row fully into view.
    void ScrollToSelection();
    void InvalidateItem(int32 index);
    BRect ItemFrame(int32 index) const;  // in the view's coordinates

    virtual void SelectionChanged();
    void Draw(BRect updateRect) override;
    void SetFont(const BFont* font, uint32 mask = B_FONT_ALL) override;

private:
    std::vector<BListItem*> fItems;
    list_view_type fType;
};
