// One row of the playlist panel: the entry's number in the player's
// playlist and its title. Drawn by the list view on the window thread.
#pragma once

#include "FrontEndDefs.h"

#include <GraphicsDefs.h>
#include <ListItem.h>

#include <cstddef>

class TPlaylistEntry : public BListItem {
public:
    TPlaylistEntry(const char* title, uint32 index);

    void Highlight(bool on);
    void DrawItem(BView* owner, BRect frame, bool complete = false) override;

    uint32 Index() const { return index; }
    const char* Title() const { return title; }

    // The row's text: the number index + 1 right-aligned in three places,
    // ": " and the title, cut to the line buffer.
    static void FormatLine(char (&line)[frontend::kRowLineSize], uint32 index, const char* title);

private:
    uint32 index;
    char title[frontend::kEntryTitleSize];
    rgb_color color;
};
