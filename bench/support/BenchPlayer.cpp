/*
 * Sets up the player and its data for benchmarks. Titles come from a caller's function of the
 * entry number, written to a file or queued in an MPD server object, and StartPlayer launches the
 * program and polls PlayerHolds until the count is right or the time is up.
 */
#include "BenchPlayer.h"

#include "MpdServer.h"

#include <Message.h>
#include <Messenger.h>
#include <QuorvantProtocol.h>

#include <cstdio>
#include <optional>

using namespace std::chrono_literals;

namespace benchplayer {

bool PlayerHolds(int32 entries)
{
    BMessage count(B_COUNT_PROPERTIES), reply;
    // The specifiers add up to one question: count the entries of the playlist.
    count.AddSpecifier(quorvant::kPropertyEntry);
    count.AddSpecifier(quorvant::kPropertyPlaylist);
    int32 result = -1;
    // An unreachable player, a reply without a result and a wrong count all give false, so callers
    // can simply ask again.
    return BMessenger(quorvant::kPlayerSignature).SendMessage(&count, &reply) == B_OK
        && reply.FindInt32(quorvant::kFieldResult, &result) == B_OK && result == entries;
}

bool StartPlayer(const std::vector<std::string>& arguments, int32 entries,
    std::chrono::milliseconds limit, testsupport::ChildProcess* player)
{
    std::vector<std::string> argv = { testsupport::BinaryPath("quorvant-player") };
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    *player = testsupport::ChildProcess(argv);
    return testsupport::WaitUntil([&] { return PlayerHolds(entries); }, limit, 20ms);
}

void WritePlaylist(const std::string& path, int32 entries, const TitleOf& title)
{
    std::string text;
    for (int32 i = 0; i < entries; i++)
        text += title(i) + "\n";
    testsupport::WriteFile(path, text);
}

std::unique_ptr<playertest::MpdServer> NumberedMpd(int32 entries, const TitleOf& title)
{
    std::vector<playertest::Song> songs;
    for (int32 i = 0; i < entries; i++) {
        char file[64];
        // Spreads the songs over directories of 1000: entry 12345 becomes d12/s12345.flac.
        std::snprintf(file, sizeof file, "d%02d/s%05d.flac", i / 1000, i);
        songs.push_back({ file, title(i), std::nullopt });
    }
    playertest::MpdServer::Options options;
    options.maxPlaylistLength = unsigned(entries) + 1000;
    options.secondsPerSong = 0.2;
    return std::make_unique<playertest::MpdServer>(std::move(songs), options);
}

}  // namespace benchplayer
