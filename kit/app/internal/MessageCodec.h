// Kit-internal access to a BMessage's inside, for the flattening code and
// the transport (which marks replies). Any thread that owns the message.
#pragma once

#include <Message.h>

#include "MessageImpl.h"

namespace kit {

struct MessageCodec {
    using Impl = BMessage::Impl;

    static BMessage::Impl& ImplOf(BMessage& message) { return *message.fImpl; }
    static const BMessage::Impl& ImplOf(const BMessage& message) { return *message.fImpl; }

    // Flattened size, or -1 when the message nests deeper than the limit.
    static ssize_t Measure(const BMessage& message, int depth);
    // Writes exactly Measure(message) bytes at out.
    static char* Write(const BMessage& message, char* out);
    // Decodes size bytes into an empty message.
    static status_t Read(const char* in, size_t size, BMessage& message, int depth);
};

}  // namespace kit
