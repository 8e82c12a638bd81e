// BApplication: the process's main looper, run on the thread that calls
// Run, serving its signature's socket in the same poll loop as its queue.
// Construct it on the main thread before starting any other thread: it
// blocks SIGINT and SIGTERM there (threads made later inherit the mask) and
// reads them from a signalfd in its loop instead.
#include <Application.h>

#include <Message.h>

#include "internal/AppServer.h"
#include "internal/EventLoop.h"
#include "internal/QuitNotice.h"
#include "internal/RuntimeDir.h"
#include "internal/ThreadState.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <pthread.h>
#include <string>
#include <sys/signalfd.h>
#include <unistd.h>

// Set once the socket is claimed and the signals are taken over; it stays null if either fails.
BApplication* be_app = nullptr;

struct BApplication::Impl {
    std::string signature;
    status_t status = B_NO_INIT;
    std::unique_ptr<kit::AppServer> server;
    int signalFd = -1;
    std::unique_ptr<kit::QuitNotice> quitNotice;
    sigset_t previousMask {};
    bool maskChanged = false;
    // Shared by LoopStarting and DispatchMessage, so that ReadyToRun runs once whichever comes
    // first.
    bool readyToRunDone = false;

    ~Impl()
    {
        // The notice was built on signalFd, so it goes before the descriptor is closed; the old
        // signal mask comes back last.
        quitNotice.reset();
        if (signalFd >= 0)
            close(signalFd);
        if (maskChanged)
            pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    }
};

namespace {

const char* DescribeFailure(status_t status)
{
    switch (status) {
    case B_NAME_IN_USE:
        return "another instance is already running";
    case B_BAD_VALUE:
        return "the signature is not valid";
    case B_PERMISSION_DENIED:
        return "the runtime directory is not private to this user";
    default:
        return "cannot listen on its socket";
    }
}

status_t TakeOverTerminationSignals(int* signalFd, sigset_t* previous)
{
    sigset_t termination;
    sigemptyset(&termination);
    sigaddset(&termination, SIGINT);
    sigaddset(&termination, SIGTERM);
    // Blocking comes before the signalfd is made: a signal arriving in between stays pending and
    // can be read from it, instead of killing the process.
    if (pthread_sigmask(SIG_BLOCK, &termination, previous) != 0)
        return B_ERROR;
    *signalFd = signalfd(-1, &termination, SFD_NONBLOCK | SFD_CLOEXEC);
    return *signalFd >= 0 ? B_OK : B_ERROR;
}

}  // namespace

BApplication::BApplication(const char* signature) : BApplication(signature, nullptr)
{
}

BApplication::BApplication(const char* signature, status_t* error)
    : BLooper(signature), fImpl(std::make_unique<Impl>())
{
    fImpl->signature = signature != nullptr ? signature : "";
    // A write to a peer that has gone then fails with EPIPE instead of ending the process. This
    // holds for the whole process, not just this thread.
    signal(SIGPIPE, SIG_IGN);
    std::string path;
    status_t status = kit::SocketPathFor(signature, true, &path);
    // Each step runs only if the one before succeeded, so status ends up holding the first
    // failure.
    if (status == B_OK)
        status = kit::AppServer::Claim(path, &fImpl->server);
    if (status == B_OK) {
        status = TakeOverTerminationSignals(&fImpl->signalFd, &fImpl->previousMask);
        fImpl->maskChanged = true;
    }
    if (status == B_OK) {
        fImpl->quitNotice = std::make_unique<kit::QuitNotice>(fImpl->signalFd);
        be_app = this;
        kit::SocketServedByThisThread() = path;
        WatchFd(fImpl->signalFd, POLLIN, [this](short) {
            signalfd_siginfo info {};
            // The descriptor does not block, so this reads until nothing is pending; a record left
            // behind would keep it readable and wake the loop again.
            while (read(fImpl->signalFd, &info, sizeof info) == ssize_t(sizeof info))
                Quit();
        });
        status = fImpl->server->Start(
            [this](int fd, short events, std::function<void(short)> callback) {
                return WatchFd(fd, events, std::move(callback));
            },
            [this](int fd) { UnwatchFd(fd); },
            [](BMessage* message) {
                // After a quit request, messages from the socket are dropped undispatched; a
                // sender waiting for an answer gets B_NO_REPLY when the server lets go of the
                // reply path.
                if (!kit::EventLoop::QuitRequestedOnThisThread())
                    kit::EventLoop::DispatchOnThisThread(message, nullptr);
            });
    }
    fImpl->status = status;
    // A caller that passes error gets the status and an object whose Run refuses to start. Without
    // it, a failure prints a line and exits with 1.
    if (error != nullptr) {
        *error = status;
    } else if (status != B_OK) {
        std::fprintf(stderr, "%s: %s\n", fImpl->signature.c_str(), DescribeFailure(status));
        std::exit(1);
    }
}

BApplication::~BApplication()
{
    // Cleared only if this thread's record still names our socket, and before the reset below,
    // since the path is read from the server.
    if (fImpl->server && kit::SocketServedByThisThread() == fImpl->server->Path())
        kit::SocketServedByThisThread().clear();
    // Shutting down calls back into UnwatchFd, so the server goes while the looper still exists.
    // If LoopEnded has already shut it down, this mainly releases the lock.
    fImpl->server.reset();
    if (be_app == this)
        be_app = nullptr;
}

status_t BApplication::InitCheck() const
{
    return fImpl->status;
}

const char* BApplication::Signature() const
{
    return fImpl->signature.c_str();
}

// Blocks the calling thread until the loop ends. After a failed construction it returns that
// status in place of a thread id.
thread_id BApplication::Run()
{
    if (fImpl->status != B_OK)
        return fImpl->status;
    RunLoopHere();
    return Thread();
}

void BApplication::Quit()
{
    if (fImpl->quitNotice)
        fImpl->quitNotice->Raise();
    BLooper::Quit();
}

kit::QuitNotice* kit::QuitNoticeOfApplication()
{
    return be_app != nullptr ? be_app->fImpl->quitNotice.get() : nullptr;
}

void BApplication::LoopStarting()
{
    // The constructor recorded this for its own thread; it is set again here in case Run was
    // called on another.
    if (fImpl->server)
        kit::SocketServedByThisThread() = fImpl->server->Path();
    if (!fImpl->readyToRunDone) {
        // Set before the call, so a B_READY_TO_RUN dispatched from inside ReadyToRun does not run
        // it a second time.
        fImpl->readyToRunDone = true;
        ReadyToRun();
    }
}

void BApplication::LoopEnded()
{
    // This closes the connections and removes the socket file, but the lock is held until the
    // server is destroyed. Until then a new instance is still refused with B_NAME_IN_USE.
    if (fImpl->server)
        fImpl->server->Shutdown();
    UnwatchFd(fImpl->signalFd);
}

void BApplication::ReadyToRun()
{
}

void BApplication::MessageReceived(BMessage* message)
{
    BLooper::MessageReceived(message);
}

void BApplication::DispatchMessage(BMessage* message, BHandler* handler)
{
    // Handled here whatever the handler, so this message never reaches MessageReceived, even when
    // ReadyToRun has already run.
    if (message != nullptr && message->what == B_READY_TO_RUN) {
        if (!fImpl->readyToRunDone) {
            fImpl->readyToRunDone = true;
            ReadyToRun();
        }
        return;
    }
    BLooper::DispatchMessage(message, handler);
}
