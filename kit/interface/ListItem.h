// A row of a BListView. Its height follows the owner's font (set by Update
// when the row is added or the font changes).
#pragma once

#include <Font.h>
#include <Rect.h>
#include <SupportDefs.h>

class BView;

class BListItem {
public:
    explicit BListItem(uint32 outlineLevel = 0, bool expanded = true);
    virtual ~BListItem();

    bool IsSelected() const;
    void Select();
    void Deselect();
    float Height() const;
    float Width() const;
    uint32 OutlineLevel() const;
    bool IsExpanded() const;

    // Paints the row into owner within frame (owner's coordinates).
    virtual void DrawItem(BView* owner, BRect frame, bool complete = false) = 0;
    // Sets width and height from the owner and its font.
    virtual void Update(BView* owner, const BFont* font);

protected:
    void SetHeight(float height);
    void SetWidth(float width);

private:
    float fWidth = 0;
    float fHeight = 0;
    uint32 fOutlineLevel;
    bool fExpanded;
    bool fSelected = false;
};
