/*
 * Starts a quorvant-player child on a playlist file or on a private MPD, gives both the same
 * generated titles, and times title requests to it. The timing finds its player by signature, not
 * through the object that started it, so a player must already be running when TitleRoundTrip is
 * called.
 */
#include "BenchPlayers.h"

#include "BenchPlayer.h"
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

std::string Title(int32 index)
{
    return "Benchmark title number " + std::to_string(index) + " of a usual length";
}

bool StartPlaylistPlayer(const testsupport::TempDir& dir, int32 entries, ChildProcess* player)
{
    benchplayer::WritePlaylist(dir.File("playlist"), entries, Title);
    return benchplayer::StartPlayer({ "--playlist", dir.File("playlist"), "--advance-every", "0" },
        entries, 300s, player);
}

// Each step needs the one before, so the first failure ends the set-up with its reason in
// fProblem.
MpdPlayer::MpdPlayer(int32 entries)
{
    fProblem = playertest::MpdServer::Unavailable();
    if (!fProblem.empty())
        return;
    fServer = benchplayer::NumberedMpd(entries, Title);
    if (!fServer->Start(&fProblem))
        return;
    if (!benchplayer::StartPlayer({ "--mpd", fServer->Socket() }, entries, 300s, &fPlayer))
        fProblem = "quorvant-player --mpd never listed all " + std::to_string(entries) + " songs";
}

MpdPlayer::~MpdPlayer()
{
    // An early return from the constructor leaves no player to stop. Stopping it in this body ends
    // it before the members go, while fServer still exists.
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
        // The index wraps, so with 1000 entries round 1000 asks for entry 0 again; entries must
        // not be zero.
        request.AddSpecifier(quorvant::kPropertyEntry, i % entries);
        request.AddSpecifier(quorvant::kPropertyPlaylist);
        // The clock starts once the request is built, so only the send and the wait for its reply
        // are timed.
        const bigtime_t start = system_time();
        player.SendMessage(&request, &reply, B_INFINITE_TIMEOUT, B_INFINITE_TIMEOUT);
        times.push_back(double(system_time() - start));
    }
    return Summarize(std::move(times)).median;
}

}  // namespace keybench
