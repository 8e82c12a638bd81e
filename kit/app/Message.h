// A message: a command code (`what`) plus named, typed fields, each name
// holding one or more values of one type, and a stack of scripting
// specifiers. Messages cross processes in the flattened form described in
// MessageFlattening.cpp. A BMessage is owned by one thread at a time.
#pragma once

#include <AppDefs.h>
#include <SupportDefs.h>

#include <memory>
#include <string>
#include <vector>

class BMessenger;
namespace kit {
class ReplyPath;
struct MessageCodec;
}  // namespace kit

class BMessage {
public:
    uint32 what = 0;

    BMessage();
    explicit BMessage(uint32 what);
    BMessage(const BMessage& other);  // copies fields and specifiers, not the reply path
    BMessage& operator=(const BMessage& other);
    virtual ~BMessage();  // an unanswered request sends B_NO_REPLY

    // Fields. Add appends a value under name; a name keeps the type of its
    // first value (another type gives B_BAD_TYPE).
    status_t AddInt32(const char* name, int32 value);
    status_t AddInt64(const char* name, int64 value);
    status_t AddBool(const char* name, bool value);
    status_t AddFloat(const char* name, float value);
    status_t AddDouble(const char* name, double value);
    status_t AddString(const char* name, const char* value);
    status_t AddString(const char* name, const std::string& value);
    status_t AddMessage(const char* name, const BMessage* message);

    // Find gives B_OK and the value, B_NAME_NOT_FOUND when the name is
    // absent, B_BAD_TYPE for another type, B_BAD_INDEX past the last value.
    // FindString sets *value to nullptr on failure; the text lives as long
    // as the field.
    status_t FindInt32(const char* name, int32* value) const;
    status_t FindInt32(const char* name, int32 index, int32* value) const;
    status_t FindInt64(const char* name, int64* value) const;
    status_t FindInt64(const char* name, int32 index, int64* value) const;
    status_t FindBool(const char* name, bool* value) const;
    status_t FindBool(const char* name, int32 index, bool* value) const;
    status_t FindFloat(const char* name, float* value) const;
    status_t FindFloat(const char* name, int32 index, float* value) const;
    status_t FindDouble(const char* name, double* value) const;
    status_t FindDouble(const char* name, int32 index, double* value) const;
    status_t FindString(const char* name, const char** value) const;
    status_t FindString(const char* name, int32 index, const char** value) const;
    status_t FindString(const char* name, std::string* value) const;
    status_t FindMessage(const char* name, BMessage* message) const;
    status_t FindMessage(const char* name, int32 index, BMessage* message) const;

    bool HasField(const char* name) const;
    status_t GetInfo(const char* name, type_code* type, int32* count = nullptr) const;
    int32 CountNames() const;
    status_t RemoveName(const char* name);
    // Removes every field and specifier; `what` and the reply path stay.
    // A little of the storage is kept, so a message refilled over and over
    // stops allocating.
    status_t MakeEmpty();
    bool IsEmpty() const;

    // Scripting specifiers. Each is a message whose what is the form
    // (B_DIRECT_SPECIFIER, B_INDEX_SPECIFIER) with a string "property" and,
    // for the index form, an int32 "index". The last one added is current.
    status_t AddSpecifier(const char* property);
    status_t AddSpecifier(const char* property, int32 index);
    status_t AddSpecifier(const BMessage* specifier);
    bool HasSpecifiers() const;
    int32 CountSpecifiers() const;
    // The current specifier: its position in the stack (-1 when none is
    // left), the specifier message, its form and its property.
    status_t GetCurrentSpecifier(int32* index, BMessage* specifier = nullptr, int32* form = nullptr,
        const char** property = nullptr) const;
    // Moves to the one added before the current one.
    status_t PopSpecifier();

    // Replies. A message received from another process remembers where it
    // came from; answering it once is allowed.
    bool IsSourceWaiting() const;
    bool IsReply() const;
    status_t SendReply(uint32 command);
    status_t SendReply(BMessage* reply);

    // Flattening (the wire form; see MessageFlattening.cpp).
    ssize_t FlattenedSize() const;
    status_t Flatten(char* buffer, ssize_t size) const;
    std::string Flatten() const;
    status_t Unflatten(const char* buffer, ssize_t size);

    void PrintToStream() const;

private:
    friend struct kit::MessageCodec;
    struct Impl;
    std::unique_ptr<Impl> fImpl;

public:
    // Kit-internal: the path a reply takes back to a waiting sender.
    void SetReplyPath_(std::shared_ptr<kit::ReplyPath> path);
    // Kit-internal: moves that path to other (which has none), so other is
    // the one to answer, or to say B_NO_REPLY when destroyed unanswered.
    void HandReplyTo_(BMessage* other);
};
