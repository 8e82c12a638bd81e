// A panel the item chooser can move its mark to and enter. The chooser
// calls these on the window thread only; it never owns the panel.
#pragma once

#include <Rect.h>
#include <SupportDefs.h>

class TChoosableItem {
public:
    // A key code while the panel is entered.
    virtual void Process(int32 what) = 0;
    // Where the panel's marker is anchored, in the chooser's owner's coordinates.
    virtual BPoint Position() = 0;
    // The panel is entered (true) or left (false).
    virtual void Activate(bool on) = 0;
    // The panel is current at the top level (true), or not current (false).
    virtual void Highlight(bool on) = 0;

protected:
    // Panels are deleted as views, never through this interface.
    ~TChoosableItem() = default;
};
