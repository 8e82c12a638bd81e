// An address for messages: an application signature. Cheap to make; the
// connection to the target is made on first send and reused by every
// messenger of the same thread for the same signature.
#pragma once

#include <SupportDefs.h>

#include <string>

class BHandler;
class BLooper;
class BMessage;

class BMessenger {
public:
    BMessenger();
    explicit BMessenger(const char* signature, team_id team = -1, status_t* result = nullptr);
    BMessenger(const BMessenger&) = default;
    BMessenger& operator=(const BMessenger&) = default;
    ~BMessenger();

    // True when a process currently serves the signature.
    bool IsValid() const;
    const char* Signature() const;

    // One-way sends. B_OK once the message is written to the connection;
    // B_TIMED_OUT when the receiver does not take it within timeout. No
    // reply is asked for, so replyTo is not used.
    status_t SendMessage(uint32 command, BHandler* replyTo = nullptr) const;
    status_t SendMessage(BMessage* message, BHandler* replyTo = nullptr,
        bigtime_t timeout = B_INFINITE_TIMEOUT) const;
    // Synchronous: waits for the reply. To a signature nobody serves it
    // fails at once with B_BAD_PORT_ID; when the receiver drops the request
    // unanswered the reply's what is B_NO_REPLY; when the receiver dies
    // before answering it returns an error at once (B_IO_ERROR). A finite
    // reply timeout gives B_TIMED_OUT, and then every send from this thread
    // to the same signature fails at once with B_TIMED_OUT, sending
    // nothing, until the late reply has come (the receiver reading again)
    // or the receiver has gone. From the thread that runs (or, before
    // Run, made) the target application it returns B_MESSAGE_TO_SELF at
    // once instead of waiting for itself. Once this process's application
    // is asked to quit, any send (waiting or new) fails with B_CANCELED. On
    // every failure *reply is left empty.
    status_t SendMessage(uint32 command, BMessage* reply) const;
    status_t SendMessage(BMessage* message, BMessage* reply,
        bigtime_t deliveryTimeout = B_INFINITE_TIMEOUT,
        bigtime_t replyTimeout = B_INFINITE_TIMEOUT) const;

private:
    std::string fSignature;
};

namespace kit {
// Why this process's messengers cannot reach any application: which
// runtime directory and why (missing, not a directory, another user's,
// open to others), for the program to print after a B_PERMISSION_DENIED
// or B_BAD_PORT_ID; empty while the directory is usable.
std::string RuntimeDirectoryProblem();
}  // namespace kit
