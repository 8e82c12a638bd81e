// The flattened form of a BMessage, version 1. All integers little-endian.
//
//   message   := magic    u32   0x47534d51 (the bytes "QMSG")
//                version  u16   1
//                reserved u16   0
//                what     u32
//                nfields  u32
//                nspecs   u32
//                current  i32   index of the current specifier, -1..nspecs-1
//                field * nfields
//                spec * nspecs
//   field     := namelen u8 (1..255)  name (no NUL byte)  type u32  count u32 (>= 1)
//                value * count
//   value     := bool: u8 0 or 1 | int32, float: 4 bytes | int64, double: 8 bytes
//                string:  len u32, bytes (no NUL byte; none appended)
//                message: len u32, a nested message of exactly len bytes
//   spec      := len u32, a nested message of exactly len bytes
//
// Field names are unique within a message. Nesting (messages in fields or
// specifiers) is limited to kMaxNestingDepth levels, on both sides. The
// decoder checks every length and count against the bytes actually left
// before it reserves anything, rejects unknown types and versions, and
// requires its input to be consumed exactly; any violation gives B_BAD_DATA
// and leaves the target message empty.
#include <Message.h>

#include "internal/MessageCodec.h"
#include "internal/Wire.h"

#include <cstring>

using kit::MessageCodec;
using kit::MessageField;

namespace {

constexpr uint32 kMagic = 0x47534d51;
constexpr uint32 kVersion = 1;
constexpr size_t kHeaderSize = 24;
constexpr size_t kMinFieldSize = 1 + 1 + 4 + 4 + 1;

// Reads from a byte range and refuses to go past its end.
class Reader {
public:
    Reader(const char* data, size_t size) : fData(data), fLeft(size) {}

