// The looper engine. The queue is woken through an eventfd so that the loop
// can wait on it and on sockets in the same epoll set: one wake-up per
// event, whatever its source. epoll rather than poll because the set stays
// registered between waits instead of being rebuilt on every call.
#include "internal/EventLoop.h"

#include "internal/MessageImpl.h"
#include "internal/ThreadId.h"

#include <Message.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <malloc.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace kit {

namespace {
// The loop whose round the calling thread is serving, if any.
thread_local EventLoop* tServingLoop = nullptr;
}  // namespace

thread_id CurrentThreadId()
{
    thread_local const thread_id id = thread_id(syscall(SYS_gettid));
    return id;
}

EventLoop::EventLoop(int32 capacity) : fCapacity(capacity > 0 ? capacity : 1)
{
    fEpollFd = epoll_create1(EPOLL_CLOEXEC);
    if (fWake.Valid() && fEpollFd >= 0) {
        epoll_event event {};
        event.events = EPOLLIN;
        event.data.fd = fWake.Fd();
        epoll_ctl(fEpollFd, EPOLL_CTL_ADD, fWake.Fd(), &event);
    }
    fEvents.resize(32);
}

EventLoop::~EventLoop()
{
    if (fOwnThread.joinable()) {
        if (fOwnThread.get_id() == std::this_thread::get_id())
            fOwnThread.detach();
        else
            fOwnThread.join();
    }
    if (fEpollFd >= 0)
        close(fEpollFd);
}

status_t EventLoop::Post(std::unique_ptr<BMessage>&& message, BHandler* handler)
{
    const size_t bytes = message ? MessageCost(*message) : 0;
    {
        std::lock_guard<std::mutex> guard(fQueueMutex);
        if (fClosed)
            return B_BAD_PORT_ID;
        if (int32(fQueue.size()) >= fCapacity)
            return B_WOULD_BLOCK;
        if (!fQueue.empty() && bytes > kMaxQueuedBytes - std::min(fQueuedBytes, kMaxQueuedBytes))
            return B_WOULD_BLOCK;
        fQueue.push_back(Entry { std::move(message), handler, bytes });
        fQueuedBytes += bytes;
        fBurst = fBurst || fQueuedBytes > kBurstBytes;
    }
    Wake();
    return B_OK;
}

void EventLoop::Wake()
{
    fWake.Wake();
}

status_t EventLoop::StartThread(std::function<void()> body)
{
    {
        std::lock_guard<std::mutex> guard(fStateMutex);
        if (fStarted || !fWake.Valid() || fEpollFd < 0)
            return B_BAD_VALUE;
        fStarted = true;
    }
    try {
        fOwnThread = std::thread([this, body = std::move(body)] {
            BeginOnThisThread();
            body();
        });
    } catch (const std::system_error&) {
        std::lock_guard<std::mutex> guard(fStateMutex);
        fStarted = false;
        return B_NO_MEMORY;
    }
    std::unique_lock<std::mutex> lock(fStateMutex);
    fStateChanged.wait(lock, [this] { return fThread.load() > 0; });
    return B_OK;
}

void EventLoop::BeginOnThisThread()
{
    std::lock_guard<std::mutex> guard(fStateMutex);
    fStarted = true;
    fThread.store(CurrentThreadId(), std::memory_order_release);
    fStateChanged.notify_all();
}

void EventLoop::RequestQuit()
{
    fQuitRequested.store(true, std::memory_order_release);
    Wake();
}

void EventLoop::MarkEnded()
{
    std::deque<Entry> dropped;
    {
        std::lock_guard<std::mutex> guard(fQueueMutex);
        fClosed = true;
        dropped.swap(fQueue);
        fQueuedBytes = 0;
    }
    dropped.clear();
    for (const auto& [fd, watch] : fWatches)
        epoll_ctl(fEpollFd, EPOLL_CTL_DEL, fd, nullptr);
    fWatches.clear();
    std::lock_guard<std::mutex> guard(fStateMutex);
    fEnded = true;
    fStateChanged.notify_all();
}

void EventLoop::WaitUntilEnded()
{
    {
        std::unique_lock<std::mutex> lock(fStateMutex);
        if (!fStarted) {
            fEnded = true;
            std::lock_guard<std::mutex> queueGuard(fQueueMutex);
            fClosed = true;
            return;
        }
        fStateChanged.wait(lock, [this] { return fEnded; });
    }
    std::lock_guard<std::mutex> guard(fJoinMutex);
    if (fOwnThread.joinable())
        fOwnThread.join();
}

bool EventLoop::HasStarted() const
{
    std::lock_guard<std::mutex> guard(fStateMutex);
    return fStarted;
}

bool EventLoop::HasEnded() const
{
    std::lock_guard<std::mutex> guard(fStateMutex);
    return fEnded;
}

status_t EventLoop::Watch(int fd, short events, FdCallback callback)
{
    if (fd < 0 || fd == fWake.Fd() || !callback)
        return B_BAD_VALUE;
    epoll_event event {};
    event.events = uint32(events);
    event.data.fd = fd;
    bool known = fWatches.count(fd) > 0;
    if (epoll_ctl(fEpollFd, known ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, fd, &event) != 0) {
        // The number may have been closed and reused without an Unwatch.
        if (!known || epoll_ctl(fEpollFd, EPOLL_CTL_ADD, fd, &event) != 0)
            return B_BAD_VALUE;
    }
    fWatches[fd] = std::make_shared<FdWatch>(FdWatch { fd, events, std::move(callback) });
    return B_OK;
}

