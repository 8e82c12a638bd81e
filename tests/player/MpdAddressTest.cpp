/*
 * Table-driven checks of how an MPD address is read from text, from MPD_HOST and MPD_PORT, and how
 * it is described to the user. Text goes through Parse and the environment through
 * FromEnvironment; both give an MpdAddress whose host, port and password are compared one by one.
 * The timeout parser is tested the same way. Failed parses must also leave the caller's output as
 * it was.
 */
#include "MpdAddress.h"

#include <TestSupport.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

using player::MpdAddress;

// Text without a port parses to port 0. The first @ after a password splits it off, so
// "secret@@mpd" keeps "@mpd" as host, while a leading @ belongs to the host. Brackets are stripped
// from "[::1]", and a bare "::1" is all host.
TEST(MpdAddress, ParsesEveryFormMpcAccepts)
{
    const struct {
        const char* text;
        const char* host;
        unsigned port;
        const char* password;
    } cases[] = {
        { "localhost", "localhost", 0, "" },
        { "music.lan:6601", "music.lan", 6601, "" },
        { "secret@music.lan", "music.lan", 0, "secret" },
        { "secret@music.lan:7", "music.lan", 7, "secret" },
        { "/run/mpd/socket", "/run/mpd/socket", 0, "" },
        { "secret@/run/mpd/socket", "/run/mpd/socket", 0, "secret" },
        { "@mpd", "@mpd", 0, "" },
        { "secret@@mpd", "@mpd", 0, "secret" },
        { "[::1]:6600", "::1", 6600, "" },
        { "[::1]", "::1", 0, "" },
        { "::1", "::1", 0, "" },
        { "/odd:name", "/odd:name", 0, "" },
    };
    for (const auto& c : cases) {
        MpdAddress address;
        ASSERT_EQ(MpdAddress::Parse(c.text, &address), B_OK) << c.text;
        EXPECT_EQ(address.host, c.host) << c.text;
        EXPECT_EQ(address.port, c.port) << c.text;
        EXPECT_EQ(address.password, c.password) << c.text;
    }
}

// Ports outside 1 to 65535, empty hosts and socket paths in brackets are among the refused forms.
TEST(MpdAddress, RefusesMalformedAddresses)
{
    for (const char* text :
        { "", "host:", "host:0", "host:65536", "host:12x", ":6600", "secret@", "@", "/", "[::1",
            "[]:6600", "[::1]6600", "host:-1", "[/run/mpd/socket]:6600", "[/odd]" }) {
        MpdAddress address;
        // A marker value: a refused parse must not have touched the host.
        address.host = "kept";
        EXPECT_EQ(MpdAddress::Parse(text, &address), B_BAD_VALUE) << text;
        EXPECT_EQ(address.host, "kept") << text;
    }
}

TEST(MpdAddress, DescriptionNeverShowsThePassword)
{
    const struct {
        const char* text;
        const char* description;
    } cases[] = {
        { "hunter2@music.lan:6601", "music.lan:6601" },
        { "hunter2@/run/mpd/socket", "/run/mpd/socket" },
        { "hunter2@@mpd", "@mpd" },
        { "hunter2@[::1]:6600", "[::1]:6600" },
        { "music.lan", "music.lan" },
    };
    for (const auto& c : cases) {
        MpdAddress address;
        ASSERT_EQ(MpdAddress::Parse(c.text, &address), B_OK);
        EXPECT_EQ(address.Describe(), c.description) << c.text;
    }
    // A default-constructed address has no host of its own to show; its description must name a
    // path, hence the "(/" at the end of the prefix.
    EXPECT_TRUE(MpdAddress().Describe().starts_with("its default address (/"))
        << MpdAddress().Describe();
}

using testsupport::ScopedEnv;

// Unlike Parse, a named host without a port comes out with 6600 here, not 0. With an empty or
// unset MPD_HOST the port stays 0, even when MPD_PORT is 6601.
TEST(MpdAddress, ReadsMpdHostAndPortFromTheEnvironment)
{
    const struct {
        const char* host;
        const char* port;
        const char* expectHost;
        unsigned expectPort;
        const char* expectPassword;
    } cases[] = {
        { nullptr, nullptr, "", 0, "" },  // libmpdclient's own defaults
        { "", "6601", "", 0, "" },
        { "secret@/tmp/mpd.sock", nullptr, "/tmp/mpd.sock", 0, "secret" },
        { "@abstract", nullptr, "@abstract", 0, "" },
        { "music.lan", "6602", "music.lan", 6602, "" },
        { "secret@music.lan", nullptr, "music.lan", 6600, "secret" },
    };
    for (const auto& c : cases) {
        ScopedEnv host("MPD_HOST", c.host);
        ScopedEnv port("MPD_PORT", c.port);
        const MpdAddress address = MpdAddress::FromEnvironment();
        const std::string label = std::string(c.host ? c.host : "(unset)");
        EXPECT_EQ(address.host, c.expectHost) << label;
        // The port is compared only for addresses that are not sockets, so the 0 in the socket
        // rows is not checked.
        if (!address.IsSocket()) {
            EXPECT_EQ(address.port, c.expectPort) << label;
        }
        EXPECT_EQ(address.password, c.expectPassword) << label;
    }
}

// What the player says it understood from the environment: MPD_HOST takes
// no port, so "host:port" there is one host name, and the line says so.
TEST(MpdAddress, DescribesWhatItUnderstoodFromTheEnvironment)
{
    const struct {
        const char* host;
        const char* port;
        const char* description;
    } cases[] = {
        { "127.0.0.1:6611", nullptr,
            "host \"127.0.0.1:6611\" (a name: MPD_HOST takes no port), port 6600" },
        { "pw@127.0.0.1", "6611", "127.0.0.1:6611" },
        { "::1", "6602", "[::1]:6602" },
        { "/run/mpd/socket", "6602", "/run/mpd/socket" },
    };
    for (const auto& c : cases) {
        // A null port in the table stands for MPD_PORT being unset.
        ScopedEnv host("MPD_HOST", c.host);
        ScopedEnv port("MPD_PORT", c.port);
        EXPECT_EQ(MpdAddress::FromEnvironment().Describe(), c.description) << c.host;
    }
}

// The upper limit is a day: 86400 gives 86400000 ms, which still fits an unsigned, and 86401 is
// refused. Signs, fractions, units and leading blanks are refused too.
TEST(MpdAddress, TimeoutIsWholeSecondsAboveZero)
{
    const struct {
        const char* text;
        std::optional<unsigned> milliseconds;
    } cases[] = {
        { "1", 1000 },
        { "30", 30000 },
        { "86400", 86400000 },
        { "0", std::nullopt },
        { "86401", std::nullopt },
        { "-1", std::nullopt },
        { "2.5", std::nullopt },
        { "", std::nullopt },
        { "5s", std::nullopt },
        { " 5", std::nullopt },
        { "99999999999", std::nullopt },
    };
    for (const auto& c : cases) {
        // 7 is no row's result, so value_or(7) checks that a refused text leaves the output alone.
        unsigned milliseconds = 7;
        const status_t status = player::ParseMpdTimeout(c.text, &milliseconds);
        EXPECT_EQ(status == B_OK, c.milliseconds.has_value()) << c.text;
        EXPECT_EQ(milliseconds, c.milliseconds.value_or(7)) << c.text;
    }
}
