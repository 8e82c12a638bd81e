// Each thread's client connections, found by socket path.
#include "internal/ClientConnection.h"

namespace kit {

ConnectionCache& ConnectionCache::ForThisThread()
{
    // Each thread builds its own cache on first use, so lookups need no lock; thread exit destroys
    // it and closes its sockets.
    thread_local ConnectionCache cache;
    return cache;
}

ClientConnection* ConnectionCache::Find(const std::string& path)
{
    for (auto& [key, connection] : fConnections) {
        if (key == path)
            return connection.get();
    }
    return nullptr;
}

ClientConnection* ConnectionCache::Add(const std::string& path,
    std::unique_ptr<ClientConnection> connection)
{
    // Keeps one entry per path, which lets Drop stop at its first match.
    Drop(path);
    fConnections.emplace_back(path, std::move(connection));
    // Points at the connection, not the list entry, so it survives adding other paths but dies
    // with a Drop or Add of this one.
    return fConnections.back().second.get();
}

void ConnectionCache::Drop(const std::string& path)
{
    for (auto it = fConnections.begin(); it != fConnections.end(); ++it) {
        if (it->first == path) {
            fConnections.erase(it);
            return;
        }
    }
}

void ConnectionCache::MarkRingRefused(const std::string& path)
{
    // Drop leaves this mark in place, so it outlasts the connection.
    if (!RefusesRing(path))
        fRingRefused.push_back(path);
}

bool ConnectionCache::RefusesRing(const std::string& path) const
{
    for (const std::string& refused : fRingRefused) {
        if (refused == path)
            return true;
    }
    return false;
}

}  // namespace kit
