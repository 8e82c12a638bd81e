// Loopers register when their thread starts and leave when destroyed. The
// mutex is not held while a looper is being quit: its loop may destroy
// other loopers on the way out, and they must be able to leave. Instead the
// one looper being quit cannot be destroyed half-way by another thread:
// its destructor waits here until Quit has returned. The quitting thread
// itself (a Quit that deletes its looper) does not wait.
#include "internal/LooperRegistry.h"

#include <Looper.h>

#include <algorithm>

namespace kit {

void LooperRegistry::Add(BLooper* looper)
{
    std::lock_guard<std::mutex> guard(fMutex);
    if (std::find(fLoopers.begin(), fLoopers.end(), looper) == fLoopers.end())
        fLoopers.push_back(looper);
}

void LooperRegistry::Remove(BLooper* looper)
{
    std::unique_lock<std::mutex> lock(fMutex);
    fLoopers.erase(std::remove(fLoopers.begin(), fLoopers.end(), looper), fLoopers.end());
    fQuitDone.wait(lock,
        [this, looper] { return fQuitting != looper || fQuitter == std::this_thread::get_id(); });
}

void LooperRegistry::QuitAll()
{
    std::unique_lock<std::mutex> lock(fMutex);
    fQuitter = std::this_thread::get_id();
    while (!fLoopers.empty()) {
        BLooper* looper = fLoopers.front();
        fLoopers.erase(fLoopers.begin());
        fQuitting = looper;
        lock.unlock();
        looper->Quit();
        lock.lock();
        fQuitting = nullptr;
        fQuitDone.notify_all();
    }
    fQuitter = std::thread::id();
}

}  // namespace kit
