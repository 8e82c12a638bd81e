// The application: a looper that runs on the thread calling Run, reachable
// from other processes through a Unix-domain socket named after its
// signature in the per-user runtime directory. Requests from other
// processes are read in the same poll loop as the queue. SIGINT and SIGTERM
// end the loop; SIGPIPE is ignored process-wide. Once the application is
// asked to quit (Quit from any thread, or either signal, even while its
// own thread waits in a send), every send of the process fails with
// B_CANCELED, a waiting one included.
#pragma once

#include <Looper.h>

namespace kit {
class QuitNotice;
QuitNotice* QuitNoticeOfApplication();
// For a process that ends at once, without leaving Run (its display went
// away): removes the application's socket and lock file, so no sender
// finds a dead socket. Any thread; nothing without an application.
void RemoveApplicationSocket();
}  // namespace kit

class BApplication : public BLooper {
public:
    // When the signature is malformed or already served by a running
    // process, or the runtime directory cannot be used, says so on stderr
    // (the program's name, the path, the reason) and exits with status 1.
    explicit BApplication(const char* signature);
    // The same, reporting through *error instead of exiting.
    BApplication(const char* signature, status_t* error);
    ~BApplication() override;

    status_t InitCheck() const;
    const char* Signature() const;
    // Why the application could not start: the file or directory and the
    // reason, without the program's name; empty once it started.
    const char* StartProblem() const;

    // Loops on the calling thread: ReadyToRun once, then messages, until
    // Quit or a termination signal. Before returning, quits and joins every
    // other looper of the process still running. Returns the thread id.
    thread_id Run() override;
    void Quit() override;

    virtual void ReadyToRun();
    void MessageReceived(BMessage* message) override;
    void DispatchMessage(BMessage* message, BHandler* handler) override;

private:
    // ReadyToRun runs here: on the loop thread, before any message.
    void LoopStarting() override;
    // Stops listening, so senders fail at once instead of waiting.
    void LoopEnded() override;

    friend kit::QuitNotice* kit::QuitNoticeOfApplication();
    friend void kit::RemoveApplicationSocket();

    struct Impl;
    std::unique_ptr<Impl> fImpl;
};

extern BApplication* be_app;
