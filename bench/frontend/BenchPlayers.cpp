#include "BenchPlayers.h"

#include "MpdServer.h"
#include "Stats.h"

#include <Message.h>
#include <Messenger.h>
#include <QuorvantProtocol.h>

#include <csignal>
#include <cstdio>
#include <vector>

using namespace std::chrono_literals;
using testsupport::ChildProcess;

namespace keybench {

namespace {

bool PlayerHolds(int32 entries)
{
    BMessage count(B_COUNT_PROPERTIES), reply;
    count.AddSpecifier(quorvant::kPropertyEntry);
    count.AddSpecifier(quorvant::kPropertyPlaylist);
    int32 result = -1;
    return BMessenger(quorvant::kPlayerSignature).SendMessage(&count, &reply) == B_OK
        && reply.FindInt32(quorvant::kFieldResult, &result) == B_OK && result == entries;
}

bool Start(const std::vector<std::string>& arguments, int32 entries, ChildProcess* player)
{
    std::vector<std::string> argv = {testsupport::BinaryPath("quorvant-player")};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    *player = ChildProcess(argv);
    return testsupport::WaitUntil([&] { return PlayerHolds(entries); }, 300s, 20ms);
}

}  // namespace

std::string Title(int32 index)
{
    return "Benchmark title number " + std::to_string(index) + " of a usual length";
}

bool StartPlaylistPlayer(const testsupport::TempDir& dir, int32 entries, ChildProcess* player)
{
    std::string text;
    for (int32 i = 0; i < entries; i++)
        text += Title(i) + "\n";
    testsupport::WriteFile(dir.File("playlist"), text);
    return Start({"--playlist", dir.File("playlist"), "--advance-every", "0"}, entries, player);
}

MpdPlayer::MpdPlayer(int32 entries)
{
    fProblem = playertest::MpdServer::Unavailable();
    if (!fProblem.empty())
        return;
    std::vector<playertest::Song> songs;
    for (int32 i = 0; i < entries; i++) {
        char file[64];
        std::snprintf(file, sizeof file, "d%02d/s%05d.flac", i / 1000, i);
        songs.push_back({file, Title(i), std::nullopt});
    }
    playertest::MpdServer::Options options;
    options.maxPlaylistLength = unsigned(entries) + 1000;
    options.secondsPerSong = 0.2;
    fServer = std::make_unique<playertest::MpdServer>(std::move(songs), options);
    if (!fServer->Start(&fProblem))
        return;
    if (!Start({"--mpd", fServer->Socket()}, entries, &fPlayer))
        fProblem = "quorvant-player --mpd never listed all " + std::to_string(entries) + " songs";
}

MpdPlayer::~MpdPlayer()
{
    if (fPlayer.Started())
        fPlayer.Stop(SIGTERM, 5000ms);
}

double TitleRoundTrip(int32 entries, int rounds)
{
    const BMessenger player(quorvant::kPlayerSignature);
    BMessage request(B_GET_PROPERTY);
    BMessage reply;
    std::vector<double> times;
    times.reserve(size_t(rounds));
    for (int i = 0; i < rounds; i++) {
        request.MakeEmpty();
        reply.MakeEmpty();
        request.AddSpecifier(quorvant::kPropertyEntry, i % entries);
        request.AddSpecifier(quorvant::kPropertyPlaylist);
        const bigtime_t start = system_time();
        player.SendMessage(&request, &reply, B_INFINITE_TIMEOUT, B_INFINITE_TIMEOUT);
        times.push_back(double(system_time() - start));
    }
    return Summarize(std::move(times)).median;
}

}  // namespace keybench
