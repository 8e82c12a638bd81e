// The desktop keyboard as the remote: which B_KEY_DOWN stands for which of
// the four keys. Any thread.
#pragma once

#include <Message.h>
#include <SupportDefs.h>

namespace frontend {

// kKeyUp, kKeyDown, kKeyOk or kKeyCancel; 0 for every other key.
uint32 RemoteKeyOf(const BMessage& keyDown);

}  // namespace frontend
