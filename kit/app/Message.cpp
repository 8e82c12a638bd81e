// BMessage fields: named, typed values, several per name. Specifiers,
// replies and flattening live in their own files.
#include <Message.h>

#include "internal/MessageCodec.h"
#include "internal/ReplyPath.h"

#include <cstdio>
#include <cstring>

using kit::MessageField;

namespace {

// The field to append a value of `type` to, created when absent.
status_t FieldForAdd(kit::MessageCodec::Impl& impl, const char* name, type_code type,
    MessageField** out)
{
    // The flattened form keeps the name's length in one byte and refuses length zero, so names of
    // 1 to 255 bytes are the ones that can be sent.
    if (name == nullptr || name[0] == '\0' || std::strlen(name) > 255)
        return B_BAD_VALUE;
    MessageField* field = impl.Find(name);
    if (field == nullptr) {
        field = &impl.NewField(name, type);
    } else if (field->type != type) {
        // The field is left as it was: adding an int64 to a name that holds an int32 fails and the
        // int32 stays.
        return B_BAD_TYPE;
    }
    *out = field;
    return B_OK;
}

// T must have exactly the stored size of the type. Values are packed end to end and FindFixed
// locates them by sizeof(T), so a wrong T would shift each later value.
template <typename T>
status_t AddFixed(kit::MessageCodec::Impl& impl, const char* name, type_code type, T value)
{
    MessageField* field = nullptr;
    status_t status = FieldForAdd(impl, name, type, &field);
    if (status != B_OK)
        return status;
    field->values.AppendFixed(&value, sizeof(T));
    return B_OK;
}

// The length leaves out the terminator. Callers make sure the text holds no zero byte, since
// readers may take it as C text.
status_t AddText(kit::MessageCodec::Impl& impl, const char* name, const char* text, size_t length)
{
    MessageField* field = nullptr;
    status_t status = FieldForAdd(impl, name, B_STRING_TYPE, &field);
    if (status != B_OK)
        return status;
    return field->values.AddString(text, length) ? B_OK : B_NO_MEMORY;
}

}  // namespace

BMessage::BMessage() : fImpl(std::make_unique<Impl>())
{
}

BMessage::BMessage(uint32 command) : what(command), fImpl(std::make_unique<Impl>())
{
}

BMessage::BMessage(const BMessage& other) : what(other.what), fImpl(std::make_unique<Impl>())
{
    fImpl->CopyContentFrom(*other.fImpl);
}

BMessage& BMessage::operator=(const BMessage& other)
{
    // Assigning a message to itself is skipped, so CopyContentFrom is not asked here to read from
    // the content it is replacing.
    if (this != &other) {
        what = other.what;
        fImpl->CopyContentFrom(*other.fImpl);
    }
    return *this;
}

BMessage::~BMessage()
{
    // Copies carry no reply path, so destroying a copy, such as the one PostMessage queues, does
    // not end the sender's wait; destroying the original does.
    if (fImpl->replyPath)
        fImpl->replyPath->Abandon();
}

status_t BMessage::AddInt32(const char* name, int32 value)
{
    return AddFixed(*fImpl, name, B_INT32_TYPE, value);
}
status_t BMessage::AddInt64(const char* name, int64 value)
{
    return AddFixed(*fImpl, name, B_INT64_TYPE, value);
}
status_t BMessage::AddFloat(const char* name, float value)
{
    return AddFixed(*fImpl, name, B_FLOAT_TYPE, value);
}
status_t BMessage::AddDouble(const char* name, double value)
{
    return AddFixed(*fImpl, name, B_DOUBLE_TYPE, value);
}

status_t BMessage::AddBool(const char* name, bool value)
{
    // A bool is kept as one byte, 0 or 1, whatever the size of bool. FindBool reads that byte
    // back, and the decoder refuses other values.
    return AddFixed(*fImpl, name, B_BOOL_TYPE, uint8(value ? 1 : 0));
}

status_t BMessage::AddString(const char* name, const char* value)
{
    if (value == nullptr)
        return B_BAD_VALUE;
    return AddText(*fImpl, name, value, std::strlen(value));
}

status_t BMessage::AddString(const char* name, const std::string& value)
{
    // A std::string can hold zero bytes, but FindString hands out C text that would stop at the
    // first one, and the decoder refuses such text. It is turned down here instead of being cut
    // short.
    if (value.find('\0') != std::string::npos)
        return B_BAD_VALUE;
    return AddText(*fImpl, name, value.data(), value.size());
}

status_t BMessage::AddMessage(const char* name, const BMessage* message)
{
    if (message == nullptr)
        return B_BAD_VALUE;
    MessageField* field = nullptr;
    status_t status = FieldForAdd(*fImpl, name, B_MESSAGE_TYPE, &field);
    if (status != B_OK)
        return status;
    // The nested message is copied whole, so the caller keeps its own and later changes to it do
    // not show here. Nested messages live in the field's messages, not in its values.
    field->messages.push_back(std::make_unique<BMessage>(*message));
    return B_OK;
}

bool BMessage::HasField(const char* name) const
{
    return name != nullptr && fImpl->Find(name) != nullptr;
}

// Either output may be null when it is not wanted; neither is written when the name is absent.
status_t BMessage::GetInfo(const char* name, type_code* type, int32* count) const
{
    const MessageField* field = name != nullptr ? fImpl->Find(name) : nullptr;
    if (field == nullptr)
        return B_NAME_NOT_FOUND;
    if (type != nullptr)
        *type = field->type;
    if (count != nullptr)
        *count = field->Count();
    return B_OK;
}

// Counts names, not values: three int32 values under one name count as one.
int32 BMessage::CountNames() const
{
    return int32(fImpl->fieldCount);
}

status_t BMessage::RemoveName(const char* name)
{
    if (name == nullptr)
        return B_BAD_VALUE;
    const auto fields = fImpl->Fields();
    for (size_t i = 0; i < fields.size(); i++) {
        // Names are unique within a message, so the first match is the only one. The loop stops
        // there because removal changes the fields it is walking.
        if (fields[i].name == name) {
            fImpl->RemoveField(i);
            return B_OK;
        }
    }
    return B_NAME_NOT_FOUND;
}

status_t BMessage::MakeEmpty()
{
    fImpl->Clear();
    return B_OK;
}

bool BMessage::IsEmpty() const
{
    // The command code plays no part: a message with only `what` set counts as empty.
    return fImpl->fieldCount == 0 && fImpl->specifierCount == 0;
}

void BMessage::PrintToStream() const
{
    uint32 code = what;
    std::printf("BMessage(0x%08x) {\n", unsigned(code));
    // Only the first value of a string or int32 field is printed; other types show just their name
    // and count.
    for (const MessageField& field : fImpl->Fields()) {
        std::printf("  %s (%d values)", field.name.c_str(), int(field.Count()));
        if (field.type == B_STRING_TYPE)
            std::printf(" = \"%s\"", field.values.StringAt(0));
        if (field.type == B_INT32_TYPE) {
            int32 first = 0;
            // The values are raw bytes, so the number is copied out rather than read through a
            // cast pointer.
            std::memcpy(&first, field.values.Data(), sizeof first);
            std::printf(" = %d", int(first));
        }
        std::printf("\n");
    }
    std::printf("  %d specifiers, current %d\n}\n", int(fImpl->specifierCount),
        int(fImpl->currentSpecifier));
}
