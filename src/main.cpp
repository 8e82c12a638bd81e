// The front end: a full-screen menu for the player, worked by key messages
// from a remote-control source.
#include "App.h"

#include <memory>

int main()
{
    // The application's loop runs inside the constructor.
    const auto app = std::make_unique<TApp>();
    return 0;
}
