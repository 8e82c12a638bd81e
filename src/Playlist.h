// The playlist panel: one numbered row per entry of the player's playlist,
// rebuilt from the player whenever the panel is highlighted or entered.
// Entered, Up and Down move a green row and OK plays that entry.
// Window thread, except construction (and its first build) on the
// application thread.
#pragma once

#include "ChoosableItem.h"

#include <ListView.h>

class TPlaylist : public BListView, public TChoosableItem {
public:
    explicit TPlaylist(BRect windowFrame);
    ~TPlaylist() override;

    static BRect rectify(BRect windowFrame);

    // Replaces every row with what the player holds now: n + 1 requests.
    void UpdateEntries();
    // The list view's own selection does not move the panel's.
    void SelectionChanged() override;

    void Process(int32 what) override;
    BPoint Position() override;
    void Activate(bool on) override;
    void Highlight(bool on) override;

private:
    void DeleteRows();

    BPoint position;
    int32 selected;
    bool highlighted;
};
