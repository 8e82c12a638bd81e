// BMessage fields: named, typed values, several per name. Specifiers,
// replies and flattening live in their own files.
#include <Message.h>

#include "internal/MessageCodec.h"
#include "internal/ReplyPath.h"

#include <cstdio>
#include <cstring>

namespace kit {

size_t FixedValueSize(type_code type)
{
    switch (type) {
    case B_BOOL_TYPE: return 1;
    case B_INT32_TYPE: return 4;
    case B_FLOAT_TYPE: return 4;
    case B_INT64_TYPE: return 8;
    case B_DOUBLE_TYPE: return 8;
    default: return 0;
    }
}

bool IsKnownFieldType(type_code type)
{
    return FixedValueSize(type) != 0 || type == B_STRING_TYPE || type == B_MESSAGE_TYPE;
}

int32 MessageField::Count() const
{
    if (type == B_STRING_TYPE)
        return int32(strings.size());
    if (type == B_MESSAGE_TYPE)
        return int32(messages.size());
    return int32(fixed.size() / FixedValueSize(type));
}

}  // namespace kit

using kit::MessageField;

kit::MessageField* BMessage::Impl::Find(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    for (const auto& field : fields) {
        if (field->name == name)
            return field.get();
    }
    return nullptr;
}

void BMessage::Impl::CopyContentFrom(const Impl& other)
{
    fields.clear();
    for (const auto& field : other.fields) {
        auto copy = std::make_unique<MessageField>();
        copy->name = field->name;
        copy->type = field->type;
        copy->fixed = field->fixed;
        for (size_t i = 0; i < field->strings.size(); i++)
            copy->strings.Add(field->strings[i]);
        for (const auto& message : field->messages)
            copy->messages.push_back(std::make_unique<BMessage>(*message));
        fields.push_back(std::move(copy));
    }
    specifiers.clear();
    for (const auto& specifier : other.specifiers)
        specifiers.push_back(std::make_unique<BMessage>(*specifier));
    currentSpecifier = other.currentSpecifier;
    isReply = other.isReply;
}

namespace {

// The field to append a value of `type` to, created when absent.
status_t FieldForAdd(kit::MessageCodec::Impl& impl, const char* name, type_code type, MessageField** out)
{
    if (name == nullptr || name[0] == '\0' || std::strlen(name) > 255)
        return B_BAD_VALUE;
    MessageField* field = impl.Find(name);
    if (field == nullptr) {
        if (impl.fields.empty())
            impl.fields.reserve(4);   // most messages have a few fields
        auto created = std::make_unique<MessageField>();
        created->name = name;
        created->type = type;
        field = created.get();
        impl.fields.push_back(std::move(created));
    } else if (field->type != type) {
        return B_BAD_TYPE;
    }
    *out = field;
    return B_OK;
}

template <typename T>
status_t AddFixed(kit::MessageCodec::Impl& impl, const char* name, type_code type, T value)
{
    MessageField* field = nullptr;
    status_t status = FieldForAdd(impl, name, type, &field);
    if (status != B_OK)
        return status;
    const char* bytes = reinterpret_cast<const char*>(&value);
    field->fixed.append(bytes, sizeof(T));
    return B_OK;
}

}  // namespace

BMessage::BMessage()
    : fImpl(std::make_unique<Impl>())
{
}

BMessage::BMessage(uint32 command)
    : what(command), fImpl(std::make_unique<Impl>())
{
}

BMessage::BMessage(const BMessage& other)
    : what(other.what), fImpl(std::make_unique<Impl>())
{
    fImpl->CopyContentFrom(*other.fImpl);
}

BMessage& BMessage::operator=(const BMessage& other)
{
    if (this != &other) {
        what = other.what;
        fImpl->CopyContentFrom(*other.fImpl);
    }
    return *this;
}

BMessage::~BMessage()
{
    if (fImpl->replyPath)
        fImpl->replyPath->Abandon();
}

status_t BMessage::AddInt32(const char* name, int32 value) { return AddFixed(*fImpl, name, B_INT32_TYPE, value); }
status_t BMessage::AddInt64(const char* name, int64 value) { return AddFixed(*fImpl, name, B_INT64_TYPE, value); }
status_t BMessage::AddFloat(const char* name, float value) { return AddFixed(*fImpl, name, B_FLOAT_TYPE, value); }
status_t BMessage::AddDouble(const char* name, double value) { return AddFixed(*fImpl, name, B_DOUBLE_TYPE, value); }

status_t BMessage::AddBool(const char* name, bool value)
{
    return AddFixed(*fImpl, name, B_BOOL_TYPE, uint8(value ? 1 : 0));
}

status_t BMessage::AddString(const char* name, const char* value)
{
    if (value == nullptr)
        return B_BAD_VALUE;
    return AddString(name, std::string(value));
}

status_t BMessage::AddString(const char* name, const std::string& value)
{
    if (value.find('\0') != std::string::npos)
        return B_BAD_VALUE;
    MessageField* field = nullptr;
    status_t status = FieldForAdd(*fImpl, name, B_STRING_TYPE, &field);
    if (status != B_OK)
        return status;
    field->strings.Add(value);
    return B_OK;
}

status_t BMessage::AddMessage(const char* name, const BMessage* message)
{
    if (message == nullptr)
        return B_BAD_VALUE;
    MessageField* field = nullptr;
    status_t status = FieldForAdd(*fImpl, name, B_MESSAGE_TYPE, &field);
    if (status != B_OK)
        return status;
    field->messages.push_back(std::make_unique<BMessage>(*message));
    return B_OK;
}

bool BMessage::HasField(const char* name) const
{
    return fImpl->Find(name) != nullptr;
}

status_t BMessage::GetInfo(const char* name, type_code* type, int32* count) const
{
    const MessageField* field = fImpl->Find(name);
    if (field == nullptr)
        return B_NAME_NOT_FOUND;
    if (type != nullptr)
        *type = field->type;
    if (count != nullptr)
        *count = field->Count();
    return B_OK;
}

int32 BMessage::CountNames() const
{
    return int32(fImpl->fields.size());
}

status_t BMessage::RemoveName(const char* name)
{
    auto& fields = fImpl->fields;
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        if ((*it)->name == name) {
            fields.erase(it);
            return B_OK;
        }
    }
    return B_NAME_NOT_FOUND;
}

status_t BMessage::MakeEmpty()
{
    fImpl->fields.clear();
    fImpl->specifiers.clear();
    fImpl->currentSpecifier = -1;
    return B_OK;
}

bool BMessage::IsEmpty() const
{
    return fImpl->fields.empty() && fImpl->specifiers.empty();
}

void BMessage::PrintToStream() const
{
    uint32 code = what;
    std::printf("BMessage(0x%08x) {\n", unsigned(code));
    for (const auto& field : fImpl->fields) {
        std::printf("  %s (%d values)", field->name.c_str(), int(field->Count()));
        if (field->type == B_STRING_TYPE && !field->strings.empty())
            std::printf(" = \"%s\"", field->strings[0].c_str());
        if (field->type == B_INT32_TYPE) {
            int32 first = 0;
            std::memcpy(&first, field->fixed.data(), sizeof first);
            std::printf(" = %d", int(first));
        }
        std::printf("\n");
    }
    std::printf("  %d specifiers, current %d\n}\n", int(fImpl->specifiers.size()),
        int(fImpl->currentSpecifier));
}
