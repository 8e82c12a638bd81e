// The top level of navigation: a current mark moved between panels, a
// triangular marker left of each (green for the current one, black for the
// others), and the entered panel that receives every key until Cancel.
// Window thread only.
#pragma once

#include <List.h>
#include <SupportDefs.h>

class BView;
class TChoosableItem;

class TItemChooser {
public:
    explicit TItemChooser(BView* owner);
    ~TItemChooser();
    TItemChooser(const TItemChooser&) = delete;
    TItemChooser& operator=(const TItemChooser&) = delete;

    void AddItem(TChoosableItem* item);
    // False only for Cancel at the top level: the caller then hides.
    bool HandleEvent(int32 what);
    // Fills every marker in its present colour and tells each panel that is
    // not entered whether it is current.
    void Redraw();

private:
    TChoosableItem* CurrentItem() const;

    BView* owner;
    BList items;
    int32 current;
    bool entered;
};
