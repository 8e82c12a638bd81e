/*
 * Keeps names and message codes in one table, which is searched by key for output and by name for
 * parsing.
 */
#include "RemoteKey.h"

#include <QuorvantProtocol.h>

#include <array>
#include <cctype>

namespace remote {

namespace {

struct KeyRow {
    RemoteKey key;
    std::string_view name;
    uint32 code;
};

// A new enumerator needs a row here, or RowOf would treat it as Up.
constexpr std::array<KeyRow, 4> kKeys { {
    { RemoteKey::Up, "up", quorvant::kKeyUp },
    { RemoteKey::Down, "down", quorvant::kKeyDown },
    { RemoteKey::Ok, "ok", quorvant::kKeyOk },
    { RemoteKey::Cancel, "cancel", quorvant::kKeyCancel },
} };

const KeyRow& RowOf(RemoteKey key)
{
    for (const KeyRow& row : kKeys) {
        if (row.key == key)
            return row;
    }
    return kKeys[0];  // unreachable: every enumerator has a row
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++) {
        // tolower is undefined for negative values other than EOF, which a plain char above 127
        // can be, hence the casts.
        if (std::tolower(static_cast<unsigned char>(a[i]))
            != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

}  // namespace

uint32 KeyCode(RemoteKey key)
{
    return RowOf(key).code;
}

std::string_view KeyName(RemoteKey key)
{
    return RowOf(key).name;
}

std::optional<RemoteKey> ParseKeyName(std::string_view name)
{
    for (const KeyRow& row : kKeys) {
        if (EqualsIgnoringCase(row.name, name))
            return row.key;
    }
    return std::nullopt;
}

std::string_view KeyNameList()
{
    // Written out by hand, so it must change together with the names in kKeys.
    return "up, down, ok, cancel";
}

}  // namespace remote
