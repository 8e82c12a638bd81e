// quorvant-fake-player TABLE LOG: the player as tests see it (FakePlayer.h).
#include "FakePlayer.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s TABLE LOG\n", argv[0]);
        return 2;
    }
    fakeplayer::FakePlayer player(argv[1], argv[2]);
    player.Run();
    return 0;
}
