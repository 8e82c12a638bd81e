// The band across the top that shows the player's current title, asked for
// on every pulse: still near the middle when it fits, moving to and fro by
// 4 pixels a pulse when it does not. Draws only from Pulse.
// Window thread only (construction on the application thread).
#pragma once

#include "FrontEndDefs.h"

#include <View.h>

class TScrollTitle : public BView {
public:
    explicit TScrollTitle(BRect windowFrame);

    static BRect rectify(BRect windowFrame);

    void Pulse() override;
    const char* Title() const;
    void SetTitle(const char* text);

protected:
    // Where this pulse draws the title, and whether the band is erased first.
    struct Placement {
        BPoint pen;
        bool erase;
    };
    // Takes the title just received and moves the text on by one pulse.
    Placement Advance(const char* received);
    // The title's width in the view's font.
    virtual float MeasureTitle(const char* text) const;

private:
    char title[frontend::kTitleSize];
    float titleWidth;
    bool scrolling;
    bool drawn;
    int32 viewWidth;
    int32 viewHeight;
    int32 xPos;
    int32 direction;
};
