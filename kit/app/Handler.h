// A message handler. A handler belongs to at most one looper and is called
// only on that looper's thread.
#pragma once

#include <SupportDefs.h>

#include <string>

class BLooper;
class BMessage;

class BHandler {
public:
    explicit BHandler(const char* name = nullptr);
    virtual ~BHandler();

    // Default: a request whose sender waits gets B_MESSAGE_NOT_UNDERSTOOD;
    // anything else is dropped.
    virtual void MessageReceived(BMessage* message);

    BLooper* Looper() const;
    const char* Name() const;
    void SetName(const char* name);

private:
    friend class BLooper;
    std::string fName;
    BLooper* fLooper = nullptr;
};
