// Decoding the largest frame a peer may send, packed with as many fields as
// fit, against decoding a frame of the same size holding one string: the
// ratio tells whether the decoder's cost grows with the input alone.
// Then what frames of the largest size cost in memory once decoded, packed
// so that they decode to as much as they can, against their own size (the
// kit's account of a message, which bounds the loopers' queues).
// Usage: decode_bench [rounds].
#include "Stats.h"

#include <PackedFields.h>

#include <AppDefs.h>
#include <Message.h>

#include "internal/MessageImpl.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using testsupport::PutU32;

constexpr size_t kFrameLimit = 1u << 20;
constexpr size_t kEnvelope = 8;  // serial and flags, inside the length
constexpr size_t kMessageHeader = 24;

std::string Header(uint32 fieldCount)
{
    std::string out;
    PutU32(out, 0x47534d51);
    PutU32(out, 1);
    PutU32(out, FourCC("many"));
    PutU32(out, fieldCount);
    PutU32(out, 0);
    PutU32(out, uint32(-1));
    return out;
}

// Written by hand: adding this many fields through BMessage is slow itself.
std::string ManyFields()
{
    const size_t count = (kFrameLimit - kEnvelope - kMessageHeader) / testsupport::kTinyFieldSize;
    std::string out = Header(uint32(count));
    testsupport::PutTinyFields(out, count);
    return out;
}

std::string OneString(size_t size)
{
    BMessage message(FourCC("many"));
    BMessage probe(FourCC("many"));
    probe.AddString("pad", "");
    message.AddString("pad", std::string(size - probe.Flatten().size(), 'x'));
    return message.Flatten();
}

std::string EmptyStrings()
{
    BMessage message(FourCC("strs"));
    BMessage probe(FourCC("strs"));
    probe.AddString("s", "");
    const size_t count = (kFrameLimit - kEnvelope - probe.Flatten().size()) / 4 + 1;
    for (size_t i = 0; i < count; i++)
        message.AddString("s", "");
    return message.Flatten();
}

std::string EmptyMessages()
{
    BMessage message(FourCC("msgs")), empty;
    BMessage probe(FourCC("msgs"));
    probe.AddMessage("m", &empty);
    const size_t one = 4 + empty.Flatten().size();
    const size_t count = (kFrameLimit - kEnvelope - probe.Flatten().size()) / one + 1;
    for (size_t i = 0; i < count; i++)
        message.AddMessage("m", &empty);
    return message.Flatten();
}

void PrintDecodedMemory(const char* what, const std::string& bytes)
{
    BMessage message;
    if (message.Unflatten(bytes.data(), ssize_t(bytes.size())) != B_OK) {
        std::fprintf(stderr, "decode_bench: input refused\n");
        std::exit(1);
    }
    const size_t decoded = kit::MessageCost(message);
    std::printf("decoded memory, %s: %zu bytes from a %zu-byte frame, ratio %.2f\n", what, decoded,
        bytes.size(), double(decoded) / double(bytes.size()));
}

double DecodeMicros(const std::string& bytes)
{
    BMessage message;
    auto start = std::chrono::steady_clock::now();
    status_t status = message.Unflatten(bytes.data(), ssize_t(bytes.size()));
    auto end = std::chrono::steady_clock::now();
    if (status != B_OK) {
        std::fprintf(stderr, "decode_bench: input refused (%d)\n", int(status));
        std::exit(1);
    }
    return std::chrono::duration<double, std::micro>(end - start).count();
}

}  // namespace

int main(int argc, char** argv)
{
    int rounds = argc > 1 ? std::atoi(argv[1]) : 20;
    if (rounds < 1)
        rounds = 1;
    std::string many = ManyFields();
    std::string single = OneString(many.size());
    std::vector<double> manyTimes, singleTimes;
    for (int i = 0; i < rounds; i++) {
        manyTimes.push_back(DecodeMicros(many));
        singleTimes.push_back(DecodeMicros(single));
    }
    Summary a = Summarize(manyTimes);
    Summary b = Summarize(singleTimes);
    std::printf("decode of a %zu-byte message, median (p99) in us\n", many.size());
    std::printf("  %zu fields:   %10.1f (%10.1f)\n",
        size_t((many.size() - kMessageHeader) / testsupport::kTinyFieldSize), a.median, a.p99);
    std::printf("  one string:   %10.1f (%10.1f)\n", b.median, b.p99);
    std::printf("  ratio:        %10.1f\n", a.median / b.median);
    std::printf("\n");
    PrintDecodedMemory("one field each", many);
    PrintDecodedMemory("empty strings", EmptyStrings());
    PrintDecodedMemory("empty messages", EmptyMessages());
    PrintDecodedMemory("one string", single);
    return 0;
}
