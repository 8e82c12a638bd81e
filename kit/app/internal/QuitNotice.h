// Whether the application has been asked to quit, in a form a blocked send
// can wait on. Raised by BApplication::Quit (any thread) or by a waiting
// send that finds a termination signal pending on the application's
// signalfd before the loop has read it (the loop may itself be the thread
// that waits, inside ReadyToRun). Once raised it stays raised: every wait
// that watches it returns, and later sends fail at once. Any thread.
#pragma once

#include <SupportDefs.h>
#include <WakeFd.h>

#include <atomic>

namespace kit {

class QuitNotice {
public:
    // signalFd: the application's signalfd for SIGINT and SIGTERM, not owned.
    explicit QuitNotice(int signalFd);
    ~QuitNotice();
    QuitNotice(const QuitNotice&) = delete;
    QuitNotice& operator=(const QuitNotice&) = delete;

    void Raise();
    bool Raised() const { return fRaised.load(std::memory_order_acquire); }
    // Readable once quitting is due: the notice's own eventfd, and the
    // signalfd while a termination signal is pending.
    int EventFd() const { return fWake.Fd(); }
    int SignalFd() const { return fSignalFd; }

private:
    std::atomic<bool> fRaised { false };
    WakeFd fWake;
    int fSignalFd;
};

// The notice of this process's application, or nullptr when there is none.
QuitNotice* QuitNoticeOfApplication();

}  // namespace kit
