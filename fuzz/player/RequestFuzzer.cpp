// libFuzzer target for the player's request resolution: a request with a
// specifier stack chosen by the input (known and unknown commands,
// properties and forms, any index, missing or mistyped fields, a cursor
// moved anywhere) is answered against an in-memory player. Whatever the
// request, the reply is either a success or an "error" and nothing else,
// and a refused request changes nothing.
#include "DemoPlayer.h"
#include "RequestTable.h"

#include <QuorvantProtocol.h>

#include <AppDefs.h>
#include <Message.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Takes bytes from the input; zeros once it runs out.
class Input {
public:
    Input(const uint8_t* data, size_t size) : fData(data), fLeft(size) {}

    uint8_t Byte()
    {
        // Running dry is not an error: every later choice reads as 0, so even an empty input
        // builds a complete request and the counted loops below still end.
        if (fLeft == 0)
            return 0;
        fLeft--;
        return *fData++;
    }

    // Lowest byte first, on any host: FE FF FF FF gives -2.
    int32 Int32()
    {
        uint32 value = 0;
        for (int i = 0; i < 4; i++)
            value |= uint32(Byte()) << (8 * i);
        return int32(value);
    }

    std::string Text()
    {
        std::string text;
        for (uint8_t length = Byte() % 9; length > 0; length--) {
            // The text is later passed as a C string, which a NUL would cut short, so NUL becomes
            // 'x'.
            char c = char(Byte());
            text += c == '\0' ? 'x' : c;
        }
        return text;
    }

private:
    const uint8_t* fData;
    size_t fLeft;
};

// A first byte of 0 to 9 picks from the table; any other value makes the next four bytes the code.
// Commands the player knows thus come up often without shutting out unknown ones.
uint32 ChooseWhat(Input& in)
{
    using namespace quorvant;
    static const uint32 known[] = { B_COUNT_PROPERTIES, B_GET_PROPERTY, B_EXECUTE_PROPERTY,
        B_DELETE_PROPERTY, kTransportPrevious, kTransportPlay, kTransportPause, kTransportStop,
        kTransportNext, B_SET_PROPERTY };
    uint8_t choice = in.Byte();
    if (choice < sizeof known / sizeof known[0])
        return known[choice];
    return uint32(in.Int32());
}

int32 ChooseIndex(Input& in)
{
    // The player holds at most three titles, so these sit on and just around the ends of its list,
    // plus the two extremes where index arithmetic could overflow.
    static const int32 special[] = { 0, 1, 2, -1, -2, -3, INT32_MIN, INT32_MAX };
    uint8_t choice = in.Byte();
    if (choice < sizeof special / sizeof special[0])
        return special[choice];
    return in.Int32();
}

// Draws the form, then the property, then the index. The order and the moduli decide what a saved
// input means, so changing them turns old inputs into different requests.
BMessage ChooseSpecifier(Input& in)
{
    static const uint32 forms[] = { B_DIRECT_SPECIFIER, B_INDEX_SPECIFIER, B_NO_SPECIFIER };
    uint8_t form = in.Byte();
    BMessage specifier(form < 3 ? forms[form] : uint32(in.Int32()));
    switch (in.Byte() % 6) {
    case 0:
        specifier.AddString("property", quorvant::kPropertyEntry);
        break;
    case 1:
        specifier.AddString("property", quorvant::kPropertyPlaylist);
        break;
    case 2:
        specifier.AddString("property", quorvant::kPropertyPlayer);
        break;
    case 3:
        specifier.AddString("property", in.Text().c_str());
        break;
    case 4:
        // An integer where the other cases put a string, to reach the wrong-type path.
        specifier.AddInt32("property", 7);
        break;
    default:
        break;  // no property at all
    }
    switch (in.Byte() % 4) {
    case 0:
        specifier.AddInt32("index", ChooseIndex(in));
        break;
    case 1:
        specifier.AddString("index", "1");
        break;
    case 2:
        // Two values under one field name, drawn separately, so they may disagree.
        specifier.AddInt32("index", ChooseIndex(in));
        specifier.AddInt32("index", ChooseIndex(in));
        break;
    default:
        break;
    }
    return specifier;
}

// What a refused request must leave alone. The defaulted comparison covers each field, so state
// added here joins the check, provided Take fills it in.
struct Snapshot {
    std::vector<std::string> titles;
    int32 current;
    player::DemoPlayer::State state;

    bool operator==(const Snapshot&) const = default;
};

Snapshot Take(const player::DemoPlayer& demo)
{
    Snapshot snapshot { {}, demo.CurrentIndex(), demo.PlaybackState() };
    int32 count = 0;
    demo.Count(&count);
    for (int32 i = 0; i < count; i++) {
        std::string title;
        demo.Title(i, &title);
        snapshot.titles.push_back(title);
    }
    return snapshot;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Input in(data, size);
    std::vector<std::string> titles;
    for (uint8_t count = in.Byte() % 4; count > 0; count--)
        titles.push_back("title " + std::to_string(titles.size()));
    // The callback returns 0 each time, so two snapshots cannot differ merely because time has
    // passed.
    player::DemoPlayer demo(titles, 0, [] { return bigtime_t(0); });

    BMessage request(ChooseWhat(in));
    for (uint8_t depth = in.Byte() % 4; depth > 0; depth--) {
        BMessage specifier = ChooseSpecifier(in);
        request.AddSpecifier(&specifier);
    }
    // Drawn independently of the depth, so there may be more pops than specifiers: depth 1 with 3
    // pops goes past the end of the stack.
    for (uint8_t pops = in.Byte() % 4; pops > 0; pops--)
        request.PopSpecifier();

    const Snapshot before = Take(demo);
    // The reply starts out dirty, with a code and a field that no answer may have, so the checks
    // below fail if AnswerRequest adds to it without clearing it first.
    BMessage reply(FourCC("junk"));
    reply.AddString("stale", "left over");
    player::AnswerRequest(request, demo, &reply);
    // For reading what a saved input does: REQUEST_FUZZER_PRINT=1.
    if (std::getenv("REQUEST_FUZZER_PRINT") != nullptr)
        reply.PrintToStream();

    using namespace quorvant;
    if (reply.what != B_REPLY && reply.what != B_MESSAGE_NOT_UNDERSTOOD)
        std::abort();
    if (reply.HasField("stale"))
        std::abort();
    // An error must be an int32 other than B_OK and the reply's only field; a half-built success
    // with an error added is caught by the name count.
    if (reply.HasField(kFieldError)) {
        int32 error = 0;
        if (reply.FindInt32(kFieldError, &error) != B_OK || error == B_OK
            || reply.CountNames() != 1)
            std::abort();
        if (!(Take(demo) == before))
            std::abort();
    } else if (reply.what != B_REPLY) {
        // Not-understood is acceptable only together with an error field, so a reply without one
        // has to be B_REPLY.
        std::abort();
    }
    if (reply.FlattenedSize() < 0)
        std::abort();
    return 0;
}
