// The application: registers the front end's signature, makes the hidden
// main window once its loop runs, and passes every message it receives to
// that window. Application thread only.
#pragma once

#include <Application.h>

class TMainWindow;

class TApp : public BApplication {
public:
    // Runs the application's loop; returns when the loop has ended.
    // hideAfter goes to the main window (0: it never hides by itself).
    explicit TApp(bigtime_t hideAfter = 0);
    ~TApp() override;
    TApp(const TApp&) = delete;
    TApp& operator=(const TApp&) = delete;

    void ReadyToRun() override;
    void MessageReceived(BMessage* message) override;

private:
    TMainWindow* mainWindow;
    bigtime_t hideAfter;
};
