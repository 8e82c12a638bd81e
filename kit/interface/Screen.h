// The screen a window appears on. Its frame always has left and top 0.
#pragma once

#include <InterfaceDefs.h>
#include <Rect.h>

class BScreen {
public:
    explicit BScreen(screen_id id = B_MAIN_SCREEN_ID);
    bool IsValid() const;
    // (0, 0, width - 1, height - 1) of the display backend's screen.
    BRect Frame() const;

private:
    BRect fFrame;
    bool fValid = false;
};
