// A looper: one thread, one bounded message queue, one poll loop. The loop
// waits on the queue's wake-up descriptor together with any descriptors a
// subclass watches and an optional deadline, so each event costs a single
// wake-up. Messages are dispatched with the looper locked.
//
// Thread rules: PostMessage, Lock/Unlock and Quit may be called from any
// thread; everything marked "looper thread" only from the looper's own.
#pragma once

#include <Handler.h>
#include <SupportDefs.h>

#include <functional>
#include <memory>

class BMessage;
namespace kit {
class EventLoop;
}  // namespace kit

// Capacity of a looper's queue. A post to a full queue is refused with
// B_WOULD_BLOCK and the message is dropped; the poster never blocks.
constexpr int32 B_LOOPER_PORT_DEFAULT_CAPACITY = 200;

class BLooper : public BHandler {
public:
    explicit BLooper(const char* name = nullptr,
        int32 queueCapacity = B_LOOPER_PORT_DEFAULT_CAPACITY);
    ~BLooper() override;

    // Starts the loop on a thread of its own; returns its id (> 0) or an
    // error. The thread ends when Quit is called.
    virtual thread_id Run();
    // Ends the loop. From the looper thread: after the current message.
    // From another thread: waits until the loop has ended. Does not delete
    // the looper; its owner does (BApplication joins loopers still running
    // when its own loop ends).
    virtual void Quit();
    virtual bool QuitRequested();

    // Queues a copy of message (or a new message with command) for the
    // looper's preferred handler, or for handler when given. When the queue
    // refuses a message whose sender waits for its reply, that sender is
    // answered B_MESSAGE_REFUSED at once, so it learns the message was lost;
    // otherwise it is answered as usual (B_NO_REPLY once the original is
    // done with), after the copy has been queued.
    status_t PostMessage(uint32 command);
    status_t PostMessage(BMessage* message);
    status_t PostMessage(BMessage* message, BHandler* handler);

    bool Lock();
    void Unlock();
    bool IsLocked() const;  // by the calling thread

    void AddHandler(BHandler* handler);
    bool RemoveHandler(BHandler* handler);
    BHandler* PreferredHandler() const;
    void SetPreferredHandler(BHandler* handler);

    // Looper thread: the message being dispatched, or nullptr.
    BMessage* CurrentMessage() const;
    thread_id Thread() const;
    bool IsRunningOnLooperThread() const;
    int32 QueueCapacity() const;

    // Looper thread: kit messages are handled here; everything else goes to
    // handler->MessageReceived.
    virtual void DispatchMessage(BMessage* message, BHandler* handler);

protected:
    // Extension points for kit subclasses (BApplication, BWindow). All are
    // called on the looper thread.
    using FdCallback = std::function<void(short revents)>;
    // Adds fd to the poll set; callback gets poll's revents.
    status_t WatchFd(int fd, short events, FdCallback callback);
    void UnwatchFd(int fd);
    // The earliest time TimerExpired should run, or B_INFINITE_TIMEOUT.
    // Asked again after every wake-up.
    virtual bigtime_t NextDeadline() const;
    virtual void TimerExpired(bigtime_t now);
    // Around the loop, on the looper thread.
    virtual void LoopStarting();
    virtual void LoopEnded();
    // Runs the loop on the calling thread until Quit (BApplication::Run).
    void RunLoopHere();

private:
    std::unique_ptr<kit::EventLoop> fLoop;
};
