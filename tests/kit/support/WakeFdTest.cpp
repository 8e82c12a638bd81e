#include <WakeFd.h>

#include <gtest/gtest.h>

#include <thread>

#include <poll.h>

namespace {

bool Readable(const kit::WakeFd& wake, int timeoutMs)
{
    pollfd fd { wake.Fd(), POLLIN, 0 };
    return poll(&fd, 1, timeoutMs) == 1 && (fd.revents & POLLIN) != 0;
}

}  // namespace

TEST(WakeFd, AWakeFromAnotherThreadEndsAPollAndDrainingQuietsIt)
{
    kit::WakeFd wake;
    ASSERT_TRUE(wake.Valid());
    EXPECT_FALSE(Readable(wake, 0));
    std::thread waker([&] { wake.Wake(); });
    EXPECT_TRUE(Readable(wake, 10000));
    waker.join();
    // Wake-ups before a drain merge: one drain leaves nothing behind.
    wake.Wake();
    wake.Wake();
    wake.Drain();
    EXPECT_FALSE(Readable(wake, 0));
    wake.Drain();  // with nothing pending it does not block
    EXPECT_FALSE(Readable(wake, 0));
}
