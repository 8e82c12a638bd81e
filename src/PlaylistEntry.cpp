#include "PlaylistEntry.h"

#include <Font.h>
#include <View.h>

#include <cmath>
#include <cstdio>

TPlaylistEntry::TPlaylistEntry(const char* title_, uint32 index_)
    : BListItem(0, true), index(index_), color(frontend::kDim)
{
    frontend::CopyCut(title, title_);
}

void TPlaylistEntry::Highlight(bool on)
{
    color = on ? frontend::kWhite : frontend::kDim;
}

void TPlaylistEntry::FormatLine(char (&line)[frontend::kRowLineSize], uint32 index,
    const char* title)
{
    // Room for the longest number and a full title, so the only cut is CopyCut's.
    char whole[16 + frontend::kEntryTitleSize];
    std::snprintf(whole, sizeof whole, "%3lu: %s", static_cast<unsigned long>(index) + 1, title);
    frontend::CopyCut(line, whole);
}

void TPlaylistEntry::DrawItem(BView* owner, BRect frame, bool)
{
    owner->SetHighColor(IsSelected() ? frontend::kGreen : color);
    owner->FillRect(frame, B_SOLID_LOW);
    // The baseline as low as the font's descent allows, so descenders stay
    // inside the row and the next row's fill does not cut them off.
    font_height height;
    owner->GetFontHeight(&height);
    owner->MovePenTo(2, frame.bottom - std::ceil(height.descent));
    char line[frontend::kRowLineSize];
    FormatLine(line, index, title);
    owner->DrawString(line);
}
