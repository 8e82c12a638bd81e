// Heap allocations per round trip of the front end's small requests (an
// entry's title, the entry count), in the steady state: the front end's
// request and reply are reused with MakeEmpty, as its playlist rebuild
// does. Counted by a replaced operator new, per side:
//
//   codec alone      flatten and decode on one thread, the player's side
//                    answering into a reused reply as the request table does;
//   through the kit  a BMessenger round trip on a socket to the player's own
//                    application class and request table (in this process,
//                    on the main thread; the front end's side on another).
//
// The mean time of each round is printed too: the codec's rounds against
// the round trip through the kit, both measured here.
//
// Usage: codec_alloc_bench [rounds]. Needs a private QUORVANT_RUNTIME_DIR.
#include "CountingNew.h"

#include <DemoPlayer.h>
#include <PlayerApp.h>

#include <AppDefs.h>
#include <Message.h>
#include <Messenger.h>
#include <QuorvantProtocol.h>

#include "internal/Wire.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using allocbench::Allocations;
using allocbench::Role;
using allocbench::SetRole;
using namespace quorvant;

namespace {

constexpr int32 kEntries = 1000;

std::vector<std::string> Titles()
{
    std::vector<std::string> titles;
    for (int32 i = 0; i < kEntries; i++)
        titles.push_back("Entry " + std::to_string(i) + " of the bench playlist, a typical title");
    return titles;
}

struct PerTrip {
    double frontEnd = 0;  // allocations
    double player = 0;
    double micros = 0;  // mean time of a round
};

// Runs round(i) rounds times after a warm-up; allocations per round.
template <typename Round>
PerTrip Count(int rounds, Round round)
{
    for (int i = 0; i < 100; i++)
        round(i);
    const uint64_t client = Allocations(Role::kClient);
    const uint64_t server = Allocations(Role::kServer);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; i++)
        round(i);
    const std::chrono::duration<double, std::micro> spent
        = std::chrono::steady_clock::now() - start;
    return { double(Allocations(Role::kClient) - client) / rounds,
        double(Allocations(Role::kServer) - server) / rounds, spent.count() / rounds };
}

// One side's reused messages and frame, as the kit and the player keep them.
struct Side {
    BMessage message;
    BMessage scratch;
    std::string frame;
};

void Encode(Side& side, const BMessage& message, uint32 flags)
{
    side.frame.clear();
    kit::AppendFrame(side.frame, message, 1, flags);
}

bool Decode(const std::string& frame, uint32 flags, BMessage* message)
{
    return kit::DecodeFrameMessage(frame.data() + kit::kFrameHeaderSize,
               frame.size() - kit::kFrameHeaderSize, flags, message)
        == B_OK;
}

// The player's side: reads the specifier stack as the request table does.
int32 ReadIndex(Side& player)
{
    int32 position = 0;
    int32 index = -1;
    while (
        player.message.GetCurrentSpecifier(&position, &player.scratch) == B_OK && position >= 0) {
        player.scratch.FindInt32("index", &index);
        player.message.PopSpecifier();
    }
    return index;
}

PerTrip CodecTitle(int rounds, const std::vector<std::string>& titles)
{
    Side front, player;
    BMessage request(B_GET_PROPERTY);
    size_t found = 0;
    const PerTrip trip = Count(rounds, [&](int i) {
        SetRole(Role::kClient);
        request.MakeEmpty();
        front.message.MakeEmpty();
        request.AddSpecifier(kPropertyEntry, i % kEntries);
        request.AddSpecifier(kPropertyPlaylist);
        Encode(front, request, kit::kFrameWantsReply);
        SetRole(Role::kServer);
        Decode(front.frame, kit::kFrameWantsReply, &player.message);
        const int32 index = ReadIndex(player);
        player.message.MakeEmpty();
        player.message.what = B_REPLY;
        player.message.AddString(kFieldTitle, titles[size_t(index)]);
        Encode(player, player.message, kit::kFrameIsReply);
        SetRole(Role::kClient);
        Decode(player.frame, kit::kFrameIsReply, &front.message);
        const char* title = nullptr;
        found += front.message.FindString(kFieldTitle, &title) == B_OK;
        SetRole(Role::kOther);
    });
    if (found != size_t(rounds) + 100)
        std::fprintf(stderr, "codec_alloc_bench: a title went missing\n");
    return trip;
}

