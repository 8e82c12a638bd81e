#include "MainWindow.h"

#include "MainMenu.h"

#include <Message.h>
#include <QuorvantProtocol.h>

namespace {

constexpr bigtime_t kPulseRate = 100000;

}  // namespace

TMainWindow::TMainWindow(BRect frame)
    : BWindow(frame, "Quorvant", B_NO_BORDER_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL,
        B_ASYNCHRONOUS_CONTROLS, B_CURRENT_WORKSPACE),
      hidden(true),
      mainMenu(nullptr)
{
    SetPulseRate(kPulseRate);
    mainMenu = new TMainMenu(frame);
    AddChild(mainMenu);
}

void TMainWindow::MessageReceived(BMessage* message)
{
    // The OK that brings the window up goes no further; while hidden,
    // every other message is dropped.
    if (hidden) {
        if (message->what == quorvant::kKeyOk) {
            hidden = false;
            Show();
            UpdateIfNeeded();
        }
        return;
    }
    if (!mainMenu->Process(message->what))
        PreviousMenu();
}

void TMainWindow::PreviousMenu()
{
    if (hidden)
        return;
    hidden = true;
    Hide();
}
