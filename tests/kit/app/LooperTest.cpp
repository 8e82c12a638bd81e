// BLooper: its thread, its bounded queue, its lock and its extension points.
#include "TestSupport.h"

#include <Looper.h>
#include <Message.h>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Drives real looper threads and checks what they did from the test thread. RecordingLooper logs
// each message it handles, and its Gate can hold the looper inside a dispatch, so that the queue
// and the lock can be examined in a known state. CountingHandler and TimedLooper cover handler
// routing, watched descriptors and deadlines. Shared data is atomic, guarded by a mutex or the
// looper's lock, or read once the loop has ended.
constexpr uint32 kBlock = FourCC("blck");

// A gate the looper thread waits at until the test opens it.
class Gate {
public:
    // Announces the arrival before sleeping; the wait releases the mutex, so Open can get in. The
    // gate does not close again, so a later Wait passes straight through.
    void Wait()
    {
        std::unique_lock<std::mutex> lock(fMutex);
        fWaiting = true;
        fChanged.notify_all();
        fChanged.wait(lock, [this] { return fOpen; });
    }
    // The flag stays set, so this also returns when the looper reached the gate first.
    void WaitUntilSomeoneWaits()
    {
        std::unique_lock<std::mutex> lock(fMutex);
        fChanged.wait(lock, [this] { return fWaiting; });
    }
    void Open()
    {
        std::lock_guard<std::mutex> lock(fMutex);
        fOpen = true;
        fChanged.notify_all();
    }

private:
    std::mutex fMutex;
    // Serves both kinds of waiter, hence notify_all: waking one thread could pick the one whose
    // condition has not changed.
    std::condition_variable fChanged;
    bool fOpen = false;
    bool fWaiting = false;
};

// Records what it receives and on which thread; blocks on kBlock.
class RecordingLooper : public BLooper {
public:
    explicit RecordingLooper(int32 capacity = B_LOOPER_PORT_DEFAULT_CAPACITY)
        : BLooper("recording", capacity)
    {
    }

    // Waits at the gate before taking the mutex, so Count can still be called while the looper is
    // held. A blocked message is therefore recorded after the gate opens. One failed thread, lock
    // or message check leaves onLooperThread false for good.
    void MessageReceived(BMessage* message) override
    {
        if (message->what == kBlock)
            gate.Wait();
        std::lock_guard<std::mutex> lock(mutex);
        received.push_back(message->what);
        onLooperThread = onLooperThread && IsRunningOnLooperThread() && IsLocked()
            && CurrentMessage() == message;
    }

    size_t Count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return received.size();
    }

    bool QuitRequested() override { return allowQuit; }
    void LoopEnded() override { ended = true; }

    Gate gate;
    std::mutex mutex;
    std::vector<uint32> received;
    bool onLooperThread = true;
    std::atomic<bool> allowQuit { true };
    std::atomic<bool> ended { false };
};

}  // namespace

TEST(Looper, PostedMessagesArriveInOrderOnTheLooperThread)
{
    testsupport::Watchdog watchdog(10s, "posted messages");
    RecordingLooper looper;
    thread_id thread = looper.Run();
    ASSERT_GT(thread, 0);
    EXPECT_EQ(looper.Thread(), thread);
    EXPECT_FALSE(looper.IsRunningOnLooperThread());
    for (uint32 what = 1; what <= 150; what++)
        ASSERT_EQ(looper.PostMessage(what), B_OK);
    // Waits for the whole count before quitting, so the result does not depend on what Quit does
    // with queued messages.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return looper.Count() == 150; }, 5s));
    looper.Quit();
    for (uint32 what = 1; what <= 150; what++)
        ASSERT_EQ(looper.received[what - 1], what);
    EXPECT_TRUE(looper.onLooperThread);
}

