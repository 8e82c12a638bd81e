/*
 * Runs work on the window's thread and blocks the caller until it has finished.
 */
#include "WindowThread.h"

#include "WindowImpl.h"

#include <condition_variable>
#include <mutex>

void OnWindowThread(BWindow* window, const std::function<void()>& work)
{
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    kit::WindowAccess::Of(window).RunOnWindowThread([&] {
        work();
        std::lock_guard<std::mutex> guard(lock);
        finished = true;
        // Notifying under the lock keeps the waiter from returning and destroying these locals
        // while they are still in use.
        done.notify_all();
    });
    std::unique_lock<std::mutex> guard(lock);
    done.wait(guard, [&] { return finished; });
}
