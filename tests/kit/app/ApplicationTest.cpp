// BApplication in this process: the order of its hooks, the loopers it
// ends with it, and how it answers requests made from another thread.
#include "TestSupport.h"

#include <Application.h>
#include <Looper.h>
#include <Message.h>
#include <Messenger.h>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr const char* kSignature = "application/x-vnd.quorvant-test-inprocess";
constexpr uint32 kHandOver = FourCC("hand");
constexpr uint32 kHandOverToFull = FourCC("hfll");
constexpr uint32 kTwice = FourCC("twce");

// Ends its loop as soon as it has started another looper, to show that Run
// still ends that one.
class EndedLooper : public BLooper {
public:
    void LoopEnded() override { ended = true; }
    void MessageReceived(BMessage* message) override
    {
        // A posted copy never carries the sender's reply path.
        replyStatus = message->SendReply(B_REPLY);
        waiting = message->IsSourceWaiting();
        handled = true;
    }
    // Written on this looper's thread and read from the test's. The last two start at the opposite
    // of what the test expects, so a handler that never ran cannot look like a success.
    std::atomic<bool> ended { false };
    std::atomic<bool> handled { false };
    std::atomic<bool> waiting { true };
    std::atomic<status_t> replyStatus { B_OK };
};

class HookApp : public BApplication {
public:
    explicit HookApp(status_t* status) : BApplication(kSignature, status)
    {
        PostMessage(FourCC("frst"));
        full.PostMessage(FourCC("fill"));
    }

    void ReadyToRun() override
    {
        Record(B_READY_TO_RUN);
        readyThread = Thread();
        BMessage reply;
        // A synchronous request to the application's own signature, made on the thread that would
        // have to answer it. Waiting for the reply would block forever, so the call has to return
        // with an error.
        selfSend = BMessenger(kSignature).SendMessage(FourCC("self"), &reply);
        other = new EndedLooper;
        other->Run();
        // The quit request lands behind the message posted in the constructor, which is therefore
        // still delivered before the loop ends.
        if (quitWhenReady)
            PostMessage(B_QUIT_REQUESTED);
    }

    void MessageReceived(BMessage* message) override
    {
        Record(message->what);
        if (message->what == kHandOver) {
            other->PostMessage(message);
            return;  // the original is deleted unanswered: B_NO_REPLY
        }
        if (message->what == kHandOverToFull) {
            full.PostMessage(message);  // refused: B_MESSAGE_REFUSED
            return;
        }
        if (message->what == kTwice) {
            firstReply = message->SendReply(B_REPLY);
            secondReply = message->SendReply(B_REPLY);
            return;
        }
        BApplication::MessageReceived(message);
    }

    void Record(uint32 what)
    {
        std::lock_guard<std::mutex> lock(mutex);
        order.push_back(what);
    }

    std::mutex mutex;
    std::vector<uint32> order;
    // Never run, its one place taken: every post to it is refused.
    BLooper full { "full", 1 };
    thread_id readyThread = 0;
    status_t selfSend = B_OK;
    status_t firstReply = B_ERROR;
    status_t secondReply = B_OK;
    EndedLooper* other = nullptr;
    bool quitWhenReady = true;
};

// Makes an App in a runtime directory of its own, runs it to its end under
// a watchdog, then hands it to check.
template <typename App, typename Check>
void RunToTheEnd(const char* what, Check check)
{
    testsupport::Watchdog watchdog(20s, what);
    testsupport::ScopedRuntimeDir runtime;
    status_t status = B_ERROR;
    App app(&status);
    ASSERT_EQ(status, B_OK);
    ASSERT_EQ(be_app, &app);
    app.Run();
    check(app);
}

// Runs a HookApp's loop on a thread of its own under a watchdog, hands the
// running app to whileRunning, quits it, then hands it to afterEnd.
template <typename WhileRunning, typename AfterEnd>
void WithHookAppRunning(const char* what, WhileRunning whileRunning, AfterEnd afterEnd)
{
    testsupport::Watchdog watchdog(10s, what);
    testsupport::ScopedRuntimeDir runtime;
    status_t status = B_ERROR;
    HookApp app(&status);
    ASSERT_EQ(status, B_OK);
    app.quitWhenReady = false;
    std::thread loop([&app] { app.Run(); });
    // Until its loop runs elsewhere, the making thread counts as the app's.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return app.Thread() > 0; }, 5s));
    whileRunning(app);
    app.Quit();
    loop.join();
    afterEnd(app);
    delete app.other;
}

