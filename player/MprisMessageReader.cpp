#include "MprisMessageReader.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace player {

namespace {

status_t ReadBasic(sd_bus_message* message, char type, MprisValue* value, MprisBudget* budget)
{
    union {
        uint8_t byte;
        int boolean;
        int16_t i16;
        uint16_t u16;
        int32_t i32;
        uint32_t u32;
        int64_t i64;
        uint64_t u64;
        double real;
        const char* text;
        int fd;
    } cell {};
    if (sd_bus_message_read_basic(message, type, &cell) < 0)
        return B_BAD_DATA;
    using Kind = MprisValue::Kind;
    switch (type) {
    case SD_BUS_TYPE_STRING:
    case SD_BUS_TYPE_OBJECT_PATH:
    case SD_BUS_TYPE_SIGNATURE: {
        const size_t length = std::strlen(cell.text);
        if (length > budget->bytes)
            return B_NO_MEMORY;
        budget->bytes -= length;
        value->kind = type == SD_BUS_TYPE_OBJECT_PATH ? Kind::ObjectPath : Kind::String;
        value->text.assign(cell.text, length);
        return B_OK;
    }
    case SD_BUS_TYPE_BOOLEAN:
        value->kind = Kind::Boolean;
        value->boolean = cell.boolean != 0;
        return B_OK;
    case SD_BUS_TYPE_DOUBLE:
        value->kind = Kind::Real;
        value->real = cell.real;
        return B_OK;
    case SD_BUS_TYPE_BYTE:
        value->integer = cell.byte;
        break;
    case SD_BUS_TYPE_INT16:
        value->integer = cell.i16;
        break;
    case SD_BUS_TYPE_UINT16:
        value->integer = cell.u16;
        break;
    case SD_BUS_TYPE_INT32:
        value->integer = cell.i32;
        break;
    case SD_BUS_TYPE_UINT32:
        value->integer = cell.u32;
        break;
    case SD_BUS_TYPE_INT64:
        value->integer = cell.i64;
        break;
    case SD_BUS_TYPE_UINT64:
        // Beyond int64 only as a bad peer's count would be; kept as the most.
        value->integer = cell.u64 > uint64_t(INT64_MAX) ? INT64_MAX : int64(cell.u64);
        break;
    default:
        // A file descriptor or a type this reader does not know: nothing a
        // mirror needs, kept as an empty value.
        value->kind = Kind::Empty;
        return B_OK;
    }
    value->kind = Kind::Integer;
    return B_OK;
}

// The dictionary keys the mirror reads; the values of all others are
// skipped unread (VLC sends ten or so per track, and most go unused).
bool Wanted(const std::string& key)
{
    static constexpr std::string_view kWanted[] = { "mpris:trackid", "xesam:title", "xesam:url",
        "Metadata", "PlaybackStatus", "CanControl", "CanPlay", "CanPause", "CanGoNext",
        "CanGoPrevious", "Volume", "Tracks", "HasTrackList" };
    return std::find(std::begin(kWanted), std::end(kWanted), key) != std::end(kWanted);
}

// A variant is read as the value inside it: nothing of ours asks which
// values came wrapped, and a node less per dictionary entry is an
// allocation less for every key of every track.
status_t ReadVariant(sd_bus_message* message, const char* contents, MprisValue* value,
    MprisBudget* budget)
{
    if (budget->depth == 0)
        return B_NO_MEMORY;
    if (sd_bus_message_enter_container(message, SD_BUS_TYPE_VARIANT, contents) <= 0)
        return B_BAD_DATA;
    budget->depth--;
    const status_t status = ReadMprisValue(message, value, budget);
    budget->depth++;
    if (status != B_OK)
        return status == B_NAME_NOT_FOUND ? B_BAD_DATA : status;
    return sd_bus_message_exit_container(message) < 0 ? B_BAD_DATA : B_OK;
}

status_t ReadContainer(sd_bus_message* message, char type, const char* contents, MprisValue* value,
    MprisBudget* budget)
{
    using Kind = MprisValue::Kind;
    if (budget->depth == 0)
        return B_NO_MEMORY;
    if (sd_bus_message_enter_container(message, type, contents) <= 0)
        return B_BAD_DATA;
    // A struct reads as a list.
    value->kind = type == SD_BUS_TYPE_DICT_ENTRY ? Kind::DictEntry : Kind::Array;
    if (type == SD_BUS_TYPE_DICT_ENTRY)
        value->items.reserve(2);
    budget->depth--;
    status_t status = B_OK;
    for (;;) {
        if (type == SD_BUS_TYPE_ARRAY && value->items.size() == budget->arrayItems) {
            // The rest is skipped item by item, unread.
            if (sd_bus_message_at_end(message, false) > 0) {
                status = B_NAME_NOT_FOUND;
                break;
            }
            if (sd_bus_message_skip(message, nullptr) < 0) {
                status = B_BAD_DATA;
                break;
            }
            continue;
        }
        MprisValue item;
        status = ReadMprisValue(message, &item, budget);
        if (status != B_OK)
            break;
        // An entry of no interest is left out of its dictionary.
        if (item.kind == MprisValue::Kind::Empty && type == SD_BUS_TYPE_ARRAY && contents != nullptr
            && contents[0] == SD_BUS_TYPE_DICT_ENTRY_BEGIN)
            continue;
        value->items.push_back(std::move(item));
        if (value->kind == MprisValue::Kind::DictEntry && value->items.size() == 1
            && value->items[0].kind == MprisValue::Kind::String && !Wanted(value->items[0].text)) {
            value->kind = MprisValue::Kind::Empty;
            value->items.clear();
            if (sd_bus_message_skip(message, nullptr) < 0) {
                status = B_BAD_DATA;
                break;
            }
        }
    }
    budget->depth++;
    if (status != B_NAME_NOT_FOUND)
        return status;
    return sd_bus_message_exit_container(message) < 0 ? B_BAD_DATA : B_OK;
}

}  // namespace

status_t ReadMprisValue(sd_bus_message* message, MprisValue* value, MprisBudget* budget)
{
    char type = 0;
    const char* contents = nullptr;
    const int peeked = sd_bus_message_peek_type(message, &type, &contents);
    if (peeked < 0)
        return B_BAD_DATA;
    if (peeked == 0)
        return B_NAME_NOT_FOUND;
    if (budget->nodes == 0)
        return B_NO_MEMORY;
    budget->nodes--;
    *value = MprisValue();
    switch (type) {
    case SD_BUS_TYPE_VARIANT:
        return ReadVariant(message, contents, value, budget);
    case SD_BUS_TYPE_ARRAY:
    case SD_BUS_TYPE_STRUCT:
    case SD_BUS_TYPE_DICT_ENTRY:
        return ReadContainer(message, type, contents, value, budget);
    default:
        return ReadBasic(message, type, value, budget);
    }
}

status_t ReadMprisArguments(sd_bus_message* message, MprisValue* arguments, MprisBudget* budget)
{
    *arguments = MprisValue::List({});
    for (;;) {
        MprisValue item;
        const status_t status = ReadMprisValue(message, &item, budget);
        if (status == B_NAME_NOT_FOUND)
            return B_OK;
        if (status != B_OK)
            return status;
        arguments->items.push_back(std::move(item));
    }
}

}  // namespace player
