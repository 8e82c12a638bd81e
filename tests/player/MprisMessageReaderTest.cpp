// Copying sd-bus messages into values within a budget. The messages are
// built on a peer-to-peer connection over a socketpair, so no bus daemon
// is needed.
#include "MprisMessageReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <sys/socket.h>
#include <unistd.h>

using player::MprisBudget;
using player::MprisValue;
using player::ReadMprisArguments;

namespace {

// The fixture owns one message at a time. Signal() overwrites fMessage without releasing the old
// one, so a test that builds several must unref it and set it to null before each further call, as
// the looping tests do.
class MprisMessageReader : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fPair), 0);
        ASSERT_GE(sd_bus_new(&fBus), 0);
        ASSERT_GE(sd_bus_set_fd(fBus, fPair[0], fPair[0]), 0);
        ASSERT_GE(sd_bus_start(fBus), 0);
    }
    void TearDown() override
    {
        // The bus owns fPair[0] since sd_bus_set_fd() and closes it with the connection, so only
        // the other end is closed here. Unref of a null message or bus does nothing, which keeps
        // this usable after a failed SetUp().
        sd_bus_message_unref(fMessage);
        sd_bus_close_unref(fBus);
        close(fPair[1]);
    }
    // A sealed signal whose arguments the caller appends; rewound for reading.
    sd_bus_message* Signal(const std::function<void(sd_bus_message*)>& append)
    {
        sd_bus_message_new_signal(fBus, &fMessage, "/org/mpris/MediaPlayer2",
            "org.mpris.MediaPlayer2.TrackList", "TrackAdded");
        append(fMessage);
        // sd-bus lets a message be read only once it is sealed. Nothing is sent, so any nonzero
        // cookie will do. The rewind then goes back to the first argument, outside all containers.
        EXPECT_GE(sd_bus_message_seal(fMessage, 1, 0), 0);
        EXPECT_GE(sd_bus_message_rewind(fMessage, 1), 0);
        return fMessage;
    }

    int fPair[2] = { -1, -1 };
    sd_bus* fBus = nullptr;
    sd_bus_message* fMessage = nullptr;
};

TEST_F(MprisMessageReader, CopiesTheMetadataTheMirrorReadsAndSkipsTheRest)
{
    sd_bus_message* message = Signal([](sd_bus_message* m) {
        // Six entries, each a key, the variant's signature and its value; the artist array also
        // needs its count. Three are expected to stay: the track id, the title and Volume.
        sd_bus_message_append(m, "a{sv}o", 6, "xesam:artist", "as", 2, "A", "B", "mpris:trackid",
            "o", "/t/1", "vlc:rate", "d", 1.5, "xesam:title", "s", "夜の歌", "Volume", "d", 0.25,
            "mpris:length", "t", UINT64_MAX, "/t/0");
    });
    MprisValue arguments;
    MprisBudget budget;
    ASSERT_EQ(ReadMprisArguments(message, &arguments, &budget), B_OK);
    ASSERT_EQ(arguments.items.size(), 2u);
    const MprisValue& metadata = arguments.items[0];
    ASSERT_NE(metadata.Find("mpris:trackid"), nullptr);
    EXPECT_EQ(metadata.Find("mpris:trackid")->kind, MprisValue::Kind::ObjectPath);
    EXPECT_EQ(metadata.Find("xesam:title")->text, "夜の歌");
    EXPECT_EQ(metadata.Find("Volume")->real, 0.25);
    EXPECT_EQ(metadata.Find("xesam:artist"), nullptr);
    EXPECT_EQ(metadata.Find("mpris:length"), nullptr);
    EXPECT_EQ(metadata.Find("vlc:rate"), nullptr);
    // The argument after the dictionary is read where it is.
    EXPECT_EQ(arguments.items[1].text, "/t/0");
}

TEST_F(MprisMessageReader, AMessageBeyondTheBudgetIsRefusedWhole)
{
    // Each case lowers one limit and leaves the others at their defaults. The message built below
    // has 100 elements of 20 bytes of text, so it passes 50 values and, with 2000 bytes, also the
    // 1000.
    const struct {
        const char* what;
        MprisBudget budget;
    } cases[] = {
        { "too many values", { .nodes = 50 } },
        { "too many bytes", { .bytes = 1000 } },
        { "nested too deep", { .depth = 3 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sd_bus_message_unref(fMessage);
        fMessage = nullptr;
        sd_bus_message* message = Signal([](sd_bus_message* m) {
            sd_bus_message_open_container(m, 'a', "v");
            // Each element is a variant holding a variant holding an array with one string, which,
            // inside the outer array, goes deeper than three levels.
            for (int i = 0; i < 100; i++)
                sd_bus_message_append(m, "v", "v", "as", 1, std::string(20, 'x').c_str());
            sd_bus_message_close_container(m);
        });
        MprisValue arguments;
        MprisBudget budget = c.budget;
        EXPECT_EQ(ReadMprisArguments(message, &arguments, &budget), B_NO_MEMORY);
    }
}

TEST_F(MprisMessageReader, ALongArrayIsCutAndWhatFollowsIsStillRead)
{
    // Over the limit of 10, exactly at it and below it: 100 paths are cut to 10 and end with
    // "/t/9", 10 stay whole with the same end, 9 end with "/t/8".
    for (const int items : { 100, 10, 9 }) {
        SCOPED_TRACE(items);
        sd_bus_message_unref(fMessage);
        fMessage = nullptr;
        sd_bus_message* message = Signal([items](sd_bus_message* m) {
            sd_bus_message_open_container(m, 'a', "o");
            for (int i = 0; i < items; i++)
                sd_bus_message_append(m, "o", ("/t/" + std::to_string(i)).c_str());
            sd_bus_message_close_container(m);
            sd_bus_message_append(m, "s", "after");
        });
        MprisValue arguments;
        MprisBudget budget;
        budget.arrayItems = 10;
        ASSERT_EQ(ReadMprisArguments(message, &arguments, &budget), B_OK);
        ASSERT_EQ(arguments.items.size(), 2u);
        ASSERT_EQ(arguments.items[0].items.size(), size_t(std::min(items, 10)));
        EXPECT_EQ(arguments.items[0].items.back().text,
            "/t/" + std::to_string(std::min(items, 10) - 1));
        // With 100 paths the reader has to pass over the 90 it dropped, otherwise the next
        // argument would be looked for inside the array.
        EXPECT_EQ(arguments.items[1].text, "after");
    }
}

}  // namespace
