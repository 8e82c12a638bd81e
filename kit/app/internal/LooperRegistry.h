// The loopers of this process that run on threads of their own, so that the
// application can quit and join them when its loop ends. Owned by the
// BApplication; any thread may use it.
#pragma once

#include <mutex>
#include <vector>

class BLooper;

namespace kit {

class LooperRegistry {
public:
    void Add(BLooper* looper);
    void Remove(BLooper* looper);
    // Quits every registered looper (each Quit waits for its loop to end).
    void QuitAll();

private:
    std::recursive_mutex fMutex;
    std::vector<BLooper*> fLoopers;
};

}  // namespace kit
