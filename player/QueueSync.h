// Brings a queue mirror up to MPD's queue over a connection: the status
// for its version, length and current song, then only the entries changed
// since the version last read. A queue longer than the mirror holds is
// cut at its cap and said once, when it first goes over.
//
// MPD thread only.
#pragma once

#include "QueueMirror.h"
#include "QueueReader.h"

#include <functional>
#include <memory>
#include <string>

namespace player {

class MpdConnection;

class QueueSync {
public:
    using Sink = std::function<void(const std::string& line)>;

    // Lines name MPD as address.
    QueueSync(std::string address, Sink say);

    // A new connection: the next synchronisation reads the whole queue.
    void Restart();
    // False when a call failed (the connection tells why); the mirror then
    // keeps what it had.
    bool Synchronize(MpdConnection& connection, QueueMirror& mirror);

    const QueueReader& Reader() const { return fReader; }

private:
    const std::string fAddress;
    const Sink fSay;
    QueueReader fReader;
    unsigned fQueueVersion = 0;
    std::shared_ptr<const TitleList> fTitles;  // null until the first read
    bool fCutSaid = false;                     // the queue's length is over the mirror's cap
};

}  // namespace player
