// The engine under a BLooper: a bounded message queue with an eventfd that
// wakes the loop, a set of watched descriptors, the looper lock, and the
// loop thread's life cycle. Post, RequestQuit, WaitUntilEnded and the lock
// may be used from any thread; Watch, Unwatch and WaitAndServe only from
// the loop thread.
#pragma once

#include <SupportDefs.h>

#include "LooperRegistry.h"

#include <WakeFd.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/epoll.h>

class BHandler;
class BMessage;

namespace kit {

// A queue holds at most this much decoded message memory (a message alone
// is always taken). A frame of at most 1 MiB may decode to several times
// its size, so a count bound alone lets a few hundred of them take GBs.
constexpr size_t kMaxQueuedBytes = 32u << 20;
// Once a queue that held more than this drains, freed memory is handed
// back to the system.
constexpr size_t kBurstBytes = 4u << 20;
// A message whose handling takes this long counts as a burst too; heaps are
// trimmed after those at most once every kTrimInterval.
constexpr bigtime_t kLongDispatch = 20000;
constexpr bigtime_t kTrimInterval = 1000000;

class EventLoop {
public:
    using FdCallback = std::function<void(short revents)>;
    using Dispatch = std::function<void(BMessage* message, BHandler* handler)>;

    explicit EventLoop(int32 capacity);
    ~EventLoop();
    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;

    int32 Capacity() const { return fCapacity; }

    // Any thread. Takes the message; B_WOULD_BLOCK when the queue is full
    // (by count, or by what its messages hold in memory: see
    // kMaxQueuedBytes), B_BAD_PORT_ID once the loop has ended. A refused
    // message stays with the caller.
    status_t Post(std::unique_ptr<BMessage>&& message, BHandler* handler);

    // Loop life cycle.
    status_t StartThread(std::function<void()> body);  // returns once Thread() is known
    void BeginOnThisThread();
    void RequestQuit();
    bool QuitRequested() const { return fQuitRequested.load(std::memory_order_acquire); }
    void MarkEnded();  // loop thread, last thing
    // Another thread: waits until the loop has ended (joins its thread).
    void WaitUntilEnded();
    bool HasStarted() const;
    bool HasEnded() const;
    thread_id Thread() const { return fThread.load(std::memory_order_acquire); }

    // Loop thread.
    status_t Watch(int fd, short events, FdCallback callback);
    void Unwatch(int fd);
    // One round: waits (lock released) until a descriptor is ready, a
    // message is queued or the deadline passes, then runs descriptor
    // callbacks and dispatches queued messages while no quit is requested.
    void WaitAndServe(bigtime_t deadline, const Dispatch& dispatch);
    // Loop thread, from a descriptor callback: dispatches message now, the
    // same way as a queued one.
    static void DispatchOnThisThread(BMessage* message, BHandler* handler);
    static bool QuitRequestedOnThisThread();
    BMessage* CurrentMessage() const { return fCurrent; }
    void SetCurrentMessage(BMessage* message) { fCurrent = message; }

    // The looper's handlers (looper thread, or with the lock held).
    std::vector<BHandler*>& Handlers() { return fHandlers; }
    BHandler* preferredHandler = nullptr;
    // Filled only in the application's loop: the other running loopers.
    LooperRegistry& Registry() { return fRegistry; }
    std::atomic<bool> registered { false };

    // The looper lock (recursive).
    void Lock();
    void Unlock();
    bool IsLockedByCaller() const;
    // Drops every hold of the calling thread and returns how many it had.
    int ReleaseAll();
    void Reacquire(int holds);

private:
    struct Entry {
        std::unique_ptr<BMessage> message;
        BHandler* handler;
        size_t bytes;  // what the message holds in memory
    };
    struct FdWatch {
        int fd;
        short events;
        FdCallback callback;
    };

    void Wake();
    int Wait(bigtime_t deadline);
    void ServeReady(int ready, const Dispatch& dispatch);
    void DrainQueue(const Dispatch& dispatch);
    bool TakeNext(Entry* entry, bool* burstEnded);
    void TrimHeap(bool afterBurst);

    const int32 fCapacity;
    WakeFd fWake;

    std::mutex fQueueMutex;
    std::deque<Entry> fQueue;
    size_t fQueuedBytes = 0;
    bool fBurst = false;         // the queue held more than kBurstBytes since it was last empty
    bool fLongDispatch = false;  // a message took kLongDispatch or more since the last trim
    bigtime_t fLastTrim = 0;
    bool fClosed = false;

    std::atomic<bool> fQuitRequested { false };
    mutable std::mutex fStateMutex;
    std::condition_variable fStateChanged;
    bool fStarted = false;
    bool fEnded = false;
    std::atomic<thread_id> fThread { -1 };
    std::thread fOwnThread;
    std::mutex fJoinMutex;

    int fEpollFd = -1;
    bool fHavePwait2 = true;
    std::map<int, std::shared_ptr<FdWatch>> fWatches;
    std::vector<epoll_event> fEvents;
    std::vector<std::pair<std::shared_ptr<FdWatch>, short>> fFired;
    BMessage* fCurrent = nullptr;
    const Dispatch* fServingDispatch = nullptr;

    std::vector<BHandler*> fHandlers;
    LooperRegistry fRegistry;

    std::recursive_mutex fLock;
    std::atomic<thread_id> fLockOwner { 0 };
    int fLockCount = 0;
};

}  // namespace kit
