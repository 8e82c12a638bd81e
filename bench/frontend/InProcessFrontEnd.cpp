/*
 * Measures a key by sending it and then a marker to this process's own application, which forwards
 * both to its window. The marker's handler notes the time on the window's thread and wakes the
 * bench thread, which sleeps in WaitFor; the mutex guards the count and time they share.
 */
#include "InProcessFrontEnd.h"

#include <MainWindow.h>

#include <Message.h>
#include <Messenger.h>
#include <QuorvantProtocol.h>
#include <Screen.h>

#include <chrono>

namespace keybench {

namespace {
constexpr uint32 kMarker = FourCC("bMrk");
}  // namespace

void PresentedMarker::MessageReceived(BMessage* message)
{
    if (message->what != kMarker) {
        BHandler::MessageReceived(message);
        return;
    }
    // Read before taking the lock, so a wait for the mutex does not add to the measured time.
    const bigtime_t now = system_time();
    std::lock_guard lock(fMutex);
    fArrived++;
    fLastTime = now;
    fChanged.notify_all();
}

bigtime_t PresentedMarker::WaitFor(uint64 count, int limitMs)
{
    std::unique_lock lock(fMutex);
    // The count is checked before sleeping, so a marker that arrived before this call is not
    // missed.
    if (!fChanged.wait_for(lock, std::chrono::milliseconds(limitMs),
            [&] { return fArrived >= count; }))
        return -1;
    return fLastTime;
}

uint64 PresentedMarker::Arrived()
{
    std::lock_guard lock(fMutex);
    return fArrived;
}

InProcessFrontEnd::InProcessFrontEnd() : BApplication(quorvant::kFrontEndSignature)
{
}

InProcessFrontEnd::~InProcessFrontEnd()
{
    // Run has quit and joined the window's thread by now.
    delete fWindow;
}

void InProcessFrontEnd::ReadyToRun()
{
    const BRect frame = BScreen(B_MAIN_SCREEN_ID).Frame();
    fWindow = new TMainWindow(frame);
    fWindow->AddHandler(&fMarker);
    fWindow->Run();
}

void InProcessFrontEnd::MessageReceived(BMessage* message)
{
    // Until ReadyToRun has made the window, messages are dropped, markers included.
    if (fWindow == nullptr)
        return;
    if (message->what == kMarker)
        fWindow->PostMessage(message, &fMarker);
    else
        fWindow->PostMessage(message);
}

double InProcessFrontEnd::KeyToPresented(uint32 key, int limitMs)
{
    const BMessenger frontEnd(quorvant::kFrontEndSignature);
    // Taken before anything is sent: with 4 markers arrived, this call waits for the fifth.
    // Overlapping calls would wait for the same number.
    const uint64 next = fMarker.Arrived() + 1;
    const bigtime_t sent = system_time();
    if (frontEnd.SendMessage(key) != B_OK || frontEnd.SendMessage(kMarker) != B_OK)
        return -1;
    const bigtime_t presented = fMarker.WaitFor(next, limitMs);
    return presented < 0 ? -1 : double(presented - sent);
}

}  // namespace keybench