TEST(Looper, FullQueueRefusesAtOnceAndLosesNothingItAccepted)
{
    testsupport::Watchdog watchdog(10s, "full queue");
    RecordingLooper looper(4);
    EXPECT_EQ(looper.QueueCapacity(), 4);
    looper.Run();
    ASSERT_EQ(looper.PostMessage(kBlock), B_OK);
    looper.gate.WaitUntilSomeoneWaits();  // the queue is empty again
    // The blocking message is out of the queue and in dispatch, so exactly four more fit. Three
    // extra ones are refused, and opening the gate brings the count to 1 + 4 = 5.
    for (uint32 what = 1; what <= 4; what++)
        ASSERT_EQ(looper.PostMessage(what), B_OK);
    for (int extra = 0; extra < 3; extra++)
        EXPECT_EQ(looper.PostMessage(FourCC("drop")), B_WOULD_BLOCK);
    looper.gate.Open();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return looper.Count() == 5; }, 5s));
    // Room again once the queue drains.
    EXPECT_EQ(looper.PostMessage(5), B_OK);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return looper.Count() == 6; }, 5s));
    looper.Quit();
    EXPECT_EQ(looper.received, (std::vector<uint32> { kBlock, 1, 2, 3, 4, 5 }));
}

TEST(Looper, LockWaitsForTheMessageBeingDispatched)
{
    testsupport::Watchdog watchdog(10s, "looper lock");
    RecordingLooper looper;
    looper.Run();
    looper.PostMessage(kBlock);
    looper.gate.WaitUntilSomeoneWaits();
    std::atomic<bool> locked { false };
    std::thread locker([&] {
        looper.Lock();
        locked = true;
        EXPECT_TRUE(looper.IsLocked());
        looper.Unlock();
    });
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(locked.load()) << "locked while a message was being dispatched";
    // The looper thread holds the lock at this moment, so IsLocked answers for the calling thread
    // and not for the looper as a whole.
    EXPECT_FALSE(looper.IsLocked());
    looper.gate.Open();
    locker.join();
    EXPECT_TRUE(locked.load());
    looper.Quit();
}

TEST(Looper, QuitFromAnotherThreadEndsTheLoopFirst)
{
    testsupport::Watchdog watchdog(10s, "quit");
    for (bool holdLock : { false, true }) {
        // The looper is on the stack and is used after Quit, so Quit must end the thread without
        // deleting the object.
        RecordingLooper looper;
        looper.Run();
        looper.PostMessage(FourCC("last"));
        ASSERT_TRUE(testsupport::WaitUntil([&] { return looper.Count() == 1; }, 5s));
        if (holdLock)
            looper.Lock();  // quitting with the lock held must not deadlock
        looper.Quit();
        if (holdLock) {
            // Quit must hand the lock back to a caller that held it, or the Unlock below would be
            // unbalanced.
            EXPECT_TRUE(looper.IsLocked());
            looper.Unlock();
        }
        EXPECT_TRUE(looper.ended.load());
        EXPECT_EQ(looper.PostMessage(FourCC("late")), B_BAD_PORT_ID);
    }
}

TEST(Looper, QuitRequestedMessageAsksFirst)
{
    testsupport::Watchdog watchdog(10s, "quit requested");
    RecordingLooper looper;
    looper.allowQuit = false;
    looper.Run();
    looper.PostMessage(B_QUIT_REQUESTED);
    looper.PostMessage(FourCC("next"));
    // Messages are handled in order, so once "next" is counted the refused quit request before it
    // has been dealt with.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return looper.Count() == 1; }, 5s));
    EXPECT_FALSE(looper.ended.load());
    looper.allowQuit = true;
    looper.PostMessage(B_QUIT_REQUESTED);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return looper.ended.load(); }, 5s));
    // Neither quit request appears here: they go to QuitRequested and not to MessageReceived.
    EXPECT_EQ(looper.received, (std::vector<uint32> { FourCC("next") }));
    // The loop has already ended by itself, and Quit must still return.
    looper.Quit();
}

namespace {

class CountingHandler : public BHandler {
public:
    void MessageReceived(BMessage*) override { count++; }
    std::atomic<int> count { 0 };
};

}  // namespace

