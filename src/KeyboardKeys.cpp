/*
 * Maps a key message to a remote key code by the single byte in its "bytes" field.
 */
#include "KeyboardKeys.h"

#include <InterfaceDefs.h>
#include <QuorvantProtocol.h>

#include <cstring>

namespace frontend {

uint32 RemoteKeyOf(const BMessage& keyDown)
{
    const char* bytes = nullptr;
    // A character of several UTF-8 bytes is never one of the four keys, so only one-byte strings
    // go on.
    if (keyDown.FindString("bytes", &bytes) != B_OK || bytes == nullptr || std::strlen(bytes) != 1)
        return 0;
    switch (bytes[0]) {
    case B_UP_ARROW:
        return quorvant::kKeyUp;
    case B_DOWN_ARROW:
        return quorvant::kKeyDown;
    case B_ENTER:
        return quorvant::kKeyOk;
    case B_ESCAPE:
    case B_BACKSPACE:
        return quorvant::kKeyCancel;
    default:
        return 0;
    }
}

}  // namespace frontend
