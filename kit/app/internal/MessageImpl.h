// The inside of a BMessage, shared by the field code and the flattening
// code. Values live behind stable addresses (strings and nested messages are
// heap objects) so a pointer handed out by FindString stays valid while the
// field exists, even when more values are added to it.
#pragma once

#include <Message.h>

#include <memory>
#include <string>
#include <vector>

namespace kit {

// Bytes one value of a fixed-size type takes, or 0 for strings and messages.
size_t FixedValueSize(type_code type);
bool IsKnownFieldType(type_code type);

struct MessageField {
    std::string name;
    type_code type = 0;
    std::vector<char> fixed;                          // packed fixed-size values
    std::vector<std::unique_ptr<std::string>> strings;
    std::vector<std::unique_ptr<BMessage>> messages;

    int32 Count() const;
};

}  // namespace kit

struct BMessage::Impl {
    std::vector<std::unique_ptr<kit::MessageField>> fields;
    std::vector<std::unique_ptr<BMessage>> specifiers;
    int32 currentSpecifier = -1;
    std::shared_ptr<kit::ReplyPath> replyPath;
    bool isReply = false;

    kit::MessageField* Find(const char* name) const;
    void CopyContentFrom(const Impl& other);
};