TEST(Looper, MessagesGoToTheChosenOrPreferredHandler)
{
    testsupport::Watchdog watchdog(10s, "handlers");
    RecordingLooper looper;
    CountingHandler handler;
    CountingHandler stranger;
    looper.AddHandler(&handler);
    EXPECT_EQ(handler.Looper(), &looper);
    EXPECT_EQ(looper.PreferredHandler(), &looper);
    looper.Run();
    BMessage message(FourCC("hndl"));
    EXPECT_EQ(looper.PostMessage(&message, &handler), B_OK);
    // The stranger was not added to this looper, so naming it as the target is refused when
    // posting.
    EXPECT_EQ(looper.PostMessage(&message, &stranger), B_BAD_HANDLER);
    // The loop is running now, so the preferred handler is changed under the looper's lock.
    looper.Lock();
    looper.SetPreferredHandler(&handler);
    looper.Unlock();
    EXPECT_EQ(looper.PostMessage(&message), B_OK);
    // One message named the handler and one reached it as the preferred handler, which makes two
    // and leaves none for the looper itself.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return handler.count == 2; }, 5s));
    looper.Quit();
    EXPECT_EQ(looper.Count(), 0u);
    EXPECT_EQ(stranger.count, 0);
    // The handler is declared after the looper and so destroyed before it; removing it first
    // leaves the looper no pointer to a dead object.
    looper.RemoveHandler(&handler);
    EXPECT_EQ(handler.Looper(), nullptr);
}

namespace {

// Uses the extension points: a pipe it watches and a repeating deadline.
class TimedLooper : public BLooper {
public:
    TimedLooper() { pipeOk = pipe(fds) == 0; }
    ~TimedLooper() override
    {
        close(fds[0]);
        close(fds[1]);
    }

    void LoopStarting() override
    {
        startedOnLooper = IsRunningOnLooperThread();
        // Times are in microseconds, so the first deadline is 5 ms away.
        next = system_time() + 5000;
        // Takes one byte per call, so "au" needs two calls, the second for the byte still in the
        // pipe. The 'u' ends the watch from inside its own callback, which WatchFd has to allow.
        WatchFd(fds[0], POLLIN, [this](short revents) {
            char byte = 0;
            if ((revents & POLLIN) != 0 && read(fds[0], &byte, 1) == 1)
                bytes += byte;
            if (byte == 'u')
                UnwatchFd(fds[0]);
        });
    }
    // After five expiries it reports no deadline, which lets the loop sleep until something else
    // wakes it.
    bigtime_t NextDeadline() const override { return expired < 5 ? next : B_INFINITE_TIMEOUT; }
    void TimerExpired(bigtime_t now) override
    {
        // A call before the deadline is not counted, so a timer that fires early cannot help the
        // test reach five.
        if (now >= next && IsRunningOnLooperThread())
            expired++;
        // Counts from now and not from the old deadline, so a late wake-up does not cause a burst
        // of catch-up calls.
        next = now + 5000;
    }

    int fds[2] = { -1, -1 };
    bool pipeOk = false;
    bool startedOnLooper = false;
    bigtime_t next = 0;
    std::atomic<int> expired { 0 };
    std::string bytes;
};

}  // namespace

TEST(Looper, WatchedDescriptorsAndDeadlinesWakeTheLoop)
{
    testsupport::Watchdog watchdog(10s, "descriptors and deadlines");
    TimedLooper looper;
    ASSERT_TRUE(looper.pipeOk);
    looper.Run();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return looper.expired == 5; }, 5s));
    ASSERT_EQ(write(looper.fds[1], "au", 2), 2);
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] {
            // The looper thread appends to a plain string, so it is read under the looper's lock
            // until the loop has ended.
            looper.Lock();
            bool done = looper.bytes == "au";
            looper.Unlock();
            return done;
        },
        5s));
    // Unwatched: later bytes stay in the pipe.
    ASSERT_EQ(write(looper.fds[1], "x", 1), 1);
    // Gives a callback that is wrongly still active time to read the "x" before the loop is
    // stopped.
    std::this_thread::sleep_for(30ms);
    looper.Quit();
    EXPECT_EQ(looper.bytes, "au");
    EXPECT_TRUE(looper.startedOnLooper);
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(looper.expired, 5) << "no deadline once NextDeadline says so";
}