std::string FourCCText(uint32 code)
{
    return { char(code >> 24), char(code >> 16), char(code >> 8), char(code) };
}

}  // namespace

TEST(Application, ReadyToRunComesFirstAndRunEndsTheOtherLoopers)
{
    RunToTheEnd<HookApp>("application run", [](HookApp& app) {
        EXPECT_EQ(app.order, (std::vector<uint32> { B_READY_TO_RUN, FourCC("frst") }));
        EXPECT_EQ(app.readyThread, app.Thread());
        EXPECT_EQ(app.selfSend, B_MESSAGE_TO_SELF) << "a request to one's own thread must not wait";
        EXPECT_TRUE(app.other->ended.load()) << "Run returned with another looper still running";
        delete app.other;
    });
}

TEST(Application, OnlyTheReceivedMessageCanAnswerAndOnlyOnce)
{
    WithHookAppRunning(
        "replies in process",
        [](HookApp& app) {
            // What the sender hears: handed over (the original deleted
            // unanswered), refused by the queue it was handed to, or
            // answered (twice, of which the second is refused).
            const struct {
                uint32 what;
                uint32 reply;
            } cases[] = {
                { kHandOver, B_NO_REPLY },
                { kHandOverToFull, B_MESSAGE_REFUSED },
                { kTwice, B_REPLY },
            };
            for (const auto& c : cases) {
                BMessage reply;
                ASSERT_EQ(BMessenger(kSignature).SendMessage(c.what, &reply), B_OK);
                EXPECT_EQ(reply.what, c.reply) << FourCCText(c.what);
            }
            ASSERT_TRUE(testsupport::WaitUntil([&] { return app.other->handled.load(); }, 5s));
            EXPECT_EQ(app.other->replyStatus.load(), B_BAD_REPLY);
            EXPECT_FALSE(app.other->waiting.load());
        },
        [](HookApp& app) {
            EXPECT_EQ(app.firstReply, B_OK);
            EXPECT_EQ(app.secondReply, B_DUPLICATE_REPLY);
            EXPECT_FALSE(BMessenger(kSignature).IsValid()) << "still reachable after Run returned";
        });
}

// A sender that asks to hear only once its message was handled waits for
// the looper it was handed on to: that looper's copy holds the reply path
// (here it answers itself), and a refused hand-over is still a refusal.
TEST(Application, ASenderAskingToHearWhenHandledWaitsForTheLooperHandedTo)
{
    WithHookAppRunning(
        "reply when handled",
        [](HookApp& app) {
            const struct {
                uint32 what;
                uint32 reply;
            } cases[] = {
                { kHandOver, B_REPLY },
                { kHandOverToFull, B_MESSAGE_REFUSED },
            };
            for (const auto& c : cases) {
                BMessage request(c.what);
                request.AddBool(B_REPLY_WHEN_HANDLED, true);
                BMessage reply;
                ASSERT_EQ(BMessenger(kSignature).SendMessage(&request, &reply), B_OK);
                EXPECT_EQ(reply.what, c.reply) << FourCCText(c.what);
            }
            EXPECT_TRUE(app.other->handled.load())
                << "answered before the looper handed to had run";
            EXPECT_EQ(app.other->replyStatus.load(), B_OK);
        },
        [](HookApp&) {});
}

namespace {

// Owns a looper of its own and deletes it when its loop ends, as a window
// with a helper looper would.
class OwningLooper : public BLooper {
public:
    BLooper* child = nullptr;
    std::atomic<bool> childGone { false };

protected:
    void LoopEnded() override
    {
        // This happens while the application's Run is ending its loopers, so the child can
        // disappear from among them midway, and Run must not touch it afterwards.
        delete child;
        child = nullptr;
        childGone = true;
    }
};

class OwnerApp : public BApplication {
public:
    explicit OwnerApp(status_t* status) : BApplication(kSignature, status) {}

    void ReadyToRun() override
    {
        owner = new OwningLooper;
        owner->Run();
        // The child is set after the owner's loop has started but before the quit request is
        // posted, so LoopEnded finds it when Run winds down.
        owner->child = new BLooper("child");
        owner->child->Run();
        PostMessage(B_QUIT_REQUESTED);
    }

    OwningLooper* owner = nullptr;
};

}  // namespace

TEST(Application, RunEndsALooperThatDeletesAnotherOnItsWayOut)
{
    RunToTheEnd<OwnerApp>("application run with an owning looper", [](OwnerApp& app) {
        ASSERT_NE(app.owner, nullptr);
        EXPECT_TRUE(app.owner->childGone.load());
        delete app.owner;
    });
}
