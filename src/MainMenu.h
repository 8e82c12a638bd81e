// The view that fills the window: parent of the title band, the playlist
// panel and the transport bar, owner of the item chooser, painter of the
// credit line, and on each pulse the watch over the player's playlist size.
// Window thread, except construction on the application thread.
#pragma once

#include <View.h>

class TItemChooser;
class TPlayerMenu;
class TPlaylist;
class TScrollTitle;

class TMainMenu : public BView {
public:
    explicit TMainMenu(BRect frame);
    ~TMainMenu() override;
    TMainMenu(const TMainMenu&) = delete;
    TMainMenu& operator=(const TMainMenu&) = delete;

    // Hands the key code to the chooser; false for Cancel at the top level.
    bool Process(uint32 what);

    void Draw(BRect updateRect) override;
    void WindowActivated(bool active) override;
    void MessageReceived(BMessage* message) override;
    void Pulse() override;

private:
    TScrollTitle* scrollTitle;
    TPlaylist* playlist;
    TPlayerMenu* playerMenu;
    TItemChooser* chooser;
    bigtime_t pulseTime;
    int32 entryCount;
};
