// A looper's queue is bounded by what its messages hold in memory as well
// as by their count, so a burst of frames that decode large cannot take
// more than a fixed amount. Nothing runs these loopers: what is posted stays.
#include <Looper.h>
#include <Message.h>

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr size_t kMiB = size_t(1) << 20;

BMessage Holding(size_t bytes)
{
    BMessage message(FourCC("load"));
    message.AddString("s", std::string(bytes, 'x'));
    return message;
}

}  // namespace

TEST(MessageQueue, RefusesWhatWouldPassItsMemoryBound)
{
    BLooper looper("memory bound", 200);
    BMessage fiveMiB = Holding(5 * kMiB);
    BMessage small(FourCC("smal"));
    for (int i = 0; i < 6; i++)
        ASSERT_EQ(looper.PostMessage(&fiveMiB), B_OK) << i;
    EXPECT_EQ(looper.PostMessage(&fiveMiB), B_WOULD_BLOCK) << "35 MiB queued";
    EXPECT_EQ(looper.PostMessage(&small), B_OK) << "a small one still fits";
}

TEST(MessageQueue, TakesALoneMessageWhateverItHolds)
{
    BLooper looper("lone message", 200);
    BMessage large = Holding(40 * kMiB);
    BMessage small(FourCC("smal"));
    EXPECT_EQ(looper.PostMessage(&large), B_OK);
    EXPECT_EQ(looper.PostMessage(&small), B_WOULD_BLOCK) << "the queue is past its bound";
}

TEST(MessageQueue, StillBoundedByCount)
{
    BLooper looper("count bound", 3);
    BMessage small(FourCC("smal"));
    for (int i = 0; i < 3; i++)
        ASSERT_EQ(looper.PostMessage(&small), B_OK) << i;
    EXPECT_EQ(looper.PostMessage(&small), B_WOULD_BLOCK);
}
