// The notices' list and the eventfd that wakes the loop for them.
#include "internal/LoopNotices.h"

namespace kit {

LoopNotices::LoopNotices() = default;
LoopNotices::~LoopNotices() = default;

void LoopNotices::Add(const std::weak_ptr<ServerConnection>& connection, Kind kind)
{
    {
        std::lock_guard<std::mutex> guard(fMutex);
        fPending.emplace_back(connection, kind);
    }
    fWake.Wake();
}

void LoopNotices::Take(List* taken)
{
    fWake.Drain();
    taken->clear();
    std::lock_guard<std::mutex> guard(fMutex);
    fPending.swap(*taken);
}

}  // namespace kit
