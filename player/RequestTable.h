// The player's scripting requests: which command, addressed through which
// specifiers, runs which backend call. AnswerRequest resolves one request
// against that table and fills in its reply; it touches no socket, so the
// whole request set can be exercised without a second process.
//
// A request the table does not know (another command, another property, a
// specifier of the wrong form, a stack of the wrong depth, an index
// specifier without an index) gets a B_MESSAGE_NOT_UNDERSTOOD reply; one
// the backend cannot carry out (an index out of range, no current entry,
// MPD away, a volume out of 0..100, a command the player cannot do) gets a
// B_REPLY. Both carry only the int32 "error" field, and
// nothing changes. Successful commands get an empty B_REPLY, except that
// a volume command's reply says the level reached, where the player knows.
//
// Called on the application thread.
#pragma once

#include "PlayerBackend.h"

#include <Message.h>

#include <string>

namespace player {

// What resolving a request needs besides the request and its reply; an
// owner that answers request after request keeps one, so the buffers stay.
struct RequestScratch {
    BMessage specifier;
    std::string title;
};

// Moves the request's specifier cursor while resolving it. Without
// scratch, a fresh one is used.
void AnswerRequest(BMessage& request, PlayerBackend& backend, BMessage* reply,
    RequestScratch* scratch = nullptr);

}  // namespace player
