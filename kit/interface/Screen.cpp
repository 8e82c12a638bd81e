#include <Screen.h>

#include "DisplaySettings.h"

BScreen::BScreen(screen_id id)
{
    // One screen: the main one. Bad display settings end start-up here.
    if (id.id != B_MAIN_SCREEN_ID.id)
        return;
    fFrame = kit::display::ScreenFrameOrExit();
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
