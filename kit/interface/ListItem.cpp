#include <ListItem.h>

#include <View.h>

#include <algorithm>
#include <cmath>

BListItem::BListItem(uint32 outlineLevel, bool expanded)
    : fOutlineLevel(outlineLevel), fExpanded(expanded)
{
}

BListItem::~BListItem() = default;

bool BListItem::IsSelected() const
{
    return fSelected;
}

void BListItem::Select()
{
    fSelected = true;
}

void BListItem::Deselect()
{
    fSelected = false;
}

float BListItem::Height() const
{
    return fHeight;
}

float BListItem::Width() const
{
    return fWidth;
}

uint32 BListItem::OutlineLevel() const
{
    return fOutlineLevel;
}

bool BListItem::IsExpanded() const
{
    return fExpanded;
}

// A row is one line of the font: ascent, descent and leading, rounded up to
// whole pixels, with no padding, so rows of a list stack without gaps and a
// baseline two pixels above a row's bottom keeps its capitals in the row.
void BListItem::Update(BView* owner, const BFont* font)
{
    font_height height;
    if (font != nullptr)
        font->GetHeight(&height);
    else if (owner != nullptr)
        owner->GetFontHeight(&height);
    SetHeight(std::max(1.0f, std::ceil(height.ascent + height.descent + height.leading)));
    if (owner != nullptr)
        SetWidth(owner->Bounds().Width());
}

void BListItem::SetHeight(float height)
{
    fHeight = height;
}

void BListItem::SetWidth(float width)
{
    fWidth = width;
}
