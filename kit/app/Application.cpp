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

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <pthread.h>
#include <string>
#include <sys/signalfd.h>
#include <unistd.h>

// Ties the signature's socket, the termination signals and the looper's queue to one thread. The
// constructor finds the path, claims it, takes over the signals and registers the watches, each
// step only if the one before succeeded, and keeps the outcome for InitCheck and Run. While the
// loop runs, a signal becomes a Quit and a socket request is dispatched on the loop's own thread.
// The end of the loop closes the socket; the destructor then gives up the lock.
BApplication* be_app = nullptr;

struct BApplication::Impl {
    std::string signature;
    status_t status = B_NO_INIT;
    std::string startProblem;
    std::unique_ptr<kit::AppServer> server;
    int signalFd = -1;
    std::unique_ptr<kit::QuitNotice> quitNotice;
    sigset_t previousMask {};
    bool maskChanged = false;
    bool readyToRunDone = false;

    // The mask comes back last, and only on the destroying thread; a termination signal still
    // pending then takes effect there.
    ~Impl()
    {
        quitNotice.reset();
        if (signalFd >= 0)
            close(signalFd);
        if (maskChanged)
            pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    }
};

namespace {

// Blocks before making the descriptor, since an unblocked signal would take its normal action
// instead of waiting to be read. The old mask is handed out even when signalfd fails, so it can
// still be restored.
status_t TakeOverTerminationSignals(int* signalFd, sigset_t* previous)
{
    sigset_t termination;
    sigemptyset(&termination);
    sigaddset(&termination, SIGINT);
    sigaddset(&termination, SIGTERM);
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
    // With SIGPIPE ignored, writing to a client that has gone fails with EPIPE instead of ending
    // the process.
    signal(SIGPIPE, SIG_IGN);
    std::string path;
    std::string& problem = fImpl->startProblem;
    status_t status = kit::SocketPathFor(signature, true, &path, &problem);
    if (status == B_OK)
        status = kit::AppServer::Claim(path, &fImpl->server, &problem);
    if (status == B_OK) {
        status = TakeOverTerminationSignals(&fImpl->signalFd, &fImpl->previousMask);
        fImpl->maskChanged = true;
        if (status != B_OK)
            problem = std::string("cannot take over SIGINT and SIGTERM: ") + std::strerror(errno);
    }
    if (status == B_OK) {
        fImpl->quitNotice = std::make_unique<kit::QuitNotice>(fImpl->signalFd);
        be_app = this;
        kit::SocketServedByThisThread() = path;
        WatchFd(fImpl->signalFd, POLLIN, [this](short) {
            signalfd_siginfo info {};
            // Reads until the non-blocking descriptor is empty; SIGINT and SIGTERM pending
            // together give two calls of Quit.
            while (read(fImpl->signalFd, &info, sizeof info) == ssize_t(sizeof info))
                Quit();
        });
        status = fImpl->server->Start(
            [this](int fd, short events, std::function<void(short)> callback) {
                return WatchFd(fd, events, std::move(callback));
            },
            [this](int fd) { UnwatchFd(fd); },
            [](BMessage* message) {
                // Once quitting, a request is dropped undispatched; a sender waiting for a reply
                // gets B_NO_REPLY when the server releases the reply path.
                if (!kit::EventLoop::QuitRequestedOnThisThread())
                    kit::EventLoop::DispatchOnThisThread(message, nullptr);
            });
    }
    fImpl->status = status;
    if (status != B_OK && problem.empty())
        problem = "cannot start (status " + std::to_string(status) + ")";
    if (status == B_OK)
        problem.clear();
    // A caller that passes no error pointer never sees a failed object: the process exits with 1
    // here.
    if (error != nullptr) {
        *error = status;
    } else if (status != B_OK) {
        // In the program's own voice: users know its name, not its signature.
        std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, problem.c_str());
        std::exit(1);
    }
}

BApplication::~BApplication()
{
    if (fImpl->server && kit::SocketServedByThisThread() == fImpl->server->Path())
        kit::SocketServedByThisThread().clear();
    // Destroyed here, while the signals are still blocked. Left to Impl, it would go after the
    // mask was restored, and a pending SIGTERM could end the process before the socket and lock
    // files were removed.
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

const char* BApplication::StartProblem() const
{
    return fImpl->startProblem.c_str();
}

// Returns only after the loop has ended, or at once with the start-up error in place of a thread
// id.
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

// The pointer is borrowed from the application and dies with it; null without an application.
kit::QuitNotice* kit::QuitNoticeOfApplication()
{
    return be_app != nullptr ? be_app->fImpl->quitNotice.get() : nullptr;
}

void kit::RemoveApplicationSocket()
{
    // The server and its path are made before any other thread starts and
    // live as long as the application.
    if (be_app != nullptr && be_app->fImpl->server)
        be_app->fImpl->server->RemoveFiles();
}

// Sets the served path again because the loop may run on another thread than the constructor did.
// The flag is raised before the hook, so a B_READY_TO_RUN dispatched from inside ReadyToRun does
// not run it twice.
void BApplication::LoopStarting()
{
    if (fImpl->server)
        kit::SocketServedByThisThread() = fImpl->server->Path();
    if (!fImpl->readyToRunDone) {
        fImpl->readyToRunDone = true;
        ReadyToRun();
    }
}

// The lock stays held until the destructor, so a new instance is still refused between the two.
// Signals stay blocked too, but this loop no longer reads them.
void BApplication::LoopEnded()
{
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
    if (message != nullptr && message->what == B_READY_TO_RUN) {
        if (!fImpl->readyToRunDone) {
            fImpl->readyToRunDone = true;
            ReadyToRun();
        }
        return;
    }
    BLooper::DispatchMessage(message, handler);
}
