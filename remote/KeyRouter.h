// Joins a source to the front end: each decoded press or repeat goes
// through the repeat filter, and what passes is sent. Loop thread only.
#pragma once

#include "FrontEndLink.h"
#include "KeySink.h"
#include "RepeatFilter.h"

namespace remote {

class KeyRouter : public KeySink {
public:
    KeyRouter(FrontEndLink& link, bool skipFirstRepeat) : fLink(link), fFilter(skipFirstRepeat) {}

    void Key(RemoteKey key, uint32 repeat, bigtime_t now) override
    {
        if (fFilter.Pass(key, repeat, now))
            fLink.Send(key);
    }

private:
    FrontEndLink& fLink;
    RepeatFilter fFilter;
};

}  // namespace remote
