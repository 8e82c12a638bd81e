// quorvant-fake-player TABLE LOG: the player as tests see it (FakePlayer.h).
// quorvant-fake-player --ping ROUNDS: no player at all, but a client that
// times ROUNDS entry-title requests to whoever serves the player's
// signature and prints the median round trip in microseconds.
#include "FakePlayer.h"

#include <Message.h>
#include <Messenger.h>
#include <QuorvantProtocol.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

int Ping(int rounds)
{
    const BMessenger player(quorvant::kPlayerSignature);
    std::vector<bigtime_t> times;
    for (int i = 0; i < rounds; i++) {
        BMessage request = quorvant::EntryTitleRequest(i % 100);
        BMessage reply;
        const bigtime_t start = system_time();
        if (player.SendMessage(&request, &reply, B_INFINITE_TIMEOUT, B_INFINITE_TIMEOUT) != B_OK)
            return 1;
        times.push_back(system_time() - start);
    }
    std::sort(times.begin(), times.end());
    std::printf("%lld\n", static_cast<long long>(times.empty() ? 0 : times[times.size() / 2]));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--ping") == 0)
        return Ping(std::max(1, std::atoi(argv[2])));
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s TABLE LOG | --ping ROUNDS\n", argv[0]);
        return 2;
    }
    fakeplayer::FakePlayer player(argv[1], argv[2]);
    player.Run();
    return 0;
}
