#include <Screen.h>

#include "DisplaySettings.h"

BScreen::BScreen(screen_id id)
{
    // One screen: the main one. Bad display settings end start-up here.
    if (id.id != B_MAIN_SCREEN_ID.id)
        return;
    const kit::display::ScreenSize size = kit::display::ScreenSizeOrExit();
    fFrame = BRect(0, 0, float(size.width - 1), float(size.height - 1));
    fValid = true;
}

bool BScreen::IsValid() const
{
    return fValid;
}

BRect BScreen::Frame() const
{
    return fFrame;
}
