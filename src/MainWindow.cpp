#include "MainWindow.h"

#include "KeyboardKeys.h"
#include "MainMenu.h"

#include <InterfaceDefs.h>
#include <Message.h>
#include <QuorvantProtocol.h>

#include <algorithm>

namespace {

constexpr bigtime_t kPulseRate = 100000;
constexpr int kMaxMenuDepth = 8;

}  // namespace

TMainWindow::TMainWindow(BRect frame, bigtime_t hideAfterIdle)
    : BWindow(frame, "Quorvant", B_NO_BORDER_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL,
        B_ASYNCHRONOUS_CONTROLS, B_CURRENT_WORKSPACE),
      hidden(true),
      mainMenu(nullptr),
      hideAfter(hideAfterIdle),
      hideAt(B_INFINITE_TIMEOUT)
{
    SetPulseRate(kPulseRate);
    mainMenu = new TMainMenu(frame);
    AddChild(mainMenu);
}

void TMainWindow::MessageReceived(BMessage* message)
{
    if (message->what == B_KEY_DOWN) {
        // Only a shown window has the keyboard; other keys do nothing.
        if (const uint32 key = frontend::RemoteKeyOf(*message))
            HandleKey(key);
        return;
    }
    HandleKey(message->what);
}

void TMainWindow::HandleKey(uint32 key)
{
    // The OK that brings the window up goes no further; while hidden,
    // every other message is dropped.
    if (hidden) {
        if (key == quorvant::kKeyOk) {
            hidden = false;
            Show();
            UpdateIfNeeded();
            if (hideAfter > 0)
                hideAt = system_time() + hideAfter;
        }
        return;
    }
    if (hideAfter > 0)
        hideAt = system_time() + hideAfter;
    if (!mainMenu->Process(key))
        PreviousMenu();
}

void TMainWindow::PreviousMenu()
{
    if (hidden)
        return;
    hidden = true;
    hideAt = B_INFINITE_TIMEOUT;
    Hide();
}

bigtime_t TMainWindow::NextDeadline() const
{
    return std::min(BWindow::NextDeadline(), hideAt);
}

void TMainWindow::TimerExpired(bigtime_t now)
{
    BWindow::TimerExpired(now);
    if (now < hideAt)
        return;
    // As the viewer would: Cancel out of any panel entered, then Cancel at
    // the top level, so the next OK shows the top level. The menus are two
    // deep; the bound only keeps a fault from spinning here.
    for (int depth = 0; depth < kMaxMenuDepth && mainMenu->Process(quorvant::kKeyCancel); depth++) {
    }
    PreviousMenu();
}
