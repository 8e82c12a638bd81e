// The loopers of this process that run on threads of their own, so that the
// application can quit and join them when its loop ends. Owned by the
// BApplication; any thread may use it.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

class BLooper;

namespace kit {

class LooperRegistry {
public:
    void Add(BLooper* looper);
    // Waits while another thread is quitting this very looper.
    void Remove(BLooper* looper);
    // Quits every registered looper (each Quit waits for its loop to end),
    // including ones started meanwhile.
    void QuitAll();

private:
    std::mutex fMutex;
    std::condition_variable fQuitDone;
    std::vector<BLooper*> fLoopers;
    BLooper* fQuitting = nullptr;
    std::thread::id fQuitter;
};

}  // namespace kit
