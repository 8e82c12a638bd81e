// Requests between two processes: replies, one-way sends and the ways a
// request can fail.
#include "PeerFixture.h"

#include <Message.h>
#include <Messenger.h>

#include <csignal>

using namespace std::chrono_literals;

namespace {

BMessage EntryTitleRequest(int32 index)
{
    BMessage request(B_GET_PROPERTY);
    request.AddSpecifier("Entry", index);
    request.AddSpecifier("Playlist");
    return request;
}

}  // namespace

using RoundTrip = PeerFixture;

TEST_F(RoundTrip, ReplyCarriesTheIndexFromTheSpecifier)
{
    testsupport::Watchdog watchdog(20s, "entry title round trips");
    for (int32 index : { 0, 7, -2, 9999 }) {
        BMessage request = EntryTitleRequest(index);
        BMessage reply;
        ASSERT_EQ(BMessenger(kPeerSignature).SendMessage(&request, &reply), B_OK);
        const char* title = nullptr;
        ASSERT_EQ(reply.FindString("title", &title), B_OK) << index;
        EXPECT_EQ(std::string(title), "Entry " + std::to_string(index) + " of Playlist");
        EXPECT_EQ(reply.what, B_REPLY);
        EXPECT_TRUE(reply.IsReply());
    }
}
