// libFuzzer target for the decoders of what arrives from a peer: the frame
// envelope and the flattened message. Whatever the input, decoding must
// not crash or read out of bounds, and anything accepted must flatten back
// to exactly the same bytes (the form is canonical). A message decoded
// into again and again, as the kit's server does, must come out the same
// as a fresh one whatever it held before.
#include <Message.h>

#include "internal/MessageImpl.h"
#include "internal/Wire.h"

#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    if (size >= kit::kFrameHeaderSize) {
        kit::FrameHeader header;
        if (kit::DecodeFrameHeader(bytes, &header) == B_OK && size_t(header.length) + 4 <= size) {
            BMessage framed;
            kit::DecodeFrameMessage(bytes + kit::kFrameHeaderSize,
                size_t(header.length) + 4 - kit::kFrameHeaderSize, header.flags, &framed);
        }
    }
    static BMessage reused;
    const status_t reusedStatus = reused.Unflatten(bytes, ssize_t(size));
    BMessage message;
    const status_t status = message.Unflatten(bytes, ssize_t(size));
    if (status != reusedStatus)
        std::abort();
    if (status == B_OK) {
        std::string again = message.Flatten();
        if (again.size() != size || std::memcmp(again.data(), data, size) != 0)
            std::abort();
        if (reused.Flatten() != again || kit::MessageCost(message) == 0)
            std::abort();
        BMessage copy(message);
        int32 position = 0;
        const char* property = nullptr;
        while (copy.GetCurrentSpecifier(&position, nullptr, nullptr, &property) == B_OK)
            copy.PopSpecifier();
    }
    return 0;
}
