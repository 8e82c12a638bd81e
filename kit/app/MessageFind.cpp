// Reading BMessage fields: every Find reports why it failed, and a string
// found stays valid as long as its field.
#include <Message.h>

#include "internal/MessageCodec.h"

#include <cstring>

using kit::MessageField;

namespace {

// Shared by the Find methods. The checks run in the order name, type, index, so a wrong type is
// reported even when the index is also out of range. A null name counts as absent, and *out is set
// only on success.
status_t FieldForFind(const kit::MessageCodec::Impl& impl, const char* name, type_code type,
    int32 index, const MessageField** out)
{
    const MessageField* field = name != nullptr ? impl.Find(name) : nullptr;
    if (field == nullptr)
        return B_NAME_NOT_FOUND;
    if (field->type != type)
        return B_BAD_TYPE;
    // A negative index is refused here, which lets callers convert the index to an unsigned type
    // afterwards.
    if (index < 0 || index >= field->Count())
        return B_BAD_INDEX;
    *out = field;
    return B_OK;
}

template <typename T>
status_t FindFixed(const kit::MessageCodec::Impl& impl, const char* name, type_code type,
    int32 index, T* value)
{
    const MessageField* field = nullptr;
    status_t status = FieldForFind(impl, name, type, index, &field);
    if (status != B_OK)
        return status;
    // Values lie end to end, so the int32 at index 2 starts at byte 8. They are copied because the
    // bytes need not be aligned for T. A null value only asks whether the entry exists, and on
    // failure the caller's variable keeps what it had.
    if (value != nullptr)
        std::memcpy(value, field->values.Data() + size_t(index) * sizeof(T), sizeof(T));
    return B_OK;
}

}  // namespace

// The forms without an index read the first value, index 0, and fail in the same ways.
status_t BMessage::FindInt32(const char* name, int32* value) const
{
    return FindInt32(name, 0, value);
}
status_t BMessage::FindInt64(const char* name, int64* value) const
{
    return FindInt64(name, 0, value);
}
status_t BMessage::FindBool(const char* name, bool* value) const
{
    return FindBool(name, 0, value);
}
status_t BMessage::FindFloat(const char* name, float* value) const
{
    return FindFloat(name, 0, value);
}
status_t BMessage::FindDouble(const char* name, double* value) const
{
    return FindDouble(name, 0, value);
}

status_t BMessage::FindInt32(const char* name, int32 index, int32* value) const
{
    return FindFixed(*fImpl, name, B_INT32_TYPE, index, value);
}

status_t BMessage::FindInt64(const char* name, int32 index, int64* value) const
{
    return FindFixed(*fImpl, name, B_INT64_TYPE, index, value);
}

status_t BMessage::FindFloat(const char* name, int32 index, float* value) const
{
    return FindFixed(*fImpl, name, B_FLOAT_TYPE, index, value);
}

status_t BMessage::FindDouble(const char* name, int32 index, double* value) const
{
    return FindFixed(*fImpl, name, B_DOUBLE_TYPE, index, value);
}

status_t BMessage::FindBool(const char* name, int32 index, bool* value) const
{
    // Read as the single byte AddBool stored, so the offset does not depend on the size of bool,
    // then turned into a bool only on success.
    uint8 raw = 0;
    status_t status = FindFixed(*fImpl, name, B_BOOL_TYPE, index, &raw);
    if (status == B_OK && value != nullptr)
        *value = raw != 0;
    return status;
}

status_t BMessage::FindString(const char* name, const char** value) const
{
    return FindString(name, 0, value);
}

status_t BMessage::FindString(const char* name, int32 index, const char** value) const
{
    const MessageField* field = nullptr;
    status_t status = FieldForFind(*fImpl, name, B_STRING_TYPE, index, &field);
    // Unlike the number forms, this writes on failure too, so an old pointer is not mistaken for a
    // result. The text still belongs to the field.
    if (value != nullptr)
        *value = status == B_OK ? field->values.StringAt(uint32(index)) : nullptr;
    return status;
}

status_t BMessage::FindString(const char* name, std::string* value) const
{
    const MessageField* field = nullptr;
    status_t status = FieldForFind(*fImpl, name, B_STRING_TYPE, 0, &field);
    // Copies the text by its stored length, so the result outlives the field. On failure the
    // string is left unchanged, where the pointer form gives null.
    if (status == B_OK && value != nullptr)
        value->assign(field->values.StringAt(0), field->values.LengthAt(0));
    return status;
}

status_t BMessage::FindMessage(const char* name, BMessage* message) const
{
    return FindMessage(name, 0, message);
}

status_t BMessage::FindMessage(const char* name, int32 index, BMessage* message) const
{
    const MessageField* field = nullptr;
    status_t status = FieldForFind(*fImpl, name, B_MESSAGE_TYPE, index, &field);
    // Assignment copies `what`, fields and specifiers over the caller's message, so changing the
    // result does not touch the stored one. On failure the caller's message is unchanged.
    if (status == B_OK && message != nullptr)
        *message = *field->messages[size_t(index)];
    return status;
}
