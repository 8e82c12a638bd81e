// Loopers register when their thread starts and leave when destroyed. The
// mutex is held while quitting so a looper cannot be destroyed half-way;
// it is recursive because a looper destroyed from a loop that is being
// quit leaves from the same thread.
#include "internal/LooperRegistry.h"

#include <Looper.h>

#include <algorithm>

namespace kit {

void LooperRegistry::Add(BLooper* looper)
{
    std::lock_guard<std::recursive_mutex> guard(fMutex);
    if (std::find(fLoopers.begin(), fLoopers.end(), looper) == fLoopers.end())
        fLoopers.push_back(looper);
}

void LooperRegistry::Remove(BLooper* looper)
{
    std::lock_guard<std::recursive_mutex> guard(fMutex);
    fLoopers.erase(std::remove(fLoopers.begin(), fLoopers.end(), looper), fLoopers.end());
}

void LooperRegistry::QuitAll()
{
    std::lock_guard<std::recursive_mutex> guard(fMutex);
    std::vector<BLooper*> loopers = fLoopers;
    for (BLooper* looper : loopers) {
        if (std::find(fLoopers.begin(), fLoopers.end(), looper) != fLoopers.end())
            looper->Quit();
    }
}

}  // namespace kit
