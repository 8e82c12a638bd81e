// Decoding the flattened form described in MessageFlattening.cpp. Every
// count and length is checked against the bytes left before anything is
// reserved; nothing a peer sends can make it read past the input.
#include <Message.h>

#include "internal/FlatFormat.h"
#include "internal/MessageCodec.h"
#include "internal/Wire.h"

#include <cstring>
#include <optional>
#include <string_view>
#include <unordered_set>

using kit::MessageCodec;
using kit::MessageField;

namespace {

// Reads from a byte range and refuses to go past its end.
class Reader {
public:
    Reader(const char* data, size_t size) : fData(data), fLeft(size) {}

    size_t Left() const { return fLeft; }

    // Gives a pointer into the input, not a copy. The count is compared with what is left before
    // the pointer moves, so a huge length cannot wrap round: with 10 bytes left, 11 is refused and
    // the reader stays where it was.
    bool Bytes(size_t count, const char** out)
    {
        if (count > fLeft)
            return false;
        *out = fData;
        fData += count;
        fLeft -= count;
        return true;
    }

    bool U32(uint32* value)
    {
        const char* raw = nullptr;
        if (!Bytes(4, &raw))
            return false;
        *value = kit::GetU32(raw);
        return true;
    }

    bool U8(uint8* value)
    {
        const char* raw = nullptr;
        if (!Bytes(1, &raw))
            return false;
        *value = uint8(raw[0]);
        return true;
    }

private:
    const char* fData;
    size_t fLeft;
};

// The names already read in one message, as views of the input. A message
// usually has a few fields and its own look-up is quickest; a peer's frame
// may carry tens of thousands, which must not cost a comparison with every
// earlier one.
constexpr uint32 kLinearNameCheck = 32;
using NameSet = std::unordered_set<std::string_view>;

// The nested message gets a reader over exactly its own length. ReadBody wants that used up, so a
// wrong length fails rather than spilling into the next value.
status_t ReadNested(Reader& reader, BMessage& nested, int depth)
{
    uint32 length = 0;
    const char* bytes = nullptr;
    if (!reader.U32(&length) || !reader.Bytes(length, &bytes))
        return B_BAD_DATA;
    return MessageCodec::Read(bytes, length, nested, depth + 1);
}

// The view points into the input and has no terminator, so it must be used with its length. A zero
// byte inside the text is refused, as AddString does.
bool ReadString(Reader& reader, std::string_view* text)
{
    uint32 length = 0;
    const char* bytes = nullptr;
    if (!reader.U32(&length) || !reader.Bytes(length, &bytes)
        || std::memchr(bytes, '\0', length) != nullptr)
        return false;
    *text = std::string_view(bytes, length);
    return true;
}

// Strings are checked and measured first, so they land in one buffer of
// the right size.
status_t ReadStrings(Reader& reader, kit::ValueStore& values, uint32 count)
{
    // Each string takes at least its four length bytes, so 40 bytes left can hold no more than 10
    // strings. A larger count is refused before any loop or reservation.
    if (count > reader.Left() / 4)
        return B_BAD_DATA;
    // The copied reader walks ahead while the real one stays at the first string for the second
    // pass.
    Reader probe = reader;
    size_t bytes = 0;
    std::string_view text;
    for (uint32 i = 0; i < count; i++) {
        if (!ReadString(probe, &text))
            return B_BAD_DATA;
        // One byte more per string for its terminator: "ab" and an empty string need 3 + 1 = 4
        // bytes.
        bytes += text.size() + 1;
    }
    values.ReserveStrings(bytes, count);
    for (uint32 i = 0; i < count; i++) {
        if (!ReadString(reader, &text) || !values.AddString(text.data(), text.size()))
            return B_BAD_DATA;
    }
    return B_OK;
}

status_t ReadMessages(Reader& reader, MessageField& field, uint32 count, int depth)
{
    // The smallest nested message is its length and a bare header, which bounds the count before
    // memory is reserved for it.
    if (count > reader.Left() / (4 + kit::kMessageHeaderSize))
        return B_BAD_DATA;
    field.messages.reserve(count);
    for (uint32 i = 0; i < count; i++) {
        auto nested = std::make_unique<BMessage>();
        if (ReadNested(reader, *nested, depth) != B_OK)
            return B_BAD_DATA;
        field.messages.push_back(std::move(nested));
    }
    return B_OK;
}

status_t ReadFixed(Reader& reader, MessageField& field, uint32 count)
{
    // The size must not be zero, as it divides below. ReadField has refused unknown types and
    // ReadValues has sent strings and messages elsewhere, so a fixed-size type is left.
    size_t size = kit::FixedValueSize(field.type);
    const char* bytes = nullptr;
    // Dividing avoids a product that could overflow: with 20 bytes left and 8-byte values, 20 / 8
    // = 2, so a count of 3 is refused. After that count * size fits the input.
    if (count > reader.Left() / size || !reader.Bytes(count * size, &bytes))
        return B_BAD_DATA;
    // Checked before anything is stored, so a bool field holds only the bytes 0 and 1 that AddBool
    // writes.
    if (field.type == B_BOOL_TYPE) {
        for (uint32 i = 0; i < count; i++) {
            if (uint8(bytes[i]) > 1)
                return B_BAD_DATA;
        }
    }
    kit::CopyFixedValues(field.values.Extend(count * size, count), bytes, count, size);
    return B_OK;
}

status_t ReadValues(Reader& reader, MessageField& field, uint32 count, int depth)
{
    if (field.type == B_STRING_TYPE)
        return ReadStrings(reader, field.values, count);
    if (field.type == B_MESSAGE_TYPE)
        return ReadMessages(reader, field, count, depth);
    return ReadFixed(reader, field, count);
}

status_t ReadField(Reader& reader, kit::MessageCodec::Impl& impl, NameSet* names, int depth)
{
    uint8 nameLength = 0;
    const char* name = nullptr;
    uint32 type = 0;
    uint32 count = 0;
    // The order matters: each part is read only when the one before it was good, and memchr runs
    // only on a name known to lie in the input. A count of zero is refused, so a decoded field has
    // a first value.
    if (!reader.U8(&nameLength) || nameLength == 0 || !reader.Bytes(nameLength, &name)
        || std::memchr(name, '\0', nameLength) != nullptr || !reader.U32(&type)
        || !reader.U32(&count) || count == 0 || !kit::IsKnownFieldType(type))
        return B_BAD_DATA;
    const std::string_view view(name, nameLength);
    // insert reports false in `second` when the name is already there. The set's views point into
    // the input, not into the message, so they stay good while fields are added.
    bool duplicate = names != nullptr ? !names->insert(view).second : impl.Find(view) != nullptr;
    if (duplicate)
        return B_BAD_DATA;
    return ReadValues(reader, impl.NewField(view, type), count, depth);
}

status_t ReadBody(Reader& reader, BMessage& message, int depth)
{
    uint32 magic = 0, version = 0, what = 0, fieldCount = 0, specCount = 0, current = 0;
    if (!reader.U32(&magic) || magic != kit::kMessageMagic || !reader.U32(&version)
        || version != kit::kMessageVersion || !reader.U32(&what) || !reader.U32(&fieldCount)
        || !reader.U32(&specCount) || !reader.U32(&current))
        return B_BAD_DATA;
    // The position is sent as unsigned and read as signed, so 0xFFFFFFFF becomes -1, meaning no
    // specifier is current. With two specifiers -1, 0 and 1 are accepted; with none only -1 is.
    int32 currentIndex = int32(current);
    if (currentIndex < -1 || (specCount > 0 && currentIndex >= int64(specCount))
        || (specCount == 0 && currentIndex != -1))
        return B_BAD_DATA;
    // Keeps a false count from reserving more fields than the remaining bytes could describe.
    if (fieldCount > reader.Left() / kit::kMinFieldSize)
        return B_BAD_DATA;
    kit::MessageCodec::Impl& impl = MessageCodec::ImplOf(message);
    message.what = what;
    impl.fieldStore.reserve(fieldCount);
    std::optional<NameSet> names;
    // Up to 32 fields are checked by the message's own look-up; from 33 on the set is used.
    if (fieldCount > kLinearNameCheck)
        names.emplace(fieldCount);
    for (uint32 i = 0; i < fieldCount; i++) {
        if (ReadField(reader, impl, names ? &*names : nullptr, depth) != B_OK)
            return B_BAD_DATA;
    }
    if (specCount > reader.Left() / (4 + kit::kMessageHeaderSize))
        return B_BAD_DATA;
    impl.specifierStore.reserve(specCount);
    for (uint32 i = 0; i < specCount; i++) {
        // The 0 is a placeholder: reading the nested message sets the specifier's real `what`.
        if (ReadNested(reader, impl.NewSpecifier(0), depth) != B_OK)
            return B_BAD_DATA;
    }
    impl.currentSpecifier = currentIndex;
    // Bytes left over make the message bad, for the outer message as for nested ones.
    return reader.Left() == 0 ? B_OK : B_BAD_DATA;
}

}  // namespace

namespace kit {

status_t MessageCodec::Read(const char* in, size_t size, BMessage& message, int depth)
{
    // Nesting recurses, so the limit also bounds the stack. The outermost message has depth 0, and
    // depths up to kMaxNestingDepth - 1 are read.
    if (depth >= kMaxNestingDepth)
        return B_BAD_DATA;
    Reader reader(in, size);
    return ReadBody(reader, message, depth);
}

}  // namespace kit

status_t BMessage::Unflatten(const char* buffer, ssize_t size)
{
    // Old content goes before the arguments are checked, so a failed call also leaves the message
    // empty. MakeEmpty keeps `what`, hence the separate reset.
    MakeEmpty();
    what = 0;
    if (buffer == nullptr || size < 0)
        return B_BAD_VALUE;
    status_t status = MessageCodec::Read(buffer, size_t(size), *this, 0);
    // A failure part way has already set `what` and some fields. They are wiped, so a caller gets
    // the whole message or none of it.
    if (status != B_OK) {
        MakeEmpty();
        what = 0;
    }
    return status;
}
