// Per-thread state of the kit's transport: which socket the calling thread
// serves (so a synchronous send to itself is refused instead of waiting
// forever). Only the owning thread touches it.
#pragma once

#include <string>

namespace kit {

std::string& SocketServedByThisThread();

}  // namespace kit
