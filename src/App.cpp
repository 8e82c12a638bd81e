#include "App.h"

#include "MainWindow.h"

#include <QuorvantProtocol.h>
#include <Screen.h>

TApp::TApp(bigtime_t hideAfterIdle)
    : BApplication(quorvant::kFrontEndSignature), mainWindow(nullptr), hideAfter(hideAfterIdle)
{
    Run();
}

TApp::~TApp()
{
    // Run has quit and joined the window's thread by now.
    delete mainWindow;
}

void TApp::ReadyToRun()
{
    const BRect frame = BScreen(B_MAIN_SCREEN_ID).Frame();
    mainWindow = new TMainWindow(frame, hideAfter);
    mainWindow->Run();
}

void TApp::MessageReceived(BMessage* message)
{
    // Before the window exists there is nobody to hand a key to.
    if (mainWindow == nullptr)
        return;
    mainWindow->PostMessage(message);
}
