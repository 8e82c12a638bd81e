// Where an event source hands each decoded press or repeat; the key router
// (repeat filter, then the front end) is the one in use. Loop thread only.
#pragma once

#include "RemoteKey.h"

#include <SupportDefs.h>

namespace remote {

class KeySink {
public:
    virtual ~KeySink() = default;
    // repeat is 0 for a press, n for the n-th repeat since it.
    virtual void Key(RemoteKey key, uint32 repeat, bigtime_t now) = 0;
};

}  // namespace remote
