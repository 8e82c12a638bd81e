// The looper engine. The queue is woken through an eventfd so that the loop
// can wait on it and on sockets in the same ppoll call: one wake-up per
// event, whatever its source.
#include "internal/EventLoop.h"

#include "internal/ThreadId.h"

#include <Message.h>

#include <cerrno>
#include <ctime>
#include <unistd.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>

namespace kit {

namespace {
// The loop whose round the calling thread is serving, if any.
thread_local EventLoop* tServingLoop = nullptr;
}

thread_id CurrentThreadId()
{
    thread_local const thread_id id = thread_id(syscall(SYS_gettid));
    return id;
}

EventLoop::EventLoop(int32 capacity)
    : fCapacity(capacity > 0 ? capacity : 1)
{
    fWakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

EventLoop::~EventLoop()
{
    if (fOwnThread.joinable()) {
        if (fOwnThread.get_id() == std::this_thread::get_id())
            fOwnThread.detach();
        else
            fOwnThread.join();
    }
    if (fWakeFd >= 0)
        close(fWakeFd);
}

status_t EventLoop::Post(std::unique_ptr<BMessage> message, BHandler* handler)
{
    {
        std::lock_guard<std::mutex> guard(fQueueMutex);
        if (fClosed)
            return B_BAD_PORT_ID;
        if (int32(fQueue.size()) >= fCapacity)
            return B_WOULD_BLOCK;
        fQueue.push_back(Entry { std::move(message), handler });
    }
    Wake();
    return B_OK;
}

void EventLoop::Wake()
{
    uint64 one = 1;
    // EAGAIN only when the counter is saturated, which still wakes the loop.
    [[maybe_unused]] ssize_t written = write(fWakeFd, &one, sizeof one);
}

status_t EventLoop::StartThread(std::function<void()> body)
{
    {
        std::lock_guard<std::mutex> guard(fStateMutex);
        if (fStarted || fWakeFd < 0)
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
    }
    dropped.clear();
    fWatches.clear();
    fPollWatches.clear();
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
    if (fd < 0 || !callback)
        return B_BAD_VALUE;
    fWatches[fd] = std::make_shared<FdWatch>(FdWatch { fd, events, std::move(callback) });
    fPollSetDirty = true;
    return B_OK;
}

void EventLoop::Unwatch(int fd)
{
    if (fWatches.erase(fd) > 0)
        fPollSetDirty = true;
}

void EventLoop::RebuildPollSet()
{
    fPollSet.clear();
    fPollWatches.clear();
    fPollSet.push_back(pollfd { fWakeFd, POLLIN, 0 });
    fPollWatches.push_back(nullptr);
    for (const auto& [fd, watch] : fWatches) {
        fPollSet.push_back(pollfd { fd, watch->events, 0 });
        fPollWatches.push_back(watch);
    }
    fPollSetDirty = false;
}

namespace {

// ppoll's timeout for an absolute deadline; nullptr waits forever.
timespec* TimeoutFor(bigtime_t deadline, timespec* storage)
{
    if (deadline == B_INFINITE_TIMEOUT)
        return nullptr;
    bigtime_t left = deadline - system_time();
    if (left < 0)
        left = 0;
    storage->tv_sec = time_t(left / 1000000);
    storage->tv_nsec = long(left % 1000000) * 1000;
    return storage;
}

}  // namespace

void EventLoop::WaitAndServe(bigtime_t deadline, const Dispatch& dispatch)
{
    if (fPollSetDirty)
        RebuildPollSet();
    for (auto& entry : fPollSet)
        entry.revents = 0;
    timespec storage {};
    timespec* timeout = TimeoutFor(deadline, &storage);

    int holds = ReleaseAll();
    int ready = ppoll(fPollSet.data(), nfds_t(fPollSet.size()), timeout, nullptr);
    Reacquire(holds);
    if (ready <= 0)
        return;
    EventLoop* outer = tServingLoop;
    tServingLoop = this;
    fServingDispatch = &dispatch;
    ServeReady(dispatch);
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

void EventLoop::ServeReady(const Dispatch& dispatch)
{
    // Callbacks may change the watch set; work on what this poll reported.
    auto& fired = fFired;
    fired.clear();
    bool queueReady = false;
    for (size_t i = 0; i < fPollSet.size(); i++) {
        if (fPollSet[i].revents == 0)
            continue;
        if (i == 0)
            queueReady = true;
        else
            fired.emplace_back(fPollWatches[i], fPollSet[i].revents);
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
    uint64 count = 0;
    [[maybe_unused]] ssize_t got = read(fWakeFd, &count, sizeof count);
    // At most one queue's worth per round, so a busy poster cannot starve
    // the descriptors; whatever is left wakes the next round.
    for (int32 served = 0; served < fCapacity; served++) {
        if (QuitRequested())
            return;
        Entry entry;
        {
            std::lock_guard<std::mutex> guard(fQueueMutex);
            if (fQueue.empty())
                return;
            entry = std::move(fQueue.front());
            fQueue.pop_front();
        }
        dispatch(entry.message.get(), entry.handler);
    }
    Wake();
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
