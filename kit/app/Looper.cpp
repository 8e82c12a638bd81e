// BLooper: the public face of kit::EventLoop. The loop thread holds the
// looper lock whenever it is not waiting in poll, so Lock() from another
// thread waits for the current message to finish.
#include <Looper.h>

#include <Application.h>
#include <Message.h>

#include "internal/EventLoop.h"
#include "internal/ThreadId.h"

#include <algorithm>

// Wires a kit::EventLoop to handlers, so that posted messages are handled one at a time on the
// looper's thread. PostMessage queues a copy, RunLoopHere waits for work and passes each message
// to DispatchMessage, and that calls the target handler. Quit sets a flag that the loop tests
// between rounds, then waits for the end if called from another thread. Running loopers are also
// listed in be_app's registry, through which the application quits them once its own loop has
// ended.
BLooper::BLooper(const char* name, int32 queueCapacity)
    : BHandler(name), fLoop(std::make_unique<kit::EventLoop>(queueCapacity))
{
    fLooper = this;
}

BLooper::~BLooper()
{
    // Leaves the registry first: Remove blocks while another thread's QuitAll is still inside Quit
    // on this looper, which needs fLoop alive.
    if (fLoop->registered.load() && be_app != nullptr && be_app != this)
        static_cast<BLooper*>(be_app)->fLoop->Registry().Remove(this);
    // On the looper's own thread this wait would be for itself, so it is skipped.
    if (fLoop->HasStarted() && !fLoop->HasEnded() && !IsRunningOnLooperThread()) {
        fLoop->RequestQuit();
        fLoop->WaitUntilEnded();
    }
    // Handlers are not owned; they may outlive the looper and must not keep pointing to it.
    for (BHandler* handler : fLoop->Handlers())
        handler->fLooper = nullptr;
}

thread_id BLooper::Run()
{
    status_t status = fLoop->StartThread([this] { RunLoopHere(); });
    if (status != B_OK)
        return status;
    // The application does not register itself, or QuitAll would call Quit on the looper that is
    // running it.
    if (be_app != nullptr && be_app != this) {
        static_cast<BLooper*>(be_app)->fLoop->Registry().Add(this);
        fLoop->registered.store(true);
    }
    return fLoop->Thread();
}

void BLooper::RunLoopHere()
{
    fLoop->BeginOnThisThread();
    fLoop->Lock();
    LoopStarting();
    while (!fLoop->QuitRequested()) {
        // Read once per round and compared again after the wait. With a deadline of 5000, a
        // wake-up at 4200 runs no timer and the next round asks again; one at 5003 calls
        // TimerExpired(5003).
        bigtime_t deadline = NextDeadline();
        fLoop->WaitAndServe(deadline, [this](BMessage* message, BHandler* handler) {
            fLoop->SetCurrentMessage(message);
            DispatchMessage(message, handler);
            fLoop->SetCurrentMessage(nullptr);
        });
        if (!fLoop->QuitRequested() && deadline != B_INFINITE_TIMEOUT) {
            bigtime_t now = system_time();
            if (now >= deadline)
                TimerExpired(now);
        }
    }
    // Runs before MarkEnded and still under the lock, so the hook is finished before the loop
    // counts as ended.
    LoopEnded();
    fLoop->MarkEnded();
    fLoop->Unlock();
    // Comes after Unlock, so a looper whose last message needs the application's lock can still
    // finish and be joined.
    if (this == be_app)
        fLoop->Registry().QuitAll();
}

void BLooper::Quit()
{
    fLoop->RequestQuit();
    if (IsRunningOnLooperThread())
        return;
    // The loop needs the lock to finish its message: give up ours meanwhile.
    int holds = fLoop->ReleaseAll();
    fLoop->WaitUntilEnded();
    // Restores the same nesting depth: a caller that had locked twice holds two again, and its
    // Unlock calls still match.
    fLoop->Reacquire(holds);
}

bool BLooper::QuitRequested()
{
    return true;
}

status_t BLooper::PostMessage(uint32 command)
{
    BMessage message(command);
    return PostMessage(&message, nullptr);
}

status_t BLooper::PostMessage(BMessage* message)
{
    return PostMessage(message, nullptr);
}

