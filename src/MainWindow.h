// The one window: borderless, covering the main screen, hidden until the
// first OK. While shown it hands every key code to the main menu and hides
// when the main menu reports Cancel at the top level, or, with a hide-after
// period, once that long has passed without a key. On a desktop the arrow
// keys, Enter, and Esc or Backspace of the window's keyboard are the
// remote's Up, Down, OK and Cancel. Window thread, except construction on
// the application thread.
#pragma once

#include <Window.h>

class TMainMenu;

class TMainWindow : public BWindow {
public:
    // hideAfter: microseconds without a key before the shown window hides;
    // 0 never.
    explicit TMainWindow(BRect frame, bigtime_t hideAfter = 0);

    void MessageReceived(BMessage* message) override;
    void PreviousMenu();

protected:
    bigtime_t NextDeadline() const override;
    void TimerExpired(bigtime_t now) override;

private:
    void HandleKey(uint32 key);

    bool hidden;
    TMainMenu* mainMenu;
    bigtime_t hideAfter;
    bigtime_t hideAt;
};
