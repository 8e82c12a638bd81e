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
//                specifier * nspecs
//   field     := namelen u8 (1..255)  name (no NUL byte)  type u32  count u32 (>= 1)
//                value * count
//   value     := bool: u8 0 or 1 | int32, float: 4 bytes | int64, double: 8 bytes
//                string:  len u32, bytes (no NUL byte; none appended)
//                message: len u32, a nested message of exactly len bytes
//   specifier := len u32, a nested message of exactly len bytes
//
// Field names are unique within a message. Nesting (messages in fields or
// specifiers) is limited to kMaxNestingDepth levels, on both sides. The
// decoder checks every length and count against the bytes actually left
// before it reserves anything, rejects unknown types and versions, and
// requires its input to be consumed exactly; any violation gives B_BAD_DATA
// and leaves the target message empty.
#include <Message.h>

#include "internal/FlatFormat.h"
#include "internal/MessageCodec.h"
#include "internal/Wire.h"

#include <cstring>

using kit::MessageCodec;
using kit::MessageField;

namespace {

ssize_t MeasureField(const MessageField& field, int depth)
{
    ssize_t size = ssize_t(1 + field.name.size() + 4 + 4);
    if (field.type == B_STRING_TYPE) {
        // Each value is stored with a NUL; on the wire it has a length instead.
        size += ssize_t(field.values.Used() + 3 * size_t(field.values.Count()));
    } else if (field.type == B_MESSAGE_TYPE) {
        for (const auto& nested : field.messages) {
            ssize_t nestedSize = MessageCodec::Measure(*nested, depth + 1);
            if (nestedSize < 0)
                return -1;
            size += 4 + nestedSize;
        }
    } else {
        size += ssize_t(field.values.Used());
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
        const kit::ValueStore& values = field.values;
        for (uint32 i = 0; i < values.Count(); i++) {
            const size_t length = values.LengthAt(i);
            out = WriteU32(out, uint32(length));
            std::memcpy(out, values.StringAt(i), length);
            out += length;
        }
    } else if (field.type == B_MESSAGE_TYPE) {
        for (const auto& nested : field.messages)
            out = WriteNested(*nested, out);
    } else {
        size_t size = kit::FixedValueSize(field.type);
        kit::CopyFixedValues(out, field.values.Data(), field.values.Count(), size);
        out += field.values.Used();
    }
    return out;
}

}  // namespace

namespace kit {

ssize_t MessageCodec::Measure(const BMessage& message, int depth)
{
    if (depth >= kMaxNestingDepth)
        return -1;
    const kit::MessageCodec::Impl& impl = ImplOf(message);
    ssize_t size = ssize_t(kit::kMessageHeaderSize);
    for (const MessageField& field : impl.Fields()) {
        ssize_t fieldSize = MeasureField(field, depth);
        if (fieldSize < 0)
            return -1;
        size += fieldSize;
    }
    for (const auto& specifier : impl.Specifiers()) {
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
    out = WriteU32(out, kit::kMessageMagic);
    out = WriteU32(out, kit::kMessageVersion);
    out = WriteU32(out, message.what);
    out = WriteU32(out, uint32(impl.fieldCount));
    out = WriteU32(out, uint32(impl.specifierCount));
    out = WriteU32(out, uint32(impl.currentSpecifier));
    for (const MessageField& field : impl.Fields())
        out = WriteField(field, out);
    for (const auto& specifier : impl.Specifiers())
        out = WriteNested(*specifier, out);
    return out;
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