void EventLoop::Unwatch(int fd)
{
    if (fWatches.erase(fd) > 0)
        epoll_ctl(fEpollFd, EPOLL_CTL_DEL, fd, nullptr);
}

int EventLoop::Wait(bigtime_t deadline)
{
    int count = int(fEvents.size());
    if (deadline == B_INFINITE_TIMEOUT)
        return epoll_wait(fEpollFd, fEvents.data(), count, -1);
    bigtime_t left = deadline - system_time();
    if (left < 0)
        left = 0;
    if (fHavePwait2) {
        timespec timeout { time_t(left / 1000000), long(left % 1000000) * 1000 };
        int ready = epoll_pwait2(fEpollFd, fEvents.data(), count, &timeout, nullptr);
        if (ready >= 0 || errno != ENOSYS)
            return ready;
        fHavePwait2 = false;  // kernels before 5.11
    }
    // Rounded up: waking before the deadline would only wait again.
    return epoll_wait(fEpollFd, fEvents.data(), count, int((left + 999) / 1000));
}

void EventLoop::WaitAndServe(bigtime_t deadline, const Dispatch& dispatch)
{
    int holds = ReleaseAll();
    int ready = Wait(deadline);
    Reacquire(holds);
    if (ready <= 0)
        return;
    EventLoop* outer = tServingLoop;
    tServingLoop = this;
    fServingDispatch = &dispatch;
    ServeReady(ready, dispatch);
    fServingDispatch = nullptr;
    tServingLoop = outer;
}

void EventLoop::DispatchOnThisThread(BMessage* message, BHandler* handler)
{
    if (tServingLoop != nullptr && tServingLoop->fServingDispatch != nullptr)
        (*tServingLoop->fServingDispatch)(message, handler);
}

bool EventLoop::QuitRequestedOnThisThread()
{
    return tServingLoop == nullptr || tServingLoop->QuitRequested();
}

void EventLoop::ServeReady(int ready, const Dispatch& dispatch)
{
    // Callbacks may change the watch set; work on what this wait reported.
    auto& fired = fFired;
    fired.clear();
    bool queueReady = false;
    for (int i = 0; i < ready; i++) {
        int fd = fEvents[size_t(i)].data.fd;
        if (fd == fWake.Fd()) {
            queueReady = true;
            continue;
        }
        auto found = fWatches.find(fd);
        if (found != fWatches.end())
            fired.emplace_back(found->second, short(fEvents[size_t(i)].events));
    }
    for (auto& [watch, revents] : fired) {
        if (QuitRequested())
            break;
        auto current = fWatches.find(watch->fd);
        if (current != fWatches.end() && current->second == watch)
            watch->callback(revents);
    }
    fired.clear();
    if (queueReady && !QuitRequested())
        DrainQueue(dispatch);
}

void EventLoop::DrainQueue(const Dispatch& dispatch)
{
    fWake.Drain();
    // At most one queue's worth per round, so a busy poster cannot starve
    // the descriptors; whatever is left wakes the next round.
    for (int32 served = 0; served < fCapacity; served++) {
        if (QuitRequested())
            return;
        Entry entry;
        bool burstEnded = false;
        if (!TakeNext(&entry, &burstEnded)) {
            // Everything of the burst has been dispatched and freed by now;
            // without this the heap would keep its high-water mark.
            if (burstEnded || fLongDispatch)
                TrimHeap(burstEnded);
            return;
        }
        const bigtime_t started = system_time();
        dispatch(entry.message.get(), entry.handler);
        // A long handler (a rebuild of many rows, say) is a burst of its
        // own: what it freed, in this thread's arena or another's, goes
        // back once the queue is empty, at most once a second.
        if (system_time() - started >= kLongDispatch)
            fLongDispatch = true;
    }
    Wake();
}

void EventLoop::TrimHeap(bool afterBurst)
{
    const bigtime_t now = system_time();
    if (!afterBurst && now - fLastTrim < kTrimInterval)
        return;
    fLastTrim = now;
    fLongDispatch = false;
    malloc_trim(0);
}

bool EventLoop::TakeNext(Entry* entry, bool* burstEnded)
{
    std::lock_guard<std::mutex> guard(fQueueMutex);
    if (fQueue.empty()) {
        *burstEnded = fBurst;
        fBurst = false;
        return false;
    }
    *entry = std::move(fQueue.front());
    fQueue.pop_front();
    fQueuedBytes -= entry->bytes;
    return true;
}

void EventLoop::Lock()
{
    fLock.lock();
    fLockOwner.store(CurrentThreadId(), std::memory_order_relaxed);
    fLockCount++;
}

void EventLoop::Unlock()
{
    if (!IsLockedByCaller())
        return;
    if (--fLockCount == 0)
        fLockOwner.store(0, std::memory_order_relaxed);
    fLock.unlock();
}

bool EventLoop::IsLockedByCaller() const
{
    return fLockOwner.load(std::memory_order_relaxed) == CurrentThreadId();
}

int EventLoop::ReleaseAll()
{
    int holds = 0;
    while (IsLockedByCaller()) {
        Unlock();
        holds++;
    }
    return holds;
}

void EventLoop::Reacquire(int holds)
{
    for (int i = 0; i < holds; i++)
        Lock();
}

}  // namespace kit