status_t BLooper::PostMessage(BMessage* message, BHandler* handler)
{
    if (message == nullptr)
        return B_BAD_VALUE;
    // Refused before any copy is made; the sender gets no B_MESSAGE_REFUSED here, and the original
    // keeps its reply path.
    if (handler != nullptr && handler->Looper() != this)
        return B_BAD_HANDLER;
    // The copy does not carry the original's reply path: only the original
    // can answer its sender, and it does once handed over. A sender that
    // asked to hear only once its message was handled (B_REPLY_WHEN_HANDLED)
    // has the path handed to the copy, which answers when this looper is
    // done with it.
    auto copy = std::make_unique<BMessage>(*message);
    const bool whenHandled = message->IsSourceWaiting() && message->HasField(B_REPLY_WHEN_HANDLED);
    if (whenHandled)
        message->HandReplyTo_(copy.get());
    const status_t status = fLoop->Post(std::move(copy), handler);
    if (status != B_OK && whenHandled)
        copy->HandReplyTo_(message);
    if (status != B_OK && message->IsSourceWaiting())
        message->SendReply(B_MESSAGE_REFUSED);
    return status;
}

bool BLooper::Lock()
{
    fLoop->Lock();
    return true;
}

void BLooper::Unlock()
{
    fLoop->Unlock();
}

bool BLooper::IsLocked() const
{
    return fLoop->IsLockedByCaller();
}

void BLooper::AddHandler(BHandler* handler)
{
    if (handler == nullptr || handler == this)
        return;
    // Going through the old looper's RemoveHandler also clears its preferred handler if it was
    // this one.
    if (handler->fLooper != nullptr && handler->fLooper != this)
        handler->fLooper->RemoveHandler(handler);
    auto& handlers = fLoop->Handlers();
    if (std::find(handlers.begin(), handlers.end(), handler) == handlers.end())
        handlers.push_back(handler);
    handler->fLooper = this;
}

bool BLooper::RemoveHandler(BHandler* handler)
{
    auto& handlers = fLoop->Handlers();
    auto found = std::find(handlers.begin(), handlers.end(), handler);
    if (found == handlers.end())
        return false;
    handlers.erase(found);
    handler->fLooper = nullptr;
    // Otherwise PreferredHandler would go on returning a handler that has left.
    if (fLoop->preferredHandler == handler)
        fLoop->preferredHandler = nullptr;
    return true;
}

BHandler* BLooper::PreferredHandler() const
{
    return fLoop->preferredHandler != nullptr ? fLoop->preferredHandler
                                              : const_cast<BLooper*>(this);
}

void BLooper::SetPreferredHandler(BHandler* handler)
{
    if (handler != nullptr && handler != this && handler->Looper() != this)
        AddHandler(handler);
    // The looper itself is stored as nullptr, which PreferredHandler turns back into this.
    fLoop->preferredHandler = handler == this ? nullptr : handler;
}

BMessage* BLooper::CurrentMessage() const
{
    return fLoop->CurrentMessage();
}

thread_id BLooper::Thread() const
{
    return fLoop->Thread();
}

bool BLooper::IsRunningOnLooperThread() const
{
    return fLoop->Thread() == kit::CurrentThreadId();
}

int32 BLooper::QueueCapacity() const
{
    return fLoop->Capacity();
}

void BLooper::DispatchMessage(BMessage* message, BHandler* handler)
{
    if (message == nullptr)
        return;
    // Tested before a handler is chosen, so a quit request never reaches MessageReceived, even
    // when posted to a particular handler. An override of QuitRequested that returns false keeps
    // the loop running.
    if (message->what == B_QUIT_REQUESTED) {
        if (QuitRequested())
            Quit();
        return;
    }
    if (handler == nullptr)
        handler = PreferredHandler();
    handler->MessageReceived(message);
}

status_t BLooper::WatchFd(int fd, short events, FdCallback callback)
{
    return fLoop->Watch(fd, events, std::move(callback));
}

void BLooper::UnwatchFd(int fd)
{
    fLoop->Unwatch(fd);
}

bigtime_t BLooper::NextDeadline() const
{
    return B_INFINITE_TIMEOUT;
}

void BLooper::TimerExpired(bigtime_t)
{
}

void BLooper::LoopStarting()
{
}

void BLooper::LoopEnded()
{
}
