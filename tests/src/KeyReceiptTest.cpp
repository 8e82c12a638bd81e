// A key's receipt tells the truth: `quorvant-remote send` exits 0 only when
// the window's queue took the key, and says it was refused otherwise, here
// under a flood of one-way keys that keeps that queue full.
#include "FrontEndSession.h"

#include <FrontEndDefs.h>
#include <Message.h>
#include <Messenger.h>
#include <QuorvantProtocol.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace frontendtest;
using namespace quorvant;
using namespace std::chrono_literals;

namespace {

bool AllBlack(const Snapshot& shot)
{
    return shot.All(BRect(0, 0, float(shot.Width() - 1), float(shot.Height() - 1)),
        frontend::kBlack);
}

size_t CountLines(const std::string& text)
{
    return size_t(std::count(text.begin(), text.end(), '\n'));
}

TEST(KeyReceipt, CancelIsReportedTakenOnlyWhenTheWindowHides)
{
    // Every Up at the top level rebuilds the playlist, a few milliseconds
    // each: far slower than keys arrive.
    FrontEndSession session({ "count 400\ngenerate 400 Song\ncurrent Now\n" });
    session.Keys({ kKeyOk });
    ASSERT_FALSE(AllBlack(session.Shot()));

    std::atomic<bool> stop { false };
    std::atomic<int> sent { 0 };
    std::thread flood([&] {
        const BMessenger frontEnd(kFrontEndSignature);
        while (!stop) {
            BMessage up(kKeyUp);
            if (frontEnd.SendMessage(&up, static_cast<BHandler*>(nullptr), 100000) == B_OK)
                sent++;
        }
    });
    ASSERT_TRUE(testsupport::WaitUntil([&] { return sent >= 1000; }, Patient(10000ms)));
    const RemoteSend cancel = session.SendWithRemote("cancel");
    stop = true;
    flood.join();

    // Long enough for the window to work through a full queue of Ups.
    bool hidden = false;
    session.WaitForShot(AllBlack, &hidden, 4000ms);
    if (cancel.exitCode == 0) {
        EXPECT_TRUE(hidden) << "Cancel was reported taken, yet the window stayed up";
    } else {
        EXPECT_EQ(cancel.exitCode, 1);
        EXPECT_FALSE(hidden) << "Cancel was reported refused, yet the window hid";
        EXPECT_EQ(CountLines(cancel.err), 1u) << cancel.err;
        EXPECT_NE(cancel.err.find("queue is full"), std::string::npos) << cancel.err;
        // Once the flood has drained, the same key is taken and acted on.
        const RemoteSend again = session.SendWithRemote("cancel");
        EXPECT_EQ(again.exitCode, 0) << again.err;
        session.WaitForShot(AllBlack, &hidden);
        EXPECT_TRUE(hidden);
    }
}

}  // namespace
