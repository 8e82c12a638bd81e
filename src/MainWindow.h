// The one window: borderless, covering the main screen, hidden until the
// first OK. While shown it hands every key code to the main menu and hides
// when the main menu reports Cancel at the top level. Window thread, except
// construction on the application thread.
#pragma once

#include <Window.h>

class TMainMenu;

class TMainWindow : public BWindow {
public:
    explicit TMainWindow(BRect frame);

    void MessageReceived(BMessage* message) override;
    void PreviousMenu();

private:
    bool hidden;
    TMainMenu* mainMenu;
};
