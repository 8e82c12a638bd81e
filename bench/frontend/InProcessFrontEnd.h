// The front end's window in this process, so the bench can see the moment a
// key's frame has been presented without watching every request.
//
// The application below does what the front end's own application does
// (make the main window on the main screen once its loop runs, hand it every
// message it receives), plus one thing: a marker message, sent right behind
// a key on the same connection, is handed to a handler on the window. The
// window dispatches in order and, after each message, draws what it changed
// and presents it; so when the marker's handler runs, the key's message has
// been handled and its frame presented. That handler wakes the bench thread
// once per key; nothing else in this process runs per request.
//
// Run() on the main thread; KeyToPresented from any other thread.
#pragma once

#include <Application.h>
#include <Handler.h>

#include <condition_variable>
#include <mutex>

class TMainWindow;

namespace keybench {

class PresentedMarker : public BHandler {
public:
    PresentedMarker() : BHandler("presented marker") {}
    void MessageReceived(BMessage* message) override;
    // Waits (up to limitMs) until the marker numbered `count` has arrived;
    // its arrival time, or -1.
    bigtime_t WaitFor(uint64 count, int limitMs);
    uint64 Arrived();

private:
    std::mutex fMutex;
    std::condition_variable fChanged;
    uint64 fArrived = 0;
    bigtime_t fLastTime = -1;
};

class InProcessFrontEnd : public BApplication {
public:
    InProcessFrontEnd();
    ~InProcessFrontEnd() override;

    void ReadyToRun() override;
    void MessageReceived(BMessage* message) override;

    // Sends key to the front end's signature as a remote does, then the
    // marker; microseconds from the send until the window had presented
    // the key's frame, or -1 when the window did not get there in time.
    double KeyToPresented(uint32 key, int limitMs = 120000);

private:
    PresentedMarker fMarker;
    TMainWindow* fWindow = nullptr;
};

}  // namespace keybench
