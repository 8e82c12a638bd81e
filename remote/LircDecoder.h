// Decoding of lircd's broadcast lines. lircd writes one line per decoded
// button to every client of its socket:
//     <16 hex digits code> <hex repeat count> <button name> <remote name>\n
// Pure; any thread.
#pragma once

#include "RemoteKey.h"

#include <SupportDefs.h>

#include <optional>
#include <string_view>

namespace remote {

struct LircButton {
    std::string_view name;  // points into the decoded line
    uint32 repeat = 0;      // 0 for the press, 1 for the first repeat, ...
};

// Splits one line (without its newline) strictly; nullopt when any field is
// missing, malformed, or followed by anything.
std::optional<LircButton> DecodeLircLine(std::string_view line);

}  // namespace remote