    size_t Left() const { return fLeft; }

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

// The fixed values of a field are kept in host order; the wire is
// little-endian, so on a big-endian host each value is reversed.
void CopyFixedValues(char* out, const char* in, size_t count, size_t size)
{
    if constexpr (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__) {
        std::memcpy(out, in, count * size);
    } else {
        for (size_t i = 0; i < count; i++) {
            for (size_t b = 0; b < size; b++)
                out[i * size + b] = in[i * size + size - 1 - b];
        }
    }
}

ssize_t MeasureField(const MessageField& field, int depth)
{
    ssize_t size = ssize_t(1 + field.name.size() + 4 + 4);
    if (field.type == B_STRING_TYPE) {
        for (size_t i = 0; i < field.strings.size(); i++)
            size += ssize_t(4 + field.strings[i].size());
    } else if (field.type == B_MESSAGE_TYPE) {
        for (const auto& nested : field.messages) {
            ssize_t nestedSize = MessageCodec::Measure(*nested, depth + 1);
            if (nestedSize < 0)
                return -1;
            size += 4 + nestedSize;
        }
    } else {
        size += ssize_t(field.fixed.size());
    }
    return size;
}

char* WriteU32(char* out, uint32 value)
{
    kit::PutU32(out, value);
    return out + 4;
}

char* WriteNested(const BMessage& nested, char* out)
{
    char* lengthAt = out;
    char* end = MessageCodec::Write(nested, out + 4);
    kit::PutU32(lengthAt, uint32(end - out - 4));
    return end;
}

char* WriteField(const MessageField& field, char* out)
{
    *out++ = char(field.name.size());
    std::memcpy(out, field.name.data(), field.name.size());
    out += field.name.size();
    out = WriteU32(out, field.type);
    out = WriteU32(out, uint32(field.Count()));
    if (field.type == B_STRING_TYPE) {
        for (size_t i = 0; i < field.strings.size(); i++) {
            const std::string& text = field.strings[i];
            out = WriteU32(out, uint32(text.size()));
            std::memcpy(out, text.data(), text.size());
            out += text.size();
        }
    } else if (field.type == B_MESSAGE_TYPE) {
        for (const auto& nested : field.messages)
            out = WriteNested(*nested, out);
    } else {
        size_t size = kit::FixedValueSize(field.type);
        CopyFixedValues(out, field.fixed.data(), field.fixed.size() / size, size);
        out += field.fixed.size();
    }
    return out;
}

status_t ReadNested(Reader& reader, BMessage& nested, int depth)
{
    uint32 length = 0;
    const char* bytes = nullptr;
    if (!reader.U32(&length) || !reader.Bytes(length, &bytes))
        return B_BAD_DATA;
    return MessageCodec::Read(bytes, length, nested, depth + 1);
}

status_t ReadValues(Reader& reader, MessageField& field, uint32 count, int depth)
{
    if (field.type == B_STRING_TYPE) {
        if (count > reader.Left() / 4)
            return B_BAD_DATA;
        field.strings.Reserve(count);
        for (uint32 i = 0; i < count; i++) {
            uint32 length = 0;
            const char* bytes = nullptr;
            if (!reader.U32(&length) || !reader.Bytes(length, &bytes)
                || std::memchr(bytes, '\0', length) != nullptr)
                return B_BAD_DATA;
            field.strings.Add(std::string(bytes, length));
        }
        return B_OK;
    }
    if (field.type == B_MESSAGE_TYPE) {
        if (count > reader.Left() / (4 + kHeaderSize))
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
    size_t size = kit::FixedValueSize(field.type);
    const char* bytes = nullptr;
    if (count > reader.Left() / size || !reader.Bytes(count * size, &bytes))
        return B_BAD_DATA;
    if (field.type == B_BOOL_TYPE) {
        for (uint32 i = 0; i < count; i++) {
            if (uint8(bytes[i]) > 1)
                return B_BAD_DATA;
        }
    }
    field.fixed.resize(count * size);
    CopyFixedValues(field.fixed.data(), bytes, count, size);
    return B_OK;
}

status_t ReadField(Reader& reader, kit::MessageCodec::Impl& impl, int depth)
{
    uint8 nameLength = 0;
    const char* name = nullptr;
    uint32 type = 0;
    uint32 count = 0;
    if (!reader.U8(&nameLength) || nameLength == 0 || !reader.Bytes(nameLength, &name)
        || std::memchr(name, '\0', nameLength) != nullptr || !reader.U32(&type)
        || !reader.U32(&count) || count == 0 || !kit::IsKnownFieldType(type))
        return B_BAD_DATA;
    auto field = std::make_unique<MessageField>();
    field->name.assign(name, nameLength);
    field->type = type;
    if (impl.Find(field->name.c_str()) != nullptr)
        return B_BAD_DATA;
    if (ReadValues(reader, *field, count, depth) != B_OK)
        return B_BAD_DATA;
    impl.fields.push_back(std::move(field));
    return B_OK;
}

status_t ReadBody(Reader& reader, BMessage& message, int depth)
{
    uint32 magic = 0, version = 0, what = 0, fieldCount = 0, specCount = 0, current = 0;
    if (!reader.U32(&magic) || magic != kMagic || !reader.U32(&version) || version != kVersion
        || !reader.U32(&what) || !reader.U32(&fieldCount) || !reader.U32(&specCount)
        || !reader.U32(&current))
        return B_BAD_DATA;
    int32 currentIndex = int32(current);
    if (currentIndex < -1 || (specCount > 0 && currentIndex >= int64(specCount))
        || (specCount == 0 && currentIndex != -1))
        return B_BAD_DATA;
    if (fieldCount > reader.Left() / kMinFieldSize)
        return B_BAD_DATA;
    kit::MessageCodec::Impl& impl = MessageCodec::ImplOf(message);
    message.what = what;
    impl.fields.reserve(fieldCount);
    for (uint32 i = 0; i < fieldCount; i++) {
        if (ReadField(reader, impl, depth) != B_OK)
            return B_BAD_DATA;
    }
    if (specCount > reader.Left() / (4 + kHeaderSize))
        return B_BAD_DATA;
    impl.specifiers.reserve(specCount);
    for (uint32 i = 0; i < specCount; i++) {
        auto specifier = std::make_unique<BMessage>();
        if (ReadNested(reader, *specifier, depth) != B_OK)
            return B_BAD_DATA;
        impl.specifiers.push_back(std::move(specifier));
    }
    impl.currentSpecifier = currentIndex;
    return reader.Left() == 0 ? B_OK : B_BAD_DATA;
}

}  // namespace

namespace kit {

ssize_t MessageCodec::Measure(const BMessage& message, int depth)
{
    if (depth >= kMaxNestingDepth)
        return -1;
    const kit::MessageCodec::Impl& impl = ImplOf(message);
    ssize_t size = ssize_t(kHeaderSize);
    for (const auto& field : impl.fields) {
        ssize_t fieldSize = MeasureField(*field, depth);
        if (fieldSize < 0)
            return -1;
        size += fieldSize;
    }
    for (const auto& specifier : impl.specifiers) {
        ssize_t specSize = Measure(*specifier, depth + 1);
        if (specSize < 0)
            return -1;
        size += 4 + specSize;
    }
    return size;
}

char* MessageCodec::Write(const BMessage& message, char* out)
{
    const kit::MessageCodec::Impl& impl = ImplOf(message);
    out = WriteU32(out, kMagic);
    out = WriteU32(out, kVersion);
    out = WriteU32(out, message.what);
    out = WriteU32(out, uint32(impl.fields.size()));
    out = WriteU32(out, uint32(impl.specifiers.size()));
    out = WriteU32(out, uint32(impl.currentSpecifier));
    for (const auto& field : impl.fields)
        out = WriteField(*field, out);
    for (const auto& specifier : impl.specifiers)
        out = WriteNested(*specifier, out);
    return out;
}

status_t MessageCodec::Read(const char* in, size_t size, BMessage& message, int depth)
{
    if (depth >= kMaxNestingDepth)
        return B_BAD_DATA;
    Reader reader(in, size);
    return ReadBody(reader, message, depth);
}

}  // namespace kit

ssize_t BMessage::FlattenedSize() const
{
    ssize_t size = MessageCodec::Measure(*this, 0);
    return size < 0 ? ssize_t(B_BAD_VALUE) : size;
}

status_t BMessage::Flatten(char* buffer, ssize_t size) const
{
    ssize_t needed = FlattenedSize();
    if (needed < 0)
        return status_t(needed);
    if (buffer == nullptr || size < needed)
        return B_BAD_VALUE;
    MessageCodec::Write(*this, buffer);
    return B_OK;
}

std::string BMessage::Flatten() const
{
    ssize_t needed = FlattenedSize();
    if (needed < 0)
        return {};
    std::string out(size_t(needed), '\0');
    MessageCodec::Write(*this, out.data());
    return out;
}

status_t BMessage::Unflatten(const char* buffer, ssize_t size)
{
    MakeEmpty();
    what = 0;
    if (buffer == nullptr || size < 0)
        return B_BAD_VALUE;
    status_t status = MessageCodec::Read(buffer, size_t(size), *this, 0);
    if (status != B_OK) {
        MakeEmpty();
        what = 0;
    }
    return status;
}