PerTrip CodecCount(int rounds)
{
    Side front, player;
    BMessage request(B_COUNT_PROPERTIES);
    return Count(rounds, [&](int i) {
        SetRole(Role::kClient);
        request.MakeEmpty();
        front.message.MakeEmpty();
        request.AddSpecifier(kPropertyEntry);
        request.AddSpecifier(kPropertyPlaylist);
        Encode(front, request, kit::kFrameWantsReply);
        SetRole(Role::kServer);
        Decode(front.frame, kit::kFrameWantsReply, &player.message);
        ReadIndex(player);
        player.message.MakeEmpty();
        player.message.what = B_REPLY;
        player.message.AddInt32(kFieldResult, i);
        Encode(player, player.message, kit::kFrameIsReply);
        SetRole(Role::kClient);
        Decode(player.frame, kit::kFrameIsReply, &front.message);
        int32 count = 0;
        front.message.FindInt32(kFieldResult, &count);
        SetRole(Role::kOther);
    });
}

// The front end's side of the socket rounds, on its own thread.
void ThroughTheKit(int rounds, PerTrip* title, PerTrip* count)
{
    SetRole(Role::kClient);
    const BMessenger player(kPlayerSignature);
    BMessage request;
    BMessage reply;
    *title = Count(rounds, [&](int i) {
        request.MakeEmpty();
        reply.MakeEmpty();
        request.what = B_GET_PROPERTY;
        request.AddSpecifier(kPropertyEntry, i % kEntries);
        request.AddSpecifier(kPropertyPlaylist);
        player.SendMessage(&request, &reply, B_INFINITE_TIMEOUT, B_INFINITE_TIMEOUT);
    });
    *count = Count(rounds, [&](int) {
        request.MakeEmpty();
        reply.MakeEmpty();
        request.what = B_COUNT_PROPERTIES;
        request.AddSpecifier(kPropertyEntry);
        request.AddSpecifier(kPropertyPlaylist);
        player.SendMessage(&request, &reply, B_INFINITE_TIMEOUT, B_INFINITE_TIMEOUT);
    });
    SetRole(Role::kOther);
}

void PrintRow(const char* what, const PerTrip& trip)
{
    std::printf("%-34s %10.2f %10.2f %10.2f\n", what, trip.frontEnd, trip.player, trip.micros);
}

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20000;
    const std::vector<std::string> titles = Titles();

    std::printf("Heap allocations per round trip in the steady state (after a warm-up), counted\n"
                "by a replaced operator new; the front end reuses its request and reply.\n\n");
    std::printf("%-34s %10s %10s %10s\n", "round trip", "front end", "player", "us/trip");
    const PerTrip codecTitle = CodecTitle(rounds, titles);
    PrintRow("codec alone, entry title", codecTitle);
    PrintRow("codec alone, entry count", CodecCount(rounds));

    PerTrip title, count;
    status_t started = B_OK;
    player::PlayerApp app(&started);
    app.SetBackend(std::make_unique<player::DemoPlayer>(titles, 0));
    std::thread frontEnd([&] {
        ThroughTheKit(rounds, &title, &count);
        BMessenger(kPlayerSignature).SendMessage(B_QUIT_REQUESTED);
    });
    SetRole(Role::kServer);
    app.Run();
    SetRole(Role::kOther);
    frontEnd.join();
    PrintRow("through the kit, entry title", title);
    PrintRow("through the kit, entry count", count);
    std::printf("\ncodec share of an entry-title round trip (both sides' flatten, decode and\n"
                "field work against the whole trip through the kit): ratio %.3f\n",
        codecTitle.micros / title.micros);
    return 0;
}
