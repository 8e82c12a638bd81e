/*
 * Feeds MpdReconnect scripted sequences of connection events and compares the lines it passes to
 * its callback with the expected ones; no MPD or socket is involved. Each Event calls one method
 * of the reporter, and Starts replays a list of them into a new reporter. The first test checks
 * which events produce a line, the second the wording of refusals.
 */
#include "MpdReconnect.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using player::MpdReconnect;

namespace {

using Event = std::function<void(MpdReconnect&)>;

const Event kConnected = [](MpdReconnect& r) { r.Connected(0); };
const Event kUnreachable = [](MpdReconnect& r) { r.Unreachable(0, "Connection refused"); };
const Event kLost = [](MpdReconnect& r) { r.Lost(0, "Connection closed by the server"); };
const Event kRefused
    = [](MpdReconnect& r) { r.Refused(0, "you don't have permission for \"status\""); };
const Event kCommandRefused
    = [](MpdReconnect& r) { r.CommandRefused("you don't have permission for \"next\""); };

// Only the start of each line matters here; the hint is checked below.
std::vector<std::string> Starts(const std::vector<Event>& events)
{
    std::vector<std::string> lines;
    // The lambda refers to lines, so lines is declared first and outlives the reporter.
    MpdReconnect report("/run/mpd/socket",
        [&](const std::string& line) { lines.push_back(line.substr(0, 24)); });
    for (const Event& event : events)
        event(report);
    return lines;
}

}  // namespace

TEST(MpdReconnect, OneLinePerChangeOfStateNoneForTheRetries)
{
    // Each is the first 24 characters of a line, so another address or cut length changes all
    // four. Both kinds of refusal begin alike, and refused stands for either.
    const std::string connected = "connected to MPD at /run";
    const std::string unreachable = "cannot reach MPD at /run";
    const std::string lost = "lost MPD at /run/mpd/soc";
    const std::string refused = "MPD at /run/mpd/socket r";
    // In "lost, retried, back" five events give three lines, because the two Unreachable events
    // belong to the outage already reported. A change from refused to unreachable does get a line.
    const struct {
        const char* name;
        std::vector<Event> events;
        std::vector<std::string> lines;
    } cases[] = {
        { "first connection", { kConnected }, { connected } },
        { "down from the start", { kUnreachable, kUnreachable, kUnreachable, kConnected },
            { unreachable, connected } },
        { "lost, retried, back", { kConnected, kLost, kUnreachable, kUnreachable, kConnected },
            { connected, lost, connected } },
        { "refused again and again", { kRefused, kRefused, kRefused }, { refused } },
        { "refused, then unreachable", { kRefused, kUnreachable, kUnreachable, kRefused },
            { refused, unreachable, refused } },
        { "lost before it synchronized", { kLost, kLost, kUnreachable }, { lost } },
        { "a refused command once per connection",
            { kConnected, kCommandRefused, kCommandRefused, kLost, kConnected, kCommandRefused },
            { connected, refused, lost, connected, refused } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Starts(c.events), c.lines) << c.name;
}

TEST(MpdReconnect, ARefusalSaysHowToGiveThePassword)
{
    std::vector<std::string> lines;
    MpdReconnect report("music.lan:6600", [&](const std::string& line) { lines.push_back(line); });
    report.Refused(0, "incorrect password");
    report.Connected(0);
    report.CommandRefused("you don't have permission for \"next\"");
    ASSERT_EQ(lines.size(), 3u);
    for (size_t i : { 0u, 2u }) {
        EXPECT_NE(lines[i].find("MPD at music.lan:6600 refused"), std::string::npos) << lines[i];
        EXPECT_NE(lines[i].find("MPD_HOST=PASSWORD@HOST"), std::string::npos) << lines[i];
        EXPECT_NE(lines[i].find("--mpd PASSWORD@HOST"), std::string::npos) << lines[i];
    }
    EXPECT_NE(lines[0].find("incorrect password"), std::string::npos) << lines[0];
}
